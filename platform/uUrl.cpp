#include "platform/uUrl.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace {
constexpr std::string_view Alphabet = "kumFY3t4RTavbqiwl21QyDsHECX9SOrWM7-NohKZUJVp5ABfcnG6LxgI0ed_zj8P";
static_assert(Alphabet.size() == 64);

constexpr uint8_t NotInAlphabet = 0xFF;

constexpr std::array<uint8_t, 256> MakeDigits() {
  std::array<uint8_t, 256> digits{};
  for (uint8_t& d : digits) d = NotInAlphabet;
  for (size_t i = 0; i < Alphabet.size(); ++i) digits[static_cast<uint8_t>(Alphabet[i])] = static_cast<uint8_t>(i);
  return digits;
}
constexpr std::array<uint8_t, 256> Digits = MakeDigits();

// Whether an executable file named Program is in one of PATH's folders (an empty entry is
// the current folder, as for the shell).
bool OnPath(const std::string& Program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string_view rest = path;
  for (;;) {
    const size_t colon = rest.find(':');
    const std::string folder(rest.substr(0, colon));
    const std::string file = (folder.empty() ? "." : folder) + "/" + Program;
    struct stat st;
    if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}
}  // namespace

// SDL starts the opener in a process it does not wait for, and so reports success even when
// there is no opener at all: its presence is checked first.
bool OpenUrl(const std::string& Url) { return OnPath("xdg-open") && SDL_OpenURL(Url.c_str()) == 0; }

std::string EncodeText(std::string_view Text) {
  std::string code;
  code.reserve((Text.size() + 2) / 3 * 4);
  uint32_t bits = 0;
  int count = 0;  // bits held in `bits`
  for (const char c : Text) {
    bits = (bits << 8) | static_cast<uint8_t>(c);
    count += 8;
    while (count >= 6) {
      count -= 6;
      code += Alphabet[(bits >> count) & 63];
    }
  }
  if (count > 0) code += Alphabet[(bits << (6 - count)) & 63];
  return code;
}

std::optional<std::string> DecodeText(std::string_view Code) {
  if (Code.size() % 4 == 1) return std::nullopt;
  std::string text;
  text.reserve(Code.size() / 4 * 3 + 2);
  uint32_t bits = 0;
  int count = 0;
  for (const char c : Code) {
    const uint8_t digit = Digits[static_cast<uint8_t>(c)];
    if (digit == NotInAlphabet) return std::nullopt;
    bits = (bits << 6) | digit;
    count += 6;
    if (count >= 8) {
      count -= 8;
      text += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  // The last character's unused low bits are always zero in a code we made.
  if ((bits & ((1u << count) - 1)) != 0) return std::nullopt;
  return text;
}
