// Reading the settings window's fields, on arbitrary texts: the fields either make an effect
// the particle manager can run (finite, within the speed and live-particle bounds) or are
// refused with a short, whole message. The effect's fastest particles are then stepped, to
// see that they stay finite.
//
// The same bytes are also read as a saved effect's file, through the file reader: a file is
// loaded into fields Play accepts, or refused with a short, whole message.
//
// Input: the ten number fields in the window's order, separated by '\n'; the first byte also
// picks the kind of effect and the spread mode.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Support.h"
#include "core/uTicks.h"
#include "fuzz/FuzzSupport.h"
#include "physics/cPartics.h"
#include "platform/uFiles.h"
#include "settings/uEffectFile.h"
#include "settings/uSettingsForm.h"

namespace {

constexpr size_t MaxLive = 100000;
constexpr size_t LongestMessage = 400;  // the fountain's message, with two quoted numbers

void Check(bool Holds) {
  if (!Holds) std::abort();
}

TSettingsFields FieldsOf(const std::string& Input) {
  TSettingsFields f;
  if (!Input.empty()) {
    f.ExplosionRadio = (Input[0] & 1) == 0;
    f.FountainRadio = !f.ExplosionRadio;
    f.HomogenRadio = (Input[0] & 2) != 0;
    f.RandomRadio = !f.HomogenRadio;
  }
  std::string* fields[] = {&f.PosXEdit, &f.PosYEdit, &f.PosZEdit,   &f.VelXEdit,  &f.VelYEdit,
                           &f.VelZEdit, &f.ExpansionEdit, &f.NumberEdit, &f.LifeEdit, &f.SizeEdit};
  size_t at = Input.empty() ? 0 : 1;
  for (std::string* field : fields) {
    if (at > Input.size()) break;
    const size_t end = std::min(Input.find('\n', at), Input.size());
    *field = Input.substr(at, end - at);
    at = end + 1;
  }
  return f;
}

// The fastest a particle of Def can start, the common velocity and the whole spread added,
// in the worst direction for the drag: a diagonal, falling.
void StepFastest(const TEffDef& Def) {
  const double speed = VecLength(Def.IniVel) + std::fabs(Def.ExploExpa) / 2;
  TMoveInfo m{};
  m.Speed = VecScale(MakeVertex(1, 1, -1), speed / std::sqrt(3.0));
  for (int tick = 0; tick < 20; ++tick) MoveParticle(m);
  Check(std::isfinite(m.Speed.X + m.Speed.Y + m.Speed.Z));
}

void CheckMessage(const char* Message) {
  const size_t length = std::strlen(Message);
  Check(length <= LongestMessage && length == std::string(Message).size());
}

void ReadAsEffectFile(const uint8_t* Data, size_t Size) {
  const std::string& path = InputAsFile(Data, Size, EffectFileExt);
  const size_t slash = path.rfind('/') + 1;
  const std::string name = path.substr(slash, path.size() - slash - std::strlen(EffectFileExt));
  try {
    ReadEffectDef(LoadEffectFile(path.substr(0, slash), name, TSettingsFields()), MaxLive);
  } catch (const EConvertError& e) {
    CheckMessage(e.what());
  } catch (const EFileError&) {
    Check(Size > MaxEffectFileBytes);  // the file itself is always there to be read
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  ReadAsEffectFile(Data, Size);
  const TSettingsFields fields = FieldsOf(std::string(reinterpret_cast<const char*>(Data), Size));
  try {
    const TEffDef def = ReadEffectDef(fields, MaxLive);
    Check(std::isfinite(def.IniPos.X + def.IniPos.Y + def.IniPos.Z));
    Check(std::isfinite(def.PartNumber) && def.PartNumber > 0);
    Check(VecLength(def.IniVel) + std::fabs(def.ExploExpa) / 2 <= MaxStartSpeed() * (1 + 1e-12));
    if (def.EffType == EffExplosion) Check(std::nearbyint(def.PartNumber) <= MaxLive);
    StepFastest(def);
  } catch (const EConvertError& e) {
    CheckMessage(e.what());
  }
  return 0;
}
