/*
 * Fuzz helpers: one temporary file that every input overwrites, a message-box handler that
 * discards messages, and a pixel reader that touches each byte of a texture buffer.
 */
#include "fuzz/FuzzSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/uMsgBox.h"

namespace {
constexpr uint16_t RgbaFormat = 0x1908;  // GL_RGBA; every other format the readers use is RGB

struct TInputFile {
  std::string Path;
  int Fd = -1;
  TInputFile() {
    char name[] = "/tmp/sparkfall-fuzz-XXXXXX";
    Fd = mkstemp(name);
    if (Fd < 0) std::abort();
    Path = name;
  }
  ~TInputFile() {
    close(Fd);
    unlink(Path.c_str());
  }
};
}  // namespace

const std::string& InputAsFile(const uint8_t* Data, size_t Size) {
  // Made on first use and removed by its destructor when the process exits.
  static TInputFile file;
  if (ftruncate(file.Fd, 0) != 0) std::abort();
  for (size_t done = 0; done < Size;) {
    // pwrite may write only part, so the loop resumes at the offset reached.
    const ssize_t n = pwrite(file.Fd, Data + done, Size - done, static_cast<off_t>(done));
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  return file.Path;
}

void SilenceMessages() {
  SetMessageBoxHandler([](const std::string&, const std::string&, TMsgIcon) {});
}

uint32_t TouchPixels(uint16_t Width, uint16_t Height, uint16_t Format, const void* Pixels) {
  const size_t bytes = size_t{Width} * Height * (Format == RgbaFormat ? 4 : 3);
  const auto* p = static_cast<const volatile uint8_t*>(Pixels);
  uint8_t sum = 0;
  for (size_t i = 0; i < bytes; ++i) sum = static_cast<uint8_t>(sum + p[i]);
  // The result depends on every byte read, so the volatile reads stay, and it is never 0.
  return 1u + sum % 2u;
}
