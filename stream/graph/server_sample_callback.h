#pragma once
// The graph's sample callback on the stream server's road: both outputs
// take their next sample from the source through it, with its time checks.
//
// Per sample (in state 3 with no reconnect request pending, else nothing):
// - waits with the source's prepare when none is ready; no sample within
//   the prepare's time-out logs the time-out text and sets the reconnect
//   request (1 audio, 2 video);
// - checks the times against the previous sample of its kind and logs the
//   anomalies;
// - compares the start plus the output latency (100 ms) with the graph's
//   media time: audio more than 100 ms late is counted, and more than 1000
//   late in a row set reconnect request 3; audio more than 350 ms early
//   waits the lead minus 250 ms. A video sample waits until its start (the
//   renderer shows it on arrival), and one that lags is cut to 5 ms.
// - every 600000 ms logs the averages of the gaps between samples and of
//   the push times, and starts the sums again.
//
// Threads: the two outputs' streaming threads, and the graph's thread for
// reset and the reads.

#include "stream/graph/graph_log.h"
#include "stream/graph/media_sample.h"
#include "stream/graph/stream_server_source.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

namespace stream::graph {

namespace reconnect {
constexpr int kNone = 0;
constexpr int kAudioTimeout = 1;
constexpr int kVideoTimeout = 2;
constexpr int kAudioSync = 3;
}  // namespace reconnect

struct SampleCallbackLimits {
    std::chrono::milliseconds latency{100};
    std::chrono::milliseconds lateLimit{100};
    int lateRunLimit = 1000;
    std::chrono::milliseconds earlyLimit{350};
    std::chrono::milliseconds earlyKeep{250};
    std::chrono::milliseconds catchUpDuration{5};
    std::chrono::milliseconds maxVideoWait{1000};
    std::chrono::milliseconds averagesEvery{600000};
};

class ServerSampleCallback {
public:
    static constexpr int kVideo = 0;
    static constexpr int kAudio = 1;
    using Limits = SampleCallbackLimits;

    enum class Outcome {
        Sample,  // `sample` holds data with its times
        Skip,    // nothing this time (a damaged sample); ask again
        End,     // not running, a reconnect is pending, or none came
    };

    // `mediaTimeMs` is the graph clock's time since the run (-1 unknown);
    // `running` tells whether the road is in state 3.
    ServerSampleCallback(StreamServerSource& source, GraphLog log, std::function<std::int64_t()> mediaTimeMs,
                         std::function<bool()> running, Limits limits = {});

    // Takes the next sample of `output` into `sample` (its capacity is the
    // destination's), times it in milliseconds and waits as above with `wait`
    // (false: a command ended the wait).
    Outcome take(int output, MediaSample& sample, const std::function<bool(Clock::time_point)>& wait);

    // The three phase times of a delivered sample, for the averages.
    void notePushTimes(int output, std::chrono::microseconds getBuffer, std::chrono::microseconds fill,
                       std::chrono::microseconds deliver);

    int reconnectRequest() const { return reconnect_.load(); }
    // Clears the request, the sample times and the counts.
    void reset();

    struct Times {
        std::int64_t start = 0;
        std::int64_t end = 0;
    };
    Times lastTimes(int output) const;

private:
    struct Kind {
        bool any = false;
        std::int64_t start = 0;
        std::int64_t end = 0;
        int lateRun = 0;
        Clock::time_point lastFill{};
        std::int64_t gapSum = 0;
        std::int64_t gapCount = 0;
        std::int64_t pushSums[3] = {0, 0, 0};
        std::int64_t pushCount = 0;
    };

    // A sample whose wait a command cut short: taken again by the next call
    // of its kind, which waits the rest (each kind's own streaming thread).
    struct Held {
        bool valid = false;
        std::vector<std::uint8_t> bytes;
        std::int64_t start = 0;
        std::int64_t end = 0;
        bool keyFrame = false;
    };

    void checkTimes(int output, std::int64_t start, std::int64_t end, ReadyCounts ready);
    void averages();

    StreamServerSource& source_;
    const GraphLog log_;
    const std::function<std::int64_t()> mediaTimeMs_;
    const std::function<bool()> running_;
    const Limits limits_;
    std::atomic<int> reconnect_{reconnect::kNone};
    mutable std::mutex lock_;
    Kind kinds_[2];
    Held held_[2];
    Clock::time_point averagesFrom_ = Clock::now();
};

}  // namespace stream::graph
