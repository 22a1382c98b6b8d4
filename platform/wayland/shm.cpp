// Shared-memory pixel buffers: an anonymous memory file (memfd), mapped,
// wrapped in one wl_buffer; the buffer's release event clears busy.
// Depends on wayland/shm.h.
#include "platform/wayland/shm.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

namespace plat::wl {

namespace {

// Called when the compositor is done reading the buffer; data is the ShmBuffer that create()
// registered, so drawing may start again.
void on_release(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy = false; }
const wl_buffer_listener kBufferListener = {on_release};

// The largest buffer made: wl_shm pools are sized in a signed 32-bit int.
constexpr std::int64_t kMaxBytes = std::numeric_limits<std::int32_t>::max();

}  // namespace

std::unique_ptr<ShmBuffer> ShmBuffer::create(wl_shm* shm, std::int32_t width,
                                             std::int32_t height) {
    if (shm == nullptr || width <= 0 || height <= 0) return nullptr;
    const std::int64_t bytes = std::int64_t{width} * height * 4;
    // The size is computed in 64 bits so it cannot overflow. For example, 30000 x 30000 gives
    // 3.6e9 bytes, which is over the limit and is refused. Once bytes fits in 32 bits, the int32
    // casts and the width*4 stride below are exact.
    if (bytes > kMaxBytes) return nullptr;
    const int fd = ::memfd_create("kvx-shm", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    if (::ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        ::close(fd);
        return nullptr;
    }
    void* mem = ::mmap(nullptr, static_cast<std::size_t>(bytes), PROT_READ | PROT_WRITE,
                       MAP_SHARED, fd, 0);
    if (mem == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    // The pool and the fd are only needed to make the buffer. The buffer keeps the pool's memory
    // after the pool is destroyed, and the mapping outlives the closed fd.
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    ::close(fd);
    if (buffer == nullptr) {
        ::munmap(mem, static_cast<std::size_t>(bytes));
        return nullptr;
    }
    std::unique_ptr<ShmBuffer> b(new ShmBuffer());
    b->buffer = buffer;
    b->pixels = static_cast<std::uint32_t*>(mem);
    b->width = width;
    b->height = height;
    // The listener holds b's address, which stays fixed on the heap while the unique_ptr owns it.
    wl_buffer_add_listener(buffer, &kBufferListener, b.get());
    return b;
}

ShmBuffer::~ShmBuffer() {
    // The wl_buffer is destroyed before the memory it shows is unmapped.
    if (buffer != nullptr) wl_buffer_destroy(buffer);
    if (pixels != nullptr) ::munmap(pixels, bytes());
}

void ShmBuffer::clear(std::uint32_t argb) {
    // The stride is width pixels, so rows are contiguous and one fill covers them all.
    std::fill(pixels, pixels + static_cast<std::size_t>(width) * height, argb);
}

}  // namespace plat::wl
