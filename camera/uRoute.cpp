/*
 * Reads and writes checkpoint lines one ';' field at a time, picks which markers to draw, and
 * steps playback velocities toward their targets.
 */
#include "camera/uRoute.h"

#include <algorithm>
#include <numeric>

#include "core/Support.h"

namespace {
double NextNumber(std::string& Line) { return StrToFloat(FixDecimalSeparator(NextToken(Line))); }

TVertex NextVertex(std::string& Line) {
  TVertex v;
  v.X = NextNumber(Line);
  v.Y = NextNumber(Line);
  v.Z = NextNumber(Line);
  return v;
}
}  // namespace

// Fields are taken in order from the front of Line. The first non-numeric number field throws from
// StrToFloat and abandons the record.
TRteInfo ParseRouteLine(std::string Line) {
  TRteInfo info;
  info.Name = NextToken(Line);
  if (info.Name.size() > MaxRouteLabel) info.Name.resize(MaxRouteLabel);
  info.Src = NextVertex(Line);
  info.Dst = NextVertex(Line);
  info.AngH = NextNumber(Line);
  info.AngV = NextNumber(Line);
  return info;
}

std::string FormatRouteLine(int Number, TVertex Src, TVertex Dst, double AngH, double AngV) {
  std::string line = std::to_string(Number);
  // Example: Number 3 with every value 1 gives "3;1.0;1.0;1.0;1.0;1.0;1.0;1.0;1.0".
  for (double v : {Src.X, Src.Y, Src.Z, Dst.X, Dst.Y, Dst.Z, AngH, AngV}) {
    line += ';';
    line += FormatOneDecimal(v);
  }
  return line;
}

std::vector<size_t> RouteMarkersShown(const std::vector<TRteInfo>& Route, TVertex Eye,
                                      size_t Current) {
  std::vector<size_t> shown(Route.size());
  std::iota(shown.begin(), shown.end(), size_t{0});
  if (shown.size() <= MaxRouteMarkers) return shown;
  auto distance = [&](size_t i) {
    const TVertex p = Route[i].Src;
    // Squared distance is enough for ordering and needs no square root.
    return (p.X - Eye.X) * (p.X - Eye.X) + (p.Y - Eye.Y) * (p.Y - Eye.Y) +
           (p.Z - Eye.Z) * (p.Z - Eye.Z);
  };
  // The current checkpoint counts as the nearest of all; ties go to the earlier one.
  auto nearer = [&](size_t a, size_t b) {
    if ((a == Current) != (b == Current)) return a == Current;
    const double da = distance(a), db = distance(b);
    return da < db || (da == db && a < b);
  };
  // Partitions so that the first MaxRouteMarkers entries are the nearest under nearer. Current
  // ranks before all others, so it is always kept when it is an index of Route.
  std::nth_element(shown.begin(), shown.begin() + MaxRouteMarkers - 1, shown.end(), nearer);
  shown.resize(MaxRouteMarkers);
  // nth_element leaves the kept entries unordered; sorting restores route order.
  std::sort(shown.begin(), shown.end());
  return shown;
}

double RouteApproach(double m, double t) {
  // Example: m 0, t 0.12 gives 0.05, then 0.1. The third call is within one step and returns t
  // exactly, so there is no overshoot.
  if (m + RouteStep < t) return m + RouteStep;
  if (m - RouteStep > t) return m - RouteStep;
  return t;
}
