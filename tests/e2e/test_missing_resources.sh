#!/usr/bin/env bash
# Started where Resources/Shaders does not resolve, the app names each missing
# shader file, keeps its window and loop running, and still quits on Escape.
source "$(dirname "$0")/lib.sh"

start_xvfb
mkdir -p "$WORK/empty"
start_app "$WORK/empty"
window="$(wait_for_window Veltrane)"
wait_for_lines '^Time Taken: ' 1
sleep 2
kill -0 "$APP_PID" 2>/dev/null || fail "the app stopped without its shaders"

for file in vertex.glsl fragment.glsl FinalVertex.glsl StarfieldFragment.glsl; do
    grep -qx "ERROR: Failed to open shader file: Resources/Shaders/$file" "$WORK/stdout.txt" ||
        fail "no open-failure line for $file"
done

quit_with_escape "$window"
echo PASS
