/*
 * The writer moves write_ only after filling a slot, and the reader moves read_ only after copying
 * one out, so neither touches a slot the other is using. Equal indexes mean an empty ring.
 */
#include "stream/rtsp/packet_ring.h"

#include <algorithm>
#include <cstring>

namespace stream::rtsp {

// One slot stays free, so fewer than two could hold nothing.
PacketRing::PacketRing(std::size_t slotCount, std::size_t slotSize)
    : slotCount_(std::max<std::size_t>(slotCount, 2)),
      slotSize_(std::max<std::size_t>(slotSize, 1)),
      slots_(new std::uint8_t[slotCount_ * slotSize_]),
      lengths_(new std::size_t[slotCount_]())
{
}

bool PacketRing::Put(std::span<const std::uint8_t> datagram)
{
    // A stored length of 0 would look like an empty ring to the caller of Get().
    if (datagram.empty() || datagram.size() > slotSize_)
        return false;
    const std::size_t write = write_.load(std::memory_order_relaxed);
    const std::size_t next = (write + 1) % slotCount_;
    // Pairs with the release in Get(): the slot is reused only after its copy has finished.
    const std::size_t read = read_.load(std::memory_order_acquire);
    if (next == read)
        return false;
    std::memcpy(slots_.get() + write * slotSize_, datagram.data(), datagram.size());
    lengths_[write] = datagram.size();
    // Publishes the bytes and length written above; moved earlier, it would let the reader copy a
    // half-filled slot.
    write_.store(next, std::memory_order_release);
    // Adding slotCount_ keeps the unsigned subtraction from wrapping: with 256 slots, next 2 and
    // read 250 give 8.
    const std::size_t held = (next + slotCount_ - read) % slotCount_;
    if (held > highWater_.load(std::memory_order_relaxed))
        highWater_.store(held, std::memory_order_relaxed);
    return true;
}

std::size_t PacketRing::Get(std::span<std::uint8_t> destination)
{
    if (destination.size() < slotSize_)
        return 0;
    const std::size_t read = read_.load(std::memory_order_relaxed);
    if (read == write_.load(std::memory_order_acquire))
        return 0;
    const std::size_t length = lengths_[read];
    std::memcpy(destination.data(), slots_.get() + read * slotSize_, length);
    read_.store((read + 1) % slotCount_, std::memory_order_release);
    return length;
}

void PacketRing::DropAll()
{
    read_.store(write_.load(std::memory_order_acquire), std::memory_order_release);
}

bool PacketRing::HasData() const
{
    return read_.load(std::memory_order_acquire) != write_.load(std::memory_order_acquire);
}

std::size_t PacketRing::size() const
{
    const std::size_t write = write_.load(std::memory_order_acquire);
    const std::size_t read = read_.load(std::memory_order_acquire);
    return (write + slotCount_ - read) % slotCount_;
}

}  // namespace stream::rtsp
