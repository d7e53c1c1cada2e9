#!/usr/bin/env bash
# Runs the real program on an Xvfb display of its own and drives it as a user would:
# keys and clicks with xdotool, screenshots with ImageMagick. Checks that the picture is not
# black, that the camera keys and a preset change it, that the Play button goes to "wait..."
# and back, that Clear ends an effect, that F12 saves the window's picture, that F11 toggles
# full screen, that Load... restores what Save... kept, that F4 writes the built-in route, and
# that the program closes cleanly.
# Usage: run_program.sh <sparkfall executable> <folder for the screenshots> <default route file>
#                       <close_window helper>
set -euo pipefail
exe=$1 shots=$2 route=$3 close_window=$4
mkdir -p "$shots"
work=$(mktemp -d)
cp "$exe" "$work/sparkfall"  # the program writes Route.txt beside itself

xvfb= app=
log="$shots/program.log"

source "$(dirname "$0")/xvfb.sh"  # fail, start_own_display, stop_program_and_display
trap 'stop_program_and_display; rm -rf "$work"' EXIT
start_own_display || fail "no Xvfb display could be reached"

shot() { import -window root "$shots/$1.png"; }
# Pixels that differ between two screenshots (a small fuzz ignores the turning marker's dither).
differ() { compare -metric AE -fuzz 3% "$shots/$1.png" "$shots/$2.png" null: 2>&1 || true; }
crop_differ() {
  convert "$shots/$1.png" -crop "$3" "$work/a.png"
  convert "$shots/$2.png" -crop "$3" "$work/b.png"
  compare -metric AE -fuzz 3% "$work/a.png" "$work/b.png" null: 2>&1 || true
}
brightness() { convert "$shots/$1.png" -format "%[fx:mean]" info:; }

"$work/sparkfall" >"$log" 2>&1 &
app=$!
# The id of the window whose title matches $1, waited for up to 30 s; fails naming $2.
wait_window() {
  local id=
  for _ in $(seq 150); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return; }
    kill -0 "$app" 2>/dev/null || fail "the program ended before its $2 appeared"
    sleep 0.2
  done
  fail "the $2 did not appear"
}
main=$(wait_window "^Sparkfall  -  " "main window")
# The settings window opens after the main one: a slow (sanitized) start may not have it yet.
settings=$(wait_window "^Effect settings$" "settings window")
# Software rendering on a busy machine can take a while for the first frames: poll.
lit=0
for _ in $(seq 15); do
  sleep 1
  shot 01-start
  awk "BEGIN { exit !($(brightness 01-start) > 0.05) }" && { lit=1; break; }
done
[ "$lit" -eq 1 ] || fail "the first picture is black"
sleep 1
shot 01-start

# The arrow keys fly the camera: the picture and the read-out change.
xdotool windowfocus --sync "$main"
xdotool keydown Up; sleep 1.5; xdotool keyup Up; sleep 0.5
shot 02-moved
[ "$(differ 01-start 02-moved)" -gt 20000 ] || fail "the up arrow did not move the camera"

# C switches to the fixed camera, which shows the model of the user camera.
xdotool key c; sleep 1
shot 03-fixed
[ "$(differ 02-moved 03-fixed)" -gt 20000 ] || fail "C did not switch the camera"
xdotool key c

# F1 opens the help panel at the bottom left.
xdotool key F1; sleep 0.7
shot 04-help
xdotool key F1

# A preset: explosion 2 from the demonstration group of the settings window.
eval "$(xdotool getwindowgeometry --shell "$settings")"
sx=$X sy=$Y
button="100x22+$((sx + 50))+$((sy + 391))"
sleep 0.5
shot 05-before-preset
xdotool mousemove $((sx + 5 + 6 + 18 + 8)) $((sy + 422 + 19 + 11)) click 1
sleep 1.2
shot 06-particles
[ "$(differ 05-before-preset 06-particles)" -gt 2000 ] || fail "the preset drew no particles"
[ "$(crop_differ 05-before-preset 06-particles "$button")" -gt 20 ] || fail "the Play button did not change"
sleep 5  # a five-second life, then the purge
back=0
for _ in $(seq 15); do
  sleep 1
  shot 07-completed
  [ "$(crop_differ 05-before-preset 07-completed "$button")" -lt 20 ] && { back=1; break; }
done
[ "$back" -eq 1 ] || fail "the Play button did not return to Play"

# --- Clear, screenshot, full screen, saved effects ---
# Polls: takes screenshot $1 until the condition $2 holds, for up to $3 half-seconds.
until_shot() {
  for _ in $(seq "$3"); do
    sleep 0.5
    shot "$1"
    eval "$2" && return 0
  done
  return 1
}
# Clear during "wait...": explosion 2 again, then Delete in the main window while the button
# reads "wait...": the particles go at once and the button reads "Play" again.
xdotool mousemove $((sx + 5 + 6 + 18 + 8)) $((sy + 422 + 19 + 11)) click 1
until_shot 10-waiting '[ "$(crop_differ 05-before-preset 10-waiting "$button")" -gt 20 ]' 20 \
  || fail "the preset did not start"
until_shot 10-waiting '[ "$(differ 05-before-preset 10-waiting)" -gt 2000 ]' 10 || fail "no particles to clear"
xdotool windowfocus --sync "$main"
xdotool key Delete
until_shot 11-cleared '[ "$(crop_differ 05-before-preset 11-cleared "$button")" -lt 20 ]' 6 \
  || fail "Clear did not bring back Play"
eval "$(xdotool getwindowgeometry --shell "$main")"
[ "$(crop_differ 05-before-preset 11-cleared "800x600+$X+$Y")" -lt 1000 ] || fail "Clear left particles in the picture"

# F12 writes the window's picture beside the program and says so at the bottom of the window.
eval "$(xdotool getwindowgeometry --shell "$main")"
# The notice's place, above the read-out line (whose figures change from frame to frame).
mx=$X my=$Y notice="500x30+$((mx + 150))+$((my + 542))"
shot 12-before-f12
xdotool key F12
png=
for _ in $(seq 40); do
  png=$(ls "$work"/Screenshot*.png 2>/dev/null | head -1 || true)
  [ -n "$png" ] && break
  sleep 0.25
done
[ -n "$png" ] || fail "F12 wrote no screenshot"
cp "$png" "$shots/12-f12.png"
until_shot 12-notice '[ "$(crop_differ 12-before-f12 12-notice "$notice")" -gt 200 ]' 6 \
  || fail "no notice of the screenshot"
until_shot 13-faded '[ "$(crop_differ 12-before-f12 13-faded "$notice")" -lt 20 ]' 16 || fail "the notice did not fade"
import -window "$main" "$shots/13-window.png"
[ "$(identify -format %wx%h "$png")" = "$(identify -format %wx%h "$shots/13-window.png")" ] \
  || fail "the screenshot is not the size of the window"
# The same picture but for the frame time's digits.
[ "$(differ 12-f12 13-window)" -lt 2400 ] || fail "the screenshot does not show the window's picture"

# F11: full screen and back; the settings window stays on top and answers clicks.
# Polls the main window's place until it reads $1 (left,top,widthxheight).
until_main_at() {
  for _ in $(seq 20); do
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$main")"
    [ "$X,$Y,${WIDTH}x$HEIGHT" = "$1" ] && return 0
  done
  return 1
}
xdotool key F11
until_main_at "0,0,$(xdotool getdisplaygeometry | tr ' ' x)" || fail "F11 did not fill the screen"
sleep 1.5
shot 14-fullscreen
eval "$(xdotool getwindowgeometry --shell "$settings")"
fx=$X fy=$Y
import -window "$settings" "$shots/14-settings.png"
convert "$shots/14-fullscreen.png" -crop "200x580+$fx+$fy" +repage "$work/c.png"
[ "$(compare -metric AE -fuzz 3% "$work/c.png" "$shots/14-settings.png" null: 2>&1 || true)" -lt 200 ] \
  || fail "the settings window is hidden in full screen"
xdotool mousemove $((fx + 5 + 6 + 8)) $((fy + 422 + 19 + 11)) click 1
until_shot 15-fullscreen-preset '[ "$(differ 14-fullscreen 15-fullscreen-preset)" -gt 2000 ]' 10 \
  || fail "the settings window did not answer in full screen"
xdotool windowfocus --sync "$main"
xdotool key Delete F11
until_main_at "$mx,$my,800x600" || fail "F11 did not bring the window back"
# Polls the settings window's place until it reads $1 (left,top).
until_settings_at() {
  for _ in $(seq 20); do
    eval "$(xdotool getwindowgeometry --shell "$settings")"
    [ "$X,$Y" = "$1" ] && return 0
    sleep 0.25
  done
  return 1
}
until_settings_at "$sx,$sy" || fail "the settings window did not return beside the main window"
# Moved, the main window takes the settings window along, as placed at start.
xdotool windowmove "$main" 60 80
until_main_at "60,80,800x600" || fail "the main window did not move"
until_settings_at "870,85" || fail "the settings window did not follow the main window"
xdotool windowmove "$main" "$mx" "$my"
until_settings_at "$sx,$sy" || fail "the settings window did not follow the main window back"

# Save..., a field changed, Load...: the fields as they were saved.
fields="190x200+$sx+$((sy + 60))"
sleep 1
shot 16-before-save
xdotool mousemove $((sx + 100)) $((sy + 560)) click 1
until_shot 16-save-dialog '[ "$(crop_differ 16-before-save 16-save-dialog "$fields")" -gt 200 ]' 10 \
  || fail "Save... opened no dialog"
xdotool windowfocus --sync "$settings"
xdotool type --delay 60 "mine"; sleep 1
xdotool mousemove $((sx + 42)) $((sy + 190)) click 1
for _ in $(seq 40); do [ -e "$work/Effects/mine.txt" ] && break; sleep 0.25; done
grep -q "^position_x = " "$work/Effects/mine.txt" || fail "Save... did not write the fields"
cp "$work/Effects/mine.txt" "$shots/mine.txt"
sleep 1
xdotool mousemove $((sx + 44)) $((sy + 79)) click 1; sleep 1
xdotool windowfocus --sync "$settings"
xdotool type --delay 60 "123"
until_shot 17-changed '[ "$(crop_differ 16-before-save 17-changed "$fields")" -gt 20 ]' 10 \
  || fail "the field did not change"
xdotool mousemove $((sx + 163)) $((sy + 560)) click 1
until_shot 18-load-dialog '[ "$(crop_differ 17-changed 18-load-dialog "$fields")" -gt 200 ]' 10 \
  || fail "Load... opened no dialog"
xdotool mousemove $((sx + 30)) $((sy + 27)) click 1; sleep 1
xdotool mousemove $((sx + 42)) $((sy + 194)) click 1
until_shot 18-loaded '[ "$(crop_differ 16-before-save 18-loaded "$fields")" -lt 20 ]' 10 \
  || fail "Load... did not restore the fields"
[ "$(crop_differ 12-before-f12 18-loaded "$notice")" -gt 200 ] || fail "no notice of the loaded effect"
# --- end of Clear, screenshot, full screen, saved effects ---

# F4 writes the built-in route beside the program and loads it; F5 flies it.
xdotool windowfocus --sync "$main"
xdotool key F4
for _ in $(seq 20); do [ -e "$work/Route.txt" ] && break; sleep 0.25; done
cmp -s "$work/Route.txt" "$route" || fail "Route.txt differs from the built-in route"
xdotool key F7 F5; sleep 0.3
shot 08-route-start
sleep 3
shot 09-route-flying
[ "$(differ 08-route-start 09-route-flying)" -gt 20000 ] || fail "F5 did not fly the camera"

# Closing the main window ends the program with exit code 0.
"$close_window" "$main"
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the program did not close with its window"
status=0
wait "$app" || status=$?
app=
[ "$status" -eq 0 ] || fail "the program exited with $status"
echo "program ran, answered, and closed cleanly; screenshots in $shots"
