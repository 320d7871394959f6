#!/usr/bin/env bash
# Without a display the window cannot be created: the app explains why on
# standard error and exits with a failure status instead of hanging.
source "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/run"
status=0
(cd "$WORK/run" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$APP" >"$WORK/stdout.txt" 2>"$WORK/stderr.txt") || status=$?
[ "$status" -ne 0 ] || fail "the app exited with status 0 without a display"
[ "$status" -ne 124 ] || fail "the app hung without a display"
grep -q "GLFW error" "$WORK/stderr.txt" || fail "no reason given on standard error"
echo "exit status $status: $(head -n1 "$WORK/stderr.txt")"
echo PASS
