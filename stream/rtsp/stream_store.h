#pragma once
// The stream store: a byte ring of 1 MiB between the RTP receiver (the only
// writer) and the stream session (the only reader). It takes writes while a
// reception runs (Open to Close); what was written before Close stays
// readable, and the buffer goes once that is read (or at the next Open). A
// write is taken whole or refused whole; a read takes what is there, up to
// the length asked.
//
// One byte always stays free, so that a full ring never looks empty: the
// store holds at most size - 1 bytes.
//
// Every call may come from any thread; a lock guards positions and buffer,
// so a read never meets a buffer being freed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

namespace stream::rtsp {

class StreamStore {
public:
    static constexpr std::size_t kSize = 1048576;

    explicit StreamStore(std::size_t size = kSize) : size_(size < 2 ? 2 : size) {}
    StreamStore(const StreamStore&) = delete;
    StreamStore& operator=(const StreamStore&) = delete;

    // Makes the buffer (or keeps the one there) and empties the store;
    // false when the memory cannot be had.
    bool Open();
    // Ends the writes; the bytes not read yet stay readable.
    void Close();
    // Open for writes (a reception runs).
    bool isOpen() const;

    // False, and nothing written, when the store is closed or the bytes do
    // not fit whole.
    bool Write(std::span<const std::uint8_t> bytes);
    // Up to destination.size() bytes, oldest first; 0 when empty or closed.
    std::size_t Read(std::span<std::uint8_t> destination);

    std::size_t size() const { return size_; }
    std::size_t used() const;
    // The most bytes the store held since it was made.
    std::size_t highWater() const;

private:
    std::size_t usedLocked() const;
    void freeWhenReadLocked();

    const std::size_t size_;
    mutable std::mutex mutex_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t write_ = 0;
    std::size_t read_ = 0;
    std::size_t highWater_ = 0;
    bool open_ = false;
};

}  // namespace stream::rtsp
