/*
 * Tests the command-line parser, its one-line refusals, the help, version and manual page texts,
 * and the check that files named on the line exist. Each parse case hands ParseCmdLine a full
 * argument list through Parse and compares the result field by field, or compares the whole error
 * text. The help and manual tests walk CmdOptions() and CommandKeys(), so an option or key added
 * to those tables is checked without a new case. CmdLineFiles builds a temporary folder holding a
 * good effect, a malformed effect and a route file, and its helpers fill one field of an otherwise
 * empty TCmdLine before calling CheckCmdLineFiles.
 */
#include <gtest/gtest.h>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/uCmdLine.h"
#include "app/uCommands.h"
#include "settings/uEffectFile.h"

namespace {

// Args is taken by value so "sparkfall" can be put in front as argv[0]; each case then lists only
// what follows the program name.
TCmdParse Parse(std::vector<std::string> Args) {
  Args.insert(Args.begin(), "sparkfall");
  return ParseCmdLine(Args);
}

// Unique prefixes ("--he", "--pre=1") and grouped short options ("-hV") count as full spellings,
// and an argument after '=' is taken whole, even one starting with dashes.
TEST(CmdLine, ReadsEveryOptionInEveryGnuSpelling) {
  struct TCase {
    std::vector<std::string> Args;
    TCmdLine Want;
  };
  // Builds a default TCmdLine and lets the lambda set only what a case expects, so each Want
  // differs from the defaults just where it is written.
  auto with = [](auto Set) {
    TCmdLine l;
    Set(l);
    return l;
  };
  // The first case, no arguments at all, must give every field its default and no error.
  const TCase cases[] = {
      {{}, {}},
      {{"--help"}, with([](TCmdLine& l) { l.Help = true; })},
      {{"-h"}, with([](TCmdLine& l) { l.Help = true; })},
      {{"--he"}, with([](TCmdLine& l) { l.Help = true; })},
      {{"--version"}, with([](TCmdLine& l) { l.Version = true; })},
      {{"-V"}, with([](TCmdLine& l) { l.Version = true; })},
      {{"-hV"}, with([](TCmdLine& l) { l.Help = l.Version = true; })},
      {{"--fullscreen"}, with([](TCmdLine& l) { l.FullScreen = true; })},
      {{"--preset", "3"}, with([](TCmdLine& l) { l.Preset = 3; })},
      {{"--preset=10"}, with([](TCmdLine& l) { l.Preset = 10; })},
      {{"--pre=1"}, with([](TCmdLine& l) { l.Preset = 1; })},
      {{"--effect", "My fountain"}, with([](TCmdLine& l) { l.Effect = "My fountain"; })},
      {{"--effect=--odd but fine"}, with([](TCmdLine& l) { l.Effect = "--odd but fine"; })},
      {{"--route", "/tmp/a b.txt", "--fullscreen"},
       with([](TCmdLine& l) { l.Route = "/tmp/a b.txt", l.FullScreen = true; })},
      {{"--route=-"}, with([](TCmdLine& l) { l.Route = "-"; })},
      // Of a preset and an effect, the one given last is the one that plays.
      {{"--preset=2", "--effect=x"}, with([](TCmdLine& l) { l.Effect = "x"; })},
      {{"--effect=x", "--preset=2"}, with([](TCmdLine& l) { l.Preset = 2; })},
      {{"--fullscreen", "--"}, with([](TCmdLine& l) { l.FullScreen = true; })},
  };
  // Every field is compared separately and labelled with the printed argument list, so a failure
  // names both the case and the field that differs.
  for (const TCase& c : cases) {
    const TCmdParse got = Parse(c.Args);
    const std::string label = ::testing::PrintToString(c.Args);
    EXPECT_EQ(got.Error, "") << label;
    EXPECT_EQ(got.Line.Help, c.Want.Help) << label;
    EXPECT_EQ(got.Line.Version, c.Want.Version) << label;
    EXPECT_EQ(got.Line.FullScreen, c.Want.FullScreen) << label;
    EXPECT_EQ(got.Line.Preset, c.Want.Preset) << label;
    EXPECT_EQ(got.Line.Effect, c.Want.Effect) << label;
    EXPECT_EQ(got.Line.Route, c.Want.Route) << label;
  }
}

// Each case fixes the exact text, including the allowed range for --preset and the reason
// EffectNameError gives for a bad effect name.
TEST(CmdLine, RefusesWithOneLineNamingTheProblem) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus"}, "sparkfall: unrecognized option '--bogus'"},
      {{"--bogus=3"}, "sparkfall: unrecognized option '--bogus'"},
      {{"-x"}, "sparkfall: invalid option -- 'x'"},
      {{"--preset"}, "sparkfall: option '--preset' requires an argument"},
      {{"--route"}, "sparkfall: option '--route' requires an argument"},
      {{"--help=yes"}, "sparkfall: option '--help' doesn't allow an argument"},
      {{"--fullscreen=1"}, "sparkfall: option '--fullscreen' doesn't allow an argument"},
      {{"--preset", "0"}, "sparkfall: invalid argument '0' for '--preset' (a whole number from 1 to 10)"},
      {{"--preset=11"}, "sparkfall: invalid argument '11' for '--preset' (a whole number from 1 to 10)"},
      {{"--preset=3x"}, "sparkfall: invalid argument '3x' for '--preset' (a whole number from 1 to 10)"},
      {{"--preset= 3"}, "sparkfall: invalid argument ' 3' for '--preset' (a whole number from 1 to 10)"},
      {{"--preset="}, "sparkfall: invalid argument '' for '--preset' (a whole number from 1 to 10)"},
      {{"--preset=-1"}, "sparkfall: invalid argument '-1' for '--preset' (a whole number from 1 to 10)"},
      {{"--preset=99999999999"},
       "sparkfall: invalid argument '99999999999' for '--preset' (a whole number from 1 to 10)"},
      {{"--effect=../x"}, "sparkfall: invalid argument '../x' for '--effect' (" + EffectNameError("../x") + ")"},
      {{"--effect="}, "sparkfall: invalid argument '' for '--effect' (" + EffectNameError("") + ")"},
      {{"--route="}, "sparkfall: invalid argument '' for '--route' (a file name)"},
      {{"Route.txt"}, "sparkfall: unexpected argument 'Route.txt'"},
      // getopt_long moves words that are not options to the end: the bad option is still named.
      {{"Route.txt", "--bogus"}, "sparkfall: unrecognized option '--bogus'"},
      {{"--", "--help"}, "sparkfall: unexpected argument '--help'"},
  };
  for (const auto& [args, want] : cases) {
    const TCmdParse got = Parse(args);
    EXPECT_EQ(got.Error, want) << ::testing::PrintToString(args);
    // No newline anywhere, so each refusal prints as a single line.
    EXPECT_EQ(got.Error.find('\n'), std::string::npos);
  }
}

// A parse after a failed one starts afresh (getopt_long keeps its place in globals).
TEST(CmdLine, EachParseStartsAfresh) {
  // This parse fails after --fullscreen has been seen; the next parse must report neither that
  // error nor FullScreen.
  EXPECT_NE(Parse({"--fullscreen", "--bogus"}).Error, "");
  const TCmdParse next = Parse({"--preset=4"});
  EXPECT_EQ(next.Error, "");
  EXPECT_EQ(next.Line.Preset, 4);
  EXPECT_FALSE(next.Line.FullScreen);
}

// Each option must appear as "--name", or "--name=ARG" when it takes one, followed by two spaces,
// and no help line may pass 80 characters.
TEST(CmdLine, HelpShowsEveryOptionWithinEightyColumns) {
  const std::string help = UsageText();
  ASSERT_TRUE(help.starts_with("Usage: sparkfall [OPTION]...\n"));
  for (const TCmdOption& o : CmdOptions()) {
    // An option with no ArgName is looked for as "--name" alone.
    std::string spelled = std::string("--") + o.Name + (o.ArgName ? std::string("=") + o.ArgName : "");
    EXPECT_NE(help.find(spelled + "  "), std::string::npos) << spelled;
    // The help's first words; the rest may be wrapped onto the next line.
    const std::string start = std::string(o.Help).substr(0, 20);
    EXPECT_NE(help.find(start), std::string::npos) << start;
  }
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_NE(UsageHint().find("sparkfall --help"), std::string::npos);
}

TEST(CmdLine, VersionIsTheProjectsVersion) {
  // The version's first line must equal "sparkfall " joined at compile time with the project
  // version macro.
  EXPECT_EQ(VersionText().substr(0, VersionText().find('\n')), "sparkfall " SPARKFALL_PROJECT_VERSION);
}

// The manual page is made from the same table at build time; it must hold the table's options
// and name every key of the key table.
TEST(CmdLine, ManualPageListsTheOptionsAndTheKeys) {
  std::ifstream in(SPARKFALL_MAN_PAGE);
  ASSERT_TRUE(in) << SPARKFALL_MAN_PAGE;
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string options = ManOptionsText();
  // The OPTIONS section must hold ManOptionsText() exactly, running from its heading up to the
  // next section heading.
  EXPECT_NE(page.find(".SH OPTIONS\n" + options + ".SH"), std::string::npos);
  for (const TCmdOption& o : CmdOptions())
    EXPECT_NE(options.find("\\fB\\-\\-" + std::string(o.Name) + "\\fR"), std::string::npos) << o.Name;
  // Key names are searched only from the CONTROLS heading on, so a name met earlier in the page
  // does not count.
  const size_t controls = page.find(".SH CONTROLS");
  ASSERT_NE(controls, std::string::npos);
  for (const TCommandKey& k : CommandKeys())
    EXPECT_NE(page.find("\\fB" + std::string(k.Name), controls), std::string::npos) << k.Name;
  EXPECT_NE(page.find(SPARKFALL_PROJECT_VERSION), std::string::npos);
}

class CmdLineFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so tmpl then holds the name of the folder it made.
    char tmpl[] = "/tmp/sf_cmdline_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Dir = std::string(tmpl) + "/";
    std::filesystem::create_directory(Dir + "Effects");
    TSettingsFields fields;
    // Good is saved from default fields, so it reads back as a valid effect.
    SaveEffectFile(Dir + "Effects/", "Good", fields);
    // Bad has a life value that is not a number, which the check must refuse.
    std::ofstream(Dir + "Effects/Bad.txt") << "type = explosion\nlife = forever\n";
    std::ofstream(Dir + "route.txt") << "1; 0;0;500; 0;100;500; 0; 0\n";
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  std::string CheckEffect(const std::string& Name) {
    TCmdLine line;
    line.Effect = Name;
    return CheckCmdLineFiles(line, Dir + "Effects/");
  }
  std::string CheckRoute(const std::string& File) {
    TCmdLine line;
    line.Route = File;
    return CheckCmdLineFiles(line, Dir + "Effects/");
  }
  std::string Dir;
};

// An empty TCmdLine names no files, so nothing is checked and the result is "".
TEST_F(CmdLineFiles, WhatTheLineNamesMustBeThere) {
  EXPECT_EQ(CheckCmdLineFiles({}, Dir + "Effects/"), "");
  EXPECT_EQ(CheckEffect("Good"), "");
  EXPECT_EQ(CheckRoute(Dir + "route.txt"), "");

  // For the effects only the prefix naming the option and the effect is fixed; the reason after it
  // is left free, though it must stay on one line.
  const std::string missing = CheckEffect("Missing");
  EXPECT_TRUE(missing.starts_with("sparkfall: --effect 'Missing': ")) << missing;
  const std::string bad = CheckEffect("Bad");
  EXPECT_TRUE(bad.starts_with("sparkfall: --effect 'Bad': ")) << bad;
  EXPECT_EQ(bad.find('\n'), std::string::npos) << bad;

  const std::string noRoute = CheckRoute(Dir + "none.txt");
  // The route error carries the system's reason for the failed open.
  EXPECT_EQ(noRoute, "sparkfall: --route: Cannot open file \"" + Dir + "none.txt\": No such file or directory");
  // A folder opens but cannot be read, so it gets the "Cannot read" message rather than "Cannot
  // open".
  const std::string folder = CheckRoute(Dir + "Effects");
  EXPECT_TRUE(folder.starts_with("sparkfall: --route: Cannot read file \"" + Dir + "Effects\"")) << folder;
}

}  // namespace
