// The first contact with a compositor, bounded (probe.cpp): the round trips
// of the backend's start give up after a short deadline, and why Wayland was
// passed over is said in one line on standard error.
// Depends on libwayland-client.
#pragma once

#include <wayland-client.h>

namespace plat::wl {

// Two round trips (the globals, then what they announce), both within one
// short deadline.  Null when the compositor answered both; else why not, as
// the end of a sentence ("did not answer within 2 s", "closed the
// connection", "sent what is not the Wayland protocol").
const char* probe_compositor(wl_display* display);

// Writes "Kalvox: Wayland passed over: the compositor at "NAME" WHY" on
// standard error, NAME being WAYLAND_DISPLAY.
void report_passed_over(const char* why);

}  // namespace plat::wl
