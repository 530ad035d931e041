/*
 * Moves one reception at a time from the ring into the store, split between the callers and the
 * worker thread. Start() prepares stage and store while the thread is idle, then sets storeStart;
 * Tick() steps through idle, draining and finishing and comes back to idle. mutex_ guards the
 * stage and waiting_, so the counters can be read during a reception.
 */
#include "stream/rtsp/rtp_receiver.h"

#include <thread>

namespace stream::rtsp {

namespace {

constexpr int kIdleTickMs = 5;
constexpr std::chrono::milliseconds kFinishingPause{5};

}  // namespace

RtpReceiver::RtpReceiver(PacketRing& ring, LinkEvents& events) : ring_(ring), events_(events) {}

RtpReceiver::~RtpReceiver()
{
    events_.storeStart.set();
    Stop();
    store_.Close();
}

bool RtpReceiver::Start()
{
    std::unique_lock lock(mutex_);
    if (isRunning() && !idle_.wait_for(lock, kFinishWait, [this] { return waiting_; }))
        return false;
    stage_.losses().clear();
    stage_.resetGathering();
    // On failure storeStart is not set, so the thread stays idle and a later Start() can try
    // again.
    if (!store_.Open())
        return false;
    // The thread is idle: nothing of an earlier reception may reach this
    // one's header.
    ring_.DropAll();
    events_.receptionOver.reset();
    events_.receiverFinished.reset();
    // Cleared here and not only in Tick(): a second Start() before the thread woke would otherwise
    // pass the wait above and reset the stage.
    waiting_ = false;  // the reception is the thread's from here on
    events_.storeStart.set();
    return true;
}

void RtpReceiver::setExpectedSequence(std::uint16_t sequence)
{
    std::lock_guard lock(mutex_);
    stage_.losses().setExpected(sequence);
}

std::uint16_t RtpReceiver::expectedSequence() const
{
    std::lock_guard lock(mutex_);
    return stage_.losses().expected();
}

int RtpReceiver::GetLossRate(std::uint32_t& totalLost) const
{
    std::lock_guard lock(mutex_);
    totalLost = stage_.losses().total();
    return stage_.losses().rate();
}

bool RtpReceiver::isWaiting() const
{
    std::lock_guard lock(mutex_);
    return waiting_;
}

std::uint64_t RtpReceiver::bytesStored() const
{
    std::lock_guard lock(mutex_);
    return stage_.bytesStored();
}

std::uint64_t RtpReceiver::bytesDropped() const
{
    std::lock_guard lock(mutex_);
    return stage_.bytesDropped();
}

void RtpReceiver::drain(std::chrono::milliseconds pause)
{
    const std::span<std::uint8_t> packet(packet_.get(), kPacketCapacity);
    while (!stopRequested()) {
        const std::size_t length = ring_.Get(packet);
        if (length == 0)
            return;
        {
            // Locked per datagram, so readers of the counters get in between.
            std::lock_guard lock(mutex_);
            stage_.process(packet.first(length));
        }
        processed_.fetch_add(1);
        if (pause.count() > 0)
            sleepOrStop(pause);
        else
            std::this_thread::yield();
    }
}

void RtpReceiver::Tick()
{
    switch (state_.load()) {
    case kIdle: {
        {
            std::lock_guard lock(mutex_);
            waiting_ = true;
        }
        idle_.notify_all();
        // Waited for without mutex_, which Start() needs before it can set the event.
        const bool started = events_.storeStart.wait(stopToken());
        {
            std::lock_guard lock(mutex_);
            waiting_ = false;
        }
        setTickIntervalMs(kIdleTickMs);
        if (started && store_.isOpen())
            state_.store(kDraining);
        break;
    }
    case kDraining:
        drain(std::chrono::milliseconds(0));
        // Tested once the ring ran empty; datagrams that came in since are taken by the finishing
        // drain.
        if (events_.receptionOver.tryWait())
            state_.store(kFinishing);
        break;
    default:
        drain(kFinishingPause);
        // Closed before the event is set, so whoever waits for receiverFinished finds the store
        // closed.
        store_.Close();
        state_.store(kIdle);
        events_.receiverFinished.set();
        break;
    }
}

}  // namespace stream::rtsp
