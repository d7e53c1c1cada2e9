/*
 * Tests how the program picks its data and pictures folders, and the helpers behind that choice.
 * ChooseUserDirs takes every input as an argument: the program folder, whether to use it, an
 * environment lookup, the home folder and the text of user-dirs.dirs. That lets a table of cases
 * run without touching the real environment or home. ProgramDirUsable is checked against real
 * folders under /tmp whose modes the tests change, run through InChild when writability depends on
 * the user. MakeFolders is checked for making parents, for repeat calls, and for failing when the
 * path runs through a file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/uFiles.h"
#include "platform/uUserDirs.h"
#include "tests/platform/InChild.h"

namespace {

namespace fs = std::filesystem;

// A name missing from the map gives an empty string. The map is captured by value, so the lookup
// stays valid after the argument goes.
TEnvLookup EnvOf(std::map<std::string, std::string> Vars) {
  return [Vars](const char* Name) {
    const auto it = Vars.find(Name);
    return it == Vars.end() ? std::string() : it->second;
  };
}

TEST(UserDirs, BesideTheProgramOrTheXdgFolders) {
  struct TCase {
    const char* What;
    bool UseProgramDir;
    std::map<std::string, std::string> Env;
    std::string UserDirsText;
    std::string Data, Pictures;
  };
  // Every expected folder in the table is built on this home, and on "/opt/sf/" as the program
  // folder.
  const std::string home = "/home/u";
  const TCase cases[] = {
      {"a folder the user may write keeps its files", true, {{"XDG_DATA_HOME", "/x"}}, "", "/opt/sf/", "/opt/sf/"},
      {"the defaults", false, {}, "", "/home/u/.local/share/sparkfall/", "/home/u/Pictures/Sparkfall/"},
      {"XDG_DATA_HOME", false, {{"XDG_DATA_HOME", "/data/me"}}, "", "/data/me/sparkfall/",
       "/home/u/Pictures/Sparkfall/"},
      {"a relative XDG_DATA_HOME is ignored", false, {{"XDG_DATA_HOME", "data"}}, "",
       "/home/u/.local/share/sparkfall/", "/home/u/Pictures/Sparkfall/"},
      {"the pictures folder of user-dirs.dirs", false, {},
       "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       "/home/u/.local/share/sparkfall/", "/home/u/Bilder/Sparkfall/"},
      {"an absolute pictures folder", false, {}, "XDG_PICTURES_DIR=\"/media/pics/\"\n",
       "/home/u/.local/share/sparkfall/", "/media/pics/Sparkfall/"},
      {"a pictures folder set to the home folder means none", false, {}, "XDG_PICTURES_DIR=\"$HOME/\"\n",
       "/home/u/.local/share/sparkfall/", "/home/u/Pictures/Sparkfall/"},
      {"a value the file format does not allow is ignored", false, {},
       "XDG_PICTURES_DIR=\"Pics\"\nXDG_PICTURES_DIR=\"$HOME/Unclosed\n",
       "/home/u/.local/share/sparkfall/", "/home/u/Pictures/Sparkfall/"},
  };
  for (const TCase& c : cases) {
    // Only the first case sets UseProgramDir. There both folders are the program folder, and
    // XDG_DATA_HOME has no effect.
    const TUserDirs dirs = ChooseUserDirs("/opt/sf/", c.UseProgramDir, EnvOf(c.Env), home, c.UserDirsText);
    EXPECT_EQ(dirs.Data, c.Data) << c.What;
    EXPECT_EQ(dirs.Pictures, c.Pictures) << c.What;
    EXPECT_EQ(dirs.BesideProgram, c.UseProgramDir) << c.What;
  }
}

// Runs Check as an ordinary user when the test runs as root, who may write anywhere.
bool AsOrdinaryUser(const std::function<bool()>& Check) {
  // The child reports through a string. Anything but "yes" or "no", as when the child fails, fails
  // the EXPECT and counts as false.
  const std::string answer = InChild(true, [&] { return std::string(Check() ? "yes" : "no"); });
  EXPECT_TRUE(answer == "yes" || answer == "no") << answer;
  return answer == "yes";
}
class ProgramDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so tmpl then holds the real name.
    char tmpl[] = "/tmp/sf_userdirs_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Root = tmpl;
    fs::create_directories(Root + "/bin");
    // mkdtemp makes the folder with mode 0700; 0755 lets an ordinary user in a child reach bin
    // below it.
    chmod(Root.c_str(), 0755);
  }
  void TearDown() override {
    chmod((Root + "/bin").c_str(), 0755);
    fs::remove_all(Root);
  }
  // The trailing slash matches how folders are handed to ProgramDirUsable and MakeFolders.
  std::string Bin() const { return Root + "/bin/"; }
  std::string Root;
};

TEST_F(ProgramDir, AWritableFolderIsUsedAReadOnlyOneIsNot) {
  chmod(Bin().c_str(), 0777);
  EXPECT_TRUE(AsOrdinaryUser([&] { return ProgramDirUsable(Bin()); }));
  chmod(Bin().c_str(), 0555);
  EXPECT_FALSE(AsOrdinaryUser([&] { return ProgramDirUsable(Bin()); }));
  // A folder that does not exist is refused, checked here as whatever user runs the test.
  EXPECT_FALSE(ProgramDirUsable(Root + "/none/"));
}

// An installed copy never leaves files beside itself, even for a user (root) who could.
TEST_F(ProgramDir, AnInstalledCopyIsNotUsedEvenWhenWritable) {
  chmod(Bin().c_str(), 0777);
  EXPECT_TRUE(ProgramDirUsable(Bin()));
  fs::create_directories(Root + "/share/applications");
  // String-literal concatenation joins the macro into the file name; the entry sits beside bin
  // under Root.
  std::ofstream(Root + "/share/applications/" SPARKFALL_APP_ID ".desktop") << "[Desktop Entry]\n";
  EXPECT_FALSE(ProgramDirUsable(Bin()));
  // The same entry beside a folder that is not a bin folder is someone else's layout.
  fs::create_directories(Root + "/lib");
  chmod((Root + "/lib").c_str(), 0777);
  // The lib folder is made world-writable so that only the layout, not permissions, decides the
  // answer.
  EXPECT_TRUE(ProgramDirUsable(Root + "/lib/"));
}

TEST_F(ProgramDir, FoldersAreMadeOnFirstUseWithTheirParents) {
  const std::string deep = Root + "/home/.local/share/sparkfall/Effects/";
  MakeFolders(deep);
  EXPECT_TRUE(fs::is_directory(deep));
  MakeFolders(deep);  // already there: nothing to do
  std::ofstream(Root + "/file") << "x";
  // The path passes through a regular file, so no folder can be made there.
  EXPECT_THROW(MakeFolders(Root + "/file/sub/"), EFileError);
}

}  // namespace
