/*
 * Decides once per process where user data and screenshots go. UserDirs reads the program's
 * folder, the home folder and the user-dirs.dirs text through the real environment. It hands them
 * to ChooseUserDirs, which depends only on its arguments, so tests can supply their own. The XDG
 * folders it builds end in '/'. Only MakeFolders creates folders.
 */
#include "platform/uUserDirs.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "platform/uFiles.h"

namespace {

constexpr const char* ProgramFolder = "sparkfall";
constexpr const char* PicturesFolder = "Sparkfall";
// user-dirs.dirs is a few lines; a larger file is not one to read.
constexpr size_t MaxUserDirsBytes = 64 * 1024;

std::string WithSlash(std::string Folder) {
  if (Folder.empty() || Folder.back() != '/') Folder += '/';
  return Folder;
}

// XDG variables hold absolute paths; anything else is to be ignored.
std::string AbsoluteOr(const std::string& Value, const std::string& Default) {
  // For example, "/data" gives "/data/", while "data" or "" give Default.
  return !Value.empty() && Value.front() == '/' ? WithSlash(Value) : Default;
}

std::string HomeFolder(const TEnvLookup& Env) {
  // A set HOME is taken as it is. Only when it is empty or unset is the password entry asked. "/"
  // is the last resort, also when that entry does not fit the 16384-byte buffer.
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  std::vector<char> buffer(16384);
  passwd entry{}, *found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return "/";
}

std::string ReadUserDirsFile(const TEnvLookup& Env, const std::string& Home) {
  // With XDG_CONFIG_HOME unset and Home "/home/u", the file read is
  // "/home/u/.config/user-dirs.dirs".
  const std::string config = AbsoluteOr(Env("XDG_CONFIG_HOME"), WithSlash(Home) + ".config/");
  try {
    return ReadFileBytes(config + "user-dirs.dirs", MaxUserDirsBytes);
  } catch (const EFileError&) {
    return {};  // no such file is the usual case: the default folder is taken
  }
}

std::string RealEnv(const char* Name) {
  const char* value = std::getenv(Name);
  return value ? value : "";
}

}  // namespace

std::string PicturesFromUserDirs(const std::string& Text, const std::string& Home) {
  const std::string key = "XDG_PICTURES_DIR=\"";
  std::istringstream lines(Text);
  std::string found;
  for (std::string line; std::getline(lines, line);) {
    const size_t start = line.find_first_not_of(" \t");
    // Only lines whose first non-blank text is XDG_PICTURES_DIR=" count, so commented-out settings
    // are skipped.
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    const size_t open = start + key.size(), close = line.find('"', open);
    if (close == std::string::npos) continue;
    std::string value = line.substr(open, close - open);
    // With Home "/home/u", "$HOME/Bilder" becomes "/home/u/Bilder". A value that neither starts
    // with $HOME nor is absolute is ignored.
    if (value.starts_with("$HOME"))
      value = Home + value.substr(5);
    else if (!value.starts_with("/"))
      continue;
    found = value;  // the last setting wins, as when the shell reads the file
  }
  // Both sides get a slash first, so "$HOME" and "$HOME/" alike mean the home folder itself.
  if (found.empty() || WithSlash(found) == WithSlash(Home)) return {};
  return WithSlash(found);
}

TUserDirs ChooseUserDirs(const std::string& ProgramDir, bool UseProgramDir, const TEnvLookup& Env,
                         const std::string& Home, const std::string& UserDirsText) {
  if (UseProgramDir) return {ProgramDir, ProgramDir, true};
  const std::string home = WithSlash(Home);
  // With no XDG settings and Home "/home/u", the result is Data "/home/u/.local/share/sparkfall/"
  // and Pictures "/home/u/Pictures/Sparkfall/".
  const std::string dataHome = AbsoluteOr(Env("XDG_DATA_HOME"), home + ".local/share/");
  std::string pictures = PicturesFromUserDirs(UserDirsText, Home);
  if (pictures.empty()) pictures = home + "Pictures/";
  return {dataHome + ProgramFolder + "/", pictures + PicturesFolder + "/", false};
}

bool ProgramDirUsable(const std::string& ProgramDir) {
  const std::string entry = ProgramDir + "../share/applications/" SPARKFALL_APP_ID ".desktop";
  std::error_code ec;
  // With ProgramDir "/usr/bin/", parent_path drops only the empty part after the final slash,
  // which gives "/usr/bin", whose filename is "bin".
  const bool installed = std::filesystem::path(ProgramDir).parent_path().filename() == "bin" &&
                         std::filesystem::exists(entry, ec);
  // Effective ids, as opening a file there would check; W and X to create a file in it.
  return !installed && faccessat(AT_FDCWD, ProgramDir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

const TUserDirs& UserDirs() {
  // Built on the first call only, so later changes to the environment or files are not seen.
  static const TUserDirs dirs = [] {
    const std::string program = AppPath();
    const std::string home = HomeFolder(RealEnv);
    return ChooseUserDirs(program, ProgramDirUsable(program), RealEnv, home, ReadUserDirsFile(RealEnv, home));
  }();
  return dirs;
}

std::string UserDataDir() { return UserDirs().Data; }
std::string PicturesDir() { return UserDirs().Pictures; }

void MakeFolders(const std::string& Folder) {
  std::error_code ec;
  // The error_code form reports failure instead of throwing, and a folder that already exists is
  // not an error.
  std::filesystem::create_directories(Folder, ec);
  if (ec) throw EFileError("Cannot create folder \"" + Folder + "\": " + ec.message());
}
