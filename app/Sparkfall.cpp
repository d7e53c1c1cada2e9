// Program entry: the command line, then either a recording (no window at all) or the main
// window, its message loop, and an orderly close. A command line that cannot be followed ends
// the program before any window opens.
#include <cstdio>
#include <string>
#include <vector>

#include "app/main.h"
#include "app/uCmdLine.h"
#include "app/uRecordCommand.h"
#include "settings/uEffectFile.h"

namespace {
// Exit status of a command line that cannot be followed, as GNU programs use it.
constexpr int BadUsage = 2;

int Refuse(const std::string& Error) {
  std::fprintf(stderr, "%s\n%s\n", Error.c_str(), UsageHint().c_str());
  return BadUsage;
}
}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  const TCmdParse cmd = ParseCmdLine(args);
  if (!cmd.Error.empty()) return Refuse(cmd.Error);
  if (cmd.Line.Help || cmd.Line.Version) {
    std::fputs((cmd.Line.Help ? UsageText() : VersionText()).c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;  // a full disk or a closed pipe is a failure
  }
  const std::string effects = UserEffectsFolder();
  const std::string missing = CheckCmdLineFiles(cmd.Line, effects);
  if (!missing.empty()) return Refuse(missing);
  if (!cmd.Line.Recording.Out.empty()) return RunRecordCommand(RecordOptionsOf(cmd.Line, effects));

  TMainForm form(cmd.Line);
  if (!form.FormCreate()) return 1;
  form.FormShow();
  form.Run();
  form.FormClose();
  return 0;
}
