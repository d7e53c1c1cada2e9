#include "settings/uSettingsForm.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/Support.h"
#include "core/uTicks.h"
#include "platform/uFiles.h"
#include "platform/uMsgBox.h"
#include "render/ogl_sup.h"
#include "settings/uEffectFile.h"
#include "settings/uPresets.h"

void TTrackBar::SetPosition(int Value) { Position = std::clamp(Value, Min, Max); }

uint32_t GlToColor(float R, float G, float B) {
  const auto byte = [](float C) { return static_cast<uint32_t>(std::lround(std::clamp(C, 0.0f, 1.0f) * 255.0f)); };
  return byte(R) | byte(G) << 8 | byte(B) << 16;
}

std::string TrackLabel(const TTrackBar& Track) { return std::to_string(Track.Position) + "%"; }

namespace {

// Field's text, with ',' accepted as the decimal separator, read by Read; its error names the
// field.
template <class TRead>
auto ReadField(const TSettingsFields& Fields, TTextField Field, TRead Read) {
  try {
    return Read(FixDecimalSeparator(Fields.*Field));
  } catch (const EConvertError& e) {
    throw EFieldError(e.what(), Field);
  }
}

double FieldFloat(const TSettingsFields& Fields, TTextField Field) { return ReadField(Fields, Field, StrToFloat); }

// Yaw is a heading (0 toward +Y, 90 toward +X), pitch an elevation; a negative magnitude
// reverses the direction.
TVertex VelocityOf(double Yaw, double Pitch, double Magn) {
  const double cosPitch = std::cos(Pitch * DegFactor);
  return MakeVertex(Magn * cosPitch * std::sin(Yaw * DegFactor), Magn * cosPitch * std::cos(Yaw * DegFactor),
                    Magn * std::sin(Pitch * DegFactor));
}

// Drag grows with the sum of the velocity's components, so its explicit step overshoots
// first on the diagonals; past the bound the overshoot grows every tick until the speed
// overflows. Below it every tick slows every particle, whatever its direction (and a bounce
// never speeds one up), so the speed can only fall.
void CheckStartSpeed(double Speed) {
  const double bound = MaxStartSpeed();
  if (Speed > bound)
    throw EFieldError("The magnitude plus half the particle expansion must be at most " + FormatOneDecimal(bound) +
                        ": faster particles cannot be simulated.",
                      &TSettingsFields::VelZEdit);
}

std::string WholeNumber(double Value) {
  char buf[400];  // room for the longest double written out
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, 0).ptr);
}

// The particles an effect keeps alive at once: an explosion's burst, or a fountain's
// particles of one tick times the ticks each lives.
void CheckLiveCount(const TEffDef& Def, const std::string& NumberText, size_t MaxLive) {
  const uint32_t lifeTicks = std::max(1u, uint32_t{Def.PartLife} * TicksPerSecond / 1000);
  const double live = Def.EffType == EffExplosion ? std::nearbyint(Def.PartNumber) : Def.PartNumber * double(lifeTicks);
  if (live <= static_cast<double>(MaxLive)) return;
  const std::string bound = std::to_string(MaxLive);
  if (Def.EffType == EffExplosion)
    throw EFieldError("An explosion of " + QuoteField(NumberText) + " particles is more than the " + bound +
                          " particles that can be alive at once.",
                      &TSettingsFields::NumberEdit);
  throw EFieldError("A fountain of " + QuoteField(NumberText) + " particles per second living " +
                        std::to_string(Def.PartLife) + " ms keeps about " + WholeNumber(live) +
                        " particles alive, more than the " + bound + " that can be alive at once.",
                    &TSettingsFields::NumberEdit);
}

}  // namespace

double MaxStartSpeed() {
  // One tick at speed s along a diagonal, falling or rising (the pull makes them differ a
  // little): does it leave the particle slower? It does from a speed of a few units (below
  // that the pull wins when falling) up to the bound, and never again above it.
  const auto slows = [](double s) {
    for (double z : {1.0, -1.0}) {
      TMoveInfo m{};
      m.Speed = VecScale(MakeVertex(1, 1, z), s / std::sqrt(3.0));
      MoveParticle(m);
      if (!(VecLength(m.Speed) < s)) return false;
    }
    return true;
  };
  double slow = 10, fast = 1e6;
  for (int i = 0; i < 100; ++i) (slows((slow + fast) / 2) ? slow : fast) = (slow + fast) / 2;
  return std::floor(slow * 10) / 10;
}

TEffDef ReadEffectDef(const TSettingsFields& Fields, size_t MaxLive) {
  // One field at a time, in the window's order, so that the message names the first bad one.
  TEffDef def;
  def.EffType = Fields.ExplosionRadio ? EffExplosion : EffFountain;
  const double x = FieldFloat(Fields, &TSettingsFields::PosXEdit);
  const double y = FieldFloat(Fields, &TSettingsFields::PosYEdit);
  const double z = FieldFloat(Fields, &TSettingsFields::PosZEdit);
  def.IniPos = MakeVertex(x, y, z);
  const double yaw = NormalizeAngle360(FieldFloat(Fields, &TSettingsFields::VelXEdit));
  const double pitch = NormalizePitch(FieldFloat(Fields, &TSettingsFields::VelYEdit));
  const double magn = FieldFloat(Fields, &TSettingsFields::VelZEdit);
  def.IniVel = VelocityOf(yaw, pitch, magn);
  def.IniAcc = MakeVertex(0, 0, 0);
  def.ExploExpa = FieldFloat(Fields, &TSettingsFields::ExpansionEdit);
  CheckStartSpeed(std::fabs(magn) + std::fabs(def.ExploExpa) / 2);
  def.ExploMode = Fields.HomogenRadio;
  def.PartNumber = ReadField(Fields, &TSettingsFields::NumberEdit, StrToSingle);
  if (def.PartNumber <= 1e-8) def.PartNumber = 1;
  // A fountain's field counts particles per second; the manager emits per tick.
  if (def.EffType == EffFountain) def.PartNumber = def.PartNumber / TicksPerSecond;
  def.PartLife = static_cast<uint16_t>(ReadField(Fields, &TSettingsFields::LifeEdit, StrToInt) & 0xFFFF);
  CheckLiveCount(def, Fields.NumberEdit, MaxLive);
  def.PartSize = FieldFloat(Fields, &TSettingsFields::SizeEdit);
  if (def.PartSize == 0) def.PartSize = 0.1;  // a size of nothing would draw nothing
  ColorToGl(Fields.ColorShape, def.PartColor.R, def.PartColor.G, def.PartColor.B);
  def.PartColor.A = 1.0f;
  def.BounceFactor = static_cast<double>(Fields.BounceTrack.Position) / Fields.BounceTrack.Max;
  def.GripFactor = static_cast<double>(Fields.GripTrack.Position) / Fields.GripTrack.Max;
  def._PartCount = 0;
  return def;
}

TSettingsForm::TSettingsForm(cParticMan& ParticMan, TPostMessage Post, std::function<void()> FocusMain)
    : FParticMan(ParticMan), FPost(std::move(Post)), FFocusMain(std::move(FocusMain)) {}

void TSettingsForm::HandleMessage(uint32_t Msg) {
  switch (Msg) {
    case WM_PLAYSTOP:
      PlayStop();
      break;
    case WM_FOCUSMAIN:
      FFocusMain();
      break;
    case WM_EFFWAITING:
      Fields.StartBtCaption = CaptionWait;
      break;
    case WM_EFFCOMPLETED:
      Fields.StartBtCaption = CaptionPlay;
      break;
    case WM_EFFOUTOFMEMORY:
      EffOutOfMemory();
      break;
    case WM_CLEAREFFECT:
      FParticMan.ClearEffect();
      break;
    default:
      break;
  }
}

void TSettingsForm::StartBtClick() { FPost(WM_PLAYSTOP); }

void TSettingsForm::ClearBtClick() { FPost(WM_CLEAREFFECT); }

void TSettingsForm::FieldConfirmed() {
  if (!Fields.FountainRadio || !FParticMan.EmitsFountain()) return;
  try {
    FParticMan.ChangeEffect(ReadEffectDef(Fields, FParticMan.LiveBound()));
  } catch (const EFieldError& e) {
    ShowFieldError(e);
  }
}

void TSettingsForm::ShowFieldError(const EFieldError& Error) {
  ShowMessage("Error", Error.what(), TMsgIcon::Error);
  FocusFieldPending = Error.Field;
}

TSettingsForm::TSaveResult TSettingsForm::SaveEffect(const std::string& Name, bool Replace) {
  try {
    // A bad name or a bad field is told rather than asking whether to replace.
    if (!Replace && EffectNameError(Name).empty() && FileExists(EffectsFolder + Name + EffectFileExt)) {
      EffectFileText(Fields);  // throws for a bad field
      return TSaveResult::Exists;
    }
    SaveEffectFile(EffectsFolder, Name, Fields);
  } catch (const std::runtime_error& e) {
    ShowMessage("Error", e.what(), TMsgIcon::Error);
    return TSaveResult::Failed;
  }
  if (Notice) Notice("Effect saved: " + EffectsFolder + Name + EffectFileExt);
  return TSaveResult::Saved;
}

bool TSettingsForm::LoadEffect(const std::string& Name) {
  try {
    Fields = LoadEffectFile(EffectsFolder, Name, Fields);
  } catch (const std::runtime_error& e) {
    ShowMessage("Error", e.what(), TMsgIcon::Error);
    return false;
  }
  FieldConfirmed();
  if (Notice) Notice("Effect loaded: " + Name);
  return true;
}

std::vector<std::string> TSettingsForm::SavedEffectNames() const { return SavedEffects(EffectsFolder); }

void TSettingsForm::PlayStop() {
  if (FParticMan.IsRunning()) {
    FParticMan.StopEffect();
  } else {
    TEffDef def;
    try {
      def = ReadEffectDef(Fields, FParticMan.LiveBound());
    } catch (const EFieldError& e) {
      // The command is abandoned as a whole: nothing starts and the focus stays here, on
      // the field the user has to correct.
      ShowFieldError(e);
      return;
    }
    FOutOfMemoryShown = false;
    FParticMan.CreateEffect(def);
    Fields.StartBtCaption = CaptionStop;
  }
  FPost(WM_FOCUSMAIN);
}

void TSettingsForm::EffOutOfMemory() {
  if (FOutOfMemoryShown) return;
  FOutOfMemoryShown = true;
  ShowMessage("Error", OutOfMemoryText, TMsgIcon::Error);
}

void TSettingsForm::StartDemoBtClick(int Tag) {
  if (FParticMan.IsRunning()) {
    FParticMan.StopEffect();
    return;
  }
  Fields = PresetFields(Tag, Fields);
  RadioClick();
  FPost(WM_PLAYSTOP);
}
