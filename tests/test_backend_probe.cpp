// Backend selection when WAYLAND_DISPLAY names a socket whose other end is no
// working compositor: one that accepts and stays silent (a stopped or hung
// compositor), one that closes at once, and one that sends garbage.  The
// probe gives up, says why in one line on standard error, and the X server
// that DISPLAY names is used instead (run under an X display).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/backend.h"

namespace {

enum class Peer { Silent, Closes, Garbage };

// A listening Unix socket with one thread that accepts connections and
// treats each as `peer` says, until the process ends.
class FakeCompositor {
public:
    explicit FakeCompositor(Peer peer) : peer_(peer) {
        path_ = ::testing::TempDir() + "kvx-wayland-fake-" + std::to_string(::getpid());
        ::unlink(path_.c_str());
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path_.c_str());
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 4) != 0)
            std::_Exit(3);
        std::thread([this] { serve(); }).detach();
    }
    const std::string& path() const { return path_; }

private:
    void serve() {
        for (;;) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            if (peer_ == Peer::Closes) {
                ::close(c);
                continue;
            }
            if (peer_ == Peer::Garbage) {
                unsigned char junk[256];
                for (std::size_t i = 0; i < sizeof junk; ++i) junk[i] = static_cast<unsigned char>(i * 37 + 11);
                (void)!::write(c, junk, sizeof junk);
            }
            // Reads whatever comes and never answers.
            char buf[512];
            while (::read(c, buf, sizeof buf) > 0) {
            }
            ::close(c);
        }
    }
    Peer peer_;
    std::string path_;
    int fd_ = -1;
};

// In a child process: WAYLAND_DISPLAY names the fake, the backend is chosen,
// and its name is written after whatever the choice wrote.
void choose_with(Peer peer) {
    alarm(30);  // a probe that never gives up ends the child instead
    FakeCompositor fake(peer);
    setenv("WAYLAND_DISPLAY", fake.path().c_str(), 1);
    unsetenv("KVX_BACKEND");
    std::fprintf(stderr, "CHOSEN %s\n", plat::backend().name());
    std::fflush(stderr);
    std::_Exit(0);
}

TEST(WaylandProbe, AnUnansweringSocketIsPassedOverForTheXServerWithOneLine) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under an X display";
    const std::string line = "^Kalvox: Wayland passed over: the compositor at \"[^\"]*kvx-wayland-fake-[0-9]+\" ";
    struct Case {
        const char* name;
        Peer peer;
        std::string why;
    };
    const Case cases[] = {
        {"silent", Peer::Silent, "did not answer within 2 s"},
        {"closes", Peer::Closes, "closed the connection"},
        {"garbage", Peer::Garbage,
         "(did not answer within 2 s|closed the connection|sent what is not the Wayland protocol)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(choose_with(c.peer), ::testing::ExitedWithCode(0), line + c.why + "\nCHOSEN x11\n$");
    }
}

}  // namespace
