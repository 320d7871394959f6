#!/usr/bin/env bash
# The app in a real window: it opens "Veltrane", draws the lit planet in the
# centre over stars, round and whole, W moves the planet, a collapsed panel
# uncovers the stars, a resize keeps the planet centred and whole, and Escape
# ends the process with status 0.
source "$(dirname "$0")/lib.sh"

start_xvfb
start_app
window="$(wait_for_window Veltrane)"
wait_for_lines '^Time Taken: [0-9]+\.[0-9]{3}$' 1
sleep 2

read -r w h < <(xdotool getwindowgeometry --shell "$window" | awk -F= '/WIDTH/{w=$2} /HEIGHT/{h=$2} END{print w, h}')
[ "$w" = 1900 ] && [ "$h" = 1000 ] || fail "window is ${w}x${h}, expected 1900x1000"

import -window "$window" "$WORK/first.png"
read -r x0 y0 x1 y1 < <(image planet-box "$WORK/first.png" 660 150 1420 1000) || fail "no planet in the first screenshot"
cx=$(( (x0 + x1) / 2 )); cy=$(( (y0 + y1) / 2 ))
echo "planet box $x0 $y0 $x1 $y1, centre $cx $cy"
[ $(( cx > 900 && cx < 1000 && cy > 450 && cy < 550 )) = 1 ] || fail "planet not centred: $cx $cy"
[ $(( x1 - x0 > 120 )) = 1 ] || fail "planet too small: $x0..$x1"

read -r r g b < <(image mean "$WORK/first.png" $((cx - 40)) $((cy - 40)) $((cx + 40)) $((cy + 40)))
echo "centre colour $r $g $b"
[ $(( r + g + b > 60 )) = 1 ] || fail "the planet's centre is not lit ($r $g $b)"

# The planet is round: the corners of its box show the sky (a planet cut to
# the rectangle it is drawn in would fill them).
bw=$(( (x1 - x0) / 10 )); bh=$(( (y1 - y0) / 10 ))
for corner in "$x0 $y0" "$((x1 - bw)) $y0" "$x0 $((y1 - bh))" "$((x1 - bw)) $((y1 - bh))"; do
    read -r kx ky <<< "$corner"
    read -r r g b < <(image mean "$WORK/first.png" "$kx" "$ky" $((kx + bw)) $((ky + bh)))
    [ $(( r + g + b < 60 )) = 1 ] || fail "the planet's box is lit in its corner at $kx $ky ($r $g $b): the planet is cut off"
done

# Stars around the planet, away from the panels.
stars=0
for region in "1500 600 1900 1000" "1500 200 1900 500" "700 850 1200 1000"; do
    n=$(image stars "$WORK/first.png" $region)
    stars=$((stars + n))
done
echo "bright star pixels in the corners: $stars"
[ "$stars" -gt 20 ] || fail "no starfield around the planet"

# W held moves the planet away from the camera.
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool keydown w; sleep 1; xdotool keyup w
sleep 1
import -window "$window" "$WORK/moved.png"
changed=$(image diff "$WORK/first.png" "$WORK/moved.png" 800 350 1100 650)
echo "share of changed pixels around the planet after W: $changed"
python3 -c "import sys; sys.exit(0 if float('$changed') > 0.05 else 1)" || fail "W did not move the planet"
read -r mx0 my0 mx1 my1 < <(image planet-box "$WORK/moved.png" 660 150 1420 1000) || fail "planet gone after W"
[ $(( mx1 - mx0 < x1 - x0 )) = 1 ] || fail "planet did not get smaller moving away ($x0..$x1 then $mx0..$mx1)"

# Collapsing the controls panel (the arrow in its title bar) uncovers the
# starfield where its body was: a frame that changes only the panels puts the
# sky back under where they were, not just under where they are.
import -window "$window" "$WORK/panel.png"
read -r _ _ blue_before < <(image mean "$WORK/panel.png" 100 300 560 800)
xdotool mousemove --window "$window" 71 69 click 1
sleep 1
import -window "$window" "$WORK/collapsed.png"
read -r _ _ blue_after < <(image mean "$WORK/collapsed.png" 100 300 560 800)
uncovered=$(image stars "$WORK/collapsed.png" 100 300 560 800)
echo "panel body region: mean blue $blue_before, then $blue_after after collapsing, $uncovered star pixels"
[ "$blue_before" -gt 20 ] || fail "no panel where the controls should be"
[ "$blue_after" -lt 10 ] && [ "$uncovered" -gt 20 ] || fail "the collapsed panel left its pixels behind"

# After a resize the planet is still centred and whole.
xdotool windowsize --sync "$window" 1600 860 || true
sleep 2
read -r w h < <(xdotool getwindowgeometry --shell "$window" | awk -F= '/WIDTH/{w=$2} /HEIGHT/{h=$2} END{print w, h}')
import -window "$window" "$WORK/resized.png"
read -r rx0 ry0 rx1 ry1 < <(image planet-box "$WORK/resized.png" 660 150 "$w" "$h") || fail "no planet after resize"
rcx=$(( (rx0 + rx1) / 2 )); rcy=$(( (ry0 + ry1) / 2 ))
echo "after resize to ${w}x${h}: box $rx0 $ry0 $rx1 $ry1"
[ $(( rcx > w / 2 - 40 && rcx < w / 2 + 40 && rcy > h / 2 - 40 && rcy < h / 2 + 40 )) = 1 ] ||
    fail "planet not centred after resize: $rcx $rcy in ${w}x${h}"
[ $(( rx0 > 0 && ry0 > 0 && rx1 < w - 1 && ry1 < h - 1 )) = 1 ] || fail "planet cut off after resize"

quit_with_escape "$window"
echo PASS
