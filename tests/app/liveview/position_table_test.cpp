// The position tables as records over the control's bytes, and the text the
// editor's rows show for an entry in each of the three display forms.

#include "app/liveview/frmSet_PosTbl_table.h"

#include <gtest/gtest.h>

namespace {

using namespace app::liveview::postbl;

// Runs tables of raw entries through the row, percentage and byte conversions and compares the
// results exactly. Form picks the row function of a case: Six takes pan and tilt alone, while
// Pulse and Scaled take a whole entry with its zoom. The byte test goes both ways, from bytes to a
// record and back, so no byte may be lost on the way.
enum class Form { Six, Pulse, Scaled };

TEST(PositionTable, RowsShowDegreesAndZoomPercentByDisplayForm)
{
    // Degrees are units times the factor, rounded: tilt -294 at 0.306 is -89.96 and shows -90. A
    // half goes to the even number, so 100 at 0.225 is 22.5 and shows 22. Upright, the Six and
    // Pulse forms turn the sign of pan; the Scaled form keeps it.
    struct Case {
        const char* what;
        Form form;
        bool upsideDown;
        std::int16_t pan, tilt, zoom;
        RowText expected;
    } const cases[] = {
        {"type 3: pan 600 tilt 5 clamp to 523, 0", Form::Pulse, false, 600, 5, 120, {"-160", "0", "50"}},
        {"type 3: pan -600 tilt -400 clamp to -523, -294", Form::Pulse, false, -600, -400, 120, {"160", "-90", "50"}},
        {"type 3: upside down mirrors tilt, not pan", Form::Pulse, true, 100, -100, 6, {"31", "31", "0"}},
        {"type 3: zoom 6 is 0 percent", Form::Pulse, false, 0, 0, 6, {"0", "0", "0"}},
        {"type 3: zoom 234 is 100 percent", Form::Pulse, false, 0, 0, 234, {"0", "0", "100"}},
        {"type 3: pan 523 and tilt 0 stay", Form::Pulse, false, 523, 0, 6, {"-160", "0", "0"}},
        {"type 0: pan 100 upright, 22.5 to even", Form::Six, false, 100, 0, 0, {"-22", "0", ""}},
        {"type 0: pan 100 upside down", Form::Six, true, 100, 0, 0, {"22", "0", ""}},
        {"type 0: tilt 30 upright and upside down", Form::Six, false, 0, -30, 0, {"0", "-7", ""}},
        {"type 0: tilt negated upside down", Form::Six, true, 0, -30, 0, {"0", "7", ""}},
        {"type 13: zoom 255 is 100 percent", Form::Scaled, false, 100, -50, 255, {"31", "-15", "100"}},
        {"type 13: no mounting rule upside down", Form::Scaled, true, 100, -50, 0, {"31", "-15", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RowText row;
        // Built anew for each case, because pulseFormRow() changes the entry it is given.
        ExMotorTableEntry entry{c.pan, c.tilt, 0, 0, 0, c.zoom, 0, 0, 0, 0};
        switch (c.form) {
        case Form::Six: row = sixPositionRow(c.pan, c.tilt, 0.225, c.upsideDown); break;
        case Form::Pulse: row = pulseFormRow(entry, 0.306, c.upsideDown); break;
        case Form::Scaled: row = scaledFormRow(entry, 0.306); break;
        }
        EXPECT_EQ(row, c.expected);
    }

    // The pulse form clamps the entry itself, as the table holds it.
    ExMotorTableEntry wild{600, 5, 0, 0, 0, 6, 0, 0, 0, 0};
    pulseFormRow(wild, 0.306, false);
    EXPECT_EQ(wild.pan, 523);
    EXPECT_EQ(wild.tilt, 0);
}

TEST(PositionTable, ZoomOfAnEntryBecomesAPercentage)
{
    // Type 3 counts from 6 to 234, so 120 is 114 / 228, or 50 percent, and values outside are held
    // at 0 or 100. Type 13 counts from 0 to 255: 200 / 255 is 78.4 and gives 78.
    struct Case {
        int type;
        std::int16_t units;
        int percent;
    } const cases[] = {
        {3, 6, 0},     {3, 234, 100}, {3, 120, 50}, {3, 0, 0},    {3, 250, 100},
        {13, 0, 0},    {13, 255, 100}, {13, 128, 50}, {13, 200, 78},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " units " << c.units);
        EXPECT_EQ(zoomPercent(c.type, c.units), c.percent);
    }
}

TEST(PositionTable, RecordsReadTheBytesAndRefuseShortOnes)
{
    Bytes six(MotorTable::kBytes, 0);
    // Words are stored low byte first: 0xff9c read as a signed 16-bit number is -100.
    six[0] = 0x9c;  // pan 1: -100
    six[1] = 0xff;
    // Six pan words of two bytes come first, so the tilts begin at byte 12.
    six[12] = 40;   // tilt 1: 40
    six[46] = 7;    // last word, kept as read
    const auto motor = motorTableFrom(six);
    ASSERT_TRUE(motor);
    EXPECT_EQ(motor->pan(0), -100);
    EXPECT_EQ(motor->tilt(0), 40);
    EXPECT_EQ(toBytes(*motor), six);

    Bytes ten(ExMotorTable::kBytes, 0);
    // The cast keeps the low byte. As 7 is odd, no value repeats within 256 bytes, so a field read
    // from the wrong place is noticed.
    for (std::size_t i = 0; i < ten.size(); ++i)
        ten[i] = static_cast<std::uint8_t>(i * 7);
    const auto ex = exMotorTableFrom(ten);
    ASSERT_TRUE(ex);
    EXPECT_EQ(ex->entries[1].pan, static_cast<std::int16_t>(140 | (147 << 8)));  // bytes 20 and 21
    // 198 * 7 is 1386 and needs cutting to a byte, 106, before it is combined; the high byte
    // becomes 113.
    EXPECT_EQ(ex->entries[9].irisLevel, static_cast<std::int16_t>(static_cast<std::uint8_t>(198 * 7)
                                                                  | (static_cast<std::uint8_t>(199 * 7) << 8)));
    EXPECT_EQ(toBytes(*ex), ten);

    EXPECT_FALSE(motorTableFrom(Bytes(MotorTable::kBytes - 1, 0)));
    EXPECT_FALSE(exMotorTableFrom(Bytes(ExMotorTable::kBytes - 2, 0)));
    EXPECT_FALSE(exMotorTableFrom({}));
}

}  // namespace
