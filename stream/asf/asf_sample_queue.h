#pragma once
// Payloads of one stream gathered into whole media objects (samples): a
// queue of 128 entries over a byte ring, with each sample's presentation
// and end times, key-frame and damaged flags.
//
// A damaged sample is delivered with size 0. A sample is damaged when a
// payload does not continue it where the last one ended, when it does not
// fit in the ring's free room or exceeds 409600 bytes (its bytes are then
// not written, so unread samples are never overwritten), when its bytes do
// not add up to its object size, and by the time rules of each kind
// (video: a gap above 1000 ms or a time going back; audio and video too far
// apart). A full queue drops its oldest unread sample.
//
// Pure bytes-in, bytes-out code: no sockets, no clocks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace stream::asf {

inline constexpr std::size_t kQueueEntries = 128;
inline constexpr std::size_t kVideoRingSize = 262144;
inline constexpr std::size_t kAudioRingSize = 65536;
inline constexpr std::uint32_t kMaxSampleSize = 409600;
inline constexpr std::uint32_t kDefaultVideoDurationMs = 80;
inline constexpr std::uint32_t kDefaultAudioDurationMs = 64;
inline constexpr std::int64_t kNoAudioTime = -1;

// A delivered sample's record.
struct AsfSample {
    std::uint32_t objectNumber = 0;
    std::uint32_t size = 0;  // the object size; 0 when damaged
    std::uint32_t presentationMs = 0;
    std::uint32_t endMs = 0;
    bool keyFrame = false;
    bool damaged = false;
};

// One payload as the queue takes it: presentation time already without the
// preroll.
struct SamplePayload {
    std::uint32_t objectNumber = 0;
    std::uint32_t offset = 0;
    std::uint32_t objectSize = 0;
    std::uint32_t presentationMs = 0;
    bool keyFrame = false;
    std::span<const std::uint8_t> bytes;
};

class SampleQueue {
public:
    enum class Kind { Video, Audio };

    SampleQueue(Kind kind, std::size_t ringSize);

    // False when the ring's memory cannot be had.
    bool allocate();
    void release();
    // Back to empty with the default duration; the ring stays.
    void reset();

    struct AddResult {
        bool startedObject = false;  // the payload began a new queue entry
        bool intervalChanged = false;  // video: the averaged frame gap was (re)computed
    };
    // `lastAudioMs` is the time of the last audio payload (kNoAudioTime
    // before the first); the video time rules compare against it.
    AddResult add(const SamplePayload& payload, std::int64_t lastAudioMs);

    // Complete samples waiting (the entry under assembly not counted).
    std::size_t ready() const;
    // The next sample into `destination` (see the header comment); 0 when
    // there is none, when it is damaged, or when `destination` cannot hold
    // it. With `partial`, the entry under assembly is delivered once all its
    // bytes are in. `record` describes what was taken; false when nothing was.
    std::uint32_t take(std::span<std::uint8_t> destination, AsfSample& record, bool partial, bool& took);

    std::uint32_t defaultDurationMs() const { return defaultDurationMs_; }
    std::uint32_t averagedIntervalMs() const { return averagedIntervalMs_; }
    std::size_t ringUsed() const { return ringUsed_; }

private:
    struct Entry {
        bool active = false;
        std::uint32_t objectNumber = 0;
        std::size_t ringOffset = 0;
        std::uint32_t received = 0;
        std::uint32_t stored = 0;
        std::uint32_t objectSize = 0;
        std::uint32_t presentationMs = 0;
        std::uint32_t endMs = 0;
        bool keyFrame = false;
        bool damaged = false;
    };

    void start(Entry& e, const SamplePayload& payload, std::int64_t lastAudioMs);
    void store(Entry& e, std::span<const std::uint8_t> bytes);
    void finishVideo(Entry& e, std::uint32_t nextTime, std::int64_t lastAudioMs, AddResult& result);
    void finishAudio(Entry& e, std::uint32_t nextTime);
    void dropOldest();
    void deliver(Entry& e, std::span<std::uint8_t> destination, AsfSample& record, std::uint32_t& size);

    Kind kind_;
    std::size_t ringSize_;
    std::unique_ptr<std::uint8_t[]> ring_;
    std::size_t ringWrite_ = 0;
    std::size_t ringUsed_ = 0;
    std::array<Entry, kQueueEntries> entries_{};
    std::size_t read_ = 0;
    std::size_t write_ = 0;
    std::uint32_t defaultDurationMs_;
    std::uint32_t gapSum_ = 0;
    std::uint32_t gapCount_ = 0;
    std::uint32_t averagedIntervalMs_ = 0;
};

}  // namespace stream::asf
