/*
 * Runtime support for a compiled program: fatal errors that print a message and exit with the
 * error's number, range-error reports, a descriptor-owning File that opens only regular files and
 * reads until a count is filled, and one process-wide xoshiro256** generator. stop flushes stdout
 * before writing to stderr, so earlier output comes first. File is movable, and a moved-from
 * object holds -1. random draws from the shared generator. Until randomize or seed_random is
 * called, the generator starts from a fixed state, so every run draws the same sequence.
 */
#include "runtime/runtime.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rt {

// Values outside the three listed kinds fall through to "unknown error".
const char* run_error_text(RunError kind) {
    switch (kind) {
    case RunError::ReadError: return "read error";
    case RunError::RangeCheck: return "range check";
    case RunError::Overflow: return "arithmetic overflow";
    }
    return "unknown error";
}

// Never returns. The exit status is the kind's numeric value.
void stop(RunError kind) {
    const int code = static_cast<int>(kind);
    std::fflush(stdout);
    std::fprintf(stderr, "Runtime error %d: %s\n", code, run_error_text(kind));
    std::fflush(stderr);
    std::exit(code);
}

// Prints the detail line, with "index" standing in for a null what, then stops with RangeCheck.
// For example, (11, 1, 10, nullptr) prints "index 11 outside 1..10".
void range_error(long long value, long long lo, long long hi, const char* what) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s %lld outside %lld..%lld\n", what != nullptr ? what : "index", value, lo, hi);
    stop(RunError::RangeCheck);
}

// ---------------------------------------------------------------- files
bool file_exists(const char* path) {
    // Gives false for a null or empty path, a failed stat or a directory. Pipes and devices count
    // as existing.
    if (path == nullptr || *path == '\0') return false;
    struct stat st {};
    if (::stat(path, &st) != 0) return false;
    return !S_ISDIR(st.st_mode);
}

File::~File() { close(); }

// The source is left at -1, so its destructor closes nothing.
File::File(File&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }

File& File::operator=(File&& o) noexcept {
    // Without this guard, a self-move would close the descriptor and then keep it.
    if (this != &o) {
        close();
        fd_ = o.fd_;
        o.fd_ = -1;
    }
    return *this;
}

bool File::open_read(const char* path) {
    // Any descriptor already open is closed even if this open fails, leaving fd_ at -1.
    close();
    if (path == nullptr) return false;
    // Only a regular file is opened: a named pipe would block the open until
    // a writer came, and a device gives endless or unrelated bytes.  It is
    // refused before opening, and the open itself never waits, so a file
    // swapped for a pipe in between is refused too.
    struct stat st {};
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    do {
        fd_ = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) return false;
    // Rechecks the type on the descriptor actually opened.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        close();
        return false;
    }
    const int flags = ::fcntl(fd_, F_GETFL);
    // Clears the nonblocking flag, so later reads wait for data. If F_GETFL fails, the flag stays
    // set.
    if (flags >= 0) (void)::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    return true;
}

// Loops until count bytes are read, end of file is reached, or an error occurs. A short count
// means end of file. An error returns -1 and drops the bytes already read.
long long File::read(void* buf, std::size_t count) {
    if (fd_ < 0) return -1;
    auto* p = static_cast<unsigned char*>(buf);
    std::size_t got = 0;
    while (got < count) {
        // Each request is capped at 1 GiB, so a 3 GiB count takes three reads.
        const std::size_t want = count - got > (1u << 30) ? (1u << 30) : count - got;
        const ssize_t n = ::read(fd_, p + got, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(got);
}

// A short count at end of file is returned as it is; only an error stops the program.
std::size_t File::read_or_stop(void* buf, std::size_t count) {
    const long long n = read(buf, count);
    if (n < 0) stop(RunError::ReadError);
    return static_cast<std::size_t>(n);
}

long long File::size() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

// Offset 0 from SEEK_CUR reports the position without moving it. A failed lseek gives -1.
long long File::tell() const {
    if (fd_ < 0) return -1;
    return static_cast<long long>(::lseek(fd_, 0, SEEK_CUR));
}

void File::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// ---------------------------------------------------------------- random
namespace {
// xoshiro256** seeded through splitmix64.
struct Xoshiro {
    std::uint64_t s[4] = {0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull, 1};
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    // Splitmix64 steps fill all four words from one value, so equal seeds give equal sequences.
    void seed(std::uint64_t v) {
        for (auto& w : s) {
            v += 0x9E3779B97F4A7C15ull;
            std::uint64_t z = v;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            w = z ^ (z >> 31);
        }
    }
    std::uint64_t next() {
        // The output is taken from s[1] before the state is stepped.
        const std::uint64_t result = rotl(s[1] * 5, 7) * 9;
        const std::uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = rotl(s[3], 45);
        return result;
    }
};
Xoshiro g_rng;
}  // namespace

void randomize() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    timespec mono{};
    clock_gettime(CLOCK_MONOTONIC, &mono);
    // Unsigned sums wrap rather than overflow. The process id is mixed in, so processes started in
    // the same nanosecond get different seeds if their ids differ.
    const std::uint64_t v = static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull +
                            static_cast<std::uint64_t>(ts.tv_nsec) +
                            (static_cast<std::uint64_t>(mono.tv_nsec) << 32) +
                            static_cast<std::uint64_t>(::getpid());
    g_rng.seed(v);
}

void seed_random(std::uint64_t seed) { g_rng.seed(seed); }

std::int32_t random(std::int32_t n) {
    // Returns 0 without drawing when n <= 0. Otherwise the result lies in 0..n-1.
    if (n <= 0) return 0;
    const std::uint64_t range = static_cast<std::uint64_t>(n);
    // Rejection sampling: uniform without modulo bias.
    const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % range);
    std::uint64_t v;
    do {
        v = g_rng.next();
    } while (v >= limit);
    return static_cast<std::int32_t>(v % range);
}

}  // namespace rt
