// Textures from pictures: Windows bitmaps (24-bit), JPEG and TGA (24/32-bit, plain or
// run-length encoded), read from the program's built-in resources or from files. A picture
// wider or higher than 16384 pixels, or of more than 4096 x 4096 pixels in all, is refused
// as damaged before its pixels are allocated; so is a file that is not a regular file of at
// most 256 MiB.
//
// Every reader takes a file name, the caller's texture variable and whether to look in the
// resources (the resource name is the file name up to its first '.', any case; a name with no
// '.' finds none). It returns true and stores the new texture name on success; on failure it
// shows a message box (no icon), returns false and leaves the variable as it was. All of them
// need the current rendering context, unless the caller's texture-creation routine (below)
// needs none.
#pragma once

#include <cstdint>
#include <string>

// Picks the reader by the name's last four characters (.BMP, .JPG, .TGA in any case); any
// other name returns false without a message.
bool ReadTextureImage(const std::string& FileName, uint32_t& Texture, bool FromResource);
bool ReadBmpTexture(const std::string& FileName, uint32_t& Texture, bool FromResource);
bool ReadJpgTexture(const std::string& FileName, uint32_t& Texture, bool FromResource);
bool ReadTgaTexture(const std::string& FileName, uint32_t& Texture, bool FromResource);

// Pixels: tightly packed rows, bottom row first, R,G,B (Format GL_RGB) or R,G,B,A (GL_RGBA).
// Modulated texturing, linear filtering, full mipmap chain (sides that are not powers of two
// are scaled). The new texture stays bound; the pixels stay the caller's.
uint32_t MakeTexture(uint16_t Width, uint16_t Height, uint16_t Format, const void* Pixels);

// The readers with a texture-creation routine of the caller's choice, so that textures made
// differently (and checks that need no rendering context) share one decoder and one set of
// messages.
using TMakeTexture = uint32_t (*)(uint16_t Width, uint16_t Height, uint16_t Format,
                                  const void* Pixels);
bool ReadTextureImageWith(const std::string& FileName, uint32_t& Texture, bool FromResource,
                          TMakeTexture Make);
bool ReadBmpTextureWith(const std::string& FileName, uint32_t& Texture, bool FromResource,
                        TMakeTexture Make);
bool ReadJpgTextureWith(const std::string& FileName, uint32_t& Texture, bool FromResource,
                        TMakeTexture Make);
bool ReadTgaTextureWith(const std::string& FileName, uint32_t& Texture, bool FromResource,
                        TMakeTexture Make);
