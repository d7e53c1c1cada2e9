/*
 * Makes tiled JPEG textures by handing MakeTiledTexture to the shared JPEG reader, and turns
 * packed desktop colours into OpenGL components.
 */
#include "render/ogl_sup.h"

#include <GL/gl.h>

#include "render/dglTextures.h"

uint32_t MakeTiledTexture(uint16_t Width, uint16_t Height, uint16_t Format, const void* Pixels) {
  // MakeTexture leaves the new texture bound, so the settings below override its modulate mode and
  // plain linear minification on that texture.
  const uint32_t texture = MakeTexture(Width, Height, Format, Pixels);
  // The mipmaps keep distant tiles from shimmering; decal shows the picture unlit.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GL_REPEAT);
  return texture;
}

bool ReadTiledJpgTexture(const std::string& FileName, uint32_t& Texture, bool FromResource) {
  return ReadJpgTextureWith(FileName, Texture, FromResource, MakeTiledTexture);
}

void ColorToGl(uint32_t Color, float& R, float& G, float& B) {
  // Example: 0x3366CC gives R = 204/255 = 0.8, G = 102/255 = 0.4, B = 51/255 = 0.2; the top byte
  // is ignored.
  R = static_cast<float>(Color & 0xFF) / 255.0f;
  G = static_cast<float>((Color >> 8) & 0xFF) / 255.0f;
  B = static_cast<float>((Color >> 16) & 0xFF) / 255.0f;
}
