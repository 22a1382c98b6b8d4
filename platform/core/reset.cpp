// The reset seam: puts every unit of the window-system layer back to its
// start state, in an order that lets each release what the next one's
// records still name (GL contexts before the windows they draw to, native
// objects while the backend that made them is still there, GDI objects
// before the pixel cache their memory returns to).  Depends on
// core/internal.h (the core units' resets), objects.h (the GDI code's),
// gdi/bitmap.h (the pixel block cache) and seams.h.
#include "platform/core/internal.h"
#include "platform/gdi/bitmap.h"
#include "platform/seams.h"

namespace plat::seams {

void reset_window_system() {
    core_reset_contexts();
    core_reset_queue();
    core_reset_windows();
    core_reset_status();
    core_reset_resources();
    gdi_region_reset();
    gdi_global_reset();
    gdi_dc_reset();
    gdi_palette_reset();
    objects_reset();
    pixel_cache_release();
    core_reset_input();
    null_state() = NullState{};
    core_reset_backend();
}

}  // namespace plat::seams
