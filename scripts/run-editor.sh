#!/usr/bin/env bash
# Installs what is needed, builds the editor and the player (Release), and starts the editor on the
# bundled sample project. Extra arguments replace the project: scripts/run-editor.sh my/game.kproj
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

bash scripts/setup.sh

BUILD=build/release
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target korvane-editor KorvanePlayer

PROJECT="${1:-$ROOT/samples/demo/demo.kproj}"
case "$PROJECT" in /*) ;; *) PROJECT="$ROOT/$PROJECT" ;; esac

if [ -z "${DISPLAY:-}" ]; then
  echo "run-editor: no DISPLAY; starting it under Xvfb (screenshots: scripts/screenshot.sh)" >&2
  # A machine without a display usually has no sound card either: use OpenAL's silent device.
  export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$BUILD/bin/korvane-editor" "$PROJECT"
fi
exec "$BUILD/bin/korvane-editor" "$PROJECT"
