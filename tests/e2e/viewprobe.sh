#!/bin/sh
# End to end: mouse drags turn and move the view; a drag whose release the
# window cannot hear (it is hidden meanwhile) ends all the same; a close
# request from the window manager ends the program with exit code 0.
# Usage: viewprobe.sh PATH-TO-VIEWPROBE PATH-TO-WMCLOSE (through scripts/with-display).
set -eu
PROBE=$(realpath "$1")
WMCLOSE=$(realpath "$2")
. "$(dirname "$0")/lib.sh"

"$PROBE" >"$TMP/out" 2>"$TMP/err" &
PID=$!; PIDS="$PIDS $PID"
WIN=$(find_window "Kalvox view probe") || true
[ -n "$WIN" ] || fail "no probe window"
i=0
until grep -q READY "$TMP/out"; do
  i=$((i + 1)); [ $i -gt 100 ] && fail "no first frame"
  sleep 0.1
done
outer_geometry "$WIN"
[ "$X,$Y" = "300,200" ] || fail "probe window at $X,$Y"

# Left drag from inside the window to 300 pixels left of its edge, 40 down:
# YROT turns by the horizontal and XROT by the vertical motion (speed 2,
# halved).
# Each drag starts once the pointer is over the window.
pointer_to "$WIN" 500 300
xdotool mousedown 1 mousemove 400 310 mousemove 100 340 mouseup 1
# Right drag 50 pixels down: DEPTH falls by 50 / 10 x 2.
pointer_to "$WIN" 500 300
xdotool mousedown 3 mousemove 500 350 mouseup 3

# A left drag of 20 pixels to the right (YROT turns by 20), then the window
# is hidden with the button held, the button comes up while it is hidden, the
# window comes back and the pointer moves over it with no button held: the
# release was never heard, yet the drag has ended and the view stays.  A
# right drag of 50 pixels down then shows that the window hears the pointer
# again (DEPTH falls by 10 more) and that no left drag goes on with it.
pointer_to "$WIN" 500 300
xdotool mousedown 1 mousemove 520 300
hide "$WIN"
xdotool mouseup 1
unhide "$WIN"
pointer_to "$WIN" 600 400
xdotool mousemove 450 350 mousemove 400 320
pointer_to "$WIN" 600 400
xdotool mousedown 3 mousemove 600 450 mouseup 3
sleep 0.3

"$WMCLOSE" "$WIN" || fail "close request not sent"
expect_view "$PID" "XROT 40 YROT -380 DEPTH -20" "the drags"
pass "drags and close request: $LINE"
