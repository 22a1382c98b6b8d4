# Shared helpers of the end-to-end scripts (sourced).  Every wait gives up
# after 10 seconds.
TMP=$(mktemp -d)
PIDS=""
cleanup() {
  for p in $PIDS; do kill "$p" 2>/dev/null || true; done
  rm -rf "$TMP"
}
trap cleanup EXIT INT TERM

fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "ok: $*"; }

# find_window TITLE: prints the id of the window with exactly that title,
# once it is viewable (a window has its title before it is mapped).
# A search that meets a window going away (a message box just answered, a
# window manager's frame) can end early with nothing found: it is tried
# again until the 10 seconds are up.
find_window() {
  fw_until=$(( $(date +%s) + 10 ))
  while :; do
    fw=$(timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$fw" ] && { echo "$fw"; return 0; }
    [ "$(date +%s)" -lt "$fw_until" ] || return 1
    sleep 0.1
  done
}

# pointer_to WINDOW X Y: moves the pointer to (X, Y) on the screen and waits
# until the server has it there and WINDOW is viewable with (X, Y) inside it,
# so that the button presses made next go to WINDOW.
pointer_to() {
  xdotool mousemove "$2" "$3" || fail "xdotool mousemove $2 $3"
  i=0
  while :; do
    at=$(xdotool getmouselocation --shell 2>/dev/null | tr '\n' ' ')
    inside=$(xwininfo -id "$1" 2>/dev/null | awk -v px="$2" -v py="$3" '
      /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
      /Width:/ { w = $NF } /Height:/ { h = $NF } /Map State: IsViewable/ { v = 1 }
      END { print (v && px >= x && px < x + w && py >= y && py < y + h) ? "yes" : "no" }')
    case " $at" in *" X=$2 Y=$3 "*) [ "$inside" = yes ] && return 0 ;; esac
    i=$((i + 1))
    [ $i -gt 100 ] && fail "pointer not at $2,$3 in viewable window $1 after 10 s ($at)"
    sleep 0.1
  done
}

# answer_box TITLE KEY: presses KEY in the message box titled TITLE.
answer_box() {
  box=$(find_window "$1") || true
  [ -n "$box" ] || fail "no message box \"$1\""
  press "$box" "$2"
}

# geometry WINDOW: sets X, Y (absolute upper-left) and the outer size W, H
# (X border included) from xwininfo.
geometry() {
  info=$(xwininfo -id "$1") || fail "xwininfo $1"
  X=$(echo "$info" | sed -n 's/.*Absolute upper-left X: *//p')
  Y=$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *//p')
  W=$(echo "$info" | sed -n 's/.*Width: *//p')
  H=$(echo "$info" | sed -n 's/.*Height: *//p')
  BW=$(echo "$info" | sed -n 's/.*Border width: *//p')
  W=$((W + 2 * BW))
  H=$((H + 2 * BW))
}

# outer_geometry WINDOW: as geometry, but of the outer rectangle: with a
# window manager the frame it draws around the window (its
# _NET_FRAME_EXTENTS) is part of it.
outer_geometry() {
  geometry "$1"
  ext=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ' ')
  case "$ext" in
    *,*,*,*)
      IFS=, read -r EL ER ET EB <<EOF_EXT
$ext
EOF_EXT
      X=$((X - EL)); Y=$((Y - ET)); W=$((W + EL + ER)); H=$((H + ET + EB)) ;;
  esac
}

# wm_running: whether a window manager runs on the display.
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# hide WINDOW / unhide WINDOW: minimises the window and brings it back, as a
# person does through the window manager; where none runs (a bare X server
# cannot minimise), unmaps and maps it.  unhide returns once the window is
# viewable where it was before (a window manager may animate it back).
hide() {
  outer_geometry "$1"
  HIDDEN_AT="$X,$Y,${W}x$H"
  if wm_running; then
    xdotool windowminimize --sync "$1" || fail "xdotool windowminimize $1"
  else
    xdotool windowunmap --sync "$1" || fail "xdotool windowunmap $1"
  fi
}
unhide() {
  if wm_running; then
    xdotool windowactivate --sync "$1" 2>/dev/null || fail "xdotool windowactivate $1"
  else
    xdotool windowmap --sync "$1" || fail "xdotool windowmap $1"
  fi
  back_in_place() {
    xwininfo -id "$1" 2>/dev/null | grep -q "Map State: IsViewable" || return 1
    outer_geometry "$1"
    [ "$X,$Y,${W}x$H" = "$HIDDEN_AT" ]
  }
  poll 10 back_in_place "$1" || fail "window $1 not back at $HIDDEN_AT after 10 s ($X,$Y ${W}x$H)"
}

# wait_exit PID: waits at most 10 s for PID to end and sets RC to its exit code.
wait_exit() {
  i=0
  while kill -0 "$1" 2>/dev/null; do
    i=$((i + 1))
    [ $i -gt 100 ] && fail "process $1 still running after 10 s"
    sleep 0.1
  done
  set +e
  wait "$1"
  RC=$?
  set -e
}

# press WINDOW KEY: gives WINDOW the focus and types KEY as a keyboard would
# (XTEST, not an event sent to the window: a window manager's focus handling
# takes part as it does for a person).  With a window manager the focus is
# asked of it (activation, waited for): set behind its back, the focus races
# with the window manager's own and the key may land elsewhere.  A key that
# closes the window (a message box's answer, Escape) may destroy it before
# the key is released; the waits that follow check what the key did.
press() {
  if wm_running; then
    timeout 10 xdotool windowactivate --sync "$1" 2>/dev/null || true
  else
    xdotool windowfocus "$1" 2>/dev/null || true
  fi
  xdotool key "$2" 2>/dev/null || true
}

# shot WINDOW FILE: a screenshot of the window into FILE.
shot() { import -window "$1" "$2"; }

# poll SECONDS COMMAND...: runs COMMAND until it succeeds, pausing 0.2 s
# between tries; fails (status 1) when it has not succeeded after SECONDS
# seconds.
poll() {
  deadline=$(( $(date +%s) + $1 ))
  shift
  until "$@"; do
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

# expect_view PID WANT WHAT: waits for the view probe PID (already asked to
# close) and fails unless it ended with exit code 0 and printed a view line
# that starts with WANT (WHAT: what the view came after, for the message);
# leaves that line in LINE.
expect_view() {
  wait_exit "$1"
  [ "$RC" -eq 0 ] || { cat "$TMP/err" >&2; fail "exit code $RC after the close request"; }
  LINE=$(grep '^XROT' "$TMP/out") || fail "no view printed"
  case "$LINE" in
    "$2 "*) ;;
    *) fail "view after $3: $LINE (expected $2)" ;;
  esac
}
