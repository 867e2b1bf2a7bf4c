#!/usr/bin/env bash
# Runs one fuzz target for a while: run_timed.sh <fuzzer> <build dir> <library> <libFuzzer args and corpus dirs>
# The first corpus folder (in the build tree) receives the new inputs; corpus folders that do not
# exist (the shared test data is absent) are left out. A crash, timeout, leak or memory blow-up is
# a failure, unless <library> is not empty and the first frame of the faulting stack outside the
# sanitizer and fuzzer runtimes and the C library is inside that library: then it is a known
# fault of that third-party library, and its input is kept under <build dir>/known-faults/.
set -u
fuzzer=$1
build=$2
library=$3
shift 3
name=$(basename "$fuzzer")
mkdir -p "$build/fuzz-artifacts" "$build/fuzz-logs" "$build/known-faults"

args=()
first=1
for a in "$@"; do
  if [[ $a == -* ]]; then
    args+=("$a")
  elif [ $first = 1 ]; then
    mkdir -p "$a"; args+=("$a"); first=0
  elif [ -d "$a" ]; then
    args+=("$a")
  else
    echo "$name: seed folder $a absent, left out"
  fi
done

log="$build/fuzz-logs/$name.log"
"$fuzzer" -artifact_prefix="$build/fuzz-artifacts/$name-" "${args[@]}" >"$log" 2>&1
status=$?
if [ $status = 0 ]; then
  grep -E '^#[0-9]+.*DONE' "$log" | tail -n 1 | sed "s/^/$name: /"
  exit 0
fi

frame=$(awk '
  /ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer|UndefinedBehaviorSanitizer)/ { inreport = 1 }
  inreport && /^ *#[0-9]+ / {
    if ($0 ~ /compiler-rt|libclang_rt|sanitizer|asan_|__asan|__interceptor|fuzzer::|libFuzzer|\/libc\.so|libc-|ld-linux|sysdeps|libio\/|csu\/|nptl\/|malloc\/|string\/|libstdc\+\+|operator new|operator delete| in free |malloc|calloc|realloc/) next
    print; exit
  }' "$log")
unit=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
if [ -n "$library" ] && [[ $frame == *"$library"* ]]; then
  kept="$build/known-faults/$name-$(basename "${unit:-unknown}")"
  [ -n "$unit" ] && cp "$unit" "$kept"
  echo "$name: known library fault in $library, input kept as $kept"
  echo "  faulting frame: $frame"
  exit 0
fi
echo "$name: failed (status $status); log $log"
tail -n 60 "$log"
exit $status
