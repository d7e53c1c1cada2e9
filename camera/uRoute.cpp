#include "camera/uRoute.h"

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
  for (double v : {Src.X, Src.Y, Src.Z, Dst.X, Dst.Y, Dst.Z, AngH, AngV}) {
    line += ';';
    line += FormatOneDecimal(v);
  }
  return line;
}

double RouteApproach(double m, double t) {
  if (m + RouteStep < t) return m + RouteStep;
  if (m - RouteStep > t) return m - RouteStep;
  return t;
}
