#!/bin/sh
# End to end on Wayland compositors of other families than the headless sway
# the other scripts use, as a user meets them:
#   - weston, its x11 backend nested in a private Xvfb (a seat that xdotool
#     drives; screenshots from the Xvfb root).  weston draws no frames, so
#     the windows and the question box get libdecor's: the box shows its
#     caption; No gives the framed 800x600 window with the meadow drawn and
#     its frame's close button ends it with 0; Yes gives the full-screen form
#     (no crash in its invisible frame) drawn over the whole output, and
#     Escape ends it with 0; the buttons example's hover and click work; the
#     shaped example's splash, shown after the main window, is on screen
#     above it; killing the compositor ends the meadow with 1 and one line.
#   - mutter (GNOME's compositor) nested in a private Xvfb, where it starts:
#     the same frames and question box, No with the frame's close button
#     ending it with 0, Yes drawn full screen and Escape ending it with 0.
#   - sway with a 1024x768 output, larger than the meadow's window: the
#     fixed-size window floats at 800x600 instead of being tiled, and a size
#     the compositor imposes anyway (full screen) is drawn whole.
# Screenshots are kept in $KVX_SHOTS when it names a directory.
# Usage: wayland_desktops.sh MEADOW BUTTONS-EXAMPLE SHAPED-EXAMPLE INJECTOR
set -eu
MEADOW=$(realpath "$1")
BUTTONS=$(realpath "$2")
SHAPED=$(realpath "$3")
INJECTOR=$(realpath "$4")
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/lib.sh"
. "$HERE/wayland_lib.sh"
. "$HERE/picture_stats.sh"
LOST="Kalvox: lost the connection to the Wayland compositor"
SHOTS=${KVX_SHOTS:-}

# keep FILE NAME: keeps a screenshot as $KVX_SHOTS/NAME.
keep() { [ -z "$SHOTS" ] || { mkdir -p "$SHOTS" && cp "$1" "$SHOTS/$2"; }; }

# count_colour FILE COLOUR X Y W H: how many pixels of the region are COLOUR.
count_colour() {
  convert "$1" -crop "${5}x${6}+${3}+${4}" +repage -fill black +opaque "$2" -fill white \
    -opaque "$2" -format "%[fx:round(mean*w*h)]" info:
}
# box_of FILE COLOUR: "W H X Y", the bounding box of the pixels of exactly
# COLOUR below the top 32 rows (a panel) and off the last 4 rows and columns
# (where the pointer is parked); fails when there are none.
box_of() {
  b=$(convert "$1" -crop "$((SW - 4))x$((SH - 36))+0+32" +repage -fill white +opaque "$2" \
        -fill black -opaque "$2" -negate -format "%@" info: 2>/dev/null) || return 1
  set -- $(echo "$b" | tr 'x+' '  ')
  [ "$#" -eq 4 ] && [ "$1" -gt 0 ] || return 1
  echo "$1" "$2" "$3" $(($4 + 32))
}
# dark_share FILE X Y W H: the percentage of the region's pixels that are dark
# (a title bar: r+g+b < 120).
dark_share() {
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -colorspace Gray -negate -threshold 85% \
    -format "%[fx:round(mean*100)]" info:
}
# scaled_scene FILE: whether the whole-output picture FILE, scaled to 800 by
# 600, shows the meadow's default view (ground, nothing below it).
scaled_scene() {
  convert "$1" -resize '800x600!' "$TMP/scaled.png" && ground "$TMP/scaled.png"
}

# ------------------------------------------------------------ nested servers
SW=1024 SH=768

# start_xvfb: a private Xvfb of SW x SH; sets XD (its display).
start_xvfb() {
  rm -f "$TMP/xnum"
  Xvfb -displayfd 3 -screen 0 "${SW}x${SH}x24" -nolisten tcp 3>"$TMP/xnum" >/dev/null 2>&1 &
  PIDS="$PIDS $!"
  i=0
  until grep -q '^[0-9][0-9]*$' "$TMP/xnum" 2>/dev/null; do
    i=$((i + 1)); [ $i -gt 100 ] && fail "Xvfb did not start"
    sleep 0.1
  done
  XD=":$(head -n1 "$TMP/xnum")"
}
# nested_window: sets NWIN to the nested compositor's X window (the private
# server's only top-level window) once it is there; fails (status 1) after 10 s.
nested_window() {
  i=0
  until NWIN=$(DISPLAY=$XD xwininfo -root -children 2>/dev/null | awk '/^ +0x/ { print $1; exit }') &&
        [ -n "$NWIN" ]; do
    i=$((i + 1)); [ $i -gt 100 ] && return 1
    sleep 0.1
  done
}
# xkey KEY: a key press on the nested compositor's seat.  The private server
# keeps its first focus (the window under the pointer, which stays on the
# compositor's window): moving the X focus onto that window can leave the
# compositor believing it lost the keyboard.
xkey() { DISPLAY=$XD xdotool key "$1"; }
# key_to_end KEY WHAT: presses KEY until the program (PID) ends, at most three
# times a few seconds apart (a key pressed while the compositor moves the
# keyboard focus to a new window is lost); sets RC.
key_to_end() {
  n=0
  while :; do
    xkey "$1"
    gone() { ! kill -0 "$PID" 2>/dev/null; }
    wait_for 3 gone && break
    n=$((n + 1)); [ $n -lt 3 ] || fail "$2: still running after $1 was pressed three times"
  done
  wait_exit "$PID"
}
# xclick X Y: a left click at X, Y of the output.
xclick() { DISPLAY=$XD xdotool mousemove "$1" "$2" sleep 0.2 click 1; }
# xmove X Y: the pointer to X, Y of the output.
xmove() { DISPLAY=$XD xdotool mousemove "$1" "$2"; }
# park: the pointer to the output's bottom-right corner, out of the pictures.
park() { xmove $((SW - 1)) $((SH - 1)); }
# shot FILE: a screenshot of the output.
shot() { DISPLAY=$XD import -window root "$1"; }

# start_weston: weston's x11 backend nested in a new private Xvfb, as the
# unprivileged user; sets WAYLAND_DISPLAY, COMP_PID and NWIN.
start_weston() {
  start_xvfb
  WRUN="$TMP/weston-run"
  rm -rf "$WRUN"
  mkdir -m 700 "$WRUN"
  as_wl_user "$WRUN"
  $AS_USER env -i PATH=/usr/bin:/bin HOME="$WRUN" XDG_RUNTIME_DIR="$WRUN" DISPLAY="$XD" \
    weston --backend=x11-backend.so --use-pixman --width=$SW --height=$SH \
      --socket=wayland-w --idle-time=0 >"$TMP/comp.log" 2>&1 &
  COMP_PID=$!; PIDS="$PIDS $COMP_PID"
  i=0
  until [ -S "$WRUN/wayland-w" ]; do
    i=$((i + 1)); [ $i -gt 100 ] && { cat "$TMP/comp.log" >&2; fail "weston did not start"; }
    sleep 0.1
  done
  nested_window || { cat "$TMP/comp.log" >&2; fail "no weston window"; }
  WAYLAND_DISPLAY="$WRUN/wayland-w"
  export WAYLAND_DISPLAY
  unset DISPLAY KVX_BACKEND
  park
}

# start_mutter: mutter nested in a new private Xvfb (in its own D-Bus
# session); sets WAYLAND_DISPLAY, COMP_PID and NWIN; fails (status 1) when it
# does not come up in 10 s.
start_mutter() {
  start_xvfb
  MRUN="$TMP/mutter-run"
  rm -rf "$MRUN"
  mkdir -m 700 "$MRUN"
  env -i PATH=/usr/bin:/bin HOME="$MRUN" XDG_RUNTIME_DIR="$MRUN" DISPLAY="$XD" \
    MUTTER_DEBUG_DUMMY_MODE_SPECS=${SW}x$SH \
    dbus-run-session -- mutter --nested --wayland --no-x11 --wayland-display=wayland-m \
      >"$TMP/comp.log" 2>&1 &
  COMP_PID=$!; PIDS="$PIDS $COMP_PID"
  i=0
  until [ -S "$MRUN/wayland-m" ]; do
    i=$((i + 1)); [ $i -gt 100 ] && return 1
    sleep 0.1
  done
  nested_window || return 1
  WAYLAND_DISPLAY="$MRUN/wayland-m"
  export WAYLAND_DISPLAY
  unset DISPLAY KVX_BACKEND
  park
}

# stop_compositor: ends the nested compositor (and its Xvfb with the script).
stop_compositor() {
  kill "$COMP_PID" 2>/dev/null || true
  wait "$COMP_PID" 2>/dev/null || true
}

# ------------------------------------------------------------ the meadow
FACE="srgb(240,240,240)"  # the message box's face colour

# question_box: waits for the meadow's question box and checks its frame:
# a dark title bar above the box's face.  Sets BOX (its "W H X Y").
question_box() {
  framed_box() {
    WHY="no question box"
    shot "$TMP/q.png" && BOX=$(box_of "$TMP/q.png" "$FACE") || return 1
    set -- $BOX
    share=$(dark_share "$TMP/q.png" "$3" $(($4 - 20)) "$1" 16)
    WHY="no title bar above the question box ($share% dark)"
    [ "$share" -ge 60 ]
  }
  wait_for 10 framed_box || fail "$1: $WHY"
  keep "$TMP/q.png" "$1-question.png"
}
# answer KEY: answers the question box with KEY, again if the box is still up
# after 3 s (see key_to_end), at most three times.
answer() {
  n=0
  while :; do
    xkey "$1"
    box_gone() {
      shot "$TMP/q.png" && set -- $BOX &&
        [ $(($(count_colour "$TMP/q.png" "$FACE" "$3" "$4" "$1" "$2") * 2)) -lt $(($1 * $2)) ]
    }
    wait_for 3 box_gone && return 0
    n=$((n + 1)); [ $n -lt 3 ] || fail "the question box is still up after $1 was pressed three times"
  done
}
# run_meadow: starts the meadow in its directory; sets PID.
run_meadow() {
  (cd "$(dirname "$MEADOW")" && exec "$MEADOW") >"$TMP/out" 2>"$TMP/err" </dev/null &
  PID=$!; PIDS="$PIDS $PID"
}
# windowed NAME: answers No; the framed 800x600 client area (its corners are
# black) shows the meadow under a title bar; sets CX CY.
windowed() {
  run_meadow
  question_box "$1"
  answer n
  client() {
    shot "$TMP/n.png" && set -- $(box_of "$TMP/n.png" black) && [ "$1 $2" = "800 600" ] &&
      CX=$3 CY=$4 && convert "$TMP/n.png" -crop "800x600+$3+$4" +repage "$TMP/client.png" &&
      ground "$TMP/client.png"
  }
  WHY="no black-cornered 800x600 client area"
  wait_for 10 client || { cat "$TMP/err" >&2; fail "$1, No: $WHY"; }
  share=$(dark_share "$TMP/n.png" "$CX" $((CY - 20)) 800 16)
  [ "$share" -ge 60 ] || fail "$1, No: no title bar above the window ($share% dark)"
  keep "$TMP/n.png" "$1-meadow-no.png"
  pass "$1: the question box framed with its caption; No: the framed 800x600 window with the meadow"
}
# full_screen NAME: answers Yes; the meadow covers the output.
full_screen() {
  run_meadow
  question_box "$1"
  answer Return
  covered() { kill -0 "$PID" 2>/dev/null && shot "$TMP/y.png" && scaled_scene "$TMP/y.png"; }
  wait_for 10 covered || {
    kill -0 "$PID" 2>/dev/null || { wait_exit "$PID"; cat "$TMP/err" >&2; fail "$1, Yes: ended with $RC"; }
    fail "$1, Yes: $WHY"
  }
  keep "$TMP/y.png" "$1-meadow-yes.png"
  key_to_end Escape "$1, Yes"
  [ "$RC" -eq 0 ] || { cat "$TMP/err" >&2; fail "$1, Yes: exit code $RC after Escape"; }
  pass "$1: Yes: the full-screen form drawn over the whole ${SW}x$SH output; Escape: exit code 0"
}

# close_button NAME: the frame's close button, at the right end of the title
# bar above the client area at CX, CY, ends the meadow with exit code 0.
close_button() {
  xclick $((CX + 800 - 16)) $((CY - 12))
  wait_exit "$PID"
  [ "$RC" -eq 0 ] || { cat "$TMP/err" >&2; fail "$1: exit code $RC after the frame's close button"; }
  park
  pass "$1: the frame's close button ends the meadow with exit code 0"
}

# ------------------------------------------------------------ weston
if command -v weston >/dev/null 2>&1; then
  start_weston
  full_screen weston
  windowed weston
  close_button weston

  # The buttons example: found by its status bar (the face colour along its
  # bottom, 480 wide); the green diamond lights up under the pointer, and a
  # click paints the window green.
  (cd "$(dirname "$BUTTONS")" && exec "$BUTTONS") >"$TMP/out" 2>"$TMP/err" </dev/null &
  PID=$!; PIDS="$PIDS $PID"
  bar() { shot "$TMP/b.png" && BAR=$(box_of "$TMP/b.png" "$FACE") && set -- $BAR && [ "$1" -eq 480 ]; }
  wait_for 10 bar || fail "weston: no buttons example"
  set -- $BAR
  BX=$3 BY=$(($4 + $2 - 300))
  GREEN="$((BX + 204 + 36)) $((BY + 70 + 20))"
  hover_colour() { convert "$(dirname "$BUTTONS")/greenH.BMP" -format "%[pixel:p{36,20}]" info:; }
  at() { shot "$TMP/b.png" && convert "$TMP/b.png" -format "%[pixel:p{$1,$2}]" info:; }
  xmove $((BX + 204 + 36)) $((BY + 70 + 36))
  lit() { [ "$(at $GREEN)" = "$(hover_colour)" ]; }
  wait_for 10 lit || fail "weston: hovering the green diamond shows $(at $GREEN)"
  BG=$(at $((BX + 470)) $((BY + 10)))
  DISPLAY=$XD xdotool click 1
  painted() {
    case "$(at $((BX + 470)) $((BY + 10)))" in srgb\(2[0-9],11[0-9],4[0-9]\)) return 0 ;; esac
    return 1
  }
  wait_for 10 painted || fail "weston: the click left the window $(at $((BX + 470)) $((BY + 10))) (was $BG)"
  keep "$TMP/b.png" weston-buttons.png
  key_to_end Escape "weston: buttons example"
  [ "$RC" -eq 0 ] || { cat "$TMP/err" >&2; fail "weston: buttons example exit code $RC"; }
  park
  pass "weston: the buttons example's hover picture and click ($BG -> green); Escape: exit code 0"

  # The shaped example: the splash, shown after the main window, is on the
  # screen whole (its navy body's pixels all there, as in splash.bmp).
  NAVY=$(convert "$(dirname "$SHAPED")/splash.bmp" -format "%[pixel:p{40,100}]" info:)
  WANT=$(count_colour "$(dirname "$SHAPED")/splash.bmp" "$NAVY" 0 0 \
           $(identify -format "%w %h" "$(dirname "$SHAPED")/splash.bmp"))
  (cd "$(dirname "$SHAPED")" && exec "$SHAPED") >"$TMP/out" 2>"$TMP/err" </dev/null &
  PID=$!; PIDS="$PIDS $PID"
  whole_splash() {
    shot "$TMP/s.png" && GOT=$(count_colour "$TMP/s.png" "$NAVY" 0 0 $SW $SH) &&
      [ $((GOT * 100)) -ge $((WANT * 98)) ]
  }
  GOT=0
  sleep 1  # both windows up
  wait_for 10 whole_splash || fail "weston: the splash shows $GOT of its $WANT navy pixels"
  keep "$TMP/s.png" weston-shaped.png
  kill "$PID"; wait "$PID" 2>/dev/null || true
  pass "weston: the splash is on the screen above the main window ($GOT of $WANT navy pixels)"

  # Losing the compositor: one line, exit code 1.
  windowed weston-lost
  lines=$(wc -l <"$TMP/err")
  kill -KILL "$COMP_PID"
  wait "$COMP_PID" 2>/dev/null || true
  wait_exit "$PID"
  [ "$RC" -eq 1 ] || fail "weston killed: exit code $RC"
  [ "$(wc -l <"$TMP/err")" -eq $((lines + 1)) ] && [ "$(tail -n1 "$TMP/err")" = "$LOST" ] ||
    { cat "$TMP/err" >&2; fail "weston killed: standard error does not end with \"$LOST\""; }
  pass "weston killed: exit code 1, one line on standard error"
else
  echo "note: weston is not installed: its case is not tried"
fi

# ------------------------------------------------------------ mutter
if command -v mutter >/dev/null 2>&1 && command -v dbus-run-session >/dev/null 2>&1; then
  if start_mutter; then
    windowed mutter
    close_button mutter
    full_screen mutter
    stop_compositor
  else
    echo "note: mutter did not start nested here: its case is not tried"
    tail -n 5 "$TMP/comp.log"
  fi
else
  echo "note: mutter or dbus-run-session is not installed: its case is not tried"
fi

# ------------------------------------------------------------ sway, 1024x768
start_sway 1 1024x768
start_injector "$INJECTOR"
run_meadow
view kalvox-message .name >/dev/null
inject "key n" sync
set -- $(view meadow .type .rect.width .rect.height)
[ "$*" = "floating_con 800 600" ] || fail "sway 1024x768: the meadow's window is $* (not floating 800x600)"
swaymsg '[app_id="meadow"] fullscreen enable' >/dev/null
imposed() { wl_shot "$TMP/f.png" && scaled_scene "$TMP/f.png"; }
wait_for 10 imposed || fail "sway 1024x768, made full screen: $WHY"
keep "$TMP/f.png" sway-imposed.png
inject "key Escape" sync
wait_exit "$PID"
[ "$RC" -eq 0 ] || { cat "$TMP/err" >&2; fail "sway 1024x768: exit code $RC after Escape"; }
pass "sway 1024x768: the fixed-size window floats at 800x600; made full screen it is drawn whole"
