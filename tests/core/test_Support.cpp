#include <gtest/gtest.h>

#include <clocale>

#include "core/Support.h"
#include "core/uTicks.h"

TEST(Angles, Normalize360) {
  const std::pair<double, double> cases[] = {{370, 10},  {360, 0},     {720.5, 0.5}, {-10, 350},
                                             {-360, 360}, {-370, 350}, {5e-14, 0},   {-5e-14, 0},
                                             {0.1 + 0.1 + 0.1, 0.3}};
  for (auto [in, out] : cases) EXPECT_EQ(NormalizeAngle360(in), out) << in;
}

TEST(Angles, Normalize180AndPitch) {
  const std::pair<double, double> a180[] = {{181, -179}, {180, 180}, {-180, 180}, {-360, 0}, {540, 180}};
  for (auto [in, out] : a180) EXPECT_EQ(NormalizeAngle180(in), out) << in;
  const std::pair<double, double> pitch[] = {{100, 80}, {-100, -80}, {180, 0}, {90, 90}, {-90, -90}, {270, -90}};
  for (auto [in, out] : pitch) EXPECT_EQ(NormalizePitch(in), out) << in;
}

TEST(Text, TruncAndFormat) {
  EXPECT_EQ(TruncInt(2.9), 2);
  EXPECT_EQ(TruncInt(-2.9), -2);
  EXPECT_EQ(TruncInt(-0.5), 0);
  const std::pair<double, const char*> fmt[] = {
      {1234.56, "1234.6"}, {-8.94, "-8.9"}, {349, "349.0"}, {0.04, "0.0"}, {0.25, "0.3"},
      {0.15, "0.2"},       {-0.04, "0.0"},  {-3, "-3.0"},   {0.05, "0.1"}, {999.95, "1000.0"},
      {1e15, "1000000000000000.0"}};
  for (auto [in, out] : fmt) EXPECT_EQ(FormatOneDecimal(in), out) << in;
}

TEST(Text, NextToken) {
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
  const std::pair<double, const char*> cases[] = {{0, "N"},    {22.4, "N"},  {22.5, "NE"}, {45, "NE"},
                                                  {67.5, "NE"}, {90, "E"},   {180, "S"},   {337.6, "N"},
                                                  {359.9, "N"}, {-360, "N"}};
  for (auto [h, name] : cases) EXPECT_STREQ(CompassPoint(h), name) << h;
}

TEST(Text, FixDecimalSeparator) {
  EXPECT_EQ(FixDecimalSeparator("1,5"), "1.5");
  EXPECT_EQ(FixDecimalSeparator("1.5"), "1.5");
  EXPECT_EQ(FixDecimalSeparator("1,234.5"), "1.234.5");
}

TEST(Conversion, AcceptsNumbersWhateverTheLocale) {
  std::setlocale(LC_ALL, "de_DE.UTF-8");  // a comma locale, if the machine has it
  const std::pair<const char*, double> ok[] = {{"1.5", 1.5},   {"  -2.25 ", -2.25}, {"+3", 3},
                                               {"1e3", 1000},  {"1.", 1},           {".5", 0.5},
                                               {"-0", 0},      {"1E-2", 0.01}};
  for (auto [text, value] : ok) EXPECT_EQ(StrToFloat(text), value) << text;
  std::setlocale(LC_ALL, "C");
}

TEST(Conversion, RefusesWhatIsNotAFiniteNumber) {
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

TEST(Conversion, WholeNumbers) {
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
