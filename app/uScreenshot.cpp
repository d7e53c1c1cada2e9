/*
 * Screenshots as PNG files. ReadFramePixels reads the RGB bytes bottom row first, PngFromBottomUp
 * flips the rows and encodes them in memory, and SaveScreenshot writes the result under a free
 * name made from the local time.
 */
#include "app/uScreenshot.h"

#include <GL/gl.h>
#include <stb/stb_image_write.h>

#include <cstring>

#include "platform/uFiles.h"
#include "platform/uUserDirs.h"

std::string ScreenshotPath(const std::string& Folder, const std::tm& Time) {
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &Time);
  const std::string base = Folder + "Screenshot " + stamp;
  std::string path = base + ".png";
  // Numbering starts at " (2)" and rises until no file has the name.
  for (int n = 2; FileExists(path); ++n) path = base + " (" + std::to_string(n) + ").png";
  return path;
}

std::string PngFromBottomUp(int W, int H, const std::vector<uint8_t>& Rgb) {
  const size_t row = static_cast<size_t>(W) * 3;
  // Rgb must hold W*H*3 bytes, since W*H*3 is what is copied from it.
  std::vector<uint8_t> topDown(Rgb.size());
  for (int y = 0; y < H; ++y)
    std::memcpy(topDown.data() + row * y, Rgb.data() + row * (H - 1 - y), row);
  std::string png;
  const auto append = [](void* Out, void* Data, int Size) {
    static_cast<std::string*>(Out)->append(static_cast<const char*>(Data), static_cast<size_t>(Size));
  };
  if (!stbi_write_png_to_func(append, &png, W, H, 3, topDown.data(), static_cast<int>(row)))
    throw EFileError("The picture could not be made into a PNG file.");
  return png;
}

std::vector<uint8_t> ReadFramePixels(int W, int H) {
  std::vector<uint8_t> rgb(static_cast<size_t>(W) * H * 3);
  // With alignment 1, OpenGL does not pad rows. A 641-pixel row stays 1923 bytes instead of 1924,
  // matching the vector's size. Afterwards the alignment goes back to 4, OpenGL's default.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  return rgb;
}

std::string SaveScreenshot(const std::string& Folder, const std::string& Png) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  MakeFolders(Folder);
  const std::string path = ScreenshotPath(Folder, local);
  WriteFileAtomic(path, Png);
  return path;
}
