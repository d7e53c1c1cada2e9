// Frame timing: how long DrawScene took, from the camera placement to the last read-out (the
// buffer swap is left out). The read-out shows FrameTime.
#pragma once

extern bool HrpcAvailable;  // a high-resolution counter exists
extern double FrameTime;    // milliseconds of the last measured frame, 0 until measured

void HrpcInit();
void HrpcStart();
void HrpcStop();
