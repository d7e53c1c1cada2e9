#!/usr/bin/env bash
# Renders the program's icon (resources/icons/sparkfall.svg) as PNG files at the sizes desktops
# ask for, next to it. Run after changing the drawing; the PNGs are kept in the repository so
# that building needs no SVG renderer. Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
icons=$(cd "$(dirname "$0")/../resources/icons" && pwd)
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$icons/sparkfall.svg" -o "$icons/sparkfall-$size.png"
done
