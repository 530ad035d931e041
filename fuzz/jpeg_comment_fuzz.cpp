// The frame comment reader and the header edits on arbitrary bytes: no read
// or write outside the spans, and the edits keep their length contracts.

#include "lumo/picture/jfif.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> file(data, size);

    lumo::MotionFields motion;
    const lumo::SystemTime t = lumo::ParseJpegComment(file, &motion);
    check(t.dayOfWeek == 0);
    for (std::size_t i = 0; i < motion.areaMask.size(); ++i)
        check(motion.areaMask[i] <= 1 && motion.detectionMask[i] <= 1);
    lumo::ParseJpegComment(file, nullptr);
    lumo::commentSizeField(file);

    // The edits on a copy in a buffer of fixed capacity (exactly allocated so
    // that any write past it is caught).
    constexpr std::size_t kCapacity = 1024;
    const std::size_t used = std::min(size, kCapacity);
    const lumo::SystemTime now{2024, 2, 4, 29, 23, 59, 58, 123};
    const std::uint32_t dataLength = size > 4 ? static_cast<std::uint32_t>(data[0] << 8 | data[1]) : 0;

    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[kCapacity]);
    if (used != 0)
        std::memcpy(block.get(), data, used);
    const std::size_t n = lumo::InsertJfifComment(std::span(block.get(), kCapacity), used, size > 0 ? data[0] & 1 : 0,
                                                  dataLength, now);
    if (n != 0) {
        check(n == used + 22 + lumo::kEmptyNameCommentLength);
        const std::span<const std::uint8_t> edited(block.get(), n);
        check(lumo::commentSizeField(edited) == n + dataLength);
        // The comment text runs to the next 0xFF; when the camera's header
        // goes on with a marker there, the reader sees our time stamp.
        if (used > 2 && data[2] == 0xFF)
            check(lumo::ParseJpegComment(edited, nullptr).milliseconds == 123);
    }

    // The size rewrite keeps the length and changes only the field's blanks
    // and digits.
    if (used != 0)
        std::memcpy(block.get(), data, used);
    if (lumo::RewriteCommentSize(std::span(block.get(), kCapacity), used, dataLength)) {
        for (std::size_t i = 0; i < used; ++i) {
            if (block[i] == data[i])
                continue;
            check(data[i] == ' ' || (data[i] >= '0' && data[i] <= '9'));
            check(block[i] == ' ' || (block[i] >= '0' && block[i] <= '9'));
        }
    }

    if (used != 0)
        std::memcpy(block.get(), data, used);
    const std::size_t stamped = lumo::StampJpegComment(std::span(block.get(), kCapacity), used, now);
    check(stamped == (used >= 87 ? used : 0));
    return 0;
}
