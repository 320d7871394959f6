#!/usr/bin/env bash
# The bake tool's --png run as its own message advises on a machine without a
# display: under `xvfb-run -a`, whose Xvfb resets whenever its last client
# leaves and refuses a client that connects during the reset. The picture is
# written every time (the tool connects once, checks and draws on the same
# connection).
source "$(dirname "$0")/lib.sh"

BAKE="$(dirname "$APP")/tools/bake/veltrane-bake"
command -v xvfb-run >/dev/null || fail "xvfb-run is not installed"

for run in 1 2 3 4; do
    picture="$WORK/run$run.png"
    (cd "$SOURCE_DIR" && xvfb-run -a "$BAKE" --quiet --set gridDetail=60 --png "$picture" --size 320x200) \
        >"$WORK/stdout.txt" 2>"$WORK/stderr.txt" || fail "run $run: the bake under xvfb-run failed"
    [ "$(identify -format '%w %h' "$picture")" = "320 200" ] || fail "run $run: the picture is not 320x200"
    image planet-box "$picture" 0 0 320 200 >/dev/null || fail "run $run: no planet in the picture"
done
echo PASS
