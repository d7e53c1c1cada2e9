/*
 * Formats the progress of a recording: the rate and the time left are derived from TProgress, and
 * the bar and the plain line both build on one shared counts text.
 */
#include "app/uProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::string FormatClock(double Seconds) {
  if (!std::isfinite(Seconds) || Seconds < 0) return "--:--";
  // Rounds to whole seconds first, so 59.6 gives "1:00" and 3723 gives "1:02:03".
  const auto whole = static_cast<int64_t>(std::llround(Seconds));
  const int64_t h = whole / 3600, m = whole / 60 % 60, s = whole % 60;
  char text[48];
  if (h > 0)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(h), static_cast<long long>(m),
                  static_cast<long long>(s));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(m), static_cast<long long>(s));
  return text;
}

double FramesPerSecond(const TProgress& P) {
  return P.Done > 0 && P.Elapsed > 0 ? static_cast<double>(P.Done) / P.Elapsed : 0;
}

double SecondsLeft(const TProgress& P) {
  const double fps = FramesPerSecond(P);
  // Never negative: Done beyond Total counts as none left, and -1 makes FormatClock print "--:--".
  return fps > 0 ? static_cast<double>(std::max<int64_t>(P.Total - P.Done, 0)) / fps : -1;
}

namespace {
std::string Counts(const TProgress& P, const char* Separator) {
  char text[128];
  std::snprintf(text, sizeof text, "%lld/%lld frames%s%.1f fps%s%s left", static_cast<long long>(P.Done),
                static_cast<long long>(P.Total), Separator, FramesPerSecond(P), Separator,
                FormatClock(SecondsLeft(P)).c_str());
  return text;
}
}  // namespace

std::string ProgressBar(const TProgress& P, int BarWidth) {
  const double part = P.Total > 0 ? std::clamp(static_cast<double>(P.Done) / P.Total, 0.0, 1.0) : 0;
  // Truncates, so a cell fills only when it is wholly reached: 30 of 60 frames in 20 cells gives
  // 10.
  const int filled = static_cast<int>(part * BarWidth);
  std::string bar = "[";
  bar.append(filled, '#').append(BarWidth - filled, '-');
  return bar + "]  " + Counts(P, "   ");
}

std::string ProgressLine(const TProgress& P) {
  // An integer percentage rounded down: 1 of 3 gives 33.
  const int percent = P.Total > 0 ? static_cast<int>(100 * P.Done / P.Total) : 0;
  std::string counts = Counts(P, ", ");
  // The percentage goes in before the first comma, right after "frames".
  const size_t cut = counts.find(',');
  return counts.insert(cut, " (" + std::to_string(percent) + "%)");
}
