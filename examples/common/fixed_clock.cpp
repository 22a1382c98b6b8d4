// The fixed clock of the gallery's picture tests.  This file is linked only
// into the test variant of each example (example_NAME_fixedclock, made by
// kvx_example() in examples/common/CMakeLists.txt); the examples themselves
// know nothing of it, so their code stays what a newcomer should copy.
//
// Why a link-time hook: the examples animate from ELAPSEDTIME and the layer's
// GetTickCount, and a picture can only be compared with a reference when every
// run shows the same moment.  The layer's tick-source seam replaces
// GetTickCount; installing it from a static object here needs no line in the
// example, no environment variable and no second code path in the program
// that users run.
//
// The clock: tick = 100000 + 20 ms for each frame drawn so far (FPSCOUNT),
// stopping after 50 frames, so that frame n of every run sees the same time,
// the frame loop's smoothed ELAPSEDTIME settles (it halves its distance to the
// stopped time every frame) and from then on every frame shows the same
// picture, whatever the machine's speed.  Once 40 further frames have been
// drawn, the hook prints "kvx-example: clock stopped" on standard output: the
// test script waits for that line before its first screenshot.
// Depends on: platform/seams.h (set_tick_source), Kalvox (FPSCOUNT).
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "Kalvox/KvxWindow.h"
#include "platform/seams.h"

namespace {

constexpr std::uint32_t START_TICK = 100000;
constexpr std::uint32_t FRAME_MS = 20;
constexpr std::int32_t RUNNING_FRAMES = 50;
constexpr std::int32_t SETTLING_FRAMES = 40;

struct FixedClock {
    FixedClock() {
        plat::seams::set_tick_source([] {
            const std::int32_t frames = kvx::FPSCOUNT;
            static bool told = false;
            if (!told && frames >= RUNNING_FRAMES + SETTLING_FRAMES) {
                told = true;
                std::printf("kvx-example: clock stopped\n");
                std::fflush(stdout);
            }
            const auto counted = static_cast<std::uint32_t>(std::clamp(frames, 0, RUNNING_FRAMES));
            return START_TICK + counted * FRAME_MS;
        });
    }
};
const FixedClock CLOCK;

}  // namespace
