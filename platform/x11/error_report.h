// How X errors that nobody traps are reported (error_report.cpp): the first of
// a run of identical errors in full, the rest as a count.
// Depends on Xlib.
#pragma once

#include <X11/Xlib.h>

namespace plat::x11 {

// Reports an X error on standard error.  An error identical to the one before
// it (the same error code, request and minor code) is counted instead of
// written again; the count is written, as "... repeated N more times", at
// most every 5 seconds while the run goes on, when a different error comes,
// and when the program ends.
void report_x_error(Display* dpy, const XErrorEvent& e);

}  // namespace plat::x11
