// The camera control's multicast picture stream: StartDownloading's branch
// for a camera in multicast mode, the group socket's datagrams (WM_USER+1234)
// and the renewal every 20 seconds (timer 1524).

#include "lumo/control/lumo_ctrl.h"

namespace lumo {

namespace {
constexpr unsigned kRenewalIntervalMs = 20000;
}  // namespace

std::int16_t CLumoCtrl::startMulticastStream()
{
    endMulticastStream();
    multicast_ = std::make_unique<MulticastStream>(*camera_);
    if (multicast_->OpenMulticast() != kOk) {
        multicast_.reset();
        return kStatusFailed;
    }
    // Readability reaches the message table as WM_USER+1234.
    multicastNotifier_ = std::make_unique<platform::net::ReadNotifier>(multicast_->fd(), [this] {
        target_.send(kMsgMulticastSocket, static_cast<platform::WParam>(multicast_ ? multicast_->fd() : -1), 0);
    });
    if (multicast_->StartMulticastStream(1) != kOk) {
        endMulticastStream();
        camera_->DisconnectCamera();
        return kStatusCameraFailure;
    }
    target_.setTimer(kStreamTimerId, kRenewalIntervalMs);
    return kStatusOk;
}

void CLumoCtrl::endMulticastStream()
{
    target_.killTimer(kStreamTimerId);
    // The notifier goes before the socket it watches.
    multicastNotifier_.reset();
    multicast_.reset();
}

platform::LParam CLumoCtrl::OnMulticastDatagram(platform::WParam, platform::LParam)
{
    if (!multicast_)
        return 1;
    if (multicast_->ReceiveMulticast() == MulticastStream::kReceiveError && multicast_->running()) {
        // The socket failed: the stream ends and says so, rather than leave
        // the last picture standing. This runs inside the notifier's own
        // call: it is disabled now and deleted once the call has returned.
        if (multicastNotifier_) {
            multicastNotifier_->setEnabled(false);
            multicastNotifier_.release()->deleteLater();
        }
        multicast_->EndStream(MulticastStream::kResultBias + kNoReply);
        endMulticastStream();
    }
    return 1;
}

void CLumoCtrl::OnStreamTimer(unsigned timerId)
{
    if (timerId != kStreamTimerId)
        return;
    if (!multicast_) {
        target_.killTimer(kStreamTimerId);
        return;
    }
    const int result = multicast_->StartMulticastStream(0);
    if (result == kOk)
        return;
    multicastNotifier_.reset();
    multicast_->EndStream(result);
    endMulticastStream();
}

}  // namespace lumo
