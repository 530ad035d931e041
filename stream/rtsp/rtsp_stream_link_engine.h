#pragma once
// What the stream link needs of the RTSP client engine: its five blocking
// operations (each signals the engine's command and waits for the matching
// done), its session state and result code read right after them, and the
// window its notices go to. The engine also shares the link's socket slots
// and events (rtsp_stream_link_events.h): it signals receive-start before it
// sends PLAY, receiver-stop on an accepted PAUSE or a lost connection, waits
// for receiver-finished, and acts on data-ended and data-timeout.
//
// The link makes its engine through a factory, so that tests can give it a
// stand-in; rtsp_stream_link_engine_adapter.h makes the real one.

#include "platform/window/message_target.h"
#include "stream/rtsp/rtsp_stream_link_events.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace stream::rtsp {

enum class EngineSession : int { Init = 0, Ready = 1, Playing = 2 };

// Result codes of the engine that the link looks at.
inline constexpr int kEngineCodeSocketErrorBase = 10000;  // socket error codes are 10000 and above
inline constexpr int kEngineCodeConnectionReset = 10054;
inline constexpr int kEngineCodePauseDone = 400;

class StreamLinkEngine {
public:
    virtual ~StreamLinkEngine() = default;

    // Starts the engine's thread (below normal priority).
    virtual bool startThread() = 0;
    virtual void setNotify(platform::TargetId window, unsigned message) = 0;

    // True when Ready afterwards; the host name the server gave is copied
    // into hostName (cut to fit, NUL-terminated) when it is not empty.
    virtual bool Connect(const std::string& serverAddress, std::uint16_t serverPort, std::uint16_t localRtspPort,
                         std::uint16_t localRtpPort, std::span<char> hostName) = 0;
    virtual bool Play() = 0;    // true when Playing afterwards
    virtual bool Pause() = 0;   // true when Ready afterwards (waits at most 30 s)
    virtual bool Close() = 0;   // true when Init afterwards
    virtual bool SendCaptureTriggerReturnCode(int code) = 0;  // true when the server accepted it

    virtual EngineSession sessionState() const = 0;
    virtual int resultCode() const = 0;
};

using StreamLinkEngineFactory = std::function<std::unique_ptr<StreamLinkEngine>(SocketSlots&, LinkEvents&)>;

}  // namespace stream::rtsp
