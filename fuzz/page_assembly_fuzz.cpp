// A frame's page assembly fed arbitrary packets over a fixed frame buffer.
//
// Input: records of [length: u16 little-endian][kind: u8][length bytes].
// Kind 0 passes the bytes to accept(), kind 255 calls placeAside(), any
// other kind passes them to acceptResent() as the answer for that page.
//
// Checked: no write outside the buffer (AddressSanitizer on an exact-size
// heap buffer, and the bytes past writtenEnd() keep their fill), a placed
// page's data at its place, the frame's limits once started, complete()
// only with every page received; at the end clearGaps() writes nothing but
// zeros, and none past the total length.

#include "lumo/picture/page_assembly.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_check.h"

namespace {

constexpr std::size_t kBufferSize = 8192;
constexpr std::uint8_t kFill = 0xA5;

using lumo::PageAssembler;
using Outcome = PageAssembler::Outcome;

void checkPlaced(const PageAssembler& a, std::span<const std::uint8_t> packet, const std::vector<std::uint8_t>& buffer)
{
    const lumo::PagePacket p = lumo::PagePacket::parse(packet);
    check(p.wellFormed && p.lengthInRange());
    check(a.started() && a.hasPage(p.header.page));
    check(p.header.count == a.pageCount() && p.header.total == a.totalLength());
    check(a.pageSize().has_value());
    const std::size_t offset = static_cast<std::size_t>(p.header.page - 1) * *a.pageSize();
    check(offset + p.data.size() <= buffer.size());
    check(std::equal(p.data.begin(), p.data.end(), buffer.begin() + static_cast<std::ptrdiff_t>(offset)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> buffer(kBufferSize, kFill);
    PageAssembler assembler;
    assembler.reset(buffer);

    std::span<const std::uint8_t> input(data, size);
    while (input.size() >= 3) {
        const std::size_t length = std::min<std::size_t>(input[0] | (input[1] << 8), input.size() - 3);
        const std::uint8_t kind = input[2];
        // A copy of exactly the packet's bytes, so a read past them is seen.
        const std::vector<std::uint8_t> packet(input.begin() + 3, input.begin() + 3 + static_cast<std::ptrdiff_t>(length));
        input = input.subspan(3 + length);

        const bool wasStarted = assembler.started();
        Outcome outcome;
        if (kind == 0)
            outcome = assembler.accept(packet);
        else if (kind == 255)
            outcome = assembler.placeAside();
        else
            outcome = assembler.acceptResent(packet, kind);

        if (kind != 255 && outcome == Outcome::Placed)
            checkPlaced(assembler, packet, buffer);
        if (outcome == Outcome::KeptAside && kind != 255) {
            const lumo::PagePacket p = lumo::PagePacket::parse(packet);
            check(p.header.page == assembler.pageCount() && assembler.hasPage(p.header.page));
            check(!assembler.pageSize().has_value());
        }
        if (wasStarted)
            check(assembler.started());  // only a reset starts a new frame
        if (kind != 0)
            check(outcome != Outcome::Dropped);

        check(assembler.writtenEnd() <= buffer.size());
        if (assembler.started()) {
            check(assembler.pageCount() >= 1 && assembler.pageCount() <= PageAssembler::kMaxPages);
            check(assembler.totalLength() <= buffer.size());
            check(assembler.firstHeader() != nullptr);
        }
        if (assembler.complete()) {
            check(assembler.missingPages().empty());
            for (int page = 1; page <= assembler.pageCount(); ++page)
                check(assembler.hasPage(page));
        }
        const std::vector<int> missing = assembler.missingPages();
        check(std::is_sorted(missing.begin(), missing.end()));
        for (const int page : missing)
            check(page >= 1 && page <= assembler.pageCount() && !assembler.hasPage(page));
    }
    check(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(assembler.writtenEnd()), buffer.end(),
                      [](std::uint8_t v) { return v == kFill; }));

    // Clearing the gaps: only zeros below the total length, nothing else.
    const std::vector<std::uint8_t> before = buffer;
    assembler.clearGaps();
    const std::size_t total = std::min<std::size_t>(assembler.totalLength(), buffer.size());
    for (std::size_t i = 0; i < buffer.size(); ++i)
        check(buffer[i] == before[i] || (i < total && buffer[i] == 0));
    return 0;
}
