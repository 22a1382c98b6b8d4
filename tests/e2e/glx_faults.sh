#!/bin/sh
# End to end: the meadow program when GLX refuses what its window needs,
# injected through a preloaded library (glx_faults.c), and what the user sees.
#   no configurations, no context, make-current refused: the "Error" box,
#     then exit code 1, and no X errors on standard error;
#   no depth buffer: the meadow runs and draws without one;
#   make-current that reports success and does nothing: every frame's swap
#     fails on the server, and standard error has the error once and then a
#     count, not a line per frame.
# Usage: glx_faults.sh PATH-TO-MEADOW PATH-TO-SHIM (run through scripts/with-display).
set -eu
MEADOW=$(realpath "$1")
SHIM=$(realpath "$2")
. "$(dirname "$0")/lib.sh"
TITLE="Effetto vento creato manipolando i vertici dall esterno"
cd "$(dirname "$MEADOW")"
# In the sanitizer build the shim is preloaded ahead of the sanitizer's runtime.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
export ASAN_OPTIONS

# run FAULT: starts the meadow with FAULT injected and answers its question.
run() {
  KVX_GLX_FAULT=$1 LD_PRELOAD="$SHIM" "$MEADOW" >"$TMP/out" 2>"$TMP/err" </dev/null &
  PID=$!; PIDS="$PIDS $PID"
  answer_box "Video!" n
}
no_x_errors() {
  ! grep -q "X error" "$TMP/err" || { cat "$TMP/err" >&2; fail "$1: X errors on standard error"; }
}

for F in configs context current; do
  run "$F"
  answer_box Error Return
  wait_exit "$PID"
  [ "$RC" -eq 1 ] || { cat "$TMP/err" >&2; fail "$F refused: exit code $RC after the Error box"; }
  no_x_errors "$F"
  pass "$F refused: the Error box, then exit code 1"
done

drawn() {
  shot "$1" "$TMP/shot.png" 2>/dev/null || return 1
  [ "$(convert "$TMP/shot.png" -format %k info:)" -gt 1 ]
}
run depth
WIN=$(find_window "$TITLE") || true
[ -n "$WIN" ] || fail "no depth buffer: no window"
poll 10 drawn "$WIN" || fail "no depth buffer: no picture after 10 s"
press "$WIN" Escape
wait_exit "$PID"
[ "$RC" -eq 0 ] || { cat "$TMP/err" >&2; fail "no depth buffer: exit code $RC after Escape"; }
no_x_errors "no depth buffer"
pass "no depth buffer: the meadow draws, Escape ends it with exit code 0"

run current-lies
WIN=$(find_window "$TITLE") || true
[ -n "$WIN" ] || fail "make-current lies: no window"
sleep 2
press "$WIN" Escape
wait_exit "$PID"
[ "$RC" -eq 0 ] || { cat "$TMP/err" >&2; fail "make-current lies: exit code $RC after Escape"; }
n=$(grep -c "X error" "$TMP/err" || true)
[ "$n" -ge 2 ] && [ "$n" -le 3 ] || { head -n 5 "$TMP/err" >&2; fail "make-current lies: $n X error lines"; }
tail -n 1 "$TMP/err" | grep -Eq "^Kalvox: X error: .* repeated [0-9]+ more times$" ||
  { cat "$TMP/err" >&2; fail "make-current lies: the count of the repeated error does not end standard error"; }
pass "failing swaps: the error once, then its count ($(tail -n 1 "$TMP/err" | sed 's/.*repeated //'))"
