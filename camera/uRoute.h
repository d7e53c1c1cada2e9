// Camera routes: the checkpoint record, the text form of one checkpoint line and the
// steering arithmetic of playback. The file access and the playback state live in cCamera.
//
// A line holds nine ';'-separated fields: name, eye X Y Z, look-at X Y Z, heading, tilt.
// Written with one decimal and '.'; read with blanks around fields ignored, ',' accepted as
// the decimal point and fields beyond the ninth ignored.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/uTypes.h"

struct TRteInfo {
  std::string Name;  // label over the checkpoint; the program writes the line number
  TVertex Src;       // eye position
  TVertex Dst;       // look-at point
  double AngH = 0;   // heading and tilt only orient the checkpoint's marker;
  double AngV = 0;   // playback steers by Src and Dst
};

// Limits that keep a route file from costing the program unbounded memory or frames: a file
// larger than MaxRouteBytes or with more than MaxRoutePoints checkpoints is refused, a name
// keeps its first MaxRouteLabel characters (all a label over a marker can usefully show), and
// at most MaxRouteMarkers markers are drawn (a marker costs about a millisecond of software
// rendering, so a thousand took a second a frame).
constexpr size_t MaxRouteBytes = 1 << 20;
constexpr size_t MaxRoutePoints = 1000;
constexpr size_t MaxRouteLabel = 32;
constexpr size_t MaxRouteMarkers = 100;

// Reads one non-empty line. Throws EConvertError ("'<text>' is not a valid floating point
// value") on the first field that is not a number; a missing field reads as empty text. The
// name is cut to MaxRouteLabel characters.
TRteInfo ParseRouteLine(std::string Line);
// The line for checkpoint Number, without a line end.
std::string FormatRouteLine(int Number, TVertex Src, TVertex Dst, double AngH, double AngV);

constexpr double RouteStep = 0.05;        // largest change of a velocity component per tick
constexpr double RouteSpeed = 5;          // eye and look-at speed, units per tick
constexpr double RouteArrival = 100;      // a checkpoint counts as reached within this distance
constexpr double RouteMinEyeGap = 0.01;   // keeps the look-at ratio finite on arrival

// The checkpoints whose markers are drawn, in route order: all of them up to MaxRouteMarkers,
// else the MaxRouteMarkers nearest to Eye, always with Current (the one being approached)
// when it is a checkpoint of the route.
std::vector<size_t> RouteMarkersShown(const std::vector<TRteInfo>& Route, TVertex Eye,
                                      size_t Current);

// Moves a velocity component m toward its target t by at most RouteStep.
double RouteApproach(double m, double t);
