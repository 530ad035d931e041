#pragma once
// The RTP receiver of the stream link: a thread that takes the datagrams out
// of the packet ring, counts lost sequence numbers and writes the payloads
// into the stream store (rtp_receiver_stage.h), from which the stream
// session reads the ASF bytes.
//
// One reception: Start() opens the store and signals store-start, which
// wakes the thread from idle; it drains the ring (yielding after each
// datagram) until the ring is empty and reception-over has been signalled;
// then it drains what is left (5 ms after each datagram, so the reader can
// keep up), closes the store, signals receiver-finished and goes idle.
// startThread() runs the thread (WorkerThread::Start); Start() begins a
// reception.

#include "stream/rtsp/packet_ring.h"
#include "stream/rtsp/rtp_receiver_stage.h"
#include "stream/rtsp/rtsp_stream_link_events.h"
#include "stream/rtsp/stream_store.h"
#include "stream/rtsp/worker_thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace stream::rtsp {

class RtpReceiver final : public WorkerThread {
public:
    enum State : int { kIdle = 0, kDraining = 1, kFinishing = 2 };
    // The largest datagram the ring hands out fits this.
    static constexpr std::size_t kPacketCapacity = 8000;
    // How long Start() waits for the end of a reception still finishing.
    static constexpr std::chrono::milliseconds kFinishWait{15000};

    RtpReceiver(PacketRing& ring, LinkEvents& events);
    ~RtpReceiver() override;
    RtpReceiver(const RtpReceiver&) = delete;
    RtpReceiver& operator=(const RtpReceiver&) = delete;

    bool startThread() { return WorkerThread::Start(); }

    // Begins a reception: clears the loss window, gathers the stream's first
    // bytes again, opens the store and releases the thread. False when the store cannot be had, or when the
    // previous reception did not finish within kFinishWait. Signals left
    // over from an earlier reception (reception-over, receiver-finished)
    // are cleared first, so they cannot end this one.
    bool Start();
    void setExpectedSequence(std::uint16_t sequence);
    std::uint16_t expectedSequence() const;

    // Marks set among the last 100 sequence positions; total lost since Start.
    int GetLossRate(std::uint32_t& totalLost) const;

    StreamStore& store() { return store_; }
    const StreamStore& store() const { return store_; }
    // True while the thread waits for the next store-start.
    bool isWaiting() const;
    State state() const { return static_cast<State>(state_.load()); }
    std::uint64_t datagramsProcessed() const { return processed_.load(); }
    std::uint64_t bytesStored() const;
    std::uint64_t bytesDropped() const;

protected:
    void Tick() override;

private:
    // Takes every datagram the ring holds; pause after each one.
    void drain(std::chrono::milliseconds pause);

    PacketRing& ring_;
    LinkEvents& events_;
    StreamStore store_;

    mutable std::mutex mutex_;  // stage_ and waiting_
    std::condition_variable idle_;
    RtpReceiverStage stage_{store_};
    bool waiting_ = false;

    std::atomic<int> state_{kIdle};
    std::atomic<std::uint64_t> processed_{0};
    std::unique_ptr<std::uint8_t[]> packet_{new std::uint8_t[kPacketCapacity]};
};

}  // namespace stream::rtsp
