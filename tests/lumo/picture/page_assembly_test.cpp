// Putting a frame's page packets together without a camera: the page header,
// the places of full and short last pages, damaged, foreign, duplicate and
// resent pages, and the limits that keep every write inside the buffer.

#include "lumo/picture/page_assembly.h"
#include "byte_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <vector>

namespace lumo {
// Outcomes by name in failure messages.
void PrintTo(PageAssembler::Outcome outcome, std::ostream* os)
{
    // Indexed by the enumerator's value, so the names must stand in the order in which Outcome
    // declares its values. A value past the last name would read outside the array.
    static const char* const names[] = {"Placed",  "KeptAside", "Damaged",  "Foreign",
                                        "Dropped", "Overflow",  "BadLength"};
    *os << names[static_cast<int>(outcome)];
}
}  // namespace lumo

namespace {

using Bytes = std::vector<std::uint8_t>;
using lumo::PageAssembler;
using lumo::PagePacket;
using Outcome = PageAssembler::Outcome;
using picturetest::put16;

// The scan data of the frames here: 2600 bytes, never 0 (the buffer's fill).
Bytes scan(std::size_t n = 2600)
{
    // The remainder is 0 to 249, so each byte is 1 to 250. The i / 251 term breaks the 250-byte
    // period: without it, pages of 1000 bytes would be identical and a page stored at the wrong
    // place would go unnoticed. With it, page 1 starts with 1, page 2 (i = 1000: 7003 % 250 = 3)
    // with 4, and page 3 (i = 2000) with 8.
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(1 + (i * 7 + i / 251) % 250);
    return b;
}

// One page packet in terms of its header fields. The tables fill it by position, so {1, 3, 2600,
// 1000, -1, 5} is page 1 of 3 with 5 bytes cut off; reordering the members would silently change
// the cases. The defaults split the 2600 bytes into pages of 1000, 1000 and 600.
struct Packet {
    int page = 1;
    int count = 3;
    std::uint32_t total = 2600;
    std::size_t pageSize = 1000;  // where the page's data come from in scan()
    // Values from 0 up go into the header as they are, even when they disagree with the data that
    // follows.
    int lengthField = -1;         // -1: the data's length
    std::size_t cut = 0;          // bytes left off the end of the packet
};

Bytes build(const Packet& p)
{
    const Bytes all = scan();
    // Page 3 of 1000 bytes takes 2000 to 2600. Page 4 would start at 3000 and is clamped to 2600,
    // leaving no data. For page 0 the cast turns -1 into a huge unsigned number, which the clamp
    // also brings to an empty page.
    const std::size_t from = std::min(all.size(), static_cast<std::size_t>(p.page - 1) * p.pageSize);
    const std::size_t to = std::min(all.size(), from + p.pageSize);
    Bytes b(PagePacket::kHeaderLength, 0);
    put16(b, 16, p.page);
    put16(b, 18, p.count);
    // A negative length has to be given as 0xFFFF, the 16-bit pattern of -1, because -1 itself
    // asks for the real length here.
    put16(b, 20, p.lengthField >= 0 ? p.lengthField : static_cast<int>(to - from));
    put16(b, 24, static_cast<int>(p.total & 0xFFFF));
    put16(b, 26, static_cast<int>(p.total >> 16));
    b.insert(b.end(), all.begin() + static_cast<long>(from), all.begin() + static_cast<long>(to));
    // The cut comes after the length field is written, so the header still promises the full data.
    // A cut larger than the data eats into the header: 1010 off a 1000-byte page leaves it 10
    // bytes short. The min keeps the unsigned size from wrapping.
    b.resize(b.size() - std::min(p.cut, b.size()));
    return b;
}

// A buffer with guard bytes on both sides that no write may reach.
struct Frame {
    static constexpr std::size_t kGuard = 64;
    explicit Frame(std::size_t size) : storage(size + 2 * kGuard, 0xEE)
    {
        // The body runs after both members exist. The assembler gets a view into storage, so
        // storage must not be resized afterwards, and a copied Frame would not have its assembler
        // pointing at its own bytes.
        std::fill(storage.begin() + kGuard, storage.end() - kGuard, 0);
        assembler.reset(std::span<std::uint8_t>(storage.data() + kGuard, size));
    }
    // Copies the first n bytes after the front guard; n must not exceed the size given to the
    // constructor, or guard bytes come along.
    Bytes data(std::size_t n) const
    {
        return Bytes(storage.begin() + kGuard, storage.begin() + static_cast<long>(kGuard + n));
    }
    bool guardsIntact() const
    {
        return std::all_of(storage.begin(), storage.begin() + kGuard, [](auto v) { return v == 0xEE; }) &&
               std::all_of(storage.end() - kGuard, storage.end(), [](auto v) { return v == 0xEE; });
    }
    Bytes storage;
    PageAssembler assembler;
};

TEST(PageAssembly, PacketsInEveryOrderAndFormEndAsTheTableSays)
{
    struct Step {
        Packet packet;
        Outcome outcome;
    };
    struct Case {
        const char* name;
        std::size_t bufferSize;
        std::vector<Step> steps;
        // Empty both when every page has arrived and when no frame has started, which is why
        // complete is checked separately. A page kept aside counts as arrived: with only page 3
        // aside, pages 1 and 2 are missing.
        std::vector<int> missing;
        bool complete;
        bool scanInPlace;  // the 2600 scan bytes at the start of the buffer
    };
    // Pages go to (page - 1) times the page size, which is learnt from a page that is not the
    // last, or from a single page. In the two last cases page 1 carries 1300 bytes, so page 3
    // belongs at 2600 and would end at 3200 in a buffer of 2600. When page 3 was kept aside, the
    // Overflow is returned for page 1, whose arrival triggers the placing. A length of 1376 gives
    // BadLength although the packet holds just 1000 bytes, so the limit is reported ahead of the
    // missing data.
    const Case cases[] = {
        {"in order", 4096, {{{1}, Outcome::Placed}, {{2}, Outcome::Placed}, {{3}, Outcome::Placed}}, {}, true, true},
        {"short last page first waits for the page size",
         4096, {{{3}, Outcome::KeptAside}, {{2}, Outcome::Placed}, {{1}, Outcome::Placed}}, {}, true, true},
        {"a single page is its own page size",
         4096, {{{1, 1, 2600, 2600, 1300}, Outcome::Placed}}, {}, true, false},
        {"a lost page stays missing", 4096, {{{1}, Outcome::Placed}, {{3}, Outcome::Placed}}, {2}, false, false},
        {"a duplicate is written again",
         4096, {{{1}, Outcome::Placed}, {{1}, Outcome::Placed}, {{3}, Outcome::Placed}}, {2}, false, false},
        {"a duplicate kept-aside page", 4096, {{{3}, Outcome::KeptAside}, {{3}, Outcome::KeptAside}}, {1, 2}, false, false},
        {"header cut short", 4096, {{{1, 3, 2600, 1000, -1, 1000 + 10}, Outcome::Damaged}}, {}, false, false},
        {"data cut short, then the frame starts",
         4096, {{{1, 3, 2600, 1000, -1, 1}, Outcome::Damaged}, {{2}, Outcome::Placed}}, {1, 3}, false, false},
        {"foreign page count or total",
         4096, {{{1}, Outcome::Placed}, {{2, 4}, Outcome::Foreign}, {{2, 3, 2601}, Outcome::Foreign}}, {2, 3}, false, false},
        {"page 0", 4096, {{{1}, Outcome::Placed}, {{0}, Outcome::Dropped}}, {2, 3}, false, false},
        {"page past the count", 4096, {{{1}, Outcome::Placed}, {{4}, Outcome::Dropped}}, {2, 3}, false, false},
        {"first packet: no pages", 4096, {{{1, 0}, Outcome::Dropped}}, {}, false, false},
        {"first packet: page count past the table", 4096, {{{1, 256}, Outcome::Overflow}}, {}, false, false},
        {"first packet: total past the buffer", 2599, {{{1}, Outcome::Overflow}}, {}, false, false},
        {"first packet: data length past the limit",
         4096, {{{1, 3, 2600, 1000, 1376}, Outcome::BadLength}}, {}, false, false},
        {"first packet: negative data length",
         4096, {{{1, 3, 2600, 1000, 0xFFFF}, Outcome::BadLength}}, {}, false, false},
        {"first packet: a bad length before a page count past the table",
         4096, {{{1, 256, 2600, 1000, 1376}, Outcome::BadLength}}, {}, false, false},
        {"later packet: data length past the limit",
         4096, {{{1}, Outcome::Placed}, {{2, 3, 2600, 1000, 2000}, Outcome::BadLength}}, {2, 3}, false, false},
        {"a page placed past the buffer",
         2600, {{{1, 3, 2600, 1300}, Outcome::Placed}, {{3, 3, 2600, 1000}, Outcome::Overflow}}, {2, 3}, false, false},
        {"a kept-aside page placed past the buffer",
         2600, {{{3, 3, 2600, 1000}, Outcome::KeptAside}, {{1, 3, 2600, 1300}, Outcome::Overflow}}, {2}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new buffer and assembler for each case, so no page or first header carries over.
        Frame f(c.bufferSize);
        for (std::size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_EQ(f.assembler.accept(build(c.steps[i].packet)), c.steps[i].outcome) << "packet " << i;
        EXPECT_EQ(f.assembler.missingPages(), c.missing);
        EXPECT_EQ(f.assembler.complete(), c.complete);
        EXPECT_LE(f.assembler.writtenEnd(), c.bufferSize);
        EXPECT_TRUE(f.guardsIntact()) << "a write outside the buffer";
        if (c.scanInPlace) {
            EXPECT_TRUE(f.data(2600) == scan()) << "the pages at their places";
        }
    }
}

TEST(PageAssembly, TheFirstPacketFixesTheFrameAndCarriesTheStatusFields)
{
    Frame f(4096);
    EXPECT_EQ(f.assembler.firstHeader(), nullptr);
    // Page 2 comes first on purpose: the frame's values are taken from the packet that arrives
    // first, not from page 1. Being a full page before the last, it also gives the page size of
    // 1000.
    Bytes first = build({2});
    first[6] = 0x23;
    first[7] = 9;
    put16(first, 8, 320);
    put16(first, 10, 240);
    // A negative pan shows that the 16-bit field is read back as signed.
    put16(first, 12, -5);
    put16(first, 14, 7);
    first[22] = 0x14;
    ASSERT_EQ(f.assembler.accept(first), Outcome::Placed);
    const lumo::PageHeader* h = f.assembler.firstHeader();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->flags, 0x23);
    EXPECT_EQ(h->zoom, 9);
    EXPECT_EQ(h->width, 320);
    EXPECT_EQ(h->height, 240);
    EXPECT_EQ(h->pan, -5);
    EXPECT_EQ(h->tilt, 7);
    EXPECT_EQ(h->qualityScale, 0x14);
    EXPECT_EQ(f.assembler.pageCount(), 3);
    EXPECT_EQ(f.assembler.totalLength(), 2600u);
    EXPECT_EQ(f.assembler.pageSize(), 1000u);
    EXPECT_TRUE(f.assembler.hasPage(2));
    EXPECT_FALSE(f.assembler.hasPage(1));

    // Later packets leave the status fields alone; a reset forgets them.
    Bytes later = build({1});
    later[6] = 0;
    ASSERT_EQ(f.assembler.accept(later), Outcome::Placed);
    EXPECT_EQ(f.assembler.firstHeader()->flags, 0x23);
    // The same buffer is handed over again, so what disappears below is the assembler's own state
    // and not the bytes.
    f.assembler.reset(std::span<std::uint8_t>(f.storage.data() + Frame::kGuard, 4096));
    EXPECT_EQ(f.assembler.firstHeader(), nullptr);
    EXPECT_FALSE(f.assembler.started());
    EXPECT_TRUE(f.assembler.missingPages().empty());
}

// A resent page must match both the page asked for and the running frame's header. A refused one
// leaves the page missing, so it can be asked for again.
TEST(PageAssembly, AResentPageIsStoredOnlyWhenItIsThePageAskedFor)
{
    Frame f(4096);
    // A resent page can't start a frame, unlike a packet given to accept.
    EXPECT_EQ(f.assembler.acceptResent(build({2}), 2), Outcome::Foreign) << "no frame started";
    ASSERT_EQ(f.assembler.accept(build({3})), Outcome::KeptAside);
    // Page 2 settles the page size, which also lets page 3 move from aside to its place at 2000.
    ASSERT_EQ(f.assembler.accept(build({2})), Outcome::Placed);
    EXPECT_EQ(f.assembler.missingPages(), std::vector<int>{1});

    EXPECT_EQ(f.assembler.acceptResent(build({2}), 1), Outcome::Foreign) << "another page";
    EXPECT_EQ(f.assembler.acceptResent(build({1, 4}), 1), Outcome::Foreign) << "another frame";
    EXPECT_EQ(f.assembler.acceptResent(build({1, 3, 2600, 1000, -1, 5}), 1), Outcome::Damaged);
    EXPECT_EQ(f.assembler.acceptResent(build({1, 3, 2600, 1000, 1400}), 1), Outcome::BadLength);
    EXPECT_FALSE(f.assembler.hasPage(1));

    EXPECT_EQ(f.assembler.acceptResent(build({1}), 1), Outcome::Placed);
    EXPECT_TRUE(f.assembler.complete());
    // With nothing waiting, placeAside reports Placed, so callers need not check first whether a
    // page is aside.
    EXPECT_EQ(f.assembler.placeAside(), Outcome::Placed) << "nothing left aside";
    EXPECT_TRUE(f.data(2600) == scan());
    EXPECT_EQ(f.assembler.writtenEnd(), 2600u);
}

TEST(PageAssembly, AKeptAsidePageIsPlacedWhenAResentFullPageGivesThePageSize)
{
    Frame f(4096);
    ASSERT_EQ(f.assembler.accept(build({3})), Outcome::KeptAside);
    EXPECT_EQ(f.assembler.placeAside(), Outcome::KeptAside) << "the page size is not known yet";
    EXPECT_FALSE(f.assembler.complete());
    // Page 1 is 1000 bytes long, so page 3 can now go to 2000 up to 2600. The frame still lacks
    // page 2.
    EXPECT_EQ(f.assembler.acceptResent(build({1}), 1), Outcome::Placed);
    EXPECT_EQ(f.assembler.acceptResent(build({2}), 2), Outcome::Placed);
    EXPECT_TRUE(f.assembler.complete());
    EXPECT_TRUE(f.data(2600) == scan());
    EXPECT_TRUE(f.guardsIntact());
}

// The buffer is not cleared per frame: what no page wrote up to the total
// length is cleared once the pages are in, and nothing else is touched.
TEST(PageAssembly, GapsUpToTheTotalLengthAreClearedAndPagesKept)
{
    struct Case {
        const char* name;
        std::vector<Packet> packets;
        std::uint32_t total;
        // Ranges must stay within the 2600 bytes of scan(); every byte below the total that lies
        // outside them is expected to be 0.
        std::vector<std::pair<std::size_t, std::size_t>> pages;  // [from, to) of scan() in place
        bool beyondTotal;
    };
    // In the short middle page the length field says 400, so 1000 to 1400 is written and 1400 to
    // 2000 must be cleared, while page 3 still goes to 2000. With a total of 3000 the clearing
    // covers 2600 to 3000. With a total of 1500, page 2 ends at 2000, past the total.
    const Case cases[] = {
        {"all pages", {{1}, {2}, {3}}, 2600, {{0, 2600}}, false},
        {"a lost middle page", {{1}, {3}}, 2600, {{0, 1000}, {2000, 2600}}, false},
        {"a short middle page",
         {{1}, {2, 3, 2600, 1000, 400}, {3}}, 2600, {{0, 1000}, {1000, 1400}, {2000, 2600}}, false},
        {"total beyond the pages", {{1, 3, 3000}, {2, 3, 3000}, {3, 3, 3000}}, 3000, {{0, 2600}}, false},
        {"total below the pages", {{1, 3, 1500}, {2, 3, 1500}}, 1500, {{0, 1500}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f(4096);
        // Replaces the zeros from the constructor, since a gap that was never cleared would
        // otherwise look cleared. The guards keep their own value.
        std::fill(f.storage.begin() + Frame::kGuard, f.storage.end() - Frame::kGuard, std::uint8_t{0x77});
        for (const Packet& p : c.packets) {
            Packet packet = p;
            // The case's total overrides the packet's, so all packets of a case agree and none is
            // refused as foreign.
            packet.total = c.total;
            const Outcome outcome = f.assembler.accept(build(packet));
            EXPECT_TRUE(outcome == Outcome::Placed || outcome == Outcome::KeptAside);
        }
        EXPECT_EQ(f.assembler.dataBeyondTotal(), c.beyondTotal);
        f.assembler.clearGaps();
        const Bytes data = f.data(4096);
        const Bytes all = scan();
        for (std::size_t i = 0; i < c.total; ++i) {
            bool inPage = false;
            for (const auto& [from, to] : c.pages)
                inPage = inPage || (i >= from && i < to);
            // Scan bytes are never 0, so a cleared page byte can't pass for a kept one. The
            // assertion ends the whole test at the first wrong byte instead of reporting
            // thousands.
            ASSERT_EQ(data[i], inPage ? all[i] : 0) << "byte " << i;
        }
        // Starts at 3000 for the total of 3000 and at 2600 for the others. With the total of 1500,
        // the bytes from 1500 to 2600 are therefore not checked.
        EXPECT_TRUE(std::all_of(data.begin() + std::max<long>(c.total, 2600), data.end(),
                                [](std::uint8_t v) { return v == 0x77; }))
            << "nothing past the total and the pages is touched";
        EXPECT_TRUE(f.guardsIntact());
    }
}

}  // namespace
