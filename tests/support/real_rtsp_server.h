#pragma once

#include <QProcess>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>

namespace kdtest {

// A real RTSP server on loopback: one of the test folders' gst-rtsp-server
// scripts, run by Debian's python3. The script prints "ready <port>" once it
// listens on a free loopback port; the server is stopped (and waited for)
// when the object goes.
class RealRtspServer {
public:
    // Nothing when the script's "--check" passes, else the reason (the
    // missing Debian packages it names). The check runs once per script.
    static std::optional<std::string> missingPackages(const std::string& script);

    // Starts the script with the given arguments and waits for its port; a
    // server that does not come up is a test failure and leaves port() 0.
    RealRtspServer(const std::string& script, const QStringList& arguments);
    ~RealRtspServer();
    RealRtspServer(const RealRtspServer&) = delete;
    RealRtspServer& operator=(const RealRtspServer&) = delete;

    std::uint16_t port() const { return port_; }

private:
    QProcess process_;
    std::uint16_t port_ = 0;
};

}  // namespace kdtest
