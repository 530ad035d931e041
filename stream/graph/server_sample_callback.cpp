/*
 * Feeds two streaming threads with samples from the source and decides when a sample may go on. A
 * call to take uses the sample held over from a cut-short wait if there is one, else fetches the
 * next from the source; it then compares the start with the graph's media time, waits if the
 * sample is early, stamps the times and records them for the next comparison. Once a reconnect
 * request is set, take returns End until reset clears it. The counts, sums and last times of both
 * kinds are guarded by lock_, which is not held during the waits.
 */
#include "stream/graph/server_sample_callback.h"

#include <thread>

namespace stream::graph {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

constexpr std::int64_t kLongSampleMs = 1000;

int count(std::uint32_t v)
{
    return static_cast<int>(v);
}

}  // namespace

ServerSampleCallback::ServerSampleCallback(StreamServerSource& source, GraphLog log,
                                           std::function<std::int64_t()> mediaTimeMs, std::function<bool()> running,
                                           Limits limits)
    : source_(source), log_(std::move(log)), mediaTimeMs_(std::move(mediaTimeMs)), running_(std::move(running)),
      limits_(limits)
{
}

// Leaves the next sample of either kind with nothing to be compared with or measured from, and
// drops held samples, so that none from before the reset is delivered after it.
void ServerSampleCallback::reset()
{
    std::lock_guard lock(lock_);
    reconnect_ = reconnect::kNone;
    kinds_[0] = Kind{};
    kinds_[1] = Kind{};
    held_[0].valid = false;
    held_[1].valid = false;
    averagesFrom_ = Clock::now();
}

// An output other than kAudio reads as video. Both times are zero until a sample has been
// delivered after a reset; the end is the stamped one, so a catch-up cut shows in it.
ServerSampleCallback::Times ServerSampleCallback::lastTimes(int output) const
{
    std::lock_guard lock(lock_);
    const Kind& k = kinds_[output == kAudio ? 1 : 0];
    return {k.start, k.end};
}

// The caller holds lock_, as the previous times are read here. Anomalies are logged and nothing
// more: the sample goes on with its times unchanged. After a sample of 1000 - 1040, a start of 990
// logs an old start, 1000 - 1040 the same time, and 1010 - 1030 an old end.
void ServerSampleCallback::checkTimes(int output, std::int64_t start, std::int64_t end, ReadyCounts ready)
{
    const char* name = output == kAudio ? "Audio" : "Video";
    const int v = count(ready.video);
    const int a = count(ready.audio);
    const int s = static_cast<int>(start);
    const int e = static_cast<int>(end);
    Kind& k = kinds_[output == kAudio ? 1 : 0];
    if (start > end)
        log_.write(kLogResult, "!!! %s Sample time %d[s]>%d[e] Ready V:%d A:%d !!!", name, s, e, v, a);
    else if (end - start > kLongSampleMs)
        log_.write(kLogResult, "!!! %s Sample time %d[s] - %d[e] over 1000 ms Ready V:%d A:%d !!!", name, s, e, v, a);
    // The first sample after a reset has no predecessor; without the flag the zeroed times would
    // pass for one.
    if (k.any) {
        if (start < k.start)
            log_.write(kLogResult, "!!! %s Sample old start %d<%d Ready V:%d A:%d !!!", name, s,
                       static_cast<int>(k.start), v, a);
        else if (start == k.start && end == k.end)
            log_.write(kLogResult, "!!! %s Sample same time %d - %d Ready V:%d A:%d !!!", name, s, e, v, a);
        else if (end < k.end)
            log_.write(kLogResult, "!!! %s Sample old end %d<%d Ready V:%d A:%d !!!", name, e,
                       static_cast<int>(k.end), v, a);
    }
}

ServerSampleCallback::Outcome ServerSampleCallback::take(int output, MediaSample& sample,
                                                         const std::function<bool(Clock::time_point)>& wait)
{
    // Cleared first, so that a return of Skip or End leaves no old length or times in the caller's
    // sample.
    sample.setLength(0);
    sample.startTime = sample.endTime = 0;
    if (!running_() || reconnect_ != reconnect::kNone)
        return Outcome::End;

    const bool audio = output == kAudio;
    Held& held = held_[audio ? 1 : 0];
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool keyFrame = false;
    const bool again = held.valid;
    // A held sample went through the time checks and the gap count when it was fetched, so it goes
    // straight on to the timing below.
    if (again) {
        sample.assign(held.bytes);
        start = held.start;
        end = held.end;
        keyFrame = held.keyFrame;
        held.valid = false;
    } else {
        ReadyCounts ready = source_.ready();
        if ((audio ? ready.audio : ready.video) == 0) {
            const int r = source_.PrepareBuffer(audio ? SourcePin::Audio : SourcePin::Video, running_);
            ready = source_.ready();
            if (r != 0) {
                log_.write(kLogResult, "!!! %s Sample TIMEOUT (Ready V:%d A:%d) !!!", audio ? "Audio" : "Video",
                           count(ready.video), count(ready.audio));
                int none = reconnect::kNone;
                // The exchange succeeds only from kNone, so a request already set by the other
                // output stays.
                reconnect_.compare_exchange_strong(none, audio ? reconnect::kAudioTimeout : reconnect::kVideoTimeout);
                return Outcome::End;
            }
            // Prepare also returns 0 when it gave up because the state changed, so the state is
            // asked again before an empty count is taken for a mere skip.
            if (!running_())
                return Outcome::End;
            if ((audio ? ready.audio : ready.video) == 0)
                return Outcome::Skip;
        }

        const std::span<std::uint8_t> destination(sample.data(), sample.capacity());
        const SourceSample got = audio ? source_.GetAudioSample(destination) : source_.GetVideoSample(destination);
        if (got.size == 0)
            return Outcome::Skip;
        if (got.size > sample.capacity()) {
            // A source must not write past the destination; should one report
            // more, the sample is dropped rather than cut.
            log_.write(kLogResult, "!!! %s FillBuffer overflow. buffer size %d. writesize %d.",
                       audio ? "Audio" : "Video", static_cast<int>(sample.capacity()), static_cast<int>(got.size));
            return Outcome::Skip;
        }
        sample.setLength(got.size);
        start = got.startMs;
        end = got.endMs;
        keyFrame = got.keyFrame;
        const auto now = Clock::now();
        std::lock_guard lock(lock_);
        checkTimes(output, start, end, source_.ready());
        Kind& k = kinds_[audio ? 1 : 0];
        // A default lastFill marks the first sample since the reset, which has no gap to measure.
        // Gaps run from fetch to fetch, so they include the wait for the sample before.
        if (k.lastFill != Clock::time_point{}) {
            k.gapSum += duration_cast<milliseconds>(now - k.lastFill).count();
            ++k.gapCount;
        }
        k.lastFill = now;
    }

    // A wait that a command cuts short keeps the sample for the next call.
    const auto waitOrHold = [&](Clock::time_point until) {
        if (wait(until))
            return true;
        // The bytes are copied because the buffer is the caller's and may be reused before the
        // next call.
        held.valid = true;
        held.bytes.assign(sample.data(), sample.data() + sample.length());
        held.start = start;
        held.end = end;
        held.keyFrame = keyFrame;
        sample.setLength(0);
        return false;
    };

    const std::int64_t media = mediaTimeMs_();
    // With the default limits, a start of 5000 is due at 5100. Audio at media time 5201 is 101 ms
    // late and counts; at 4700 it leads by 400 ms, over 350, and waits 400 - 250 = 150 ms. Video
    // at 5101 lags and gets an end of 5005; at 4800 it waits 200 ms; from 5000 to 5100 it passes
    // at once with its own end. An unknown media time (-1) skips all of this.
    const std::int64_t due = start + limits_.latency.count();
    if (media >= 0 && audio) {
        // A sample taken again had its effect on the late run on its first pass.
        if (!again) {
            std::lock_guard lock(lock_);
            if (media - due > limits_.lateLimit.count()) {
                // One sample in time clears the run, so with the limit of 1000 it is the 1001st
                // late one in a row that sets the request.
                if (++kinds_[1].lateRun > limits_.lateRunLimit) {
                    const ReadyCounts r = source_.ready();
                    log_.write(kLogResult, "!!! Audio sync error (MediaTime:%d dwSt:%d Ready V:%d A:%d) !!!",
                               static_cast<int>(media), static_cast<int>(start), count(r.video), count(r.audio));
                    int none = reconnect::kNone;
                    reconnect_.compare_exchange_strong(none, reconnect::kAudioSync);
                }
            } else {
                kinds_[1].lateRun = 0;
            }
        }
        // Worked out from the current media time, so a held sample waits only for what is left of
        // its lead.
        const std::int64_t lead = due - media;
        if (lead > limits_.earlyLimit.count() && !waitOrHold(Clock::now() + milliseconds(lead - limits_.earlyKeep.count())))
            return Outcome::Skip;
    } else if (media >= 0) {
        if (due < media) {
            // Lagging: shown at once and only briefly, so that the pictures
            // catch up with the clock.
            end = start + limits_.catchUpDuration.count();
        } else if (start > media) {
            const auto lead = std::min<std::int64_t>(start - media, limits_.maxVideoWait.count());
            if (!waitOrHold(Clock::now() + milliseconds(lead)))
                return Outcome::Skip;
            // A clock that has not reached the picture after the longest wait
            // (a clock standing still) lets it go.
        }
    }

    sample.startTime = start;
    sample.endTime = end;
    sample.syncPoint = audio || keyFrame;
    sample.arrival = Clock::now();
    {
        std::lock_guard lock(lock_);
        Kind& k = kinds_[audio ? 1 : 0];
        k.any = true;
        k.start = start;
        k.end = end;
    }
    // Called after the block above has released lock_, since averages locks the same non-recursive
    // mutex.
    averages();
    return Outcome::Sample;
}

void ServerSampleCallback::notePushTimes(int output, std::chrono::microseconds getBuffer,
                                         std::chrono::microseconds fill, std::chrono::microseconds deliver)
{
    std::lock_guard lock(lock_);
    Kind& k = kinds_[output == kAudio ? 1 : 0];
    // Each phase is cut to whole milliseconds before it is summed: 1900 microseconds add 1, and
    // 999 add 0.
    k.pushSums[0] += getBuffer.count() / 1000;
    k.pushSums[1] += fill.count() / 1000;
    k.pushSums[2] += deliver.count() / 1000;
    ++k.pushCount;
}

void ServerSampleCallback::averages()
{
    std::lock_guard lock(lock_);
    const auto now = Clock::now();
    // Checked only when a sample is delivered, so a report comes with the first one after the
    // interval has passed and may cover a longer time; the minutes are rounded down.
    if (now - averagesFrom_ < limits_.averagesEvery)
        return;
    const int minutes = static_cast<int>(duration_cast<std::chrono::minutes>(now - averagesFrom_).count());
    const auto avg = [](std::int64_t sum, std::int64_t n) { return n > 0 ? static_cast<int>(sum / n) : 0; };
    const Kind& v = kinds_[0];
    const Kind& a = kinds_[1];
    const ReadyCounts r = source_.ready();
    log_.write(kLogResult, "### Sample gap time average. V:%d A:%d (Ready V:%d A:%d) %d minute",
               avg(v.gapSum, v.gapCount), avg(a.gapSum, a.gapCount), count(r.video), count(r.audio), minutes);
    log_.write(kLogResult, "### Sample push time average. V:%d,%d,%d A:%d,%d,%d %d minute",
               avg(v.pushSums[0], v.pushCount), avg(v.pushSums[1], v.pushCount), avg(v.pushSums[2], v.pushCount),
               avg(a.pushSums[0], a.pushCount), avg(a.pushSums[1], a.pushCount), avg(a.pushSums[2], a.pushCount),
               minutes);
    for (Kind& k : kinds_) {
        k.gapSum = k.gapCount = 0;
        k.pushSums[0] = k.pushSums[1] = k.pushSums[2] = 0;
        k.pushCount = 0;
    }
    averagesFrom_ = now;
}

}  // namespace stream::graph
