// OpenGL helpers of the room and the settings window: repeating textures and colour values.
#pragma once

#include <cstdint>
#include <string>

// Like MakeTexture, but for surfaces that repeat a picture many times: decal texturing,
// trilinear filtering and repeating wrap in every direction.
uint32_t MakeTiledTexture(uint16_t Width, uint16_t Height, uint16_t Format, const void* Pixels);

// A JPEG read like ReadJpgTexture (same names, resources and messages), made into a tiled
// texture.
bool ReadTiledJpgTexture(const std::string& FileName, uint32_t& Texture, bool FromResource);

// A colour as the desktop stores it (red in the low byte, then green, then blue) into the
// 0..1 components OpenGL takes.
void ColorToGl(uint32_t Color, float& R, float& G, float& B);
