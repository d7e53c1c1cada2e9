#include "fuzz/FuzzSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

#include "platform/uMsgBox.h"

namespace {
constexpr uint16_t RgbaFormat = 0x1908;  // GL_RGBA; every other format the readers use is RGB

// A file name of this process, removed when the process ends normally. Memory-backed where
// the machine has such a folder, so that a save's flush to disk costs nothing.
struct TInputFile {
  std::string Path;
  explicit TInputFile(const std::string& Extension) {
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string name = std::string(folder) + "/sparkfall-fuzz-XXXXXX" + Extension;
    const int fd = mkstemps(name.data(), static_cast<int>(Extension.size()));
    if (fd < 0) std::abort();
    close(fd);
    Path = name;
  }
  ~TInputFile() { unlink(Path.c_str()); }
};
}  // namespace

const std::string& InputAsFile(const uint8_t* Data, size_t Size, const std::string& Extension) {
  static std::map<std::string, TInputFile> files;
  const TInputFile& file = files.try_emplace(Extension, Extension).first->second;
  unlink(file.Path.c_str());  // whatever the last input left there, a link included
  const int fd = open(file.Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  for (size_t done = 0; done < Size;) {
    const ssize_t n = write(fd, Data + done, Size - done);
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  close(fd);
  return file.Path;
}

void SilenceMessages() {
  SetMessageBoxHandler([](const std::string&, const std::string&, TMsgIcon) {});
}

uint32_t TouchPixels(uint16_t Width, uint16_t Height, uint16_t Format, const void* Pixels) {
  // The readers promise never to hand over more than this, nor an empty picture.
  if (Width == 0 || Height == 0 || size_t{Width} * Height > size_t{4096} * 4096) std::abort();
  const size_t bytes = size_t{Width} * Height * (Format == RgbaFormat ? 4 : 3);
  const auto* p = static_cast<const volatile uint8_t*>(Pixels);
  uint8_t sum = 0;
  for (size_t i = 0; i < bytes; ++i) sum = static_cast<uint8_t>(sum + p[i]);
  return 1u + sum % 2u;
}
