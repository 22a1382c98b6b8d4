#!/bin/sh
# End to end: the meadow on an output of scale 2 draws in device pixels.  Full
# screen on an 800 x 600 output of scale 2 is 400 x 300 in the compositor's
# coordinates and 800 x 600 in the program's; the screenshot (device pixels)
# must show the same ground as at scale 1, pixel for pixel where no tuft can
# reach, the ground's near edge included.
# Usage: wayland_scale.sh PATH-TO-MEADOW
set -eu
MEADOW=$(realpath "$1")
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/lib.sh"
. "$HERE/wayland_lib.sh"
. "$HERE/picture_stats.sh"
cd "$(dirname "$MEADOW")"

shows_ground() { wl_shot "$1" && ground "$1"; }

# shot_at_scale SCALE FILE: the meadow, full screen on an 800 x 600 output of
# scale SCALE, photographed into FILE once it shows the ground; then closed.
shot_at_scale() {
  start_sway "$1"
  "$MEADOW" >"$TMP/out" 2>"$TMP/err" </dev/null &
  PID=$!; PIDS="$PIDS $PID"
  set -- "$1" "$2" $(view meadow .fullscreen_mode .rect.width .rect.height)
  [ "$3 $4 $5" = "1 $((800 / $1)) $((600 / $1))" ] ||
    fail "scale $1: full-screen mode $3, ${4}x$5 in the compositor's coordinates"
  wait_for 10 shows_ground "$2" || fail "scale $1: after 10 s: $WHY"
  size=$(identify -format %wx%h "$2")
  [ "$size" = 800x600 ] || fail "scale $1: the screenshot is $size"
  swaymsg '[app_id="meadow"] kill' >/dev/null
  wait_exit "$PID"
  [ "$RC" -eq 0 ] || { cat "$TMP/err" >&2; fail "scale $1: exit code $RC after the close request"; }
  stop_sway
}

shot_at_scale 1 "$TMP/one.png"
shot_at_scale 2 "$TMP/two.png"
pass "scale 2: full screen is 400x300 logical, its 800x600 screenshot shows the ground"

# NEAR and the ground's near edge below it (columns 250..549, rows 425..459).
set -- $(changed_stats "$TMP/one.png" "$TMP/two.png" 250 425 300 35)
[ "$1" -eq 0 ] || fail "the ground and its edge differ between scale 1 and scale 2 in $1 pixels"
# The same comparison tells a picture drawn at half the resolution and
# enlarged: the scale-2 shot sampled down and up again differs.
convert "$TMP/two.png" -sample 50% -sample 200% "$TMP/coarse.png"
set -- $(changed_stats "$TMP/one.png" "$TMP/coarse.png" 250 425 300 35)
[ "$1" -ge 1000 ] || fail "a half-resolution picture differs in only $1 pixels: the check is blind"
pass "scale 2: ground and its near edge identical to scale 1 (a half-resolution picture differs in $1 pixels)"
