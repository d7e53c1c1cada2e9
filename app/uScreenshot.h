// Pictures of the main window kept as PNG files in the folder the user's screenshots go to
// (platform/uUserDirs), named by the date and time they were taken.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// "Screenshot 2026-12-17 06-01-02.png" for that local time; " (2)", " (3)" ... before the
// extension when Folder (ending in '/') already holds a file of that name.
std::string ScreenshotPath(const std::string& Folder, const std::tm& Time);
// The PNG file of a W x H picture of RGB bytes whose rows come bottom row first, as OpenGL
// reads them.
std::string PngFromBottomUp(int W, int H, const std::vector<uint8_t>& Rgb);
// The RGB bytes of the current OpenGL read buffer, W x H, bottom row first. Read the back
// buffer after drawing and before the swap: the front one may be covered by other windows.
std::vector<uint8_t> ReadFramePixels(int W, int H);
// Writes Png as a new screenshot in Folder (made when missing), named for the local time now,
// in one piece; returns its path. Throws EFileError when it cannot be written.
std::string SaveScreenshot(const std::string& Folder, const std::string& Png);
