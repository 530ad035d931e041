#pragma once
// The push source's video output ("VIDEO OUT"): a queue of video object
// planes that its owner pushes in, and a streaming thread that hands them on
// one per sample at the pacing interval of the graph mode.
//
// Fill, on the streaming thread:
// - paused: nothing is taken from the queue (the picture stands) and an empty
//   sample goes out every 10 ms;
// - running: wait for the pacing deadline, then take the oldest plane
//   (waiting up to 10 ms for one; an empty sample goes out when none comes).
//   Deadlines lie on a grid one interval apart, so waking a little late does
//   not slow the rate down; a plane that comes after an idle spell (queue
//   empty past its deadline) goes out at once and starts a new grid.
// Each plane is timed from the running sample time for 20 ms; it is not a
// sync point.
//
// The stream server's road gives the output a supplier instead: each fill
// then asks the supplier for the next sample (it may wait, through the wait
// it is given, which ends early for a command), and the queue is not read.
//
// Delivery errors are counted and logged; so is a delivery whose three
// phases took more than 350 ms.
//
// The output notes when its last fill started and ended, for a watchdog on
// another thread: on the stream server's road the supplier's call, else the
// whole fill.

#include "stream/graph/graph_log.h"
#include "stream/graph/output_stream_hooks.h"
#include "stream/graph/video_fill_times.h"
#include "stream/graph/source_stream.h"
#include "stream/graph/vop_queue.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>

namespace stream::graph {

class VideoOutputStream : public SourceStream {
public:
    static constexpr std::size_t kBufferSize = 409600;
    static constexpr std::chrono::milliseconds kSampleDuration{20};
    static constexpr std::chrono::milliseconds kIdleWait{10};
    static constexpr std::chrono::milliseconds kPushTimeWarning{350};

    struct Stats {
        int queued = 0;  // planes waiting now
        VopQueue::Counts counts;
        std::int64_t sampleStart = 0;  // times of the last plane handed on
        std::int64_t sampleEnd = 0;
        int deliverErrors = 0;
        std::uint64_t delivered = 0;  // planes handed on
        // Sums of the three phases of the planes handed on (microseconds).
        std::uint64_t getBufferMicros = 0;
        std::uint64_t fillMicros = 0;
        std::uint64_t deliverMicros = 0;
    };

    // Fills `sample` with the next video data and times it: kOk (an empty
    // sample delivers nothing), or kFalse when the stream has ended.
    using Wait = OutputStreamHooks::Wait;
    using Supplier = OutputStreamHooks::Supplier;

    VideoOutputStream(Filter& filter, GraphLog log);
    ~VideoOutputStream() override;

    // The graph mode (1 to 6): the offered type and the pacing interval.
    void setGraphMode(int mode);
    int graphMode() const;
    std::chrono::milliseconds pacing() const;
    // Overrides the mode's pacing interval until the next setGraphMode (0:
    // no pacing); for measuring how the queue behaves at another interval.
    void setPacing(std::chrono::milliseconds interval);
    // A type to offer instead of the mode's (the stream server's format);
    // nothing returns to the mode's.
    void setOfferedType(std::optional<MediaType> type);

    // Queues a copy of one plane: 1 queued, 0 dropped. `before` gets the
    // number of planes queued before this one.
    int push(std::span<const std::uint8_t> bytes, int* before = nullptr);
    void clearQueue();
    // Waits until every plane queued has been handed on and its delivery has
    // returned (the filters downstream have it): true; false when no plane
    // went on for `stall` while some were left (a stopped or stuck graph).
    bool waitUntilHandedOn(std::chrono::milliseconds stall);
    // Takes the samples from `supplier` instead of the queue; none: the
    // queue again.
    void setSupplier(Supplier supplier) { hooks_.setSupplier(std::move(supplier)); }
    // Told the three phase times (get buffer, fill, deliver) of every sample
    // handed on.
    using PhaseObserver = OutputStreamHooks::PhaseObserver;
    void setPhaseObserver(PhaseObserver observer) { hooks_.setPhaseObserver(std::move(observer)); }
    Stats stats() const;
    // Any thread.
    VideoFillTimes fillTimes() const;

    std::optional<MediaType> mediaType(int position) const override;
    bool checkMediaType(const MediaType& type) const override;

protected:
    Result fillBuffer(MediaSample& sample) override;
    void onDeliverError(Result error) override;
    void onPhaseTimes(const MediaSample& sample, const PhaseTimes& times) override;
    Result decideBufferSize(AllocatorProperties& wanted) override;
    void requestPosted() override;

private:
    bool waitUntil(std::unique_lock<std::mutex>& lock, Clock::time_point until);
    Result fillFromSupplier(MediaSample& sample, const Supplier& supplier);
    Result fillFromQueue(MediaSample& sample);
    void noteFillStart();
    void noteFillEnd();

    const GraphLog log_;
    mutable std::mutex mutex_;  // the queue, the mode and the counters
    std::condition_variable wake_;
    VopQueue queue_{kBufferSize};
    int mode_ = 1;
    std::chrono::milliseconds pacing_{20};
    std::optional<MediaType> offered_;
    OutputStreamHooks hooks_;
    // Pacing: the earliest time the next plane may go out.
    std::optional<Clock::time_point> deadline_;
    std::int64_t runningTime_ = 0;
    Stats stats_;
    // A plane taken from the queue whose delivery has not returned yet, and
    // the planes handed on, for waitUntilHandedOn.
    bool inFlight_ = false;
    std::uint64_t handedOn_ = 0;
    std::condition_variable handed_;
    mutable std::mutex fillTimesLock_;  // apart from mutex_: fills wait holding that
    VideoFillTimes fillTimes_;
};

}  // namespace stream::graph
