#!/usr/bin/env bash
# The "File" window in the real app, driven with the mouse and keyboard: a
# preset saved there loads back and rebuilds the planet, a bad preset changes
# nothing and says why, the exported mesh is byte for byte the bake tool's
# mesh for the same preset, and a screenshot is a PNG of the whole window.
# The bake tool's --png runs here as well, since this test has a display.
source "$(dirname "$0")/lib.sh"

BAKE="$(dirname "$APP")/tools/bake/veltrane-bake"
RUN="$WORK/run"
VALIDATOR="$SOURCE_DIR/tests/gltf/validate.js"
[ -x "$BAKE" ] || fail "no bake tool at $BAKE"

start_xvfb
start_app
window="$(wait_for_window Veltrane)"
wait_for_lines '^Time Taken: ' 1

# The File window opens 440 wide, 10 pixels from the window's top right
# corner; the path field and the button row are its first two lines.
read -r w h < <(xdotool getwindowgeometry --shell "$window" | awk -F= '/WIDTH/{w=$2} /HEIGHT/{h=$2} END{print w, h}')
left=$((w - 450))
path_x=$((left + 150)); path_y=46; buttons_y=69
save_x=$((left + 50)); load_x=$((left + 143)); export_x=$((left + 236)); shot_x=$((left + 326))

click() {
    xdotool mousemove --window "$window" "$1" "$2" click 1
    sleep 0.5
}

# Replaces the path field's text. Keys are held for a while so that a slow
# software-rendered frame still sees them. File names avoid the letters that
# move the planet, so the planet stays in view.
set_path() {
    click "$path_x" "$path_y"
    xdotool keydown End; sleep 0.4; xdotool keyup End
    xdotool keydown shift keydown Home; sleep 0.4; xdotool keyup Home keyup shift
    sleep 0.2
    xdotool type --delay 60 "$1"
    sleep 0.5
}

count_lines() { grep -c -E "$1" "$WORK/stdout.txt" || true; }
last_vertex_count() { grep -E '^Vertex Count: ' "$WORK/stdout.txt" | tail -n1 | awk '{print $3}'; }
json_field() { python3 -c "import json,sys; print(json.dumps(json.load(open(sys.argv[1]))[sys.argv[2]]))" "$1" "$2"; }

# Save: the running planet's full parameter set.
set_path p1.json
click "$save_x" "$buttons_y"
wait_for_lines '^Saved preset p1\.json$' 1 60
[ "$(json_field "$RUN/p1.json" generator)" = '"marching-cubes"' ] || fail "p1.json names no generator"
[ "$(json_field "$RUN/p1.json" gridDetail)" = 200 ] || fail "p1.json does not hold the running gridDetail"

# Load: an edited preset rebuilds the planet with its values.
python3 - "$RUN/p1.json" "$RUN/p2.json" <<'EOF'
import json, sys
preset = json.load(open(sys.argv[1]))
preset.update(gridDetail=60, noiseScale=0.12, enableCaves=True, grassCol=[51, 153, 25])
json.dump(preset, open(sys.argv[2], "w"), indent=1)
EOF
first_count="$(last_vertex_count)"
set_path p2.json
click "$load_x" "$buttons_y"
wait_for_lines '^Loaded preset p2\.json$' 1 60
wait_for_lines '^Time Taken: ' 2 120
second_count="$(last_vertex_count)"
echo "vertices at gridDetail 200: $first_count, after loading p2.json: $second_count"
[ "$second_count" != "$first_count" ] || fail "loading p2.json did not rebuild the planet"

# Bad presets: the message names the problem and nothing is rebuilt.
python3 - "$RUN/p2.json" "$RUN/p3.json" <<'EOF'
import json, sys
preset = json.load(open(sys.argv[1]))
preset.update(noiseLayers=2, gridDetail=10)
json.dump(preset, open(sys.argv[2], "w"))
EOF
printf '{"version": 1, "gridDetail": 80' >"$RUN/p4.json"
set_path p3.json
click "$load_x" "$buttons_y"
wait_for_lines '^Load preset failed: .*gridDetail = 10 is outside its allowed range 50 to 600' 1 60
set_path p4.json
click "$load_x" "$buttons_y"
wait_for_lines '^Load preset failed: .*not valid JSON' 1 60
sleep 2
[ "$(count_lines '^Time Taken: ')" = 2 ] || fail "a bad preset rebuilt the planet"

# Saving again gives back the loaded preset, value for value.
set_path p5.json
click "$save_x" "$buttons_y"
wait_for_lines '^Saved preset p5\.json$' 1 60
python3 -c "import json,sys; sys.exit(0 if json.load(open(sys.argv[1])) == json.load(open(sys.argv[2])) else 1)" \
    "$RUN/p2.json" "$RUN/p5.json" || fail "p5.json differs from the loaded p2.json"

# Export: the mesh on screen, identical to the bake of the same preset.
set_path m1.glb
click "$export_x" "$buttons_y"
# The export is the cleaned mesh, so its counts need not be the generator's.
wait_for_lines "^Exported [0-9]+ vertices and [0-9]+ triangles to m1\\.glb$" 1 60
"$BAKE" --quiet --preset "$RUN/p2.json" -o "$WORK/baked.glb" >"$WORK/bake.txt" || fail "the bake of p2.json failed"
cmp -s "$RUN/m1.glb" "$WORK/baked.glb" || fail "the exported mesh differs from the bake of the same preset"
if [ -d "$SOURCE_DIR/tests/gltf/node_modules/gltf-validator" ]; then
    node "$VALIDATOR" "$RUN/m1.glb" || fail "the exported .glb does not validate"
fi

# Screenshot: the whole window, planet included.
set_path i1.png
click "$shot_x" "$buttons_y"
wait_for_lines "^Saved screenshot i1\\.png \\(${w}x${h}\\)$" 1 60
[ "$(identify -format '%w %h' "$RUN/i1.png")" = "$w $h" ] || fail "the screenshot is not ${w}x${h}"
read -r x0 y0 x1 y1 < <(image planet-box "$RUN/i1.png" 660 150 $((w - 460)) $((h - 10))) ||
    fail "no planet in the screenshot"
echo "planet in the screenshot: $x0 $y0 $x1 $y1"

# The bake tool's picture of the same preset, through the app's passes.
"$BAKE" --quiet --preset "$RUN/p2.json" --png "$WORK/baked.png" --size 640x360 >"$WORK/bake.txt" ||
    fail "the bake tool could not render: $(cat "$WORK/bake.txt")"
[ "$(identify -format '%w %h' "$WORK/baked.png")" = "640 360" ] || fail "the baked picture is not 640x360"
read -r bx0 by0 bx1 by1 < <(image planet-box "$WORK/baked.png" 0 0 640 360) || fail "no planet in the baked picture"
echo "planet in the baked picture: $bx0 $by0 $bx1 $by1"
bcx=$(((bx0 + bx1) / 2)); bcy=$(((by0 + by1) / 2))
[ $((bcx > 280 && bcx < 360 && bcy > 140 && bcy < 220)) = 1 ] || fail "the baked planet is not centred"
read -r ocean land rock < <(image colours "$WORK/baked.png" "$bx0" "$by0" "$bx1" "$by1")
echo "baked planet: ocean $ocean, land $land, rock $rock"
python3 -c "import sys; sys.exit(0 if float('$ocean') > 0.05 and float('$land') > 0.05 else 1)" ||
    fail "the baked planet lacks ocean or land colours"

quit_with_escape "$window"
echo PASS
