// The page assembly with the limits of a block download: many more pages
// than a frame, page fields read unsigned, pages as long as a reply
// datagram holds, and nothing beyond the block's buffer.

#include "lumo/picture/page_assembly.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using lumo::PageAssembler;
using Outcome = PageAssembler::Outcome;

// Feeds hand-built page packets to a PageAssembler under kBlockPageLimits and checks the outcome
// of each, the list of missing pages and the bytes that land in the buffer. blockPage writes a
// 28-byte header, little-endian, with the page number at 16, the page count at 18, the data length
// at 20 and the total at 24, followed by the fill bytes. reset has to come before accept, since it
// names the buffer to be filled.
std::vector<std::uint8_t> blockPage(int page, int count, std::size_t length, std::uint32_t total,
                                    std::uint8_t fill = 0x42)
{
    std::vector<std::uint8_t> p(28 + length, fill);
    auto put16 = [&](std::size_t at, int v) {
        p[at] = static_cast<std::uint8_t>(v);
        p[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    put16(0, 0);
    // The vector was created full of the fill value, header included, so the header bytes that
    // carry no field here are cleared by hand.
    for (std::size_t i = 2; i < 16; ++i)
        p[i] = 0;
    put16(16, page);
    put16(18, count);
    put16(20, static_cast<int>(length));
    p[22] = p[23] = 0;
    p[24] = static_cast<std::uint8_t>(total);
    p[25] = static_cast<std::uint8_t>(total >> 8);
    p[26] = static_cast<std::uint8_t>(total >> 16);
    p[27] = static_cast<std::uint8_t>(total >> 24);
    return p;
}

TEST(BlockAssembly, FirstPacketsAreJudgedByTheBlockLimits)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> packet;
        std::size_t buffer;
        Outcome outcome;
    };
    // Each row breaks at most one limit. The 65001-page row has a total of 650010 in a buffer of
    // 700000, so its Overflow can come only from the page count. A page of 1498 bytes makes a
    // packet of 1526 with its header.
    const Case cases[] = {
        {"page 40000 of 60000 (beyond signed 16 bits)", blockPage(40000, 60000, 100, 6000000), 6000000,
         Outcome::Placed},
        {"65000 pages", blockPage(1, 65000, 10, 650000), 650000, Outcome::Placed},
        {"65001 pages", blockPage(1, 65001, 10, 650010), 700000, Outcome::Overflow},
        {"a page as long as a reply holds", blockPage(1, 2, 1498, 2000), 4096, Outcome::Placed},
        {"a page longer than a reply holds", blockPage(1, 2, 1499, 2000), 4096, Outcome::BadLength},
        {"a total beyond the buffer", blockPage(1, 2, 100, 4097), 4096, Outcome::Overflow},
        {"page 0", blockPage(0, 2, 100, 200), 4096, Outcome::Dropped},
        {"a page beyond the count", blockPage(3, 2, 100, 200), 4096, Outcome::Dropped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> buffer(c.buffer, 0);
        PageAssembler pages(lumo::kBlockPageLimits);
        pages.reset(buffer);
        EXPECT_EQ(pages.accept(c.packet), c.outcome);
    }
}

TEST(BlockAssembly, ManyPagesWithGapsAreAskedForInOrderAndFillTheBlock)
{
    constexpr int kPages = 600;
    constexpr std::size_t kPage = 100;
    std::vector<std::uint8_t> buffer(kPages * kPage, 0xEE);
    PageAssembler pages(lumo::kBlockPageLimits);
    pages.reset(buffer);
    for (int page = 1; page <= kPages; ++page) {
        if (page % 97 == 0)
            continue;  // lost
        ASSERT_EQ(pages.accept(blockPage(page, kPages, kPage, kPages * kPage, static_cast<std::uint8_t>(page))),
                  Outcome::Placed);
    }
    EXPECT_EQ(pages.missingPages(), (std::vector<int>{97, 194, 291, 388, 485, 582}));
    for (int page : pages.missingPages())
        ASSERT_EQ(pages.acceptResent(blockPage(page, kPages, kPage, kPages * kPage, static_cast<std::uint8_t>(page)),
                                     page),
                  Outcome::Placed);
    EXPECT_TRUE(pages.complete());
    // A page's bytes hold its number modulo 256, so page 291 shows 35. A page not copied would
    // still show 0xEE, except pages 238 and 494, whose own value is 0xEE.
    for (int page = 1; page <= kPages; ++page)
        EXPECT_EQ(buffer[static_cast<std::size_t>(page - 1) * kPage], static_cast<std::uint8_t>(page));
    // A second block over the same assembly starts clean.
    pages.reset(buffer);
    EXPECT_FALSE(pages.hasPage(1));
    // No packet has come since the reset, so there is no page count yet and nothing counts as
    // missing.
    EXPECT_TRUE(pages.missingPages().empty());
}

}  // namespace
