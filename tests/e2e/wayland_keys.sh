#!/bin/sh
# End to end: keys on Wayland reach the window as the X11 backend delivers
# them (the expected lines below are what the key probe prints under X11
# for the same keys): virtual-key codes, scan codes and transition bits,
# Shift for characters, Alt and F10 as system keys with the Alt bit, the
# keypad with Num Lock off and on; a held key repeats as key-downs with the
# "was down" bit, at the compositor's rate, and is released once; the
# window's class cursor shows over it; a fixed-size window floats at its
# size, and a size the compositor imposes reaches it as WM_SIZE and its
# picture follows.
# Usage: wayland_keys.sh PATH-TO-KEYPROBE PATH-TO-INJECTOR
set -eu
PROBE=$(realpath "$1")
INJECTOR=$(realpath "$2")
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/lib.sh"
. "$HERE/wayland_lib.sh"

start_sway 1
start_probe "$PROBE"
view kvx_wl_keyprobe .name >/dev/null

start_injector "$INJECTOR"
inject "key a" "keydown Shift_L" "key a" "keyup Shift_L" \
       "keydown Alt_L" "key f" "keyup Alt_L" "key F10" \
       "key KP_End" "key Num_Lock" "key KP_End" "key Num_Lock" "key Escape" sync
cat >"$TMP/want" <<'KEYS'
WM_KEYDOWN 0x41 0x001e0001
WM_CHAR 0x61 0x001e0001
WM_KEYUP 0x41 0xc01e0001
WM_KEYDOWN 0x10 0x002a0001
WM_KEYDOWN 0x41 0x001e0001
WM_CHAR 0x41 0x001e0001
WM_KEYUP 0x41 0xc01e0001
WM_KEYUP 0x10 0xc02a0001
WM_SYSKEYDOWN 0x12 0x00380001
WM_SYSKEYDOWN 0x46 0x20210001
WM_SYSCHAR 0x66 0x20210001
WM_SYSKEYUP 0x46 0xe0210001
WM_SYSKEYUP 0x12 0xe0380001
WM_SYSKEYDOWN 0x79 0x00440001
WM_SYSKEYUP 0x79 0xc0440001
WM_KEYDOWN 0x23 0x004f0001
WM_KEYUP 0x23 0xc04f0001
WM_KEYDOWN 0x90 0x00450001
WM_KEYUP 0x90 0xc0450001
WM_KEYDOWN 0x61 0x004f0001
WM_CHAR 0x31 0x004f0001
WM_KEYUP 0x61 0xc04f0001
WM_KEYDOWN 0x90 0x00450001
WM_KEYUP 0x90 0xc0450001
WM_KEYDOWN 0x1b 0x00010001
WM_CHAR 0x1b 0x00010001
WM_KEYUP 0x1b 0xc0010001
KEYS
keys() { grep '^WM_' "$TMP/out" | grep -v '^WM_SIZE' || true; }
got() { [ "$(keys | wc -l)" -ge "$(wc -l <"$TMP/want")" ]; }
wait_for 10 got || true
keys >"$TMP/got"
diff "$TMP/want" "$TMP/got" >&2 || fail "the key messages differ from X11's (want < > got)"
pass "letters, Shift, Alt, F10, keypad with and without Num Lock, Escape: as on X11"

# A key held for a second repeats (sway's default: after 600 ms, 25 a second).
inject "keydown b" "sleep 1000" "keyup b" sync
released() { grep -q '^WM_KEYUP 0x42' "$TMP/out"; }
wait_for 10 released || fail "no key-up for b"
first=$(grep -c '^WM_KEYDOWN 0x42 0x00300001$' "$TMP/out") || true
repeats=$(grep -c '^WM_KEYDOWN 0x42 0x40300001$' "$TMP/out") || true
ups=$(grep -c '^WM_KEYUP 0x42 0xc0300001$' "$TMP/out") || true
chars=$(grep -c '^WM_CHAR 0x62 ' "$TMP/out") || true
[ "$first" -eq 1 ] && [ "$repeats" -ge 3 ] && [ "$ups" -eq 1 ] && [ "$chars" -eq $((repeats + 1)) ] ||
  { cat "$TMP/out" >&2; fail "held b: $first first, $repeats repeated key-downs, $chars characters, $ups key-ups"; }
pass "a held key: one key-down, $repeats repeats with the was-down bit, one key-up"

# The window's cursor is its class cursor, the crosshair: drawn by the
# compositor at the pointer, it has lines above and to the left of the hot
# spot, where the arrow (the compositor's own cursor) has none.
set -- $(view kvx_wl_keyprobe .rect.x .rect.y .rect.width .rect.height)
CX=$(( $1 + $3 / 2 )) CY=$(( $2 + $4 / 2 ))
inject "abs $CX $CY 800 600" sync
# cursor_pixels X Y W H: pixels of the region that are not the window's colour.
cursor_pixels() {
  convert "$TMP/cursor.png" -crop "${3}x${4}+${1}+${2}" +repage -depth 8 txt:- |
    grep -v '^#' | grep -vc '(51,76,102' || true
}
crosshair() {
  wl_shot "$TMP/cursor.png"
  ABOVE=$(cursor_pixels "$((CX - 1))" "$((CY - 9))" 3 6)
  LEFT=$(cursor_pixels "$((CX - 9))" "$((CY - 1))" 6 3)
  [ "$ABOVE" -ge 3 ] && [ "$LEFT" -ge 3 ]
}
wait_for 10 crosshair || fail "no crosshair at the pointer ($ABOVE pixels above the hot spot, $LEFT left of it)"
pass "the class cursor (crosshair) shows over the window"

# Without a sizing border the window declares its size (min = max): sway
# floats it at 400x300 instead of tiling it.  A size the compositor imposes
# anyway (full screen) reaches it as WM_SIZE and its picture fills it.
set -- $(view kvx_wl_keyprobe .type .rect.width .rect.height)
[ "$*" = "floating_con 400 300" ] || fail "the fixed-size window is not floating at 400x300: $*"
inject "abs 799 599 800 600" sync
swaymsg '[app_id="kvx_wl_keyprobe"] fullscreen enable' >/dev/null
resized() { grep -qx "WM_SIZE 800 600" "$TMP/out"; }
wait_for 10 resized || fail "no WM_SIZE 800 600 after the compositor made the window full screen"
# colours FILE X Y W H: the colours of a region, one histogram line each.
colours() { convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -format %c histogram:info:-; }
fills() {
  wl_shot "$TMP/resized.png"
  INSIDE=$(colours "$TMP/resized.png" 0 0 790 590)
  [ "$(echo "$INSIDE" | grep -c .)" -eq 1 ] && echo "$INSIDE" | grep -q '(51,76,102'
}
wait_for 10 fills || fail "the full-screen window's picture does not fill 800x600: $INSIDE"
pass "compositor's sizes: floating at its fixed 400x300, then full screen 800x600, picture and WM_SIZE follow"
stop_injector

swaymsg '[app_id="kvx_wl_keyprobe"] kill' >/dev/null
wait_exit "$PID"
[ "$RC" -eq 0 ] || { cat "$TMP/err" >&2; fail "exit code $RC after the close request"; }
pass "close request: exit code 0"
