// Camera routes: the checkpoint record, the text form of one checkpoint line and the
// steering arithmetic of playback. The file access and the playback state live in cCamera.
//
// A line holds nine ';'-separated fields: name, eye X Y Z, look-at X Y Z, heading, tilt.
// Written with one decimal and '.'; read with blanks around fields ignored, ',' accepted as
// the decimal point and fields beyond the ninth ignored.
#pragma once

#include <string>

#include "core/uTypes.h"

struct TRteInfo {
  std::string Name;  // label over the checkpoint; the program writes the line number
  TVertex Src;       // eye position
  TVertex Dst;       // look-at point
  double AngH = 0;   // heading and tilt only orient the checkpoint's marker;
  double AngV = 0;   // playback steers by Src and Dst
};

// Reads one non-empty line. Throws EConvertError ("'<text>' is not a valid floating point
// value") on the first field that is not a number; a missing field reads as empty text.
TRteInfo ParseRouteLine(std::string Line);
// The line for checkpoint Number, without a line end.
std::string FormatRouteLine(int Number, TVertex Src, TVertex Dst, double AngH, double AngV);

constexpr double RouteStep = 0.05;        // largest change of a velocity component per tick
constexpr double RouteSpeed = 5;          // eye and look-at speed, units per tick
constexpr double RouteArrival = 100;      // a checkpoint counts as reached within this distance
constexpr double RouteMinEyeGap = 0.01;   // keeps the look-at ratio finite on arrival

// Moves a velocity component m toward its target t by at most RouteStep.
double RouteApproach(double m, double t);
