/*
 * Checks the on-screen notice list and the screenshot writer. A TNotices is given texts with the
 * time each was added and is then asked, for a later time, which texts are visible and how opaque
 * each one is. A burst of six notices leaves only the latest four. The screenshot tests build a
 * PNG from rows in OpenGL's bottom-up order and decode it back with stb_image. They also check
 * that ScreenshotPath names a file after a broken-down time and moves on to a numbered name when
 * that file already exists.
 */
#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/uNotices.h"
#include "app/uScreenshot.h"

namespace {

using namespace std::chrono_literals;

TEST(Notices, ShowThenFadeThenGo) {
  TNotices n;
  // Every instant is an offset from one fixed time point, so the cases do not depend on the real
  // clock.
  const auto t0 = TNotices::TClock::time_point() + 100s;
  n.Add("first", t0);
  n.Add("second", t0 + 2s);
  struct TCase {
    std::chrono::milliseconds At;
    std::vector<std::pair<std::string, float>> Shown;
  };
  // A notice stays fully opaque for 3 s after its Add, is half faded at 3.5 s, and is gone at 4 s.
  // So the first notice reads 0.5 at 3500 ms. The second, added at 2 s, reads 0.5 at 5500 ms and
  // is gone at 6000 ms.
  const TCase cases[] = {
      {2000ms, {{"first", 1.0f}, {"second", 1.0f}}},
      {2999ms, {{"first", 1.0f}, {"second", 1.0f}}},
      {3500ms, {{"first", 0.5f}, {"second", 1.0f}}},
      {4000ms, {{"second", 1.0f}}},
      {5500ms, {{"second", 0.5f}}},
      {6000ms, {}},
  };
  for (const TCase& c : cases) {
    std::vector<std::pair<std::string, float>> shown;
    // Visible returns the notices oldest first, and the vector comparison depends on that order.
    for (const TNotices::TShown& s : n.Visible(t0 + c.At)) shown.emplace_back(s.Text, s.Alpha);
    EXPECT_EQ(shown, c.Shown) << c.At.count();
  }
}

TEST(Notices, ABurstKeepsTheLatest) {
  TNotices n;
  const auto t0 = TNotices::TClock::now();
  // Six notices arrive at the same instant, and only the newest four remain, oldest first.
  for (int i = 1; i <= 6; ++i) n.Add(std::string("n").append(std::to_string(i)), t0);
  std::vector<std::string> texts;
  for (const TNotices::TShown& s : n.Visible(t0)) texts.push_back(s.Text);
  EXPECT_EQ(texts, (std::vector<std::string>{"n3", "n4", "n5", "n6"}));
}

// OpenGL reads the bottom row first; the file must show the top row first.
TEST(Screenshot, PngHoldsThePictureTopRowFirst) {
  const int w = 3, h = 2;
  // Rows are w * 3 bytes with no padding, so the decoded top-down buffer should be the second row
  // followed by the first.
  const std::vector<uint8_t> bottomUp = {1, 2, 3, 4, 5, 6, 7, 8, 9,  // bottom row
                                         10, 11, 12, 13, 14, 15, 16, 17, 250};
  const std::string png = PngFromBottomUp(w, h, bottomUp);
  int gw = 0, gh = 0, channels = 0;
  // The last argument forces 3 channels, so the decoded buffer compares byte for byte with the RGB
  // input whatever the file holds.
  uint8_t* pixels = stbi_load_from_memory(reinterpret_cast<const uint8_t*>(png.data()), static_cast<int>(png.size()),
                                          &gw, &gh, &channels, 3);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(gw, w);
  EXPECT_EQ(gh, h);
  const std::vector<uint8_t> topDown(pixels, pixels + w * h * 3);
  stbi_image_free(pixels);
  EXPECT_EQ(topDown, (std::vector<uint8_t>{10, 11, 12, 13, 14, 15, 16, 17, 250, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(Screenshot, NamedByTimeAndNeverOverwritten) {
  // The folder is named after the process id, so separate runs do not share files, and it is
  // removed at the end.
  const std::string folder = ::testing::TempDir() + "sparkfall_shots_" + std::to_string(getpid()) + "/";
  std::filesystem::create_directories(folder);
  std::tm t{};
  t.tm_year = 2026 - 1900;
  // tm_mon counts from zero, so 11 appears as 12 in the name, while tm_year counts from 1900.
  t.tm_mon = 11;
  t.tm_mday = 7;
  t.tm_hour = 6;
  t.tm_min = 5;
  t.tm_sec = 9;
  const std::string first = folder + "Screenshot 2026-12-07 06-05-09.png";
  EXPECT_EQ(ScreenshotPath(folder, t), first);
  // Once the plain name exists on disk, the next call returns " (2)", and once that exists too it
  // returns " (3)".
  std::ofstream(first) << "x";
  EXPECT_EQ(ScreenshotPath(folder, t), folder + "Screenshot 2026-12-07 06-05-09 (2).png");
  std::ofstream(folder + "Screenshot 2026-12-07 06-05-09 (2).png") << "x";
  EXPECT_EQ(ScreenshotPath(folder, t), folder + "Screenshot 2026-12-07 06-05-09 (3).png");
  // SaveScreenshot picks its own name and returns the path it wrote, and reading that path back
  // shows the bytes are unchanged.
  const std::string saved = SaveScreenshot(folder, "png bytes");
  std::ifstream in(saved, std::ios::binary);
  std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(back, "png bytes");
  std::filesystem::remove_all(folder);
}

}  // namespace
