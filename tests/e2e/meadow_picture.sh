#!/bin/sh
# End to end: what the meadow program shows.  Run through scripts/with-display.
# Usage: meadow_picture.sh PATH-TO-MEADOW
# The program's directory holds the data files "rockgrass.bmp" and "grass.tga".
#
# With the default view (camera 30 units back, tilted 25 degrees, 45-degree
# field of view, 800 by 600) the ground square fills window rows ~222 to ~446;
# tuft feet lie no nearer than z = 8, which is above row ~416 in the middle of
# the window, so the strip NEAR (columns 250..549, rows 425..444) shows ground
# that no tuft covers.  LOWER (columns 150..649, rows 300..439) is the lower
# half's part of the ground, BELOW (rows 460..599) lies under the ground's
# near edge and GRASS (rows 100..419) is where the tufts stand.  These are
# places in an 800 by 600 client area; with a window manager the frame takes
# its share of the 800 by 600 the program asks for, and the smaller client
# area shows the 800 by 600 view from its bottom-left corner (area).
set -eu
MEADOW=$1
. "$(dirname "$0")/lib.sh"
TITLE="Effetto vento creato manipolando i vertici dall esterno"
DATA=$(cd "$(dirname "$MEADOW")" && pwd)
[ -f "$DATA/rockgrass.bmp" ] && [ -f "$DATA/grass.tga" ] || fail "data files missing in $DATA"

# region_stats (picture_stats.sh) counts black, earth and green pixels.
. "$(dirname "$0")/picture_stats.sh"

# changed A B X Y W H: how many pixels differ between the two pictures in
# the rectangle (cheap enough to poll with).
changed() {
  compare -metric AE -extract "${5}x${6}+${3}+${4}" "$1" "$2" null: 2>&1 | awk '{ printf "%d\n", $1 }'
}

# changed_stats A B X Y W H: "changed green": pixels that differ between the
# two pictures, and how many of those are green in at least one of them.
changed_stats() {
  convert "$1" -crop "${5}x${6}+${3}+${4}" +repage -depth 8 rgb:- | od -An -v -tu1 -w3 >"$TMP/a.txt"
  convert "$2" -crop "${5}x${6}+${3}+${4}" +repage -depth 8 rgb:- | od -An -v -tu1 -w3 >"$TMP/b.txt"
  awk '
  function green(r, g, b) { return g + 0 > r + 0 && g + 0 > b + 0 }
  FNR == NR { r[FNR] = $1; g[FNR] = $2; b[FNR] = $3; next }
  { k = FNR
    if (r[k] != $1 || g[k] != $2 || b[k] != $3) { c++; if (green(r[k], g[k], b[k]) || green($1, $2, $3)) gc++ } }
  END { printf "%d %d\n", c + 0, gc + 0 }' "$TMP/a.txt" "$TMP/b.txt"
}

# area X Y W H: the rectangle (X, Y, W, H) of the 800 by 600 view in the
# client area of WIN as it is: the program's 800 by 600 viewport starts at
# the client's bottom-left corner, so a lower client shows it moved up, and a
# narrower one cut at the right.
area() {
  set -- "$@" $(xwininfo -id "$WIN" | awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w, h }')
  ay=$(( $2 - (600 - $6) ))
  aw=$3; [ $(( $1 + aw )) -le "$5" ] || aw=$(( $5 - $1 ))
  ah=$4; [ $(( ay + ah )) -le "$6" ] || ah=$(( $6 - ay ))
  echo "$1" "$ay" "$aw" "$ah"
}

# no_boxes: no message box is open.
no_boxes() {
  for caption in ERROR "Invalid Image"; do
    n=$(xdotool search --name "^$caption\$" 2>/dev/null | wc -l)
    [ "$n" -eq 0 ] || fail "unexpected message box \"$caption\""
  done
}

# start DIR: runs the program in DIR and answers the question with No; sets PID.
start() {
  (cd "$1" && exec "$MEADOW") >"$TMP/out" 2>&1 &
  PID=$!; PIDS="$PIDS $PID"
  box=$(find_window "Video!") || true
  [ -n "$box" ] || fail "no question \"Video!\""
  press "$box" n
}

# stop: Escape ends the program with exit code 0.
stop() {
  press "$WIN" Escape
  wait_exit "$PID"
  [ "$RC" -eq 0 ] || { cat "$TMP/out" >&2; fail "exit code $RC after Escape"; }
}

# ground FILE: whether the ground is drawn in LOWER and nothing below it;
# when not, WHY says what is missing.
ground() {
  set -- "$1" $(region_stats "$1" $(area 150 300 500 140))
  WHY="$1: LOWER is not ground (black $2 earth $3 green $4 other $5)"
  [ $(( ($3 + $4) * 100 )) -ge $(( $6 * 95 )) ] || return 1
  WHY="$1: no earth colours in LOWER ($3 of $6)"
  [ $(( $3 * 100 )) -ge $(( $6 * 10 )) ] || return 1
  set -- "$1" $(region_stats "$1" $(area 0 460 800 140))
  WHY="$1: BELOW is not the black background"
  [ $(( $2 * 100 )) -ge $(( $6 * 99 )) ] || return 1
  set -- "$1" $(region_stats "$1" $(area 250 425 300 20))
  WHY="$1: NEAR is not ground"
  [ $(( ($3 + $4) * 100 )) -ge $(( $6 * 99 )) ] || return 1
}

# shows_ground FILE: takes a screenshot of the window into FILE; whether it
# shows the ground (see ground) at the same client size as the screenshot
# before it did (a window manager may still be resizing a new window).
shows_ground() {
  WHY="no screenshot of window $WIN"
  size=$(xwininfo -id "$WIN" 2>/dev/null | awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w "x" h }')
  if ! { shot "$WIN" "$1" && ground "$1"; }; then
    GROUND_SIZE=""
    LAST_WHY=$WHY
    return 1
  fi
  [ "$size" = "$GROUND_SIZE" ] && return 0
  WHY="the ground showed at $size, but not twice in a row at one size (last miss: $LAST_WHY)"
  GROUND_SIZE=$size
  return 1
}

# wait_ground FILE: waits at most 30 s for the window to show the ground
# (a busy machine, or a sanitizer build, draws and takes screenshots
# slowly) and leaves that screenshot in FILE; then no message box may be
# open.
wait_ground() {
  GROUND_SIZE=""
  LAST_WHY="none"
  poll 30 shows_ground "$1" || { no_boxes; fail "after 30 s: $WHY"; }
  no_boxes
}

# --- The full scene: ground, swaying grass, mouse view, Escape.
start "$DATA"
WIN=$(find_window "$TITLE") || true
[ -n "$WIN" ] || fail "no window \"$TITLE\""
wait_ground "$TMP/s1.png"
pass "ground colours over the lower part of the window"
# grass_moved: takes a screenshot into s2.png; whether at least 2000 pixels
# of GRASS differ from s1.png (CHANGED: how many).
grass_moved() {
  shot "$WIN" "$TMP/s2.png" || return 1
  CHANGED=$(changed "$TMP/s1.png" "$TMP/s2.png" $(area 0 100 800 320))
  [ "$CHANGED" -ge 2000 ]
}
CHANGED=0
poll 10 grass_moved || fail "the grass does not move ($CHANGED pixels changed in 10 s)"
set -- $(changed_stats "$TMP/s1.png" "$TMP/s2.png" $(area 0 100 800 320))
[ $(( $2 * 100 )) -ge $(( $1 * 95 )) ] || fail "changed pixels are not grass ($2 green of $1)"
pass "the grass moves ($1 pixels, $2 of them green)"
n=$(changed "$TMP/s1.png" "$TMP/s2.png" $(area 250 425 300 20))
[ "$n" -eq 0 ] || fail "the ground away from the tufts changed ($n pixels)"
pass "the ground away from the tufts stays still"

# A left drag turns the view: the ground strip NEAR moves.  Every move is
# made only once the pointer has reached the last spot over the window; then
# the picture is watched until the turned view is drawn (a busy machine draws
# slowly), for at most 10 s.
shot "$WIN" "$TMP/before.png"
pointer_to "$WIN" 400 300
xdotool mousedown 1
pointer_to "$WIN" 380 290
pointer_to "$WIN" 300 250
xdotool mouseup 1
# view_turned: takes a screenshot into s3.png; whether at least 1500 pixels
# of NEAR differ from before.png (CHANGED: how many).
view_turned() {
  shot "$WIN" "$TMP/s3.png" || return 1
  CHANGED=$(changed "$TMP/before.png" "$TMP/s3.png" $(area 250 425 300 20))
  [ "$CHANGED" -ge 1500 ]
}
CHANGED=0
poll 10 view_turned || fail "a left drag did not change the view ($CHANGED of 6000 pixels in NEAR)"
pass "a left drag changes the view"
stop
pass "Escape: exit code 0"

# --- A size the window system imposes (xdotool; without a window manager
# nothing holds the window's fixed size): the view covers the whole new
# client area.  The 1024 by 768 picture scaled back to 800 by 600 shows the
# ground in LOWER and in RIGHT (columns 600..679, rows 390..429), which
# would be background were the view still 800 by 600 in a corner.
if ! wm_running; then
  start "$DATA"
  WIN=$(find_window "$TITLE") || true
  [ -n "$WIN" ] || fail "no window \"$TITLE\""
  wait_ground "$TMP/r0.png"
  xdotool windowsize "$WIN" 1024 768
  whole() {
    WHY="the window is not 1024x768"
    xwininfo -id "$WIN" | grep -q "Width: 1024" && xwininfo -id "$WIN" | grep -q "Height: 768" || return 1
    shot "$WIN" "$TMP/r1.png" && convert "$TMP/r1.png" -resize '800x600!' "$TMP/r1s.png" || return 1
    set -- $(region_stats "$TMP/r1s.png" 150 300 500 140)
    WHY="scaled back, LOWER is not ground (black $1 earth $2 green $3 of $5)"
    [ $(( ($2 + $3) * 100 )) -ge $(( $5 * 95 )) ] || return 1
    set -- $(region_stats "$TMP/r1s.png" 600 390 80 40)
    WHY="scaled back, RIGHT is not ground (black $1 earth $2 green $3 of $5)"
    [ $(( ($2 + $3) * 100 )) -ge $(( $5 * 95 )) ]
  }
  poll 10 whole || fail "resized to 1024x768: $WHY"
  stop
  pass "resized by the window system to 1024x768: the view covers the whole window"
fi

# --- Without "grass.tga": no message, the program runs and shows the ground.
mkdir "$TMP/nograss"
cp "$DATA/rockgrass.bmp" "$TMP/nograss/"
start "$TMP/nograss"
WIN=$(find_window "$TITLE") || true
[ -n "$WIN" ] || fail "no window without grass.tga"
wait_ground "$TMP/s4.png"
stop
pass "without grass.tga: no message, the ground is drawn, exit code 0"

# --- A damaged "grass.tga" (cut off inside its pixel data): exactly one
# message box, then the demo runs.
mkdir "$TMP/damaged"
cp "$DATA/rockgrass.bmp" "$TMP/damaged/"
head -c 2000 "$DATA/grass.tga" >"$TMP/damaged/grass.tga"
start "$TMP/damaged"
BOX=$(find_window ERROR) || true
[ -n "$BOX" ] || fail "no message box for a damaged grass.tga"
n=$(xdotool search --name "^ERROR\$" | wc -l)
[ "$n" -eq 1 ] || fail "$n message boxes for a damaged grass.tga"
press "$BOX" Return
WIN=$(find_window "$TITLE") || true
[ -n "$WIN" ] || fail "no window after the message"
wait_ground "$TMP/s5.png"
stop
pass "damaged grass.tga: one message, then the demo runs; exit code 0"

# --- A named pipe for "grass.tga" (nobody writes to it): it cannot be opened,
# so one message box, then the demo runs and Escape ends it.
mkdir "$TMP/pipe"
cp "$DATA/rockgrass.bmp" "$TMP/pipe/"
mkfifo "$TMP/pipe/grass.tga"
start "$TMP/pipe"
BOX=$(find_window ERROR) || true
[ -n "$BOX" ] || fail "no message box for grass.tga as a named pipe"
press "$BOX" Return
WIN=$(find_window "$TITLE") || true
[ -n "$WIN" ] || fail "no window after the message (grass.tga a named pipe)"
wait_ground "$TMP/s6.png"
stop
pass "grass.tga a named pipe: one message, then the demo runs; exit code 0"
