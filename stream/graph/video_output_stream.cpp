/*
 * Feeds a video graph from one of two sources, a queue filled by push() or a supplier callback;
 * fillBuffer() chooses between them at each sample. On the queue road a plane travels from push()
 * through fillFromQueue(), which paces and times it, to onPhaseTimes(), which marks it as handed
 * on and releases waitUntilHandedOn(). The queue, the pacing state and the counters share mutex_.
 * The waits let go of that lock while they sleep, so settings may change under them.
 */
#include "stream/graph/video_output_stream.h"

#include "stream/graph/camera_formats.h"
#include "stream/graph/filter.h"

namespace stream::graph {

namespace {

long millis(std::chrono::microseconds us)
{
    return static_cast<long>(us.count() / 1000);
}

}  // namespace

VideoOutputStream::VideoOutputStream(Filter& filter, GraphLog log)
    : SourceStream(filter, "VIDEO OUT"), log_(std::move(log))
{
}

VideoOutputStream::~VideoOutputStream()
{
    // Called here, while the members and this class's overrides still exist; from the base
    // destructor, virtual calls would no longer reach them.
    inactive();
}

void VideoOutputStream::setGraphMode(int mode)
{
    std::lock_guard lock(mutex_);
    mode_ = mode;
    pacing_ = cameraMode(mode).pacing;
}

int VideoOutputStream::graphMode() const
{
    std::lock_guard lock(mutex_);
    return mode_;
}

std::chrono::milliseconds VideoOutputStream::pacing() const
{
    std::lock_guard lock(mutex_);
    return pacing_;
}

void VideoOutputStream::setPacing(std::chrono::milliseconds interval)
{
    std::lock_guard lock(mutex_);
    pacing_ = interval;
    // Drops the old grid, so that a fill starting after this is not held back by a deadline from
    // the previous interval.
    deadline_.reset();
}

void VideoOutputStream::setOfferedType(std::optional<MediaType> type)
{
    std::lock_guard lock(mutex_);
    offered_ = std::move(type);
}

int VideoOutputStream::push(std::span<const std::uint8_t> bytes, int* before)
{
    VopQueue::Outcome outcome;
    {
        std::lock_guard lock(mutex_);
        // Read under the same lock as the push, so the number fits this plane's place; it is
        // written even when the plane is then dropped.
        if (before)
            *before = static_cast<int>(queue_.size());
        outcome = queue_.push(bytes, Clock::now());
    }
    if (outcome != VopQueue::Outcome::Queued)
        return 0;
    wake_.notify_all();
    return 1;
}

bool VideoOutputStream::waitUntilHandedOn(std::chrono::milliseconds stall)
{
    std::unique_lock lock(mutex_);
    const auto done = [&] { return queue_.empty() && !inFlight_; };
    // The stall time starts afresh whenever handedOn_ moves: with 500 ms and three planes leaving
    // 400 ms apart, the call lasts 1200 ms and still succeeds. clearQueue() also ends the wait,
    // unless a plane is in flight.
    while (!done()) {
        const std::uint64_t before = handedOn_;
        if (!handed_.wait_for(lock, stall, [&] { return done() || handedOn_ != before; }))
            return false;
    }
    return true;
}

void VideoOutputStream::clearQueue()
{
    std::lock_guard lock(mutex_);
    queue_.clear();
    deadline_.reset();
    handed_.notify_all();
}

VideoOutputStream::Stats VideoOutputStream::stats() const
{
    std::lock_guard lock(mutex_);
    Stats s = stats_;
    s.queued = static_cast<int>(queue_.size());
    s.counts = queue_.counts();
    return s;
}

std::optional<MediaType> VideoOutputStream::mediaType(int position) const
{
    if (position != 0)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    return offered_ ? *offered_ : cameraMediaType(mode_);
}

bool VideoOutputStream::checkMediaType(const MediaType& type) const
{
    return type.major == MajorType::Video && type.subtype == Subtype::Mpeg4Video
           && type.formatType == FormatType::VideoInfo && readVideoInfo(type.format).has_value();
}

Result VideoOutputStream::decideBufferSize(AllocatorProperties& wanted)
{
    wanted.buffers = 1;
    wanted.bufferSize = kBufferSize;
    return kOk;
}

// Ends the pacing, idle and supplier waits early, since each of them tests commandPending() under
// mutex_.
void VideoOutputStream::requestPosted()
{
    // Taking the lock orders the notification after a waiter's check.
    { std::lock_guard lock(mutex_); }
    wake_.notify_all();
}

VideoFillTimes VideoOutputStream::fillTimes() const
{
    std::lock_guard lock(fillTimesLock_);
    return fillTimes_;
}

void VideoOutputStream::noteFillStart()
{
    const auto now = Clock::now();
    std::lock_guard lock(fillTimesLock_);
    fillTimes_.lastStart = now;
}

void VideoOutputStream::noteFillEnd()
{
    const auto now = Clock::now();
    std::lock_guard lock(fillTimesLock_);
    fillTimes_.lastEnd = now;
}

bool VideoOutputStream::waitUntil(std::unique_lock<std::mutex>& lock, Clock::time_point until)
{
    // True when the wait ended for a command.
    return wake_.wait_until(lock, until, [&] { return commandPending(); });
}

Result VideoOutputStream::fillBuffer(MediaSample& sample)
{
    // Emptied first, so that the early returns further down, which give kOk, leave an empty sample
    // rather than the buffer's previous content.
    sample.setLength(0);
    if (const Supplier supplier = hooks_.supplier())
        return fillFromSupplier(sample, supplier);
    noteFillStart();
    const Result r = fillFromQueue(sample);
    noteFillEnd();
    return r;
}

Result VideoOutputStream::fillFromSupplier(MediaSample& sample, const Supplier& supplier)
{
    {
        std::unique_lock lock(mutex_);
        if (filter().state() != FilterState::Running) {
            waitUntil(lock, Clock::now() + kIdleWait);
            return kOk;
        }
    }
    // Gives the supplier a wait that returns true when the time was reached and false for a
    // command. It locks mutex_ itself, so the supplier must be called with that mutex free, which
    // is why the state check above has its own scope.
    const Wait wait = [this](Clock::time_point until) {
        std::unique_lock waitLock(mutex_);
        return !waitUntil(waitLock, until);
    };
    noteFillStart();
    const Result r = supplier(sample, wait);
    noteFillEnd();
    if (sample.length() > 0) {
        std::lock_guard lock(mutex_);
        stats_.sampleStart = sample.startTime;
        stats_.sampleEnd = sample.endTime;
    }
    return r;
}

Result VideoOutputStream::fillFromQueue(MediaSample& sample)
{
    std::unique_lock lock(mutex_);
    if (filter().state() != FilterState::Running) {
        waitUntil(lock, Clock::now() + kIdleWait);
        return kOk;
    }
    // Copied because the waits below release the lock and setPacing() may change pacing_
    // meanwhile; this fill keeps one interval throughout.
    const auto pacing = pacing_;
    if (deadline_ && pacing.count() > 0) {
        const auto now = Clock::now();
        // A deadline far ahead (a clock step) is not waited for.
        if (*deadline_ > now && *deadline_ - now <= std::chrono::milliseconds(1000) && waitUntil(lock, *deadline_))
            return kOk;
    }
    if (queue_.empty()) {
        const auto until = Clock::now() + kIdleWait;
        wake_.wait_until(lock, until, [&] { return !queue_.empty() || commandPending(); });
    }
    // A command wins over a waiting plane, which stays queued for a later fill.
    if (commandPending() || queue_.empty())
        return kOk;
    auto block = queue_.pop();
    if (!sample.assign(block->bytes)) {
        // The queue refuses planes larger than the buffer, so this cannot
        // happen; the plane is dropped rather than cut.
        handed_.notify_all();
        return kOk;
    }
    // Set under the same lock as the pop, so waitUntilHandedOn() cannot see an empty queue and
    // conclude that this plane has already gone.
    inFlight_ = true;
    sample.arrival = block->arrival;
    const auto now = Clock::now();
    if (pacing.count() > 0) {
        // With 20 ms pacing and a deadline at 100, a plane leaving at 103 sets the next deadline
        // to 120, keeping the grid; one leaving at 125 is more than an interval late and sets 145.
        if (deadline_ && now - *deadline_ < pacing)
            *deadline_ += pacing;
        else
            deadline_ = now + pacing;
    }
    // Times advance by 20 per plane whatever the pacing: 0 to 20, then 20 to 40. Empty samples do
    // not move them.
    sample.startTime = runningTime_;
    sample.endTime = runningTime_ + kSampleDuration.count();
    sample.syncPoint = false;
    runningTime_ = sample.endTime;
    stats_.sampleStart = sample.startTime;
    stats_.sampleEnd = sample.endTime;
    return kOk;
}

void VideoOutputStream::onDeliverError(Result error)
{
    std::int64_t start = 0, end = 0;
    int total = 0;
    {
        std::lock_guard lock(mutex_);
        total = ++stats_.deliverErrors;
        start = stats_.sampleStart;
        end = stats_.sampleEnd;
    }
    log_.write(kLogResult, "!!! DeliverError[V] 0x%08x(%ld) sample time %d - %d total:%d",
               static_cast<unsigned>(error), static_cast<long>(error), static_cast<int>(start),
               static_cast<int>(end), total);
}

void VideoOutputStream::onPhaseTimes(const MediaSample& sample, const PhaseTimes& times)
{
    {
        std::lock_guard lock(mutex_);
        if (inFlight_) {
            inFlight_ = false;
            ++handedOn_;
            handed_.notify_all();
        }
    }
    if (sample.length() == 0)
        return;
    {
        std::lock_guard lock(mutex_);
        ++stats_.delivered;
        stats_.getBufferMicros += static_cast<std::uint64_t>(times.getBuffer.count());
        stats_.fillMicros += static_cast<std::uint64_t>(times.fill.count());
        stats_.deliverMicros += static_cast<std::uint64_t>(times.deliver.count());
    }
    hooks_.notePhaseTimes(times.getBuffer, times.fill, times.deliver);
    // The total is rounded down by itself and can exceed the printed parts: 100.6 + 100.6 + 200.6
    // ms prints as 100 + 100 + 200 = 401.
    if (times.getBuffer + times.fill + times.deliver > kPushTimeWarning)
        log_.write(kLogResult, "!!! video push time. %ld + %ld + %ld = %ld", millis(times.getBuffer),
                   millis(times.fill), millis(times.deliver), millis(times.getBuffer + times.fill + times.deliver));
}

}  // namespace stream::graph
