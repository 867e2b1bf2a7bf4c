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
        bench_render*|bench_shadow|bench_text|bench_pick|bench_manipulation|bench_coldstart|bench_editops|bench_levelopen) [ -z "$DISPLAY" ] && command -v xvfb-run >/dev/null && runner='xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp"' ;;
    esac
    # JSON, not CSV: the CSV reporter gives up when the benchmarks of one program report
    # different counters. Google Benchmark writes one key per line; each benchmark's "name"
    # comes before its counters, and "ratio" and "goal" are printed when its object closes.
    json=$(eval "$runner" '"$program"' --benchmark_format=json '"$@"' 2>/dev/null) || { echo "$(basename "$program"): failed"; status=1; continue; }
    printf '%s\n' "$json" | awk -v program="$(basename "$program")" '
        /^ *"benchmarks": *\[/ { inside = 1; next }
        !inside { next }
        /^ *"name":/ { name = $0; sub(/^ *"name": *"/, "", name); sub(/",? *$/, "", name); gsub(/\/(min_time:[0-9.]+|iterations:[0-9]+|manual_time|real_time)/, "", name); ratio = ""; goal = ""; error = "" }
        /^ *"ratio":/ { ratio = $2; sub(/,$/, "", ratio) }
        /^ *"goal":/ { goal = $2; sub(/,$/, "", goal) }
        /^ *"error_message":/ { error = $0; sub(/^ *"error_message": *"/, "", error); sub(/",? *$/, "", error) }
        /^    }/ {
            if (name != "" && error != "")
                printf "%s/%s: failed (%s)\n", program, name, error
            else if (name != "" && ratio != "")
                printf "%s/%s: ratio %.3g (goal %g)\n", program, name, ratio, goal
            name = ""
        }'
done
if [ "$found" = 0 ]; then
    echo "no bench_* program was built" >&2
    exit 1
fi
exit $status
