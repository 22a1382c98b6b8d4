#!/bin/sh
# End to end: a top-level window without GL, drawn in 2-D and shaped, natively
# on Wayland (a headless sway, no X server), through the shaped-window
# example: its splash is a pop-up painted with BitBlt whose shape cuts away
# every magenta pixel of its picture.
#  - The splash is a window of its own (its title, 320 x 200) and shows its
#    picture: every pixel that is not cut away is the picture's, and no
#    magenta is left where it is cut away (the window behind shows there).
#  - The shape is the splash's input region too: the pointer that moves from
#    its body into its round hole leaves it (the compositor's pointer
#    events, read from the program's protocol log), and enters it again
#    back on the body.
#  - Dragged by its body it moves: the program's MoveWindow during the drag
#    hands the move to the compositor (xdg_toplevel.move), which moves the
#    splash with the pointer from there on.
# Where the splash is and what is above it are the compositor's (both
# windows float here, and the script raises the splash).
# Usage: wayland_shaped.sh PATH-TO-EXAMPLE PATH-TO-INJECTOR
set -eu
EXAMPLE=$(realpath "$1")
INJECTOR=$(realpath "$2")
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/lib.sh"
. "$HERE/wayland_lib.sh"
for tool in convert compare; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool (ImageMagick) is not installed"; exit 77; }
done
cd "$(dirname "$EXAMPLE")"
[ -f splash.bmp ] || fail "no splash.bmp beside the example"
SPLASH="Kalvox splash"
MAIN="Kalvox shaped window"

# titled TITLE FIELD...: the fields of the visible window with that title.
titled() { view_where name "$@"; }
# pointer_news: the last pointer enter or leave the program received, from
# its protocol log (WAYLAND_DEBUG): "enter X Y" (surface coordinates) or
# "leave".
pointer_news() {
  grep -E 'wl_pointer@[0-9]+\.(enter|leave)\(' "$TMP/err" | tail -n1 |
    sed -E 's/.*\.enter\([0-9]+, wl_surface@[0-9]+, ([0-9]+)\.[0-9]+, ([0-9]+)\.[0-9]+\)/enter \1 \2/; s/.*\.leave\(.*/leave/'
}
# pointer_is NEWS: true when pointer_news says NEWS.
pointer_is() { [ "$(pointer_news)" = "$1" ]; }
# point X Y NEWS: moves the pointer to (X, Y) of the 800 x 600 output and
# waits until the program hears NEWS.
point() {
  inject "abs $1 $2 800 600" sync
  wait_for 5 pointer_is "$3" || fail "pointer at ($1, $2): the program heard \"$(pointer_news)\", not \"$3\""
}

start_sway 1
swaymsg 'for_window [app_id="example_shaped"] floating enable' >/dev/null
start_injector "$INJECTOR"
WAYLAND_DEBUG=client "$EXAMPLE" >"$TMP/out" 2>"$TMP/err" </dev/null &
PID=$!; PIDS="$PIDS $PID"
titled "$MAIN" .id >/dev/null
set -- $(titled "$SPLASH" .rect.width .rect.height)
[ "$*" = "320 200" ] || fail "the splash is $1 x $2, not 320 x 200"
swaymsg "[title=\"^$SPLASH\$\"] focus" >/dev/null
sleep 0.5
set -- $(titled "$SPLASH" .rect.x .rect.y)
SX=$1; SY=$2
pass "the splash is a window of its own, 320 x 200"

# --- Its picture: the splash's area of the screen against splash.bmp.
# magenta FILE FUZZ: how many pixels of FILE are magenta, within FUZZ.
magenta() {
  convert "$1" -fuzz "$2" -fill white -opaque '#FF00FF' -fill black +opaque white \
    -format '%[fx:round(mean*w*h)]' info:
}
wl_shot "$TMP/shot.png"
convert "$TMP/shot.png" -crop "320x200+$SX+$SY" +repage "$TMP/area.png"
cut=$(magenta splash.bmp 0%)
[ "$cut" -gt 1000 ] || fail "the picture has only $cut magenta pixels"
# The pixels that differ from the picture: the cut-away ones (the window
# behind is not magenta), and no more.
DIFF=$(compare -metric AE -fuzz 3% "$TMP/area.png" splash.bmp null: 2>&1) || true
DIFF=$(printf '%.0f' "$DIFF")
left=$(magenta "$TMP/area.png" 3%)
[ "$left" -eq 0 ] || fail "$left magenta pixels show where the shape cuts"
[ "$DIFF" -ge $((cut * 95 / 100)) ] && [ "$DIFF" -le $((cut + 20)) ] ||
  fail "$DIFF pixels differ from the picture; $cut are cut away"
pass "the splash shows its picture, $cut cut-away pixels show the window behind"

# --- Its input region: the pointer leaves the splash over its hole.  (Over
# the hole sway gives the pointer to no window: it looks for a window by the
# rectangles of the windows, and the splash's covers the point.)
point $((SX + 20)) $((SY + 100)) "enter 20 100"
point $((SX + 160)) $((SY + 100)) leave
point $((SX + 20)) $((SY + 100)) "enter 20 100"
pass "the pointer leaves the splash over its hole and enters it again on its body"

# --- A drag by the body.  The first step makes the program ask for the move;
# the compositor moves the splash by the pointer's travel after that.
moves() { grep -c 'xdg_toplevel@[0-9]*\.move(' "$TMP/err" || true; }
asked_to_move() { [ "$(moves)" -ge 1 ]; }
BX=$((SX + 20)); BY=$((SY + 100))
# (The program reads the pointer's place when it handles the press, so the
# pointer steps on until the program asks for the move; the travel counts
# from there.)
inject "abs $BX $BY 800 600" "down left" sync
i=0
until asked_to_move; do
  i=$((i + 1)); [ $i -gt 25 ] && fail "a drag on the splash's body: no move asked of the compositor"
  BX=$((BX + 2))
  inject "abs $BX $BY 800 600" sync
  sleep 0.2
done
sleep 0.2
for step in 10 20 30 40 50; do
  inject "abs $((BX + step)) $((BY + step * 3 / 5)) 800 600" sync
done
inject "up left" sync
moved_to() { [ "$(titled "$SPLASH" .rect.x .rect.y)" = "$1 $2" ]; }
wait_for 5 moved_to $((SX + 50)) $((SY + 30)) ||
  fail "after a drag by (50, 30): the splash is at $(titled "$SPLASH" .rect.x .rect.y), not $((SX + 50)) $((SY + 30))"
[ "$(moves)" -eq 1 ] || fail "$(moves) moves asked for one drag"
kill -0 "$PID" 2>/dev/null || fail "the example ended during the drag"
pass "a drag by the body moves the splash through the compositor"

kill "$PID" 2>/dev/null || true
wait "$PID" 2>/dev/null || true
# The protocol log aside, nothing on standard error.
if grep -v '^\[ *[0-9.]*\] ' "$TMP/err" >"$TMP/err.rest"; then
  cat "$TMP/err.rest" >&2
  fail "something on standard error"
fi
