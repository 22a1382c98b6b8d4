# Shared helpers of the Wayland end-to-end scripts (sourced after lib.sh): a
# private headless sway (wlroots' headless backend, pixman renderer, one
# 800 x 600 output unless asked otherwise, no X server), screenshots with
# grim, the compositor's window tree through swaymsg and jq, and input
# through the test injector.
#
# sway refuses to run as root: run as root, the scripts start it as the
# unprivileged user kvxwl (made when missing) with a private runtime
# directory, and the programs under test, running as root, connect to its
# socket by its full path (WAYLAND_DISPLAY).
#
# Scripts exit with code 77 (ctest's skip) when sway, grim or jq is missing.
for tool in sway swaymsg grim jq; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
WL_USER=kvxwl
SWAY_PID=""

# as_wl_user DIR...: compositors refuse to run as root; run as root, makes
# the unprivileged user $WL_USER (when missing), gives it DIR... and sets
# AS_USER to the command prefix that runs a command as that user (empty when
# not root).  The programs under test, running as root, connect to the
# compositor's socket by its full path.
as_wl_user() {
  AS_USER=""
  [ "$(id -u)" -eq 0 ] || return 0
  # Scripts may run side by side: whichever comes first makes the user.
  i=0
  until id "$WL_USER" >/dev/null 2>&1; do
    useradd --system --no-create-home --shell /usr/sbin/nologin "$WL_USER" 2>/dev/null || true
    i=$((i + 1)); [ $i -gt 50 ] && fail "cannot make the user $WL_USER for the compositor"
    sleep 0.1
  done
  chmod 711 "$TMP"
  for d in "$@"; do chown -R "$WL_USER:" "$d"; done
  AS_USER="setpriv --reuid=$WL_USER --regid=$WL_USER --clear-groups"
}

# start_sway [SCALE [RESOLUTION]]: a headless sway with one output of
# RESOLUTION (default 800x600) and integer scale SCALE (default 1), pointer
# locks allowed (sway allows them only with a seat configuration); sets
# WAYLAND_DISPLAY (the socket's full path), SWAYSOCK and SWAY_PID, and unsets
# DISPLAY.
start_sway() {
  scale=${1:-1}
  RUN="$TMP/run"
  rm -rf "$RUN"
  mkdir -m 700 "$RUN"
  cat >"$RUN/config" <<EOF
output HEADLESS-1 resolution ${2:-800x600} scale $scale
xwayland disable
default_border none
default_floating_border none
for_window [app_id="kvx_viewprobe"] floating enable
for_window [app_id="example_buttons"] floating enable
seat * pointer_constraint enable
EOF
  as_wl_user "$RUN"
  $AS_USER env -i PATH=/usr/bin:/bin HOME="$RUN" XDG_RUNTIME_DIR="$RUN" \
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$RUN/config" >"$TMP/sway.log" 2>&1 &
  SWAY_PID=$!
  PIDS="$PIDS $SWAY_PID"
  i=0
  while :; do
    sock=$(ls "$RUN"/wayland-[0-9] 2>/dev/null | head -n1) || true
    ipc=$(ls "$RUN"/sway-ipc.*.sock 2>/dev/null | head -n1) || true
    [ -n "$sock" ] && [ -n "$ipc" ] && SWAYSOCK=$ipc swaymsg -t get_outputs >/dev/null 2>&1 && break
    kill -0 "$SWAY_PID" 2>/dev/null || { cat "$TMP/sway.log" >&2; fail "sway did not start"; }
    i=$((i + 1))
    [ $i -gt 100 ] && { cat "$TMP/sway.log" >&2; fail "sway did not start in 10 s"; }
    sleep 0.1
  done
  WAYLAND_DISPLAY=$sock
  SWAYSOCK=$ipc
  export WAYLAND_DISPLAY SWAYSOCK
  unset DISPLAY KVX_BACKEND
}

# stop_sway: ends sway (SIGTERM) and waits for it.
stop_sway() {
  [ -n "$SWAY_PID" ] || return 0
  kill "$SWAY_PID" 2>/dev/null || true
  wait "$SWAY_PID" 2>/dev/null || true
  SWAY_PID=""
}

# tree: the compositor's window tree (JSON).
tree() { swaymsg -t get_tree -r; }

# view APP-ID FIELD...: prints the fields (jq paths such as .name, .rect.width)
# of the window with that app id, one line, once it is mapped; fails after 10 s.
view() { view_where app_id "$@"; }
# view_where KEY VALUE FIELD...: the same for the window whose KEY (app_id,
# name: its title) is VALUE.
view_where() {
  key=$1
  value=$2
  shift 2
  filter=""
  for f in "$@"; do filter="$filter${filter:+, }$f"; done
  i=0
  while :; do
    line=$(tree | jq -r --arg k "$key" --arg v "$value" \
      "[.. | objects | select(.[\$k]? == \$v and .visible? == true)] | first | select(. != null) | [$filter] | map(tostring) | join(\" \")")
    [ -n "$line" ] && { echo "$line"; return 0; }
    i=$((i + 1))
    [ $i -gt 100 ] && fail "no visible window with $key \"$value\" after 10 s"
    sleep 0.1
  done
}

# wl_shot FILE: a screenshot of the whole output (device pixels).
wl_shot() { grim "$1"; }

# start_injector INJECTOR: a virtual pointer and keyboard on sway's seat,
# fed through file descriptor 7; waits until they exist, and half a second
# more for the programs to take them from the seat (what a device sends
# before a program has asked for it does not reach the program).
start_injector() {
  rm -f "$TMP/inject" "$TMP/inject.out"
  mkfifo "$TMP/inject"
  "$1" <"$TMP/inject" >"$TMP/inject.out" 2>&1 &
  INJECTOR_PID=$!
  PIDS="$PIDS $INJECTOR_PID"
  exec 7>"$TMP/inject"
  i=0
  until grep -q '^ready$' "$TMP/inject.out" 2>/dev/null; do
    kill -0 "$INJECTOR_PID" 2>/dev/null || { cat "$TMP/inject.out" >&2; fail "the injector ended"; }
    i=$((i + 1)); [ $i -gt 100 ] && fail "the injector did not start"
    sleep 0.1
  done
  sleep 0.5
}

# point_at X Y W H CX CY: moves the injector's pointer to (X, Y) of a W x H
# box and waits until the view probe (its output in $TMP/out) reports the
# pointer at (CX, CY) of its window.  A seat's new pointer reaches a client
# only once the client has made its own pointer object, so a press sent
# before then would be lost; the probe's report says that it has.  The
# pointer goes one pixel off first, so that an old report of (CX, CY) does
# not count.
point_at() {
  for step in 1 0; do
    inject "abs $(($1 + step)) $(($2 + step)) $3 $4" sync
    want="POINTER $(($5 + step)) $(($6 + step))"
    i=0
    until [ "$(grep '^POINTER' "$TMP/out" | tail -n1)" = "$want" ]; do
      i=$((i + 1))
      [ $i -gt 100 ] && { grep POINTER "$TMP/out" >&2; fail "the probe did not report $want"; }
      sleep 0.1
    done
  done
}

# inject COMMAND...: sends commands to the injector (see tests/wayland/injector.c).
inject() {
  for c in "$@"; do echo "$c" >&7; done
}

# stop_injector: ends the injector; its devices leave the seat.
stop_injector() {
  exec 7>&-
  wait "$INJECTOR_PID" 2>/dev/null || true
}

# wait_for SECONDS COMMAND...: runs COMMAND until it succeeds, pausing 0.2 s
# between tries; fails (status 1) when it has not succeeded in SECONDS.
wait_for() {
  deadline=$(( $(date +%s) + $1 ))
  shift
  until "$@"; do
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

# start_probe PROGRAM: starts a probe program (its output in $TMP/out and
# $TMP/err, its pid in PID) and waits at most 10 s until it prints READY
# after its first frame.
start_probe() {
  "$1" >"$TMP/out" 2>"$TMP/err" </dev/null &
  PID=$!; PIDS="$PIDS $PID"
  i=0
  until grep -q READY "$TMP/out"; do
    i=$((i + 1)); [ $i -gt 100 ] && { cat "$TMP/err" >&2; fail "no first frame"; }
    sleep 0.1
  done
}

# close_viewprobe PID WANT WHAT: closes the view probe through the compositor,
# then expect_view PID WANT WHAT.
close_viewprobe() {
  swaymsg '[app_id="kvx_viewprobe"] kill' >/dev/null
  expect_view "$@"
}
