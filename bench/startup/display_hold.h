/* A connection of the start-up benchmark's own to the X server, held while
 * the programs it times run (see bench_startup.cpp): Xlib stays in this
 * folder, with the baseline program. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the display named by DISPLAY; null when it cannot. */
void* kvx_hold_display(void);
/* Closes a display kvx_hold_display opened. */
void kvx_release_display(void* display);

#ifdef __cplusplus
}
#endif
