// Library cost of one meadow frame: OPENGL_DRAW with every OpenGL call sent to
// the gltrace null sink (counted, never forwarded), against a reference frame
// that adds the work a plain vertex table would do: a copy of the whole blank
// record (about 720 KB) at every installation and a fresh rotation matrix for
// every recorded vertex.  Both are timed in the same process, interleaved.
//
// The reference frame is the demo's own frame (meadow::DRAW_FRAME) with that
// work added around each tuft: before the tuft's FOGLIE it copies the blank
// record VERT[0] into a record of its own, as a plain installation would copy
// it into the table; after it, it builds the rotation matrix of each of the
// tuft's 16 recorded slots afresh with MATRIXEULERRAD and applies it with
// MATRIXVECROT.
//
//   bench_meadow [frames per run (default 300)] [runs (default 10)]
//
// Depends on: the meadow scene, Kalvox, gltrace (null sink), the data files,
// the timing helpers (bench/timing.h).
#include <GL/gl.h>
#include <unistd.h>

#include <cstdio>

#include "Kalvox/KvxGeometry.h"
#include "Kalvox/KvxWindow.h"
#include "bench/timing.h"
#include "demo/scene.h"
#include "tests/support/gltrace.h"

namespace {

kvx::TGLVERTEX3F g_copy;    // where the reference copies the blank record
volatile float g_sink = 0;  // keeps the reference's matrices alive

void plain_installation() { g_copy = meadow::VERT[0]; }

void fresh_matrices() {
    const kvx::TGLVERTEX3F& table = kvx::GLBASEVERTEX3F;
    for (int slot = 1; slot <= 16; ++slot) {
        const kvx::TGLBASEMATRIX m = kvx::MATRIXEULERRAD(table.GLVERT3FTMPROTATE[slot]);
        g_sink = g_sink + kvx::MATRIXVECROT(table.GLVERT3FOFFSET[slot], m).Y;
    }
}

void reference_frame() { meadow::DRAW_FRAME(meadow::TuftWork{plain_installation, fresh_matrices}); }

double us_per_frame(void (*frame)(), int frames) {
    return 1e6 * bench::seconds_of([&] {
               for (int f = 0; f < frames; ++f) frame();
           }) / frames;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = bench::count_argument(argc, argv, 1, 300);
    const int runs = bench::count_argument(argc, argv, 2, 10);
    if (chdir(MEADOW_DATA_DIR) != 0) {
        std::perror(MEADOW_DATA_DIR);
        return 1;
    }
    gltrace::set_recording(false);
    gltrace::set_forwarding(false);  // the null sink: calls are counted only
    kvx::WIDTH = 800;
    kvx::HEIGHT = 600;
    meadow::OPENGL_CREATELIST();
    meadow::OPENGL_DRAW();  // the first frame fills the selections

    gltrace::clear();
    meadow::OPENGL_DRAW();
    const auto calls_per_frame = gltrace::call_count();

    const auto [l, p] = bench::interleaved_medians(
        runs, [&] { return us_per_frame(meadow::OPENGL_DRAW, frames); },
        [&] { return us_per_frame(reference_frame, frames); });
    std::printf("OpenGL calls per frame (null sink): %llu\n",
                static_cast<unsigned long long>(calls_per_frame));
    std::printf("library frame (OPENGL_DRAW):            %9.1f us/frame (median of %d runs of %d)\n",
                l, runs, frames);
    std::printf("reference frame (full copy, fresh matrices): %9.1f us/frame\n", p);
    std::printf("ratio library / reference: %.3f\n", l / p);
    return 0;
}
