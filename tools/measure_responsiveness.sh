#!/usr/bin/env bash
# How the real program answers while it plays big explosions, on a quiet machine and beside
# two CPU-bound programs of the same session (nice 0). Starts the program on an Xvfb display
# of its own with the software renderer and drives it with xdotool; for each explosion it
# prints the seconds from Play to the first frame with particles (from the program's log), the
# F1 key-to-picture latency (median and worst of six presses: from the key sent to the end of
# the swap of the first frame with the help panel shown or gone, as the program logs it), and
# the frames and ticks per second the program's own read-out reported while they lay on the
# floor.
# Usage: tools/measure_responsiveness.sh <sparkfall executable> [particle counts...]
set -euo pipefail
exe=$1
shift
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(100000 1000000)

work=$(mktemp -d)
cp "$exe" "$work/sparkfall"
xvfb= app= hogs=()
stop_hogs() { for h in "${hogs[@]}"; do kill "$h" 2>/dev/null || true; done; hogs=(); }
log="$work/program.log"
source "$(dirname "$0")/../tests/app/xvfb.sh"  # the shared display helpers
cleanup() {
  stop_hogs
  if [ -n "$app" ]; then  # time to close as from its window, then no more
    kill "$app" 2>/dev/null || true
    for _ in $(seq 30); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  fi
  stop_program_and_display KILL
  rm -rf "$work"
}
trap cleanup EXIT
start_own_display || fail "no Xvfb display could be reached"
export SPARKFALL_LOG_READOUT=1

"$work/sparkfall" >"$log" 2>&1 &
app=$!
main=$(find_window "^Sparkfall  -  ") || fail "the main window did not appear"
settings=$(find_window "^Effect settings$") || fail "the settings window did not appear"
sleep 3
eval "$(xdotool getwindowgeometry --shell "$settings")"
sx=$X sy=$Y

# The steady clock the program's log uses.
monotonic() { python3 -c 'import time; print(time.monotonic())'; }
elapsed() { awk "BEGIN { printf \"%.2f\", $2 - $1 }"; }
# The program's time of the first frame after line $1 of its log whose help panel state is $2
# (1 shown, 0 hidden); empty while there is none.
help_frame() {
  tail -n +"$1" "$log" | grep 'read-out at' | awk -v want="$2" '{ if ((index($0, "(help shown)") > 0) == want) { print; exit } }' |
    sed 's/.*read-out at \([0-9.]*\) s.*/\1/'
}
# Typed into the settings window's field at (x, y): select all, then the value.
set_field() {
  xdotool mousemove $((sx + $1)) $((sy + $2)) click 1
  # The click asks for the keyboard; on a busy machine it may come late without this.
  xdotool windowfocus --sync "$settings"
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 40 "$3"
  sleep 0.5
}
click_play() { xdotool mousemove $((sx + 100)) $((sy + 402)) click 1; }
# The mean of field $1 (fps: 1, ticks: 3) over the read-out lines logged from line $2 on.
readout_mean() {
  tail -n +"$2" "$log" | grep 'read-out at' | sed 's/.*s: //' |
    awk -v f="$1" '{ s += $f; n++ } END { if (n) printf "%.0f", s / n; else printf "-" }'
}
lines() { wc -l <"$log"; }

xdotool windowfocus --sync "$main"
xdotool key Escape  # the advertisement panel
# A life long enough to watch them lie on the floor, and to end well after the window the
# rates are read in: a faster tick reaches the fade (when every particle wakes) sooner.
set_field 50 261 20000
printf '%-10s %-6s %10s %14s %12s %14s %12s %s\n' count load first_s F1_median_s F1_worst_s empty_fps fps ticks/s
for load in quiet busy; do
  if [ "$load" = busy ]; then
    for _ in 1 2; do (while :; do :; done) & hogs+=($!); done
  fi
  sleep 3
  mark=$(lines)
  sleep 3
  empty_fps=$(readout_mean 1 "$mark")
  for count in "${counts[@]}"; do
    set_field 140 215 "$count"
    xdotool windowfocus --sync "$main"
    mark=$(lines)
    start=$(monotonic)
    click_play
    first=-
    # The program logs its read-out (on its own steady clock) in the frame particles appear.
    for _ in $(seq 600); do
      shown=$(tail -n +"$mark" "$log" | grep 'read-out at' | grep -v ' 0 particles' | head -1 |
        sed 's/.*read-out at \([0-9.]*\) s.*/\1/' || true)
      [ -n "$shown" ] && { first=$(elapsed "$start" "$shown"); break; }
      sleep 0.1
    done
    sleep 1
    xdotool windowfocus --sync "$main"
    latencies=()
    shown=0
    for _ in $(seq 6); do
      shown=$((1 - shown))
      mark=$(lines)
      pressed=$(monotonic)
      xdotool key F1
      at=
      for _ in $(seq 100); do
        at=$(help_frame "$mark" "$shown")
        [ -n "$at" ] && break
        sleep 0.05
      done
      latencies+=("$([ -n "$at" ] && elapsed "$pressed" "$at" || echo 99)")
      sleep 0.3
    done
    sleep 4  # landed
    mark=$(lines)
    sleep 4
    fps=$(readout_mean 1 "$mark")
    ticks=$(readout_mean 3 "$mark")
    sorted=$(printf '%s\n' "${latencies[@]}" | sort -g)
    median=$(echo "$sorted" | awk '{ v[NR] = $1 } END { printf "%.2f", (v[int((NR + 1) / 2)] + v[int(NR / 2) + 1]) / 2 }')
    worst=$(echo "$sorted" | tail -1)
    printf '%-10s %-6s %10s %14s %12s %14s %12s %s\n' "$count" "$load" "$first" "$median" "$worst" "$empty_fps" "$fps" "$ticks"
    # Until they have faded and the read-out counts none.
    for _ in $(seq 60); do
      tail -1 "$log" | grep -q ' 0 particles' && break
      sleep 0.5
    done
  done
  stop_hogs
done
grep -m1 'tick threads' "$log" || true
