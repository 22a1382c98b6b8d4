/* Input injector for the Wayland end-to-end tests: makes a virtual pointer
 * and a virtual keyboard on the compositor's seat (wlroots' virtual-pointer
 * and the virtual-keyboard interfaces) and sends what it reads on standard
 * input, one command a line:
 *
 *   abs X Y W H      pointer to (X, Y) of a W x H box spanning the outputs
 *                    (compositor coordinates)
 *   rel DX DY        pointer moved by (DX, DY)
 *   down B / up B    button B pressed / released: left, right, middle
 *   keydown K        key K pressed / released; K is a keysym name of the US
 *   keyup K          layout (Escape, a, F10, Alt_L, ...)
 *   key K            K pressed and released
 *   sleep MS         waits MS milliseconds
 *   sync             waits until the compositor has taken everything so far
 *
 * The compositor does not derive the modifier state from the keys a
 * virtual keyboard presses: the injector keeps an xkb state of its own and
 * sends the modifiers after every key.  "ready" is written to standard
 * output once the devices exist; the devices go away at the end of input.
 * Depends on libwayland-client, xkbcommon and the two interfaces' code that
 * wayland-scanner makes from tests/wayland/*.xml. */
#define _GNU_SOURCE
#include <errno.h>
#include <linux/input-event-codes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "virtual-keyboard-client-protocol.h"
#include "virtual-pointer-client-protocol.h"

static struct wl_seat* seat;
static struct zwlr_virtual_pointer_manager_v1* pointer_manager;
static struct zwp_virtual_keyboard_manager_v1* keyboard_manager;

static void on_global(void* data, struct wl_registry* reg, uint32_t name, const char* iface,
                      uint32_t version) {
    (void)data;
    if (strcmp(iface, "wl_seat") == 0 && seat == NULL)
        seat = wl_registry_bind(reg, name, &wl_seat_interface, 1);
    else if (strcmp(iface, "zwlr_virtual_pointer_manager_v1") == 0)
        pointer_manager =
            wl_registry_bind(reg, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
    else if (strcmp(iface, "zwp_virtual_keyboard_manager_v1") == 0)
        keyboard_manager =
            wl_registry_bind(reg, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
    (void)version;
}
static void on_global_remove(void* data, struct wl_registry* reg, uint32_t name) {
    (void)data;
    (void)reg;
    (void)name;
}
static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static uint32_t now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

static void die(const char* what) {
    fprintf(stderr, "injector: %s\n", what);
    exit(1);
}

/* The key code (evdev) of a keysym name: the key whose first level has it. */
static int key_of(struct xkb_keymap* km, const char* name) {
    xkb_keysym_t want = xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS);
    if (want == XKB_KEY_NoSymbol) want = xkb_keysym_from_name(name, XKB_KEYSYM_CASE_INSENSITIVE);
    if (want == XKB_KEY_NoSymbol) return -1;
    for (xkb_keycode_t kc = xkb_keymap_min_keycode(km); kc <= xkb_keymap_max_keycode(km); ++kc) {
        const xkb_keysym_t* syms = NULL;
        const int n = xkb_keymap_key_get_syms_by_level(km, kc, 0, 0, &syms);
        for (int i = 0; i < n; ++i)
            if (syms[i] == want) return (int)kc - 8;
    }
    return -1;
}

static int button_of(const char* name) {
    if (strcmp(name, "left") == 0) return BTN_LEFT;
    if (strcmp(name, "right") == 0) return BTN_RIGHT;
    if (strcmp(name, "middle") == 0) return BTN_MIDDLE;
    return -1;
}

int main(void) {
    struct wl_display* dpy = wl_display_connect(NULL);
    if (dpy == NULL) die("no compositor (WAYLAND_DISPLAY)");
    struct wl_registry* reg = wl_display_get_registry(dpy);
    wl_registry_add_listener(reg, &registry_listener, NULL);
    wl_display_roundtrip(dpy);
    if (seat == NULL || pointer_manager == NULL || keyboard_manager == NULL)
        die("the compositor offers no seat, virtual pointer or virtual keyboard");

    /* The US keymap, handed to the compositor in a memory file. */
    struct xkb_context* ctx = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    struct xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
    struct xkb_keymap* km = ctx ? xkb_keymap_new_from_names(ctx, &names, 0) : NULL;
    if (km == NULL) die("no US keymap (xkeyboard-config)");
    struct xkb_state* st = xkb_state_new(km);
    char* text = xkb_keymap_get_as_string(km, XKB_KEYMAP_FORMAT_TEXT_V1);
    const size_t size = strlen(text) + 1;
    const int fd = memfd_create("injector-keymap", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, (off_t)size) != 0) die("no memory file for the keymap");
    void* mem = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mem == MAP_FAILED) die("cannot map the keymap file");
    memcpy(mem, text, size);
    munmap(mem, size);
    free(text);

    struct zwlr_virtual_pointer_v1* ptr =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointer_manager, seat);
    struct zwp_virtual_keyboard_v1* kb =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboard_manager, seat);
    zwp_virtual_keyboard_v1_keymap(kb, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
    close(fd);
    if (wl_display_roundtrip(dpy) < 0) die("the compositor refused the devices");
    printf("ready\n");
    fflush(stdout);

    char line[256];
    while (fgets(line, sizeof line, stdin) != NULL) {
        char cmd[32] = "", arg[64] = "";
        long a = 0, b = 0, c = 0, d = 0;
        if (sscanf(line, "%31s", cmd) != 1 || cmd[0] == '#') continue;
        const uint32_t t = now_ms();
        if (strcmp(cmd, "abs") == 0 && sscanf(line, "%*s %ld %ld %ld %ld", &a, &b, &c, &d) == 4) {
            zwlr_virtual_pointer_v1_motion_absolute(ptr, t, (uint32_t)a, (uint32_t)b,
                                                    (uint32_t)c, (uint32_t)d);
            zwlr_virtual_pointer_v1_frame(ptr);
        } else if (strcmp(cmd, "rel") == 0 && sscanf(line, "%*s %ld %ld", &a, &b) == 2) {
            zwlr_virtual_pointer_v1_motion(ptr, t, wl_fixed_from_int((int)a),
                                           wl_fixed_from_int((int)b));
            zwlr_virtual_pointer_v1_frame(ptr);
        } else if ((strcmp(cmd, "down") == 0 || strcmp(cmd, "up") == 0) &&
                   sscanf(line, "%*s %63s", arg) == 1) {
            const int btn = button_of(arg);
            if (btn < 0) die("unknown button");
            zwlr_virtual_pointer_v1_button(ptr, t, (uint32_t)btn,
                                           cmd[0] == 'd' ? WL_POINTER_BUTTON_STATE_PRESSED
                                                         : WL_POINTER_BUTTON_STATE_RELEASED);
            zwlr_virtual_pointer_v1_frame(ptr);
        } else if ((strcmp(cmd, "keydown") == 0 || strcmp(cmd, "keyup") == 0 ||
                    strcmp(cmd, "key") == 0) &&
                   sscanf(line, "%*s %63s", arg) == 1) {
            const int key = key_of(km, arg);
            if (key < 0) die("unknown key");
            /* key: press then release; keydown / keyup: one of them. */
            const int key_cmd = strcmp(cmd, "key") == 0;
            const int presses[2] = {key_cmd || strcmp(cmd, "keydown") == 0, 0};
            for (int i = 0; i < (key_cmd ? 2 : 1); ++i) {
                const int press = presses[i];
                zwp_virtual_keyboard_v1_key(kb, now_ms(), (uint32_t)key,
                                            press ? WL_KEYBOARD_KEY_STATE_PRESSED
                                                  : WL_KEYBOARD_KEY_STATE_RELEASED);
                xkb_state_update_key(st, (xkb_keycode_t)(key + 8),
                                     press ? XKB_KEY_DOWN : XKB_KEY_UP);
                zwp_virtual_keyboard_v1_modifiers(
                    kb, xkb_state_serialize_mods(st, XKB_STATE_MODS_DEPRESSED),
                    xkb_state_serialize_mods(st, XKB_STATE_MODS_LATCHED),
                    xkb_state_serialize_mods(st, XKB_STATE_MODS_LOCKED),
                    xkb_state_serialize_layout(st, XKB_STATE_LAYOUT_EFFECTIVE));
            }
        } else if (strcmp(cmd, "sleep") == 0 && sscanf(line, "%*s %ld", &a) == 1) {
            wl_display_flush(dpy);
            struct timespec ts = {a / 1000, (a % 1000) * 1000000L};
            while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
            }
        } else if (strcmp(cmd, "sync") == 0) {
            if (wl_display_roundtrip(dpy) < 0) die("lost the compositor");
        } else {
            fprintf(stderr, "injector: cannot read: %s", line);
            return 2;
        }
        if (wl_display_flush(dpy) < 0) die("lost the compositor");
    }
    wl_display_roundtrip(dpy);
    zwp_virtual_keyboard_v1_destroy(kb);
    zwlr_virtual_pointer_v1_destroy(ptr);
    wl_display_roundtrip(dpy);
    xkb_state_unref(st);
    xkb_keymap_unref(km);
    xkb_context_unref(ctx);
    wl_display_disconnect(dpy);
    return 0;
}
