#include <gtest/gtest.h>

#include <string>

#include "render/ogl_sup.h"
#include "render/uText.h"

TEST(Utf8ToCp1252, WesternCharactersBecomeSingleBytes) {
  struct {
    std::string Utf8;
    std::string Bytes;
  } cases[] = {
      {"", ""},
      {"Abc 1.5", "Abc 1.5"},
      {"45\u00B0", "45\xB0"},                      // degree sign
      {"\u00B5s", "\xB5s"},                        // micro sign
      {"\u20AC \u2026 \u0178", "\x80 \x85 \x9F"},  // the code page's own 0x80..0x9F
      {"\u00E9\u00FF\u00A0", "\xE9\xFF\xA0"},
      {"\u4E2D\U0001F600x", "??x"},  // not in the code page
      {"\xB0\xC3", "??"},            // stray continuation, cut-off sequence
      {"\xC0\x80", "??"},            // overlong encoding of NUL
      // Overlong three- and four-byte forms, UTF-16 surrogates, code points past U+10FFFF: the
      // lead and each of its continuation bytes are one '?' each.
      {"\xE0\x80\x80", "???"},          // NUL
      {"\xE0\x82\xB0", "???"},          // the degree sign
      {"\xF0\x80\x82\xB0", "????"},     // the degree sign again
      {"\xED\xA0\x80x\xED\xBF\xBF", "???x???"},  // a lone high and a lone low surrogate
      {"\xF4\x90\x80\x80", "????"},     // U+110000
      {"\xE0\xA0\x80\xED\x9F\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", "????"},  // the edges that are fine
      {"\xE0\xA0", "?"},                // cut off after a good second byte
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCp1252(c.Utf8), c.Bytes) << c.Utf8;
}

TEST(ColorToGl, RedIsTheLowByte) {
  float r = -1, g = -1, b = -1;
  ColorToGl(8454143, r, g, b);  // 0x80FFFF
  EXPECT_FLOAT_EQ(r, 1.0f);
  EXPECT_FLOAT_EQ(g, 1.0f);
  EXPECT_NEAR(b, 0.50196f, 1e-5);
  ColorToGl(0xFF123456u, r, g, b);  // the top byte is not a colour
  EXPECT_FLOAT_EQ(r, 0x56 / 255.0f);
  EXPECT_FLOAT_EQ(g, 0x34 / 255.0f);
  EXPECT_FLOAT_EQ(b, 0x12 / 255.0f);
}
