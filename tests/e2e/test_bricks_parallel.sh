#!/usr/bin/env bash
# A planet baked in bricks through GNU parallel (the one-box batch engine):
# plan, a task killed midway, the bricks in four parallel tasks (the rerun
# completes what the killed task left), merge, and the single bake's file
# byte for byte. Run from the build folder; $1 (the app) is not used.
set -euo pipefail

BAKE="$(readlink -f tools/bake/veltrane-bake)"
WORK="$(mktemp -d /tmp/veltrane-bricks.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v parallel >/dev/null || fail "GNU parallel is not installed (scripts/install-deps.sh installs it)"

PARAMS=(--set gridDetail=240 --set enableCaves=1)
DIR="$WORK/planet"
"$BAKE" --quiet "${PARAMS[@]}" -o "$WORK/single.glb" > /dev/null
"$BAKE" plan "$DIR" "${PARAMS[@]}" --brick-cells 24

# one task with every brick, killed once a few bricks are done
"$BAKE" --quiet brick "$DIR" --task 0/1 > /dev/null 2>&1 &
task=$!
for _ in $(seq 1 600); do
    done_now=$(find "$DIR/bricks" -name '*.json' | wc -l)
    [ "$done_now" -ge 3 ] && break
    sleep 0.05
done
kill -KILL "$task" 2>/dev/null || true
wait "$task" 2>/dev/null || true
status=$("$BAKE" status "$DIR")
echo "$status"
echo "$status" | grep -Eq "^bricks done: [0-9]+ of [0-9]+" || fail "no status line"
done_count=$(echo "$status" | sed -nE 's/^bricks done: ([0-9]+) of ([0-9]+).*/\1/p')
total=$(echo "$status" | sed -nE 's/^bricks done: ([0-9]+) of ([0-9]+).*/\2/p')
[ "$done_count" -lt "$total" ] || fail "the task finished before it was killed; nothing to show"
# a killed task leaves nothing partial: only whole bricks and records
stray=$(find "$DIR/bricks" -type f ! -name '*.brick' ! -name '*.json')
[ -z "$stray" ] || fail "partial files left: $stray"

parallel --halt now,fail=1 -j 2 "$BAKE" --quiet brick "$DIR" --task {}/4 ::: 0 1 2 3
"$BAKE" status "$DIR" | grep -q "^bricks done: $total of $total" || fail "bricks left after the rerun"
"$BAKE" --quiet merge "$DIR" -o "$WORK/merged.glb"
cmp "$WORK/single.glb" "$WORK/merged.glb" || fail "the merged planet differs from the single bake"
echo "PASS: $done_count of $total bricks before the kill; merged file identical"
