#pragma once
// The ring of datagrams between the UDP receiver (the only writer) and the
// RTP receiver (the only reader): a fixed number of slots of a fixed size,
// each holding one datagram and its length. One slot always stays free, so
// a ring of n slots holds n - 1 datagrams; a datagram that finds it full is
// refused. The indexes are atomics (one writer, one reader); the copying
// needs no lock.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace stream::rtsp {

class PacketRing {
public:
    static constexpr std::size_t kSlotCount = 256;
    static constexpr std::size_t kSlotSize = 4000;

    explicit PacketRing(std::size_t slotCount = kSlotCount, std::size_t slotSize = kSlotSize);
    PacketRing(const PacketRing&) = delete;
    PacketRing& operator=(const PacketRing&) = delete;

    // Writer: copies one datagram in; false when the ring is full, and for
    // an empty datagram or one longer than a slot (the ring never stores
    // what it cannot give back whole).
    bool Put(std::span<const std::uint8_t> datagram);
    // Reader: copies the oldest datagram out and frees its slot; its length,
    // 0 when the ring is empty. The destination must hold a whole slot: with
    // a smaller one nothing is taken and the result is 0.
    std::size_t Get(std::span<std::uint8_t> destination);
    bool HasData() const;
    // Drops every datagram held, on the reader's side: only while the
    // reader takes nothing.
    void DropAll();

    std::size_t capacity() const { return slotCount_ - 1; }
    std::size_t slotSize() const { return slotSize_; }
    // Datagrams in the ring now, and the most there ever were.
    std::size_t size() const;
    std::size_t highWater() const { return highWater_.load(); }

private:
    const std::size_t slotCount_;
    const std::size_t slotSize_;
    std::unique_ptr<std::uint8_t[]> slots_;
    std::unique_ptr<std::size_t[]> lengths_;
    std::atomic<std::size_t> write_{0};
    std::atomic<std::size_t> read_{0};
    std::atomic<std::size_t> highWater_{0};
};

}  // namespace stream::rtsp
