#include "core/Support.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

[[noreturn]] void FailFloat(const std::string& s) {
  throw EConvertError("'" + s + "' is not a valid floating point value");
}

// Accepts [+-]digits[.digits][(e|E)[+-]digits] with at least one mantissa digit; no hex, no
// "inf" or "nan". from_chars does the rounding, independent of the locale.
bool ParseDecimal(const std::string& t, double& value) {
  size_t i = 0;
  const bool neg = !t.empty() && t[0] == '-';
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) ++i;
  const size_t start = i;
  size_t digits = 0;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != t.size()) return false;
  const auto res = std::from_chars(t.data() + start, t.data() + t.size(), value);
  if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return false;
  if (neg) value = -value;
  return std::isfinite(value);
}

}  // namespace

double NormalizeAngle360(double x) {
  const int64_t c = static_cast<int64_t>(x) / 360;
  double r;
  if (x > 1e-13)
    r = x - 360.0 * static_cast<double>(c);
  else if (x < -1e-13)
    r = (x + 360) - 360.0 * static_cast<double>(c);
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

int64_t TruncInt(double x) { return static_cast<int64_t>(x); }

std::string FormatOneDecimal(double x) {
  // The value's decimal expansion to 15 significant digits, then half away from zero at the
  // first decimal on that text, so that 0.15 (stored as 0.1499999...) gives 0.2.
  char buf[400];
  if (std::fabs(x) >= 1e14) {  // beyond 15 digits there is no fraction left to round
    std::snprintf(buf, sizeof buf, "%.1f", x);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(x));
  const int exponent = std::atoi(buf + 17);  // "d.dddddddddddddde+XX"
  std::string digits;
  digits += buf[0];
  digits.append(buf + 2, 14);
  // Scale so that the kept digits are those up to the first decimal place.
  const int keep = exponent + 2;  // digits before the point (exponent + 1) plus one decimal
  long long tenths = 0;
  if (keep > 0) {
    for (int i = 0; i < keep && i < 15; ++i) tenths = tenths * 10 + (digits[i] - '0');
    if (keep < 15 && digits[keep] >= '5') ++tenths;
  } else if (keep == 0 && digits[0] >= '5') {
    tenths = 1;
  }
  if (tenths == 0) return "0.0";
  const std::string sign = x < 0 ? "-" : "";
  return sign + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string FixDecimalSeparator(std::string s) {
  for (char& c : s)
    if (c == ',') c = '.';
  return s;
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
    throw EConvertError("'" + s + "' is not a valid integer value");
  return value;
}
