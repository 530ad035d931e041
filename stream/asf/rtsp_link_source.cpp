/*
 * Passes the stream session's calls on to an RTSP stream link and converts the argument types. It
 * also keeps a result code set by the session, which hides the link's own code until the next
 * open, close, start or stop. Those calls go through linkResult(), which drops the session's code
 * whether they succeed or fail.
 */
#include "stream/asf/rtsp_link_source.h"

#include "platform/window/message_target.h"
#include "stream/rtsp/rtsp_stream_link.h"
#include "stream/rtsp/rtsp_stream_link_engine_adapter.h"

namespace stream::asf {

RtspLinkSource::RtspLinkSource() : RtspLinkSource(std::make_unique<rtsp::RtspStreamLink>(rtsp::rtspCommEngineFactory()))
{
}

RtspLinkSource::RtspLinkSource(std::unique_ptr<rtsp::RtspStreamLink> link) : link_(std::move(link)) {}

RtspLinkSource::~RtspLinkSource() = default;

bool RtspLinkSource::linkResult(bool ok)
{
    // The link call is the argument, so it has finished before the session's code is dropped.
    sessionCodeSet_ = false;
    return ok;
}

bool RtspLinkSource::open(const SessionEndpoints& e)
{
    // The window and message are kept here as well because postNotice() posts directly, not
    // through the link.
    notifyWindow_ = e.notifyWindow;
    notifyMessage_ = e.notifyMessage;
    return linkResult(link_->Open(e.serverAddress, e.notifyWindow, e.notifyMessage, e.serverPort,
                                  static_cast<std::uint16_t>(e.localRtspPort),
                                  static_cast<std::uint16_t>(e.localRtpPort), {}));
}

bool RtspLinkSource::close() { return linkResult(link_->Close()); }

bool RtspLinkSource::startReceive() { return linkResult(link_->StartReceive()); }

bool RtspLinkSource::stopReceive() { return linkResult(link_->StopReceive()); }

std::size_t RtspLinkSource::read(std::span<std::uint8_t> destination) { return link_->streamStore().Read(destination); }

bool RtspLinkSource::receiving() const
{
    // The RTP receiver closes the store once the reception is over and
    // drained.
    return const_cast<rtsp::RtspStreamLink&>(*link_).streamStore().isOpen();
}

int RtspLinkSource::lossRate(long& totalLost) const
{
    std::uint32_t total = 0;
    const int rate = link_->GetLossRate(total);
    totalLost = static_cast<long>(total);
    return rate;
}

int RtspLinkSource::resultCode() const { return sessionCodeSet_ ? sessionCode_ : link_->LastError(); }

void RtspLinkSource::setResultCode(int code)
{
    sessionCode_ = code;
    sessionCodeSet_ = true;
}

bool RtspLinkSource::sendTriggerReply(int code)
{
    // An accepted answer leaves a code set by the session in place, so resultCode() still reports
    // it.
    if (link_->SendCaptureTriggerReply(code))
        return true;
    // A refused answer leaves the link's own code (500, 501).
    return linkResult(false);
}

void RtspLinkSource::postNotice(int notice)
{
    // A window id of 0 means there is nobody to notify, and the notice is dropped.
    if (notifyWindow_ != 0)
        platform::MessageTarget::post(notifyWindow_, notifyMessage_, static_cast<platform::WParam>(notice), 0);
}

}  // namespace stream::asf
