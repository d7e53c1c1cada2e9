#include "core/Support.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// Half away from zero at the 13th decimal, in extended precision, to remove the noise of
// repeated additions (0.1 + 0.1 + 0.1 becomes 0.3).
double Round13(double r) {
  const long double p = 1.0L / 10000000000000.0L;
  const long double q = static_cast<long double>(r) / p;
  const long double n = r >= 0 ? std::trunc(q + 0.5L) : std::trunc(q - 0.5L);
  return static_cast<double>(n * p);
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

[[noreturn]] void FailFloat(const std::string& s) {
  throw EConvertError(QuoteField(s) + " is not a valid floating point value");
}

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Accepts [+-]digits[.digits][(e|E)[+-]digits] with at least one mantissa digit; no hex, no
// "inf" or "nan". from_chars does the rounding, independent of the locale. A value too small
// for a double is a number all the same, and reads as zero.
bool ParseDecimal(const std::string& t, double& value) {
  size_t i = 0;
  const bool neg = !t.empty() && t[0] == '-';
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) ++i;
  const size_t start = i;
  size_t digits = 0, intDigits = 0, firstNonZero = std::string::npos;
  const auto digit = [&] {
    if (firstNonZero == std::string::npos && t[i] != '0') firstNonZero = digits;
    ++digits, ++i;
  };
  while (i < t.size() && IsDigit(t[i])) digit();
  intDigits = digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) digit();
  }
  if (digits == 0) return false;
  long exponent = 0;  // saturated far beyond any double's range
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    const bool negative = i < t.size() && t[i] == '-';
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t expDigits = 0;
    for (; i < t.size() && IsDigit(t[i]); ++i, ++expDigits) exponent = std::min(exponent * 10 + (t[i] - '0'), 100000L);
    if (expDigits == 0) return false;
    if (negative) exponent = -exponent;
  }
  if (i != t.size()) return false;
  const auto res = std::from_chars(t.data() + start, t.data() + t.size(), value);
  if (res.ptr != t.data() + t.size()) return false;
  if (res.ec == std::errc::result_out_of_range && firstNonZero != std::string::npos &&
      static_cast<long>(intDigits) - 1 - static_cast<long>(firstNonZero) + exponent < 0)
    value = 0;  // the leading digit's decimal order is below zero: an underflow
  else if (res.ec != std::errc())
    return false;
  if (neg) value = -value;
  return std::isfinite(value);
}

}  // namespace

double NormalizeAngle360(double x) {
  // fmod is exact, so this equals x - 360 * trunc(x / 360) for every finite x (where a
  // 64-bit whole number of turns would overflow from about 1e19 on).
  double r;
  if (!std::isfinite(x))
    r = 0;  // no heading at all; 0 keeps every caller's index in range
  else if (x > 1e-13)
    r = std::fmod(x, 360.0);
  else if (x < -1e-13)
    r = 360 + std::fmod(x, 360.0);
  else
    r = 0;
  return Round13(r);
}

double NormalizeAngle180(double x) {
  const double a = NormalizeAngle360(x);
  return a > 180 ? Round13(a - 360) : Round13(a);
}

double NormalizePitch(double x) {
  const double a = NormalizeAngle180(x);
  double r;
  if (a > 1e-13)
    r = a > 90 ? 180 - a : a;
  else if (a < -1e-13)
    r = a < -90 ? -180 - a : a;
  else
    r = 0;
  return Round13(r);
}

int64_t TruncInt(double x) {
  constexpr double Limit = 9223372036854775808.0;  // 2^63
  if (std::isnan(x)) return 0;
  if (x >= Limit) return INT64_MAX;
  if (x < -Limit) return INT64_MIN;
  return static_cast<int64_t>(x);
}

std::string FormatOneDecimal(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "INF" : "-INF";
  char buf[400];  // the longest fixed form of a double, 309 digits and a decimal
  if (std::fabs(x) >= 1e14) {  // beyond 15 digits there is no fraction left to round
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 1).ptr);
  }
  // The value's decimal expansion to 15 significant digits, then half away from zero at the
  // first decimal on that text, so that 0.15 (stored as 0.1499999...) gives 0.2.
  char* end = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 14).ptr;
  const std::string text(buf, end);  // "d.dddddddddddddde+XX"
  const std::string digits = text.substr(0, 1) + text.substr(2, 14);
  const int exponent = std::atoi(text.c_str() + text.find('e') + 1);
  // The kept digits are those up to the first decimal place; a value just under 1e14 may
  // round up to 15 digits before the point, and then one more, a zero, is needed.
  const int keep = exponent + 2;
  long long tenths = 0;
  for (int i = 0; i < keep; ++i) tenths = tenths * 10 + (i < 15 ? digits[i] - '0' : 0);
  if (keep >= 0 && keep < 15 && digits[keep] >= '5') ++tenths;
  if (tenths == 0) return "0.0";
  const std::string sign = x < 0 ? "-" : "";
  return sign + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string FixDecimalSeparator(std::string s) {
  for (char& c : s)
    if (c == ',') c = '.';
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string WrapText(const std::string& Text, size_t Columns) {
  const auto starts = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
  const auto chars = [&](std::string_view S) { return static_cast<size_t>(std::count_if(S.begin(), S.end(), starts)); };
  std::string out, line;
  size_t lineChars = 0;
  const auto endLine = [&] {
    out += line + '\n';
    line.clear();
    lineChars = 0;
  };
  const auto addWord = [&](std::string_view Word) {
    if (lineChars > 0 && lineChars + 1 + chars(Word) > Columns) endLine();
    if (lineChars > 0) line += ' ', ++lineChars;
    for (size_t i = 0; i < Word.size(); ++i) {
      if (starts(Word[i]) && lineChars == std::max<size_t>(Columns, 1)) endLine();
      line += Word[i];
      lineChars += starts(Word[i]);
    }
  };
  size_t at = 0;
  for (;;) {
    const size_t end = std::min(Text.find_first_of(" \n", at), Text.size());
    addWord(std::string_view(Text).substr(at, end - at));
    if (end == Text.size()) break;
    if (Text[end] == '\n') endLine();
    at = end + 1;
  }
  return out + line;
}

std::string NextToken(std::string& Line) {
  const size_t p = Line.find(';');
  if (p == std::string::npos) {
    std::string token = std::move(Line);
    Line.clear();
    return token;
  }
  std::string token = Trim(Line.substr(0, p));
  Line.erase(0, p + 1);
  return token;
}

const char* CompassPoint(double Heading) {
  return CompassPoints[static_cast<size_t>(TruncInt(NormalizeAngle360(Heading - 22.5) * 0.0222222))];
}

std::string QuoteField(const std::string& Text) {
  std::string shown;
  size_t i = 0;
  for (; i < Text.size() && shown.size() < QuoteLength; ++i)
    shown += static_cast<unsigned char>(Text[i]) < ' ' || Text[i] == 0x7F ? '?' : Text[i];
  const auto continues = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  if (i < Text.size()) {
    if (continues(Text[i])) {  // the cut splits a character: leave all of it out
      while (!shown.empty() && continues(shown.back())) shown.pop_back();
      if (!shown.empty()) shown.pop_back();
    }
    shown += "...";
  }
  return "'" + shown + "'";
}

double StrToFloat(const std::string& s) {
  double value = 0;
  if (!ParseDecimal(Trim(s), value)) FailFloat(s);
  return value;
}

float StrToSingle(const std::string& s) {
  const double value = StrToFloat(s);
  if (std::fabs(value) > FLT_MAX) FailFloat(s);
  return static_cast<float>(value);
}

int32_t StrToInt(const std::string& s) {
  const std::string t = Trim(s);
  const char* b = t.data();
  const char* e = b + t.size();
  if (b != e && *b == '+' && b + 1 != e && b[1] != '-') ++b;
  int32_t value = 0;
  const auto res = std::from_chars(b, e, value);
  if (t.empty() || res.ec != std::errc() || res.ptr != e)
    throw EConvertError(QuoteField(s) + " is not a valid integer value");
  return value;
}
