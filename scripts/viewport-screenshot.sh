#!/usr/bin/env bash
# Takes the README's viewport picture: opens the editor on the sample project (samples/demo) in a
# virtual X screen, selects the crate in the scene tree (the translate gizmo shows its arrows and
# plane handles), starts a Shift + left drag from empty viewport space (a box-select rectangle
# that keeps the selection), captures the editor's window into docs/viewport.png while the drag
# is held, releases it and stops the editor.
#
# The editor comes from a Release build tree (build/release, or $KORVANE_BUILD), made with
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
#   cmake --build build/release --target korvane-editor
# Needs xvfb, xdotool and imagemagick (all installed by scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

BUILD=${KORVANE_BUILD:-build/release}
case "$BUILD" in
  /*) ;;
  *) BUILD="$ROOT/$BUILD" ;;
esac
EDITOR_BIN="$BUILD/bin/korvane-editor"
OUTPUT="$ROOT/docs/viewport.png"

if [ "${1:-}" = "--inside-xvfb" ]; then
  # A working copy of the sample, so nothing the editor does reaches the committed one.
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvane-viewport.XXXXXX")
  cp -r "$ROOT/samples/demo/." "$WORK/"
  LOG="$WORK/editor.log"
  SHOT="$WORK/shot.png"
  "$EDITOR_BIN" "$WORK/demo.kproj" >"$LOG" 2>&1 &
  EDITOR_PID=$!
  stop_editor() {
    if kill -0 "$EDITOR_PID" 2>/dev/null; then
      kill "$EDITOR_PID" 2>/dev/null || true
      wait "$EDITOR_PID" 2>/dev/null || true
    fi
    rm -rf "$WORK"
  }
  trap stop_editor EXIT

  WINDOW=""
  for _ in $(seq 1 60); do
    if ! kill -0 "$EDITOR_PID" 2>/dev/null; then
      echo "viewport-screenshot: the editor exited early; its output:" >&2
      cat "$LOG" >&2
      exit 1
    fi
    WINDOW=$(xdotool search --onlyvisible --name "^Korvane" 2>/dev/null | head -1 || true)
    [ -n "$WINDOW" ] && break
    sleep 0.5
  done
  if [ -z "$WINDOW" ]; then
    echo "viewport-screenshot: no editor window appeared within 30 s" >&2
    exit 1
  fi
  xdotool windowmove --sync "$WINDOW" 0 0 || true
  sleep 5

  # The scene tree's "Crate" item (the eighth object of the sample), then the drag in the viewport.
  xdotool mousemove 70 202 click 1
  sleep 1
  xdotool mousemove 250 120
  xdotool keydown shift mousedown 1
  for step in $(seq 1 10); do
    xdotool mousemove $((250 + step * 17)) $((120 + step * 12))
    sleep 0.05
  done
  sleep 1
  import -window "$WINDOW" "$SHOT"
  xdotool mouseup 1 keyup shift
  mv -f "$SHOT" "$OUTPUT"
  echo "viewport-screenshot: wrote $OUTPUT"
  exit 0
fi

if [ ! -x "$EDITOR_BIN" ]; then
  echo "viewport-screenshot: the editor program $EDITOR_BIN does not exist yet; build it first:" >&2
  echo "  cmake -S . -B ${BUILD#"$ROOT"/} -G Ninja -DCMAKE_BUILD_TYPE=Release" >&2
  echo "  cmake --build ${BUILD#"$ROOT"/} --target korvane-editor" >&2
  exit 1
fi
for tool in xvfb-run xdotool import; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "viewport-screenshot: $tool is not installed (run scripts/setup.sh)." >&2
    exit 1
  fi
done
mkdir -p "$ROOT/docs"
export ALSOFT_DRIVERS=null
export KORVANE_BUILD="$BUILD"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$ROOT/scripts/viewport-screenshot.sh" --inside-xvfb
