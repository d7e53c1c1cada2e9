// Angle, number-text and token helpers shared by the camera, the read-out, the route file
// and the settings window. Numbers are always written and read with '.' as the decimal
// separator, whatever the process locale.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

// Heading folded to 0..360: positive input gives [0, 360), negative input (0, 360], input
// within 1e-13 of zero gives 0, and so do infinities and NaN. Rounded half away from zero at
// the 13th decimal. Exact for every finite value, however large.
double NormalizeAngle360(double x);
double NormalizeAngle180(double x);  // (-180, 180]
double NormalizePitch(double x);     // [-90, 90]; a direction over the top comes back down
int64_t TruncInt(double x);          // toward zero; saturated beyond 64 bits, NaN gives 0

// "0.0": one decimal, rounded half away from zero on the value's 15-digit decimal
// expansion (0.25 -> 0.3, 0.15 -> 0.2). A negative value that rounds to zero is written
// without its minus sign. Always '.', whatever the locale; "NaN", "INF" and "-INF" for the
// values that are not finite.
std::string FormatOneDecimal(double x);

// Typed numbers may use ',' as the decimal separator: every ',' becomes '.'.
std::string FixDecimalSeparator(std::string s);

// Text without the characters <= ' ' (blanks, control characters, NUL) at either end.
std::string Trim(const std::string& Text);

// Cuts the first ';'-separated field off Line. The field is trimmed of every character
// <= ' ' when a separator follows it; the last field is returned as it stands.
std::string NextToken(std::string& Line);

inline constexpr std::array<const char*, 8> CompassPoints = {"NE", "E", "SE", "S",
                                                            "SW", "W", "NW", "N"};
const char* CompassPoint(double Heading);

// The conversion error of a text that is not a number; what() is the user's message.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A field's text as a message quotes it: between single quotes, control characters and NUL
// shown as '?', cut after QuoteLength bytes (on a character boundary) with "..." added, so
// that a huge or binary field still gives a readable, whole message.
inline constexpr size_t QuoteLength = 60;
std::string QuoteField(const std::string& Text);

// Text broken into lines of at most Columns characters (UTF-8 characters, not bytes) at its
// blanks, for a message shown in a box that does not wrap; its own line breaks stay, and a
// word longer than a line is cut between characters.
std::string WrapText(const std::string& Text, size_t Columns);

// Text to number: optional blanks around, optional sign, digits with an optional '.'
// fraction and exponent. A value below the smallest double reads as 0. NaN, infinities and
// values too large are refused with "<QuoteField(text)> is not a valid floating point value".
double StrToFloat(const std::string& s);
// As StrToFloat, and the value must also be finite as a 32-bit float.
float StrToSingle(const std::string& s);
// Whole number in the 32-bit signed range, else "<QuoteField(text)> is not a valid integer
// value".
int32_t StrToInt(const std::string& s);
