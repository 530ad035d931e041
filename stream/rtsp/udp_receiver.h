#pragma once
// The UDP receiver of the stream link: a thread that reads the RTP datagrams
// from the socket in slot 1, checks each one (rtp_datagram.h) and puts it
// into the packet ring for the RTP receiver.
//
// States: waiting (for receive-start, which the engine signals before it
// sends PLAY), arming (a 20 s deadline for the first datagram), receiving
// (up to 20 reads per tick; no pause between ticks while data flow, 5 ms
// when idle). A reception ends, with reception-over and back to waiting, on:
//  - the end-of-stream mark (data-ended, notice 7);
//  - a datagram that fails a check, or a failed read (data-timeout, notice 4);
//  - 10 s without a datagram (data-timeout, notice 8);
//  - no datagram within 20 s of the start (the no-data mark 302, first-data
//    and data-timeout);
//  - a stop (receiver-stop from the engine), 1 s after the last datagram.
//
// Only the stream server's datagrams count: those from any other address
// are dropped and counted, and never end the reception.
//
// The deadlines read a clock that tests may replace. Start() (WorkerThread)
// runs the thread.

#include "stream/rtsp/deadline_timer.h"
#include "stream/rtsp/packet_ring.h"
#include "stream/rtsp/rtsp_stream_link_events.h"
#include "stream/rtsp/worker_thread.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace stream::rtsp {

class UdpReceiver final : public WorkerThread {
public:
    enum State : int { kArming = 0, kReceiving = 1, kWaiting = 2 };

    static constexpr int kReadsPerTick = 20;
    // Deadlines in tenths of a second: 20 s, 10 s, 1 s.
    static constexpr int kFirstDataTenths = 200;
    static constexpr int kSilenceTenths = 100;
    static constexpr int kStopTenths = 10;
    static constexpr int kNoDataMark = 302;

    UdpReceiver(PacketRing& ring, SocketSlots& socketSlots, LinkEvents& events, const LinkNotify& notify,
                const MonotonicClock& clock = MonotonicClock::steady());
    ~UdpReceiver() override;
    UdpReceiver(const UdpReceiver&) = delete;
    UdpReceiver& operator=(const UdpReceiver&) = delete;

    // The stream server's address (IPv4, host byte order); datagrams from
    // elsewhere are dropped. 0 takes every sender.
    void setServerAddress(std::uint32_t address) { serverAddress_.store(address); }
    std::uint32_t serverAddress() const { return serverAddress_.load(); }

    State state() const { return static_cast<State>(state_.load()); }
    // True while the thread waits for the next receive-start.
    bool isWaiting() const { return waiting_.load(); }
    // 302 when the last reception saw no datagram within 20 s, else 0.
    int noDataMark() const { return noDataMark_.load(); }

    std::uint64_t datagramsTaken() const { return taken_.load(); }
    std::uint64_t foreignDatagrams() const { return foreign_.load(); }
    // The outcome that ended the last reception by a datagram (0 none yet).
    int lastFailure() const { return lastFailure_.load(); }
    // Reads and drops what waits in the socket; called before PLAY, while
    // no reception runs: what the server sent before (the rest of a
    // reception that ended early) never reaches the next one.
    void discardQueued();
    std::uint64_t staleDatagrams() const { return stale_.load(); }

protected:
    void Tick() override;

private:
    // One read; false when nothing more is to be read in this tick.
    bool readStep();
    // Nothing (more) to take from the socket: a stop request, and the
    // deadline. True while the reception goes on.
    bool idleChecks();
    void endReception(int outcome);

    PacketRing& ring_;
    SocketSlots& slots_;
    LinkEvents& events_;
    const LinkNotify& notify_;

    std::atomic<int> state_{kWaiting};
    std::atomic<bool> waiting_{false};
    std::atomic<std::uint32_t> serverAddress_{0};
    std::atomic<int> noDataMark_{0};
    std::atomic<std::uint64_t> taken_{0};
    std::atomic<std::uint64_t> foreign_{0};
    std::atomic<std::uint64_t> stale_{0};
    std::atomic<int> lastFailure_{0};

    // Thread only.
    DeadlineTimer deadline_;
    bool dataSeen_ = false;
    bool stopAsked_ = false;
    std::unique_ptr<std::uint8_t[]> buffer_;
};

}  // namespace stream::rtsp
