/*
 * Gathers payloads into samples, using a circular table of entries whose bytes lie in arrival
 * order in a circular byte ring. add() grows the entry at write_ until a payload with another
 * object number arrives, which finishes that entry and starts the next. take() delivers from
 * read_, so entries and ring bytes are freed oldest first. Damage is only marked during assembly;
 * deliver() turns it into a size of 0 and still frees the bytes. Nothing here locks, so callers on
 * several threads must take turns.
 */
#include "stream/asf/asf_sample_queue.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace stream::asf {

namespace {

constexpr std::uint32_t kMaxVideoGapMs = 1000;
constexpr std::uint32_t kGapsAveraged = 100;
constexpr std::uint32_t kGapsBeforeAverage = 11;
constexpr std::int64_t kMaxAudioVideoSkewMs = 10000;

bool farFromAudio(std::uint32_t t, std::int64_t lastAudioMs)
{
    if (lastAudioMs == kNoAudioTime)
        return false;
    // The difference is signed and 64 bits wide, so video behind the audio gives a negative value
    // instead of wrapping.
    const std::int64_t d = static_cast<std::int64_t>(t) - lastAudioMs;
    return d > kMaxAudioVideoSkewMs || d < -kMaxAudioVideoSkewMs;
}

}  // namespace

SampleQueue::SampleQueue(Kind kind, std::size_t ringSize)
    : kind_(kind), ringSize_(ringSize),
      defaultDurationMs_(kind == Kind::Video ? kDefaultVideoDurationMs : kDefaultAudioDurationMs)
{
}

bool SampleQueue::allocate()
{
    if (!ring_)
        ring_.reset(new (std::nothrow) std::uint8_t[ringSize_]);
    reset();
    return ring_ != nullptr;
}

void SampleQueue::release()
{
    ring_.reset();
    reset();
}

void SampleQueue::reset()
{
    entries_.fill(Entry{});
    read_ = write_ = 0;
    ringWrite_ = ringUsed_ = 0;
    defaultDurationMs_ = kind_ == Kind::Video ? kDefaultVideoDurationMs : kDefaultAudioDurationMs;
    gapSum_ = gapCount_ = 0;
    averagedIntervalMs_ = 0;
}

// Adding 128 first keeps the unsigned difference from wrapping: write_ 2 and read_ 126 give 4.
std::size_t SampleQueue::ready() const { return (write_ + kQueueEntries - read_) % kQueueEntries; }

void SampleQueue::store(Entry& e, std::span<const std::uint8_t> bytes)
{
    if (e.damaged)
        return;
    // A damaged entry keeps the count of bytes it stored earlier, because those still occupy the
    // ring until it is delivered or dropped.
    if (e.objectSize > kMaxSampleSize || e.received > kMaxSampleSize || bytes.size() > ringSize_ - ringUsed_ || !ring_) {
        e.damaged = true;
        return;
    }
    if (bytes.empty())
        return;
    // The copy is split at the ring's end: 1000 bytes at position 65000 of 65536 go as 536 there
    // and 464 at the front.
    const std::size_t first = std::min(bytes.size(), ringSize_ - ringWrite_);
    std::memcpy(ring_.get() + ringWrite_, bytes.data(), first);
    std::memcpy(ring_.get(), bytes.data() + first, bytes.size() - first);
    ringWrite_ = (ringWrite_ + bytes.size()) % ringSize_;
    ringUsed_ += bytes.size();
    e.stored += static_cast<std::uint32_t>(bytes.size());
}

void SampleQueue::start(Entry& e, const SamplePayload& payload, std::int64_t lastAudioMs)
{
    e = Entry{};
    e.active = true;
    e.objectNumber = payload.objectNumber;
    e.ringOffset = ringWrite_;
    e.received = static_cast<std::uint32_t>(payload.bytes.size());
    e.objectSize = payload.objectSize;
    e.presentationMs = payload.presentationMs;
    e.keyFrame = payload.keyFrame;
    // An object whose beginning was missed is damaged before store() runs, so none of its bytes
    // take up ring room.
    e.damaged = payload.offset != 0;
    if (kind_ == Kind::Video && farFromAudio(payload.presentationMs, lastAudioMs))
        e.damaged = true;
    store(e, payload.bytes);
}

void SampleQueue::finishVideo(Entry& e, std::uint32_t t, std::int64_t lastAudioMs, AddResult& result)
{
    const std::uint32_t s = e.presentationMs;
    // A frame lasts until the next one starts: 1000 followed by 1040 gives 40 ms. A next time of
    // 0, an equal or earlier one, or a gap above 1000 damages the frame.
    if (t != 0 && t > s && t - s <= kMaxVideoGapMs) {
        e.endMs = t;
        defaultDurationMs_ = t - s;
        if (gapCount_ < kGapsAveraged) {
            gapSum_ += t - s;
            ++gapCount_;
        }
        // From the eleventh good gap the mean replaces the single gap; eleven gaps adding up to
        // 440 give 40. After 100 gaps the sum and count stand still, so the mean no longer moves.
        if (gapCount_ >= kGapsBeforeAverage) {
            averagedIntervalMs_ = gapSum_ / gapCount_;
            defaultDurationMs_ = averagedIntervalMs_;
            result.intervalChanged = true;
        }
    } else {
        e.damaged = true;
        e.endMs = s + defaultDurationMs_;
    }
    if (farFromAudio(s, lastAudioMs))
        e.damaged = true;
}

void SampleQueue::finishAudio(Entry& e, std::uint32_t t)
{
    if (e.received != e.objectSize)
        e.damaged = true;
    e.endMs = t;
}

void SampleQueue::dropOldest()
{
    Entry& oldest = entries_[read_];
    ringUsed_ -= oldest.stored;
    oldest = Entry{};
    read_ = (read_ + 1) % kQueueEntries;
}

SampleQueue::AddResult SampleQueue::add(const SamplePayload& payload, std::int64_t lastAudioMs)
{
    AddResult result;
    Entry& current = entries_[write_];
    if (!current.active) {
        start(current, payload, lastAudioMs);
        result.startedObject = true;
        return result;
    }
    if (payload.objectNumber == current.objectNumber) {
        if (payload.offset != current.received)
            current.damaged = true;
        current.received += static_cast<std::uint32_t>(payload.bytes.size());
        current.keyFrame = current.keyFrame || payload.keyFrame;
        store(current, payload.bytes);
        return result;
    }
    if (kind_ == Kind::Video)
        finishVideo(current, payload.presentationMs, lastAudioMs, result);
    else
        finishAudio(current, payload.presentationMs);
    const std::size_t next = (write_ + 1) % kQueueEntries;
    // Equal indices mean an empty queue, so one slot must stay free of complete samples; without
    // the drop a full queue would look empty.
    if (next == read_)
        dropOldest();
    write_ = next;
    start(entries_[write_], payload, lastAudioMs);
    result.startedObject = true;
    return result;
}

void SampleQueue::deliver(Entry& e, std::span<std::uint8_t> destination, AsfSample& record, std::uint32_t& size)
{
    // A sample too large for the destination is used up like any other and cannot be asked for
    // again.
    if (e.stored != e.objectSize || destination.size() < e.stored)
        e.damaged = true;
    record.objectNumber = e.objectNumber;
    record.presentationMs = e.presentationMs;
    record.endMs = e.endMs;
    record.keyFrame = e.keyFrame;
    record.damaged = e.damaged;
    record.size = e.damaged ? 0 : e.objectSize;
    if (!e.damaged && e.stored > 0) {
        const std::size_t first = std::min<std::size_t>(e.stored, ringSize_ - e.ringOffset);
        std::memcpy(destination.data(), ring_.get() + e.ringOffset, first);
        std::memcpy(destination.data() + first, ring_.get(), e.stored - first);
    }
    ringUsed_ -= e.stored;
    size = record.size;
    e = Entry{};
}

std::uint32_t SampleQueue::take(std::span<std::uint8_t> destination, AsfSample& record, bool partial, bool& took)
{
    took = false;
    record = AsfSample{};
    std::uint32_t size = 0;
    if (read_ == write_) {
        Entry& e = entries_[write_];
        if (!partial || !e.active || e.received != e.objectSize)
            return 0;
        // No following payload has given an end time yet, so it is estimated: a start of 5000 with
        // the default of 80 ends at 5080. The indices stay put, and the cleared slot takes the
        // next object.
        e.endMs = e.presentationMs + defaultDurationMs_;
        deliver(e, destination, record, size);
        took = true;
        return size;
    }
    deliver(entries_[read_], destination, record, size);
    read_ = (read_ + 1) % kQueueEntries;
    took = true;
    return size;
}

}  // namespace stream::asf
