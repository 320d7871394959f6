#!/usr/bin/env bash
# The window stays live while planets build in the background. Started with
# a Mesh Detail 600 preset with mountains, caves, the most layers the panel
# admits and a ridge power of 0, which the builder's sign proofs leave to the
# exact value of every sample (about two minutes on a quiet machine: long
# enough to look at the window during it, whatever the fast paths gain), it
# shows its panel and stars (and no planet yet) before the first
# "Time Taken: " line. During a later Mesh Detail 600
# build, loaded from the File window, the planet shown (a small one, so that
# software rendering keeps frames quick) stays on screen and W moves it;
# Escape then ends the program without waiting for the build.
source "$(dirname "$0")/lib.sh"

RUN="$WORK/run"
mkdir -p "$RUN"
preset() {
    python3 - "$RUN/big.json" "$@" <<'EOF'
import json, sys
preset = {"version": 1, "generator": "marching-cubes", "gridDetail": 600}
for pair in sys.argv[2:]:
    name, value = pair.split("=")
    preset[name] = json.loads(value)
json.dump(preset, open(sys.argv[1], "w"))
EOF
}
count_lines() { grep -c -E "$1" "$WORK/stdout.txt" || true; }

slowest="mountainHeight=20 mountainRoughness=3 enableCaves=true detailLevel=10 noiseLayers=10 power=0"
# shellcheck disable=SC2086 # the settings are separate words
preset $slowest
start_xvfb
start_app "" big.json
window="$(wait_for_window Veltrane)"

# Live from the first frames: the panel (grey and blue over black) and stars.
panel_blue=0; stars=0
for _ in $(seq 1 120); do
    import -window "$window" "$WORK/early.png"
    read -r _ _ panel_blue < <(image mean "$WORK/early.png" 70 90 600 500)
    stars=$(image stars "$WORK/early.png" 1500 600 1900 1000)
    [ "$panel_blue" -gt 20 ] && [ "$stars" -gt 20 ] && break
    sleep 0.5
done
[ "$(count_lines '^Time Taken: ')" = 0 ] || fail "the first build ended before the window was checked"
echo "before the first build: panel blue $panel_blue, stars $stars"
[ "$panel_blue" -gt 20 ] || fail "no panel while the first planet builds"
[ "$stars" -gt 20 ] || fail "no stars while the first planet builds"
if image planet-box "$WORK/early.png" 660 150 1420 1000 >/dev/null; then
    fail "a planet was drawn before its build finished"
fi
grep -qx 'Loaded preset big.json' "$WORK/stdout.txt" || fail "the preset on the command line was not loaded"

# Presets are loaded from the File window, whose path field already holds
# big.json. A small planet replaces the one still building: the running
# build is cancelled, and the small one is the first to print its lines.
read -r w _ < <(xdotool getwindowgeometry --shell "$window" | awk -F= '/WIDTH/{w=$2} /HEIGHT/{h=$2} END{print w, h}')
load_preset() {
    preset "$@"
    xdotool mousemove --window "$window" $((w - 450 + 143)) 69 click 1
}
load_preset gridDetail=80
wait_for_lines '^Loaded preset big\.json$' 2 120
wait_for_lines '^Time Taken: [0-9]+\.[0-9]{3}$' 1 240
sleep 1
grep -qE '^Vertex Count: [1-9][0-9]*$' <(grep -A1 -x 'Loaded preset big.json' "$WORK/stdout.txt" | tail -n 1) ||
    fail "the first build printed no vertex count"
[ "$(count_lines '^Vertex Count: ')" = 1 ] || fail "the cancelled build printed its lines"

# The slowest Mesh Detail 600 build again, so that it runs a while.
# shellcheck disable=SC2086
load_preset gridDetail=600 $slowest
wait_for_lines '^Loaded preset big\.json$' 3 60
import -window "$window" "$WORK/during.png"
read -r x0 y0 x1 y1 < <(image planet-box "$WORK/during.png" 660 150 1420 1000) ||
    fail "the last planet is not shown while the next one builds"

xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool keydown w; sleep 1; xdotool keyup w
sleep 0.5
import -window "$window" "$WORK/moved.png"
[ "$(count_lines '^Time Taken: ')" = 1 ] || fail "the rebuild ended before W was checked"
changed=$(image diff "$WORK/during.png" "$WORK/moved.png" 800 350 1100 650)
echo "share of changed pixels around the planet after W during the build: $changed"
python3 -c "import sys; sys.exit(0 if float('$changed') > 0.05 else 1)" || fail "W did not move the planet"
read -r mx0 _ mx1 _ < <(image planet-box "$WORK/moved.png" 660 150 1420 1000) || fail "planet gone after W"
[ $((mx1 - mx0 < x1 - x0)) = 1 ] || fail "planet did not get smaller moving away ($x0..$x1 then $mx0..$mx1)"

# Escape during the build: the program ends at once (quit_with_escape allows 20 s).
quit_with_escape "$window"
[ "$(count_lines '^Time Taken: ')" = 1 ] || fail "the rebuild ended before Escape was pressed"
echo PASS
