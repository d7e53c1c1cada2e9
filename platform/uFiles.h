// File access at the program's edge: its own folder, text lines and safe whole-file writes.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A file operation that failed; what() is the message shown to the user.
class EFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The folder of the executable, with a trailing '/'.
std::string AppPath();
bool FileExists(const std::string& Path);
// The whole file as text lines; a line may end in CR LF, LF or CR; the ends are dropped.
// Throws EFileError when the file cannot be opened or read.
std::vector<std::string> ReadLines(const std::string& Path);
// Replaces Path's contents with Bytes: written to a temporary file beside it, flushed to
// disk, then renamed over Path, so a full disk or a kill mid-write never leaves a half
// file. Throws EFileError on failure, leaving the old file as it was.
void WriteFileAtomic(const std::string& Path, std::string_view Bytes);
