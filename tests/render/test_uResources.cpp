/*
 * Checks lookup by FindResource: the built-in route text, the JPEG pictures, how type and name are
 * matched, and test entries added with AddTestResource, which are found instead of built-in ones
 * until ClearTestResources.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/uResources.h"

TEST(Resources, DefaultRouteIs18CrLfLines) {
  TResource r = FindResource("BINARY", "routefile");
  ASSERT_EQ(r.Status, TResStatus::Ok);
  ASSERT_EQ(r.Size, 931u);
  std::string text(reinterpret_cast<const char*>(r.Data), r.Size);
  EXPECT_EQ(text.substr(0, 53), "1;-8.9;-1420.6;290.5;-65.3;-1130.4;239.4;349.0;-9.8\r\n");
  int lines = 0;
  // Each LF must follow a CR and each CR must precede an LF, so the count of 18 counts exactly 18
  // CR LF pairs.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++lines;
      EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
    } else if (text[i] == '\r') {
      EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at " << i;
    }
  }
  EXPECT_EQ(lines, 18);
  // The last line is ended too, leaving no unterminated tail.
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST(Resources, PicturesAreJpegsFoundWithoutRegardToCase) {
  // A lower-case type and mixed-case names still match, so both are compared without regard to
  // case.
  for (const char* name : {"FLOOR", "floor2", "Cube1", "cUBE2", "particle"}) {
    TResource r = FindResource("jpeg", name);
    ASSERT_EQ(r.Status, TResStatus::Ok) << name;
    // A size above 4 keeps the reads of bytes 0 and 1 inside the data.
    ASSERT_GT(r.Size, 4u);
    EXPECT_EQ(r.Data[0], 0xFF);  // JPEG start-of-image marker
    EXPECT_EQ(r.Data[1], 0xD8);
  }
}

TEST(Resources, TypeAndNameMustBothMatch) {
  EXPECT_EQ(FindResource("BMP", "FLOOR").Status, TResStatus::Missing);
  EXPECT_EQ(FindResource("JPEG", "FLOOR3").Status, TResStatus::Missing);
  // A prefix of a name is not enough; the whole name must match.
  EXPECT_EQ(FindResource("JPEG", "FLOO").Status, TResStatus::Missing);
  EXPECT_EQ(FindResource("JPEG", "").Status, TResStatus::Missing);
}

TEST(Resources, TestEntriesShadowAndClear) {
  const uint8_t bytes[] = {1, 2, 3};
  AddTestResource("JPEG", "Floor", bytes, sizeof bytes);
  // The trailing true makes lookup report this entry as Unreadable rather than Missing.
  AddTestResource("TGA", "Locked", nullptr, 0, true);
  TResource r = FindResource("jpeg", "FLOOR");
  ASSERT_EQ(r.Status, TResStatus::Ok);
  ASSERT_EQ(r.Size, 3u);
  EXPECT_EQ(r.Data[2], 3);
  EXPECT_EQ(FindResource("tga", "locked").Status, TResStatus::Unreadable);

  ClearTestResources();
  // Once the test entries are cleared, the built-in FLOOR picture, larger than the 3 test bytes,
  // is found again.
  EXPECT_GT(FindResource("JPEG", "FLOOR").Size, 3u);
  EXPECT_EQ(FindResource("TGA", "LOCKED").Status, TResStatus::Missing);
}
