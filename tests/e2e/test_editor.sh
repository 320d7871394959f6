#!/usr/bin/env bash
# The editor around the planet in the real app: a path typed into the File
# window (letters that are also movement keys) leaves the planet where it is;
# the eroded sphere is shown with its erosion running (and its rates printed),
# then paused; switching back shows the marching-cubes planet as it was; and
# after a random seed, ctrl+Z brings back the default planet, pixel for pixel.
source "$(dirname "$0")/lib.sh"

start_xvfb
start_app
window="$(wait_for_window Veltrane)"
wait_for_lines '^Time Taken: ' 1
sleep 2

read -r w h < <(xdotool getwindowgeometry --shell "$window" | awk -F= '/WIDTH/{w=$2} /HEIGHT/{h=$2} END{print w, h}')
# The planet's part of the window: right of the panel, below the Editor strip
# and the File window. The Editor strip's widgets: row 1 at y 46 (generator
# choice, undo, reset), row 2 at y 69 (seed, Random), row 3 at y 92 (erosion).
region="660 160 $((w - 10)) $((h - 10))"
count_lines() { grep -c -E "$1" "$WORK/stdout.txt" || true; }
click() {
    xdotool mousemove --window "$window" "$1" "$2" click 1
    sleep 0.5
}
# Share of the planet region's pixels that differ at all between two shots.
changed() { image diff "$1" "$2" $region 0; }
shot() {
    sleep 1
    import -window "$window" "$WORK/$1.png"
}

shot start

# 1. A path full of movement letters typed into the File window.
click $((w - 300)) 46
xdotool type --delay 80 "waxdsqecvrfz.json"
shot typed
# Held over a frame: a press and release inside one event poll is not seen.
xdotool keydown Return
sleep 0.4
xdotool keyup Return
share=$(changed "$WORK/start.png" "$WORK/typed.png")
echo "planet pixels changed by typing a path: $share"
[ "$share" = "0.0000" ] || fail "typing into the path field moved the planet"
[ "$(count_lines '^Time Taken: ')" = 1 ] || fail "typing a path rebuilt the planet"

# 2. The eroded sphere: built once, then eroding every frame until paused.
click 797 46
wait_for_lines '^Generator: sphere$' 1 60
wait_for_lines '^Time Taken: ' 2 300
shot sphere-early
sleep 20
shot sphere-later
share=$(changed "$WORK/sphere-early.png" "$WORK/sphere-later.png")
echo "sphere pixels changed by 20 s of erosion: $share"
python3 -c "import sys; sys.exit(0 if $share > 0 else 1)" || fail "the sphere did not change while eroding"
# the erosion's rates every 5 s while it runs
grep -qE '^Erosion: [1-9][0-9]* of 5000000 droplets, [1-9][0-9]* droplets/s, [0-9]+\.[0-9]{3} frames/s$' "$WORK/stdout.txt" ||
    fail "no erosion rate line while eroding"
grep -E '^Erosion: [0-9]+ of ' "$WORK/stdout.txt" | tail -n 1
click 678 92
wait_for_lines '^Erosion paused: [1-9][0-9]* of 5000000 droplets$' 1 60
grep -E '^Erosion paused: ' "$WORK/stdout.txt"
shot paused-1
sleep 3
shot paused-2
[ "$(changed "$WORK/paused-1.png" "$WORK/paused-2.png")" = "0.0000" ] || fail "the sphere kept changing while paused"

# 3. Back to the marching cubes: the planet as it was, without a rebuild.
click 667 46
wait_for_lines '^Generator: marching-cubes$' 1 60
shot back
[ "$(changed "$WORK/start.png" "$WORK/back.png")" = "0.0000" ] || fail "the marching-cubes planet changed while away"
[ "$(count_lines '^Time Taken: ')" = 2 ] || fail "switching back rebuilt the planet"

# 4. A random seed builds a new planet; ctrl+Z (outside any field) undoes it.
click 862 69
wait_for_lines '^Time Taken: ' 3 300
shot seeded
share=$(changed "$WORK/start.png" "$WORK/seeded.png")
echo "planet pixels changed by a random seed: $share"
python3 -c "import sys; sys.exit(0 if $share > 0.01 else 1)" || fail "the random seed did not change the planet"
xdotool mousemove --window "$window" $((w / 2)) $((h / 2))
xdotool keydown ctrl keydown z
sleep 0.4
xdotool keyup z keyup ctrl
wait_for_lines '^Time Taken: ' 4 300
shot undone
share=$(changed "$WORK/start.png" "$WORK/undone.png")
echo "planet pixels differing from the start after undo: $share"
[ "$share" = "0.0000" ] || fail "undo did not bring back the default planet"

quit_with_escape "$window"
echo PASS
