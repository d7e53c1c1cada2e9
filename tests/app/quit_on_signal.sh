#!/usr/bin/env bash
# SIGTERM and SIGINT end the real program in order, promptly, in every state: while it runs,
# and while an error box waits for a click (the box closes with it). The route file the box
# was about stays as it was, and no box is left behind.
# Usage: quit_on_signal.sh <sparkfall executable> <folder for the screenshots>
set -euo pipefail
exe=$1 shots=$2
mkdir -p "$shots"
work=$(mktemp -d)
cp "$exe" "$work/sparkfall"
xvfb= app=
log="$shots/program.log"
source "$(dirname "$0")/xvfb.sh"  # fail, start_own_display, stop_program_and_display
trap 'stop_program_and_display KILL; rm -rf "$work"' EXIT
start_own_display || fail "no Xvfb display could be reached"

# Starts the program and waits for its main window; sets $app and $main.
start_program() {
  # A script's background job starts with SIGINT ignored; a terminal's program does not.
  env --default-signal=INT "$work/sparkfall" >"$log" 2>&1 &
  app=$!
  main=
  for _ in $(seq 150); do
    main=$(xdotool search --name "^Sparkfall  -  " 2>/dev/null | head -1 || true)
    [ -n "$main" ] && break
    kill -0 "$app" 2>/dev/null || fail "the program ended before its window appeared"
    sleep 0.2
  done
  [ -n "$main" ] || fail "the main window did not appear"
  sleep 2  # the first frames
}
# Sends signal $1 and expects the program to end with status 0 within $2 tenths of a second.
end_with() {
  kill "-$1" "$app"
  for _ in $(seq "$2"); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null && fail "SIG$1 $3 did not end the program within $(($2 / 10)) s"
  local status=0
  wait "$app" || status=$?
  app=
  [ "$status" -eq 0 ] || fail "SIG$1 $3: the program exited with $status"
}

# Idle, SIGINT as from Ctrl+C.
start_program
end_with INT 20 "while idle"

# A route file that is no route: F8 refuses it in an error box, which then waits.
head -c 4096 /dev/urandom >"$work/Route.txt"
printf 'x' | dd of="$work/Route.txt" conv=notrunc status=none  # no empty first line
cp "$work/Route.txt" "$work/Route.before"
start_program
xdotool windowfocus --sync "$main" key F8
box=
for _ in $(seq 50); do
  box=$(ps --ppid "$app" -o pid= | head -1 | tr -d ' ' || true)
  [ -n "$box" ] && break
  sleep 0.2
done
[ -n "$box" ] || fail "F8 on a file that is no route showed no error box"
sleep 1
import -window root "$shots/box-open.png"
end_with TERM 20 "with an error box open"
kill -0 "$box" 2>/dev/null && fail "the error box outlived the program"
cmp -s "$work/Route.txt" "$work/Route.before" || fail "the refused route file was changed"
echo "SIGINT and SIGTERM ended the program, also with a box open; screenshot in $shots"
