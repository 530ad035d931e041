/*
 * Copies bytes in and out of a ring described by two positions, write_ and read_, both kept below
 * size_. Write() goes by open_, but Read() goes by the buffer, which is how the tail can still be
 * read after Close(). Close() and Read() both finish with the check that frees the buffer, so
 * whichever of them finds the store closed and empty lets it go.
 */
#include "stream/rtsp/stream_store.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace stream::rtsp {

bool StreamStore::Open()
{
    std::lock_guard lock(mutex_);
    if (!buffer_) {
        buffer_.reset(new (std::nothrow) std::uint8_t[size_]);
        if (!buffer_)
            return false;
    }
    write_ = 0;
    read_ = 0;
    open_ = true;
    return true;
}

void StreamStore::Close()
{
    std::lock_guard lock(mutex_);
    open_ = false;
    freeWhenReadLocked();
}

void StreamStore::freeWhenReadLocked()
{
    // The reader takes the tail of a reception after the writer closed the
    // store (the end of the stream); the buffer goes once it is read.
    if (open_ || usedLocked() != 0)
        return;
    buffer_.reset();
    write_ = 0;
    read_ = 0;
}

bool StreamStore::isOpen() const
{
    std::lock_guard lock(mutex_);
    return open_;
}

std::size_t StreamStore::usedLocked() const
{
    // Adding size_ first keeps the unsigned difference from going below zero: with size_ 8, write_
    // 2 and read_ 6 this gives (2 + 8 - 6) % 8 = 4.
    return (write_ + size_ - read_) % size_;
}

std::size_t StreamStore::used() const
{
    std::lock_guard lock(mutex_);
    return usedLocked();
}

std::size_t StreamStore::highWater() const
{
    std::lock_guard lock(mutex_);
    return highWater_;
}

bool StreamStore::Write(std::span<const std::uint8_t> bytes)
{
    std::lock_guard lock(mutex_);
    if (!open_)
        return false;
    const std::size_t free = size_ - 1 - usedLocked();
    if (bytes.size() > free)
        return false;
    if (bytes.empty())
        return true;
    const std::size_t first = std::min(bytes.size(), size_ - write_);
    std::memcpy(buffer_.get() + write_, bytes.data(), first);
    std::memcpy(buffer_.get(), bytes.data() + first, bytes.size() - first);
    write_ = (write_ + bytes.size()) % size_;
    highWater_ = std::max(highWater_, usedLocked());
    return true;
}

std::size_t StreamStore::Read(std::span<std::uint8_t> destination)
{
    std::lock_guard lock(mutex_);
    if (!buffer_)
        return 0;
    const std::size_t count = std::min(destination.size(), usedLocked());
    if (count == 0)
        return 0;
    // The copy splits where the ring wraps: with size_ 8, read_ 6 and count 4, first is 2, the
    // other 2 bytes come from the start of the buffer, and read_ becomes 2.
    const std::size_t first = std::min(count, size_ - read_);
    std::memcpy(destination.data(), buffer_.get() + read_, first);
    std::memcpy(destination.data() + first, buffer_.get(), count - first);
    read_ = (read_ + count) % size_;
    freeWhenReadLocked();
    return count;
}

}  // namespace stream::rtsp
