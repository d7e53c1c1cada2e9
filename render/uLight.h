// The eight light slots, one per OpenGL light GL_LIGHT0..GL_LIGHT7. A slot keeps what the
// program wants (switch, position, spot direction, colours); UpdateLights brings the OpenGL
// lights in line with it once per frame, so a switch takes effect at the next frame.
// Colours and positions come in as TVertex (X, Y, Z = R, G, B for a colour) and are kept as
// floats. User-interface thread only.
#pragma once

#include <cstdint>

#include "core/uTypes.h"

constexpr int LightSlots = 8;

// Every slot: position (0,0,0,0), direction (1,0,0), switch off, black colours. No GL call.
void InitLights();

// These make no OpenGL call.
void SetLightSwitch(uint8_t Slot, bool On);
void SetLightPosition(uint8_t Slot, const TVertex& Position);  // W becomes 1
void SetLightDirection(uint8_t Slot, const TVertex& Direction);
void SetLightSpecular(uint8_t Slot, const TVertex& Color);
void SetLightDiffuse(uint8_t Slot, const TVertex& Color);
void SetLightAmbient(uint8_t Slot, const TVertex& Color);

// These need the current rendering context. Positions and directions are transformed by the
// model-view matrix in force when they are uploaded.
void SetLightEnabled(uint8_t Slot, bool On);  // the OpenGL light now, and the switch
bool IsLightOn(uint8_t Slot);                 // the OpenGL light's state, not the switch
// Follows every slot's switch, then uploads the colours and position of each light that is on.
void UpdateLights();
// Uploads the slot's spot direction, whether the light is on or not.
void UpdateLightDirection(uint8_t Slot);
