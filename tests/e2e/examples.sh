#!/bin/sh
# End to end on one example of the gallery: runs its test variant (the
# example with the fixed clock of examples/common/fixed_clock.cpp linked in)
# on a private Xvfb until the clock has stopped, compares the window's
# picture with the committed reference docs/examples/NAME.png, then checks one
# interaction: a key or a drag changes the picture where it should, and only
# there.  Escape ends the example with exit code 0 and nothing on stderr.
#
# Usage: examples.sh NAME PROGRAM REFERENCE-DIR [CURSOR-PROBE]
#   NAME: textures, lights, billboards, deform, window or shaped
#   PROGRAM: example_NAME_fixedclock, run from its own directory (data files)
#   REFERENCE-DIR: docs/examples of the source tree
#   CURSOR-PROBE: examples_cursor (the window example's cursor checks)
# With UPDATE_REFERENCES=1 in the environment the picture is written to
# REFERENCE-DIR/NAME.png instead of being compared (then the interaction is
# checked as usual).  A picture that does not match is kept as
# NAME-actual.png (and the difference as NAME-diff.png) next to PROGRAM.
#
# The script starts its own Xvfb (1024x768, 24 bits, no window manager) so
# that the picture depends on neither the desktop nor its window manager.
# Pictures match when at most 1 % of the pixels differ by a colour distance
# of more than 8 levels (of 255): room for small differences between Mesa
# versions, none for a wrong colour, texture or position.  What the window
# system draws (status bar texts, the window example's menu strip and pad) is
# no OpenGL and is held closer: at most 4 pixels off; and three examples
# check a detail too small for the 1 % (the light's marker, the
# splash's cut-outs, the window example's cursors).
set -eu
NAME=$1
PROGRAM=$(realpath "$2")
REFS=$(realpath "$3")
PROBE=${4:-}
. "$(dirname "$0")/lib.sh"

FUZZ=3.2%                 # 8 levels of 255
PW=512 PH=384             # every example's window, at the top-left corner
LIMIT=$((PW * PH / 100))  # 1 % of its pixels

# --------------------------------------------------------------- helpers
# ex_server: a private Xvfb on a free display; sets DISPLAY.
ex_server() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$TMP/display" 2>"$TMP/xvfb.log" &
  PIDS="$PIDS $!"
  i=0
  while [ ! -s "$TMP/display" ]; do
    i=$((i + 1)); [ $i -gt 100 ] && fail "Xvfb did not start"
    sleep 0.1
  done
  DISPLAY=":$(head -n1 "$TMP/display")"
  export DISPLAY
}

# ex_shot FILE: the window's area of the screen (children, shaped splash
# and all, as they show).
ex_shot() { import -window root -crop "${PW}x$PH+0+0" +repage "$1"; }

# ex_diff A B [X Y WIDTH HEIGHT]: sets DIFF to how many pixels of the region
# (default: the whole picture) differ by more than the tolerance.
ex_diff() {
  if [ $# -eq 6 ]; then
    convert "$1" -crop "${5}x$6+$3+$4" +repage "$TMP/da.png"
    convert "$2" -crop "${5}x$6+$3+$4" +repage "$TMP/db.png"
    set -- "$TMP/da.png" "$TMP/db.png"
  fi
  DIFF=$(compare -metric AE -fuzz "$FUZZ" "$1" "$2" null: 2>&1) || true
  case $DIFF in
    [0-9]*) DIFF=$(printf '%.0f' "$DIFF") ;;
    *) fail "$NAME: cannot compare $1 with $2: $DIFF" ;;
  esac
}

# ex_count FILE EXPR [GEOMETRY]: sets COUNT to how many pixels of the region
# (default: the scene, the picture above the status bar) satisfy the awk
# expression EXPR over r, g, b (0..255) and their largest and smallest, mx
# and mn.
ex_count() {
  COUNT=$(convert "$1" -crop "${3:-${PW}x$((PH - 24))+0+0}" +repage -depth 8 -format %c histogram:info:- | awk '
    { n = $1; sub(/:/, "", n); c = $0; sub(/^[^(]*\(/, "", c); sub(/\).*/, "", c); split(c, v, ",")
      r = v[1] + 0; g = v[2] + 0; b = v[3] + 0
      mx = r > g ? r : g; if (b > mx) mx = b
      mn = r < g ? r : g; if (b < mn) mn = b
      if ('"$2"') k += n }
    END { print k + 0 }')
}

# ex_key KEY BEFORE X Y WIDTH HEIGHT MIN: holds KEY down until the region
# shows at least MIN pixels that differ from BEFORE (see ex_changed), then
# lets it go.  The examples read SETKEY in their frame callback, so the key
# must stay down until a frame has been drawn, however busy the machine.
ex_key() {
  xdotool windowfocus "$FOCUS" 2>/dev/null || true
  xdotool keydown "$1"
  KEYDOWN=$1
  shift
  ex_changed "$@"
  xdotool keyup "$KEYDOWN"
  KEYDOWN=
}

# ex_drag BUTTON X0 Y0 X1 Y1: a drag with BUTTON from (X0, Y0) to (X1, Y1),
# the pointer's arrival waited for at each end.
ex_drag() {
  pointer_to "$WIN" "$2" "$3"
  xdotool mousedown "$1"
  sleep 0.2
  pointer_to "$WIN" $(( ($2 + $4) / 2 )) $(( ($3 + $5) / 2 ))
  pointer_to "$WIN" "$4" "$5"
  sleep 0.2
  xdotool mouseup "$1"
}

# ex_changed BEFORE X Y WIDTH HEIGHT MIN: waits (10 s at most) until the
# region shows at least MIN pixels that differ from BEFORE; the picture is
# then in $TMP/after.png.
ex_changed() {
  i=0
  while :; do
    sleep 0.3
    ex_shot "$TMP/after.png"
    ex_diff "$1" "$TMP/after.png" "$2" "$3" "$4" "$5"
    [ "$DIFF" -ge "$6" ] && return 0
    i=$((i + 1))
    [ $i -lt 33 ] || fail "$NAME: only $DIFF pixels changed in ${4}x$5+$2+$3 (at least $6 expected)"
  done
}

# ex_same BEFORE X Y WIDTH HEIGHT: the region of $TMP/after.png is BEFORE's.
ex_same() {
  ex_diff "$1" "$TMP/after.png" "$2" "$3" "$4" "$5"
  [ "$DIFF" -le 20 ] || fail "$NAME: ${4}x$5+$2+$3 changed too ($DIFF pixels)"
}

# --------------------------------------------------------------- the run
case $NAME in
  textures) TITLE="Kalvox textures" ;;
  lights) TITLE="Kalvox lights" ;;
  billboards) TITLE="Kalvox billboards" ;;
  deform) TITLE="Kalvox deform" ;;
  window) TITLE="Kalvox window" ;;
  shaped) TITLE="Kalvox shaped window" ;;
  *) fail "no example \"$NAME\"" ;;
esac

ex_server
cd "$(dirname "$PROGRAM")"
"$PROGRAM" >"$TMP/out" 2>"$TMP/err" &
APP=$!
PIDS="$PIDS $APP"
WIN=$(find_window "$TITLE") || true
[ -n "$WIN" ] || fail "no window \"$TITLE\""
FOCUS=$WIN
geometry "$WIN"
[ "$X,$Y,${W}x$H" = "0,0,${PW}x$PH" ] || fail "$NAME: window at $X,$Y ${W}x$H, not 0,0 ${PW}x$PH"

i=0
until grep -q "kvx-example: clock stopped" "$TMP/out"; do
  i=$((i + 1))
  [ $i -le 600 ] || fail "$NAME: the fixed clock did not stop within 60 s"
  kill -0 "$APP" 2>/dev/null || { cat "$TMP/err" >&2; fail "$NAME ended early"; }
  sleep 0.1
done
ex_shot "$TMP/start.png"

REF=$REFS/$NAME.png
if [ "${UPDATE_REFERENCES:-0}" = 1 ]; then
  convert "$TMP/start.png" -strip "$REF"
  pass "$NAME: wrote $REF"
else
  [ -f "$REF" ] || fail "$NAME: no reference $REF (UPDATE_REFERENCES=1 writes it)"
  ex_diff "$REF" "$TMP/start.png"
  if [ "$DIFF" -gt "$LIMIT" ]; then
    cp "$TMP/start.png" "$NAME-actual.png"
    compare -fuzz "$FUZZ" "$REF" "$TMP/start.png" "$NAME-diff.png" 2>/dev/null || true
    fail "$NAME: $DIFF pixels differ from $REF (at most $LIMIT); see $(pwd)/$NAME-actual.png"
  fi
  pass "$NAME: the picture matches $REF ($DIFF pixels differ, at most $LIMIT)"

  # Details too small for the 1 % rule: texts of the status bar and the
  # window example's menu strip and pad (drawn by the window system, not by
  # OpenGL) must match the reference but for 4 pixels.
  case $NAME in
    window) DETAILS="0 362 512 22  0 0 384 24  384 0 128 362" ;;
    shaped) DETAILS="" ;;
    *) DETAILS="0 362 512 22" ;;
  esac
  set -- $DETAILS
  while [ $# -ge 4 ]; do
    ex_diff "$REF" "$TMP/start.png" "$1" "$2" "$3" "$4"
    if [ "$DIFF" -gt 4 ]; then
      cp "$TMP/start.png" "$NAME-actual.png"
      fail "$NAME: ${3}x$4+$1+$2 differs from the reference in $DIFF pixels; see $(pwd)/$NAME-actual.png"
    fi
    shift 4
  done
  [ -z "$DETAILS" ] || pass "$NAME: the texts and pictures the window system draws match the reference"
fi

# The interaction.  Regions are x y width height in the window.
case $NAME in
  textures)
    # M: mipmaps off.  Far away the floor's texels shrink below a pixel and
    # change; the cube, near and magnified, keeps its picture.
    ex_key m "$TMP/start.png" 0 70 512 35 2000
    ex_same "$TMP/start.png" 250 200 90 90
    pass "M (mipmaps off) changes the distant floor, not the magnified cube"
    # F: nearest filter.  The magnified cube's faces turn blocky.
    cp "$TMP/after.png" "$TMP/mipmaps-off.png"
    ex_key f "$TMP/mipmaps-off.png" 250 200 90 90 1500
    pass "F (nearest filter) changes the cube"
    ;;
  lights)
    # The point light's marker, a 10-pixel point in its own colour, where
    # the fixed clock has taken it.
    ex_count "$TMP/start.png" 'r > 240 && g > 200 && g < 235 && b > 80 && b < 125' 40x40+415+255
    [ "$COUNT" -ge 80 ] || fail "lights: no marker of the point light near 435,275 ($COUNT pixels)"
    pass "the point light's marker is drawn ($COUNT pixels)"
    # T: two-sided lighting off.  Only the panel that shows its back changes.
    ex_key t "$TMP/start.png" 225 135 65 80 3000
    ex_same "$TMP/start.png" 85 145 80 90
    ex_same "$TMP/start.png" 350 145 80 90
    pass "T (two-sided lighting off) changes the back-facing panel only"
    # A: alpha test off.  The leaves' transparent texels show (purple).
    cp "$TMP/after.png" "$TMP/twosided-off.png"
    ex_key a "$TMP/twosided-off.png" 95 258 330 58 1500
    ex_count "$TMP/after.png" 'r > g + 30 && b > g + 30'
    [ "$COUNT" -ge 1000 ] || fail "lights: no purple leaf backgrounds after A ($COUNT pixels)"
    pass "A (alpha test off) shows the leaves' transparent texels ($COUNT purple pixels)"
    ;;
  billboards)
    # A left drag of 90 pixels to the right turns the view a quarter turn
    # (YROT by 90 degrees): the centre token, no billboard, goes edge-on;
    # the ring's tokens, billboards, still show their whole faces.
    ex_count "$TMP/start.png" 'mn > 215'
    white0=$COUNT
    ex_count "$TMP/start.png" 'mx - mn > 110'
    ring0=$COUNT
    ex_drag 1 150 200 240 200
    ex_changed "$TMP/start.png" 0 0 512 360 20000
    sleep 0.5
    ex_shot "$TMP/after.png"
    ex_count "$TMP/after.png" 'mn > 215'
    white1=$COUNT
    ex_count "$TMP/after.png" 'mx - mn > 110'
    ring1=$COUNT
    [ $((white1 * 5)) -le "$white0" ] || fail "billboards: the centre token still shows $white1 of $white0 pixels after a quarter turn"
    [ $((ring1 * 10)) -ge $((ring0 * 8)) ] || fail "billboards: the ring's tokens show $ring1 pixels after a quarter turn, $ring0 before"
    pass "a quarter turn: centre token $white0 -> $white1 pixels, ring tokens $ring0 -> $ring1"
    ;;
  deform)
    # W: light wind.  The flag changes; the pole's foot and the sky below
    # the flag do not.
    ex_key w "$TMP/start.png" 180 10 300 170 3000
    ex_same "$TMP/start.png" 0 200 512 140
    pass "W (light wind) changes the flag only"
    ;;
  window)
    # Over the scene the cursor is the one in kalvox.cur.
    if [ -n "$PROBE" ]; then
      pointer_to "$WIN" 150 200
      sleep 0.3
      "$PROBE" >"$TMP/scene.pam" || fail "window: no cursor image"
      convert kalvox.cur "$TMP/file-cursor.png"
      FUZZ=0
      ex_diff "$TMP/scene.pam" "$TMP/file-cursor.png"
      FUZZ=3.2%
      [ "$DIFF" -eq 0 ] || fail "window: the scene's cursor differs from kalvox.cur in $DIFF pixels"
      grep -q '^# hot 2 1$' "$TMP/scene.pam" ||
        fail "window: the scene's cursor has hot spot $(sed -n 's/^# hot //p' "$TMP/scene.pam"), not 2 1"
      pass "the scene's cursor is kalvox.cur's (hot spot 2,1)"
    else
      echo "skipped: the cursor images (no cursor probe: built without Xfixes)"
    fi
    # Over the pad a stock cursor; C makes the pad again with the next one.
    pointer_to "$WIN" 448 200
    sleep 0.3
    [ -z "$PROBE" ] || "$PROBE" >"$TMP/pad1.pam"
    ex_key c "$TMP/start.png" 112 362 118 22 20
    ex_same "$TMP/start.png" 0 24 384 330
    pass "C changes the status bar's cursor part, not the scene"
    if [ -n "$PROBE" ]; then
      sleep 0.3
      "$PROBE" >"$TMP/pad2.pam"
      if cmp -s "$TMP/pad1.pam" "$TMP/pad2.pam"; then fail "window: C did not change the pad's cursor"; fi
      if cmp -s "$TMP/pad1.pam" "$TMP/scene.pam"; then fail "window: the pad shows the scene's cursor"; fi
      pass "C changes the pad's cursor"
    fi
    # A click on the COLOUR item reaches GETINPUTCOMMAND: the scene's
    # background changes.
    cp "$TMP/after.png" "$TMP/cursor-changed.png"
    pointer_to "$WIN" 192 12
    xdotool click 1
    ex_changed "$TMP/cursor-changed.png" 0 30 80 80 6000
    pass "the COLOUR item changes the scene's colours"
    # A right click on the scene calls CREATEMOUSEMENU: the status bar's
    # command part says where.
    cp "$TMP/after.png" "$TMP/colour-changed.png"
    pointer_to "$WIN" 150 250
    xdotool click 3
    ex_changed "$TMP/colour-changed.png" 232 362 150 22 20
    pass "a right click calls the CREATEMOUSEMENU hook"
    ;;
  shaped)
    # The shape cuts every magenta pixel of the picture away, the round
    # window and the notches included; what shows there is the scene.
    ex_count "$TMP/start.png" 'r > 240 && g < 20 && b > 240'
    [ "$COUNT" -eq 0 ] || fail "shaped: $COUNT magenta pixels show: the shape does not cut them away"
    ex_count "$TMP/start.png" 'r < 40 && g > 25 && g < 50 && b > 55 && b < 85' 320x200+96+92
    [ "$COUNT" -ge 30000 ] || fail "shaped: the splash's body is missing ($COUNT pixels)"
    pass "the splash shows its body ($COUNT pixels) and no magenta"
    # Drag the splash by its body, 60 to the left and 40 down: it moves by
    # exactly that, and the scene shows where it was.
    SPLASH=$(find_window "Kalvox splash") || true
    [ -n "$SPLASH" ] || fail "shaped: no splash window"
    FOCUS=$SPLASH
    geometry "$SPLASH"
    [ "$X,$Y" = "96,92" ] || fail "shaped: the splash is at $X,$Y, not 96,92"
    ex_drag 1 150 250 90 290
    ex_changed "$TMP/start.png" 96 92 320 200 8000
    geometry "$SPLASH"
    [ "$X,$Y" = "36,132" ] || fail "shaped: after the drag the splash is at $X,$Y, not 36,132"
    ex_same "$TMP/start.png" 420 0 92 384
    pass "a drag by the body moves the splash from 96,92 to 36,132"
    ;;
esac

xdotool windowfocus "$FOCUS" 2>/dev/null || true
xdotool key Escape 2>/dev/null || true
wait_exit "$APP"
[ "$RC" -eq 0 ] || { cat "$TMP/err" >&2; fail "$NAME: exit code $RC after Escape"; }
[ ! -s "$TMP/err" ] || fail "$NAME wrote to stderr: $(cat "$TMP/err")"
pass "$NAME: Escape ends it with exit code 0"
