/*
 * Keeps each light slot's wanted state in module arrays, which the setters write without touching
 * OpenGL. UpdateLights then compares every switch with the real OpenGL light, enables or disables
 * it, and uploads colours and position only for lights that end up on. Spot directions are
 * uploaded separately through UpdateLightDirection. Setters index with at(), so a slot of 8 or
 * more throws std::out_of_range.
 */
#include "render/uLight.h"

#include <GL/gl.h>

#include <array>

namespace {

using TRgb = std::array<float, 3>;

std::array<std::array<float, 4>, LightSlots> LightPos;
std::array<std::array<float, 3>, LightSlots> LightDir;
std::array<bool, LightSlots> LightOn;
std::array<TRgb, LightSlots> LightSpecular;
std::array<TRgb, LightSlots> LightDiffuse;
std::array<TRgb, LightSlots> LightAmbient;

// Relies on the OpenGL light names being consecutive; slot 3 gives GL_LIGHT3.
GLenum GlLight(uint8_t Slot) { return GL_LIGHT0 + Slot; }

TRgb ToFloats(const TVertex& V) {
  return {static_cast<float>(V.X), static_cast<float>(V.Y), static_cast<float>(V.Z)};
}

// A light's alpha does not change the lit colour: always 1.
void UploadColor(uint8_t Slot, GLenum Name, const TRgb& Color) {
  const GLfloat rgba[4] = {Color[0], Color[1], Color[2], 1.0f};
  glLightfv(GlLight(Slot), Name, rgba);
}

}  // namespace

void InitLights() {
  for (int slot = 0; slot < LightSlots; ++slot) {
    // W = 0 makes an OpenGL light directional until a position is set.
    LightPos[slot] = {0, 0, 0, 0};
    LightDir[slot] = {1, 0, 0};
    LightOn[slot] = false;
    LightSpecular[slot] = LightDiffuse[slot] = LightAmbient[slot] = {0, 0, 0};
  }
}

void SetLightSwitch(uint8_t Slot, bool On) { LightOn.at(Slot) = On; }

void SetLightPosition(uint8_t Slot, const TVertex& Position) {
  const TRgb p = ToFloats(Position);
  // W = 1 makes it a positional light at this point.
  LightPos.at(Slot) = {p[0], p[1], p[2], 1};
}

void SetLightDirection(uint8_t Slot, const TVertex& Direction) {
  LightDir.at(Slot) = ToFloats(Direction);
}
void SetLightSpecular(uint8_t Slot, const TVertex& Color) {
  LightSpecular.at(Slot) = ToFloats(Color);
}
void SetLightDiffuse(uint8_t Slot, const TVertex& Color) {
  LightDiffuse.at(Slot) = ToFloats(Color);
}
void SetLightAmbient(uint8_t Slot, const TVertex& Color) {
  LightAmbient.at(Slot) = ToFloats(Color);
}

void SetLightEnabled(uint8_t Slot, bool On) {
  LightOn.at(Slot) = On;
  if (On) {
    glEnable(GlLight(Slot));
  } else {
    glDisable(GlLight(Slot));
  }
}

bool IsLightOn(uint8_t Slot) { return glIsEnabled(GlLight(Slot)) == GL_TRUE; }

void UpdateLights() {
  for (uint8_t slot = 0; slot < LightSlots; ++slot) {
    // Calls into OpenGL only when the switch and the actual state differ.
    if (LightOn[slot] != IsLightOn(slot)) SetLightEnabled(slot, LightOn[slot]);
    // Reads the state again, since the call above may have just changed it.
    if (!IsLightOn(slot)) continue;
    UploadColor(slot, GL_SPECULAR, LightSpecular[slot]);
    UploadColor(slot, GL_DIFFUSE, LightDiffuse[slot]);
    UploadColor(slot, GL_AMBIENT, LightAmbient[slot]);
    glLightfv(GlLight(slot), GL_POSITION, LightPos[slot].data());
  }
}

void UpdateLightDirection(uint8_t Slot) {
  glLightfv(GlLight(Slot), GL_SPOT_DIRECTION, LightDir.at(Slot).data());
}
