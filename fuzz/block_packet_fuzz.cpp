// The page packets of a block download (file list, recorded file,
// reference image) fed to the page assembly with the limits of a block,
// over a small exact-size buffer standing for the block's buffer.
//
// Input: records of [length: u16 little-endian][kind: u8][length bytes].
// Kind 0 passes the bytes to accept(), any other kind to acceptResent() as
// the answer for that page.
//
// Checked: no write outside the buffer (AddressSanitizer on the exact-size
// heap buffer); page numbers and counts read unsigned and within the
// block's 65,000 pages; a total beyond the buffer never starts a block; a
// placed page's data at its place; clearGaps() writes only zeros.

#include "lumo/picture/page_assembly.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_check.h"

using lumo::PageAssembler;
using Outcome = PageAssembler::Outcome;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kBufferSize = 6000;
    std::vector<std::uint8_t> buffer(kBufferSize, 0xA5);
    PageAssembler assembler(lumo::kBlockPageLimits);
    assembler.reset(buffer);

    std::span<const std::uint8_t> input(data, size);
    while (input.size() >= 3) {
        const std::size_t length = std::min<std::size_t>(input[0] | (input[1] << 8), input.size() - 3);
        const std::uint8_t kind = input[2];
        const std::vector<std::uint8_t> packet(input.begin() + 3, input.begin() + 3 + static_cast<std::ptrdiff_t>(length));
        input = input.subspan(3 + length);

        const Outcome outcome = kind == 0 ? assembler.accept(packet) : assembler.acceptResent(packet, kind);
        if (assembler.started()) {
            check(assembler.pageCount() >= 1 && assembler.pageCount() <= lumo::kBlockPageLimits.maxPages);
            check(assembler.totalLength() <= kBufferSize);
        }
        if (outcome == Outcome::Placed && assembler.pageSize()) {
            const lumo::PagePacket p = lumo::PagePacket::parse(packet, lumo::kBlockPageLimits);
            check(p.wellFormed && p.lengthInRange(lumo::kBlockPageLimits));
            check(p.header.page >= 1 && p.header.page <= assembler.pageCount());
            check(assembler.hasPage(p.header.page));
            {
                const std::size_t offset = static_cast<std::size_t>(p.header.page - 1) * *assembler.pageSize();
                check(offset + p.data.size() <= buffer.size());
                check(std::equal(p.data.begin(), p.data.end(), buffer.begin() + static_cast<std::ptrdiff_t>(offset)));
            }
        }
    }
    const std::vector<std::uint8_t> before = buffer;
    assembler.clearGaps();
    for (std::size_t i = 0; i < buffer.size(); ++i)
        check(buffer[i] == before[i] || buffer[i] == 0);
    return 0;
}
