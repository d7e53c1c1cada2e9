#include "platform/uFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {
std::string Reason(const std::string& What, const std::string& Path) {
  return What + " \"" + Path + "\": " + std::strerror(errno);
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

std::vector<std::string> ReadLines(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) throw EFileError(Reason("Cannot open file", Path));
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw EFileError(Reason("Cannot read file", Path));
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

void WriteFileAtomic(const std::string& Path, std::string_view Bytes) {
  const std::string temp = Path + ".tmp";
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw EFileError(Reason("Cannot create file", temp));
  size_t done = 0;
  while (done < Bytes.size()) {
    const ssize_t n = write(fd, Bytes.data() + done, Bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string why = Reason("Cannot write file", Path);
      close(fd);
      unlink(temp.c_str());
      throw EFileError(why);
    }
    done += static_cast<size_t>(n);
  }
  const bool synced = fsync(fd) == 0;
  const bool closed = close(fd) == 0;
  if (!synced || !closed) {
    const std::string why = Reason("Cannot write file", Path);
    unlink(temp.c_str());
    throw EFileError(why);
  }
  if (rename(temp.c_str(), Path.c_str()) != 0) {
    const std::string why = Reason("Cannot replace file", Path);
    unlink(temp.c_str());
    throw EFileError(why);
  }
}
