// Opening the X display with a bounded wait (connect.cpp).
// Depends on Xlib.
#pragma once

#include <X11/Xlib.h>

namespace plat::x11 {

// XOpenDisplay(nullptr), but a server that accepts the connection and never
// answers its set-up (a stopped or hung server, or something else listening
// on its socket) ends the program after 10 s with one line on standard
// error and exit code 1, instead of a wait for ever.  Null when no display
// opens.
Display* open_display_bounded();

}  // namespace plat::x11
