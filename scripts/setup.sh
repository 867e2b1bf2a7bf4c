#!/usr/bin/env bash
# Installs every Debian package Korvane needs to build, test, fuzz and benchmark.
# Idempotent: when everything is already installed it only checks and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git python3
  clang libclang-rt-14-dev
  libfltk1.3-dev libepoxy-dev libgl-dev libglu1-mesa-dev
  libbullet-dev libluajit-5.1-dev libpugixml-dev libassimp-dev
  libpng-dev libjpeg62-turbo-dev libfreetype-dev zlib1g-dev
  libopenal-dev libvorbis-dev libogg-dev libsdl2-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev libtinyxml-dev
  xvfb xauth libgl1-mesa-dri xdotool imagemagick x11-utils
  fonts-dejavu-core
  dpkg-dev desktop-file-utils shared-mime-info zstd
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#PACKAGES[@]} packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
