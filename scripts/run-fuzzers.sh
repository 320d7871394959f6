#!/usr/bin/env bash
# Runs each libFuzzer target for a stated time, starting from its seed corpus
# in fuzz/corpus/<target> and keeping what it finds in <build>/corpus/<target>.
# Prints one line per target (executions, seconds) and fails when any target
# finds a crash, a sanitizer report, a leak or a timeout; the input that caused
# it is saved in <build>/findings/.
#
# Usage: scripts/run-fuzzers.sh BUILD_DIR SECONDS_PER_TARGET
set -uo pipefail
build="$(cd "$1" && pwd)"
seconds="$2"
here="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "$build/findings"
status=0
for target in fuzz_preset fuzz_assignment fuzz_roundtrip; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  log="$build/$target.log"
  # -max_len: presets larger than the reader's size cap are refused unread,
  # so longer inputs only test the cap; 64 KiB covers every preset shape.
  "$build/fuzz/$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
    "$corpus" "$here/fuzz/corpus/${target#fuzz_}" >"$log" 2>&1
  code=$?
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)"
  took="$(sed -n 's/^stat::.*time.*: *//p' "$log" | tail -n1)"
  echo "$target: ${runs:-?} executions in ${seconds} s, exit $code"
  if [ "$code" -ne 0 ]; then
    status=1
    tail -n 40 "$log"
  fi
done
exit $status
