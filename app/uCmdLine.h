// The command line. Every option is one row of one table, which the parser reads, --help
// prints and the manual page's OPTIONS section is made from, so the three cannot disagree.
// The syntax is the GNU one (glibc's getopt_long): "--name", "--name=value" or "--name value",
// any unambiguous prefix of a name, short forms where a row has one, "--" ends the options.
//
// Adding an option: a field in TCmdLine, a row in the table (uCmdLine.cpp) whose Apply reads
// the value into that field, and its use where the program starts.
#pragma once

#include <span>
#include <string>

#include "app/uRecordOptions.h"

// What the command line asked for. Defaults are what the program does with no options.
struct TCmdLine {
  bool Help = false;
  bool Version = false;
  bool FullScreen = false;
  // What plays once the window shows, at most one of the two (the one given last): a
  // demonstration preset, 1..10 (0: none), or a saved effect by name ("": none).
  int Preset = 0;
  std::string Effect;
  std::string Route;   // a route file to load and play; "": none
  // --record OUT: a clip is rendered without a window, shaped by the options that only apply
  // to it (--seconds, --size, --fps, --crf, --camera); the effect and the route are the ones
  // above. Recording.Out "": the window opens.
  TRecordOptions Recording;
};

// One option. Apply stores Value (nullptr for an option that takes no argument) into Line and
// returns what is wrong with it, as the phrase in "invalid argument 'V' for '--name' (phrase)"; ""
// when it is fine.
struct TCmdOption {
  const char* Name;     // without the leading "--"
  char Short;           // the one-letter form, 0 for none
  const char* ArgName;  // as --help shows it ("N", "FILE"); nullptr: takes no argument
  const char* Help;     // one sentence, shown by --help and the manual page
  std::string (*Apply)(TCmdLine& Line, const char* Value);
};
std::span<const TCmdOption> CmdOptions();

struct TCmdParse {
  TCmdLine Line;
  std::string Error;  // one line naming the problem, for standard error; "" when all is well
};
// Reads Args (Args[0] is the program as started). Not thread-safe: getopt_long keeps its
// state in globals, and the program reads its command line once, at start.
TCmdParse ParseCmdLine(std::span<const std::string> Args);

// The recording the command line asks for: Recording with the preset, the effect (looked up in
// EffectsFolder, ending in '/') and the route.
TRecordOptions RecordOptionsOf(const TCmdLine& Line, const std::string& EffectsFolder);

// What --help prints: usage, one line per option, where to find more.
std::string UsageText();
// What --version prints: the name and version, the licence.
std::string VersionText();
// The line that follows an error: how to get the usage.
std::string UsageHint();
// The OPTIONS entries of the manual page, in troff (one .TP paragraph per option).
std::string ManOptionsText();

// What the command line names that must exist before a window is worth opening: the saved
// effect (in EffectsFolder, ending in '/') must read as a valid effect, the route file must be
// a regular file. Returns the one-line error, "" when all is there.
std::string CheckCmdLineFiles(const TCmdLine& Line, const std::string& EffectsFolder);
