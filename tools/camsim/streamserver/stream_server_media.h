#pragma once
// What the simulated stream server's RTSP side tells its media side: the
// RTP sender plugs in here. Every hook runs on the RTSP server's thread and
// must not block for long; the default does nothing.

#include <cstdint>
#include <string>

namespace camsim::streamserver {

class StreamServerMedia {
public:
    virtual ~StreamServerMedia() = default;
    // SETUP: the client's address and the RTP port its Transport named.
    virtual void onSetup(const std::string& /*clientAddress*/, std::uint16_t /*clientRtpPort*/,
                         std::uint32_t /*session*/) {}
    // PLAY: start sending to the client's address and RTP port.
    virtual void onPlay(const std::string& /*clientAddress*/, std::uint16_t /*clientRtpPort*/,
                        std::uint32_t /*session*/) {}
    virtual void onPause(std::uint32_t /*session*/) {}
    // TEARDOWN, and the end of the connection of a session.
    virtual void onTeardown(std::uint32_t /*session*/) {}
};

}  // namespace camsim::streamserver
