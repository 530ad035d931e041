// The main of the end-to-end tests: the tests run on a real X server. It
// starts a private Xvfb, points the Qt xcb platform at it and runs the tests
// with a QApplication on it; the server ends with the program. Without
// Xvfb the tests run on the offscreen platform and skip themselves.
//
// The X keyboard library hands strndup a name without a terminating NUL
// (strndup reads at most its length, so this is sound); the sanitizer's
// strict string checks (on in the sanitizer build's own settings) would stop
// the program there, so in that build the program starts itself again once
// without them.

#include <QApplication>
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

class XvfbServer {
public:
    XvfbServer()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (pid_ < 0) {
            ::close(fds[0]);
            return;
        }
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        char c = 0;
        while (number.find('\n') == std::string::npos && ::poll(&wait, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1)
            number += c;
        ::close(fds[0]);
        if (number.find('\n') != std::string::npos)
            display_ = ":" + number.substr(0, number.find('\n'));
    }
    ~XvfbServer()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

bool listingOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0)
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (kAddressSanitizer && !std::getenv("KD_XVFB_RESTARTED")) {
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string options = (asan && *asan ? std::string(asan) + ":" : std::string()) + "strict_string_checks=0";
        ::setenv("ASAN_OPTIONS", options.c_str(), 1);
        ::setenv("KD_XVFB_RESTARTED", "1", 1);
        ::execv("/proc/self/exe", argv);
    }
    ::testing::InitGoogleTest(&argc, argv);
    int status = 0;
    {
        XvfbServer server;
        if (listingOnly(argc, argv) || server.display().empty()) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        } else {
            ::setenv("DISPLAY", server.display().c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            ::unsetenv("WAYLAND_DISPLAY");
        }
        QApplication app(argc, argv);
        status = RUN_ALL_TESTS();
    }
    return status;
}
