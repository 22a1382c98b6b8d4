#!/bin/sh
# End to end: the image-button example natively on Wayland (a headless sway,
# no X server), driven through the test injector.  The buttons and the status
# bar are subsurfaces drawn by the backend: each button shows its normal
# picture with its cut-away (magenta) pixels transparent, so the GL picture
# shows through; hovering shows the hover picture and leaving it, onto the
# window, straight onto another button or out of the window, the normal one
# again (the capture the button takes follows the pointer out); a click
# paints the window in the button's colour and changes the status bar's
# text; a press dragged off the button and released outside is no click; a
# click on a cut-away pixel goes to the window, not the button; the status
# bar shows dark text on the button-face colour under a one-pixel shadow
# line.  At scale 2, whether the output starts so or changes while the
# example runs, pictures and lines are drawn at twice the size and the text
# sharp (not a doubled 1x picture), and hovering works in logical
# coordinates.  Escape ends the example with exit code 0 and nothing on
# standard error.
# Usage: wayland_buttons.sh PATH-TO-EXAMPLE PATH-TO-INJECTOR
set -eu
EXAMPLE=$(realpath "$1")
INJECTOR=$(realpath "$2")
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/lib.sh"
. "$HERE/wayland_lib.sh"
cd "$(dirname "$EXAMPLE")"
APP=$(basename "$EXAMPLE")
BAR_H=22  # the status bar's height at 96 dpi, in the window's pixels

# pixel IMAGE X Y: the colour of one pixel as ImageMagick names it.
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }
# dark IMAGE X Y W H: how many pixels of the region are dark (r+g+b < 240).
dark() {
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -format %c histogram:info:- | awk '
  { n = $1; sub(/:/, "", n); s = $0; sub(/^[^(]*\(/, "", s); sub(/\).*/, "", s); gsub(/ /, "", s)
    split(s, v, ","); if (v[1] + v[2] + v[3] < 240) k += n }
  END { print k + 0 }'
}
# shot_at X Y: the colour at output pixel X, Y of a new screenshot.
shot_at() { wl_shot "$TMP/shot.png" && pixel "$TMP/shot.png" "$1" "$2"; }
# wait_colour X Y COLOUR WHAT: waits until the output shows COLOUR at X, Y.
wait_colour() {
  i=0
  while :; do
    got=$(shot_at "$1" "$2")
    [ "$got" = "$3" ] && return 0
    i=$((i + 1))
    [ $i -gt 50 ] && fail "$4: $got at $1,$2, not $3"
    sleep 0.2
  done
}

# run SCALE: starts sway at SCALE and the example; sets X Y W H (its window,
# logical) and S (the scale).
run() {
  S=$1
  start_sway "$S"
  "$EXAMPLE" >"$TMP/out" 2>"$TMP/err" </dev/null &
  PID=$!; PIDS="$PIDS $PID"
  set -- $(view "$APP" .rect.x .rect.y .rect.width .rect.height)
  X=$1 Y=$2 W=$3 H=$4
}
# dev N: logical N in device pixels.
dev() { echo $(( $1 * S )); }
# point BX BY PX PY: a button's picture pixel PX, PY at the button's corner
# BX, BY in the window: "x y" in the output's logical coordinates.
point() { echo "$(( X + $1 + $3 )) $(( Y + $2 + $4 ))"; }
# move LX LY: the pointer to logical output coordinates LX, LY.
move() { inject "abs $1 $2 $(( 800 / S )) $(( 600 / S ))" sync; }

# scale2_ok: whether a screenshot shows the window drawn at scale 2 (the
# green diamond, the status bar's line and text); WHY says what is wrong.
scale2_ok() {
  wl_shot "$TMP/s2.png"
  set -- $(point 204 70 36 20)
  WHY="green diamond: $(pixel "$TMP/s2.png" $(dev "$1") $(dev "$2"))"
  [ "$(pixel "$TMP/s2.png" $(dev "$1") $(dev "$2"))" = "$(pixel greenN.BMP 36 20)" ] || return 1
  WHY="a picture pixel does not cover 2 x 2 device pixels"
  [ "$(pixel "$TMP/s2.png" $(( $(dev "$1") + 1 )) $(( $(dev "$2") + 1 )))" = "$(pixel greenN.BMP 36 20)" ] ||
    return 1
  set -- $(point 204 70 4 4)
  WHY="the green diamond's cut-away corner is not transparent"
  [ "$(pixel "$TMP/s2.png" $(dev "$1") $(dev "$2"))" = "$(pixel "$TMP/s2.png" $(dev $((X + W - 10))) $(dev $((Y + 10))))" ] ||
    return 1
  by=$(dev $((Y + H - BAR_H)))
  for row in "$by 160" "$((by + 1)) 160" "$((by + 2)) 240"; do
    set -- $row
    WHY="the status bar's row $1 is $(pixel "$TMP/s2.png" $(dev $((X + W - 6))) "$1"), not grey $2"
    [ "$(pixel "$TMP/s2.png" $(dev $((X + W - 6))) "$1")" = "srgb($2,$2,$2)" ] || return 1
  done
  BX=$(dev "$X") BY=$(dev $((Y + H - BAR_H + 2))) BW=600 BH=$(dev $((BAR_H - 4)))
  convert "$TMP/s2.png" -crop "${BW}x${BH}+${BX}+${BY}" +repage "$TMP/bar.png"
  TEXT=$(dark "$TMP/bar.png" 0 0 "$BW" "$BH")
  WHY="only $TEXT dark pixels in the status bar"
  [ "$TEXT" -ge 240 ] || return 1
  convert "$TMP/bar.png" -sample 50% -sample 200% "$TMP/blocky.png"
  AE=$(compare -metric AE "$TMP/bar.png" "$TMP/blocky.png" null: 2>&1) || true
  WHY="the status bar's text is a doubled low-resolution picture ($AE pixels off the 2 x 2 grid)"
  [ "$AE" -ge 40 ]
}
scale2_checks() { wait_for 10 scale2_ok || fail "scale 2: $WHY"; }

# Cut-away pixels exist where the test looks for them.
[ "$(pixel redN.BMP 2 2)" = "srgb(255,0,255)" ] || fail "redN.BMP has no cut-away pixel at 2,2"
[ "$(pixel greenN.BMP 4 4)" = "srgb(255,0,255)" ] || fail "greenN.BMP has no cut-away pixel at 4,4"

# --------------------------------------------------------------- scale 1
run 1
RED="60 70" GREEN="204 70" BLUE="348 70"
for b in "red $RED" "green $GREEN" "blue $BLUE"; do
  set -- $b
  set -- $(point "$2" "$3" 36 20) "$1"
  wait_colour "$1" "$2" "$(pixel "${3}N.BMP" 36 20)" "$3 button's normal picture"
done
wl_shot "$TMP/first.png"
# The window's colour is read at BGX, BGY; the pointer goes out of the
# buttons to OUTX, OUTY (its cursor is in the screenshots).
BGX=$((X + W - 10)) BGY=$((Y + 10)) OUTX=$((X + 10)) OUTY=$((Y + 160))
BG=$(pixel "$TMP/first.png" $BGX $BGY)
set -- $(point $RED 2 2)
[ "$(pixel "$TMP/first.png" "$1" "$2")" = "$BG" ] ||
  fail "red disc's cut-away corner shows $(pixel "$TMP/first.png" "$1" "$2"), not the window ($BG)"
set -- $(point $GREEN 4 4)
[ "$(pixel "$TMP/first.png" "$1" "$2")" = "$BG" ] ||
  fail "green diamond's cut-away corner shows $(pixel "$TMP/first.png" "$1" "$2"), not the window ($BG)"
pass "three buttons show their normal pictures; cut-away pixels show the window ($BG)"

# The status bar: the button-face colour with a shadow line along its top,
# dark text at the left.
BAR_Y=$((Y + H - BAR_H))
FACE=$(pixel "$TMP/first.png" $((X + W - 6)) $((BAR_Y + BAR_H / 2)))
[ "$FACE" = "srgb(240,240,240)" ] || fail "no status bar at the window's bottom ($FACE)"
LINE=$(pixel "$TMP/first.png" $((X + W - 6)) "$BAR_Y")
[ "$LINE" = "srgb(160,160,160)" ] || fail "the status bar's top line is $LINE"
[ "$(pixel "$TMP/first.png" $((X + W - 6)) $((BAR_Y + 1)))" = "$FACE" ] ||
  fail "the status bar's top line is thicker than a pixel"
TEXT1=$(dark "$TMP/first.png" "$X" "$((BAR_Y + 2))" 300 $((BAR_H - 4)))
[ "$TEXT1" -ge 60 ] || fail "status bar: only $TEXT1 dark pixels where its text should be"
convert "$TMP/first.png" -crop "300x$((BAR_H - 4))+$X+$((BAR_Y + 2))" +repage "$TMP/bar1.png"
pass "status bar on its face colour under its shadow line, with text ($TEXT1 dark pixels)"

start_injector "$INJECTOR"
# Hover the green diamond, then leave it for the window.
move $(point $GREEN 36 36)
set -- $(point $GREEN 36 20)
wait_colour "$1" "$2" "$(pixel greenH.BMP 36 20)" "hovering the green diamond"
pass "hovering shows the hover picture"
move $OUTX $OUTY
wait_colour "$1" "$2" "$(pixel greenN.BMP 36 20)" "after leaving the green diamond"
pass "leaving the button shows the normal picture again"

# From one button straight onto the next, with no move over the window
# between: the first lets go of the capture and the second lights up.
move $(point $RED 36 36)
set -- $(point $RED 36 20)
wait_colour "$1" "$2" "$(pixel redH.BMP 36 20)" "hovering the red disc"
move $(point $GREEN 36 36)
set -- $(point $GREEN 36 20)
wait_colour "$1" "$2" "$(pixel greenH.BMP 36 20)" "jumping from the red disc to the green diamond"
set -- $(point $RED 36 20)
wait_colour "$1" "$2" "$(pixel redN.BMP 36 20)" "the red disc once the pointer jumped away"
pass "a jump from one button onto another moves the hover (and the capture) with it"

# Out of the window straight from a button: the button hears that the
# pointer left (a move outside it) and shows its normal picture.
[ "$X" -ge 40 ] || fail "the window at $X,$Y leaves no room to its left"
move $(point $BLUE 36 36)
set -- $(point $BLUE 36 20)
wait_colour "$1" "$2" "$(pixel blueH.BMP 36 20)" "hovering the blue star"
move $((X - 30)) $((Y + 100))
wait_colour "$1" "$2" "$(pixel blueN.BMP 36 20)" "the blue star once the pointer left the window"
pass "leaving the window from a button shows its normal picture"

# Click it: the window takes the green colour, the status bar says so.
move $(point $GREEN 36 36)
inject "down left" "up left" sync
i=0
while :; do
  NOW=$(shot_at $BGX $BGY)
  [ "$NOW" != "$BG" ] && break
  i=$((i + 1)); [ $i -gt 50 ] && fail "the click did not change the window ($NOW)"
  sleep 0.2
done
case "$NOW" in
  srgb\(2[0-9],11[0-9],4[0-9]\)) ;;
  *) fail "after the click the window shows $NOW, not the green button's colour" ;;
esac
changed_bar() {
  wl_shot "$TMP/shot.png"
  convert "$TMP/shot.png" -crop "300x$((BAR_H - 4))+$X+$((BAR_Y + 2))" +repage "$TMP/bar2.png"
  AE=$(compare -metric AE "$TMP/bar1.png" "$TMP/bar2.png" null: 2>&1) || true
  [ "$AE" -gt 50 ] 2>/dev/null
}
wait_for 10 changed_bar || fail "the status bar's text did not change after the click ($AE pixels)"
TEXT2=$(dark "$TMP/shot.png" "$X" "$((BAR_Y + 2))" 300 $((BAR_H - 4)))
[ "$TEXT2" -ge 60 ] || fail "status bar after the click: only $TEXT2 dark pixels"
pass "a click reaches the window ($BG -> $NOW) and the status bar's text ($AE pixels changed)"

# Press on the red disc, leave it with the button held, release outside:
# no click, and the disc is back to normal.
move $(point $RED 36 36)
inject "down left" sync
set -- $(point $RED 36 20)
wait_colour "$1" "$2" "$(pixel redP.BMP 36 20)" "pressing the red disc"
move $OUTX $OUTY
inject "up left" sync
wait_colour "$1" "$2" "$(pixel redN.BMP 36 20)" "after a press released outside"
# Hovering the green diamond next shows that the release has been handled.
move $(point $GREEN 36 36)
set -- $(point $GREEN 36 20)
wait_colour "$1" "$2" "$(pixel greenH.BMP 36 20)" "hovering the green diamond after the release"
AFTER=$(shot_at $BGX $BGY)
[ "$AFTER" = "$NOW" ] || fail "a press released outside the button clicked it ($NOW -> $AFTER)"
move $OUTX $OUTY
wait_colour "$1" "$2" "$(pixel greenN.BMP 36 20)" "after leaving the green diamond"
pass "a press released outside is no click"

# A click on a cut-away pixel of the blue star goes through to the window;
# hovering the star afterwards shows the events still arrive in order.
[ "$(pixel blueN.BMP 2 2)" = "srgb(255,0,255)" ] || fail "blueN.BMP has no cut-away pixel at 2,2"
move $(point $BLUE 2 2)
inject "down left" "up left" sync
move $(point $BLUE 36 36)
set -- $(point $BLUE 36 20)
wait_colour "$1" "$2" "$(pixel blueH.BMP 36 20)" "hovering the blue star"
[ "$(shot_at $BGX $BGY)" = "$NOW" ] || fail "a click on a cut-away pixel clicked the blue star"
pass "a click on a cut-away pixel goes through to the window"

# The output's scale becomes 2 while the example runs: the buttons and the
# status bar are drawn again at the new scale.
swaymsg output HEADLESS-1 scale 2 >/dev/null
swaymsg "[app_id=\"$APP\"] move position 0 0" >/dev/null
S=2
set -- $(view "$APP" .rect.x .rect.y)
X=$1 Y=$2
scale2_checks
pass "the output's scale becomes 2: children drawn again at scale 2 ($TEXT dark, $AE off the 2 x 2 grid)"

inject "key Escape" sync
wait_exit "$PID"
[ "$RC" -eq 0 ] || { cat "$TMP/err" >&2; fail "exit code $RC after Escape"; }
[ ! -s "$TMP/err" ] || fail "the example wrote to stderr: $(cat "$TMP/err")"
pass "Escape ends the example with exit code 0"
stop_injector
stop_sway

# --------------------------------------------------------------- scale 2
# The window keeps its logical layout; pictures and text are drawn in device
# pixels.  A picture pixel covers 2 x 2 device pixels; the text is drawn at
# twice the size, so it is not made of 2 x 2 blocks.
run 2
scale2_checks
pass "scale 2: pictures in 2 x 2 device pixels, cut-away transparent, top line 2 pixels, text drawn sharp ($TEXT dark, $AE off the 2 x 2 grid)"
start_injector "$INJECTOR"
move $(point 204 70 36 36)
set -- $(point 204 70 36 20)
wait_colour $(dev "$1") $(dev "$2") "$(pixel greenH.BMP 36 20)" "hovering at scale 2"
inject "key Escape" sync
wait_exit "$PID"
[ "$RC" -eq 0 ] || { cat "$TMP/err" >&2; fail "scale 2: exit code $RC after Escape"; }
pass "scale 2: hovering in logical coordinates shows the hover picture"
