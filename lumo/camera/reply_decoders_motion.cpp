/*
 * Reads motion-detection replies into records and converts the detection area between packed bits
 * and one byte per cell. The length each decoder passes to decodeWordWithData is the end of the
 * last field its lambda reads, because the lambda dereferences those reads unchecked.
 */
#include "lumo/camera/reply_decoders_motion.h"

#include <algorithm>

namespace lumo {

AreaCells unpackArea(const AreaBitmap& bitmap)
{
    AreaCells cells{};
    // Cell 10 is bit 2 of byte 1, since 10 / 8 is 1 and 10 % 8 is 2.
    for (std::size_t i = 0; i < kAreaCells; ++i)
        cells[i] = (bitmap[i / 8] >> (i % 8)) & 1;
    return cells;
}

AreaBitmap packArea(const AreaCells& cells)
{
    // Starting from zero keeps the 20 bits behind cell 299 clear.
    AreaBitmap bitmap{};
    for (std::size_t i = 0; i < kAreaCells; ++i)
        if (cells[i])
            bitmap[i / 8] = static_cast<std::uint8_t>(bitmap[i / 8] | (1u << (i % 8)));
    return bitmap;
}

int decodeGetMotionDetectInfo(wire::Reply reply, MotionDetectInfo& info)
{
    return decodeWordWithData(reply, 16, [&](wire::Reply r) {
        info = {*r.u16(8), *r.u16(10), *r.u16(12), *r.u16(14)};
    });
}

int decodeGetAreaInfo(wire::Reply reply, AreaBitmap& area)
{
    return decodeWordWithData(reply, 52, [&](wire::Reply r) {
        const auto bytes = *r.span(12, area.size());
        std::copy(bytes.begin(), bytes.end(), area.begin());
    });
}

int decodeGetAreaDetailInfo(wire::Reply reply, AreaDetail& detail)
{
    return decodeWordWithData(
        reply, 15,
        [&](wire::Reply r) {
            const auto b = *r.span(12, 3);
            detail = {b[0], b[1], b[2]};
        },
        true);
}

int decodeGetMotionDetectAction(wire::Reply reply, MotionAction& action)
{
    return decodeWordWithData(reply, 12, [&](wire::Reply r) {
        action = {*r.u16(6), *r.u16(8), *r.u16(10)};
    });
}

}  // namespace lumo
