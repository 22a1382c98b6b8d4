// Shared-memory pixel buffers for the Wayland backend's own drawing (message
// boxes, child windows drawn in 2-D): one wl_buffer over an anonymous
// memory file, mapped so the backend can draw into it directly.
// Depends on libwayland-client.
#pragma once

#include <wayland-client.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace plat::wl {

// One wl_shm buffer of width x height pixels, WL_SHM_FORMAT_ARGB8888
// (premultiplied alpha, native-endian 32-bit words: blue in bits 0-7, alpha
// in 24-31), stride width*4, mapped for drawing.  busy is true from attach
// until the compositor releases it (wl_buffer.release): a busy buffer must
// not be drawn into.  The owner sets busy when it attaches the buffer.
struct ShmBuffer {
    // nullptr when the size is not positive, too large, or the memory cannot
    // be had.
    static std::unique_ptr<ShmBuffer> create(wl_shm* shm, std::int32_t width,
                                             std::int32_t height);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    std::int32_t width = 0, height = 0;
    bool busy = false;

    std::size_t bytes() const {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    }
    // Sets every pixel to argb (premultiplied).
    void clear(std::uint32_t argb);

private:
    ShmBuffer() = default;
};

}  // namespace plat::wl
