# Sourced by the scripts that run the real program on an Xvfb display of their own. Sets
# $xvfb to the server's process and $DISPLAY once start_xvfb succeeds.

# Ends the script with a failure, showing the end of the program's output ($log).
fail() {
  echo "FAIL: $*" >&2
  [ -s "${log:-}" ] && { echo "--- the program printed:" >&2; tail -20 "$log" >&2; }
  exit 1
}

# The id of the first window whose title matches $1, waited for up to 30 s; false if none.
find_window() {
  local id
  for _ in $(seq 150); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}

# A display number nobody serves: no lock or socket file of it here, and no socket of it in
# the abstract namespace, which the containers of this machine share. A server of another
# container there would take this one's clients, so a number Xvfb would pick itself is not
# enough.
free_display() {
  local n
  for _ in $(seq 50); do
    n=$((200 + RANDOM % 1000))
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null && continue
    echo "$n"
    return
  done
  echo $((200 + RANDOM % 1000))
}

# Starts Xvfb on display $1 and succeeds once a client can reach it. Without -noreset the
# server resets whenever its last client leaves, and a client that connects during the reset
# is turned away (3 in 1000 here, on a busy machine): the program, started just after the
# readiness check left, then found no X server and fell back to drawing into memory.
start_xvfb() {
  Xvfb ":$1" -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb=$!
  DISPLAY=":$1"
  for _ in $(seq 40); do
    kill -0 "$xvfb" 2>/dev/null || break
    DISPLAY=$DISPLAY xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.25
  done
  kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true; xvfb=
  return 1
}

# Ends the program ($app) with signal $1 (TERM unless given) and the display ($xvfb), either
# of which may be gone already: for an exit trap, where set -e still holds, so no step may
# stop the rest.
stop_program_and_display() {
  if [ -n "${app:-}" ]; then kill -"${1:-TERM}" "$app" 2>/dev/null || true; fi
  if [ -n "${xvfb:-}" ]; then kill "$xvfb" 2>/dev/null || true; fi
}

# Starts Xvfb on a display of its own, trying up to four numbers; false when none answered.
start_own_display() {
  for _ in 1 2 3 4; do
    start_xvfb "$(free_display)" && { export DISPLAY GALLIUM_DRIVER=llvmpipe; return 0; }
    echo "display $DISPLAY could not be reached; trying another" >&2
  done
  return 1
}
