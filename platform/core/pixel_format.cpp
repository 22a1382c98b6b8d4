// The closest-match pixel-format choice of the portable core: backends list
// their formats as descriptors (Backend::pixel_format_count and
// describe_pixel_format), and the choice among them is made here, the same
// for every backend.  Depends on platform/backend.h only.
#include "platform/backend.h"

namespace plat {

namespace {

// Penalty of a buffer size against a request: any size that meets the
// request beats every size below it; above, the nearest wins; below, the
// largest.  A requested buffer that is missing altogether is worse than any
// smaller one (24 bits of depth and 8 of stencil beat 32 of depth and none).
long size_penalty(int have, int want) {
    if (have >= want) return have - want;
    if (have == 0) return 10000000L + want;
    return 100000L + (want - have);
}

bool has(const PIXELFORMATDESCRIPTOR& d, DWORD flag) { return (d.dwFlags & flag) != 0; }

// Whether a format can serve the request at all.
bool usable(const PIXELFORMATDESCRIPTOR& have, const PIXELFORMATDESCRIPTOR& want) {
    if (have.iPixelType != want.iPixelType) return false;
    for (const DWORD required : {PFD_DOUBLEBUFFER, PFD_DRAW_TO_WINDOW, PFD_SUPPORT_OPENGL})
        if (has(want, required) && !has(have, required)) return false;
    return true;
}

// How far a usable format is from the request (lower is closer).
long penalty(const PIXELFORMATDESCRIPTOR& have, const PIXELFORMATDESCRIPTOR& want) {
    long score = 0;
    score += 8 * size_penalty(have.cColorBits, want.cColorBits);
    score += 8 * size_penalty(have.cDepthBits, want.cDepthBits);
    score += 4 * size_penalty(have.cAlphaBits, want.cAlphaBits);
    score += 4 * size_penalty(have.cStencilBits, want.cStencilBits);
    score += 2 * size_penalty(have.cAccumBits, want.cAccumBits);
    // Preferences only: auxiliary buffers, stereo, single buffering when
    // double is not asked for, a format that is not slow.
    const int aux = have.cAuxBuffers, want_aux = want.cAuxBuffers;
    score += aux >= want_aux ? aux - want_aux : want_aux - aux;
    if (has(have, PFD_STEREO) != has(want, PFD_STEREO)) score += 50;
    if (!has(want, PFD_DOUBLEBUFFER) && has(have, PFD_DOUBLEBUFFER)) score += 50;
    if (has(have, PFD_GENERIC_FORMAT) && !has(have, PFD_GENERIC_ACCELERATED)) score += 200;
    return score;
}

}  // namespace

std::int32_t choose_pixel_format(Backend& backend, const PIXELFORMATDESCRIPTOR& want) {
    const std::int32_t count = backend.pixel_format_count();
    std::int32_t best = 0;
    long best_score = 0;
    for (std::int32_t i = 1; i <= count; ++i) {
        PIXELFORMATDESCRIPTOR have{};
        if (!backend.describe_pixel_format(i, have) || !usable(have, want)) continue;
        const long score = penalty(have, want);
        if (best == 0 || score < best_score) {
            best = i;
            best_score = score;
        }
    }
    return best;
}

}  // namespace plat
