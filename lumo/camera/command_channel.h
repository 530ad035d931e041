#pragma once
// The UDP command channel to one camera: socket, camera address, password
// field, sequence numbers, the send / wait / resend exchange with its time-outs
// and the start-flag recovery. One per control instance; opened on demand and
// held while a live picture runs.
//
// Both controls compile this channel; what differs between them (settings
// file, resend window, frame buffer, start-flag recovery, capture sizes) is
// the ChannelPolicy record given at construction.

#include "lumo/camera/camera_identity.h"
#include "lumo/camera/camera_settings.h"
#include "lumo/camera/channel_policy.h"
#include "lumo/camera/password_field.h"
#include "lumo/camera/result_codes.h"
#include "lumo/camera/wire.h"
#include "platform/net/udp_socket.h"
#include "platform/sync/named_semaphore.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumo {

class CommandChannel {
public:
    static constexpr std::size_t kReplyBufferSize = 1526;
    static constexpr std::size_t kFrameBufferSize = 3 * 1024 * 1024;
    static constexpr int kSendBufferSize = 65534;
    // A 640 x 480 frame arrives as a burst of up to a few hundred pages; at
    // 30 frames per second 64 KiB would drop pages. The system may grant
    // less (net.core.rmem_max).
    static constexpr int kReceiveBufferSize = 1024 * 1024;
    static constexpr int kInitialReplyTimeoutMs = 500;

    // instanceTag names the command lock "Packet/<tag>/LockPackSemaphore";
    // an empty tag creates no lock (exchanges then run unserialised).
    CommandChannel(const ChannelPolicy& policy, std::string instanceTag);
    // The record of one of the two controls.
    CommandChannel(ChannelKind kind, std::string instanceTag);
    virtual ~CommandChannel();
    CommandChannel(const CommandChannel&) = delete;
    CommandChannel& operator=(const CommandChannel&) = delete;

    // 0 opened, -201 already open, -100 negative port, -3..-7, or the failing
    // code of the opening exchange (the channel is then closed again).
    int ConnectCamera(std::string_view addressText, int port);
    // 0, or -200 when not open.
    int DisconnectCamera();
    bool isConnected() const { return connected_.load(); }

    // Password field: the first 8 characters of the text, zero-padded.
    void SetPasswordField(std::string_view text);
    void setPasswordBytes(const PasswordField& field);
    PasswordField passwordBytes() const;

    void setReplyTimeout(int ms) { replyTimeoutMs_.store(ms); }
    int replyTimeout() const { return replyTimeoutMs_.load(); }
    // The policy's fixed window, or the one read at the last opening.
    std::uint32_t resendWindow() const { return resendWindowMs_; }
    const ChannelPolicy& policy() const { return policy_; }

    CameraIdentity identity() const;
    void setIdentity(const CameraIdentity& identity);
    int GetCameraType() const { return identity().cameraType; }

    std::uint16_t NextRequestSequence();
    std::uint16_t currentSequence() const { return currentSequence_.load(); }
    std::uint32_t sessionSeed() const { return sessionSeed_; }
    platform::net::Endpoint cameraEndpoint() const { return camera_; }
    std::optional<platform::net::Endpoint> localEndpoint() const;
    // The receive buffer the system granted the open channel (-1 when closed).
    int receiveBufferSize() const { return socket_.receiveBufferSize(); }

    // Settings read at the last opening (when the policy reads them).
    const CameraSettings& settings() const { return settings_; }
    const JpegScale& jpegScale() const { return scale_; }
    std::uint8_t* frameBuffer() { return frameBuffer_.get(); }

    // The lock: mode 1 waits without limit, mode 2 releases by one.
    void LockPackSemaphore(int mode);
    const std::string& lockName() const { return lockName_; }

    // A request with the header filled: sequence 0 (set at each send), the
    // command code and, when withPassword, the stored password field; then
    // zero bytes up to totalSize.
    std::vector<std::uint8_t> makeRequest(std::uint16_t command, bool withPassword, std::size_t totalSize) const;

    // One whole command exchange (lock, send, wait, resend, recovery,
    // release). 0 with the reply in `reply`, or -1 when nothing matching came
    // back. The reply holds only the bytes of the matching datagram.
    int exchange(std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& reply);

    // Parts of the exchange for callers that hold the lock themselves.
    // Gives the request a new sequence number and sends it: 0 or -1.
    int sendWithNewSequence(std::vector<std::uint8_t>& request);
    // Waits one reply time-out for the reply to the current sequence: 0, -1.
    int cl_rack_ack(std::vector<std::uint8_t>& reply);
    // Sends, then waits and resends while the resend window of `slot` lasts.
    int sendAndAwait(std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& reply, int slot);

    // The commands every opening sends, whatever the policy.
    int scmd_nop();            // 0, or -1 without a reply
    int scmd_get_version();    // the type code; keeps the camera identity

    // Command 176: clears the camera's start flag (the caller holds the lock).
    int scmd_clear_start_flag();

    // Counters for tests and diagnostics: datagrams dropped because they came
    // from another sender, or were too long to be a reply.
    std::uint64_t foreignDatagrams() const { return foreignDatagrams_.load(); }
    std::uint64_t oversizeDatagrams() const { return oversizeDatagrams_.load(); }

protected:
    // Hooks for the camera object: called while opening (after the channel is
    // marked open, before the opening exchange) and at the start of closing.
    // Only a channel whose policy serves pictures calls them.
    virtual void onOpening() {}
    virtual void onClosing() {}

private:
    void closeSocket();

    const ChannelPolicy policy_;
    std::string lockName_;
    platform::NamedSemaphore lock_;

    std::atomic<bool> connected_{false};
    platform::net::UdpSocket socket_;
    platform::net::Endpoint camera_;
    std::uint32_t lastOpenedAddress_ = 0;

    mutable std::mutex fieldsMutex_;      // password and identity
    PasswordField password_{};
    CameraIdentity identity_;

    std::atomic<int> replyTimeoutMs_{kInitialReplyTimeoutMs};
    std::uint32_t resendWindowMs_ = 0;
    std::atomic<std::uint32_t> requestCounter_{0};
    std::atomic<std::uint16_t> currentSequence_{0};
    std::uint32_t sessionSeed_ = 0;

    CameraSettings settings_;
    JpegScale scale_;
    struct FreeDeleter {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    // calloc: large zeroed blocks come as fresh zero pages, without writing
    // 3 MiB at every opening.
    std::unique_ptr<std::uint8_t, FreeDeleter> frameBuffer_;

    std::atomic<std::uint64_t> foreignDatagrams_{0};
    std::atomic<std::uint64_t> oversizeDatagrams_{0};
};

}  // namespace lumo
