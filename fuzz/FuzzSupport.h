// What the fuzz targets share: the input as a file (the readers take file names) and a
// message box that shows nothing (a real one would wait for a click).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The path of a file of this process that now holds exactly Data[0, Size). The same path is
// returned on every call, so that a run of millions of inputs leaves one file behind at most.
const std::string& InputAsFile(const uint8_t* Data, size_t Size);

// Message boxes do nothing from here on.
void SilenceMessages();

// A texture-creation routine that reads every byte of the picture it is given, so that the
// address sanitizer sees a buffer shorter than Width x Height pixels; returns a fixed name.
uint32_t TouchPixels(uint16_t Width, uint16_t Height, uint16_t Format, const void* Pixels);
