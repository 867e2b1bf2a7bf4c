#!/bin/sh
# Builds the benchmarks in a Release tree (build/bench), runs every bench_* program and prints,
# for each benchmark, the ratio of its time to the limit measured in the same run:
#   name: ratio X (goal Y)
# Extra arguments are passed to every benchmark program (for example --benchmark_filter=...).
set -e

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
jobs=${JOBS:-4}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_BENCH=ON -DKORVANE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

status=0
found=0
for program in $(find "$build" -type f -name 'bench_*' -perm -u+x | sort); do
    found=1
    # GL benches need an X display; without one they run under Xvfb.
    runner=""
    case "$(basename "$program")" in
        bench_render*|bench_shadow|bench_pick|bench_coldstart) [ -z "$DISPLAY" ] && command -v xvfb-run >/dev/null && runner='xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp"' ;;
    esac
    csv=$(eval "$runner" '"$program"' --benchmark_format=csv '"$@"' 2>/dev/null) || { echo "$(basename "$program"): failed"; status=1; continue; }
    # The CSV header names the counters in quotes after the fixed columns; find "ratio" and "goal".
    printf '%s\n' "$csv" | awk -F, -v program="$(basename "$program")" '
        !header && /^name,/ {
            header = 1
            for (i = 1; i <= NF; i++) {
                field = $i; gsub(/"/, "", field)
                if (field == "ratio") r = i
                if (field == "goal") g = i
            }
            next
        }
        header && r && g {
            name = $1; gsub(/"/, "", name)
            printf "%s/%s: ratio %.2f (goal %s)\n", program, name, $r, $g
        }'
done
if [ "$found" = 0 ]; then
    echo "no bench_* program was built" >&2
    exit 1
fi
exit $status
