#!/bin/sh
# End to end: message boxes natively on Wayland (a headless sway, no X
# server), driven through the test injector.
#  - The meadow asks its full-screen question in a box of its own (app id
#    kalvox-message, the caption as its title, floating) before its window
#    exists; the answer decides the window's form: Yes (the key Y, Enter on
#    the default button, a click on Yes) gives full screen, No (N, Tab then
#    Enter, Escape, a click on No, the compositor's close request) an
#    800 x 600 window; nothing goes to standard error.  A held Tab repeats
#    at the compositor's rate and stops when released.
#  - Modality: while the probe's box is up, clicks and keys on the probe's
#    window do not reach it, nor does its close request (ignored, not kept
#    for later), while its timer keeps running; once the box is answered
#    (a click on OK) clicks reach the window again.
#  - The box looks as the X11 box does (its picture in docs/desktop).
#  - At scale 2 the box has the same size in logical pixels and its text is
#    drawn at twice the resolution, not magnified: the anti-aliased fringe
#    of the glyphs grows with their outline (about x2), whereas any
#    magnification of the scale-1 picture grows it with the area (x4).
# Usage: wayland_msgbox.sh PATH-TO-MEADOW PATH-TO-MODALPROBE PATH-TO-INJECTOR
set -eu
MEADOW=$(realpath "$1")
PROBE=$(realpath "$2")
INJECTOR=$(realpath "$3")
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/lib.sh"
. "$HERE/wayland_lib.sh"
for tool in convert compare identify; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool (ImageMagick) is not installed"; exit 77; }
done
cd "$(dirname "$MEADOW")"
BOX=kalvox-message

# box_rect: "x y width height" of the message box (logical), once it is up.
box_rect() { view "$BOX" .rect.x .rect.y .rect.width .rect.height; }
# gone APP-ID: true when no window with that app id is in the tree.
gone() { [ "$(tree | jq --arg a "$1" '[.. | objects | select(.app_id? == $a)] | length')" -eq 0 ]; }
# click X Y: a left click at (X, Y) of the 800 x 600 output (logical).
click() { inject "abs $1 $2 800 600" "down left" "up left" sync; }
# ink_stats FILE X Y W H: "dark fringe": pixels of the region that are dark
# (grey level < 64) and partly covered glyph edges (64 to 199) over the
# box's light grey.
ink_stats() {
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -colorspace gray -depth 8 gray:- |
    od -An -v -tu1 -w1 | awk '{ v = $1 + 0; if (v < 64) d++; else if (v < 200) f++ }
                               END { printf "%d %d\n", d + 0, f + 0 }'
}

start_sway 1
start_injector "$INJECTOR"
# Key repeat slow enough to count: the first repeat 250 ms after the press,
# then one a second.
swaymsg 'input type:keyboard repeat_delay 250' >/dev/null
swaymsg 'input type:keyboard repeat_rate 1' >/dev/null

# --- The question comes before the window.
"$MEADOW" >"$TMP/out" 2>"$TMP/err" </dev/null &
PID=$!; PIDS="$PIDS $PID"
set -- $(view "$BOX" .name .type)
[ "$*" = "Video! floating_con" ] || fail "the box: title and kind \"$*\""
sleep 0.3
gone meadow || fail "the meadow's window is there before the question is answered"
pass "the question box (Video!, floating) comes before the meadow's window"

# ask ANSWER...: runs the meadow, answers its question with the injector
# commands given ("yes" and "no" click those buttons, "kill" closes the box
# through the compositor) and sets FORM to the window's form: "full" or "window"
# (after which the meadow is ended with Escape; exit code 0 and nothing on
# standard error are required).
ask() {
  if [ -z "${PID:-}" ]; then
    "$MEADOW" >"$TMP/out" 2>"$TMP/err" </dev/null &
    PID=$!; PIDS="$PIDS $PID"
  fi
  box_rect >/dev/null
  sleep 0.2
  for a in "$@"; do
    set -- $(box_rect)
    case "$a" in
      yes) click $(( $1 + $3 - 18 - 98 - 44 )) $(( $2 + $4 - 32 )) ;;
      no) click $(( $1 + $3 - 18 - 44 )) $(( $2 + $4 - 32 )) ;;
      kill) swaymsg "[app_id=\"$BOX\"] kill" >/dev/null ;;
      *) inject "$a" sync ;;
    esac
  done
  set -- $(view meadow .fullscreen_mode .rect.width .rect.height .geometry.width .geometry.height)
  wait_for 5 gone "$BOX" || fail "$*: the box is still there"
  case "$*" in
    "1 800 600 "*) FORM=full ;;
    "0 "*" 800 600") FORM=window ;;
    *) fail "window form $*" ;;
  esac
  inject "abs 400 300 800 600" "key Escape" sync
  wait_exit "$PID"
  PID=""
  [ "$RC" -eq 0 ] || { cat "$TMP/err" >&2; fail "exit code $RC after Escape"; }
  [ ! -s "$TMP/err" ] || { cat "$TMP/err" >&2; fail "something on standard error"; }
}

# (The first meadow still waits for its answer.)
for c in "key y:full" "key n:window" "key Return:full" "key Tab,key Return:window" \
         "key Escape:window" "key Right,key Left,key space:full" "yes:full" "no:window" \
         "kill:window" "keydown Tab,sleep 700,keyup Tab,sleep 1200,key Return:full"; do
  answer=${c%%:*}
  want=${c#*:}
  old_ifs=$IFS; IFS=,; set -- $answer; IFS=$old_ifs
  ask "$@"
  [ "$FORM" = "$want" ] || fail "answered \"$answer\": $FORM, not $want"
done
pass "Yes by Y, Enter, arrows and Space, a click: full screen; No by N, Tab+Enter, Escape, a click, the close request: an 800x600 window"
pass "Tab held past the repeat delay moves the focus twice (back to Yes), and stops repeating when released"

# --- Modality: the probe's window while its box is up.  The probe floats
# at its own size (tiled, its surface would sit in the middle of a larger
# frame), and draws one frame only.
swaymsg 'for_window [app_id="kvx_wl_modalprobe"] floating enable' >/dev/null
"$PROBE" >"$TMP/out" 2>"$TMP/err" </dev/null &
PID=$!; PIDS="$PIDS $PID"
set -- $(box_rect)
BX=$1; BY=$2; BW=$3; BH=$4
view kvx_wl_modalprobe .name >/dev/null
grep -q READY "$TMP/out" || fail "the probe's box is up before its first frame"
# A point of the probe's window that the box does not cover.
set -- $(view kvx_wl_modalprobe .rect.x .rect.y)
PX=$(( $1 + 20 )); PY=$(( $2 + 20 ))
[ "$PX" -lt "$BX" ] || [ "$PY" -lt "$BY" ] || [ "$PX" -ge $(( BX + BW )) ] ||
  [ "$PY" -ge $(( BY + BH )) ] || fail "the box covers ($PX, $PY)"
before=$(grep -c TIMER "$TMP/out" || true)
click "$PX" "$PY"
inject "abs $(( PX + 30 )) $(( PY + 10 )) 800 600" "key a" "key Escape" "key Return" "down right" "up right" sync
swaymsg '[app_id="kvx_wl_modalprobe"] kill' >/dev/null
sleep 1
kill -0 "$PID" 2>/dev/null || fail "the probe ended on a close request while its box was up"
held=$(grep -v -e READY -e TIMER "$TMP/out" || true)
[ -z "$held" ] || fail "the probe's window heard, while its box was up: $held"
after=$(grep -c TIMER "$TMP/out" || true)
[ "$after" -ge $(( before + 10 )) ] || fail "timer messages while the box was up: $before, then $after"
# The box still answers: a click on OK (the left of its two buttons), once
# the box is in front again (sway raises the window clicked on, and keeps
# no dialog above its parent).
swaymsg "[app_id=\"$BOX\"] focus" >/dev/null
click $(( BX + BW - 18 - 98 - 44 )) $(( BY + BH - 32 ))
wait_for 5 grep -q '^BOX 1$' "$TMP/out" || fail "the click on OK did not answer: $(tail -n3 "$TMP/out")"
click "$PX" "$PY"
wait_for 5 grep -q '^WM_LBUTTONDOWN ' "$TMP/out" ||
  { grep -v TIMER "$TMP/out" >&2; fail "after the box, a click does not reach the window"; }
kill -0 "$PID" 2>/dev/null || fail "the close request made while the box was up was kept and acted on later"
pass "box up: clicks, keys and the close request on the window held back ($(( after - before )) timer messages meanwhile); answered OK, clicks reach the window"
swaymsg '[app_id="kvx_wl_modalprobe"] kill' >/dev/null
wait_exit "$PID"
grep -q '^WM_CLOSE$' "$TMP/out" || fail "no close request after the box"
[ "$RC" -eq 0 ] || fail "probe exit code $RC"
stop_injector
stop_sway

# --- Scale 2: the same box in logical pixels, its text drawn at 2x.
# photo SCALE FILE: the meadow's question on an output of scale SCALE,
# photographed into FILE; prints the box's "x y width height" (logical).
photo() {
  start_sway "$1"
  "$MEADOW" >"$TMP/out" 2>"$TMP/err" </dev/null &
  PID=$!; PIDS="$PIDS $PID"
  rect=$(box_rect)
  sleep 0.5
  wl_shot "$2"
  swaymsg "[app_id=\"$BOX\"] kill" >/dev/null
  view meadow .name >/dev/null
  swaymsg '[app_id="meadow"] kill' >/dev/null
  wait_exit "$PID"
  stop_sway
  echo "$rect"
}
R1=$(photo 1 "$TMP/one.png")
R2=$(photo 2 "$TMP/two.png")
set -- $R1; W1=$3; H1=$4
set -- $R2; W2=$3; H2=$4
[ "$W1 $H1" = "$W2 $H2" ] || fail "the box is ${W1}x$H1 at scale 1, ${W2}x$H2 (logical) at scale 2"
# The look of the X11 box: its picture at 96 dpi (docs/desktop), the same
# size, pixel for pixel but for the glyphs' anti-aliasing (Xft's and
# FreeType's differ by a few levels): under 1 % of the pixels differ by more
# than a quarter of the range.
REF="$HERE/../../docs/desktop/question-box-96dpi.png"
set -- $R1
convert "$TMP/one.png" -crop "${3}x${4}+${1}+${2}" +repage "$TMP/box1.png"
[ "$(identify -format %wx%h "$REF")" = "${3}x$4" ] || fail "the box is ${3}x$4, the X11 box $(identify -format %wx%h "$REF")"
LOOK=$(compare -fuzz 25% -metric AE "$REF" "$TMP/box1.png" null: 2>&1) || true
[ "$LOOK" -lt $(( $3 * $4 / 100 )) ] || fail "$LOOK pixels differ from the X11 box"
pass "scale 1: the box looks as the X11 box ($LOOK of $(( $3 * $4 )) pixels differ by more than 25 %)"
# The text's band: right of the icon (18 + 32 + 12), over the icon's 32
# rows, to 10 short of the right edge.
set -- $R1
S1=$(ink_stats "$TMP/one.png" $(( $1 + 62 )) $(( $2 + 18 )) $(( $3 - 72 )) 32)
convert "$TMP/one.png" -crop "$(( $3 - 72 ))x32+$(( $1 + 62 ))+$(( $2 + 18 ))" +repage \
  -sample 200% "$TMP/doubled.png"
SD=$(ink_stats "$TMP/doubled.png" 0 0 $(( ($3 - 72) * 2 )) 64)
set -- $R2
S2=$(ink_stats "$TMP/two.png" $(( ($1 + 62) * 2 )) $(( ($2 + 18) * 2 )) $(( ($3 - 72) * 2 )) 64)
set -- $S1 $S2 $SD
[ "$1" -gt 50 ] && [ "$2" -gt 50 ] || fail "scale 1: no text in the box (dark $1, fringe $2)"
[ "$3" -ge $(( $1 * 3 )) ] || fail "scale 2: dark text pixels $3 against $1 at scale 1"
[ $(( $4 * 10 )) -lt $(( $2 * 30 )) ] ||
  fail "scale 2: glyph fringe $4 against $2 at scale 1: magnified, not drawn at 2x"
[ $(( $6 * 10 )) -ge $(( $2 * 35 )) ] || fail "the scale-1 text doubled has a fringe of only $6: the check is blind"
pass "scale 2: the box is ${W2}x$H2 logical as at scale 1; glyph fringe $2 -> $4 (x2 outline), a doubled picture's $6"
