#include "platform/uFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {
std::string Reason(const std::string& What, const std::string& Path) {
  return What + " \"" + Path + "\": " + std::strerror(errno);
}

[[noreturn]] void Fail(const std::string& What, const std::string& Path, int Error) {
  errno = Error;
  throw EFileError(Reason(What, Path));
}

// Closes the descriptor on every way out.
class TFd {
 public:
  explicit TFd(int Fd) : fFd(Fd) {}
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd() {
    if (fFd >= 0) close(fFd);
  }
  int Get() const { return fFd; }
  // Closes now; false when the system reports a write that did not make it.
  bool Close() {
    const int fd = fFd;
    fFd = -1;
    return close(fd) == 0;
  }

 private:
  int fFd;
};

// ---- reading ----

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

[[noreturn]] void TooLarge(const std::string& Path, size_t MaxBytes) {
  throw EFileError("Cannot read file \"" + Path + "\": it is larger than " +
                   std::to_string(MaxBytes) + " bytes");
}

// Refuses what is not a regular file of at most MaxBytes before anything is read.
void CheckReadable(int Fd, const std::string& Path, size_t MaxBytes) {
  struct stat st;
  if (fstat(Fd, &st) != 0) throw EFileError(Reason("Cannot read file", Path));
  if (S_ISDIR(st.st_mode)) Fail("Cannot read file", Path, EISDIR);
  if (!S_ISREG(st.st_mode))
    throw EFileError("Cannot read file \"" + Path + "\": it is not a regular file");
  if (static_cast<unsigned long long>(st.st_size) > MaxBytes) TooLarge(Path, MaxBytes);
}

// Splits text into lines across the pieces it arrives in.
class TLineSplitter {
 public:
  explicit TLineSplitter(const std::function<void(std::string&)>& Line) : fLine(Line) {}
  void Feed(std::string_view Piece) {
    for (const char c : Piece) {
      if (fAfterCr && c == '\n') {
        fAfterCr = false;
        continue;
      }
      fAfterCr = c == '\r';
      if (c == '\r' || c == '\n') {
        Emit();
      } else {
        fText += c;
      }
    }
  }
  void Finish() {
    if (!fText.empty()) Emit();
  }

 private:
  void Emit() {
    std::string line = std::move(fText);
    fText.clear();
    fLine(line);
  }
  const std::function<void(std::string&)>& fLine;
  std::string fText;
  bool fAfterCr = false;
};

// Reads Path a piece at a time, once it is known to be a regular file of at most MaxBytes.
void ForEachPiece(const std::string& Path, size_t MaxBytes,
                  const std::function<void(std::string_view)>& Piece) {
  const TFd fd(open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.Get() < 0) throw EFileError(Reason("Cannot open file", Path));
  CheckReadable(fd.Get(), Path, MaxBytes);
  char piece[65536];
  size_t total = 0;
  for (;;) {
    const ssize_t n = read(fd.Get(), piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EFileError(Reason("Cannot read file", Path));
    if (n == 0) return;
    total += static_cast<size_t>(n);
    // The size was checked on opening; a file that grows while it is read, or one that says
    // it is empty and is not (as files of /proc do), is held to it too.
    if (total > MaxBytes) TooLarge(Path, MaxBytes);
    Piece(std::string_view(piece, static_cast<size_t>(n)));
  }
}

// ---- writing ----

// The file a write to Path lands in: symbolic links followed, also one whose target does not
// exist yet (the write creates it, as the shell's redirection would).
std::string FollowLinks(const std::string& Path) {
  std::string p = Path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = readlink(p.c_str(), target.data(), target.size());
    if (n < 0) return p;  // the open that follows reports why
    target.resize(static_cast<size_t>(n));
    p = target.front() == '/' ? target : p.substr(0, p.rfind('/') + 1) + target;
  }
  Fail("Cannot write file", Path, ELOOP);
}

std::string FolderOf(const std::string& Path) {
  const size_t slash = Path.rfind('/');
  return slash == std::string::npos ? "." : Path.substr(0, slash + 1);
}

bool WriteAll(int Fd, std::string_view Bytes) {
  size_t done = 0;
  while (done < Bytes.size()) {
    const ssize_t n = pwrite(Fd, Bytes.data() + done, Bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// The process's umask, read without changing it (umask() itself would, for every thread).
mode_t CurrentUmask() {
  std::FILE* f = std::fopen("/proc/self/status", "re");
  unsigned mask = 022;
  if (f) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
    std::fclose(f);
  }
  return static_cast<mode_t>(mask);
}

// Makes the rename itself survive a power cut; a folder that cannot be synced loses nothing
// that was there before, so a failure here is not reported.
void SyncFolder(const std::string& Folder) {
  const TFd fd(open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.Get() >= 0) fsync(fd.Get());
}

// Writes over the file itself. The room the new bytes need is reserved first, so that a
// full disk or the file-size limit refuses the write before any old byte is changed.
void WriteInPlace(TFd& Fd, const std::string& Path, std::string_view Bytes) {
  // KEEP_SIZE: the file's length stays as it was until the new bytes are in. A file system
  // that cannot reserve (EOPNOTSUPP) is written without.
  if (!Bytes.empty() &&
      fallocate(Fd.Get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(Bytes.size())) != 0 &&
      (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
    throw EFileError(Reason("Cannot write file", Path));
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      Bytes.size() > limit.rlim_cur)
    Fail("Cannot write file", Path, EFBIG);
  if (!WriteAll(Fd.Get(), Bytes) || ftruncate(Fd.Get(), static_cast<off_t>(Bytes.size())) != 0 ||
      fsync(Fd.Get()) != 0 || !Fd.Close())
    throw EFileError(Reason("Cannot write file", Path));
}

// A new file beside Target, unique and readable by nobody else until it gets the mode.
// Returns -1 with errno set when the folder takes no new file.
int CreateTemporary(const std::string& Target, std::string& TempPath) {
  const size_t slash = Target.rfind('/');
  const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  TempPath = Target.substr(0, nameAt) + "." + Target.substr(nameAt) + ".XXXXXX";
  return mkostemp(TempPath.data(), O_CLOEXEC);
}

// Gives the temporary file the mode and owner the replaced file had, or the usual mode of a
// new file. False when the owner cannot be given (a group the user is not in).
bool TakeOver(int Fd, const struct stat* Old) {
  if (!Old) return fchmod(Fd, 0666 & ~CurrentUmask()) == 0;
  struct stat now;
  if (fstat(Fd, &now) != 0) return false;
  if ((now.st_uid != Old->st_uid || now.st_gid != Old->st_gid) &&
      fchown(Fd, Old->st_uid, Old->st_gid) != 0)
    return false;
  // After the owner: a change of owner clears the set-user and set-group bits.
  return fchmod(Fd, Old->st_mode & 07777) == 0;
}

enum class TReplaced { Done, WriteInPlace };

// Writes Bytes to a temporary file and renames it over Target. Asks for the write in place
// when Target exists and the new file cannot be made in its folder or cannot be given its
// owner; the folder is then left as it was.
TReplaced ReplaceByRename(const std::string& Target, const std::string& Path,
                          const struct stat* Old, std::string_view Bytes) {
  std::string tempPath;
  TFd temp(CreateTemporary(Target, tempPath));
  if (temp.Get() < 0) {
    if (Old && (errno == EACCES || errno == EPERM || errno == EROFS))
      return TReplaced::WriteInPlace;
    throw EFileError(Reason(Old ? "Cannot write file" : "Cannot create file", Path));
  }
  if (!TakeOver(temp.Get(), Old)) {
    const std::string why = Reason(Old ? "Cannot write file" : "Cannot create file", Path);
    unlink(tempPath.c_str());
    if (Old) return TReplaced::WriteInPlace;
    throw EFileError(why);
  }
  if (!WriteAll(temp.Get(), Bytes) || fsync(temp.Get()) != 0 || !temp.Close() ||
      rename(tempPath.c_str(), Target.c_str()) != 0) {
    const std::string why = Reason("Cannot write file", Path);
    unlink(tempPath.c_str());
    throw EFileError(why);
  }
  SyncFolder(FolderOf(Target));
  return TReplaced::Done;
}
}  // namespace

std::string AppPath() {
  std::string exe(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size());
  if (n <= 0) return "./";
  exe.resize(static_cast<size_t>(n));
  return exe.substr(0, exe.rfind('/') + 1);
}

bool FileExists(const std::string& Path) { return access(Path.c_str(), F_OK) == 0; }

void ForEachLine(const std::string& Path, size_t MaxBytes,
                 const std::function<void(std::string&)>& Line) {
  TLineSplitter lines(Line);
  bool first = true;
  ForEachPiece(Path, MaxBytes, [&](std::string_view Text) {
    if (first && Text.substr(0, ByteOrderMark.size()) == ByteOrderMark)
      Text.remove_prefix(ByteOrderMark.size());
    first = false;
    lines.Feed(Text);
  });
  lines.Finish();
}

void ForEachTextLine(std::string_view Text, const std::function<void(std::string&)>& Line) {
  if (Text.substr(0, ByteOrderMark.size()) == ByteOrderMark) Text.remove_prefix(ByteOrderMark.size());
  TLineSplitter lines(Line);
  lines.Feed(Text);
  lines.Finish();
}

std::string ReadFileBytes(const std::string& Path, size_t MaxBytes) {
  std::string bytes;
  ForEachPiece(Path, MaxBytes, [&](std::string_view Piece) { bytes += Piece; });
  return bytes;
}

std::vector<std::string> ReadLines(const std::string& Path, size_t MaxBytes) {
  std::vector<std::string> lines;
  ForEachLine(Path, MaxBytes, [&](std::string& Line) { lines.push_back(std::move(Line)); });
  return lines;
}

void WriteFileAtomic(const std::string& Path, std::string_view Bytes) {
  const std::string target = FollowLinks(Path);
  // Opening the file for writing is how the system says whether the user may write it.
  TFd existing(open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
  if (existing.Get() < 0 && errno != ENOENT) throw EFileError(Reason("Cannot write file", Path));
  struct stat old;
  const bool exists = existing.Get() >= 0;
  if (exists) {
    if (fstat(existing.Get(), &old) != 0) throw EFileError(Reason("Cannot write file", Path));
    if (!S_ISREG(old.st_mode))
      throw EFileError("Cannot write file \"" + Path + "\": it is not a regular file");
    if (old.st_nlink > 1) return WriteInPlace(existing, Path, Bytes);
  }
  if (ReplaceByRename(target, Path, exists ? &old : nullptr, Bytes) == TReplaced::WriteInPlace)
    WriteInPlace(existing, Path, Bytes);
}

namespace {
// A temporary file CreateTemporary made for the file called Name: "." Name "." and the six
// letters or digits mkostemp put in place of its XXXXXX.
bool IsTemporaryOf(std::string_view Entry, std::string_view Name) {
  const size_t prefix = Name.size() + 2;
  if (Entry.size() != prefix + 6 || Entry[0] != '.' || Entry.substr(1, Name.size()) != Name ||
      Entry[prefix - 1] != '.')
    return false;
  for (const char c : Entry.substr(prefix))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// Removes what a killed writer of Target left in the folder open as Folder; called with the
// folder's update lock held. Only regular files of this user are removed.
void RemoveTemporariesOf(int Folder, const std::string& Target) {
  const std::string name = Target.substr(Target.rfind('/') + 1);
  const int listFd = openat(Folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return;
  DIR* list = fdopendir(listFd);
  if (!list) {
    close(listFd);
    return;
  }
  while (const dirent* entry = readdir(list)) {
    if (!IsTemporaryOf(entry->d_name, name)) continue;
    struct stat st;
    if (fstatat(Folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == geteuid())
      unlinkat(Folder, entry->d_name, 0);
  }
  closedir(list);
}

enum class TLockResult { Held, Busy, Unavailable };

// Tries the folder's update lock until Deadline; sleeps between tries rather than blocking,
// so that a holder that hangs costs a bounded wait.
TLockResult LockFolder(int Folder, std::chrono::steady_clock::time_point Deadline) {
  for (;;) {
    if (flock(Folder, LOCK_EX | LOCK_NB) == 0) return TLockResult::Held;
    if (errno != EWOULDBLOCK && errno != EINTR) return TLockResult::Unavailable;
    if (std::chrono::steady_clock::now() >= Deadline) return TLockResult::Busy;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

int OpenFolderOf(const std::string& Target) {
  return open(FolderOf(Target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}
}  // namespace

TFileUpdateLock::TFileUpdateLock(const std::string& Path, std::chrono::milliseconds Patience) {
  const std::string target = FollowLinks(Path);
  fFolder = OpenFolderOf(target);
  if (fFolder < 0) return;
  switch (LockFolder(fFolder, std::chrono::steady_clock::now() + Patience)) {
    case TLockResult::Held: RemoveTemporariesOf(fFolder, target); break;
    case TLockResult::Unavailable:
      close(fFolder);
      fFolder = -1;
      break;
    case TLockResult::Busy:
      close(fFolder);
      fFolder = -1;
      throw EFileError("Cannot write file \"" + Path +
                       "\": another program is writing it; try again in a moment");
  }
}

TFileUpdateLock::~TFileUpdateLock() {
  if (fFolder >= 0) close(fFolder);  // closing the last descriptor releases the lock
}

void RemoveStaleTemporaries(const std::string& Path) {
  try {
    const TFileUpdateLock removesThemIfFree(Path, std::chrono::milliseconds(0));
  } catch (const EFileError&) {
    // Another process holds the lock, or the links loop: the next save deals with either.
  }
}
