// The direct camera stream of the streaming control: StartStreaming and
// StopStreaming, the GOV handler, the end of data and the keep-alive.

#include "stream/control/quimbrel_ctrl.h"

#include "lumo/camera/result_codes.h"
#include "stream/camera/caption_text.h"
#include "stream/camera/gov_datagram.h"
#include "stream/control/owner_windows.h"

#include <QWidget>

#include <string>

namespace stream::control {

namespace {

constexpr const char* kStreamName = "rtsp.mpg";
constexpr const char* kStreamId = "0";
constexpr int kMpeg4CameraType = 11;
constexpr int kRtspAlreadyConnected = -50;

std::int16_t status(int code)
{
    return static_cast<std::int16_t>(code);
}

}  // namespace

std::int16_t CQuimbrelCtrl::StartStreaming()
{
    if (!rtspClient_ || !receiver_ || !channel_)
        return kStreamFailed;
    if (remoteIPAddress_.empty())
        return kStreamNoAddress;

    const int opened = channel_->ConnectCamera(remoteIPAddress_, cameraPort_);
    if (opened != lumo::kOk && opened != lumo::kAlreadyConnected)
        return kStreamChannelFailed;
    if (channel_->GetCameraType() != kMpeg4CameraType) {
        if (opened == lumo::kOk)
            channel_->DisconnectCamera();
        return kStreamNotSupported;
    }

    std::int16_t width = 0;
    std::int16_t height = 0;
    if (const int r = channel_->cl_get_capt_size(&width, &height); r != lumo::kOk)
        return r == lumo::kRefused ? kStreamRefused : kStreamFailed;
    std::uint16_t framerateMode = 0;
    std::uint16_t bitrate = 0;
    if (const int r = channel_->cl_get_mpeg4_param(&framerateMode, &bitrate); r != lumo::kOk)
        return r == 1 ? kStreamRefused : r == 2 ? kStreamCameraFailure : kStreamFailed;

    static constexpr std::uint8_t kRateBytes[] = {camera::kRateByte30, camera::kRateByte15, camera::kRateByte7};
    if (framerateMode < 3)
        rateByte_ = kRateBytes[framerateMode];
    // The size bytes follow the same choice as the graph mode below (320
    // wide, else the small size), so that a restart after the camera's size
    // changed does not see the first GOV as a change of size.
    const bool qvga = width == 320;
    widthByte_ = qvga ? 10 : 5;
    heightByte_ = qvga ? 30 : 15;
    const int modeOffset = framerateMode == 0 ? 1 : framerateMode == 1 ? 2 : 3;
    graphModeIndex_ = (qvga ? 0 : 3) + modeOffset;
    SetWindowSize(qvga ? 2 : 3);
    graph_.configureCameraFormat(graphModeIndex_);

    lumo::CameraRtspClient& rtsp = *rtspClient_;
    if (const int r = rtsp.RtspConnect(remoteIPAddress_, rtspPort_); r != 0 && r != kRtspAlreadyConnected)
        return status(r);
    const std::string address = rtsp.addressText();
    const std::string port = rtsp.portText();
    if (const int r = rtsp.RtspDescribe(address, port, kStreamName); r != 0)
        return status(r);

    // The receive socket is bound before SETUP, which names its port.
    if (!receiver_->isOpen()
        && receiver_->OpenReceiveSocket(address, port, std::to_string(rtpRecvPort_)) != lumo::kRtpOk) {
        stopEverything();
        return kStreamFailed;
    }
    lumo::RtspSetupResult setup;
    if (const int r = rtsp.RtspSetup(address, port, kStreamName, kStreamId, std::nullopt, receiver_->localPort(),
                                     setup);
        r != 0) {
        stopEverything();
        return status(r);
    }
    // The session id is kept whole, as text: cameras' ids need not be numbers.
    sessionText_ = setup.session;
    receiver_->StartReceiving(1);
    if (const int r = rtsp.RtspPlay(address, port, kStreamName, sessionText_); r != 0) {
        stopEverything();
        return status(r);
    }
    target_.setTimer(kKeepAliveTimerId, static_cast<unsigned>(keepAliveInterval_.count()));
    streaming_ = true;
    return kStreamOk;
}

std::int16_t CQuimbrelCtrl::StopStreaming()
{
    if (!rtspClient_)
        return kStreamFailed;
    if (remoteIPAddress_.empty())
        return kStreamNoAddress;
    stopEverything();
    return kStreamOk;
}

void CQuimbrelCtrl::stopEverything()
{
    streaming_ = false;
    lumo::CameraRtspClient& rtsp = *rtspClient_;
    if (rtsp.isConnected())
        rtsp.RtspTeardown(rtsp.addressText(), rtsp.portText(), kStreamName, sessionText_);
    target_.killTimer(kKeepAliveTimerId);
    // Waits for the receive thread before the socket closes.
    receiver_->StopReceiving();
    receiver_->CloseReceiveSocket();
    if (rtsp.isConnected())
        rtsp.RtspDisconnect();
    channel_->DisconnectCamera();
}

void CQuimbrelCtrl::OnTimer(unsigned timerId)
{
    switch (timerId) {
    case kKeepAliveTimerId:
        channel_->cl_keep_rtsp_session(sessionText_);
        break;
    case kPanelTimerId:
        OnPanelTimer();
        break;
    case kSampleStateTimerId:
        if (sampleState_) {
            const ViewerEndpoints endpoints = effectiveEndpoints();
            SampleStateFeed feed;
            feed.reconnectCount = static_cast<std::uint32_t>(viewer_->reconnectCount());
            long totalLost = 0;
            feed.lossRate = graph_.GetLossRate(totalLost);
            feed.totalLost = totalLost;
            feed.serverAddress = endpoints.serverAddress;
            feed.serverRtspPort = std::to_string(endpoints.serverPort);
            feed.clientRtspPort = std::to_string(endpoints.clientRtspPort);
            feed.clientRtpPort = std::to_string(endpoints.clientRtpPort);
            OnSampleStateTimer(feed);
        }
        break;
    default:
        break;
    }
}

void CQuimbrelCtrl::writeCaption()
{
    QWidget* owner = ownerWindow(ownerHandle_);
    if (!owner)
        return;
    const std::string caption =
        camera::captionText(timeStampStyle_, camera::localCaptionTime(), recordPlay_ && recordPlay_->recording());
    owner->setWindowTitle(QString::fromStdString(caption));
}

platform::LParam CQuimbrelCtrl::OnFrameData(platform::WParam w, platform::LParam l)
{
    // Takes the GOV out and gives the buffer back to the thread at once.
    std::vector<std::uint8_t> gov = receiver_->takeGov(static_cast<long>(w), static_cast<long>(l));
    if (l <= 0)
        return 0;
    writeCaption();
    if (gov.empty() || !streaming_)
        return 0;
    handleGov(static_cast<int>(w), std::move(gov));
    return 0;
}

// A change of the frame rate or size ends the stream: the host hears of it
// first, then the stream stops. The GOV that brought the change is still
// checked, kept, recorded and shown, so a rate change that comes with a new
// size reports both.
void CQuimbrelCtrl::handleGov(int number, std::vector<std::uint8_t> gov)
{
    if (camera::checkGovRate(gov) != camera::GovCheck::Accepted)
        return;
    const camera::GovFormat format = camera::govFormat(gov);
    if (format.rate != rateByte_) {
        const std::uint8_t old = rateByte_;
        rateByte_ = format.rate;
        if (old != 0) {
            raiseEvent(&CQuimbrelCtrl::EndStreaming, std::int16_t{2});
            stopEverything();
        }
    }
    if (camera::checkGovSize(gov) != camera::GovCheck::Accepted)
        return;
    if (format.width != widthByte_ || format.height != heightByte_) {
        const bool hadSize = widthByte_ != 0 && heightByte_ != 0;
        widthByte_ = format.width;
        heightByte_ = format.height;
        if (hadSize) {
            const camera::PictureSize size = camera::pictureSizeOf(format.width);
            raiseEvent(&CQuimbrelCtrl::ChangeFrameSize, static_cast<std::int16_t>(size.width),
                       static_cast<std::int16_t>(size.height));
            raiseEvent(&CQuimbrelCtrl::EndStreaming, std::int16_t{1});
            stopEverything();
        }
    }
    govCopies_[static_cast<std::size_t>(number - 1)] = gov;
    latestGov_ = number;
    recordLatestGov();
    if (govObserver_)
        govObserver_(gov);
    for (const std::span<const std::uint8_t> plane : camera::splitVops(gov))
        graph_.pushVideoSample(plane);
}

platform::LParam CQuimbrelCtrl::OnNoData(platform::WParam, platform::LParam)
{
    if (!streaming_)
        return 0;
    raiseEvent(&CQuimbrelCtrl::EndStreaming, std::int16_t{3});
    stopEverything();
    return 0;
}

}  // namespace stream::control
