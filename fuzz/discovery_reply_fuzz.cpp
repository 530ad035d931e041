// Discovery replies and the merging of pass buffers into the caller's list.
//
// Input: [list size: u8][kind: u8][sequence: u16] then records of
// [length: u8][length bytes], each one reply datagram of one pass.
//
// Checked: an entry only from a reply that holds it whole, echoes the
// sequence and does not start with four zero bytes, equal to the reply's
// bytes from offset 4; the merged list never grows past its size, holds no
// two entries with the same first four bytes, and counts what it holds.

#include "lumo/camera/discovery.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_check.h"

using lumo::DiscoveryKind;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const std::size_t listSize = data[0];
    const DiscoveryKind kind = (data[1] & 1) ? DiscoveryKind::Multicast : DiscoveryKind::Cameras;
    const auto sequence = static_cast<std::uint16_t>(data[2] | (data[3] << 8));
    const std::size_t entrySize = lumo::discoveryEntrySize(kind);

    // The list lies inside a larger block whose tail must stay untouched.
    constexpr std::uint8_t kFill = 0x5A;
    std::vector<std::uint8_t> block(listSize + 32, kFill);
    std::fill(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(listSize), std::uint8_t{0});
    const std::span<std::uint8_t> list(block.data(), listSize);
    std::vector<std::uint8_t> pass(listSize, 0);
    std::size_t passFilled = 0;

    std::span<const std::uint8_t> input(data + 4, size - 4);
    while (!input.empty()) {
        const std::size_t length = std::min<std::size_t>(input[0], input.size() - 1);
        const std::vector<std::uint8_t> reply(input.begin() + 1, input.begin() + 1 + static_cast<std::ptrdiff_t>(length));
        input = input.subspan(1 + length);

        const auto entry = lumo::discoveryEntry(reply, sequence, kind);
        const bool expected = reply.size() >= 4 + entrySize && (reply[0] | (reply[1] << 8)) == sequence &&
                              !(reply[4] == 0 && reply[5] == 0 && reply[6] == 0 && reply[7] == 0);
        check(entry.has_value() == expected);
        if (entry) {
            check(entry->size() == entrySize);
            check(std::equal(entry->begin(), entry->end(), reply.begin() + 4));
            if (passFilled + entrySize <= pass.size()) {
                std::copy(entry->begin(), entry->end(), pass.begin() + static_cast<std::ptrdiff_t>(passFilled));
                passFilled += entrySize;
            }
        }
    }
    lumo::mergeDiscoveryEntries(pass, list, kind);
    lumo::mergeDiscoveryEntries(pass, list, kind);  // a second pass adds nothing new

    for (std::size_t i = listSize; i < block.size(); ++i)
        check(block[i] == kFill);
    const std::size_t count = lumo::countDiscoveryEntries(list, kind);
    check(count * entrySize <= listSize);
    for (std::size_t a = 0; a < count; ++a)
        for (std::size_t b = a + 1; b < count; ++b)
            check(!std::equal(list.begin() + static_cast<std::ptrdiff_t>(a * entrySize),
                              list.begin() + static_cast<std::ptrdiff_t>(a * entrySize + 4),
                              list.begin() + static_cast<std::ptrdiff_t>(b * entrySize)));
    return 0;
}
