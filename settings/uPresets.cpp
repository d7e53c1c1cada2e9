/*
 * Holds the ten demonstration presets, indexed by button tag minus one, with PresetOfTag as the
 * single range check before any lookup. PresetFields writes a preset into a copy of the caller's
 * fields, and PresetCaption maps a tag to its button label.
 */
#include "settings/uPresets.h"

#include <stdexcept>

#include "core/Support.h"

// Each row follows TPreset: kind, position x, y, z, yaw, pitch, magnitude, homogeneous flag,
// expansion, number, life, size, bounce, grip, tooltip; a fountain's number counts particles per
// second.
const std::array<TPreset, PresetCount> Presets = {{
    {EffExplosion, "330", "120", "500", "236.31", "-22.589", "0.781", false, "1.0", "1000", "5000", "1.0", 40, 80,
     "Explosion 1: a burst thrown down and sideways"},
    {EffExplosion, "230", "0", "240", "0.0", "0.0", "0.0", false, "2.0", "1000", "5000", "1.0", 50, 80,
     "Explosion 2: a burst standing still"},
    {EffExplosion, "470", "-500", "400", "315.0", "-19.471", "3.0", false, "3.0", "1000", "5000", "1.0", 40, 80,
     "Explosion 3: a fast, wide burst"},
    {EffExplosion, "-500", "300", "120", "135.0", "0.0", "1.414", false, "2.0", "1000", "5000", "1.0", 40, 80,
     "Explosion 4: a low burst across the room"},
    {EffExplosion, "700", "400", "150", "225.0", "5.386", "2.131", true, "1.0", "1000", "5000", "1.0", 80, 80,
     "Explosion 5: a homogeneous ring"},
    {EffFountain, "400", "-400", "1", "315.0", "64.761", "0.995", false, "0.2", "500", "2500", "1.0", 70, 80,
     "Fountain 1: a jet from the floor"},
    {EffFountain, "-200", "-200", "1", "63.435", "67.254", "0.867", false, "0.2", "500", "2500", "1.0", 40, 80,
     "Fountain 2: a steep jet from the floor"},
    {EffFountain, "-200", "-200", "990", "63.435", "-60.794", "0.917", false, "0.1", "500", "2500", "1.0", 60, 80,
     "Fountain 3: a jet from the ceiling"},
    {EffFountain, "400", "-300", "2", "315.0", "35.264", "1.212", false, "0.2", "500", "2500", "1.0", 70, 80,
     "Fountain 4: a flat jet from the floor"},
    {EffFountain, "300", "-600", "350", "0.0", "-13.2", "1.0", true, "0.01", "500", "1000", "1.0", 100, 50,
     "Fountain 5: a homogeneous spray"},
}};

const TPreset& PresetOfTag(int Tag) {
  // The tag is checked before indexing, so Tag - 1 stays within 0..9.
  if (Tag < 1 || Tag > PresetCount) throw std::out_of_range("no demonstration preset " + std::to_string(Tag));
  return Presets[static_cast<size_t>(Tag - 1)];
}

TSettingsFields PresetFields(int Tag, TSettingsFields Fields) {
  const TPreset& p = PresetOfTag(Tag);
  TSettingsFields& f = Fields;
  f.ExplosionRadio = p.Kind == EffExplosion;
  f.FountainRadio = !f.ExplosionRadio;
  f.PosXEdit = FixDecimalSeparator(p.PosX);
  f.PosYEdit = FixDecimalSeparator(p.PosY);
  f.PosZEdit = FixDecimalSeparator(p.PosZ);
  f.VelXEdit = FixDecimalSeparator(p.Yaw);
  f.VelYEdit = FixDecimalSeparator(p.Pitch);
  f.VelZEdit = FixDecimalSeparator(p.Magn);
  f.HomogenRadio = p.Homogen;
  f.RandomRadio = !p.Homogen;
  f.ExpansionEdit = FixDecimalSeparator(p.Expansion);
  // Number and life carry no decimal point and are copied as they stand.
  f.NumberEdit = p.Number;
  f.LifeEdit = p.Life;
  f.SizeEdit = FixDecimalSeparator(p.Size);
  // SetPosition clamps into the track's range: Grip 50 on the default 50..100 grip track stays 50,
  // and a value below 50 would become 50.
  f.BounceTrack.SetPosition(p.Bounce);
  f.GripTrack.SetPosition(p.Grip);
  // The colour is reset, so a colour the user picked does not carry into a preset.
  f.ColorShape = DefaultPartColor;
  return Fields;
}

const char* PresetCaption(int Tag) {
  static constexpr const char* Captions[] = {"1", "2", "3", "4", "5"};
  // Called only for its range check, so a negative or too-large tag throws instead of indexing
  // Captions badly; tag 7 then gives (7-1)%5 = 1, which is "2".
  PresetOfTag(Tag);  // refuses a tag without a button
  return Captions[(Tag - 1) % 5];
}
