#pragma once
// The stream session's source on the real stream link: RtspStreamLink with
// the RTSP client engine, its stream store read without waiting, and the
// link's notify window for the session's notices.
//
// The session writes its own result codes (302, 305, 901, 903) into the
// code it shares with the link; until the link offers a way to set its
// field, the latest such code is kept here and read in its place until the
// next link operation leaves a code of its own.

#include <memory>

#include "stream/asf/asf_stream_source.h"

namespace stream::rtsp {
class RtspStreamLink;
}

namespace stream::asf {

class RtspLinkSource final : public AsfStreamSource {
public:
    // A link with the RTSP client engine (RtspComm.ini from the install
    // folder).
    RtspLinkSource();
    explicit RtspLinkSource(std::unique_ptr<rtsp::RtspStreamLink> link);
    ~RtspLinkSource() override;

    bool open(const SessionEndpoints& endpoints) override;
    bool close() override;
    bool startReceive() override;
    bool stopReceive() override;
    std::size_t read(std::span<std::uint8_t> destination) override;
    bool receiving() const override;
    int lossRate(long& totalLost) const override;
    int resultCode() const override;
    void setResultCode(int code) override;
    void postNotice(int notice) override;
    bool sendTriggerReply(int code) override;

    rtsp::RtspStreamLink& link() { return *link_; }

private:
    bool linkResult(bool ok);

    std::unique_ptr<rtsp::RtspStreamLink> link_;
    std::uint64_t notifyWindow_ = 0;
    unsigned notifyMessage_ = 0;
    int sessionCode_ = 0;
    bool sessionCodeSet_ = false;
};

}  // namespace stream::asf
