// The "Effect settings" window's behaviour, kept apart from its drawing so that it runs
// without a window: the controls as plain data, the reading of the controls into an effect
// definition, the Play button's state machine and the demonstration presets.
//
// Everything here runs on the user-interface thread. Other threads reach the form only by
// posting messages (platform/uMessages.h); HandleMessage takes them in posting order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Support.h"
#include "physics/cPartics.h"
#include "platform/uMessages.h"

// A track bar's range and position; like the control, it never holds a position outside
// its range.
struct TTrackBar {
  int Min = 0;
  int Max = 100;
  int Position = 0;
  void SetPosition(int Value);
  bool operator==(const TTrackBar&) const = default;
};

// The window-system colour of the swatch at start and after every preset: red 255, green
// 255, blue 128 (red in the lowest byte).
constexpr uint32_t DefaultPartColor = 8454143;

// The controls' contents, named as the controls are.
struct TSettingsFields {
  bool ExplosionRadio = true;
  bool FountainRadio = false;
  std::string PosXEdit = "800";
  std::string PosYEdit = "0";
  std::string PosZEdit = "400";
  std::string VelXEdit = "270.0";  // yaw
  std::string VelYEdit = "0.0";    // pitch
  std::string VelZEdit = "1.0";    // magnitude
  bool RandomRadio = true;
  bool HomogenRadio = false;
  std::string ExpansionEdit = "1.0";
  std::string NumberEdit = "500";
  std::string LifeEdit = "4000";
  std::string SizeEdit = "1.0";
  TTrackBar BounceTrack{0, 100, 40};
  TTrackBar GripTrack{50, 100, 80};
  uint32_t ColorShape = DefaultPartColor;
  std::string StartBtCaption = "Play";
  bool operator==(const TSettingsFields&) const = default;
};

// One of the edit fields.
using TTextField = std::string TSettingsFields::*;

// A field that does not read: what() is the user's message, Field the field to correct.
class EFieldError : public EConvertError {
 public:
  EFieldError(const std::string& Message, TTextField Wrong) : EConvertError(Message), Field(Wrong) {}
  TTextField Field;
};

inline constexpr const char* CaptionPlay = "Play";
inline constexpr const char* CaptionStop = "Stop";
inline constexpr const char* CaptionWait = "wait...";

// The inverse of ColorToGl (render/ogl_sup.h): 0..1 components, each rounded to the nearest
// of 256 steps, back into a window-system colour.
uint32_t GlToColor(float R, float G, float B);

// "40%": the percentage label beside a track bar.
std::string TrackLabel(const TTrackBar& Track);

// The fastest a particle may start (the magnitude plus half the expansion) for the
// integrator to stay finite at the current tick interval, rounded down to a tenth.
double MaxStartSpeed();

// The effect the fields describe. Throws EFieldError with the user's message when a field is
// not a number (a whole number for the life), when the particles would start faster than
// MaxStartSpeed (the magnitude is named), or when the effect would keep more than MaxLive
// particles alive at once (the count is named); fields are read in the window's order and the
// first bad one wins.
TEffDef ReadEffectDef(const TSettingsFields& Fields, size_t MaxLive = MaxParticleCap);

// Posted to the settings window when particles of an effect could not be stored.
inline constexpr const char* OutOfMemoryText =
    "Not all particles of this effect could be created: there is not enough memory. "
    "The particles created so far keep flying.";

class TSettingsForm {
 public:
  // Post queues a message for this window (handled later by HandleMessage); FocusMain brings
  // the main window to the front.
  TSettingsForm(cParticMan& ParticMan, TPostMessage Post, std::function<void()> FocusMain);

  TSettingsFields Fields;
  // Set when a radio button is checked (and at start): the window then moves the keyboard
  // focus to the demonstration group and clears it.
  bool FocusDemoGroupPending = true;

  void HandleMessage(uint32_t Msg);
  // The Play button only posts, so that every source of "play" takes the same queued road.
  void StartBtClick();
  // The Clear button (and the Delete key) likewise: every particle goes, the effect ends, and
  // the caption returns to "Play" with the completion message of an effect that ended.
  void ClearBtClick();
  // A field was changed and confirmed (Enter, a track bar, the colour chooser): while a
  // fountain runs, the particles born from now on follow the fields, read as Play reads them,
  // within the same live-particle bound (a bad field shows its error and the fountain goes on
  // as it was).
  void FieldConfirmed();
  // The field whose error was shown last, for the window to give it the keyboard with its
  // text selected once the message is closed; the window clears it.
  TTextField FocusFieldPending = nullptr;

  // Saved effects, in EffectsFolder (ending in '/'). Save writes the fields under Name; over
  // an effect saved before only with Replace, else it changes nothing, shows nothing and
  // answers Exists, for the window to ask. Load replaces the fields with effect Name's (and
  // confirms them, as above). A failure shows its error and changes nothing (Failed, false);
  // success is told through Notice.
  std::string EffectsFolder;
  std::function<void(const std::string& Text)> Notice;
  enum class TSaveResult { Saved, Exists, Failed };
  TSaveResult SaveEffect(const std::string& Name, bool Replace);
  bool LoadEffect(const std::string& Name);
  std::vector<std::string> SavedEffectNames() const;
  // Tag 1..10: fills the fields with that preset and plays it; while an effect runs it only
  // stops the effect.
  void StartDemoBtClick(int Tag);
  void RadioClick() { FocusDemoGroupPending = true; }

 private:
  void PlayStop();
  void ShowFieldError(const EFieldError& Error);
  void EffOutOfMemory();

  cParticMan& FParticMan;
  TPostMessage FPost;
  std::function<void()> FFocusMain;
  // One warning per started effect, however often the manager reports.
  bool FOutOfMemoryShown = false;
};
