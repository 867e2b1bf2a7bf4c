#!/usr/bin/env bash
# Builds the Debian package of the editor and the player from a Release tree (build/release) and
# checks it: its dependencies are the Debian packages of the libraries the programs link, and the
# programs it holds run. Prints the package's path last. Install it with
#   sudo apt install ./build/release/korvane_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh >/dev/null
BUILD=build/release
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "${KORVANE_JOBS:-$(nproc)}" --target korvane-editor KorvanePlayer >/dev/null
rm -f "$BUILD"/korvane_*.deb
(cd "$BUILD" && cpack -G DEB >/dev/null)
DEB=$(ls "$BUILD"/korvane_*.deb)

# Every library the programs link must come in as a dependency.
depends=$(dpkg-deb -f "$DEB" Depends)
missing=()
for package in libbullet libluajit libassimp libsdl2 libopenal libfltk libpng16 libjpeg62-turbo \
               libfreetype libvorbisfile zlib1g libepoxy libpugixml libc6 libstdc++6; do
  [[ "$depends" == *"$package"* ]] || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "build-deb: $DEB does not depend on: ${missing[*]}" >&2
  echo "Depends: $depends" >&2
  exit 1
fi

# The programs of the package run from where the package puts them.
unpacked=$(mktemp -d "${TMPDIR:-/tmp}/korvane-deb.XXXXXX")
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$DEB" "$unpacked"
for file in usr/bin/korvane-editor usr/bin/KorvanePlayer usr/share/korvane/gui/meshs/box.mesh \
            usr/share/applications/korvane.desktop usr/share/man/man1/korvane-editor.1; do
  [ -e "$unpacked/$file" ] || { echo "build-deb: $DEB lacks /$file" >&2; exit 1; }
done
"$unpacked/usr/bin/korvane-editor" --version >/dev/null
"$unpacked/usr/bin/KorvanePlayer" --version >/dev/null
echo "build-deb: $DEB (Depends: $depends)"
