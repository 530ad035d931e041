#pragma once
// What the stream session needs of the stream link beneath it: opening and
// closing the server session, starting and stopping a reception, reading
// the received ASF bytes from the stream store, the loss figures, the
// shared result code, posting notices to the control window with the
// link's notify message, and answering the server's capture trigger.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace stream::asf {

struct SessionEndpoints {
    std::string serverAddress;
    std::uint64_t notifyWindow = 0;  // the control window's message-target id
    unsigned notifyMessage = 0;
    int serverPort = 0;
    int localRtspPort = 0;
    int localRtpPort = 0;
};

class AsfStreamSource {
public:
    virtual ~AsfStreamSource() = default;

    virtual bool open(const SessionEndpoints& endpoints) = 0;
    virtual bool close() = 0;
    virtual bool startReceive() = 0;
    virtual bool stopReceive() = 0;
    // Up to `destination.size()` bytes from the stream store, without
    // waiting; 0 when none are there.
    virtual std::size_t read(std::span<std::uint8_t> destination) = 0;
    // True while the reception runs, so that more bytes may still come.
    virtual bool receiving() const = 0;
    // Loss rate (percent of the last hundred) and the total lost.
    virtual int lossRate(long& totalLost) const = 0;
    // The link's result code, which the session shares.
    virtual int resultCode() const = 0;
    virtual void setResultCode(int code) = 0;
    // Posts `notice` (wParam) with the notify message to the notify window.
    virtual void postNotice(int notice) = 0;
    // Answers the server's capture trigger with `code`: true when the server
    // accepted it. A source without a server connection cannot answer.
    virtual bool sendTriggerReply(int /*code*/) { return false; }
};

}  // namespace stream::asf
