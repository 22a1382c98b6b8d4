#!/bin/sh
# End to end: window frames drawn by the client through libdecor.  sway draws
# frames itself (xdg-decoration), so KVX_WAYLAND_DECORATIONS=client asks for
# libdecor's frame: the view probe's window (400 x 300) gets a title bar with
# its title above a client area that keeps the program's size, and the
# frame's close button closes it (exit code 0).  Without the variable sway's
# own frame (none, in the test configuration) is used: the window is its
# client area.  Where weston is installed, a compositor without
# xdg-decoration: the frame comes without being asked for.
# Usage: wayland_decorations.sh PATH-TO-VIEWPROBE PATH-TO-INJECTOR
set -eu
PROBE=$(realpath "$1")
INJECTOR=$(realpath "$2")
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/lib.sh"
. "$HERE/wayland_lib.sh"

# bright_pixels FILE W H X Y: how many pixels of the W x H area at X, Y are
# light (title text); dark_pixels: how many are dark (the title bar).
bright_pixels() {
  convert "$1" -crop "$2x$3+$4+$5" +repage -colorspace Gray -threshold 50% \
    -format "%[fx:round(mean*w*h)]" info:
}
dark_pixels() {
  convert "$1" -crop "$2x$3+$4+$5" +repage -colorspace Gray -negate -threshold 70% \
    -format "%[fx:round(mean*w*h)]" info:
}

start_sway 1
KVX_WAYLAND_DECORATIONS=client "$PROBE" >"$TMP/out" 2>"$TMP/err" </dev/null &
PID=$!; PIDS="$PIDS $PID"
until grep -q READY "$TMP/out"; do
  kill -0 "$PID" 2>/dev/null || { cat "$TMP/err" >&2; fail "the probe ended"; }
  sleep 0.1
done
set -- $(view kvx_viewprobe .rect.x .rect.y .rect.width .rect.height)
X=$1 Y=$2 W=$3 H=$4
BAR=$((H - 300))
[ "$W" -eq 400 ] && [ "$BAR" -ge 16 ] && [ "$BAR" -le 64 ] ||
  fail "framed window ${W}x$H: not 400 wide with a title bar above 300 rows"
sleep 0.3
wl_shot "$TMP/framed.png"
TEXT=$(bright_pixels "$TMP/framed.png" 400 "$BAR" "$X" "$Y")
CONTENT=$(bright_pixels "$TMP/framed.png" 400 300 "$X" $((Y + BAR)))
[ "$TEXT" -ge 50 ] && [ "$CONTENT" -eq 0 ] ||
  fail "title bar with $TEXT light pixels, client area with $CONTENT (want text, black)"
pass "libdecor frame: ${W}x$H, a $BAR-row title bar with its text above the 400x300 client area"

# The close button, at the right end of the title bar.
start_injector "$INJECTOR"
inject "abs $((X + W - 16)) $((Y + BAR / 2)) 800 600" sync "down left" "up left" sync
stop_injector
wait_exit "$PID"
[ "$RC" -eq 0 ] || { cat "$TMP/err" >&2; fail "exit code $RC after the frame's close button"; }
grep -q '^SIZE 400x300 CLIENT 400x300 ' "$TMP/out" ||
  fail "sizes with the frame: $(grep '^SIZE' "$TMP/out")"
pass "the frame's close button closes the window; the client area stayed 400x300"

# sway's own frame: none in this configuration, the window is its client area.
start_probe "$PROBE"
set -- $(view kvx_viewprobe .rect.width .rect.height)
[ "$1 $2" = "400 300" ] || fail "with sway's frame the window is $1x$2"
swaymsg '[app_id="kvx_viewprobe"] kill' >/dev/null
wait_exit "$PID"
stop_sway
pass "without the variable the compositor's frame is used: 400x300"

# weston (headless, pixman) offers no xdg-decoration: libdecor's frame comes
# by itself.  Its screenshots (weston-screenshooter, allowed with --debug)
# keep the alpha the client gave: the probe's black client area, alpha 0, is
# found by its transparency.
if command -v weston >/dev/null 2>&1 && command -v weston-screenshooter >/dev/null 2>&1; then
  WRUN="$TMP/weston"
  mkdir -m 700 "$WRUN"
  as_wl_user "$WRUN"
  $AS_USER env -i PATH=/usr/bin:/bin HOME="$WRUN" XDG_RUNTIME_DIR="$WRUN" \
    weston --backend=headless-backend.so --use-pixman --width=800 --height=600 \
      --socket=wayland-w --debug --idle-time=0 --shell=desktop-shell.so \
      >"$TMP/weston.log" 2>&1 &
  WESTON_PID=$!; PIDS="$PIDS $WESTON_PID"
  i=0
  until [ -S "$WRUN/wayland-w" ]; do
    i=$((i + 1)); [ $i -gt 100 ] && { cat "$TMP/weston.log" >&2; fail "weston did not start"; }
    sleep 0.1
  done
  WAYLAND_DISPLAY="$WRUN/wayland-w" "$PROBE" >"$TMP/out" 2>"$TMP/err" </dev/null &
  PID=$!; PIDS="$PIDS $PID"
  i=0
  until grep -q READY "$TMP/out"; do
    i=$((i + 1)); [ $i -gt 100 ] && { cat "$TMP/err" >&2; fail "weston: no first frame"; }
    sleep 0.1
  done
  # The transparent client area, its size and place (SETS: "W H X Y"), under
  # libdecor's title bar.  Until the compositor shows the first frame the
  # window is opaque black.
  transparent_client() {
    rm -f "$WRUN"/wayland-screenshot-*.png
    (cd "$WRUN" && $AS_USER env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$WRUN" \
       WAYLAND_DISPLAY=wayland-w weston-screenshooter) || fail "weston-screenshooter failed"
    SHOT=$(ls "$WRUN"/wayland-screenshot-*.png | head -n1)
    SETS=$(convert "$SHOT" -alpha extract -threshold 50% -negate -trim \
             -format "%w %h %X %Y" info: | tr -d '+')
    set -- $SETS
    WHY="the client area is $1x$2"
    [ "$1 $2" = "400 300" ] || return 1
    # The title bar: dark, with light text, where weston's desktop (a
    # mid-grey pattern) has no dark pixel.
    DARK=$(dark_pixels "$SHOT" 400 20 "$3" $(($4 - 22)))
    TEXT=$(bright_pixels "$SHOT" 400 20 "$3" $(($4 - 22)))
    WHY="above the client area $DARK of 8000 pixels dark, $TEXT light: no title bar"
    [ "$DARK" -ge 4000 ] && [ "$TEXT" -ge 50 ]
  }
  wait_for 10 transparent_client || fail "weston: $WHY"
  kill "$PID"
  wait "$PID" 2>/dev/null || true
  kill "$WESTON_PID"
  wait "$WESTON_PID" 2>/dev/null || true
  pass "weston (no xdg-decoration): libdecor's title bar above the 400x300 client area"
else
  echo "note: weston or weston-screenshooter missing: the compositor without xdg-decoration is not tried"
fi
