// The readers' bound holds before anything is allocated, and a picture file that would never
// end is not read. No rendering context: the pictures go to a routine of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "platform/uMsgBox.h"
#include "render/dglTextures.h"
#include "tests/render/JpegFixture.h"

// Every allocation of this test program goes through here, so that a test can see the largest
// one a reader asked for.
namespace {
std::atomic<size_t> Largest{0};
}  // namespace

// GCC pairs the deletes below with its own new and warns about free(); they pair with this one.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t Size) {
  size_t seen = Largest.load();
  while (Size > seen && !Largest.compare_exchange_weak(seen, Size)) {
  }
  if (void* p = std::malloc(Size ? Size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* P) noexcept { std::free(P); }
void operator delete(void* P, size_t) noexcept { std::free(P); }

namespace {
using TBytes = std::vector<uint8_t>;

// An 8 x 8 grey baseline JPEG whose frame header then claims W x H: the header reads as
// valid, and the data ends long before such a picture would.
TBytes JpegClaiming(uint16_t W, uint16_t H) {
  TBytes bytes = EncodeJpeg(8, 8, TBytes(8 * 8 * 3, 128));
  for (size_t i = 0; i + 8 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {  // start of frame: height, then width
      bytes[i + 5] = H >> 8;
      bytes[i + 6] = H & 0xFF;
      bytes[i + 7] = W >> 8;
      bytes[i + 8] = W & 0xFF;
      return bytes;
    }
  }
  ADD_FAILURE() << "no frame header";
  return bytes;
}

uint32_t NoTexture(uint16_t, uint16_t, uint16_t, const void*) {
  ADD_FAILURE() << "a damaged picture was handed over";
  return 0;
}

class ReaderBounds : public ::testing::Test {
 protected:
  void SetUp() override {
    fPrevious = SetMessageBoxHandler(
        [this](const std::string&, const std::string& Text, TMsgIcon) { Shown.push_back(Text); });
    Dir = ::testing::TempDir() + "sf_bounds_" + std::to_string(getpid());
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override {
    SetMessageBoxHandler(fPrevious);
    std::filesystem::remove_all(Dir);
  }
  std::string Put(const std::string& Name, const TBytes& Bytes) const {
    const std::string path = Dir + "/" + Name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    return path;
  }

  std::string Dir;
  std::vector<std::string> Shown;

 private:
  TMsgBoxHandler fPrevious;
};
}  // namespace

TEST_F(ReaderBounds, JpegSizeIsCheckedBeforeThePixelsAreAllocated) {
  // Within the bound (16384 a side, 4096 x 4096 in all) the picture's buffer is allocated and
  // the damaged data refused afterwards; past it, nothing of that size is ever asked for.
  const struct {
    uint16_t W, H;
    bool WithinBound;
  } cases[] = {
      {16384, 16384, false}, {4097, 4096, false}, {8192, 2049, false}, {16385, 1, false},
      {4096, 4096, true},    {8192, 2048, true},  {16384, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.W) + " x " + std::to_string(c.H));
    const std::string path = Put("claim.jpg", JpegClaiming(c.W, c.H));
    Shown.clear();
    Largest = 0;
    uint32_t texture = 7;
    EXPECT_FALSE(ReadJpgTextureWith(path, texture, false, NoTexture));
    const size_t picture = size_t{c.W} * c.H * 4;
    if (c.WithinBound) {
      EXPECT_GE(Largest.load(), picture);
    } else {
      EXPECT_LT(Largest.load(), size_t{1} << 20) << "allocated before refusing";
    }
    EXPECT_EQ(texture, 7u);
    EXPECT_EQ(Shown, std::vector<std::string>{"Couldn't load JPG - \"" + path + "\""});
  }
}

TEST_F(ReaderBounds, PictureFilesThatAreNotRegularAreNotRead) {
  // A device that never ends and a pipe nobody writes: reading either would never finish.
  std::filesystem::create_symlink("/dev/zero", Dir + "/zero.jpg");
  std::filesystem::create_symlink("/dev/zero", Dir + "/zero.tga");
  ASSERT_EQ(mkfifo((Dir + "/pipe.bmp").c_str(), 0644), 0);
  const std::pair<std::string, std::string> cases[] = {
      {"zero.jpg", "Couldn't load JPG - \"%\""},
      {"zero.tga", "File not found  - %"},
      {"pipe.bmp", "Error opening %"},
  };
  for (const auto& [name, message] : cases) {
    SCOPED_TRACE(name);
    Shown.clear();
    uint32_t texture = 7;
    const std::string path = Dir + "/" + name;
    EXPECT_FALSE(ReadTextureImageWith(path, texture, false, NoTexture));
    std::string expected = message;
    expected.replace(expected.find('%'), 1, path);
    EXPECT_EQ(Shown, std::vector<std::string>{expected});
  }
}
