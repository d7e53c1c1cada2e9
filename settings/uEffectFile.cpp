/*
 * Converts the settings fields to and from the `name = value` effect file, and finds, names, saves
 * and loads those files in a folder. Writing lists every name from EntryNames with EntryValue's
 * text. Reading parses each line through ReadEntry into a copy of the fields, and the copy is
 * returned only if CheckComplete and ReadEffectDef both pass. The TextEntries table pairs each
 * plain number field with its file name for both directions; the radio pairs, track bars and
 * colour have their own readers and writers.
 */
#include "settings/uEffectFile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/Support.h"
#include "platform/uFiles.h"
#include "platform/uUserDirs.h"

namespace {

namespace fs = std::filesystem;

// One plain number field: its name in the file and the member it fills, stored as text and
// validated later by ReadEffectDef.
struct TTextEntry {
  const char* Name;
  TTextField Field;
};

// The number fields in the order of the window.
constexpr TTextEntry TextEntries[] = {
    {"position_x", &TSettingsFields::PosXEdit}, {"position_y", &TSettingsFields::PosYEdit},
    {"position_z", &TSettingsFields::PosZEdit}, {"yaw", &TSettingsFields::VelXEdit},
    {"pitch", &TSettingsFields::VelYEdit},      {"magnitude", &TSettingsFields::VelZEdit},
    {"expansion", &TSettingsFields::ExpansionEdit}, {"number", &TSettingsFields::NumberEdit},
    {"life", &TSettingsFields::LifeEdit},       {"size", &TSettingsFields::SizeEdit},
};

// The settings that are not plain text fields; ReadEntry gives each its own reader.
constexpr const char* TypeName = "type";
constexpr const char* ModeName = "expansion_mode";
constexpr const char* BounceName = "bounce";
constexpr const char* GripName = "grip";
constexpr const char* ColorName = "color";

// One of two words, setting a pair of radio buttons.
void ReadChoice(const std::string& Value, const char* First, const char* Second, bool& FirstOn, bool& SecondOn) {
  // The value must be exactly one of the two words, compared byte for byte, so case matters; both
  // flags are set, so one is on and the other off.
  if (Value != First && Value != Second)
    throw EConvertError(QuoteField(Value) + " is neither '" + First + "' nor '" + Second + "'");
  FirstOn = Value == First;
  SecondOn = !FirstOn;
}

void ReadTrack(const std::string& Name, const std::string& Value, TTrackBar& Track) {
  const int32_t v = StrToInt(Value);
  // Out-of-range values are refused rather than passed to SetPosition, which would clamp them
  // without a message.
  if (v < Track.Min || v > Track.Max)
    throw EConvertError(QuoteField(Value) + " is not a valid " + Name + " factor (" + std::to_string(Track.Min) +
                        " to " + std::to_string(Track.Max) + ")");
  Track.SetPosition(v);
}

// "255, 255, 128": red, green and blue, 0 to 255 each.
uint32_t ReadColor(const std::string& Value) {
  uint32_t color = 0;
  std::string rest = Value;
  for (int shift = 0; shift <= 16; shift += 8) {
    const size_t comma = rest.find(',');
    // Parts one and two must be followed by a comma and part three must not: "1,2" stops at green
    // and "1,2,3,4" stops at blue, and both reach the throw.
    if ((comma == std::string::npos) != (shift == 16)) break;
    const std::string part = rest.substr(0, comma);
    rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    const int32_t c = StrToInt(part);
    if (c < 0 || c > 255) break;
    // Red lands in the low byte: "255, 255, 128" gives 255 | 255<<8 | 128<<16 = 8454143, which is
    // DefaultPartColor.
    color |= static_cast<uint32_t>(c) << shift;
    if (shift == 16) return color;
  }
  throw EConvertError(QuoteField(Value) + " is not a valid colour (red, green, blue: 0 to 255 each)");
}

std::string ColorText(uint32_t Color) {
  return std::to_string(Color & 0xFF) + ", " + std::to_string(Color >> 8 & 0xFF) + ", " +
         std::to_string(Color >> 16 & 0xFF);
}

// The names a file sets, each once, in the order a saved file has them.
std::vector<std::string> EntryNames() {
  std::vector<std::string> names = {TypeName};
  for (const TTextEntry& e : TextEntries) {
    names.push_back(e.Name);
    // The expansion mode follows the magnitude, giving 15 names from type through colour.
    if (e.Field == &TSettingsFields::VelZEdit) names.push_back(ModeName);
  }
  for (const char* name : {BounceName, GripName, ColorName}) names.push_back(name);
  return names;
}

// "'a'", "'a' and 'b'", "'a', 'b' and 'c'".
std::string QuotedList(const std::vector<std::string>& Names) {
  std::string list;
  for (size_t i = 0; i < Names.size(); ++i)
    list += (i == 0 ? "" : i + 1 == Names.size() ? " and " : ", ") + QuoteField(Names[i]);
  return list;
}

void CheckComplete(const std::vector<std::string>& Seen) {
  std::vector<std::string> missing;
  for (const std::string& name : EntryNames())
    if (std::find(Seen.begin(), Seen.end(), name) == Seen.end()) missing.push_back(name);
  // Every missing name is reported, in the order a saved file has them.
  if (!missing.empty()) throw EConvertError("The effect file does not set " + QuotedList(missing) + ".");
}

void ReadEntry(const std::string& Name, const std::string& Value, TSettingsFields& F) {
  for (const TTextEntry& e : TextEntries)
    if (Name == e.Name) {
      // Kept as raw text; whether it is a number is left to ReadEffectDef after all lines are
      // read.
      F.*e.Field = Value;
      return;
    }
  if (Name == TypeName)
    ReadChoice(Value, "explosion", "fountain", F.ExplosionRadio, F.FountainRadio);
  else if (Name == ModeName)
    ReadChoice(Value, "random", "homogeneous", F.RandomRadio, F.HomogenRadio);
  else if (Name == BounceName)
    ReadTrack(Name, Value, F.BounceTrack);
  else if (Name == GripName)
    ReadTrack(Name, Value, F.GripTrack);
  else if (Name == ColorName)
    F.ColorShape = ReadColor(Value);
  else
    throw EConvertError(QuoteField(Name) + " is not a setting of an effect");
}

// What a saved file says for the setting Name: ReadEntry's counterpart.
std::string EntryValue(const std::string& Name, const TSettingsFields& F) {
  for (const TTextEntry& e : TextEntries)
    if (Name == e.Name) return FixDecimalSeparator(Trim(F.*e.Field));
  if (Name == TypeName) return F.ExplosionRadio ? "explosion" : "fountain";
  if (Name == ModeName) return F.HomogenRadio ? "homogeneous" : "random";
  if (Name == BounceName) return std::to_string(F.BounceTrack.Position);
  if (Name == GripName) return std::to_string(F.GripTrack.Position);
  // Any name not matched above gets the colour; only EntryNames' names are passed in.
  return ColorText(F.ColorShape);
}

void CheckName(const std::string& Name) {
  const std::string error = EffectNameError(Name);
  if (!error.empty()) throw EFileError(error);
}

}  // namespace

std::string EffectFileText(const TSettingsFields& Fields) {
  ReadEffectDef(Fields);  // what Play would refuse is not saved either
  std::string text;
  for (const std::string& name : EntryNames()) text += name + " = " + EntryValue(name, Fields) + "\n";
  return text;
}

TSettingsFields ReadEffectFileText(const std::string& Text, const TSettingsFields& Fields) {
  TSettingsFields f = Fields;
  std::vector<std::string> seen;
  int lineNo = 0;
  ForEachTextLine(Text, [&](std::string& Raw) {
    ++lineNo;
    const std::string line = Trim(Raw);
    // Trimming first also skips indented comment lines; lineNo still counts skipped lines, so the
    // number in a message matches the line in an editor.
    if (line.empty() || line[0] == '#') return;
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
      throw EConvertError("Line " + std::to_string(lineNo) + " of the effect file is not a 'name = value' line: " +
                          QuoteField(line));
    // Only the first '=' splits the line, so the value keeps any later ones.
    const std::string name = Trim(line.substr(0, eq));
    // A repeated name is refused even when both values agree.
    if (std::find(seen.begin(), seen.end(), name) != seen.end())
      throw EConvertError(QuoteField(name) + " is set twice in the effect file");
    ReadEntry(name, Trim(line.substr(eq + 1)), f);
    seen.push_back(name);
  });
  CheckComplete(seen);
  // The result is discarded; only its exceptions matter, and because f is a copy, a failure leaves
  // the caller's fields untouched.
  ReadEffectDef(f);  // the number fields, with the very errors of Play
  return f;
}

std::string UserEffectsFolder() { return UserDataDir() + EffectsFolderName + "/"; }

std::string EffectNameError(const std::string& Name) {
  if (Name.empty()) return "Type a name for the effect.";
  if (Name.size() > MaxEffectNameLength)
    return "An effect name has at most " + std::to_string(MaxEffectNameLength) + " characters.";
  const bool control = std::any_of(Name.begin(), Name.end(), [](char c) {
    // The cast keeps bytes of 0x80 and above, such as UTF-8 letters, from reading as negative and
    // counting as control characters.
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
  if (control || Name.find_first_of("/\\:*?\"<>|") != std::string::npos)
    return "An effect name may not contain / \\ : * ? \" < > | or control characters.";
  if (Name.front() == '.') return "An effect name may not start with a dot.";
  if (Name.front() == ' ' || Name.back() == ' ') return "An effect name may not start or end with a blank.";
  return {};
}

std::vector<std::string> SavedEffects(const std::string& Folder) {
  std::vector<std::string> names;
  std::error_code ec;
  const std::string ext = EffectFileExt;
  // With the error_code overload, a missing or unreadable folder ends the loop with no names
  // instead of throwing.
  for (const fs::directory_entry& entry : fs::directory_iterator(Folder, ec)) {
    const std::string file = entry.path().filename().string();
    // A file named only the extension, or with another ending, is skipped.
    if (file.size() <= ext.size() || file.compare(file.size() - ext.size(), ext.size(), ext) != 0) continue;
    const std::string name = file.substr(0, file.size() - ext.size());
    // Names that EffectNameError refuses are left out, so every listed name passes CheckName in
    // LoadEffectFile; directories ending in the extension are left out too.
    if (EffectNameError(name).empty() && entry.is_regular_file(ec)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void SaveEffectFile(const std::string& Folder, const std::string& Name, const TSettingsFields& Fields) {
  CheckName(Name);
  // The text is built, and so every field is checked, before the folder is created, so a bad field
  // leaves the disk as it was.
  const std::string text = EffectFileText(Fields);
  MakeFolders(Folder);
  WriteFileAtomic(Folder + Name + EffectFileExt, text);
}

TSettingsFields LoadEffectFile(const std::string& Folder, const std::string& Name, const TSettingsFields& Fields) {
  CheckName(Name);
  return ReadEffectFileText(ReadFileBytes(Folder + Name + EffectFileExt, MaxEffectFileBytes), Fields);
}
