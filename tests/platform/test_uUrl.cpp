#include <gtest/gtest.h>

#include <string>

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
