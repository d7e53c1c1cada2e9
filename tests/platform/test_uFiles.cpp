#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/uFiles.h"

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
    std::ofstream(PathOf(Name), std::ios::binary) << Bytes;
  }
  std::string Get(const std::string& Name) const {
    std::ifstream in(PathOf(Name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    DIR* d = opendir(Dir.c_str());
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    return names;
  }

  std::string Dir;
};

using TLines = std::vector<std::string>;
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
    EXPECT_EQ(ReadLines(PathOf("f.txt")), lines) << testing::PrintToString(bytes);
  }
}

TEST_F(Files, ReadingAMissingFileThrows) {
  EXPECT_FALSE(FileExists(PathOf("none.txt")));
  EXPECT_THROW(ReadLines(PathOf("none.txt")), EFileError);
}

TEST_F(Files, WriteReplacesContentAndLeavesNoTemporaryFile) {
  Put("Route.txt", "old content that is longer than the new one\n");
  WriteFileAtomic(PathOf("Route.txt"), "new\r\n");
  EXPECT_EQ(Get("Route.txt"), "new\r\n");
  WriteFileAtomic(PathOf("Fresh.txt"), std::string("\0bin", 4));
  EXPECT_EQ(Get("Fresh.txt"), std::string("\0bin", 4));
  auto names = Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Fresh.txt", "Route.txt"}));
}

TEST_F(Files, FailedWriteThrowsAndKeepsWhatWasThere) {
  EXPECT_THROW(WriteFileAtomic(PathOf("missing/Route.txt"), "x"), EFileError);
  EXPECT_FALSE(FileExists(PathOf("missing")));

  // A folder in the file's place cannot be replaced: the rename fails after the write.
  ASSERT_EQ(mkdir(PathOf("Route.txt").c_str(), 0755), 0);
  Put("Route.txt/keep", "kept");
  EXPECT_THROW(WriteFileAtomic(PathOf("Route.txt"), "x"), EFileError);
  EXPECT_EQ(Get("Route.txt/keep"), "kept");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Route.txt"})) << "the temporary file was left";
}
