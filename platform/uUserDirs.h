// Where the program keeps the files a user makes: the route file, saved effects and
// screenshots. A copy that runs from a folder its user may write (a build tree, an unpacked
// archive) keeps them beside itself, as a portable program does. An installed copy, or one in
// a folder its user may not write, follows the XDG base directories: Route.txt and Effects/
// in $XDG_DATA_HOME/sparkfall (~/.local/share/sparkfall), screenshots in a Sparkfall folder
// of the user's pictures folder (XDG_PICTURES_DIR of user-dirs.dirs, else ~/Pictures).
// Folders are named here, not made: whoever first writes into one makes it (MakeFolders).
#pragma once

#include <functional>
#include <string>

struct TUserDirs {
  std::string Data;      // Route.txt and Effects/; ends in '/'
  std::string Pictures;  // screenshots; ends in '/'
  bool BesideProgram = false;
};

// Reads an environment variable; "" when it is unset.
using TEnvLookup = std::function<std::string(const char* Name)>;

// The XDG_PICTURES_DIR of a user-dirs.dirs file's Text ("$HOME/..." or an absolute path, in
// double quotes), with '/' at its end; "" when the file does not set it or sets it to the home
// folder itself (which is how that file says "no such folder").
std::string PicturesFromUserDirs(const std::string& Text, const std::string& Home);

// The folders for a program in ProgramDir (ending in '/'): beside it when UseProgramDir,
// otherwise from the environment Env and the user-dirs.dirs text UserDirsText. Home is the
// user's home folder.
TUserDirs ChooseUserDirs(const std::string& ProgramDir, bool UseProgramDir, const TEnvLookup& Env,
                         const std::string& Home, const std::string& UserDirsText);

// Whether files may stay beside a program in ProgramDir (ending in '/'): this user may create
// files there, and it is not an installed copy (a bin folder beside share/applications holding
// the program's desktop entry, where even root should not leave files).
bool ProgramDirUsable(const std::string& ProgramDir);

// This process's folders, chosen once from AppPath(), the environment and the user's
// user-dirs.dirs.
const TUserDirs& UserDirs();
std::string UserDataDir();
std::string PicturesDir();

// Makes Folder and whatever folders above it are missing. Throws EFileError naming Folder
// and the system's reason when one cannot be made.
void MakeFolders(const std::string& Folder);
