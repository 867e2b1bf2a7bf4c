#!/usr/bin/env bash
# Installs what is needed, builds the editor and the player (Release), and starts the editor on a
# working copy of the bundled sample project (build/demo). An argument names another project
# instead: scripts/run-editor.sh my/game.kproj
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

bash scripts/setup.sh

BUILD=build/release
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target korvane-editor KorvanePlayer

if [ $# -gt 0 ]; then
  PROJECT="$1"
  case "$PROJECT" in /*) ;; *) PROJECT="$ROOT/$PROJECT" ;; esac
else
  # The sample is opened from a working copy (build/demo), so saving, Run Game and Publish
  # never change the committed sample; the copy is made once and kept between runs.
  WORK="$ROOT/build/demo"
  if [ ! -f "$WORK/demo.kproj" ]; then
    mkdir -p "$WORK"
    cp -r "$ROOT/samples/demo/." "$WORK/"
  fi
  # Run Game starts the project's own copy of the player.
  cp "$BUILD/bin/KorvanePlayer" "$WORK/KorvanePlayer"
  PROJECT="$WORK/demo.kproj"
fi

if [ -z "${DISPLAY:-}" ]; then
  echo "run-editor: no DISPLAY; starting it under Xvfb (screenshots: scripts/screenshot.sh)" >&2
  # A machine without a display usually has no sound card either: use OpenAL's silent device.
  export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$BUILD/bin/korvane-editor" "$PROJECT"
fi
exec "$BUILD/bin/korvane-editor" "$PROJECT"
