/*
 * Parses the command line with glibc's getopt_long, driven by one option table that also yields
 * the --help text and the man page's option list. Each row's Apply function checks its value and
 * stores it in a TCmdLine, returning an empty string on success or the reason otherwise.
 * ParseCmdLine stops at the first problem and turns it into a one-line message in the GNU style,
 * then checks the rules that join several options. CheckCmdLineFiles reads the named effect and
 * route files so that a bad one ends the program before any window, and RecordOptionsOf gathers
 * what a recording needs.
 */
#include "app/uCmdLine.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "camera/uRoute.h"
#include "core/Support.h"
#include "platform/uFiles.h"
#include "settings/uEffectFile.h"
#include "settings/uPresets.h"

namespace {

constexpr const char* Program = "sparkfall";
// Values of getopt_long's long options: above every character, so they never meet a short one.
constexpr int LongBase = 256;
// --help fits a terminal of 80 columns.
constexpr size_t HelpWidth = 79;

// A whole number, checked by Problem (given -1 for text that is none).
std::string ApplyWhole(const char* Value, int& Field, std::string (*Problem)(int)) {
  // Text that is no whole number asks Problem about -1, so it gets the same range message as a
  // number out of range; Field keeps its value on any failure.
  int n = 0;
  if (!WholeNumber(Value, Value + std::strlen(Value), n)) return Problem(-1);
  if (std::string why = Problem(n); !why.empty()) return why;
  Field = n;
  return {};
}

std::string ApplyPreset(TCmdLine& Line, const char* Value) {
  std::string why = ApplyWhole(Value, Line.Preset, [](int N) {
    if (N >= 1 && N <= PresetCount) return std::string();
    return "a whole number from 1 to " + std::to_string(PresetCount);
  });
  // So "--effect a --preset 3" plays preset 3, and ApplyEffect clears the preset the same way for
  // the other order.
  if (why.empty()) Line.Effect.clear();  // of a preset and an effect, the one given last plays
  return why;
}

std::string ApplyEffect(TCmdLine& Line, const char* Value) {
  std::string error = EffectNameError(Value);
  if (!error.empty()) return error;
  Line.Effect = Value;
  Line.Preset = 0;
  return {};
}

std::string ApplyRoute(TCmdLine& Line, const char* Value) {
  // An empty value, as in "--route=", is refused rather than taken as no route.
  if (*Value == '\0') return "a file name";
  Line.Route = Value;
  return {};
}

std::string ApplyRecord(TCmdLine& Line, const char* Value) {
  if (*Value == '\0') return "a file ending in .mp4, or a folder for PNG frames";
  Line.Recording.Out = Value;
  return {};
}

std::string ApplySeconds(TCmdLine& Line, const char* Value) {
  const char* end = Value + std::strlen(Value);
  double s = 0;
  const auto [stop, ec] = std::from_chars(Value, end, s);
  // from_chars must use the whole text: "10s" stops before the s and fails, and empty text fails
  // too; either gets the message RecordSecondsProblem gives for 0.
  if (ec != std::errc() || stop != end || *Value == '\0') return RecordSecondsProblem(0);
  if (std::string why = RecordSecondsProblem(s); !why.empty()) return why;
  Line.Recording.Seconds = s;
  return {};
}

std::string ApplySize(TCmdLine& Line, const char* Value) {
  int w = 0, h = 0;
  // The text is split into two numbers first, then the pair is checked for range and evenness.
  if (!ParseRecordSize(Value, w, h)) return "width x height in pixels, such as 1280x720";
  if (std::string why = RecordSizeProblem(w, h); !why.empty()) return why;
  Line.Recording.Width = w;
  Line.Recording.Height = h;
  return {};
}

std::string ApplyCamera(TCmdLine& Line, const char* Value) {
  const std::string v = Value;
  // Only these two exact words are taken; case matters.
  if (v != "fixed" && v != "start") return "'start' or 'fixed'";
  Line.Recording.FixedCamera = v == "fixed";
  return {};
}

// Options that shape a recording, named when given without --record.
std::string RecordOnlyGiven(const TCmdLine& Line) {
  // Each value is compared with a default-built TRecordOptions, so an option given with its
  // default value is not noticed; when several differ, the first in this order is named.
  const TRecordOptions& r = Line.Recording;
  const TRecordOptions d;
  if (r.Seconds != d.Seconds) return "--seconds";
  if (r.Width != d.Width || r.Height != d.Height) return "--size";
  if (r.Fps != d.Fps) return "--fps";
  if (r.Crf != d.Crf) return "--crf";
  if (r.FixedCamera) return "--camera";
  return "";
}

// A row's index fixes its getopt value (LongBase plus the index) and its place in --help and in
// the man page; Short 0 means no short form, and a null ArgName means the option takes no
// argument.
constexpr TCmdOption OptionTable[] = {
    {"help", 'h', nullptr, "show this help and exit",
     [](TCmdLine& L, const char*) { return (L.Help = true, std::string()); }},
    {"version", 'V', nullptr, "show the version and the licence, and exit",
     [](TCmdLine& L, const char*) { return (L.Version = true, std::string()); }},
    {"fullscreen", 0, nullptr, "start with the main window over the whole screen (F11 switches back)",
     [](TCmdLine& L, const char*) { return (L.FullScreen = true, std::string()); }},
    {"preset", 0, "N", "play demonstration preset N (1 to 10: five explosions, five fountains) once the window shows",
     ApplyPreset},
    {"effect", 0, "NAME", "load the saved effect NAME (made with Save... in the Effect settings window) and play it",
     ApplyEffect},
    {"route", 0, "FILE", "load the camera route FILE and fly it", ApplyRoute},
    {"record", 0, "OUT",
     "render a clip without a window and exit: OUT ending in .mp4 gets H.264 video, a folder (or a name ending "
     "in /) numbered PNG frames; every particle is drawn and frame k comes after exactly k*100/fps ticks, so the "
     "same command gives the same frames",
     ApplyRecord},
    {"seconds", 0, "S", "with --record: the clip's length in seconds (default 10)", ApplySeconds},
    {"size", 0, "WxH", "with --record: the picture's width and height in pixels, both even (default 1280x720)",
     ApplySize},
    {"fps", 0, "F", "with --record: frames a second (default 30)",
     [](TCmdLine& L, const char* V) { return ApplyWhole(V, L.Recording.Fps, RecordFpsProblem); }},
    {"crf", 0, "N", "with --record: the video's quality, 0 (lossless) to 51 (worst); lower is sharper (default 18)",
     [](TCmdLine& L, const char* V) { return ApplyWhole(V, L.Recording.Crf, RecordCrfProblem); }},
    {"camera", 0, "start|fixed",
     "with --record: the user camera at its start (the default) or the fixed observer outside the room; "
     "--route flies a route instead",
     ApplyCamera},
};

const TCmdOption* ShortOption(int C) {
  for (const TCmdOption& o : OptionTable)
    if (o.Short != 0 && o.Short == C) return &o;
  return nullptr;
}

// "--pre" for "--pre=3": the name part of a long option as typed.
std::string TypedName(const std::string& Arg) { return Arg.substr(0, Arg.find('=')); }

// Prefixes longer than "--" are matched against every long name: "--s" matches --seconds and
// --size, so it is reported as ambiguous; with fewer than two matches the option is reported as
// unrecognized.
std::string UnknownLong(const std::string& Arg) {
  const std::string typed = TypedName(Arg);
  std::string matches;
  int count = 0;
  for (const TCmdOption& o : OptionTable)
    if (typed.size() > 2 && std::string("--").append(o.Name).starts_with(typed)) {
      matches += std::string(" '--") + o.Name + "'";
      ++count;
    }
  if (count > 1) return "option '" + typed + "' is ambiguous; possibilities:" + matches;
  return "unrecognized option '" + typed + "'";
}

// Undoes the LongBase mapping: 259 gives "--preset", and a value below 256 is a short letter, as
// 'h' gives "-h".
std::string OptionName(int Value) {
  if (Value >= LongBase) return std::string("--") + OptionTable[Value - LongBase].Name;
  return std::string("-") + static_cast<char>(Value);
}

// The message for getopt_long's '?' or ':' (C), with Arg the word it stopped at.
std::string GetoptError(int C, const std::string& Arg) {
  // A ':' return leaves the option in optopt. Otherwise optopt 0 stands for an unknown long
  // option, and a value from LongBase up for a long option given "=value" when it takes none.
  if (C == ':') return "option '" + OptionName(optopt) + "' requires an argument";
  if (optopt == 0) return UnknownLong(Arg);
  if (optopt >= LongBase) return "option '" + OptionName(optopt) + "' doesn't allow an argument";
  return std::string("invalid option -- '") + static_cast<char>(optopt) + "'";
}

// Text in lines of at most Width columns after Indent, each but the first indented.
std::string Wrapped(const std::string& Text, size_t Indent, size_t Width) {
  std::string out;
  // Lines are broken at Width - Indent columns and each break is followed by Indent spaces, so
  // continuation lines start under the help column.
  for (const char c : WrapText(Text, Width - Indent)) {
    out += c;
    if (c == '\n') out += std::string(Indent, ' ');
  }
  return out + "\n";
}

std::string Escaped(const std::string& Text) {
  std::string out;
  for (char c : Text) {
    // Escapes text for roff: each '-' becomes "\-" and each backslash "\e", so "a\b" becomes
    // "a\eb".
    if (c == '-' || c == '\\') out += '\\';
    out += c == '\\' ? 'e' : c;
  }
  return out;
}

}  // namespace

std::span<const TCmdOption> CmdOptions() { return OptionTable; }

TCmdParse ParseCmdLine(std::span<const std::string> Args) {
  // getopt_long wants writable char* words, so it is given pointers into this copy; argv[0] is
  // skipped, so an empty list gets the program's name in its place.
  std::vector<std::string> words(Args.begin(), Args.end());
  if (words.empty()) words.push_back(Program);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  std::vector<option> longs;
  std::string shorts = ":";  // ':' first: a missing argument is told apart from an unknown option
  for (size_t i = 0; i < std::size(OptionTable); ++i) {
    const TCmdOption& o = OptionTable[i];
    // The long option's value is LongBase plus its row index, which the loop below maps back to
    // the row.
    longs.push_back({o.Name, o.ArgName ? required_argument : no_argument, nullptr, LongBase + static_cast<int>(i)});
    if (o.Short) shorts += std::string(1, o.Short) + (o.ArgName ? ":" : "");
  }
  longs.push_back({nullptr, 0, nullptr, 0});

  TCmdParse result;
  const int argc = static_cast<int>(words.size());
  optind = 0;  // glibc: start over, as for a new command line
  opterr = 0;  // the messages are ours, one line each
  for (;;) {
    const int c = getopt_long(argc, argv.data(), shorts.c_str(), longs.data(), nullptr);
    if (c == -1) break;
    // Values from LongBase up index the table directly; others are short letters looked up in it,
    // and anything else gives a null row.
    const TCmdOption* row = c >= LongBase ? &OptionTable[c - LongBase] : ShortOption(c);
    if (c == '?' || c == ':' || !row) {
      // The word before optind is taken as the one getopt stopped at.
      result.Error = std::string(Program) + ": " + GetoptError(c, argv[optind - 1]);
      return result;
    }
    const std::string why = row->Apply(result.Line, optarg);
    if (!why.empty()) {
      // Reads, for instance, "sparkfall: invalid argument 'x' for '--fps' (reason)".
      result.Error = std::string(Program) + ": invalid argument '" + optarg + "' for '--" + row->Name + "' (" + why + ")";
      return result;
    }
  }
  // Words that are not options are refused; only the first is named.
  if (optind < argc) {
    result.Error = std::string(Program) + ": unexpected argument '" + argv[optind] + "'";
  } else if (const std::string option = RecordOnlyGiven(result.Line);
             result.Line.Recording.Out.empty() && !option.empty()) {
    // These checks run in order and report only the first that fails.
    result.Error = std::string(Program) + ": option '" + option + "' applies only with '--record'";
  } else if (result.Line.Recording.FixedCamera && !result.Line.Route.empty()) {
    result.Error = std::string(Program) + ": '--camera fixed' and '--route' cannot go together";
  }
  return result;
}

std::string UsageText() {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const TCmdOption& o : OptionTable) {
    // With no short form, six spaces stand in for "  -h, ", so every long name starts in the same
    // column.
    std::string left = o.Short ? std::string("  -") + o.Short + ", " : "      ";
    left += std::string("--") + o.Name;
    if (o.ArgName) left += std::string("=") + o.ArgName;
    rows.emplace_back(left, o.Help);
  }
  size_t width = 0;
  for (const auto& r : rows) width = std::max(width, r.first.size());
  std::string text = std::string("Usage: ") + Program + " [OPTION]...\n" +
                     "Particle physics in real time and in 3-D: explosions and fountains of glowing\n"
                     "sparks in a room you fly a camera through.\n\n";
  for (const auto& [left, help] : rows)
    text += left + std::string(width + 2 - left.size(), ' ') + Wrapped(help, width + 2, HelpWidth);
  text += std::string("\nThe keys and the files the program keeps are described in ") + Program + "(6).\n";
  return text;
}

std::string VersionText() {
  return std::string(Program) + " " + SPARKFALL_VERSION +
         "\nLicense MIT: <https://opensource.org/licenses/MIT>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string UsageHint() { return std::string("Try '") + Program + " --help' for more information."; }

std::string ManOptionsText() {
  std::string text;
  for (const TCmdOption& o : OptionTable) {
    text += ".TP\n";
    if (o.Short) text += std::string("\\fB\\-") + o.Short + "\\fR, ";
    text += "\\fB" + Escaped(std::string("--") + o.Name) + "\\fR";
    if (o.ArgName) text += std::string(" \\fI") + o.ArgName + "\\fR";
    std::string help = o.Help;
    // The man page shows each help text with a capital first letter and a closing full stop.
    help[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(help[0])));
    text += '\n';
    text += Escaped(help) + ".\n";
  }
  return text;
}

TRecordOptions RecordOptionsOf(const TCmdLine& Line, const std::string& EffectsFolder) {
  // Starts from the recording options as parsed and adds the effect or preset, the route and the
  // folder, which the command line keeps elsewhere.
  TRecordOptions o = Line.Recording;
  o.Preset = Line.Preset;
  o.Effect = Line.Effect;
  o.EffectsFolder = EffectsFolder;
  o.Route = Line.Route;
  return o;
}

std::string CheckCmdLineFiles(const TCmdLine& Line, const std::string& EffectsFolder) {
  std::string error;
  try {
    // The effect is loaded over default fields only to learn whether it reads; its result is
    // dropped.
    if (!Line.Effect.empty()) LoadEffectFile(EffectsFolder, Line.Effect, TSettingsFields{});
  } catch (const std::runtime_error& e) {
    error = std::string(Program) + ": --effect '" + Line.Effect + "': " + e.what();
  }
  try {
    // The route is read, up to MaxRouteBytes, only when the effect passed, so at most one file
    // error is reported; exceptions other than runtime_error are not caught here.
    if (error.empty() && !Line.Route.empty()) ReadFileBytes(Line.Route, MaxRouteBytes);
  } catch (const std::runtime_error& e) {
    error = std::string(Program) + ": --route: " + e.what();
  }
  std::replace(error.begin(), error.end(), '\n', ' ');  // one line, whatever the message held
  return error;
}
