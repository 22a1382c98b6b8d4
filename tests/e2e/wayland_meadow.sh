#!/bin/sh
# End to end: the meadow program natively on Wayland (a headless sway, no X
# server), driven through the test injector: the question comes in a message
# box (wayland_msgbox.sh tests it), Enter answers Yes and full screen covers
# the output (also in a frame drawn by the client); the
# picture (ground, swaying grass); a left drag turns and a right drag zooms
# the view; Escape ends it with exit code 0; so does the compositor's close
# request; Wayland stays the choice when DISPLAY is set too, unless
# KVX_BACKEND says x11;
# losing the compositor ends it with one line and exit code 1; with no
# compositor it fails as with no display.
# Usage: wayland_meadow.sh PATH-TO-MEADOW PATH-TO-INJECTOR
set -eu
MEADOW=$(realpath "$1")
INJECTOR=$(realpath "$2")
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/lib.sh"
. "$HERE/wayland_lib.sh"
. "$HERE/picture_stats.sh"
TITLE="Effetto vento creato manipolando i vertici dall esterno"
LOST="Kalvox: lost the connection to the Wayland compositor"
QUESTION="Settare lo schermo intero?  "
cd "$(dirname "$MEADOW")"

# answer: answers the meadow's question box with Enter (Yes).
answer() {
  view kalvox-message .name >/dev/null
  inject "key Return" sync
}
# start: runs the meadow, answers its question and waits until its window is
# on the screen.
start() {
  "$MEADOW" >"$TMP/out" 2>"$TMP/err" </dev/null &
  PID=$!; PIDS="$PIDS $PID"
  answer
  name=$(view meadow .name)
  [ "$name" = "$TITLE" ] || fail "window title \"$name\""
}
# shows_ground FILE: a screenshot into FILE; whether it shows the ground.
shows_ground() { wl_shot "$1" && ground "$1"; }

start_sway 1
start_injector "$INJECTOR"

# --- Started with no X server: the question in a box, answered Yes: full
# screen.
start
[ ! -s "$TMP/err" ] || { cat "$TMP/err" >&2; fail "something on standard error"; }
set -- $(view meadow .fullscreen_mode .rect.x .rect.y .rect.width .rect.height)
[ "$*" = "1 0 0 800 600" ] || fail "full screen: mode, rectangle $*"
pass "no X server: the question in a box, Yes: full screen covers the 800x600 output"

# --- The picture: ground, and grass that sways while the ground stays.
wait_for 10 shows_ground "$TMP/s1.png" || fail "after 10 s: $WHY"
sleep 1
wl_shot "$TMP/s2.png"
swaying "$TMP/s1.png" "$TMP/s2.png" || fail "$WHY"
pass "ground under the grass; a second later the grass has moved ($MOVED pixels), the ground has not"

# --- A left drag turns the view, a right drag zooms it.  The pointer rests
# in the corner (its cursor off the picture) while screenshots are taken.
inject "abs 799 599 800 600" sync
sleep 0.3
wl_shot "$TMP/before.png"
inject "abs 400 300 800 600" "down left" "abs 380 290 800 600" "abs 300 250 800 600" \
       "up left" "abs 799 599 800 600" sync
turned() {
  wl_shot "$TMP/s3.png"
  set -- $(changed_stats "$TMP/before.png" "$TMP/s3.png" 250 425 300 20)
  [ "$1" -ge 1500 ]
}
wait_for 10 turned || fail "a left drag did not turn the view"
pass "a left drag turns the view"
sleep 0.5
wl_shot "$TMP/s3.png"
BEFORE=$(lit "$TMP/s3.png")
inject "abs 400 300 800 600" "down right" "abs 400 350 800 600" "up right" \
       "abs 799 599 800 600" sync
zoomed() {
  wl_shot "$TMP/s4.png"
  AFTER=$(lit "$TMP/s4.png")
  [ $(( AFTER * 100 )) -ge $(( BEFORE * 120 )) ]
}
wait_for 10 zoomed || fail "a right drag did not bring the meadow nearer ($BEFORE -> $AFTER lit pixels)"
pass "a right drag zooms in ($BEFORE -> $AFTER lit pixels)"

inject "key Escape" sync
wait_exit "$PID"
[ "$RC" -eq 0 ] || { cat "$TMP/err" >&2; fail "exit code $RC after Escape"; }
[ ! -s "$TMP/err" ] || { cat "$TMP/err" >&2; fail "something on standard error"; }
pass "Escape: exit code 0"

# --- The compositor's close request (swaymsg kill) ends it with exit code 0.
start
swaymsg '[app_id="meadow"] kill' >/dev/null
wait_exit "$PID"
[ "$RC" -eq 0 ] || { cat "$TMP/err" >&2; fail "exit code $RC after the close request"; }
pass "close request: exit code 0"

# --- In a frame drawn by the client (libdecor), Yes: the full-screen form
# is drawn, full screen, and Escape still ends it with 0.
export KVX_WAYLAND_DECORATIONS=client
start
unset KVX_WAYLAND_DECORATIONS
set -- $(view meadow .fullscreen_mode .rect.width .rect.height)
[ "$*" = "1 800 600" ] || fail "client frame, full screen: mode, size $*"
wait_for 10 shows_ground "$TMP/c1.png" || fail "client frame, full screen, after 10 s: $WHY"
inject "key Escape" sync
wait_exit "$PID"
[ "$RC" -eq 0 ] || { cat "$TMP/err" >&2; fail "client frame: exit code $RC after Escape"; }
pass "in a client-side frame the full-screen form is drawn and Escape ends it with 0"

# --- DISPLAY set as well (here naming no X server): Wayland is still the
# choice; KVX_BACKEND=x11 chooses X11, which finds no server (no display at all).
N=4242
while [ -e "/tmp/.X11-unix/X$N" ] || [ -e "/tmp/.X$N-lock" ]; do N=$((N + 1)); done
DISPLAY=":$N" "$MEADOW" >"$TMP/out" 2>"$TMP/err" </dev/null &
PID=$!; PIDS="$PIDS $PID"
answer
[ "$(view meadow .name)" = "$TITLE" ] || fail "DISPLAY=:$N: no window on Wayland"
swaymsg '[app_id="meadow"] kill' >/dev/null
wait_exit "$PID"
[ "$RC" -eq 0 ] || fail "DISPLAY=:$N: exit code $RC after the close request"
DISPLAY=":$N" KVX_BACKEND=x11 "$MEADOW" >"$TMP/out" 2>"$TMP/err" </dev/null &
PID=$!; PIDS="$PIDS $PID"
wait_exit "$PID"
[ "$RC" -ne 0 ] && grep -qx "la rispettiva applicazione non è stata inizilizata!" "$TMP/err" ||
  { cat "$TMP/err" >&2; fail "KVX_BACKEND=x11: exit code $RC, not the failure of no display"; }
pass "DISPLAY set too: Wayland is chosen; KVX_BACKEND=x11 overrides it"

# --- Losing the compositor: one line on standard error, exit code 1.
start
sleep 0.5
kill -0 "$PID" 2>/dev/null || fail "the meadow ended before the compositor was killed"
lines=$(wc -l <"$TMP/err")
begin=$(date +%s%N)
kill -KILL "$SWAY_PID"
wait "$SWAY_PID" 2>/dev/null || true
SWAY_PID=""
wait_exit "$PID"
ms=$(( ($(date +%s%N) - begin) / 1000000 ))
[ "$RC" -eq 1 ] || fail "exit code $RC after losing the compositor"
[ "$(wc -l <"$TMP/err")" -eq $((lines + 1)) ] && [ "$(tail -n1 "$TMP/err")" = "$LOST" ] ||
  { cat "$TMP/err" >&2; fail "standard error does not end with the one line \"$LOST\""; }
pass "compositor killed: ended ${ms} ms later, exit code 1, one line on standard error"

# --- No compositor behind WAYLAND_DISPLAY: as with no display at all.
WAYLAND_DISPLAY="$TMP/no-such-socket" "$MEADOW" >"$TMP/out" 2>"$TMP/err" </dev/null &
PID=$!; PIDS="$PIDS $PID"
wait_exit "$PID"
[ "$RC" -ne 0 ] || fail "exit code 0 with no compositor"
grep -qx "$QUESTION" "$TMP/err" && grep -qx "la rispettiva applicazione non è stata inizilizata!" "$TMP/err" ||
  { cat "$TMP/err" >&2; fail "no compositor: messages not on standard error"; }
pass "no compositor: messages on standard error, exit code $RC"
