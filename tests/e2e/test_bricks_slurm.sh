#!/usr/bin/env bash
# A planet baked in bricks on a one-node Slurm cluster (scripts/slurm-one-node.sh):
# gridDetail 300 in an array of 8 tasks (sbatch --array, --task auto) and a
# merge job after them (afterok). One task is killed midway, so the merge
# never runs; the array submitted again completes the bricks, its merge runs,
# and the file equals the single bake's byte for byte. Run from the build
# folder, as root; $2 is the source folder.
set -euo pipefail

SOURCE_DIR="$(readlink -f "$2")"
BAKE="$(readlink -f tools/bake/veltrane-bake)"
WORK="$(mktemp -d /tmp/veltrane-slurm-bricks.XXXXXX)"
chmod 755 "$WORK"
CLUSTER="$SOURCE_DIR/scripts/slurm-one-node.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }
cleanup() {
    [ -n "${SLURM_CONF:-}" ] && scancel --user=root >/dev/null 2>&1 || true
    "$CLUSTER" stop || true
    rm -rf "$WORK"
}
trap cleanup EXIT
export VELTRANE_SLURM_DIR="$WORK/cluster"
eval "$("$CLUSTER" start)"

# waits (up to five minutes) until no job of the list is queued or running
wait_jobs() {
    for _ in $(seq 1 1500); do
        [ -z "$(squeue -h -j "$1" 2>/dev/null)" ] && return 0
        sleep 0.2
    done
    fail "jobs $1 did not finish"
}

PARAMS=(--set gridDetail=300)
DIR="$WORK/planet"
"$BAKE" --quiet "${PARAMS[@]}" -o "$WORK/single.glb" > /dev/null
"$BAKE" plan "$DIR" "${PARAMS[@]}" --brick-cells 12

submit() {
    local array merge
    array=$(sbatch --parsable --array=0-7 --output="$WORK/task-%a.log" \
        --wrap "'$BAKE' brick '$DIR' --task auto")
    merge=$(sbatch --parsable --dependency="afterok:$array" --kill-on-invalid-dep=yes \
        --output="$WORK/merge.log" --wrap "'$BAKE' merge '$DIR' -o '$WORK/merged.glb'")
    echo "$array $merge"
}

read -r array merge < <(submit)
# task 3 killed once it is running
for _ in $(seq 1 1500); do
    state=$(squeue -h -j "${array}_3" -o '%T' 2>/dev/null || true)
    [ "$state" = RUNNING ] && break
    sleep 0.1
done
[ "$state" = RUNNING ] || fail "task 3 never ran"
sleep 0.3
scancel --signal=KILL --full "${array}_3"
wait_jobs "$array,$merge"
[ ! -e "$WORK/merged.glb" ] || fail "the merge ran although a task was killed"
total=$("$BAKE" status "$DIR" | sed -nE 's/^bricks done: ([0-9]+) of ([0-9]+).*/\2/p')
done_count=$("$BAKE" status "$DIR" | sed -nE 's/^bricks done: ([0-9]+) of ([0-9]+).*/\1/p')
[ "$done_count" -lt "$total" ] || fail "task 3 finished before it was killed; nothing to show"
stray=$(find "$DIR/bricks" -type f ! -name '*.brick' ! -name '*.json')
[ -z "$stray" ] || fail "partial files left: $stray"

read -r array merge < <(submit)
wait_jobs "$array,$merge"
"$BAKE" status "$DIR" | grep -q "^bricks done: $total of $total" || fail "bricks left after the rerun"
[ -e "$WORK/merged.glb" ] || { cat "$WORK/merge.log" >&2 || true; fail "the merge job did not write the planet"; }
cmp "$WORK/single.glb" "$WORK/merged.glb" || fail "the merged planet differs from the single bake"
grep -h "done already" "$WORK"/task-*.log > /dev/null || fail "the rerun did not skip done bricks"
echo "PASS: $done_count of $total bricks before the rerun; merged file identical"
