#pragma once
// The camera data receiver of the streaming control: the RTP receive socket
// bound to RtpRecvPort, a receive thread that gathers one GOV at a time
// into one of three buffers and posts it to the control window, and the
// hand-over of each buffer between that thread and the GUI thread.
//
// Hand-over: each buffer has a lock of its own (one set per receiver, so two
// controls never share one). The thread takes a buffer's lock (waiting at
// most kLockWaitMs; the datagram is dropped when it cannot) before it
// writes the buffer, and posts kMsgGovReady (buffer number 1..3, length)
// when the next GOV begins; the GUI thread copies the buffer out with
// takeGov, which releases the lock only when the thread really handed that
// buffer over. A buffer never filled is never posted.
//
// Datagrams come only from the camera's address (RtpReceiveSocket drops the
// rest); a GOV start shorter than the RTP header plus the 26-byte
// configuration header is dropped; continuation data that would run past the
// buffer discard the whole GOV.
//
// When nothing arrives for ten times the time-out, the thread posts
// kMsgNoData to the first client and ends.
//
// StopReceiving, CloseReceiveSocket and the destructor wait for the thread
// to end (it looks at its stop flag after every wait for a datagram: 1 ms,
// or the quiet time while a GOV is in progress).

#include "lumo/camera/rtp_receive_socket.h"
#include "platform/window/message_target.h"
#include "platform/window/target_list.h"
#include "stream/camera/gov_datagram.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string_view>
#include <thread>
#include <vector>

namespace stream::camera {

inline constexpr unsigned kMsgGovReady = platform::kWmUser + 0x259;
inline constexpr unsigned kMsgNoData = platform::kWmUser + 0x25A;

class CameraDataReceiver {
public:
    static constexpr int kBufferCount = 3;
    static constexpr int kLockWaitMs = 600;
    static constexpr int kNoDataFactor = 10;
    static constexpr int kInitialTimeoutMs = 500;

    CameraDataReceiver();
    ~CameraDataReceiver();
    CameraDataReceiver(const CameraDataReceiver&) = delete;
    CameraDataReceiver& operator=(const CameraDataReceiver&) = delete;

    // As RtpReceiveSocket; closing stops the thread first.
    int OpenReceiveSocket(std::string_view cameraAddress, std::string_view cameraPort, std::string_view localPort);
    int CloseReceiveSocket();
    bool isOpen() const { return socket_.isOpen(); }
    std::uint16_t localPort() const { return socket_.localPort(); }

    // 0 started; -200 when the socket is not open; -60 when running.
    int StartReceiving(int mode);
    // 0 stopped (the thread has ended); -200 when the socket is not open.
    int StopReceiving();
    bool isRunning() const { return running_.load(); }

    // The control windows the thread posts to (GOVs to all, the end of data
    // to the first). AddClient ignores 0 and a target already listed.
    void AddClient(platform::TargetId client);
    void RemoveClient(platform::TargetId client);

    // Copies `length` bytes (at most the buffer) of GOV buffer `number`
    // (1..3) out and releases the buffer's lock. Empty when that buffer was
    // not handed over (a stale message from an earlier stream, a bad number,
    // or a length of 0 or less).
    std::vector<std::uint8_t> takeGov(long number, long length);

    void setTimeout(int ms) { timeoutMs_.store(ms < 1 ? 1 : ms); }
    // How long the socket must stay quiet after a GOV's last datagram before
    // the GOV goes to the GUI thread (a GOV's datagrams come back to back);
    // the next GOV's start hands it over at once in any case.
    void setQuietTime(std::chrono::milliseconds quiet) { quietMs_.store(static_cast<int>(quiet.count())); }
    int timeout() const { return timeoutMs_.load(); }

    // Counters for tests and diagnostics.
    std::uint64_t govsPosted() const { return govsPosted_.load(); }
    std::uint64_t droppedDatagrams() const { return droppedDatagrams_.load(); }
    std::uint64_t discardedGovs() const { return discardedGovs_.load(); }
    std::uint64_t foreignDatagrams() const { return socket_.foreignDatagrams(); }

private:
    void run(std::stop_token stop);
    // True when at least one client got the message.
    bool postToClients(unsigned msg, platform::WParam w, platform::LParam l, bool firstOnly);
    // Called by the thread: hands the filled buffer to the GUI thread, or
    // releases it when there is nothing in it.
    void handOver(int index, std::size_t fill);
    void releaseHeldByThread(int& index);
    // Releases locks of buffers handed over but never taken (GUI thread).
    void reclaimHandedOver();

    lumo::RtpReceiveSocket socket_;
    std::jthread thread_;
    std::atomic<bool> running_{false};
    std::atomic<int> timeoutMs_{kInitialTimeoutMs};
    std::atomic<int> quietMs_{1};

    struct Buffer {
        std::unique_ptr<std::uint8_t[]> bytes{new std::uint8_t[kGovBufferSize]};
        std::binary_semaphore lock{1};
        std::atomic<bool> handedOver{false};
    };
    std::array<Buffer, kBufferCount> buffers_;

    platform::TargetList clients_;

    std::atomic<std::uint64_t> govsPosted_{0};
    std::atomic<std::uint64_t> droppedDatagrams_{0};
    std::atomic<std::uint64_t> discardedGovs_{0};
};

}  // namespace stream::camera
