/*
 * Runs a camera's multicast picture on the caller's thread, without a worker. OpenMulticast must
 * come first: it joins the group and prepares the downloader for pushed packets.
 * StartMulticastStream with flag 1 then marks the stream as running, which ReceiveMulticast
 * requires, and flag 0 renews it. Received datagrams go through the camera's downloader, and each
 * completed frame is delivered at once. A renewal's result can be passed to EndStream, which turns
 * it into an end code and notifies the clients.
 */
#include "lumo/picture/multicast_stream.h"

#include "lumo/camera/result_codes.h"

#include <array>
#include <chrono>

namespace lumo {

namespace {
constexpr std::uint16_t kStatusSending = 1;
}  // namespace

int MulticastStream::OpenMulticast()
{
    if (socket_.isOpen())
        return kAlreadyConnected;
    // Both texts are kept because a renewal compares the camera's reply with them.
    groupText_ = camera_.multicastAddressText();
    portText_ = camera_.multicastPortText();
    const platform::net::Endpoint cameraAt = camera_.cameraEndpoint();
    const int opened = socket_.OpenGroupSocket(cameraAt.addressText(), groupText_, portText_);
    if (opened != kRtpOk)
        return opened == kRtpBadArgument ? kBadArgument : opened == kRtpBadAddress ? kBadAddress : kNoSocket;
    endCode_ = 0;
    camera_.downloader().beginPushedStream();
    return kOk;
}

int MulticastStream::StartMulticastStream(int flag)
{
    if (!socket_.isOpen())
        return kNotConnected;
    if (flag == 1 && running_)
        return kDownloadRunning;
    MulticastStreamReply reply;
    const int result = camera_.scmd_get_comp_data_multicast(static_cast<std::uint16_t>(flag), reply);
    if (result < 0)
        return result + kResultBias;
    // The bias keeps camera statuses apart from 0 (success): status 3 becomes 33, which endCodeFor
    // maps to kRefused.
    if (reply.status != kStatusSending)
        return reply.status + kResultBias;
    if (flag == 0) {
        const std::string group = std::to_string(reply.group[0]) + '.' + std::to_string(reply.group[1]) + '.' +
                                  std::to_string(reply.group[2]) + '.' + std::to_string(reply.group[3]);
        if (!reply.groupReported || group != groupText_ || std::to_string(reply.port) != portText_) {
            // The camera sends elsewhere now: this socket hears nothing more.
            running_ = false;
            Close();
            return kNoReply + kResultBias;
        }
        return kOk;
    }
    running_ = true;
    return kOk;
}

int MulticastStream::ReceiveMulticast()
{
    if (!running_ || !socket_.isOpen())
        return kReceiveError;
    std::array<std::uint8_t, CommandChannel::kReplyBufferSize> datagram{};
    int taken = 0;
    while (true) {
        // A zero wait makes Timeout mean the queue is empty, so the loop drains what has arrived
        // without blocking the thread.
        const platform::net::ReceiveResult got = socket_.receiveFromCamera(datagram, std::chrono::milliseconds(0));
        if (got.status == platform::net::IoStatus::Timeout)
            return taken;
        if (got.status != platform::net::IoStatus::Ok) {
            Close();
            return kReceiveError;
        }
        ++taken;
        using Pushed = FrameDownloader::PushedPacket;
        const Pushed outcome = camera_.downloader().takePushedPacket(std::span(datagram.data(), got.size));
        if (outcome == Pushed::Dropped) {
            ++framesDropped_;
        } else if (outcome == Pushed::FrameReady) {
            ++framesReady_;
            // On the GUI thread: the picture lock is not waited for (the
            // handler that releases it runs on this thread too).
            camera_.DeliverFrame(std::chrono::milliseconds(0));
            camera_.downloader().CheckCameraStatus();
        }
    }
}

int MulticastStream::endCodeFor(int result, int codeInForce)
{
    switch (result) {
    case 29: return kNoReply;
    case 30: return kResendPageGone;
    case 33: return kRefused;
    case 34: return kStatusEnd4;
    case 35: return kMulticastEnd;
    case 36: return kMpegModeEnd;
    case 37: return kStatusEnd7;
    default: return codeInForce;
    }
}

void MulticastStream::EndStream(int result)
{
    // Unmapped results, such as 31, keep the earlier code, which is 0 after a fresh open.
    endCode_ = endCodeFor(result, endCode_);
    // The state is settled before the notice is posted, so a client reacting to it finds the
    // stream stopped.
    running_ = false;
    Close();
    camera_.postNotice(kNoticeDownloadEnd, FrameDownloader::endNoticeValue(endCode_, false));
}

void MulticastStream::Close()
{
    if (socket_.isOpen())
        socket_.CloseReceiveSocket();
}

}  // namespace lumo
