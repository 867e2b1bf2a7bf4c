#!/usr/bin/env bash
# Installs what is needed, builds the test configuration with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test headless (Xvfb, OpenAL null device).
# Then builds the fuzz targets with clang, replays each one's seeds and fuzzes each for a while,
# and builds and checks the Debian package (scripts/build-deb.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

bash scripts/setup.sh

JOBS=${KORVANE_JOBS:-$(nproc)}
BUILD=build/test
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVANE_SANITIZE=ON -DKORVANE_TESTS=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS"

export ALSOFT_DRIVERS=null
# The editor remembers recent projects under XDG_CONFIG_HOME: keep the tests' list out of the user's.
export XDG_CONFIG_HOME="$ROOT/$BUILD/xdg-config"
rm -rf "$XDG_CONFIG_HOME"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_odr_violation=0"
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS"

# Tests that read real public files (models, images, sounds, fonts) skip without them; say so.
skipped=$(grep -c "skipped: no test data" "$BUILD/Testing/Temporary/LastTest.log" || true)
if [ "$skipped" -gt 0 ]; then
  echo "test: $skipped test cases skipped: no test data (the shared folder ../shared/testdata beside"
  echo "      the checkout holds the real files they read; see README.md, \"Test data\")"
fi

if [ -f tests/fuzz/CMakeLists.txt ]; then
  FUZZ=build/fuzz
  CC=clang CXX=clang++ cmake -S . -B "$FUZZ" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORVANE_FUZZ=ON -DKORVANE_TESTS=OFF >/dev/null
  cmake --build "$FUZZ" -j "$JOBS"
  ctest --test-dir "$FUZZ" --output-on-failure -j "$JOBS"
fi

bash scripts/build-deb.sh
