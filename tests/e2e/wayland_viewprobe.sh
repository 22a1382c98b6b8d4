#!/bin/sh
# End to end: a window of its own size on Wayland (the view probe: 400 by
# 300, windowed, floating in sway): its title and app id; a left drag that
# leaves the window keeps reaching it (the compositor's implicit grab) and
# turns the view exactly as on X11, and so does a right drag made with a
# second pointer after the first left the seat; the close request ends it
# with exit code 0.
# Usage: wayland_viewprobe.sh PATH-TO-VIEWPROBE PATH-TO-INJECTOR
set -eu
PROBE=$(realpath "$1")
INJECTOR=$(realpath "$2")
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/lib.sh"
. "$HERE/wayland_lib.sh"

start_sway 1
start_probe "$PROBE"
[ "$(view kvx_viewprobe .name)" = "Kalvox view probe" ] || fail "title: $(view kvx_viewprobe .name)"
set -- $(view kvx_viewprobe .type .rect.x .rect.y .rect.width .rect.height)
[ "$1 $4 $5" = "floating_con 400 300" ] || fail "window: $*"
X=$2 Y=$3
[ "$X" -ge 200 ] || fail "the window at $X,$Y leaves no room for a drag out of it"
pass "title \"Kalvox view probe\", app id kvx_viewprobe, 400x300"

# Left drag from inside the window to 200 pixels left of it, 40 down: YROT
# turns by the horizontal and XROT by the vertical motion (speed 2, halved).
start_injector "$INJECTOR"
point_at $((X + 200)) $((Y + 100)) 800 600 200 100
inject "down left" \
       "abs $((X + 100)) $((Y + 110)) 800 600" "abs $((X - 200)) $((Y + 140)) 800 600" \
       "up left" sync
stop_injector
# A new pointer: right drag 50 pixels down, DEPTH falls by 50 / 10 x 2.
start_injector "$INJECTOR"
point_at $((X + 200)) $((Y + 100)) 800 600 200 100
inject "down right" \
       "abs $((X + 200)) $((Y + 150)) 800 600" "up right" sync
stop_injector
sleep 0.3

close_viewprobe "$PID" "XROT 40 YROT -400 DEPTH -10" "the drags"
pass "drags (implicit grab, pointers that come and go) and close request: $LINE"
