/*
 * Drives one RTSP session and its reception by coordinating the engine with the UDP and RTP
 * receivers, which share the packet ring, the socket slots and the events. Operations first check
 * the engine's session state: Open needs Init, Close and StartReceive need Ready, and StopReceive
 * needs Playing. The outcome goes to result_, which LastError reads. StartReceive blocks its
 * caller until the first data arrives or the wait runs out.
 */
#include "stream/rtsp/rtsp_stream_link.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace stream::rtsp {

namespace {

// Matches no sender: the datagrams of a server whose address is unknown are
// all dropped.
constexpr std::uint32_t kNoSender = 0xFFFFFFFF;

std::uint16_t portOf(int port)
{
    return static_cast<std::uint16_t>(port);
}

}  // namespace

// The threads start in the body, once all members exist, because they work on the shared ring,
// slots and events.
RtspStreamLink::RtspStreamLink(const StreamLinkEngineFactory& makeEngine, const MonotonicClock& clock)
    : ring_(std::make_unique<PacketRing>(PacketRing::kSlotCount, PacketRing::kSlotSize)),
      engine_(makeEngine(slots_, events_)),
      udp_(std::make_unique<UdpReceiver>(*ring_, slots_, events_, notify_, clock)),
      rtp_(std::make_unique<RtpReceiver>(*ring_, events_))
{
    engine_->startThread();
    udp_->Start();
    rtp_->startThread();
}

// The ring goes after both receivers, which were built on it. The sockets are closed last, so that
// no worker is left to use a descriptor number the system may already have given to something
// else.
RtspStreamLink::~RtspStreamLink()
{
    engine_.reset();
    udp_.reset();
    rtp_.reset();
    ring_.reset();
    for (auto& slot : slots_) {
        const int fd = slot.exchange(-1);
        if (fd >= 0)
            ::close(fd);
    }
}

// The connected peer is preferred because a host name may resolve to several addresses, and only
// the first is used below. The result is in host byte order; a failed lookup gives kNoSender.
std::uint32_t RtspStreamLink::resolveServer() const
{
    const int control = slots_[kRtspSocketSlot].load();
    if (control >= 0) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (::getpeername(control, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sin_family == AF_INET)
            return ntohl(peer.sin_addr.s_addr);
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(serverAddressText_.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return kNoSender;
    const std::uint32_t address =
        ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(found);
    return address;
}

bool RtspStreamLink::Open(const std::string& serverAddress, platform::TargetId notifyWindow, unsigned notifyMessage,
                          int serverPort, std::uint16_t localRtspPort, std::uint16_t localRtpPort,
                          std::span<char> hostName)
{
    if (engine_->sessionState() != EngineSession::Init) {
        setResult(kLinkAlreadyConnected);
        return false;
    }
    serverAddressText_ = serverAddress;
    serverPort_ = serverPort;
    notify_.set(notifyWindow, notifyMessage);
    engine_->setNotify(notifyWindow, notifyMessage);
    // Two zeros are not a conflict; only equal nonzero ports are refused, before the engine is
    // asked to connect.
    if (localRtspPort != 0 && localRtspPort == localRtpPort) {
        setResult(kLinkEqualPorts);
        return false;
    }
    if (engine_->Connect(serverAddress, portOf(serverPort), localRtspPort, localRtpPort, hostName)) {
        setResult(kLinkConnected);
        rtp_->setExpectedSequence(0);
        udp_->setServerAddress(resolveServer());
        return true;
    }
    const int code = engine_->resultCode();
    // The order matters: a reset is reported as 102 even if its code also lies at or below the
    // socket error base. Other codes in that range are passed on unchanged, so LastError can
    // return values outside LinkResult.
    if (code == kEngineCodeConnectionReset) {
        setResult(kLinkConnectionReset);
    } else if (code <= kEngineCodeSocketErrorBase) {
        setResult(code);
        engine_->Close();
    } else {
        setResult(kLinkConnectFailed);
    }
    return false;
}

bool RtspStreamLink::Close()
{
    switch (engine_->sessionState()) {
    case EngineSession::Init:
        setResult(kLinkCloseNotConnected);
        return false;
    case EngineSession::Playing:
        setResult(kLinkCloseReceiving);
        return false;
    case EngineSession::Ready:
        break;
    }
    const bool closed = engine_->Close();
    setResult(engine_->resultCode());
    return closed;
}

bool RtspStreamLink::StartReceive()
{
    switch (engine_->sessionState()) {
    case EngineSession::Init:
        setResult(kLinkStartNotConnected);
        return false;
    case EngineSession::Playing:
        setResult(kLinkAlreadyReceiving);
        return false;
    case EngineSession::Ready:
        break;
    }
    if (!rtp_->Start()) {
        setResult(kLinkNoStore);
        return false;
    }
    // A first-data signal left from an earlier reception must not pass for
    // this one's, nor the datagrams it left in the socket.
    events_.firstData.reset();
    udp_->discardQueued();
    // The reset and the discard have to come before PLAY. Done later, they could wipe out the new
    // reception's own first signal or datagrams, and the wait below would run its full 25 s.
    if (!engine_->Play()) {
        // The RTP receiver was already started above, so a refused PLAY has to signal the end of
        // its reception.
        events_.receptionOver.set();
        setResult(engine_->resultCode());
        return false;
    }
    // On a timeout the result stays 302 whatever Pause() returns, since the engine's code is not
    // read afterwards.
    if (!events_.firstData.waitFor(kFirstDataWait)) {
        setResult(kLinkNoData);
        engine_->Pause();
        return false;
    }
    // The signal alone does not prove that data came: the receiver's no-data mark also turns the
    // start into 302, here without a Pause().
    if (udp_->noDataMark() == UdpReceiver::kNoDataMark) {
        setResult(kLinkNoData);
        return false;
    }
    setResult(kLinkReceiving);
    return true;
}

bool RtspStreamLink::StopReceive()
{
    switch (engine_->sessionState()) {
    case EngineSession::Init:
        setResult(kLinkStopNotConnected);
        return false;
    case EngineSession::Ready:
        setResult(kLinkNotReceiving);
        return false;
    case EngineSession::Playing:
        break;
    }
    const bool paused = engine_->Pause();
    const int code = engine_->resultCode();
    setResult(code);
    // Success needs both the engine's return value and its pause-done code; LastError holds the
    // engine's code either way.
    return paused && code == kEngineCodePauseDone;
}

bool RtspStreamLink::SendCaptureTriggerReply(int returnCode)
{
    if (engine_->sessionState() == EngineSession::Init) {
        setResult(kLinkReplyNotConnected);
        return false;
    }
    // Success leaves LastError at its earlier value; only the two refusals write a code.
    if (engine_->SendCaptureTriggerReturnCode(returnCode))
        return true;
    setResult(kLinkReplyRefused);
    return false;
}

int RtspStreamLink::GetLossRate(std::uint32_t& totalLost) const
{
    return rtp_->GetLossRate(totalLost);
}

}  // namespace stream::rtsp
