// Bitmap text in the OpenGL picture: one display list per character code 32..253 of the
// western 8-bit code page ("°" is 0xB0, "µ" 0xB5), made once from Liberation Sans with a
// 10-pixel character height. Texts take the colour in effect when their position is set.
#pragma once

#include <cstdint>
#include <string>

// Builds the font's lists; the rendering context must be current. Returns false (and leaves
// writing a no-op) when the font file cannot be loaded.
bool BuildTextFont(const std::string& FontFile, int PixelHeight);
void FreeTextFont();
// Text is UTF-8 in our sources; it is turned into code-page bytes before the lists run.
void WriteText2D(int32_t X, int32_t Y, const std::string& Text);
void WriteText3D(const std::string& Text, double X, double Y, double Z);

extern uint32_t TextFontBase;  // first of the 255 list names, 0 until built

// Where Liberation Sans Regular is installed here (the font packages have used more than one
// folder); empty when it is nowhere to be found.
std::string DefaultTextFontFile();
// UTF-8 to the western 8-bit code page; characters the code page lacks, and broken UTF-8,
// become '?'.
std::string Utf8ToCp1252(const std::string& Text);
