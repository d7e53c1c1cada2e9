#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/uUrl.h"

TEST(TextCode, RoundTrip) {
  std::string allBytes;
  for (int i = 0; i < 256; ++i) allBytes += static_cast<char>(i);
  const std::string texts[] = {"", "a", "ab", "abc", "abcd", "https://example.org/video?id=7&t=0",
                               "Sparkfall  -  3-D particles \xC2\xB0\xC2\xB5", allBytes};
  for (const std::string& text : texts) {
    const std::string code = EncodeText(text);
    EXPECT_EQ(code.size(), (text.size() * 4 + 2) / 3) << text;
    EXPECT_EQ(code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    EXPECT_EQ(DecodeText(code), text);
  }
}

TEST(TextCode, StoredCodesStayReadable) {
  // Codes kept in the program's sources must keep decoding: the alphabet may not change.
  EXPECT_EQ(EncodeText("Sparkfall"), "yIu7SKAKEsn5");
  EXPECT_EQ(DecodeText("EsR"), "ab");
}

TEST(TextCode, RejectsWhatNoEncoderMade) {
  const std::string bad[] = {
      "yIu7SKAKEsn",   // 11 characters: 1 mod 4 cannot hold whole bytes
      "yIu7+KAKEsn5",  // '+' is not in the alphabet
      "yIu7SKAK=sn5",
      std::string("yIu7\0KAKEsn5", 12),
      "EsP",           // its last character has stray low bits
  };
  for (const std::string& code : bad) EXPECT_FALSE(DecodeText(code).has_value()) << code;
}

// The opener is looked for on the PATH: with none there, nothing claims success; with one, it
// is given the address.
TEST(OpenUrl, NeedsAnOpenerOnThePath) {
  const std::string folder = ::testing::TempDir() + "sparkfall_opener_" + std::to_string(getpid());
  const std::string opened = folder + "/opened";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const char* saved = std::getenv("PATH");
  const std::string oldPath = saved ? saved : "";
  setenv("PATH", folder.c_str(), 1);
  EXPECT_FALSE(OpenUrl("https://example.org/a"));
  std::ofstream(folder + "/xdg-open") << "#!/bin/sh\necho \"$1\" > " << opened << ".part && mv " << opened << ".part "
                                      << opened << "\n";
  EXPECT_FALSE(OpenUrl("https://example.org/b"));  // not executable
  std::filesystem::permissions(folder + "/xdg-open", std::filesystem::perms::owner_all);
  setenv("PATH", (folder + ":/bin").c_str(), 1);
  EXPECT_TRUE(OpenUrl("https://example.org/c"));
  setenv("PATH", oldPath.c_str(), 1);
  std::string line;
  for (int i = 0; i < 500 && !std::filesystem::exists(opened); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::getline(std::ifstream(opened), line);
  EXPECT_EQ(line, "https://example.org/c");
  std::filesystem::remove_all(folder);
}
