// File access at the program's edge: its own folder, bounded text reading and safe writes.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A file operation that failed; what() is the message shown to the user. Messages name the
// file as the caller named it, never a temporary file or a link's target.
class EFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The folder of the executable, with a trailing '/'.
std::string AppPath();
bool FileExists(const std::string& Path);

// Hands Path's text lines to Line in order, without their ends, reading a piece at a time: a
// line may end in CR LF, LF or CR, and a UTF-8 byte-order mark at the start is skipped.
// Throws EFileError when Path cannot be opened or read, is not a regular file (a folder, a
// device, a pipe) or holds more than MaxBytes bytes; lines handed over before stay handed.
// What Line throws goes to the caller, and reading stops there.
void ForEachLine(const std::string& Path, size_t MaxBytes,
                 const std::function<void(std::string& Line)>& Line);
// The whole of Path as bytes, under the same conditions as ForEachLine (a regular file of at
// most MaxBytes); throws EFileError otherwise.
std::string ReadFileBytes(const std::string& Path, size_t MaxBytes);
// The lines of Text, already in memory, split as ForEachLine splits a file's (a leading
// byte-order mark skipped, CR LF, LF or CR ends).
void ForEachTextLine(std::string_view Text, const std::function<void(std::string& Line)>& Line);
// ForEachLine gathered into a list.
std::vector<std::string> ReadLines(const std::string& Path, size_t MaxBytes);

// Replaces the contents of the file at Path with Bytes, as an editor saves:
// - a symbolic link is followed and its target written; a file with hard links is written in
//   place, so every name keeps seeing it;
// - the file keeps its mode and owner; one the user may not write is refused with the
//   system's reason, and is not touched;
// - otherwise the bytes go to a new file beside it, flushed to disk and renamed over it, so a
//   kill or a full disk mid-write leaves the old contents whole; where the folder takes no
//   new file (read-only) the file is written in place, after its room on disk is reserved.
// A file that does not exist yet is created with the usual mode (0666 less the umask).
// Throws EFileError on failure.
void WriteFileAtomic(const std::string& Path, std::string_view Bytes);
