// The text conversion for the screen font, on arbitrary bytes: one output byte per character
// or per broken piece, so never longer than the input; text that is plain ASCII comes out as
// it went in, and so does any text that is already in the code page's range and valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "render/uText.h"

namespace {

void Check(bool Holds) {
  if (!Holds) std::abort();
}

// The code page's bytes 0x20..0x7E and 0xA0..0xFF as UTF-8 (one or two bytes each).
std::string AsUtf8(const std::string& Bytes) {
  std::string utf8;
  for (unsigned char c : Bytes) {
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else {
      utf8 += static_cast<char>(0xC0 | c >> 6);
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  const std::string bytes = Utf8ToCp1252(text);
  Check(bytes.size() <= text.size());
  bool ascii = true;
  for (unsigned char c : text) ascii = ascii && c < 0x80;
  if (ascii) Check(bytes == text);
  // Latin-1 characters written as UTF-8 come back as the very bytes.
  std::string latin;
  for (unsigned char c : text)
    if ((c >= 0x20 && c < 0x7F) || c >= 0xA0) latin += static_cast<char>(c);
  Check(Utf8ToCp1252(AsUtf8(latin)) == latin);
  return 0;
}
