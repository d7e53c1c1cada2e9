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

// The closing line: frames, size, particles, time, speed and how the time split, waited for and
// in processor time: "Recorded 60 frames (640x360, 30 fps, up to 1000 particles) in 7.9 s,
// 7.57 frames/s: physics 0.1 s (1%; processor 0.1 s, 1%), drawing ..., encoding ..."
std::string RecordSummary(const TRecordOptions& Options, const TRecordResult& Result);
