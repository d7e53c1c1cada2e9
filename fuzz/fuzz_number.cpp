// The number conversions and the helpers that fold and write numbers, on arbitrary text: a
// conversion either gives a finite value or refuses with a short, whole message; whatever it
// gives folds into range and is written as text that reads back as about the same value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Support.h"

namespace {

// The longest refusal: the quoted field (at most QuoteLength bytes, the quotes and "...")
// and the longest of the texts after it.
constexpr size_t LongestMessage = QuoteLength + 5 + 40;

void Check(bool Holds) {
  if (!Holds) std::abort();
}

void CheckMessage(const EConvertError& e) {
  const size_t length = std::strlen(e.what());
  Check(length <= LongestMessage && length == std::string(e.what()).size());
}

void CheckValue(double v) {
  Check(std::isfinite(v));
  const double heading = NormalizeAngle360(v);
  Check(heading >= 0 && heading <= 360);
  const double angle = NormalizeAngle180(v);
  Check(angle > -180 && angle <= 180);
  const double pitch = NormalizePitch(v);
  Check(pitch >= -90 && pitch <= 90);
  Check(CompassPoint(v) != nullptr);
  const std::string text = FormatOneDecimal(v);
  Check(text.find(',') == std::string::npos);
  // One decimal: off by at most a twentieth, or by the 15-digit rounding of a large value.
  const double back = StrToFloat(text);
  Check(std::fabs(back - v) <= 0.05 + 1e-14 * std::fabs(v));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  try {
    CheckValue(StrToFloat(FixDecimalSeparator(text)));
  } catch (const EConvertError& e) {
    CheckMessage(e);
  }
  try {
    Check(std::isfinite(StrToSingle(text)));
  } catch (const EConvertError& e) {
    CheckMessage(e);
  }
  try {
    StrToInt(text);
  } catch (const EConvertError& e) {
    CheckMessage(e);
  }
  // The bytes as a double, too: every finite value and the ones that are not.
  if (Size >= sizeof(double)) {
    double v;
    std::memcpy(&v, Data, sizeof v);
    if (std::isfinite(v))
      CheckValue(v);
    else
      Check(!FormatOneDecimal(v).empty() && NormalizeAngle360(v) == 0 && CompassPoint(v) != nullptr);
  }
  return 0;
}
