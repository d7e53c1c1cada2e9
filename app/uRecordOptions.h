// What a recording is asked to make, and the checks that apply before anything is opened: the
// picture's size, the frame rate, the length and the quality. Plain data and logic, shared by
// the command line and the recorder.
#pragma once

#include <string>

struct TRecordOptions {
  std::string Out;            // ".mp4" file, or a folder for PNG frames; "": no recording
  int Preset = 0;             // 1..10, 0 for none
  std::string Effect;         // a saved effect's name, "" for none
  std::string EffectsFolder;  // where saved effects are looked up, ending in '/'
  std::string Route;          // the route file the camera follows, "" for none
  bool FixedCamera = false;   // the fixed observer instead of the user camera's start
  double Seconds = 10;
  int Width = 1280, Height = 720;
  int Fps = 30;
  int Crf = 18;               // H.264 constant rate factor: 18 keeps single-pixel sparks sharp
};

// Bounds of what can be asked. A side of MaxRecordSide keeps a frame's pixels (and the
// encoder's) within a few hundred megabytes.
constexpr int MinRecordSide = 16, MaxRecordSide = 8192;
constexpr int MaxRecordFps = 240;
constexpr double MaxRecordSeconds = 24 * 3600;
constexpr int MaxRecordCrf = 51;

// Each names what is wrong as a phrase ("" when the value is fine): "both even",
// "16 to 8192 pixels each", ...
std::string RecordSizeProblem(int Width, int Height);
std::string RecordFpsProblem(int Fps);
std::string RecordSecondsProblem(double Seconds);
std::string RecordCrfProblem(int Crf);
// The text First..Last as a whole number in Value: digits with an optional '-', nothing
// before or after; false for anything else, or a number beyond int.
bool WholeNumber(const char* First, const char* Last, int& Value);
// "640x360" into Width and Height; false (both unchanged) for anything else.
bool ParseRecordSize(const std::string& Text, int& Width, int& Height);

// Why Options cannot be recorded, as a sentence ("" when they can): any of the problems
// above, a preset outside 1..10, both a preset and an effect, a route together with the fixed
// camera, no output. Looks at no file.
std::string RecordOptionsProblem(const TRecordOptions& Options);
