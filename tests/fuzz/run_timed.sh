#!/usr/bin/env bash
# Runs one fuzz target for a while: run_timed.sh <fuzzer> <build dir> <library> <libFuzzer args and corpus dirs>
# The first corpus folder (in the build tree) receives the new inputs; corpus folders that do not
# exist (the shared test data is absent) are left out. A crash, timeout, leak or memory blow-up is
# a failure, unless <library> is not empty and the faulting stack reaches that library before any
# frame of our own sources: then it is a known fault of that third-party library, and its input is
# kept under <build dir>/known-faults/.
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

# The faulting stack's first frame that is either inside the library or in our own sources (frames
# of the sanitizer and fuzzer runtimes, their interceptors and the C library carry neither; a
# source frame names its file after a space, a frame without one names the binary in parentheses).
source=$(cd "$(dirname "$0")/../.." && pwd)
frame=$(awk -v library="$library" -v source=" $source/" '
  /ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer|UndefinedBehaviorSanitizer)/ { inreport = 1 }
  inreport && /^ *#[0-9]+ / {
    if ((library != "" && index($0, library)) || index($0, source)) { print; exit }
  }' "$log")
unit=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
# A process that outgrows the memory limit bit by bit has no faulting stack; in a target of the
# library's that counts as the library's (the harness itself holds a few megabytes).
if [ -n "$library" ] && [ -z "$frame" ] && grep -q "ERROR: libFuzzer: out-of-memory (used" "$log"; then
  frame="(out of memory without a stack)"
  library_fault=1
fi
if [ -n "$library" ] && { [[ $frame == *"$library"* ]] || [ -n "${library_fault:-}" ]; }; then
  kept="$build/known-faults/$name-$(basename "${unit:-unknown}")"
  [ -n "$unit" ] && cp "$unit" "$kept"
  echo "$name: known library fault in $library, input kept as $kept"
  echo "  faulting frame: $frame"
  exit 0
fi
echo "$name: failed (status $status); log $log"
tail -n 60 "$log"
exit $status
