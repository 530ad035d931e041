#pragma once
// Putting one frame's page packets together in a frame buffer: no sockets,
// no clocks, only the packets' bytes and the buffer.
//
// A page packet is a 28-byte header (flags, zoom, width, height, pan, tilt,
// page number, page count, data length, quality/scale, total length) followed
// by the page's data. Page n (1-based) goes at (n - 1) x page size, where the
// page size is the data length of the first page that is not the short last
// one; a short last page that comes before any full page is kept aside until
// the page size is known.
//
// Everything a packet says is checked before use: the data length against
// the packet and the page limit, the page count against the page table, the
// total length and every place against the buffer. A write outside the
// buffer cannot happen; a packet that would need one is reported (Overflow).
//
// The buffer is not cleared for a frame: once its pages are in, clearGaps()
// sets the bytes up to the total length that no page wrote to zero, so the
// frame never shows what an earlier frame left there.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lumo {

// The header fields of a page packet.
struct PageHeader {
    std::uint8_t flags = 0, zoom = 0;
    int width = 0, height = 0, pan = 0, tilt = 0;
    int page = 0, count = 0;
    int dataLength = 0;
    std::uint8_t qualityScale = 0;
    std::uint32_t total = 0;
};

// How far the packets of one kind of transfer may go: the live picture's
// frames (255 pages of at most 1375 bytes, page fields signed 16-bit) or the
// block downloads of camera-side files (up to 65,000 pages of what a reply
// datagram holds, page fields unsigned 16-bit).
struct PageLimits {
    int maxPages = 255;
    std::size_t dataMax = 1375;
    bool unsignedPageFields = false;
};
inline constexpr PageLimits kFramePageLimits{};
inline constexpr PageLimits kBlockPageLimits{65000, 1526 - 28, true};

// One page packet, read with every field checked against the datagram.
struct PagePacket {
    static constexpr std::size_t kHeaderLength = 28;
    static constexpr std::size_t kDataMax = kFramePageLimits.dataMax;

    // Header present and, for a data length within 0..kDataMax, all its bytes
    // present. A length out of range still gives a well-formed packet (its
    // data is empty) so the caller can tell it from a damaged one.
    bool wellFormed = false;
    PageHeader header;
    std::span<const std::uint8_t> data;  // views the parsed bytes

    static PagePacket parse(std::span<const std::uint8_t> bytes, const PageLimits& limits = kFramePageLimits);
    bool lengthInRange(const PageLimits& limits = kFramePageLimits) const;
};

class PageAssembler {
public:
    static constexpr int kMaxPages = kFramePageLimits.maxPages;

    explicit PageAssembler(const PageLimits& limits = kFramePageLimits);
    const PageLimits& limits() const { return limits_; }

    enum class Outcome {
        Placed,     // the data is at its place (and a kept-aside page too, once its place is known)
        KeptAside,  // the short last page, held until the page size is known
        Damaged,    // header or data incomplete: counts as a lost page
        Foreign,    // page count or total differ from the frame's (or, for a resend, not the page asked for)
        Dropped,    // this frame cannot be put together: no pages, or a page number outside 1..count
        Overflow,   // a count, total or place beyond the page table or the buffer: nothing was written
        BadLength,  // a data length outside 0..the limit's data length: nothing was written
    };

    // Starts a new frame over `buffer` (the room for the frame's data). The
    // buffer's bytes are not touched here.
    void reset(std::span<std::uint8_t> buffer);

    // Takes one packet of the frame. The first well-formed packet fixes the
    // page count and total length (and is kept as the frame's status fields).
    Outcome accept(std::span<const std::uint8_t> packet);
    // Takes the answer to a resend request for `page`: anything but that page
    // of this frame is Foreign. Only after the frame was started.
    Outcome acceptResent(std::span<const std::uint8_t> packet, int page);
    // Places a kept-aside last page if the page size is now known: Placed,
    // KeptAside (still unknown), Overflow; Placed when nothing is pending.
    Outcome placeAside();

    // The header of the packet that started the frame, or of the last
    // well-formed one refused before that; null before any.
    const PageHeader* firstHeader() const { return first_ ? &*first_ : nullptr; }
    bool started() const { return pageCount_ > 0; }
    int pageCount() const { return pageCount_; }
    std::uint32_t totalLength() const { return totalLength_; }
    std::optional<std::size_t> pageSize() const { return pageSize_; }
    bool hasPage(int page) const;
    std::vector<int> missingPages() const;
    // Started, every page received, nothing kept aside.
    bool complete() const;
    // One past the furthest buffer byte written since reset (0: none).
    std::size_t writtenEnd() const { return writtenEnd_; }
    // Pages wrote past the total length: the frame's data do not fit it.
    bool dataBeyondTotal() const { return writtenEnd_ > totalLength_; }
    // Sets every byte below the total length that no placed page covers to
    // zero (call once the pages are in; a kept-aside page counts only once
    // placed).
    void clearGaps();

private:
    Outcome store(const PagePacket& packet);
    Outcome copyAt(std::size_t offset, std::span<const std::uint8_t> data);

    PageLimits limits_;
    std::span<std::uint8_t> buffer_;
    std::optional<PageHeader> first_;
    int pageCount_ = 0;
    std::uint32_t totalLength_ = 0;
    std::optional<std::size_t> pageSize_;
    std::vector<bool> received_;                  // per page 0..maxPages
    std::vector<std::uint16_t> placedLength_;     // data bytes placed per page (0: none)
    std::vector<std::uint8_t> asideData_;
    std::size_t asideLength_ = 0;
    bool asidePending_ = false;
    std::size_t writtenEnd_ = 0;
};

}  // namespace lumo
