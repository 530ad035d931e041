/*
 * Keeps JPEG files in storage of a set capacity and recycles that storage between frames. A writer
 * fills the storage, then calls setFile before readComment, because the comment is parsed from the
 * range setFile marks. share() hands the frame out as const, and its deleter puts it on the shelf
 * that take() tries before allocating.
 */
#include "lumo/picture/frame.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

namespace lumo {

// The bytes start uninitialised; size_ stays 0 until setFile, so file() is empty until then.
Frame::Frame(std::size_t capacity)
    : storage_(std::make_unique_for_overwrite<std::uint8_t[]>(capacity)), capacity_(capacity)
{
}

bool Frame::setFile(std::size_t begin, std::size_t size)
{
    // Subtracting avoids begin + size wrapping around: with capacity 100 and begin 40, a size up
    // to 60 passes.
    if (begin > capacity_ || size > capacity_ - begin)
        return false;
    begin_ = begin;
    size_ = size;
    return true;
}

void Frame::readComment(MotionFields* motionState)
{
    time_ = ParseJpegComment(file(), motionState);
    if (motionState)
        motion_ = *motionState;
    else
        motion_.reset();
}

std::shared_ptr<const Frame> Frame::fromFile(std::span<const std::uint8_t> file, const FrameFacts& facts,
                                             MotionFields* motionState)
{
    std::unique_ptr<Frame> frame;
    try {
        frame = std::make_unique<Frame>(file.size());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::copy(file.begin(), file.end(), frame->storage().begin());
    frame->setFile(0, file.size());
    frame->setFacts(facts);
    frame->readComment(motionState);
    return std::shared_ptr<const Frame>(std::move(frame));
}

// The frames waiting for reuse. Held by the pool and by every frame handed
// out, so a frame let go after the pool is gone still finds it.
struct FramePool::Shelf {
    std::mutex mutex;
    std::vector<std::unique_ptr<Frame>> frames;

    void put(Frame* frame)
    {
        // Declared before the lock, so a surplus frame is freed after the mutex is released.
        std::unique_ptr<Frame> owned(frame);
        std::lock_guard lock(mutex);
        if (frames.size() < kKeptFrames)
            frames.push_back(std::move(owned));
    }
};

FramePool::FramePool(std::size_t capacity) : capacity_(capacity), shelf_(std::make_shared<Shelf>()) {}

FramePool::~FramePool() = default;

std::unique_ptr<Frame> FramePool::take()
{
    {
        std::lock_guard lock(shelf_->mutex);
        if (!shelf_->frames.empty()) {
            std::unique_ptr<Frame> frame = std::move(shelf_->frames.back());
            shelf_->frames.pop_back();
            return frame;
        }
    }
    try {
        auto frame = std::make_unique<Frame>(capacity_);
        ++made_;
        return frame;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::shared_ptr<const Frame> FramePool::share(std::unique_ptr<Frame> frame)
{
    if (!frame)
        return nullptr;
    std::shared_ptr<Shelf> shelf = shelf_;
    // Casting const away is valid because take() creates frames as non-const objects.
    return std::shared_ptr<const Frame>(frame.release(), [shelf](const Frame* done) {
        shelf->put(const_cast<Frame*>(done));
    });
}

}  // namespace lumo
