// Offline recording: the room rendered without a window or a display, frame after frame on a
// fixed tick schedule (app/uFrameSchedule.h), every live particle drawn, with the window's
// own drawing code. The same options give the same frames on any machine: the effect's
// random draws start from a fixed seed and nothing depends on the wall clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/uProgress.h"
#include "app/uRecordOptions.h"

class TFrameSink;

// The effect's random draws start here on every run.
constexpr uint64_t RecordSeed = 1;

// Sets SDL up as a recording runs it: the offscreen driver, whatever the environment asks for
// (a recording never shows a window), and no signal handlers of SDL's own.
void UseRecordingVideo();

// Input the user has to correct: what() is the one line to show.
class ERecordInput : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Seconds spent on one part of the work: waited for, and processor time of the whole process
// (every thread: the stepping helpers, the renderer's, the encoder's) meanwhile.
struct TStageTime {
  double Wall = 0;
  double Cpu = 0;
};
struct TRecordTimes {
  TStageTime Physics;  // simulation ticks and camera moves
  TStageTime Drawing;  // drawing the frame and reading its pixels back
  TStageTime Output;   // converting, encoding and writing
};

struct TRecordResult {
  int64_t Frames = 0;     // frames handed to the sink
  bool Stopped = false;   // StopRequested ended the run early
  TRecordTimes Times;
  double Elapsed = 0;     // seconds of wall time
  size_t MostParticles = 0;  // the most live particles a frame showed
};

struct TRecordHooks {
  std::function<bool()> StopRequested;              // asked after each frame
  std::function<void(const TProgress&)> Progress;   // after each frame
};

class TRecorder {
 public:
  // Opens a hidden OpenGL context of Width x Height (SDL's offscreen driver, so no display is
  // needed), builds the room and the scene, and readies the effect and the camera. Throws
  // ERecordInput for options RecordOptionsProblem refuses, an unknown or bad saved effect, a
  // route that cannot be read; std::runtime_error when no OpenGL context can be had.
  explicit TRecorder(const TRecordOptions& Options);
  ~TRecorder();
  TRecorder(const TRecorder&) = delete;
  TRecorder& operator=(const TRecorder&) = delete;

  int64_t FrameTotal() const;
  // The OpenGL renderer drawing the frames ("llvmpipe (LLVM 15.0.6, 256 bits)").
  std::string Renderer() const;
  // Plays the effect from its start and hands every frame to Sink, finishing it at the end or
  // after the frame during which StopRequested became true. What Sink throws goes to the
  // caller, with the sink unfinished. Once per recorder.
  TRecordResult Run(TFrameSink& Sink, const TRecordHooks& Hooks);

 private:
  struct TState;
  std::unique_ptr<TState> F;
};
