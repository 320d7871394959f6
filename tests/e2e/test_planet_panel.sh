#!/usr/bin/env bash
# The default marching-cubes planet: its build is reported ("Vertex Count: "
# then "Time Taken: " with three decimals), it shows ocean and land over the
# stars, typing a new "Noise Scale" into the panel rebuilds it, and moving the
# view redraws the planet without a rebuild.
source "$(dirname "$0")/lib.sh"

start_xvfb
start_app
window="$(wait_for_window Veltrane)"
wait_for_lines '^Time Taken: ' 1
sleep 2

head -n 2 "$WORK/stdout.txt" > "$WORK/first_build.txt"
grep -qE '^Vertex Count: [1-9][0-9]*$' <(sed -n 1p "$WORK/first_build.txt") || fail "first line is not a vertex count"
grep -qE '^Time Taken: [0-9]+\.[0-9]{3}$' <(sed -n 2p "$WORK/first_build.txt") || fail "second line is not a timing"

import -window "$window" "$WORK/planet.png"
read -r x0 y0 x1 y1 < <(image planet-box "$WORK/planet.png" 660 150 1420 1000) || fail "no planet"
read -r ocean land rock < <(image colours "$WORK/planet.png" "$x0" "$y0" "$x1" "$y1")
echo "planet box $x0 $y0 $x1 $y1: ocean $ocean land $land rock $rock"
python3 -c "import sys; sys.exit(0 if $ocean > 0.05 and $land > 0.05 else 1)" || fail "expected both ocean and land"
stars=$(image stars "$WORK/planet.png" 1500 600 1900 1000)
[ "$stars" -gt 10 ] || fail "no stars around the planet"

# ctrl+click turns the "Noise Scale" slider into a text field; type a value.
# ctrl is held across a few slow frames so that the click sees it.
xdotool mousemove --window "$window" 195 177
sleep 0.3
xdotool keydown ctrl
sleep 0.8
xdotool click 1
sleep 0.8
xdotool keyup ctrl
sleep 0.5
xdotool type --delay 50 "0.15"
sleep 1
# Enter leaves the field (held over a frame: a press and release inside one
# event poll is not seen); while the field is open only silent previews run.
xdotool keydown Return
sleep 0.4
xdotool keyup Return
wait_for_lines '^Time Taken: ' 2 120
# Full builds start only for new values: however many frames the field showed
# "0" (lifted to 0.01 by the clamp), at most "0.01", "0.1" and "0.15".
builds=$(grep -c '^Time Taken: ' "$WORK/stdout.txt")
quiet=0
while [ $quiet -lt 15 ]; do
    sleep 5
    now=$(grep -c '^Time Taken: ' "$WORK/stdout.txt")
    if [ "$now" = "$builds" ]; then quiet=$((quiet + 5)); else quiet=0; builds=$now; fi
done
echo "full builds started by typing 0.15 into Noise Scale: $((builds - 1))"
[ $((builds - 1)) -le 3 ] || fail "typing 0.15 started $((builds - 1)) full builds"
tail -n 2 "$WORK/stdout.txt" > "$WORK/second_build.txt"
grep -qE '^Vertex Count: [1-9][0-9]*$' <(sed -n 1p "$WORK/second_build.txt") || fail "the rebuild printed no vertex count first"
grep -qE '^Time Taken: [0-9]+\.[0-9]{3}$' <(sed -n 2p "$WORK/second_build.txt") || fail "the rebuild printed no timing second"
[ "$(sed -n 1p "$WORK/first_build.txt")" != "$(sed -n 1p "$WORK/second_build.txt")" ] ||
    fail "the new noise scale built the same mesh"

sleep 1
import -window "$window" "$WORK/edited.png"
changed=$(image diff "$WORK/planet.png" "$WORK/edited.png" "$x0" "$y0" "$x1" "$y1")
echo "share of planet pixels changed by the edit: $changed"
python3 -c "import sys; sys.exit(0 if $changed > 0.05 else 1)" || fail "the picture did not change"

# A held movement key moves the view: the planet is drawn anew, not rebuilt.
builds=$(grep -c '^Time Taken: ' "$WORK/stdout.txt")
xdotool mousemove --window "$window" 1500 600
xdotool keydown d
sleep 1
xdotool keyup d
sleep 1
import -window "$window" "$WORK/moved.png"
moved=$(image diff "$WORK/edited.png" "$WORK/moved.png" "$x0" "$y0" "$x1" "$y1")
echo "share of planet pixels changed by moving the view: $moved"
python3 -c "import sys; sys.exit(0 if $moved > 0.05 else 1)" || fail "moving the view left the planet where it was"
[ "$(grep -c '^Time Taken: ' "$WORK/stdout.txt")" = "$builds" ] || fail "moving the view rebuilt the planet"

quit_with_escape "$window"
echo PASS
