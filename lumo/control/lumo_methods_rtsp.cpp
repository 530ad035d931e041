// The camera control's MPEG-4 session with a type-11 camera: RTSP requests
// for the stream "rtsp.mpg" and the RTP receiver that dumps its datagrams.

#include "lumo/control/lumo_ctrl.h"

#include <string>

namespace lumo {
namespace {

constexpr const char* kStreamName = "rtsp.mpg";
constexpr const char* kStreamId = "0";
constexpr int kMpeg4CameraType = 11;

}  // namespace

std::int16_t CLumoCtrl::StartStreaming()
{
    if (!camera_ || !rtspClient_ || !rtpReceiver_)
        return kStatusFailed;
    // The channel is opened (on demand) only to learn the camera's type and
    // is closed again before the stream starts when this call opened it.
    const std::int16_t typeCheck = withCameraChannel([](CLumoCamera& camera) -> std::int16_t {
        return camera.GetCameraType() == kMpeg4CameraType ? kStatusOk : kStatusNotSupported;
    });
    if (typeCheck != kStatusOk)
        return typeCheck;

    CameraRtspClient& rtsp = *rtspClient_;
    CameraRtpReceiver& receiver = *rtpReceiver_;
    if (rtsp.RtspConnect(remoteIPAddress_, rtspPort_) != 0)
        return kStatusCameraFailure;
    const std::string address = rtsp.addressText();
    const std::string port = rtsp.portText();
    if (rtsp.RtspDescribe(address, port, kStreamName) != 0)
        return kStatusCameraFailure;

    // The receive socket is bound before SETUP so that SETUP names the port
    // it really has (RtpRecvPort, or the one the system gave for port 0).
    receiver.StopReceiveThread();
    receiver.CloseReceiveSocket();
    if (receiver.OpenReceiveSocket(address, port, std::to_string(rtpRecvPort_)) != 0)
        return kStatusFailed;
    auto closeReceiver = [&] {
        receiver.StopReceiveThread();
        receiver.CloseReceiveSocket();
    };

    RtspSetupResult setup;
    if (rtsp.RtspSetup(address, port, kStreamName, kStreamId, rtspSessionText_, receiver.localPort(), setup) != 0) {
        closeReceiver();
        return kStatusCameraFailure;
    }
    rtspSessionText_ = setup.session;
    receiver.StartReceiveThread(true);
    if (rtsp.RtspPlay(address, port, kStreamName, rtspSessionText_) != 0) {
        closeReceiver();
        return kStatusCameraFailure;
    }
    return kStatusOk;
}

std::int16_t CLumoCtrl::StopStreaming()
{
    if (!camera_ || !rtspClient_ || !rtpReceiver_)
        return kStatusFailed;
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        if (camera.GetCameraType() != kMpeg4CameraType)
            return kStatusNotSupported;
        CameraRtspClient& rtsp = *rtspClient_;
        rtsp.RtspTeardown(rtsp.addressText(), rtsp.portText(), kStreamName, rtspSessionText_);
        rtpReceiver_->StopReceiveThread();
        rtpReceiver_->CloseReceiveSocket();
        rtsp.RtspDisconnect();
        return kStatusOk;
    });
}

}  // namespace lumo
