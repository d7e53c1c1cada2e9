/*
 * Checks the file layer against real files in a fresh temporary folder: reading lines, saving
 * atomically, clearing stale temporaries and the update lock. SetUp makes the folder and TearDown
 * deletes it; tests that loop over cases call the two themselves so each case starts empty.
 * Failures are checked through the text of EFileError. Checks of what a user may write run through
 * InChild, as nobody when the tests run as root. Names lists every entry, so a temporary file left
 * by a save changes its result.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/uFiles.h"
#include "tests/platform/InChild.h"

namespace {
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/sf_files_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Dir = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + Dir + "'").c_str()); }

  std::string PathOf(const std::string& Name) const { return Dir + "/" + Name; }
  void Put(const std::string& Name, const std::string& Bytes) const {
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before anything reads it; binary mode writes CR bytes unchanged.
    std::ofstream(PathOf(Name), std::ios::binary) << Bytes;
  }
  std::string Get(const std::string& Name) const {
    std::ifstream in(PathOf(Name), std::ios::binary);
    // Reads every byte, NULs and CRs included, so saved bytes can be compared exactly.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // readdir gives no order, so callers that expect several names sort them first.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    DIR* d = opendir(Dir.c_str());
    // Hidden names too: a temporary file left behind must show.
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
    return names;
  }

  std::string Dir;
};

using TLines = std::vector<std::string>;

// lstat describes a symbolic link itself rather than its target; if the call fails, the zeroed
// struct is returned, with a mode that is not a regular file.
struct stat StatOf(const std::string& Path) {
  struct stat st{};
  lstat(Path.c_str(), &st);
  return st;
}

// Saves Bytes to Path; "" on success, else the message.
std::string Save(const std::string& Path, const std::string& Bytes) {
  // Turns a throw into its message, so a result can be compared as a string and passed back from a
  // child process.
  try {
    WriteFileAtomic(Path, Bytes);
    return "";
  } catch (const EFileError& e) {
    return e.what();
  }
}
}  // namespace

TEST_F(Files, ReadLinesSplitsEveryLineEnd) {
  const std::pair<std::string, TLines> cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\nb", {"a", "b"}},                 // last line written without its end
      {"a\r\n\r\n\nb\r\r", {"a", "", "", "b", ""}},
      {"a\n\rb", {"a", "", "b"}},           // LF then CR is two line ends
      {"", {}},
      {"\n", {""}},
      {"12.5;3\r\n1;2;3", {"12.5;3", "1;2;3"}},
  };
  for (const auto& [bytes, lines] : cases) {
    Put("f.txt", bytes);
    // The file is rewritten for each case; PrintToString shows the CR and LF bytes of a case that
    // fails.
    EXPECT_EQ(ReadLines(PathOf("f.txt"), 1000), lines) << testing::PrintToString(bytes);
  }
}

TEST_F(Files, ReadingSkipsAByteOrderMarkAtTheStartOnly) {
  // EF BB BF, the UTF-8 byte order mark, is dropped only at the start of the file; the second one
  // stays part of the line "x".
  Put("f.txt", "\xEF\xBB\xBF" "1;2\r\n\xEF\xBB\xBFx\n");
  EXPECT_EQ(ReadLines(PathOf("f.txt"), 1000), (TLines{"1;2", "\xEF\xBB\xBFx"}));
  Put("f.txt", "\xEF\xBB\xBF");
  EXPECT_EQ(ReadLines(PathOf("f.txt"), 1000), TLines{});
}

TEST_F(Files, ReadingRefusesWhatIsNotASmallEnoughRegularFile) {
  ASSERT_EQ(mkdir(PathOf("Folder.txt").c_str(), 0755), 0);
  ASSERT_EQ(symlink("/dev/zero", PathOf("Zero.txt").c_str()), 0);
  ASSERT_EQ(mkfifo(PathOf("Pipe.txt").c_str(), 0644), 0);  // nobody writes: a read would wait
  // 1001 bytes is one byte over the limit of 1000 given below.
  Put("Big.txt", std::string(1001, 'x'));
  const std::pair<std::string, std::string> cases[] = {
      {"Folder.txt", "\": Is a directory"},
      {"Zero.txt", "\": it is not a regular file"},
      {"Pipe.txt", "\": it is not a regular file"},
      {"Big.txt", "\": it is larger than 1000 bytes"},
  };
  // A refusal must come before any line reaches the callback, so lines stays 0. The message is the
  // quoted path followed by the reason.
  for (const auto& [name, reason] : cases) {
    size_t lines = 0;
    try {
      ForEachLine(PathOf(name), 1000, [&](std::string&) { ++lines; });
      ADD_FAILURE() << name << " was read";
    } catch (const EFileError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot read file \"" + PathOf(name) + reason);
    }
    EXPECT_EQ(lines, 0u) << name;
  }
  // 999 bytes plus the newline makes exactly 1000, so the limit itself is allowed.
  Put("Big.txt", std::string(999, 'x') + "\n");  // exactly the limit is read
  EXPECT_EQ(ReadLines(PathOf("Big.txt"), 1000), TLines{std::string(999, 'x')});
}

TEST_F(Files, ReadingAMissingFileThrows) {
  EXPECT_FALSE(FileExists(PathOf("none.txt")));
  EXPECT_THROW(ReadLines(PathOf("none.txt"), 1000), EFileError);
}

TEST_F(Files, WriteReplacesContentAndLeavesNoTemporaryFile) {
  Put("Route.txt", "old content that is longer than the new one\n");
  WriteFileAtomic(PathOf("Route.txt"), "new\r\n");
  EXPECT_EQ(Get("Route.txt"), "new\r\n");
  // The length is given because a string built from the literal alone would stop at the NUL.
  WriteFileAtomic(PathOf("Fresh.txt"), std::string("\0bin", 4));
  EXPECT_EQ(Get("Fresh.txt"), std::string("\0bin", 4));
  auto names = Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Fresh.txt", "Route.txt"}));
}

TEST_F(Files, FailedWriteThrowsAndKeepsWhatWasThere) {
  // A missing parent folder is not created by the save.
  EXPECT_THROW(WriteFileAtomic(PathOf("missing/Route.txt"), "x"), EFileError);
  EXPECT_FALSE(FileExists(PathOf("missing")));

  // A folder in the file's place cannot be replaced: the rename fails after the write.
  ASSERT_EQ(mkdir(PathOf("Route.txt").c_str(), 0755), 0);
  Put("Route.txt/keep", "kept");
  EXPECT_THROW(WriteFileAtomic(PathOf("Route.txt"), "x"), EFileError);
  EXPECT_EQ(Get("Route.txt/keep"), "kept");
  // After the failed rename, the folder is still the only entry.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Route.txt"})) << "the temporary file was left";
}

TEST_F(Files, SavingKeepsModeOwnerAndLinks) {
  // Each case makes Route.txt (and what it leads to), saves through Route.txt and names the
  // file whose contents must change.
  struct Case {
    const char* What;
    std::function<void()> Make;
    // Relative to Dir. When it differs from Route.txt, the save must follow the link to reach it.
    std::string Written;
  } cases[] = {
      {"private", [&] { Put("Route.txt", "old"); chmod(PathOf("Route.txt").c_str(), 0600); }, "Route.txt"},
      {"group-readable", [&] { Put("Route.txt", "old"); chmod(PathOf("Route.txt").c_str(), 0640); }, "Route.txt"},
      {"another owner", [&] {
         Put("Route.txt", "old");
         chmod(PathOf("Route.txt").c_str(), 0664);
         if (geteuid() == 0) {
           // Only root can give the file away; otherwise it already belongs to the user running
           // the tests.
           ASSERT_EQ(lchown(PathOf("Route.txt").c_str(), Nobody, Nobody), 0);
         }
       }, "Route.txt"},
      {"symbolic link", [&] {
         // The link's target is relative, so it is resolved from Route.txt's folder.
         mkdir(PathOf("real").c_str(), 0755);
         Put("real/Target.txt", "old");
         symlink("real/Target.txt", PathOf("Route.txt").c_str());
       }, "real/Target.txt"},
      {"link to a link", [&] {
         Put("Target.txt", "old");
         // The absolute link Middle.txt points to Target.txt, and Route.txt points to Middle.txt
         // relatively, so the save follows a chain of two links.
         symlink(PathOf("Target.txt").c_str(), PathOf("Middle.txt").c_str());
         symlink("Middle.txt", PathOf("Route.txt").c_str());
       }, "Target.txt"},
      {"link to no file yet", [&] { symlink("New.txt", PathOf("Route.txt").c_str()); }, "New.txt"},
      {"hard link", [&] { Put("Other.txt", "old"); link(PathOf("Other.txt").c_str(), PathOf("Route.txt").c_str()); }, "Other.txt"},
  };
  // TearDown and SetUp give each case a new empty folder under a new name in Dir.
  for (Case& c : cases) {
    SCOPED_TRACE(c.What);
    TearDown();
    SetUp();
    c.Make();
    // For the link cases this describes the link, so a save that replaced the link with a regular
    // file fails the mode check below.
    const struct stat before = StatOf(PathOf("Route.txt"));
    const struct stat target = StatOf(PathOf(c.Written));
    EXPECT_EQ(Save(PathOf("Route.txt"), "new"), "");
    EXPECT_EQ(Get(c.Written), "new");
    EXPECT_EQ(Get("Route.txt"), "new");
    const struct stat after = StatOf(PathOf("Route.txt"));
    EXPECT_EQ(after.st_mode, before.st_mode) << "mode or kind of Route.txt changed";
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    // A target that existed keeps its mode and link count; a hard link still at 2 shows the file
    // was written in place. A target that did not exist is new, with 0666 masked by the umask.
    if (S_ISREG(target.st_mode)) {
      EXPECT_EQ(StatOf(PathOf(c.Written)).st_mode, target.st_mode);
      EXPECT_EQ(StatOf(PathOf(c.Written)).st_nlink, target.st_nlink);
    } else {
      // The umask can only be read by setting it, so it is set to 0 and put back at once.
      const mode_t mask = umask(0);
      umask(mask);
      EXPECT_EQ(StatOf(PathOf(c.Written)).st_mode & 0777, 0666 & ~mask);
    }
    const auto names = Names();
    // Every name a case makes starts with a letter, so any name starting with a dot is a temporary
    // file.
    EXPECT_TRUE(std::none_of(names.begin(), names.end(),
                             [](const std::string& n) { return n.front() == '.'; }))
        << "a temporary file was left";
  }
}

TEST_F(Files, SavingAsAUserRespectsWhatTheUserMayWrite) {
  // The folders belong to the user who saves (nobody, when the tests run as root), except
  // where a case says otherwise.
  chmod(Dir.c_str(), 0755);
  struct Case {
    const char* What;
    mode_t FolderMode, FileMode;
    bool FileExists;
    std::string Message;  // "" when the save must succeed
  } cases[] = {
      {"read-only file", 0755, 0444, true, "Cannot write file \"%\": Permission denied"},
      {"writable file in a read-only folder", 0555, 0644, true, ""},
      {"private file in a read-only folder", 0555, 0600, true, ""},
      {"new file in a read-only folder", 0555, 0, false, "Cannot create file \"%\": Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // The case's text names its folder, so each case has its own folder inside the same Dir.
    const std::string folder = PathOf(c.What);
    const std::string file = folder + "/Route.txt";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    if (c.FileExists) {
      std::ofstream(file) << "old";
      chmod(file.c_str(), c.FileMode);
    }
    if (geteuid() == 0) {
      // The child becomes nobody, so nobody must own both the folder and the file for the case to
      // test their modes.
      ASSERT_EQ(chown(folder.c_str(), Nobody, Nobody), 0);
      if (c.FileExists) {
        ASSERT_EQ(chown(file.c_str(), Nobody, Nobody), 0);
      }
    }
    // The folder mode is set last, after the file was made inside it.
    chmod(folder.c_str(), c.FolderMode);
    std::string expected = c.Message;
    // The placeholder % stands for the file's full path.
    if (!expected.empty()) expected.replace(expected.find('%'), 1, file);
    EXPECT_EQ(InChild(true, [&] { return Save(file, "new"); }), expected);
    // Restored before the checks, so the folder can be listed and TearDown can delete it.
    chmod(folder.c_str(), 0755);
    if (c.FileExists) {
      EXPECT_EQ(Get(std::string(c.What) + "/Route.txt"), expected.empty() ? "new" : "old");
      // 07777 keeps the permission bits; a save that succeeds must not change them.
      EXPECT_EQ(StatOf(file).st_mode & 07777, c.FileMode);
    } else {
      EXPECT_FALSE(FileExists(file));
    }
    DIR* d = opendir(folder.c_str());
    size_t entries = 0;
    while (readdir(d)) ++entries;
    closedir(d);
    // The count includes "." and "..": 3 with Route.txt and 2 without.
    EXPECT_EQ(entries, c.FileExists ? 3u : 2u) << "a temporary file was left";
  }
}

TEST_F(Files, AFullDiskMidSaveKeepsTheOldContents) {
  // The file-size limit makes a write fail partway, as a full disk would; both ways of saving
  // (a new file renamed, the file itself when it has another name) must keep the old bytes.
  for (const bool hardLinked : {false, true}) {
    SCOPED_TRACE(hardLinked ? "written in place" : "renamed over");
    TearDown();
    SetUp();
    // 3000 old bytes fit under the 4096-byte limit; the 10000 new bytes do not.
    const std::string old(3000, 'o');
    Put("Route.txt", old);
    if (hardLinked) link(PathOf("Route.txt").c_str(), PathOf("Other.txt").c_str());
    const std::string message = InChild(false, [&] {
      // Without this, going over RLIMIT_FSIZE would kill the child with SIGXFSZ. With it ignored,
      // the write fails with EFBIG ("File too large"). Both settings stay inside the child.
      signal(SIGXFSZ, SIG_IGN);
      const struct rlimit limit = {4096, 4096};
      setrlimit(RLIMIT_FSIZE, &limit);
      return Save(PathOf("Route.txt"), std::string(10000, 'n'));
    });
    EXPECT_EQ(message, "Cannot write file \"" + PathOf("Route.txt") + "\": File too large");
    EXPECT_EQ(Get("Route.txt"), old);
    // The hard link adds Other.txt as a second name.
    EXPECT_EQ(Names().size(), hardLinked ? 2u : 1u) << "a temporary file was left";
  }
}

TEST_F(Files, StaleTemporariesOfTheFileGoAndNothingElse) {
  // What a writer of Route.txt killed mid-save leaves, and names that only look alike.
  const std::vector<std::string> stale = {".Route.txt.aB3xY9", ".Route.txt.000000"};
  const std::vector<std::string> kept = {
      "Route.txt",         ".Route.txt.swp",    ".Route.txt.aB3xY",  ".Route.txt.aB3xY90",
      ".Route.txt.aB-xY9", ".Other.txt.aB3xY9", "Route.txt.aB3xY9",  ".Route.txtXaB3xY9"};
  auto make = [&] {
    for (const auto& name : stale) Put(name, "half a save");
    for (const auto& name : kept) Put(name, "keep");
    // ".Folder" has six letters and fits the pattern, but it is a folder, so it stays.
    mkdir(PathOf(".Route.txt.Folder").c_str(), 0755);  // not a file: stays
  };
  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  std::vector<std::string> after = kept;
  after.push_back(".Route.txt.Folder");

  // At start, and when a save takes the update lock.
  make();
  RemoveStaleTemporaries(PathOf("Route.txt"));
  EXPECT_EQ(sorted(Names()), sorted(after));
  make();
  { const TFileUpdateLock lock(PathOf("Route.txt")); }
  EXPECT_EQ(sorted(Names()), sorted(after));

  // Another user's file of that name is not ours to remove (only root can make one here).
  if (geteuid() != 0) return;
  const std::string theirs = PathOf(stale[0]);
  Put(stale[0], "theirs");
  // The name still fits the stale pattern, but it now belongs to nobody.
  ASSERT_EQ(chown(theirs.c_str(), Nobody, Nobody), 0);
  RemoveStaleTemporaries(PathOf("Route.txt"));
  EXPECT_TRUE(FileExists(theirs));
}

TEST_F(Files, UpdateLockIsExclusiveAndItsTemporariesStayWhileHeld) {
  const std::string route = PathOf("Route.txt");
  const TFileUpdateLock held(route);
  // Made while the lock is held: a live writer's temporary file.
  Put(".Route.txt.aB3xY9", "being written");
  // While the lock is held, a matching temporary counts as a live writer's and stays.
  RemoveStaleTemporaries(route);
  EXPECT_TRUE(FileExists(PathOf(".Route.txt.aB3xY9")));
  // Another process waiting for the lock gives up with a message naming the file.
  const std::string message = InChild(false, [&]() -> std::string {
    try {
      // Waits at most 100 ms for the lock, then throws.
      const TFileUpdateLock second(route, std::chrono::milliseconds(100));
      return "the lock was taken twice";
    } catch (const EFileError& e) {
      return e.what();
    }
  });
  EXPECT_EQ(message, "Cannot write file \"" + route + "\": another program is writing it; try again in a moment");
  EXPECT_TRUE(FileExists(PathOf(".Route.txt.aB3xY9")));
}
