// Saved effects: the "Effect settings" fields as a small text file of `name = value` lines,
// one file per effect in the user's Effects folder. Numbers are written with '.', whatever
// the user typed. A file is read into a copy of the fields and checked with the very rules of
// the Play button, so a bad file shows the same error as a bad field and changes nothing.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "settings/uSettingsForm.h"

inline constexpr const char* EffectsFolderName = "Effects";
// Where the user's effects are kept: EffectsFolderName in the program's data folder, with a
// trailing '/'.
std::string UserEffectsFolder();
inline constexpr const char* EffectFileExt = ".txt";
// A saved effect is a few hundred bytes; anything much larger is not one of ours.
inline constexpr size_t MaxEffectFileBytes = 16 * 1024;
inline constexpr size_t MaxEffectNameLength = 64;

// The file's text for Fields (LF line ends). Throws EConvertError, as Play would, when a field
// does not read.
std::string EffectFileText(const TSettingsFields& Fields);
// The fields Text describes, on top of Fields (whose caption it keeps). Every name must be
// there once; blank lines and lines starting with '#' are skipped, and so is a byte-order mark
// at the start; lines may end in CR LF, LF or CR. Throws EConvertError with the user's message
// for a line, a name or a value that does not read, naming the values a file leaves out.
TSettingsFields ReadEffectFileText(const std::string& Text, const TSettingsFields& Fields);

// Why Name cannot name a saved effect ("" when it can): it must stay a plain file name inside
// the folder, so no separators, no leading dot (".", ".." or a hidden file), no control
// characters, no blanks at either end, at most MaxEffectNameLength bytes.
std::string EffectNameError(const std::string& Name);
// The saved effects in Folder (ending in '/'), by name, sorted; none when it does not exist.
std::vector<std::string> SavedEffects(const std::string& Folder);
// Writes Fields as effect Name in Folder, creating the folder when missing, atomically.
// Throws EConvertError for a field that does not read, EFileError for a bad name or a file
// that cannot be written (the old file then stays as it was).
void SaveEffectFile(const std::string& Folder, const std::string& Name, const TSettingsFields& Fields);
// Reads effect Name from Folder on top of Fields, with the bounded reader of platform/uFiles.
// Throws EFileError when the name is bad or the file cannot be read (or is not a regular file
// of at most MaxEffectFileBytes), EConvertError when it does not read.
TSettingsFields LoadEffectFile(const std::string& Folder, const std::string& Name, const TSettingsFields& Fields);
