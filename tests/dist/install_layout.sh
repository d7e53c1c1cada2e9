#!/usr/bin/env bash
# Installs the build into a fresh DESTDIR and checks what a packager checks: every file in its
# place, the icons at their sizes, the desktop entry accepted by desktop-file-validate, the
# manual page read by man without a warning.
# Usage: install_layout.sh <build folder> <desktop entry id>
set -euo pipefail
build=$1 id=$2
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null
usr=$dest/usr
for f in bin/sparkfall "share/applications/$id.desktop" "share/icons/hicolor/scalable/apps/$id.svg" \
         share/man/man6/sparkfall.6.gz share/doc/sparkfall/README.md share/doc/sparkfall/LICENSE; do
  [ -f "$usr/$f" ] || fail "not installed: $f"
done
[ -x "$usr/bin/sparkfall" ] || fail "bin/sparkfall is not executable"
for size in 16 24 32 48 64 128 256; do
  png=$usr/share/icons/hicolor/${size}x${size}/apps/$id.png
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] || fail "$png is not ${size}x${size}"
done

out=$(desktop-file-validate "$usr/share/applications/$id.desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$usr/share/man/man6/sparkfall.6.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man: $warnings"
page=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$usr/share/man/man6/sparkfall.6.gz" 2>/dev/null)
for section in NAME SYNOPSIS OPTIONS CONTROLS FILES ENVIRONMENT; do
  grep -q "^$section" <<<"$page" || fail "the manual page has no $section section"
done
