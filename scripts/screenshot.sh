#!/usr/bin/env bash
# Takes the pictures of the documentation: opens the editor on a scratch copy of the sample
# project (samples/demo) in a virtual X screen, selects an object through the window as a user
# would (a click on it in the viewport, else on its scene tree item), shows a page, and captures
# only the editor's window. Then stops the editor again.
#
#   scripts/screenshot.sh            docs/screenshot.png, the README's picture
#   scripts/screenshot.sh all        that one and every picture of docs/guide.md
#   scripts/screenshot.sh NAME...    the named pictures (see SHOTS below), e.g. behaviors
#
# The editor comes from a Release build tree (build/release, or $KORVANE_BUILD), made with
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
#   cmake --build build/release --target korvane-editor
# Needs xvfb, xdotool and imagemagick (all installed by scripts/setup.sh).
# KORVANE_SCREENSHOT_DIR: folder the pictures are written to (default docs/).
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
SAMPLE="$ROOT/samples/demo"
OUTDIR=${KORVANE_SCREENSHOT_DIR:-$ROOT/docs}
DELAY=${KORVANE_SCREENSHOT_DELAY:-4}

# One line per picture: name, file, View menu item chosen first (its place in the menu, 1 the
# first, or - for none), object, where the object is in the sample's start view (x,y in the
# window, or - for none), page tab (Object, Special, Behaviors), crop of the window (WxH+X+Y,
# or - for the whole window). The pictures are taken in this order, in one editor.
SHOTS="
screenshot  screenshot.png        -  Crate  494,266  Special    -
behaviors   guide-behaviors.png   -  Crate  494,266  Behaviors  231x240+687+54
light       guide-light.png       -  Spot   -        Special    231x420+687+54
object      guide-object.png      -  Ball   516,277  Object     231x300+687+54
top         guide-top.png         3  Crate  -        Object     486x569+201+55
"
# The sample's scene tree from the top: ROOT, then its objects, one row each.
TREE_ROWS=(ROOT Sun Spot Camera Chime Walker Ground Crate Ball Title)
# The main window's layout (editorfltk/fluid/MainWindow.cpp): tree rows and page tabs.
TREE_FIRST_ROW_Y=69
TREE_ROW_HEIGHT=19
TREE_LABEL_X=60
TREE_CHECK_X=150
declare -A TAB_X=([Object]=717 [Special]=778 [Behaviors]=851)
TAB_Y=66
VIEW_MENU_X=109
MENU_Y=12
SELECTED_ROW_COLOUR="srgb(0,0,128)"

# Second stage, inside the virtual screen: start, select, capture, stop.
if [ "${1:-}" = "--inside-xvfb" ]; then
  shift
  SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/korvane-screenshot.XXXXXX")
  LOG="$SCRATCH/editor.log"
  # A copy of the sample, and a TMPDIR and settings of its own: no recovery question from an
  # earlier editor, no entry in the user's recent projects, no change to the committed sample.
  cp -r "$SAMPLE" "$SCRATCH/demo"
  mkdir -p "$SCRATCH/tmp" "$SCRATCH/config"
  TMPDIR="$SCRATCH/tmp" XDG_CONFIG_HOME="$SCRATCH/config" \
    "$EDITOR_BIN" "$SCRATCH/demo/demo.kproj" >"$LOG" 2>&1 &
  EDITOR_PID=$!
  stop_editor() {
    if kill -0 "$EDITOR_PID" 2>/dev/null; then
      kill "$EDITOR_PID" 2>/dev/null || true
      wait "$EDITOR_PID" 2>/dev/null || true
    fi
  }
  trap 'stop_editor; rm -rf "$SCRATCH"' EXIT
  fail() {
    echo "screenshot: $1; the editor's output:" >&2
    cat "$LOG" >&2
    exit 1
  }

  # Wait up to 30 s for the editor's main window ("Korvane - <project> - <level>").
  WINDOW=""
  for _ in $(seq 1 60); do
    kill -0 "$EDITOR_PID" 2>/dev/null || fail "the editor exited before showing its window"
    WINDOW=$(xdotool search --onlyvisible --pid "$EDITOR_PID" --name '^Korvane' 2>/dev/null | head -n 1 || true)
    [ -n "$WINDOW" ] && break
    sleep 0.5
  done
  [ -n "$WINDOW" ] || fail "no editor window appeared within 30 s"

  # The first viewport draw creates the editor core and opens the project: give it time.
  sleep "$DELAY"
  kill -0 "$EDITOR_PID" 2>/dev/null || fail "the editor exited while opening the project"

  row_y() {
    local i
    for i in "${!TREE_ROWS[@]}"; do
      if [ "${TREE_ROWS[$i]}" = "$1" ]; then
        echo $((TREE_FIRST_ROW_Y + i * TREE_ROW_HEIGHT))
        return 0
      fi
    done
    return 1
  }
  click() {
    xdotool mousemove --window "$WINDOW" "$1" "$2" click 1
    sleep 1
  }
  capture() {
    import -window "$WINDOW" "$1"
  }
  # The object's tree row is highlighted once the object is selected.
  row_selected() {
    local shot="$SCRATCH/check.png"
    capture "$shot"
    [ "$(convert "$shot" -format "%[pixel:p{$TREE_CHECK_X,$1}]" info:)" = "$SELECTED_ROW_COLOUR" ]
  }

  for name in "$@"; do
    line=$(echo "$SHOTS" | awk -v n="$name" '$1 == n')
    [ -n "$line" ] || { echo "screenshot: no picture named $name" >&2; exit 2; }
    read -r _ file view object point tab crop <<<"$line"
    y=$(row_y "$object") || { echo "screenshot: $object is not in the sample's tree" >&2; exit 1; }
    if [ "$view" != "-" ]; then
      # Through the menu as a user would: open View, go down to the item, choose it.
      click "$VIEW_MENU_X" "$MENU_Y"
      for _ in $(seq 1 "$view"); do xdotool key Down; done
      xdotool key Return
      sleep 1
    fi
    # A click on the object in the viewport selects it with its gizmo; when the view has changed
    # and the click misses, the tree item selects it.
    if [ "$point" != "-" ]; then
      click "${point%,*}" "${point#*,}"
    fi
    if ! row_selected "$y"; then
      click "$TREE_LABEL_X" "$y"
      row_selected "$y" || fail "selecting $object did not highlight its tree row"
    fi
    click "${TAB_X[$tab]}" "$TAB_Y"
    shot="$SCRATCH/$file"
    capture "$shot"
    if [ "$crop" != "-" ]; then
      convert "$shot" -crop "$crop" +repage "$shot"
    fi
    # 256 colours keep a picture of the whole window near 100 KB; without the file's dates the same
    # picture gives the same bytes.
    convert "$shot" -colors 256 -strip "PNG8:$shot"
    mv -f "$shot" "$OUTDIR/$file"
    echo "screenshot: wrote $OUTDIR/$file ($(identify -format '%wx%h' "$OUTDIR/$file"))"
  done
  exit 0
fi

if [ ! -x "$EDITOR_BIN" ]; then
  echo "screenshot: the editor program $EDITOR_BIN does not exist yet." >&2
  echo "Build it first:" >&2
  echo "  cmake -S . -B ${BUILD#"$ROOT"/} -G Ninja -DCMAKE_BUILD_TYPE=Release" >&2
  echo "  cmake --build ${BUILD#"$ROOT"/} --target korvane-editor" >&2
  exit 1
fi
if [ ! -f "$SAMPLE/demo.kproj" ]; then
  echo "screenshot: the sample project $SAMPLE/demo.kproj is missing (tools/gensample writes it)." >&2
  exit 1
fi
for tool in xvfb-run xdotool import convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "screenshot: $tool is not installed (run scripts/setup.sh)." >&2
    exit 1
  fi
done

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  names=(screenshot)
elif [ "${names[0]}" = "all" ]; then
  mapfile -t names < <(echo "$SHOTS" | awk 'NF { print $1 }')
fi

mkdir -p "$OUTDIR"
case "$OUTDIR" in
  /*) ;;
  *) OUTDIR="$(pwd)/$OUTDIR" ;;
esac
export ALSOFT_DRIVERS=null
export KORVANE_BUILD="$BUILD" KORVANE_SCREENSHOT_DIR="$OUTDIR"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$ROOT/scripts/screenshot.sh" --inside-xvfb "${names[@]}"
