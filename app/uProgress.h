// What a long recording tells the user while it runs: a bar redrawn in place on a terminal,
// plain lines (one per call) where the output goes to a file or a pipe.
#pragma once

#include <cstdint>
#include <string>

struct TProgress {
  int64_t Done = 0;      // frames finished
  int64_t Total = 0;     // frames asked for
  double Elapsed = 0;    // seconds since the first frame was started
};

// "1:05" (minutes and seconds) or "1:02:03" under an hour or over; "--:--" when Seconds is
// not a finite number of at least 0.
std::string FormatClock(double Seconds);
// Frames a second so far, 0 before a frame is done or any time has passed.
double FramesPerSecond(const TProgress& P);
// Time left at the speed so far; negative when it cannot be told yet.
double SecondsLeft(const TProgress& P);
// "[########----------]  30/60 frames   4.8 fps   0:06 left", the bar BarWidth cells wide.
std::string ProgressBar(const TProgress& P, int BarWidth);
// "30/60 frames (50%), 4.8 fps, 0:06 left"
std::string ProgressLine(const TProgress& P);
