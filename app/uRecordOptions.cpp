/*
 * Checks a recording's options before anything is opened. Each RecordXProblem returns a short
 * phrase, or "" when the value is fine. RecordOptionsProblem turns the first failing check into a
 * full sentence, so a call reports only one problem, in this order: output, size, frame rate,
 * length, quality, preset, then the two conflicts.
 */
#include "app/uRecordOptions.h"

#include <charconv>

#include "settings/uPresets.h"

bool WholeNumber(const char* First, const char* Last, int& Value) {
  const auto [stop, ec] = std::from_chars(First, Last, Value);
  // stop == Last refuses trailing text such as "12a", and a value beyond int makes from_chars
  // report an error, so both give false.
  return ec == std::errc() && stop == Last && First != Last;
}

std::string RecordSizeProblem(int Width, int Height) {
  if (Width < MinRecordSide || Height < MinRecordSide || Width > MaxRecordSide || Height > MaxRecordSide)
    return std::to_string(MinRecordSide) + " to " + std::to_string(MaxRecordSide) + " pixels each";
  // Evenness is checked only after the range, so "15x15" gets the range phrase rather than the
  // even one.
  if (Width % 2 != 0 || Height % 2 != 0) return "both even, as H.264 video needs";
  return "";
}

std::string RecordFpsProblem(int Fps) {
  return Fps >= 1 && Fps <= MaxRecordFps ? "" : "a whole number from 1 to " + std::to_string(MaxRecordFps);
}

std::string RecordSecondsProblem(double Seconds) {
  // A NaN length fails both comparisons, so it is refused like any other bad value.
  return Seconds > 0 && Seconds <= MaxRecordSeconds
             ? ""
             : "more than 0 and at most " + std::to_string(static_cast<int>(MaxRecordSeconds)) + " seconds";
}

std::string RecordCrfProblem(int Crf) {
  return Crf >= 0 && Crf <= MaxRecordCrf ? "" : "a whole number from 0 to " + std::to_string(MaxRecordCrf);
}

bool ParseRecordSize(const std::string& Text, int& Width, int& Height) {
  // Only the first 'x' splits the text, so "640x360x2" fails because "360x2" is not a whole
  // number. A leading '-' parses here, and the range check refuses it later.
  const size_t x = Text.find('x');
  if (x == std::string::npos) return false;
  int w = 0, h = 0;
  const char* text = Text.data();
  if (!WholeNumber(text, text + x, w) || !WholeNumber(text + x + 1, text + Text.size(), h)) return false;
  // Both outputs are written only after both halves have parsed, so a failure leaves them
  // unchanged.
  Width = w;
  Height = h;
  return true;
}

std::string RecordOptionsProblem(const TRecordOptions& O) {
  if (O.Out.empty()) return "No output given: name a file ending in .mp4, or a folder for PNG frames.";
  const std::string size = std::to_string(O.Width) + "x" + std::to_string(O.Height);
  if (const std::string why = RecordSizeProblem(O.Width, O.Height); !why.empty())
    return "The size " + size + " cannot be recorded: " + why + ".";
  if (const std::string why = RecordFpsProblem(O.Fps); !why.empty())
    return "The frame rate " + std::to_string(O.Fps) + " cannot be recorded: " + why + ".";
  if (const std::string why = RecordSecondsProblem(O.Seconds); !why.empty()) return "The length must be " + why + ".";
  if (const std::string why = RecordCrfProblem(O.Crf); !why.empty())
    return "The quality (crf) " + std::to_string(O.Crf) + " cannot be used: " + why + ".";
  // 0 is allowed here because it means no preset, but the message names only 1 to PresetCount.
  if (O.Preset < 0 || O.Preset > PresetCount)
    return "There is no preset " + std::to_string(O.Preset) + ": presets are 1 to " + std::to_string(PresetCount) + ".";
  if (O.Preset != 0 && !O.Effect.empty()) return "Give a preset or an effect, not both.";
  if (!O.Route.empty() && O.FixedCamera) return "Give a route or the fixed camera, not both.";
  return "";
}
