#!/usr/bin/env bash
# The recording from the command line, with no display: a clip ffprobe reads as H.264 of the
# asked frame count, refusals (exit 2) that leave the folder as it was, and a SIGINT in the
# middle that still leaves a playable clip and a non-zero exit.
# Usage: record_command.sh <sparkfall executable>
set -uo pipefail
exe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
unset DISPLAY WAYLAND_DISPLAY
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

frames_of() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }

# A clip: one second at 30 frames a second.
"$exe" --record clip.mp4 --preset 2 --seconds 1 --size 96x64 2>log.txt || fail "recording failed: $(cat log.txt)"
codec=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,pix_fmt,width,height -of csv=p=0 clip.mp4)
[ "$codec" = "h264,96,64,yuv420p" ] || fail "stream is '$codec'"
[ "$(frames_of clip.mp4)" = 30 ] || fail "clip has $(frames_of clip.mp4) frames, not 30"
grep -q "^Recorded 30 frames" log.txt || fail "no summary line: $(cat log.txt)"
ls -A | grep -q recording && fail "a temporary file was left: $(ls -A)"

# Refusals: one line, exit 2, and the folder (with an older clip in it) unchanged.
cp clip.mp4 old.mp4
before=$(ls -A; md5sum old.mp4)
while IFS='|' read -r why args; do
  # shellcheck disable=SC2086
  "$exe" --record old.mp4 $args >out.txt 2>err.txt
  status=$?
  rm -f out.txt
  [ $status = 2 ] || fail "$why: exit $status, not 2"
  # One line naming the problem, and for a command line that does not read, the usage hint.
  head -1 err.txt | grep -q '^sparkfall: ' || fail "$why: no message: $(cat err.txt)"
  { [ "$(wc -l <err.txt)" = 1 ] || { [ "$(wc -l <err.txt)" = 2 ] && tail -1 err.txt | grep -q -- --help; }; } ||
    fail "$why: more than the message: $(cat err.txt)"
  rm -f err.txt
  [ "$(ls -A; md5sum old.mp4)" = "$before" ] || fail "$why: the folder changed: $(ls -A)"
done <<'CASES'
unknown preset|--preset 11
unknown effect|--effect NoSuchEffect
odd size|--size 97x64
huge size|--size 100000x100000
zero frame rate|--fps 0
missing route|--route no-such-route.txt
unknown camera|--camera above
CASES
for out in missing/clip.mp4 clip.avi missing/frames/; do
  "$exe" --record "$out" --seconds 1 --size 96x64 2>err.txt
  status=$?
  [ $status = 2 ] || fail "$out: exit $status, not 2"
  rm -f err.txt
  [ "$(ls -A; md5sum old.mp4)" = "$before" ] || fail "$out: the folder changed: $(ls -A)"
done

# SIGINT in the middle of a long run.
"$exe" --record stopped.mp4 --preset 2 --seconds 600 --size 96x64 2>stop.txt &
pid=$!
for _ in $(seq 100); do grep -q "frames" stop.txt 2>/dev/null && break; sleep 0.1; done
sleep 1
kill -INT $pid
wait $pid
status=$?
[ $status = 130 ] || fail "stopped run: exit $status, not 130"
n=$(frames_of stopped.mp4)
{ [ -n "$n" ] && [ "$n" -gt 0 ] && [ "$n" -lt 18000 ]; } || fail "stopped clip has '$n' frames"
ffmpeg -v error -i stopped.mp4 -f null - 2>decode.txt || fail "stopped clip does not play"
[ -s decode.txt ] && fail "stopped clip decodes with errors: $(cat decode.txt)"
grep -q "^Stopped after $n frames" stop.txt || fail "no stop summary: $(tail -2 stop.txt)"

exit $failed
