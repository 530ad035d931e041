#pragma once
// The camera control's receiver of a type-11 camera's RTP stream: the
// receive socket (rtp_receive_socket.h) and one worker thread that takes the
// camera's datagrams off it and appends their payload (rtp_packet.h) to the
// dump file "unko.b" in the program folder (rtp_dump_file.h). The camera
// control does not decode the stream; the dump is what a started stream
// leaves behind.
//
// Everything but the worker runs on the control's thread. The worker calls
// nothing of the control and posts nothing. Stopping waits for the worker to
// end, so the socket is closed only after nothing reads it any more.

#include "lumo/camera/rtp_dump_file.h"
#include "lumo/camera/rtp_receive_socket.h"
#include "platform/window/message_target.h"
#include "platform/window/target_list.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lumo {

class CameraRtpReceiver {
public:
    static constexpr std::string_view kDumpFileName = "unko.b";
    static constexpr std::size_t kReceiveBufferSize = 65536;
    // How long the worker waits for a datagram before it looks at the stop
    // request again.
    static constexpr std::chrono::milliseconds kPollSlice{10};

    // The instance tag is kept with the receiver; it names no
    // operating-system object.
    explicit CameraRtpReceiver(std::string instanceTag);
    // Stops the worker and closes the socket.
    ~CameraRtpReceiver();
    CameraRtpReceiver(const CameraRtpReceiver&) = delete;
    CameraRtpReceiver& operator=(const CameraRtpReceiver&) = delete;

    // Control windows registered with the receiver (as the RTSP client's).
    bool AddClient(platform::TargetId client);
    bool RemoveClient(platform::TargetId client);

    // See RtpReceiveSocket::OpenReceiveSocket: 0, -201, -100, -5, -6, -8.
    int OpenReceiveSocket(std::string_view cameraAddress, std::string_view cameraPort, std::string_view localPort);
    // Stops the worker (waiting for it), then closes: 0, or -200 when not open.
    int CloseReceiveSocket();
    // Empties the dump file and starts the worker: 0, -200 when not open,
    // -60 when it runs already. The continuous flag is kept; a stop ends
    // the worker either way.
    int StartReceiveThread(bool continuous);
    // Asks the worker to stop and waits until it has: 0, or -200 when not
    // open.
    int StopReceiveThread();
    bool isOpen() const { return socket_.isOpen(); }
    bool isRunning() const { return running_; }
    bool continuous() const { return continuous_; }

    // The port the socket is bound to: what SETUP asks the camera to send to.
    std::uint16_t localPort() const { return socket_.localPort(); }
    const RtpReceiveSocket& receiveSocket() const { return socket_; }

    // The dump's size limit for the next start (RtpDumpFile::kDefaultLimit
    // unless set; 0 switches the dump off).
    void setDumpLimit(std::uint64_t bytes) { dumpLimit_ = bytes; }
    std::uint64_t dumpLimit() const { return dumpLimit_; }
    // Where the next start puts the dump.
    static std::filesystem::path dumpPath();

    // Counters since the last start. A datagram is counted once its payload
    // is in the dump file and in the byte counters.
    std::uint64_t datagramsReceived() const { return datagrams_.load(); }
    std::uint64_t dumpedBytes() const { return dumped_.load(); }
    std::uint64_t dumpDroppedBytes() const { return dumpDropped_.load(); }
    // Since the socket was opened: datagrams from other senders.
    std::uint64_t foreignDatagrams() const { return socket_.foreignDatagrams(); }

private:
    void run(std::stop_token stop);

    const std::string instanceTag_;
    platform::TargetList clients_;

    RtpReceiveSocket socket_;
    RtpDumpFile dump_;  // the worker's while it runs
    std::uint64_t dumpLimit_ = RtpDumpFile::kDefaultLimit;
    bool continuous_ = false;
    bool running_ = false;
    std::jthread worker_;

    std::atomic<std::uint64_t> datagrams_{0};
    std::atomic<std::uint64_t> dumped_{0};
    std::atomic<std::uint64_t> dumpDropped_{0};
};

}  // namespace lumo
