#!/bin/sh
# End to end: on an output of scale 2 programs see logical pixels and draw in
# device pixels.  The meadow full screen on an 800 x 600 output of scale 2 is
# 400 x 300 in the compositor's coordinates and in the program's (WIDTH x
# HEIGHT), with an 800 x 600 GL buffer; the screenshot (device pixels) must
# show the same ground as at scale 1, pixel for pixel where no tuft can
# reach, the ground's near edge included.  The view probe (a 400 x 300
# window) covers 400 x 300 logical pixels at scale 2 as at scale 1, draws
# into 800 x 600 pixels with a viewport to match, and hears a drag in logical
# pixels; moved from scale 1 to scale 2 while it runs, its GL buffer and
# viewport follow and its client size stays.
# Usage: wayland_scale.sh PATH-TO-MEADOW PATH-TO-VIEWPROBE PATH-TO-INJECTOR
set -eu
MEADOW=$(realpath "$1")
PROBE=$(realpath "$2")
INJECTOR=$(realpath "$3")
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/lib.sh"
. "$HERE/wayland_lib.sh"
. "$HERE/picture_stats.sh"
cd "$(dirname "$MEADOW")"
# The meadow's window is known by the app id its desktop entry names.
APP=$(sed -n 's/^StartupWMClass=//p' "$HERE/../../demo/meadow.desktop")
[ "$APP" = meadow ] || fail "demo/meadow.desktop names the app id \"$APP\", not meadow"

shows_ground() { wl_shot "$1" && ground "$1"; }

# answer_question: the meadow first asks whether to go full screen; where the
# backend shows the box, Return answers it with its default button (Yes).
answer_question() {
  i=0
  while :; do
    apps=$(tree | jq -r '[.. | objects | select(.visible? == true) | .app_id? // empty] | join(" ")')
    case " $apps " in
      *" meadow "*) return 0 ;;
      *" kalvox-message "*)
        start_injector "$INJECTOR"
        inject "key Return" sync
        stop_injector
        return 0 ;;
    esac
    i=$((i + 1)); [ $i -gt 100 ] && fail "neither the question nor the meadow after 10 s"
    sleep 0.1
  done
}

# shot_at_scale SCALE FILE: the meadow, full screen on an 800 x 600 output of
# scale SCALE, photographed into FILE once it shows the ground; then closed.
shot_at_scale() {
  start_sway "$1"
  "$MEADOW" >"$TMP/out" 2>"$TMP/err" </dev/null &
  PID=$!; PIDS="$PIDS $PID"
  answer_question
  set -- "$1" "$2" $(view "$APP" .fullscreen_mode .rect.width .rect.height)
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

# probe_sizes: closes the view probe and sets SIZES to the line of sizes it
# printed.
probe_sizes() {
  swaymsg '[app_id="kvx_viewprobe"] kill' >/dev/null
  wait_exit "$PID"
  [ "$RC" -eq 0 ] || { cat "$TMP/err" >&2; fail "probe: exit code $RC after the close request"; }
  SIZES=$(grep '^SIZE' "$TMP/out") || fail "probe: no sizes printed"
}

# The probe at scale 2: 400 x 300 logical, drawn at 800 x 600; a left drag
# from (100, 100) to (150, 120) of the window (a 400 x 300 box of logical
# pixels) turns YROT by 50 and XROT by 20, as at scale 1.
start_sway 2
start_probe "$PROBE"
set -- $(view kvx_viewprobe .rect.x .rect.y .rect.width .rect.height)
[ "$3 $4" = "400 300" ] || fail "scale 2: the probe window is $*"
X=$1 Y=$2
start_injector "$INJECTOR"
point_at $((X + 100)) $((Y + 100)) 400 300 100 100
inject "down left" "abs $((X + 150)) $((Y + 120)) 400 300" "up left" sync
stop_injector
sleep 0.3
probe_sizes
[ "$SIZES" = "SIZE 400x300 CLIENT 400x300 DRAWABLE 800x600 VIEWPORT 800x600" ] ||
  fail "scale 2: the probe saw $SIZES"
LINE=$(grep '^XROT' "$TMP/out")
case "$LINE" in
  "XROT 20 YROT 50 "*) ;;
  *) fail "scale 2: view after a drag of 50 x 20 logical pixels: $LINE" ;;
esac
stop_sway
pass "scale 2: a 400x300 window covers 400x300 logical pixels, draws into 800x600, drags count logical pixels"

# From scale 1 to scale 2 while the probe runs.
start_sway 1
start_probe "$PROBE"
view kvx_viewprobe .rect.width >/dev/null
swaymsg output HEADLESS-1 scale 2 >/dev/null
sleep 1
probe_sizes
[ "$SIZES" = "SIZE 400x300 CLIENT 400x300 DRAWABLE 800x600 VIEWPORT 800x600" ] ||
  fail "scale 1 to 2 at run time: the probe saw $SIZES"
stop_sway
pass "scale 1 to 2 at run time: $SIZES"
