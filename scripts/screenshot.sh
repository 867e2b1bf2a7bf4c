#!/usr/bin/env bash
# Takes the README's screenshot: opens the editor on the sample project (samples/demo) in a
# virtual X screen, waits until it has drawn, captures the whole screen into docs/screenshot.png
# and stops the editor again.
#
# The editor comes from a Release build tree (build/release, or $KORVANE_BUILD), made with
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
#   cmake --build build/release --target korvane-editor
# Needs xvfb, xdotool and imagemagick (all installed by scripts/setup.sh).
# KORVANE_SCREENSHOT_DELAY: seconds to let the editor draw once its window is up (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

BUILD=${KORVANE_BUILD:-build/release}
case "$BUILD" in
  /*) ;;
  *) BUILD="$ROOT/$BUILD" ;;
esac
EDITOR_BIN="$BUILD/bin/korvane-editor"
PROJECT="$ROOT/samples/demo/demo.kproj"
OUTPUT="$ROOT/docs/screenshot.png"
DELAY=${KORVANE_SCREENSHOT_DELAY:-4}

# Second stage, inside the virtual screen: start, wait, capture, stop.
if [ "${1:-}" = "--inside-xvfb" ]; then
  LOG=$(mktemp "${TMPDIR:-/tmp}/korvane-screenshot.XXXXXX")
  SHOT="$OUTPUT.tmp.png"
  "$EDITOR_BIN" "$PROJECT" >"$LOG" 2>&1 &
  EDITOR_PID=$!
  stop_editor() {
    if kill -0 "$EDITOR_PID" 2>/dev/null; then
      kill "$EDITOR_PID" 2>/dev/null || true
      wait "$EDITOR_PID" 2>/dev/null || true
    fi
  }
  trap 'stop_editor; rm -f "$LOG" "$SHOT"' EXIT

  # Wait up to 30 s for a window of the editor to be mapped.
  found=""
  for _ in $(seq 1 60); do
    if ! kill -0 "$EDITOR_PID" 2>/dev/null; then
      echo "screenshot: the editor exited before showing its window; its output:" >&2
      cat "$LOG" >&2
      exit 1
    fi
    if xdotool search --onlyvisible --pid "$EDITOR_PID" >/dev/null 2>&1; then
      found=yes
      break
    fi
    sleep 0.5
  done
  if [ -z "$found" ]; then
    echo "screenshot: no editor window appeared within 30 s; its output:" >&2
    cat "$LOG" >&2
    exit 1
  fi

  # The first viewport draw creates the editor core and opens the project: give it time.
  sleep "$DELAY"
  if ! kill -0 "$EDITOR_PID" 2>/dev/null; then
    echo "screenshot: the editor exited while opening the project; its output:" >&2
    cat "$LOG" >&2
    exit 1
  fi
  import -window root "$SHOT"
  mv -f "$SHOT" "$OUTPUT"
  echo "screenshot: wrote $OUTPUT"
  exit 0
fi

if [ ! -x "$EDITOR_BIN" ]; then
  echo "screenshot: the editor program $EDITOR_BIN does not exist yet." >&2
  echo "Build it first:" >&2
  echo "  cmake -S . -B ${BUILD#"$ROOT"/} -G Ninja -DCMAKE_BUILD_TYPE=Release" >&2
  echo "  cmake --build ${BUILD#"$ROOT"/} --target korvane-editor" >&2
  exit 1
fi
if [ ! -f "$PROJECT" ]; then
  echo "screenshot: the sample project $PROJECT is missing (tools/gensample writes it)." >&2
  exit 1
fi
for tool in xvfb-run xdotool import; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "screenshot: $tool is not installed (run scripts/setup.sh)." >&2
    exit 1
  fi
done

mkdir -p "$ROOT/docs"
export ALSOFT_DRIVERS=null
export KORVANE_BUILD="$BUILD"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$ROOT/scripts/screenshot.sh" --inside-xvfb
