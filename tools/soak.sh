#!/usr/bin/env bash
# Memory over a long run: starts the program on an Xvfb display of its own and cycles its
# features for SECONDS, as a user would, with xdotool: a demonstration preset (all ten in
# turn), flying, both cameras, the lights, wire frame, the help panel, the built-in route
# loaded, shown and flown, a checkpoint added (the route file is started afresh every 50
# cycles), a screenshot every 5th cycle, full screen every 7th, pause, the wheel, Clear.
# Every 30 s it appends "seconds resident_kB threads fds" to OUT/rss.txt.
# Usage: tools/soak.sh <sparkfall executable> <seconds> <out folder>
set -euo pipefail
exe=$1 seconds=$2 out=$3
mkdir -p "$out"
work=$(mktemp -d)
cp "$exe" "$work/sparkfall"
xvfb= app=
log="$out/program.log"
source "$(dirname "$0")/../tests/app/xvfb.sh"  # the shared display helpers
trap 'stop_program_and_display; rm -rf "$work"' EXIT
start_own_display || fail "no Xvfb display could be reached"

ulimit -c unlimited  # a crash leaves its core in the out folder
(cd "$work" && exec ./sparkfall) >"$log" 2>&1 &
app=$!
main=$(find_window "^Sparkfall  -  ") || fail "the main window did not appear"
settings=$(find_window "^Effect settings$") || fail "the settings window did not appear"
eval "$(xdotool getwindowgeometry --shell "$settings")"
sx=$X sy=$Y

start=$(date +%s)
sample() {
  echo "$(($(date +%s) - start)) $(awk '/VmRSS/ {print $2}' "/proc/$app/status") \
$(ls "/proc/$app/task" | wc -l) $(ls "/proc/$app/fd" | wc -l)" >>"$out/rss.txt"
}
echo "# seconds resident_kB threads fds" >"$out/rss.txt"
sample
next=$((start + 30)) cycle=0
while [ $(($(date +%s) - start)) -lt "$seconds" ]; do
  if ! kill -0 "$app" 2>/dev/null; then
    status=0
    wait "$app" || status=$?
    app=
    mv "$work"/core* "$out"/ 2>/dev/null || true
    echo "the program ended after $cycle cycles, status $status" >&2
    exit 1
  fi
  cycle=$((cycle + 1))
  preset=$((cycle % 10 + 1))
  xdotool mousemove $((sx + 5 + 6 + 18 * (preset - 1) + 8)) $((sy + 422 + 19 + 11)) click 1
  sleep 2
  xdotool windowfocus --sync "$main"
  xdotool keydown Up; sleep 0.7; xdotool keyup Up
  xdotool key c; sleep 0.5; xdotool key c
  xdotool key k l w; sleep 0.5; xdotool key k l w
  xdotool key F1; sleep 0.5; xdotool key F1
  xdotool key F4 F7 F5; sleep 1.5; xdotool key F5 F7
  xdotool key F8
  if [ $((cycle % 5)) -eq 0 ]; then xdotool key F12; sleep 0.5; fi
  if [ $((cycle % 7)) -eq 0 ]; then xdotool key F11; sleep 1; xdotool key F11; fi
  xdotool key p; sleep 0.3; xdotool key p
  xdotool mousemove $((sx - 300)) $((sy + 300)) click 4 click 5
  sleep 2
  xdotool key Delete
  if [ $((cycle % 50)) -eq 0 ]; then rm -f "$work/Route.txt"; fi
  rm -f "$work"/Screenshot*.png
  if [ "$(date +%s)" -ge "$next" ]; then sample; next=$((next + 30)); fi
done
sample
echo "$cycle cycles in $seconds s; samples in $out/rss.txt"
