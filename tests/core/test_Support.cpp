/*
 * Tests for the core helpers: folding angles, one-decimal text, splitting at semicolons, compass
 * names, reading numbers with the error text the user sees, wrapping messages, and choosing a tick
 * period. The expected values pin down the edge cases: huge, infinite and NaN inputs, ties when
 * rounding, locale settings, underflow and overlong fields. Two locale tests switch the process
 * locale and set it back to "C" before they end, so later tests run unaffected.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "core/Support.h"
#include "core/uTicks.h"

// -360 folds to 360 while 360 folds to 0, and values within 5e-14 of zero give 0 on either side;
// 0.1 + 0.1 + 0.1 is 0.30000000000000004, yet exactly 0.3 is expected, so the result is not a
// plain fmod.
TEST(Angles, Normalize360) {
  const std::pair<double, double> cases[] = {{370, 10},  {360, 0},     {720.5, 0.5}, {-10, 350},
                                             {-360, 360}, {-370, 350}, {5e-14, 0},   {-5e-14, 0},
                                             {0.1 + 0.1 + 0.1, 0.3}};
  for (auto [in, out] : cases) EXPECT_EQ(NormalizeAngle360(in), out) << in;
}

// Whole numbers of turns beyond 64 bits: the expected remainders are exact integer arithmetic
// on the doubles' exact values (1e20 is 10^20 exactly).
TEST(Angles, HugeValuesFoldExactly) {
  // For example, 10^20 is divisible by 40 and leaves 1 when divided by 9, and 280 is the value
  // below 360 with both properties; -10^20 then gives 360 - 280 = 80.
  const std::pair<double, double> cases[] = {{1e19, 280},  {-1e19, 80},   {1e20, 280},     {-1e20, 80},
                                             {0x1p63, 8},  {-0x1p63, 352}, {1e300, 0},     {-1e300, 360},
                                             {DBL_MAX, 128}, {-DBL_MAX, 232}};
  for (auto [in, out] : cases) EXPECT_EQ(NormalizeAngle360(in), out) << in;
  // 280 folds to -80 in the range around zero, and -80 already lies within the pitch range.
  EXPECT_EQ(NormalizeAngle180(1e20), -80);
  EXPECT_EQ(NormalizePitch(1e20), -80);
  const double inf = std::numeric_limits<double>::infinity();
  // Infinite and NaN inputs give 0 instead of NaN.
  for (double odd : {inf, -inf, std::nan("")}) EXPECT_EQ(NormalizeAngle360(odd), 0) << odd;
  // The compass indexes its table with the folded heading: every value must land inside it.
  for (double h : {1e19, -1e19, 1e20, 0x1p63, DBL_MAX, -DBL_MAX, inf, -inf, std::nan("")})
    EXPECT_EQ(std::string(CompassPoint(h)).empty(), false) << h;
  EXPECT_STREQ(CompassPoint(-0x1p63), "N");  // -2^63 - 22.5 rounds to -2^63, which folds to 352
}

TEST(Angles, Normalize180AndPitch) {
  // Both 180 and -180 give 180, so the range is (-180, 180]; a pitch past 90 reflects back (100
  // gives 80, 180 gives 0, 270 gives -90).
  const std::pair<double, double> a180[] = {{181, -179}, {180, 180}, {-180, 180}, {-360, 0}, {540, 180}};
  for (auto [in, out] : a180) EXPECT_EQ(NormalizeAngle180(in), out) << in;
  const std::pair<double, double> pitch[] = {{100, 80}, {-100, -80}, {180, 0}, {90, 90}, {-90, -90}, {270, -90}};
  for (auto [in, out] : pitch) EXPECT_EQ(NormalizePitch(in), out) << in;
}

TEST(Text, TruncAndFormat) {
  // TruncInt cuts toward zero, saturates at the int64 limits and turns NaN into 0.
  EXPECT_EQ(TruncInt(2.9), 2);
  EXPECT_EQ(TruncInt(-2.9), -2);
  EXPECT_EQ(TruncInt(-0.5), 0);
  const std::pair<double, const char*> fmt[] = {
      {1234.56, "1234.6"}, {-8.94, "-8.9"}, {349, "349.0"}, {0.04, "0.0"}, {0.25, "0.3"},
      {0.15, "0.2"},       {-0.04, "0.0"},  {-3, "-3.0"},   {0.05, "0.1"}, {999.95, "1000.0"},
      {1e15, "1000000000000000.0"}};
  for (auto [in, out] : fmt) EXPECT_EQ(FormatOneDecimal(in), out) << in;
  EXPECT_EQ(TruncInt(1e30), INT64_MAX);
  EXPECT_EQ(TruncInt(-1e30), INT64_MIN);
  EXPECT_EQ(TruncInt(std::nan("")), 0);
}

TEST(Text, FormatAtTheEdgesOfTheRange) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<double, const char*> fmt[] = {
      {99999999999999.95, "100000000000000.0"}, {-99999999999999.95, "-100000000000000.0"},
      {99999999999999.9, "99999999999999.9"},  {9999999999999.95, "10000000000000.0"},
      {5e-324, "0.0"},                          {0.0500000000000001, "0.1"},
      {std::nan(""), "NaN"},                    {inf, "INF"},
      {-inf, "-INF"}};
  for (auto [in, out] : fmt) EXPECT_EQ(FormatOneDecimal(in), out) << in;
  // From 1e14 on the value is written out in full, to its tenth.
  for (double big : {1e14, 1e14 + 0.5, -3e17, 1e300, DBL_MAX}) {
    const std::string text = FormatOneDecimal(big);
    // One digit after the point, and the text reads back to the very same double.
    EXPECT_EQ(text.find('.'), text.size() - 2) << text;
    EXPECT_EQ(StrToFloat(text), big) << text;
  }
}

TEST(Text, FormatIgnoresTheLocale) {
  // The test is skipped when the machine lacks the locale, since a failed setlocale would leave
  // the "C" locale and prove nothing.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no comma locale on this machine";
  const std::string small = FormatOneDecimal(12.25), big = FormatOneDecimal(1e15 + 0.5);
  // The locale is set back before the checks, so later tests run in "C" even if a check fails.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(small, "12.3");
  // 1e15 + 0.5 is exact in a double, so the tenth shows as 5.
  EXPECT_EQ(big, "1000000000000000.5");
}

TEST(Text, NextToken) {
  // NextToken returns the text before the first ';' and removes it along with the ';'; blanks are
  // kept, and an empty token comes from an empty string or two ';' in a row.
  std::string line = "12; 34;56";
  EXPECT_EQ(NextToken(line), "12");
  EXPECT_EQ(line, " 34;56");
  EXPECT_EQ(NextToken(line), "34");
  EXPECT_EQ(NextToken(line), "56");
  EXPECT_EQ(line, "");
  EXPECT_EQ(NextToken(line), "");
  std::string seven = " 7 ";
  EXPECT_EQ(NextToken(seven), " 7 ");
  std::string twoSeps = ";;x";
  EXPECT_EQ(NextToken(twoSeps), "");
  EXPECT_EQ(NextToken(twoSeps), "");
}

TEST(Text, Compass) {
  // Each name covers 45 degrees centred on its direction: 22.5 already belongs to NE, 337.6 to N,
  // and -360 is folded first.
  const std::pair<double, const char*> cases[] = {{0, "N"},    {22.4, "N"},  {22.5, "NE"}, {45, "NE"},
                                                  {67.5, "NE"}, {90, "E"},   {180, "S"},   {337.6, "N"},
                                                  {359.9, "N"}, {-360, "N"}};
  for (auto [h, name] : cases) EXPECT_STREQ(CompassPoint(h), name) << h;
}

TEST(Text, FixDecimalSeparator) {
  EXPECT_EQ(FixDecimalSeparator("1,5"), "1.5");
  EXPECT_EQ(FixDecimalSeparator("1.5"), "1.5");
  // Every comma becomes a point, so "1,234.5" turns into "1.234.5", which StrToFloat refuses.
  EXPECT_EQ(FixDecimalSeparator("1,234.5"), "1.234.5");
}

TEST(Conversion, AcceptsNumbersWhateverTheLocale) {
  // If the locale is missing, setlocale fails and the test runs in "C".
  std::setlocale(LC_ALL, "de_DE.UTF-8");  // a comma locale, if the machine has it
  const std::pair<const char*, double> ok[] = {{"1.5", 1.5},   {"  -2.25 ", -2.25}, {"+3", 3},
                                               {"1e3", 1000},  {"1.", 1},           {".5", 0.5},
                                               {"-0", 0},      {"1E-2", 0.01}};
  for (auto [text, value] : ok) EXPECT_EQ(StrToFloat(text), value) << text;
  std::setlocale(LC_ALL, "C");
}

TEST(Conversion, RefusesWhatIsNotAFiniteNumber) {
  // Hex, a comma decimal, non-finite words and a value beyond the double range are all refused;
  // the message quotes the field as given.
  for (const char* bad : {"", ".", "nan", "inf", "-inf", "1e400", "12abc", "  12abc", "1.234.5",
                          "0x10", "1e", "+-1", "1,5"}) {
    try {
      StrToFloat(bad);
      ADD_FAILURE() << "accepted " << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(bad) + "' is not a valid floating point value");
    }
  }
  EXPECT_THROW(StrToSingle("1e308"), EConvertError);  // finite as double, infinite as float
  EXPECT_EQ(StrToSingle("1e30"), 1e30f);
}

TEST(Conversion, UnderflowReadsAsZero) {
  // Values too small for a double read as 0, with no exception, however the exponent is written.
  for (const char* tiny : {"1e-400", "-1e-400", " 2.4e-324 ", "100000e-330", "0.00001e-320",
                           "1e-99999999999999999999", ".1e-323"}) {
    double value = 1;
    EXPECT_NO_THROW(value = StrToFloat(tiny)) << tiny;
    EXPECT_EQ(value, 0) << tiny;
  }
  EXPECT_EQ(StrToFloat("5e-324"), 4.9406564584124654e-324);  // the smallest double stays itself
  EXPECT_EQ(StrToSingle("1e-400"), 0.0f);
  // Too large is still refused, whatever the way it is written.
  for (const std::string& huge : std::initializer_list<std::string>{
           "1e309", "0.1e310", "-1e400", std::string(400, '9'), "1e99999999999999999999", "0.000001e315"})
    EXPECT_THROW(StrToFloat(huge), EConvertError) << huge;
  EXPECT_THROW(StrToFloat("1e5" + std::string(30, '\x80')), EConvertError);  // junk after the exponent
}

// A bad field is quoted short enough for a message box, and whole: nothing in it ends the
// message early.
TEST(Conversion, MessagesQuoteABoundedWholeField) {
  const auto times = [](const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
  };
  const std::string e = "\xC3\xA9";  // a two-byte character
  struct {
    std::string Field;
    std::string Quoted;
  } cases[] = {
      {std::string("12\0abc", 6), "'12?abc'"},
      {"a\tb\x7F", "'a?b?'"},
      {std::string(10'000'000, 'x'), "'" + std::string(QuoteLength, 'x') + "...'"},
      {std::string(QuoteLength, 'y'), "'" + std::string(QuoteLength, 'y') + "'"},
      {times(e, 50), "'" + times(e, 30) + "...'"},        // the cut falls between characters
      {"z" + times(e, 50), "'z" + times(e, 29) + "...'"},  // it would fall inside one
  };
  for (const auto& c : cases) {
    try {
      StrToFloat(c.Field);
      ADD_FAILURE() << "accepted " << c.Field.substr(0, 20);
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), c.Quoted + " is not a valid floating point value");
    }
  }
  try {
    // Whole numbers are quoted with the same bound.
    StrToInt(std::string(5'000'000, '7'));
    ADD_FAILURE() << "accepted a 5-million-digit whole number";
  } catch (const EConvertError& e) {
    EXPECT_EQ(std::string(e.what()), "'" + std::string(QuoteLength, '7') + "...' is not a valid integer value");
  }
}

// Messages are broken at blanks into lines that fit; characters, not bytes, are counted.
TEST(Text, WrapText) {
  const std::string e = "\xC3\xA9";  // a two-byte character
  struct {
    std::string Text;
    size_t Columns;
    std::string Wrapped;
  } cases[] = {
      {"", 10, ""},
      {"short text", 10, "short text"},
      {"one two three four", 9, "one two\nthree\nfour"},
      {"one two three four", 7, "one two\nthree\nfour"},
      {"first\nsecond line", 6, "first\nsecond\nline"},
      {"abcdefgh", 3, "abc\ndef\ngh"},     // a word longer than a line
      {"ab abcdefgh", 3, "ab\nabc\ndef\ngh"},
      {e + e + e + " " + e + e + e, 3, e + e + e + "\n" + e + e + e},
      {e + e + e + e, 3, e + e + e + "\n" + e},
  };
  for (const auto& c : cases) EXPECT_EQ(WrapText(c.Text, c.Columns), c.Wrapped) << c.Text;
}

TEST(Conversion, WholeNumbers) {
  // Blanks are trimmed, a '+' sign is accepted, and a value with a fraction is refused.
  EXPECT_EQ(StrToInt(" 70000 "), 70000);
  EXPECT_EQ(StrToInt("-5"), -5);
  EXPECT_EQ(StrToInt("+5"), 5);
  for (const char* bad : {"", "4.5", "abc", "99999999999", "+-5"}) {
    try {
      StrToInt(bad);
      ADD_FAILURE() << "accepted " << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(bad) + "' is not a valid integer value");
    }
  }
}

TEST(TickPeriod, FollowsTheTimerResolution) {
  struct Case {
    uint32_t resolution;
    uint8_t tps, interval;
  } cases[] = {{0, 100, 10}, {1, 100, 10}, {10, 100, 10}, {16, 62, 16}, {40, 25, 40}};
  for (const Case& c : cases) {
    const TTickPeriod p = ChooseTickPeriod(c.resolution);
    EXPECT_EQ(p.TicksPerSecond, c.tps) << c.resolution;
    EXPECT_EQ(p.TickInterval, c.interval) << c.resolution;
    EXPECT_EQ(p.Interval, c.interval) << c.resolution;
  }
}
