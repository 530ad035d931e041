// The encodings of the picture registers: the DC-iris table both ways, the
// percentage scale of the CMOS and type-20 dialogs over every value, and the
// BLC-area swap of a camera mounted upside down.

#include "app/settings/picture_registers.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace app::settings;

TEST(DcIris, EveryLevelHasItsRowAndEveryRowReadsBackAsItsLevel)
{
    const std::map<int, int> rows = {
        {-15, 0x7D}, {-14, 0x82}, {-13, 0x83}, {-12, 0x84}, {-11, 0x85}, {-10, 0x87}, {-9, 0x89}, {-8, 0x8B},
        {-7, 0x8C},  {-6, 0x8E},  {-5, 0x8F},  {-4, 0x91},  {-3, 0x92},  {-2, 0x93},  {-1, 0x94}, {0, 0x96},
        {1, 0x98},   {2, 0x9A},   {3, 0x9C},   {4, 0x9E},   {5, 0xA0},   {6, 0xA3},   {7, 0xA5},  {8, 0xA7},
        {9, 0xA9},   {10, 0xAB},  {11, 0xAD},  {12, 0xAF},  {13, 0xB3},  {14, 0xB7},  {15, 0xC3}};
    for (const auto& [level, value] : rows) {
        SCOPED_TRACE(level);
        EXPECT_EQ(dcIrisValue(level), value);
        EXPECT_EQ(dcIrisLevel(static_cast<std::int16_t>(value)), level);
    }
    // Every other register value, the camera's no-answer markers among
    // them, shows as level 0.
    int unknown = 0;
    for (int value = -2; value <= 300; ++value) {
        bool inTable = false;
        for (const auto& row : rows)
            inTable = inTable || row.second == value;
        if (inTable)
            continue;
        ++unknown;
        EXPECT_EQ(dcIrisLevel(static_cast<std::int16_t>(value)), 0) << value;
    }
    EXPECT_EQ(unknown, 303 - 31);
    EXPECT_EQ(dcIrisValue(-16), 0x7D) << "held at the ends";
    EXPECT_EQ(dcIrisValue(16), 0xC3);
}

TEST(PercentScale, EveryPercentAndEveryRegisterValue)
{
    // v * 255 / 100 in whole numbers: a remainder of exactly 50 is a half,
    // which goes to the even neighbour.
    for (int v = 0; v <= 100; ++v) {
        int q = v * 255 / 100;
        const int r = v * 255 % 100;
        if (r > 50 || (r == 50 && q % 2 == 1))
            ++q;
        EXPECT_EQ(percentToRegister(v), q) << v;
        EXPECT_EQ(registerToPercent(percentToRegister(v)), v) << "a percentage survives the round trip: " << v;
    }
    // int(r * 100 / 255 + 0.5) is floor((200 r + 255) / 510).
    for (int r = 0; r <= 255; ++r)
        EXPECT_EQ(registerToPercent(r), (200 * r + 255) / 510) << r;
    const std::pair<int, int> named[] = {{10, 26}, {30, 76}, {50, 128}, {0, 0}, {100, 255}};
    for (const auto& [percent, value] : named)
        EXPECT_EQ(percentToRegister(percent), value) << percent;
    EXPECT_EQ(registerToPercent(128), 50);
}

TEST(BlcArea, UpsideDownTradesTopWithBottomAndLeftWithRight)
{
    const int upright[] = {1, 2, 3, 4, 5};
    const int upsideDown[] = {2, 1, 4, 3, 5};
    for (int entry = 1; entry <= 5; ++entry) {
        EXPECT_EQ(blcAreaForEntry(entry, false), upright[entry - 1]);
        EXPECT_EQ(blcAreaForEntry(entry, true), upsideDown[entry - 1]);
    }
}

}  // namespace
