// Pan/tilt, preset tables and lens methods of the camera control against the
// simulated camera: argument and type checks, conversions, result maps.

#include "camera_method_fixture.h"

#include <functional>

namespace lumotest {
namespace {

// Drives the control's movement, preset and lens calls against a simulated camera and compares
// both the returned status and the state in which the camera ends. The table-driven tests clear
// the last fault, set the camera state, fetch a control for the wanted camera type, install the
// row's fault and then make the call. The simulator is shared by the rows of a test, so without
// those resets one row would affect the next. The constants are the command numbers at which
// faults are aimed, so the expected statuses also show which commands a method depends on.
constexpr int kGetMotorPos = 33, kGetMotorTbl = 34, kSetMotorTbl = 35, kMoveMotorTbl = 36, kMoveMotorPos = 37,
              kGetExMotorTbl = 38, kSetExMotorTbl = 39, kGetZfi = 560, kSetZfi = 561;

using MotorTest = CameraMethodTest;

// Degrees become pulses by a factor that depends on the camera type, and the fraction is cut off.
// Type 0 turns 50 degrees into 222 pulses and -75 into -333, 4.44 to the degree; type 13 turns -1
// degree, about -3.26 pulses, into -3. The axes are checked separately: 101 stands for pan, 102
// for tilt, and types 11 and 20 get 8.
TEST_F(MotorTest, MovesCheckArgumentsConvertDegreesAndMapResults)
{
    // `degrees` picks the method to call and with it the unit of `pan` and `tilt`. A null fault
    // means that the camera answers normally.
    struct Case {
        const char* what;
        bool degrees;
        int type;
        std::int16_t pan, tilt, speed;
        Fault fault;
        std::int16_t status;
        std::int16_t simPan, simTilt;  // where the camera ends (it starts at 1, 1)
    };
    // Tilt ranges are lopsided: type 0 accepts -333 and 22 pulses but not 6 degrees, about 26
    // pulses, and type 3 accepts -294 but refuses 1. A refused move gives 2 and leaves the camera
    // in place, while a lost reply gives 5 although the camera has moved.
    const Case cases[] = {
        {"type 0 corner in degrees", true, 0, 50, -75, 0, nullptr, 0, 222, -333},
        {"type 0 pan beyond the limit", true, 0, 51, 0, 0, nullptr, 101, 1, 1},
        {"type 0 tilt beyond the limit", true, 0, 0, 6, 0, nullptr, 102, 1, 1},
        {"type 3 corner in degrees", true, 3, 160, -90, 4, nullptr, 0, 522, -294},
        {"type 13 negative pan truncates", true, 13, -1, 0, 0, nullptr, 0, -3, 0},
        {"type 13 pan beyond the limit", true, 13, -161, 0, 0, nullptr, 101, 1, 1},
        {"type 11 in degrees", true, 11, 0, 0, 0, nullptr, 8, 1, 1},
        {"type 0 pulses at the limit", false, 0, -222, 22, 2, nullptr, 0, -222, 22},
        {"type 0 pan pulses beyond", false, 0, 223, 0, 0, nullptr, 101, 1, 1},
        {"type 3 tilt pulses beyond", false, 3, 0, 1, 0, nullptr, 102, 1, 1},
        {"type 20 in pulses", false, 20, 0, 0, 0, nullptr, 8, 1, 1},
        {"refused move", false, 0, 10, 10, 0, refuse(kMoveMotorPos), 2, 1, 1},
        {"move without reply", false, 0, 10, 10, 0, drop(kMoveMotorPos), 5, 10, 10},  // answer lost
        {"refused move in degrees", true, 3, 10, -10, 0, refuse(kMoveMotorPos), 2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim->clearFaults();
        // Starting at 1, 1 keeps a camera that stayed put apart from one that was sent to 0, 0.
        sim->updateState([](camsim::CameraState& s) {
            s.pan = 1;
            s.tilt = 1;
        });
        lumo::CLumoCtrl& control = controlForType(c.type);
        if (c.fault)
            c.fault(*sim);
        const std::int16_t status = c.degrees ? control.MoveMotorPos(c.pan, c.tilt, c.speed)
                                              : control.MoveMotorPosPulse(c.pan, c.tilt, c.speed);
        EXPECT_EQ(status, c.status);
        const camsim::CameraState s = sim->state();
        EXPECT_EQ(s.pan, c.simPan);
        EXPECT_EQ(s.tilt, c.simTilt);
        // The speed reaches the camera as given, without conversion. It is compared just for
        // successful moves, since after a failed one the field may still hold an earlier row's
        // speed.
        if (c.status == 0) {
            EXPECT_EQ(s.lastMoveSpeed, c.speed);
        }
        // A move opens the channel for itself and has to leave it closed, after a failure as well
        // as after success.
        EXPECT_FALSE(control.camera()->isConnected());
    }
}

// Speeds 0, 2 and 4 pass in the move test; -1 and 5 lie outside on either side and give 103 in
// both the degree and the pulse form.
TEST_F(MotorTest, SpeedOutOfRangeIsRefusedBeforeAnyExchange)
{
    for (std::int16_t speed : {std::int16_t(-1), std::int16_t(5)}) {
        lumo::CLumoCtrl& control = controlForType(0);
        // The log is emptied after the control is fetched, so that it can hold only traffic caused
        // by the two moves.
        sim->clearLog();
        EXPECT_EQ(control.MoveMotorPos(0, 0, speed), 103);
        EXPECT_EQ(control.MoveMotorPosPulse(0, 0, speed), 103);
        EXPECT_TRUE(sim->log().empty());
        // The speed check comes before the address check.
        control.SetRemoteIPAddress("");
        EXPECT_EQ(control.MoveMotorPos(0, 0, speed), 103);
    }
}

// Reading reverses the conversion of a move, but rounds where the move cuts off. Type 3 turns -3
// pulses into -0.92 degrees and so into -1; type 0 turns 3 into 0.68 and so into 1, and -2 into
// -0.45 and so into 0. The pulse form hands over the camera's numbers unchanged.
TEST_F(MotorTest, PositionsReadInPulsesAndRoundedDegrees)
{
    struct Case {
        const char* what;
        int type;
        std::int16_t simPan, simTilt;
        Fault fault;
        std::int16_t status;
        std::int16_t pulsePan, pulseTilt, degreePan, degreeTilt;
    };
    // The last three rows expect 77, the value preset before the calls: when a read fails, its
    // outputs must not be touched.
    const Case cases[] = {
        {"type 3 small negative rounds away from zero", 3, -3, 0, nullptr, 0, -3, 0, -1, 0},
        {"type 0 corner", 0, 222, -333, nullptr, 0, 222, -333, 50, -75},
        {"type 13 corner", 13, 522, -294, nullptr, 0, 522, -294, 160, -90},
        {"type 0 small values round half away from zero", 0, 3, -2, nullptr, 0, 3, -2, 1, 0},
        {"type 11", 11, 5, 5, nullptr, 8, 77, 77, 77, 77},
        {"refused", 0, 5, 5, refuse(kGetMotorPos), 2, 77, 77, 77, 77},
        {"no reply", 3, 5, 5, drop(kGetMotorPos), 5, 77, 77, 77, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim->clearFaults();
        sim->updateState([&](camsim::CameraState& s) {
            s.pan = c.simPan;
            s.tilt = c.simTilt;
        });
        lumo::CLumoCtrl& control = controlForType(c.type);
        if (c.fault)
            c.fault(*sim);
        std::int16_t pan = 77, tilt = 77;
        EXPECT_EQ(control.GetMotorPosPulse(pan, tilt), c.status);
        EXPECT_EQ(pan, c.pulsePan);
        EXPECT_EQ(tilt, c.pulseTilt);
        // The preset is restored here, or a value left by the pulse read could pass for one
        // written by the degree read.
        pan = tilt = 77;
        EXPECT_EQ(control.GetMotorPos(pan, tilt), c.status);
        EXPECT_EQ(pan, c.degreePan);
        EXPECT_EQ(tilt, c.degreeTilt);
    }
}

// Index 5 is still accepted for type 0 and 9 for type 3, while 6 and 10 are refused for types 0
// and 13. Only a lost reply becomes 6; a refusal by the camera gives 2, and type 11 gives 8.
TEST_F(MotorTest, MoveMotorTableChecksIndexPerTypeAndMapsFailuresTo6)
{
    struct Case {
        int type;
        std::int16_t index;
        Fault fault;
        std::int16_t status;
    };
    const Case cases[] = {
        {0, 5, nullptr, 0},  {0, 6, nullptr, 101},   {0, -1, nullptr, 101},           {3, 9, nullptr, 0},
        {13, 10, nullptr, 101}, {11, 0, nullptr, 8}, {0, 1, refuse(kMoveMotorTbl), 2}, {3, 1, drop(kMoveMotorTbl), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " index " << c.index);
        sim->clearFaults();
        // No accepted row uses index -1, so a row cannot pass on the index that the row before it
        // left behind.
        sim->updateState([](camsim::CameraState& s) { s.lastTableIndex = -1; });
        lumo::CLumoCtrl& control = controlForType(c.type);
        if (c.fault)
            c.fault(*sim);
        EXPECT_EQ(control.MoveMotorTable(c.index), c.status);
        if (c.status == 0) {
            EXPECT_EQ(sim->state().lastTableIndex, c.index);
        }
    }
}

TEST_F(MotorTest, MotorTableBuffersCarryLittleEndianWords)
{
    std::array<std::uint16_t, 18> table{};
    // The low byte of a word is twice its high byte, from 0x0102 up to 0x1224, so swapped bytes or
    // a shifted word would be noticed.
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<std::uint16_t>(0x0102 * (i + 1));
    sim->updateState([&](camsim::CameraState& s) { s.motorTable = table; });
    lumo::CLumoCtrl& control = controlForType(0);

    // The 18 words need 36 bytes. The fill value 0xee does not occur in the table, so a byte that
    // the call left out would show.
    std::vector<std::uint8_t> buffer(36, 0xee);
    ASSERT_EQ(control.GetMotorTableEntry(buffer), 0);
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(wordOf(buffer, i), table[i]) << i;

    // 0xfff0 has its top bit set and checks that a word which is negative as a signed number still
    // arrives bit for bit.
    buffer = wordsAsBytes({1, 2, 3, 4, 5, 6, 0xfff0, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    ASSERT_EQ(control.SetMotorTable(buffer), 0);
    const auto stored = sim->state().motorTable;
    for (std::size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(stored[i], wordOf(buffer, i)) << i;

    // A buffer too short for the table is a failed table command.
    std::vector<std::uint8_t> shortBuffer(34, 0);
    // 34 bytes hold 17 words, one too few. The camera type is right here, so the 8 comes from the
    // length; a wrong type would give 5.
    EXPECT_EQ(control.GetMotorTableEntry(shortBuffer), 8);
    EXPECT_EQ(control.SetMotorTable(shortBuffer), 8);
}

TEST_F(MotorTest, ExtendedTableRoundTripsTwoHundredBytes)
{
    std::array<std::uint8_t, 200> bytes{};
    // Because 7 is odd, i * 7 modulo 256 yields 200 different bytes, so moved or swapped bytes
    // cannot match by chance.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    sim->updateState([&](camsim::CameraState& s) { s.exMotorTable = bytes; });
    lumo::CLumoCtrl& control = controlForType(13);

    std::vector<std::uint8_t> buffer(200, 0);
    ASSERT_EQ(control.GetExMotorTableEntry(buffer), 0);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), bytes.begin()));

    // The XOR changes each byte, so a write that did nothing would leave the old table and fail
    // the comparison.
    for (auto& b : buffer)
        b = static_cast<std::uint8_t>(b ^ 0x5a);
    ASSERT_EQ(control.SetExMotorTable(buffer), 0);
    const auto stored = sim->state().exMotorTable;
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), stored.begin()));
}

// The 18-word table goes with type 0 and the 200-byte one with types 3 and 13; the mismatched rows
// give 5. A lost reply gives 8, but a refusal by the camera gives 2.
TEST_F(MotorTest, TableMethodsAnswerWrongTypeWith5AndFailedCommandsWith8)
{
    struct Case {
        const char* method;
        int type;
        Fault fault;
        std::int16_t status;
    };
    const Case cases[] = {
        {"GetMotorTableEntry", 3, nullptr, 5},
        {"SetMotorTable", 13, nullptr, 5},
        {"GetExMotorTableEntry", 0, nullptr, 5},
        {"SetExMotorTable", 11, nullptr, 5},
        {"GetMotorTableEntry", 0, refuse(kGetMotorTbl), 2},
        {"SetMotorTable", 0, drop(kSetMotorTbl), 8},
        {"GetExMotorTableEntry", 3, drop(kGetExMotorTbl), 8},
        {"SetExMotorTable", 13, refuse(kSetExMotorTbl), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.method << " type " << c.type);
        sim->clearFaults();
        lumo::CLumoCtrl& control = controlForType(c.type);
        if (c.fault)
            c.fault(*sim);
        // 200 bytes are enough for the larger table, so the statuses come from the type or the
        // fault and not from a short buffer.
        std::vector<Variant> args{Variant::buffer(200)};
        EXPECT_EQ(call(control, c.method, args), c.status);
    }
}

// A preset is stored by reading, changing and writing back. The method needs the position, the
// whole table and, for type 3, the lens words; it replaces one preset and sends the table again.
// The failure rows at the end hit these commands one at a time. A lost answer gives 5 here, not
// the 8 of the plain table methods, and the channel must be closed afterwards.
TEST_F(MotorTest, SetMotorTableEntryStoresThePositionAsAPreset)
{
    // Type 0: pan word `Index`, tilt word 6 + `Index`; the rest unchanged.
    std::array<std::uint16_t, 18> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<std::uint16_t>(100 + i);
    sim->updateState([&](camsim::CameraState& s) {
        s.motorTable = table;
        s.pan = -40;
        s.tilt = 12;
    });
    lumo::CLumoCtrl& control = controlForType(0);
    // Type 0 has six presets, so 6 is the first index past the end.
    EXPECT_EQ(control.SetMotorTableEntry(6), 101);
    ASSERT_EQ(control.SetMotorTableEntry(2), 0);
    auto expected = table;
    // Pan is stored as its 16-bit pattern, so -40 becomes 65496. For index 2 the tilt lands in
    // word 6 + 2 = 8.
    expected[2] = static_cast<std::uint16_t>(-40);
    expected[8] = 12;
    EXPECT_EQ(sim->state().motorTable, expected);

    // Type 3: record `Index` gets pan, tilt, words 2..3 kept, the lens words
    // and the iris level of the current iris mode.
    std::array<std::uint8_t, 200> ex{};
    // With each byte equal to its offset, the kept words can be worked out: bytes 124 to 127 of
    // record 6 give 0x7d7c and 0x7f7e.
    for (std::size_t i = 0; i < ex.size(); ++i)
        ex[i] = static_cast<std::uint8_t>(i);
    // Pan and tilt are not set again. Storing a preset does not move the camera, so -40 and 12
    // still hold for the type 3 record.
    sim->updateState([&](camsim::CameraState& s) {
        s.exMotorTable = ex;
        s.lens = {1, 120, 1, 200, 1, 30, 40};
    });
    lumo::CLumoCtrl& wide = controlForType(3);
    EXPECT_EQ(wide.SetMotorTableEntry(10), 101);
    ASSERT_EQ(wide.SetMotorTableEntry(6), 0);
    const auto stored = sim->state().exMotorTable;
    // A record is ten words or 20 bytes, so record 6 covers bytes 120 to 139. Ten such records
    // fill the 200 bytes, which is why index 10 is refused.
    std::vector<std::uint8_t> record(stored.begin() + 120, stored.begin() + 140);
    // The iris mode is 1 here, so word 9 takes the manual level 40 and not the automatic level 30.
    const std::uint16_t expectedRecord[10] = {static_cast<std::uint16_t>(-40), 12, 0x7d7c, 0x7f7e, 1, 120, 1, 200, 1, 40};
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ(wordOf(record, i), expectedRecord[i]) << i;
    EXPECT_TRUE(std::equal(stored.begin(), stored.begin() + 120, ex.begin()));
    EXPECT_TRUE(std::equal(stored.begin() + 140, stored.end(), ex.begin() + 140));

    // Iris mode 0: word 9 takes the automatic level.
    sim->updateState([](camsim::CameraState& s) { s.lens = {0, 6, 0, 0, 0, 30, 40}; });
    ASSERT_EQ(wide.SetMotorTableEntry(0), 0);
    const auto again = sim->state().exMotorTable;
    EXPECT_EQ(again[18] | (again[19] << 8), 30);

    struct Failure {
        int type;
        Fault fault;
        std::int16_t status;
    };
    const Failure failures[] = {
        {11, nullptr, 8},          {0, refuse(kGetMotorTbl), 2}, {0, drop(kGetMotorPos), 5},
        {3, refuse(kGetZfi), 2},   {13, drop(kSetExMotorTbl), 5}, {0, refuse(kSetMotorTbl), 2},
        {3, drop(kGetExMotorTbl), 5},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.type);
        sim->clearFaults();
        lumo::CLumoCtrl& control2 = controlForType(f.type);
        if (f.fault)
            f.fault(*sim);
        EXPECT_EQ(control2.SetMotorTableEntry(1), f.status);
        EXPECT_FALSE(control2.camera()->isConnected());
    }
}

using LensTest = CameraMethodTest;

// Focus and iris levels run from 0 to 255 and are rounded: 191 is 74.9 percent and gives 75, and 2
// is 0.78 and gives 1. Type 3 zoom runs from 6 to 234 instead, so 120 is (120 - 6) / 228, or 50
// percent, and a raw 0 below that range is held at 0. Type 13 zoom reads 128 as 50.
TEST_F(LensTest, ReadsConvertRawLevelsToPercent)
{
    struct Case {
        int type;
        std::array<std::uint16_t, 7> lens;
        std::int16_t zoom, focusMode, focusLevel, irisMode, irisAuto, irisManual;
    };
    const Case cases[] = {
        {3, {0, 234, 1, 255, 1, 0, 128}, 100, 1, 100, 1, 0, 50},
        {3, {0, 6, 0, 1, 0, 2, 3}, 0, 0, 0, 0, 1, 1},
        {3, {0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0},
        {3, {0, 120, 0, 0, 0, 0, 0}, 50, 0, 0, 0, 0, 0},
        {13, {0, 128, 1, 64, 0, 191, 255}, 50, 1, 25, 0, 75, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " zoom raw " << c.lens[1]);
        sim->updateState([&](camsim::CameraState& s) { s.lens = c.lens; });
        lumo::CLumoCtrl& control = controlForType(c.type);
        // No row expects -1, so an output left unwritten would fail.
        std::int16_t zoom = -1, focusMode = -1, focusLevel = -1, irisMode = -1, irisAuto = -1, irisManual = -1;
        EXPECT_EQ(control.GetZoomPositon(zoom), 0);
        EXPECT_EQ(control.GetFocusPosition(focusMode, focusLevel), 0);
        EXPECT_EQ(control.GetIrisLevel(irisMode, irisAuto, irisManual), 0);
        EXPECT_EQ(zoom, c.zoom);
        EXPECT_EQ(focusMode, c.focusMode);
        EXPECT_EQ(focusLevel, c.focusLevel);
        EXPECT_EQ(irisMode, c.irisMode);
        EXPECT_EQ(irisAuto, c.irisAuto);
        EXPECT_EQ(irisManual, c.irisManual);
    }
}

// Percent values go out as raw levels: 50 becomes 6 + 114 = 120 for type 3 zoom, while for type 13
// zoom and for focus and iris it is 127.5 and rounds up to 128.
TEST_F(LensTest, WritesChangeOnlyTheirOwnWords)
{
    using Lens = std::array<std::uint16_t, 7>;
    // The seven words are zoom speed, zoom, focus mode, focus level, iris mode, automatic iris
    // level and manual iris level.
    const Lens start{1, 100, 0, 10, 0, 20, 30};
    struct Case {
        const char* what;
        int type;
        std::function<std::int16_t(lumo::CLumoCtrl&)> run;
        std::int16_t status;
        Lens after;
    };
    // Zoom speed 1 is accepted for type 3 but not for type 13. SetIrisLevel takes both levels yet
    // writes just the one of the chosen mode: mode 1 leaves the automatic 20 alone, mode 0 the
    // manual 30. The codes from 101 to 103 give the position of the refused argument, and such
    // calls leave the lens words as they were.
    const Case cases[] = {
        {"zoom 50% type 3", 3, [](auto& c) { return c.SetZoomPosition(50, 1); }, 0, {1, 120, 0, 10, 0, 20, 30}},
        {"zoom 50% type 13", 13, [](auto& c) { return c.SetZoomPosition(50, 0); }, 0, {0, 128, 0, 10, 0, 20, 30}},
        {"zoom 100% type 3", 3, [](auto& c) { return c.SetZoomPosition(100, 0); }, 0, {0, 234, 0, 10, 0, 20, 30}},
        {"zoom 101%", 3, [](auto& c) { return c.SetZoomPosition(101, 0); }, 101, start},
        {"zoom speed 1 on type 13", 13, [](auto& c) { return c.SetZoomPosition(10, 1); }, 102, start},
        {"zoom speed 2 on type 3", 3, [](auto& c) { return c.SetZoomPosition(10, 2); }, 102, start},
        {"manual focus 50%", 3, [](auto& c) { return c.SetFocusPosition(1, 50); }, 0, {1, 100, 1, 128, 0, 20, 30}},
        {"auto focus sends the level too", 13, [](auto& c) { return c.SetFocusPosition(0, 100); }, 0,
         {1, 100, 0, 255, 0, 20, 30}},
        {"focus mode 2", 3, [](auto& c) { return c.SetFocusPosition(2, 0); }, 101, start},
        {"manual focus 101%", 3, [](auto& c) { return c.SetFocusPosition(1, 101); }, 102, start},
        {"manual iris", 3, [](auto& c) { return c.SetIrisLevel(1, 10, 50); }, 0, {1, 100, 0, 10, 1, 20, 128}},
        {"auto iris", 13, [](auto& c) { return c.SetIrisLevel(0, 100, 50); }, 0, {1, 100, 0, 10, 0, 255, 30}},
        {"iris mode 2", 3, [](auto& c) { return c.SetIrisLevel(2, 0, 0); }, 101, start},
        {"iris auto 101%", 3, [](auto& c) { return c.SetIrisLevel(0, 101, 0); }, 102, start},
        {"iris manual -1%", 3, [](auto& c) { return c.SetIrisLevel(1, 0, -1); }, 103, start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim->updateState([&](camsim::CameraState& s) { s.lens = start; });
        lumo::CLumoCtrl& control = controlForType(c.type);
        EXPECT_EQ(c.run(control), c.status);
        EXPECT_EQ(sim->state().lens, c.after);
    }
}

TEST_F(LensTest, OtherTypesGet8BeforeArgumentChecksAndFailuresMap)
{
    const std::function<std::int16_t(lumo::CLumoCtrl&)> methods[] = {
        [](auto& c) { std::int16_t z; return c.GetZoomPositon(z); },
        [](auto& c) { return c.SetZoomPosition(500, 9); },
        [](auto& c) { std::int16_t m, l; return c.GetFocusPosition(m, l); },
        [](auto& c) { return c.SetFocusPosition(7, 500); },
        [](auto& c) { std::int16_t m, a, l; return c.GetIrisLevel(m, a, l); },
        [](auto& c) { return c.SetIrisLevel(7, 500, 500); },
    };
    const Fault faults[] = {refuse(kGetZfi), drop(kGetZfi), refuse(kSetZfi), drop(kSetZfi)};
    // The last two faults hit the write command, which a read does not send, so reads still return
    // 0.
    const std::int16_t readStatus[] = {2, 5, 0, 0};
    // Writes fail on the read command too, because they first fetch the words they must preserve.
    // That is why a fault on either command gives them the same 2 or 5.
    const std::int16_t writeStatus[] = {2, 5, 2, 5};
    for (int type : {0, 11, 20}) {
        lumo::CLumoCtrl& control = controlForType(type);
        for (const auto& m : methods)
            EXPECT_EQ(m(control), 8) << "type " << type;
    }
    lumo::CLumoCtrl& control = controlForType(3);
    for (std::size_t f = 0; f < std::size(faults); ++f) {
        SCOPED_TRACE(f);
        sim->clearFaults();
        faults[f](*sim);
        std::int16_t z = -9;
        EXPECT_EQ(control.GetZoomPositon(z), readStatus[f]);
        EXPECT_EQ(control.SetZoomPosition(10, 0), writeStatus[f]);
        EXPECT_EQ(control.SetIrisLevel(0, 10, 10), writeStatus[f]);
    }
}

}  // namespace
}  // namespace lumotest
