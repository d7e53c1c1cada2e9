#!/usr/bin/env bash
# Started with no display, the program says so in its own words and nothing else: no
# complaint of a library it tried on the way (Wayland's about XDG_RUNTIME_DIR, udev's).
#   no_display.sh SPARKFALL
set -u
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER timeout 60 "$1" 2>&1)
rc=$?
expected="INFO: video driver (none): x11 not available
INFO: Error: Unable to get a device context."
if [ $rc -ne 1 ] || [ "$out" != "$expected" ]; then
  echo "exit status $rc, output:"
  echo "$out"
  exit 1
fi
