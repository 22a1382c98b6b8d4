#!/bin/sh
# End to end: free look (MOUSEFREE) on Wayland.  The view probe, run with
# "freelook", brings the pointer back to its centre at every move and turns
# the view by the offset; here the pointer is locked on its window and moved
# by relative motion instead.  A move to a point of the window turns the view
# by its offset from the centre; relative moves turn it by their sum
# (XROT by dx / 100, YROT by dy / 100, speed 2), even a move that would have
# taken a free pointer far out of the window; after a key release ends free
# look the pointer is free again: an ordinary left drag turns the view by
# its own length, which it could not do through a lock.
# Usage: wayland_freelook.sh PATH-TO-VIEWPROBE PATH-TO-INJECTOR
set -eu
PROBE=$(realpath "$1")
INJECTOR=$(realpath "$2")
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/lib.sh"
. "$HERE/wayland_lib.sh"

start_sway 1
"$PROBE" freelook >"$TMP/out" 2>"$TMP/err" </dev/null &
PID=$!; PIDS="$PIDS $PID"
i=0
until grep -q READY "$TMP/out"; do
  i=$((i + 1)); [ $i -gt 100 ] && { cat "$TMP/err" >&2; fail "no first frame"; }
  sleep 0.1
done
set -- $(view kvx_viewprobe .rect.x .rect.y .rect.width .rect.height .focused)
[ "$3 $4 $5" = "400 300 true" ] || fail "window: $*"
X=$1 Y=$2

start_injector "$INJECTOR"
# To (100, 100) of the window: 100 left of and 50 above the centre (200, 150):
# XROT -2, YROT -1.  The pointer is locked from here on.
inject "abs $((X + 100)) $((Y + 100)) 800 600" sync
sleep 0.5
# Relative moves: (+20, +25) in all, XROT +0.4, YROT +0.5; then 300 to the
# right, beyond the window's edge for a free pointer: XROT +6.
inject "rel 30 0" "rel 0 20" "rel -10 5" sync
sleep 0.3
inject "rel 300 0" sync
sleep 0.3
# A key release ends free look; the next move is the program's to ignore,
# and the frame after it frees the pointer.
inject "key a" sync
sleep 0.3
inject "rel 5 0" sync
sleep 0.5
# A left drag by (+50, +20): XROT +20, YROT +50.
inject "abs $((X + 100)) $((Y + 100)) 800 600" sync "down left" \
       "abs $((X + 150)) $((Y + 120)) 800 600" "up left" sync
sleep 0.3
stop_injector

close_viewprobe "$PID" "XROT 24.4 YROT 49.5" "free look and a drag"
pass "free look by locked relative motion, then a free pointer: $LINE"
