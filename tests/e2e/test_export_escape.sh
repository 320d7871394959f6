#!/usr/bin/env bash
# An export runs off the UI thread: while a Mesh Detail 600 planet is being
# exported with eight levels of detail, the window keeps drawing, and Escape
# quits at once (within two seconds), leaving no file of the export behind.
source "$(dirname "$0")/lib.sh"

RUN="$WORK/run"
mkdir -p "$RUN"
printf '{"version": 2, "generator": "marching-cubes", "gridDetail": 600, "mountainRoughness": 1, "mountainHeight": 2}\n' \
    >"$RUN/big.json"

start_xvfb
start_app "" big.json
window="$(wait_for_window Veltrane)"
wait_for_lines '^Time Taken: ' 1 300

read -r w h < <(xdotool getwindowgeometry --shell "$window" | awk -F= '/WIDTH/{w=$2} /HEIGHT/{h=$2} END{print w, h}')
left=$((w - 450))
path_x=$((left + 150)); path_y=46; buttons_y=69; lod_x=$((left + 300)); lod_y=92
export_x=$((left + 236))

click() {
    xdotool mousemove --window "$window" "$1" "$2" click 1
    sleep 0.5
}
type_into() { # ctrl+click (a slider's text entry) or click, then replace the text
    xdotool keydown End; sleep 0.3; xdotool keyup End
    xdotool keydown shift keydown Home; sleep 0.3; xdotool keyup Home keyup shift
    xdotool type --delay 60 "$1"
    xdotool keydown Return; sleep 0.3; xdotool keyup Return
    sleep 0.5
}

click "$path_x" "$path_y"
type_into big.glb
xdotool mousemove --window "$window" "$lod_x" "$lod_y" keydown ctrl click 1 keyup ctrl
sleep 0.5
type_into 8
click "$export_x" "$buttons_y"
wait_for_lines '^Exporting big\.glb in the background$' 1 30
sleep 2
screenshot "$WORK/exporting.png"
[ ! -e "$RUN/big.glb" ] || fail "the export finished before Escape could be tested"

start=$(date +%s.%N)
quit_with_escape "$window"
elapsed=$(python3 -c "import sys; print(float(sys.argv[2]) - float(sys.argv[1]))" "$start" "$(date +%s.%N)")
echo "quit $elapsed s after Escape during the export"
python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) < 2.0 else 1)" "$elapsed" ||
    fail "Escape took ${elapsed}s to quit during an export"
ls "$RUN" | grep -q '^big' && [ -z "$(ls "$RUN" | grep -E '^big.*\.glb$')" ] || fail "the export left files: $(ls "$RUN")"
echo "ok: Escape quit during the export and left no file"
