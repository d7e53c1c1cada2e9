// Program entry: a recording when the command line asks for one, else the main window, its
// message loop, and an orderly close.
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/main.h"
#include "app/uRecordCommand.h"
#include "platform/uFiles.h"
#include "settings/uEffectFile.h"

namespace {
// The recording's options from "--name value" pairs; false (after saying why) on anything else.
bool ReadRecordArgs(int argc, char** argv, TRecordOptions& O) {
  for (int i = 1; i < argc; i += 2) {
    const std::string name = argv[i];
    if (i + 1 >= argc && name != "--camera") return false;
    const std::string v = i + 1 < argc ? argv[i + 1] : "";
    char* end = nullptr;
    if (name == "--record") O.Out = v;
    else if (name == "--preset") O.Preset = static_cast<int>(std::strtol(v.c_str(), &end, 10));
    else if (name == "--effect") O.Effect = v;
    else if (name == "--route") O.Route = v;
    else if (name == "--camera" && v == "fixed") O.FixedCamera = true;
    else if (name == "--seconds") O.Seconds = std::strtod(v.c_str(), &end);
    else if (name == "--fps") O.Fps = static_cast<int>(std::strtol(v.c_str(), &end, 10));
    else if (name == "--crf") O.Crf = static_cast<int>(std::strtol(v.c_str(), &end, 10));
    else if (name == "--size") {
      if (std::sscanf(v.c_str(), "%dx%d", &O.Width, &O.Height) != 2) return false;
    } else return false;
    if (end && *end) return false;
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--record") == 0) {
    TRecordOptions options;
    options.EffectsFolder = AppPath() + EffectsFolderName + "/";
    if (!ReadRecordArgs(argc, argv, options)) {
      std::fprintf(stderr, "sparkfall: cannot read the recording's options\n");
      return RecordBadInput;
    }
    return RunRecordCommand(options);
  }
  TMainForm form;
  if (!form.FormCreate()) return 1;
  form.FormShow();
  form.Run();
  form.FormClose();
  return 0;
}
