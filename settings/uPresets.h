// The ten demonstration presets: five explosions (tags 1..5) and five fountains (tags
// 6..10). The texts are written into the edit fields exactly as stored, so "0" and "0.0"
// stay different texts.
#pragma once

#include <array>

#include "settings/uSettingsForm.h"

struct TPreset {
  TEffType Kind;
  const char* PosX;
  const char* PosY;
  const char* PosZ;
  const char* Yaw;
  const char* Pitch;
  const char* Magn;
  bool Homogen;
  const char* Expansion;
  const char* Number;
  const char* Life;
  const char* Size;
  int Bounce;
  int Grip;
  const char* Hint;  // the button's tooltip
};

inline constexpr int PresetCount = 10;
extern const std::array<TPreset, PresetCount> Presets;

// The preset of a button tag (1..10); throws std::out_of_range for any other tag.
const TPreset& PresetOfTag(int Tag);
// Fields with preset Tag written in, as its button writes them (the colour back to
// DefaultPartColor); throws std::out_of_range for a tag without a preset.
TSettingsFields PresetFields(int Tag, TSettingsFields Fields);
// The button's caption: "1".."5" for the explosions and again for the fountains.
const char* PresetCaption(int Tag);
