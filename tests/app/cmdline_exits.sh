#!/usr/bin/env bash
# The command line as a user meets it, run with no display at all: --help and --version print
# and exit 0; a command line the program cannot follow prints one line naming the problem and
# a hint on standard error and exits 2. Without a display, a program that went on to open a
# window would end with status 1 instead, so status 2 also shows that no window was tried.
# Usage: cmdline_exits.sh <sparkfall executable> <project version>
set -euo pipefail
exe=$1 version=$2
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$("$exe" --help) || fail "--help exited with $?"
[[ $out == "Usage: sparkfall [OPTION]..."* ]] || fail "--help printed: $out"
out=$("$exe" -V) || fail "-V exited with $?"
[ "$(head -n 1 <<<"$out")" = "sparkfall $version" ] || fail "-V printed: $out"
# Output that cannot be written is a failure, not a silent success.
if "$exe" --help >/dev/full 2>/dev/null; then fail "--help into a full disk exited with 0"; fi

refused() {
  local err out rc=0
  out=$("$exe" "$@" 2>/tmp/sf_cmdline_err.$$) || rc=$?
  err=$(cat /tmp/sf_cmdline_err.$$); rm -f /tmp/sf_cmdline_err.$$
  [ "$rc" -eq 2 ] || fail "'$*' exited with $rc (stderr: $err)"
  [ -z "$out" ] || fail "'$*' printed on standard output: $out"
  [ "$(wc -l <<<"$err")" -eq 2 ] || fail "'$*' printed more than a line and a hint: $err"
  [[ $(head -n 1 <<<"$err") == "sparkfall: "* ]] || fail "'$*' printed: $err"
  [ "$(tail -n 1 <<<"$err")" = "Try 'sparkfall --help' for more information." ] || fail "'$*' hint: $err"
}
refused --bogus
refused --preset
refused --preset 11
refused --help=yes
refused --effect "No such effect"
refused --route /nonexistent/Route.txt
refused Route.txt
