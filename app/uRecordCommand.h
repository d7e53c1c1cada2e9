// "sparkfall --record OUT": a recording run from the command line, as a long job should look.
// A progress bar redrawn in place on a terminal (plain lines when standard error is a file or
// a pipe); Ctrl+C or SIGTERM stops after the frame being made and still finishes a playable
// file of what was rendered; bad input gets one line on standard error and touches nothing.
#pragma once

#include "app/uRecord.h"

// Exit statuses: success, a failure while recording (nothing left under OUT), input to correct
// (nothing touched); a run stopped by a signal ends with 128 + the signal's number.
constexpr int RecordOk = 0, RecordFailed = 1, RecordBadInput = 2;

// Records as Options ask and returns the exit status.
int RunRecordCommand(const TRecordOptions& Options);

// The closing line: frames, size, time, speed and how the time split.
// "Recorded 60 frames (640x360, 30 fps) in 12.3 s, 4.9 frames/s: physics 1.0 s (8%), ..."
std::string RecordSummary(const TRecordOptions& Options, const TRecordResult& Result);
