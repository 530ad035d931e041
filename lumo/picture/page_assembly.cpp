/*
 * Parses page packets and copies their data into a frame buffer that the caller owns and must keep
 * alive. reset() comes before each frame; accept() then takes packets in any order, and
 * acceptResent() takes answers for single pages. Both end in store(), which works out a page's
 * place and writes through the bounds check in copyAt(). The per-page tables filled there drive
 * missingPages(), complete() and clearGaps().
 */
#include "lumo/picture/page_assembly.h"

#include "lumo/camera/wire.h"

#include <algorithm>

namespace lumo {

PagePacket PagePacket::parse(std::span<const std::uint8_t> bytes, const PageLimits& limits)
{
    PagePacket p;
    const wire::Reply r(bytes);
    // This one check covers all the fixed-offset reads below, the furthest being the four bytes at
    // 24 to 27.
    if (r.size() < kHeaderLength)
        return p;
    PageHeader& h = p.header;
    h.flags = bytes[6];
    h.zoom = bytes[7];
    h.width = *r.u16(8);
    h.height = *r.u16(10);
    h.pan = *r.i16(12);
    h.tilt = *r.i16(14);
    // The limits decide how the same 16 bits are read: 0xFDE8 is page 65000 when unsigned but -536
    // when signed.
    h.page = limits.unsignedPageFields ? int{*r.u16(16)} : int{*r.i16(16)};
    h.count = limits.unsignedPageFields ? int{*r.u16(18)} : int{*r.i16(18)};
    h.dataLength = *r.i16(20);
    h.qualityScale = bytes[22];
    h.total = *r.u32(24);
    // A length out of range is reported as such (wellFormed); a length in
    // range whose bytes did not all arrive is a damaged packet.
    if (p.lengthInRange(limits)) {
        const auto length = static_cast<std::size_t>(h.dataLength);
        // Bytes after the stated length are ignored; only a shortfall makes the packet damaged.
        if (kHeaderLength + length > r.size())
            return p;
        p.data = bytes.subspan(kHeaderLength, length);
    }
    p.wellFormed = true;
    return p;
}

bool PagePacket::lengthInRange(const PageLimits& limits) const
{
    return header.dataLength >= 0 && static_cast<std::size_t>(header.dataLength) <= limits.dataMax;
}

// The tables have one extra entry so that 1-based page numbers index them directly; entry 0 stays
// unused. The aside store holds dataMax bytes, enough for any length that passes lengthInRange().
PageAssembler::PageAssembler(const PageLimits& limits)
    : limits_(limits),
      received_(static_cast<std::size_t>(limits.maxPages) + 1, false),
      placedLength_(static_cast<std::size_t>(limits.maxPages) + 1, 0),
      asideData_(limits.dataMax, 0)
{
}

void PageAssembler::reset(std::span<std::uint8_t> buffer)
{
    buffer_ = buffer;
    first_.reset();
    // Only the pages of the previous frame were marked.
    const auto used = static_cast<std::ptrdiff_t>(pageCount_) + 1;
    // Must run before pageCount_ is zeroed, since the old count bounds the work: after a 10-page
    // frame 11 entries are cleared, not the whole table.
    std::fill(received_.begin(), received_.begin() + used, false);
    std::fill(placedLength_.begin(), placedLength_.begin() + used, std::uint16_t{0});
    pageCount_ = 0;
    totalLength_ = 0;
    pageSize_.reset();
    asideLength_ = 0;
    asidePending_ = false;
    writtenEnd_ = 0;
}

PageAssembler::Outcome PageAssembler::accept(std::span<const std::uint8_t> bytes)
{
    const PagePacket p = PagePacket::parse(bytes, limits_);
    if (!p.wellFormed)
        return Outcome::Damaged;
    const PageHeader& h = p.header;
    // Until a packet passes these checks pageCount_ stays 0, so the next well-formed packet may
    // start the frame instead. The packet that starts it goes on to be stored like any other.
    if (!started()) {
        // The first packet fixes the frame; its status fields are kept even
        // when the frame is then refused.
        first_ = h;
        if (!p.lengthInRange(limits_))
            return Outcome::BadLength;
        if (h.count > limits_.maxPages || h.total > buffer_.size())
            return Outcome::Overflow;  // beyond the page table or the buffer
        if (h.count < 1)
            return Outcome::Dropped;  // no page can belong to it
        pageCount_ = h.count;
        totalLength_ = h.total;
    }
    if (!p.lengthInRange(limits_))
        return Outcome::BadLength;
    // Also protects the table lookups in store(). It comes before the frame comparison, so page 12
    // of another frame is Dropped, not Foreign, when this frame has 10 pages.
    if (h.page < 1 || h.page > pageCount_)
        return Outcome::Dropped;
    if (h.count != pageCount_ || h.total != totalLength_)
        return Outcome::Foreign;  // not a page of this frame
    return store(p);
}

PageAssembler::Outcome PageAssembler::acceptResent(std::span<const std::uint8_t> bytes, int page)
{
    const PagePacket p = PagePacket::parse(bytes, limits_);
    if (!p.wellFormed)
        return Outcome::Damaged;
    const PageHeader& h = p.header;
    // Identity is tested before the length, so a stray packet with a bad length is reported as
    // Foreign.
    if (!started() || page < 1 || page > pageCount_ || h.page != page || h.count != pageCount_ ||
        h.total != totalLength_)
        return Outcome::Foreign;  // never stored in the place of the page asked for
    if (!p.lengthInRange(limits_))
        return Outcome::BadLength;
    return store(p);
}

// With three pages of 1375, 1375 and 250 bytes arriving as 3, 2, 1, page 3 is kept aside. Page 2
// then fixes the page size and goes to offset 1375, after which page 3 goes to 2750.
PageAssembler::Outcome PageAssembler::store(const PagePacket& p)
{
    const int page = p.header.page;
    // A single page is also the last one, but its offset is 0 whatever the page size, so it need
    // not wait.
    if (!pageSize_ && page == pageCount_ && pageCount_ > 1) {
        // The short last page: its place depends on the size of a full page.
        std::copy(p.data.begin(), p.data.end(), asideData_.begin());
        asideLength_ = p.data.size();
        asidePending_ = true;
        // Marked as received so that missingPages() does not list it; complete() still waits for
        // asidePending_ to clear.
        received_[static_cast<std::size_t>(page)] = true;
        return Outcome::KeptAside;
    }
    if (!pageSize_)
        pageSize_ = p.data.size();
    // Copying comes before marking, so a page that does not fit stays listed as missing.
    const Outcome copied = copyAt(static_cast<std::size_t>(page - 1) * *pageSize_, p.data);
    if (copied != Outcome::Placed)
        return copied;
    received_[static_cast<std::size_t>(page)] = true;
    placedLength_[static_cast<std::size_t>(page)] = static_cast<std::uint16_t>(p.data.size());
    // The page size is known by now, so a waiting last page can be placed; the outcome returned is
    // then that page's.
    return placeAside();
}

PageAssembler::Outcome PageAssembler::placeAside()
{
    if (!asidePending_)
        return Outcome::Placed;
    if (!pageSize_)
        return Outcome::KeptAside;
    asidePending_ = false;
    const std::size_t offset = static_cast<std::size_t>(pageCount_ - 1) * *pageSize_;
    const Outcome copied = copyAt(offset, std::span<const std::uint8_t>(asideData_.data(), asideLength_));
    if (copied == Outcome::Placed)
        placedLength_[static_cast<std::size_t>(pageCount_)] = static_cast<std::uint16_t>(asideLength_);
    return copied;
}

// With 1000-byte pages, a total of 2500 and page 2 lost, page 1 covers up to 1000 and page 3
// starts at 2000, so bytes 1000 to 1999 are zeroed.
void PageAssembler::clearGaps()
{
    const std::size_t total = std::min<std::size_t>(totalLength_, buffer_.size());
    auto zero = [&](std::size_t from, std::size_t to) {
        to = std::min(to, total);
        if (from < to)
            std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(from),
                      buffer_.begin() + static_cast<std::ptrdiff_t>(to), std::uint8_t{0});
    };
    // Pages lie in page order; a longer page may reach into the next one's
    // place, so only what no earlier page covered is cleared.
    std::size_t covered = 0;
    // Without a page size nothing has been placed, and the final call clears the whole range.
    if (pageSize_) {
        for (int page = 1; page <= pageCount_; ++page) {
            const std::size_t length = placedLength_[static_cast<std::size_t>(page)];
            if (length == 0)
                continue;
            const std::size_t start = static_cast<std::size_t>(page - 1) * *pageSize_;
            zero(covered, start);
            // The maximum keeps a short page from pulling the mark back behind a longer earlier
            // one.
            covered = std::max(covered, start + length);
        }
    }
    zero(covered, total);
}

PageAssembler::Outcome PageAssembler::copyAt(std::size_t offset, std::span<const std::uint8_t> data)
{
    // Testing the offset first keeps the subtraction from wrapping, and subtracting avoids an
    // overflow in offset plus size.
    if (offset > buffer_.size() || data.size() > buffer_.size() - offset)
        return Outcome::Overflow;
    std::copy(data.begin(), data.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(offset));
    // An empty page writes nothing, so its offset must not count as written.
    if (!data.empty())
        writtenEnd_ = std::max(writtenEnd_, offset + data.size());
    return Outcome::Placed;
}

bool PageAssembler::hasPage(int page) const
{
    // The range test runs first and guards the lookup. A last page still kept aside counts as
    // present.
    return page >= 1 && page <= pageCount_ && received_[static_cast<std::size_t>(page)];
}

std::vector<int> PageAssembler::missingPages() const
{
    std::vector<int> missing;
    for (int page = 1; page <= pageCount_; ++page) {
        if (!received_[static_cast<std::size_t>(page)])
            missing.push_back(page);
    }
    return missing;
}

bool PageAssembler::complete() const
{
    // The started() test is needed because missingPages() is also empty before any frame has
    // begun.
    return started() && !asidePending_ && missingPages().empty();
}

}  // namespace lumo
