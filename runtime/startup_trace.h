// Start-up trace: with KVX_STARTUP_TRACE=1 in the environment, each step of
// start-up reports "kvx-startup <step> <CLOCK_MONOTONIC ns>" on standard error
// as it ends (bench/bench_startup reads these lines); otherwise nothing is
// printed and a mark costs one branch.  Internal to the library.
#pragma once

namespace rt {

// True when the trace is on (read from the environment once).
bool startup_trace_on();
// Reports that the step `step` has just ended.
void startup_mark(const char* step);
// Reports "first-frame" the first time a frame has been presented.
void startup_frame_presented();

}  // namespace rt
