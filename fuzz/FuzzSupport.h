// What the fuzz targets share: the input as a file (the readers take file names) and a
// message box that shows nothing (a real one would wait for a click).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The path of a file of this process, ending in Extension, that now holds exactly
// Data[0, Size). The same path comes back on every call with the same extension, so that a
// run of millions of inputs leaves a few files behind at most; the file is written afresh
// each time, so the code under test may replace it (as a save does).
const std::string& InputAsFile(const uint8_t* Data, size_t Size, const std::string& Extension = "");

// Message boxes do nothing from here on.
void SilenceMessages();

// A texture-creation routine that reads every byte of the picture it is given, so that the
// address sanitizer sees a buffer shorter than Width x Height pixels; aborts on a picture
// that is empty or past the readers' bound; returns a made-up texture name.
uint32_t TouchPixels(uint16_t Width, uint16_t Height, uint16_t Format, const void* Pixels);
