#!/usr/bin/env bash
# Installs the Debian 12 packages Sparkfall builds, runs and tests with, when any is missing.
# As root it installs them; otherwise it prints the command to run with sudo.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libimgui-dev libstb-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri
  libfreetype-dev libjpeg62-turbo-dev fonts-liberation2
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev ffmpeg
  libgtest-dev libbenchmark-dev xvfb xauth x11-utils xdotool imagemagick
  desktop-file-utils man-db lintian
  clang-14 libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run: sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
