#pragma once
// One live frame as the picture code shares it: the complete JPEG file, the
// facts of its first page packet and what its comment says.
//
// A frame is written once, by the download that assembles it (or by
// Frame::fromFile), and never changed after it is handed out: the display,
// the recording and SaveImage read the same bytes through a
// std::shared_ptr<const Frame>.
//
// Frames come from a FramePool: the download takes one, receives the scan
// data straight into its storage behind room for the longest header, writes
// the header into that room in front of the data, and shares it. When the
// last holder lets go, the frame's storage goes back to the pool for a later
// frame, so a running stream allocates no frame memory once it has its few
// frames.

#include "lumo/camera/jpeg_comment.h"
#include "lumo/camera/system_time.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace lumo {

// What the first page packet (or the caller) says about a frame.
struct FrameFacts {
    int width = 0;
    int height = 0;
    bool reverse = false;        // the picture is upside down
    std::uint16_t sequence = 0;  // of the frame's last request; differs from frame to frame
};

class Frame {
public:
    explicit Frame(std::size_t capacity);
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // ---- Reading (all that a shared frame offers) ----

    // The complete JPEG file.
    std::span<const std::uint8_t> file() const { return {storage_.get() + begin_, size_}; }
    std::size_t size() const { return size_; }
    const FrameFacts& facts() const { return facts_; }
    int width() const { return facts_.width; }
    int height() const { return facts_.height; }
    bool reverse() const { return facts_.reverse; }
    std::uint16_t sequence() const { return facts_.sequence; }
    // The time stamp of the comment (all zero without one).
    const SystemTime& time() const { return time_; }
    // Motion items (cameras of types 11 and 20 only): the motion flag and
    // masks as of this frame. Items the comment lacks keep the values of the
    // frames before (the state passed to readComment); nullopt for frames of
    // other cameras.
    const std::optional<MotionFields>& motion() const { return motion_; }

    // A frame holding a copy of a complete file; its comment is read (with
    // motion items when `motionState` is given, which is updated as well).
    // Null when there is no memory.
    static std::shared_ptr<const Frame> fromFile(std::span<const std::uint8_t> file, const FrameFacts& facts,
                                                 MotionFields* motionState = nullptr);

    // ---- Writing (before the frame is shared) ----

    std::span<std::uint8_t> storage() { return {storage_.get(), capacity_}; }
    std::size_t capacity() const { return capacity_; }
    // The file is storage()[begin, begin + size); false (nothing changed)
    // when that is not inside the storage.
    bool setFile(std::size_t begin, std::size_t size);
    void setFacts(const FrameFacts& facts) { facts_ = facts; }
    // Reads the time stamp, and with `motionState` the motion items (the
    // state is updated by the items present and copied into the frame).
    void readComment(MotionFields* motionState);

private:
    std::unique_ptr<std::uint8_t[]> storage_;
    std::size_t capacity_ = 0;
    std::size_t begin_ = 0;
    std::size_t size_ = 0;
    FrameFacts facts_;
    SystemTime time_;
    std::optional<MotionFields> motion_;
};

// Frames of one capacity, used again once nobody holds them. Take and share
// on one thread; frames may be let go on any thread, also after the pool is
// gone.
class FramePool {
public:
    // Frames kept for reuse; more frames in use at once are made and freed.
    static constexpr std::size_t kKeptFrames = 4;

    explicit FramePool(std::size_t capacity);
    ~FramePool();
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;

    std::size_t capacity() const { return capacity_; }
    // A frame to write (its storage holds whatever an earlier frame left);
    // null when there is no memory.
    std::unique_ptr<Frame> take();
    // Hands a written frame out; it returns to the pool when the last
    // holder lets go. Null for a null frame.
    std::shared_ptr<const Frame> share(std::unique_ptr<Frame> frame);
    // Frames made since the pool was (tests: a running stream makes none).
    std::size_t framesMade() const { return made_; }

private:
    struct Shelf;

    std::size_t capacity_;
    std::shared_ptr<Shelf> shelf_;
    std::size_t made_ = 0;
};

}  // namespace lumo
