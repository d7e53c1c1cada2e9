// File access at the program's edge: its own folder, bounded text reading and safe writes.
#pragma once

#include <chrono>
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

// Serialises read-change-write updates of the file at Path among the processes that take it,
// so that two programs appending to one file lose neither's line. The advisory lock is on the
// folder that holds the file (links followed): the file itself is replaced by a rename, so
// a lock on it would not outlive the first update. A holder that dies releases it.
// Once held, it removes the temporary files of Path that a writer killed mid-save left
// behind (".<name>.XXXXXX" beside the file, this user's): every writer of Path takes the
// lock, so none of them can be writing one then.
// Waits up to Patience for another holder, then throws EFileError naming Path. A folder that
// offers no locks (some network file systems) or cannot be opened is updated unlocked; the
// write itself reports what is wrong with it.
class TFileUpdateLock {
 public:
  explicit TFileUpdateLock(const std::string& Path,
                           std::chrono::milliseconds Patience = std::chrono::seconds(5));
  ~TFileUpdateLock();
  TFileUpdateLock(const TFileUpdateLock&) = delete;
  TFileUpdateLock& operator=(const TFileUpdateLock&) = delete;

 private:
  int fFolder = -1;
};

// Removes Path's stale temporaries as TFileUpdateLock does, at once, without waiting: when
// another process holds the lock, nothing is done. For the start of the program.
void RemoveStaleTemporaries(const std::string& Path);
