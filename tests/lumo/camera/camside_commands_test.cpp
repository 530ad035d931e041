// The camera-side recording, clock, motion, alarm, serial-port, server,
// image-mode and multicast commands against the simulated camera: exact
// request bytes (the irregular reply offsets included), decoded outputs and
// results, what the camera took in, and the bounds on counts and texts.

#include "camera_fixture.h"

#include <array>
#include <functional>
#include <set>

namespace camtest {
namespace {

using lumo::CameraCommands;

// Byte i is i * 13 + seed, cut to 8 bits: pattern(180, 1) starts 1, 14, 27. As 13 is odd, the
// values repeat only after 256 bytes, so a field read a few bytes off its place does not match.
// Different seeds keep two records apart.
Bytes pattern(std::size_t n, int seed)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(i * 13 + static_cast<std::size_t>(seed));
    return b;
}

// Copies exactly N bytes and ignores the rest. The vector must hold at least N, since copy_n does
// not check its source.
template <std::size_t N>
std::array<std::uint8_t, N> arrayOf(const Bytes& b)
{
    std::array<std::uint8_t, N> a{};
    std::copy_n(b.begin(), N, a.begin());
    return a;
}

// Builds the fixed name field, padded with zeros, for both the expected requests and the simulated
// camera's state. The text must have at most 32 characters, because the copy is not bounded by the
// field.
Bytes name32(const std::string& text)
{
    Bytes b(32, 0);
    std::copy(text.begin(), text.end(), b.begin());
    return b;
}

// One command seen from both ends. The test applies setup to the simulator, lets run make the call
// and check its decoded outputs, compares the returned value with result and the recorded datagram
// with request, and then hands the camera's state to after.
struct CamsideRow {
    const char* name;
    // Written with sequence 0. Bytes 2 and 3 must hold the command code, because the test takes
    // the code it looks for in the log from there.
    Bytes request;
    // Called without a check, so a row that needs no preparation passes noSetup and not nullptr.
    std::function<void(camsim::Simulator&)> setup;
    std::function<int(CameraCommands&)> run;
    int result;
    // May be nullptr, for commands whose effect is checked through the outputs or the request
    // alone.
    std::function<void(const camsim::CameraState&)> after;
};

// The lambdas in the rows outlive this function's locals, so they capture the records by value. A
// capture by reference would dangle as soon as the table is returned.
std::vector<CamsideRow> camsideRows()
{
    auto noSetup = [](camsim::Simulator&) {};
    // Turns a change of the camera's state into a setup step, which runs through updateState when
    // the row's turn comes and not while the table is built.
    auto state = [](std::function<void(camsim::CameraState&)> change) {
        return [change](camsim::Simulator& sim) { sim.updateState(change); };
    };
    // Sequence, code and the 8-byte password field make 12 bytes, so whatever a row appends starts
    // at offset 12. field8 returns a reference to the temporary Req, but the lambda's deduced
    // return type is a plain Req, so the row gets its own copy.
    auto head = [](std::uint16_t code) { return Req(code).field8(kStoredField); };

    const Bytes timer = pattern(180, 1);
    lumo::LocalRecInfo recInfo;
    // All four bytes differ, so a wrong byte or word order shows: the request carries 0x0304 first
    // and then 0x0102.
    recInfo.trigger = 0x01020304;
    recInfo.alarmRec = 0xA0B0C0D0;
    recInfo.timerRec = arrayOf<180>(timer);
    // Entries 1 and 3 are frame rates and travel as codes, 30 fps as 0 and 1 fps as 29. Entries 0
    // and 2 go out unchanged as 5 and 7.
    recInfo.changeFps = {5, 30, 7, 1};
    recInfo.cfFull = 77;
    // The low word is 0 and the high word 1, so the row fails if only 16 bits are sent.
    recInfo.timeLapse = 0x10000;

    lumo::CameraClock clock;
    clock.ntp = 1;
    // Goes out as the single byte 0xFD, the two's complement of 3.
    clock.setting.first = -3;
    clock.setting.rest = {9, 8, 7, 6, 5, 4};
    // Each value takes four bytes with the low word first: 2026 is sent as 2026, 0 and the last
    // one as 0x3344, 0x1122.
    clock.dateTime = {2026, 12, 17, 0x11223344};

    const Bytes ftpRecord = pattern(164, 5);
    lumo::FtpInit ftp;
    ftp.enable = 1;
    ftp.serverPort = 2121;
    ftp.address = {10, 0, 0, 7};
    ftp.setting = arrayOf<164>(ftpRecord);

    lumo::AreaBitmap area{};
    // Both halves of a byte get the same digit, from 0x00 up to 0xEE, so the product fits a byte.
    // Neighbouring bytes differ, which shows a shifted copy.
    for (std::size_t i = 0; i < 38; ++i)
        area[i] = static_cast<std::uint8_t>(0x11 * (i % 15));
    // The grid has 300 cells, which fill 37 bytes and the lower half of this one. The upper four
    // bits belong to no cell and stay 0; here 0x77 becomes 0x07.
    area[37] &= 0x0F;

    // Nine 32-bit values make the 36 bytes of the record. The last one has all bits set, so a
    // value cut to 16 bits would show.
    lumo::AlarmInit alarmInit{1, 2, 3, 4, 5, 6, 7, 8, 0xFFFFFFFF};
    Req alarmInitRequest = head(0x902);
    // Writes each value low word first, so 5 becomes the words 5 and 0.
    for (std::uint32_t v : alarmInit)
        alarmInitRequest.u16(static_cast<std::uint16_t>(v & 0xFFFF)).u16(static_cast<std::uint16_t>(v >> 16));

    // The request states the length of these bytes, 6, as a word ahead of them, with three zero
    // bytes in between.
    const Bytes serial{0x81, 0x01, 0x04, 0x07, 0x02, 0xFF};

    // Rows with the same command code are told apart by their setup and arguments, as with 0x901,
    // which both sets and reads the alarm count. Every row starts from the baseline state, so
    // their order carries no meaning.
    return {
        // --- camera-side recording and clock
        {"start_local_rec", head(192).zeros(8), noSetup, [](CameraCommands& c) { return c.cl_start_local_rec(); },
         0, [](const camsim::CameraState& s) { EXPECT_TRUE(s.localRecording); }},
        {"stop_local_rec (not recording)", head(193).zeros(8), noSetup,
         [](CameraCommands& c) { return c.cl_stop_local_rec(); }, 1, nullptr},
        {"get_local_rec_status", head(194).zeros(8),
         state([](camsim::CameraState& s) {
             s.localRecording = true;
             s.localRecStatus = 7;
             s.cardFiles.push_back({arrayOf<32>(name32("rec0001.avi")), 10});
             // The camera gives seven values but RecordTime has eight fields: the first six keep
             // their places and 999 lands in field 7.
             s.localRecTime = {2026, 12, 17, 11, 5, 30, 999};
         }),
         [](CameraCommands& c) {
             std::uint16_t word = 0;
             lumo::LocalRecStatus status;
             lumo::RecordTime time;
             // Field 6 is not filled from the reply. The mark set here has to survive the call,
             // which shows that the field is skipped and not overwritten with a neighbour.
             time.fields[6] = 0xBEEF;
             const int r = c.cl_get_local_rec_status(&word, &status, &time);
             EXPECT_EQ(word, 1);
             EXPECT_EQ(status.at6, 7);
             EXPECT_EQ(status.fileName, "rec0001.avi");
             const std::array<std::uint16_t, 8> expected{2026, 12, 17, 11, 5, 30, 0xBEEF, 999};
             EXPECT_EQ(time.fields, expected);
             return r;
         },
         1, nullptr},
        {"del_local_recfile", head(197).raw(name32("rec0001.avi")).zeros(8),
         state([](camsim::CameraState& s) { s.cardFiles.push_back({arrayOf<32>(name32("rec0001.avi")), 10}); }),
         [](CameraCommands& c) { return c.cl_del_local_recfile("rec0001.avi"); }, 0,
         [](const camsim::CameraState& s) { EXPECT_TRUE(s.cardFiles.empty()); }},
        {"del_local_recfile_all", head(198).zeros(8),
         state([](camsim::CameraState& s) { s.cardFiles.resize(3); }),
         [](CameraCommands& c) { return c.cl_del_local_recfile_all(); }, 0,
         [](const camsim::CameraState& s) { EXPECT_TRUE(s.cardFiles.empty()); }},
        {"set_local_rec_info (30 and 1 fps as codes 0 and 29)",
         head(199)
             .u16(0x0304).u16(0x0102).u16(0xC0D0).u16(0xA0B0)
             .raw(timer)
             .u16(5).u16(0).u16(7).u16(29)
             .u16(77).u16(0).u16(0).u16(1)
             .zeros(8),
         noSetup, [recInfo](CameraCommands& c) { return c.cl_set_local_rec_info(recInfo); }, 0, nullptr},
        {"get_local_rec_info (code 14 reads as 2 fps)", head(200).zeros(8),
         state([timer](camsim::CameraState& s) {
             // Index i of this record stands at i + 8 in the reply, which is what the offsets
             // beside the next lines count: info[188] is at 196. Setting only the low byte of a
             // field is enough, as the rest is zero.
             Bytes info(204, 0);
             info[0] = 9;                                          // trigger
             info[4] = 8;                                          // alarm recording
             std::copy(timer.begin(), timer.end(), info.begin() + 8);
             info[188] = 3;                                        // at 196
             info[190] = 14;                                       // at 198: rate code
             info[192] = 4;                                        // at 200
             info[194] = 29;                                       // at 202: rate code
             info[196] = 6;                                        // at 204
             info[200] = 5;                                        // at 208
             s.localRecInfo = arrayOf<204>(info);
         }),
         [timer](CameraCommands& c) {
             lumo::LocalRecInfo info;
             const int r = c.cl_get_local_rec_info(&info);
             EXPECT_EQ(info.trigger, 9u);
             EXPECT_EQ(info.alarmRec, 8u);
             EXPECT_EQ(info.timerRec, arrayOf<180>(timer));
             // Only entries 1 and 3 are translated, code 14 to 2 fps and code 29 to 1 fps. The 3
             // and the 4 come through as they are.
             EXPECT_EQ(info.changeFps, (std::array<std::uint16_t, 4>{3, 2, 4, 1}));
             EXPECT_EQ(info.cfFull, 6u);
             EXPECT_EQ(info.timeLapse, 5u);
             return r;
         },
         0, nullptr},
        {"set_current_datetime",
         head(224).raw({1, 0xFD, 9, 8, 7, 6, 5, 4}).u16(2026).u16(0).u16(12).u16(0).u16(17).u16(0).u16(0x3344)
             .u16(0x1122).zeros(8),
         noSetup, [clock](CameraCommands& c) { return c.cl_set_current_datetime(clock); }, 0, nullptr},
        {"get_current_datetime", head(225).zeros(8),
         state([](camsim::CameraState& s) {
             // The twelve bytes are the ntp byte, the signed byte 0xFE for -2, six setting bytes
             // and the first date value, low byte first, which reads as 0x11223344.
             s.clock = {2, 0xFE, 1, 2, 3, 4, 5, 6, 0x44, 0x33, 0x22, 0x11};
         }),
         [](CameraCommands& c) {
             lumo::CameraClock got;
             const int r = c.cl_get_current_datetime(&got);
             EXPECT_EQ(got.ntp, 2);
             EXPECT_EQ(got.setting.first, -2);
             EXPECT_EQ(got.setting.rest, (std::array<std::uint8_t, 6>{1, 2, 3, 4, 5, 6}));
             EXPECT_EQ(got.dateTime[0], 0x11223344u);
             return r;
         },
         0, nullptr},
        {"get_cf_info", head(226).zeros(8),
         state([](camsim::CameraState& s) {
             s.cfCount = 2;
             // The two card records get different seeds, so filling both outputs from the same
             // one, or swapping them, fails the comparison.
             s.cf1 = arrayOf<292>(pattern(292, 3));
             s.cf2 = arrayOf<292>(pattern(292, 4));
         }),
         [](CameraCommands& c) {
             lumo::CfInformation info;
             const int r = c.cl_get_cf_info(&info);
             EXPECT_EQ(info.count, 2);
             EXPECT_EQ(info.cf1, arrayOf<292>(pattern(292, 3)));
             EXPECT_EQ(info.cf2, arrayOf<292>(pattern(292, 4)));
             return r;
         },
         0, nullptr},
        {"get_local_rec_file_list", head(195).u16(0xEEEE).u16(3).u16(250).u16(0),
         state([](camsim::CameraState& s) { s.cardFiles.resize(4); }),
         [](CameraCommands& c) {
             std::array<std::uint8_t, 64> reply{};
             std::uint32_t count = 0;
             const int r = c.scmd_get_local_rec_file_list(3, 250, reply, count);
             // The count comes back twice, decoded in count and raw in the reply, where its low
             // byte is at offset 8.
             EXPECT_EQ(count, 4u);
             EXPECT_EQ(reply[8], 4);
             return r;
         },
         1, nullptr},  // 1: the camera sends the list
        {"get_local_recfile", head(196).raw(name32("rec0002.avi")).u16(1).u16(0).u16(0).u16(0).raw({0xFF, 0xFF})
             .u16(5).u16(100).zeros(6),
         state([](camsim::CameraState& s) { s.cardFiles.push_back({arrayOf<32>(name32("rec0002.avi")), 4096}); }),
         [](CameraCommands& c) {
             std::array<std::uint8_t, 4> reply{};  // smaller than the reply: filled as far as it holds
             const int r = c.scmd_get_local_recfile("rec0002.avi", 5, 100, reply);
             EXPECT_EQ(reply[2], 0);
             return r;
         },
         0, nullptr},
        {"get_refer_image", head(130).u16(0xDDDD), noSetup,
         [](CameraCommands& c) {
             std::array<std::uint8_t, 16> reply{};
             return c.scmd_get_refer_image(reply);
         },
         1, nullptr},

        // --- motion detection
        {"set_motion_detect_info", head(208).u16(1).u16(30).u16(5).u16(0x8001).zeros(8), noSetup,
         [](CameraCommands& c) { return c.cl_set_motion_detect_info({1, 30, 5, 0x8001}); }, 0,
         [](const camsim::CameraState& s) {
             // The mask has its highest and lowest bits set, so it only survives if both of its
             // bytes are carried.
             EXPECT_EQ(s.motionInfo, (std::array<std::uint16_t, 4>{1, 30, 5, 0x8001}));
         }},
        {"get_motion_detect_info", head(209).zeros(8),
         state([](camsim::CameraState& s) { s.motionInfo = {1, 2, 3, 4}; }),
         [](CameraCommands& c) {
             lumo::MotionDetectInfo info;
             const int r = c.cl_get_motion_detect_info(&info);
             EXPECT_EQ(info.motionDetect, 1);
             EXPECT_EQ(info.updateSec, 2);
             EXPECT_EQ(info.detectSec, 3);
             EXPECT_EQ(info.mask, 4);
             return r;
         },
         0, nullptr},
        {"set_area_info", head(210).zeros(8).raw(Bytes(area.begin(), area.end())), noSetup,
         [area](CameraCommands& c) { return c.cl_set_area_info(area); }, 0,
         [area](const camsim::CameraState& s) { EXPECT_EQ(s.areaMask, arrayOf<38>(Bytes(area.begin(), area.end()))); }},
        {"get_area_info", head(211).zeros(8),
         state([area](camsim::CameraState& s) { s.areaMask = arrayOf<38>(Bytes(area.begin(), area.end())); }),
         [area](CameraCommands& c) {
             lumo::AreaBitmap got{};
             const int r = c.cl_get_area_info(&got);
             EXPECT_EQ(got, area);
             return r;
         },
         0, nullptr},
        {"set_area_detail_info (low bytes)", head(212).zeros(4).raw({7, 50, 0x34}).zeros(5), noSetup,
         [](CameraCommands& c) { return c.cl_set_area_detail_info({7, 50, 0x1234}); }, 0,
         [](const camsim::CameraState& s) { EXPECT_EQ(s.areaDetail, (std::array<std::uint8_t, 3>{7, 50, 0x34})); }},
        {"get_area_detail_info", head(213).zeros(8),
         state([](camsim::CameraState& s) { s.areaDetail = {200, 60, 255}; }),
         [](CameraCommands& c) {
             lumo::AreaDetail detail;
             const int r = c.cl_get_area_detail_info(&detail);
             // 200 and 255 are above 127: a byte taken as signed would come back as -56 or -1.
             EXPECT_EQ(detail.y, 200);
             EXPECT_EQ(detail.percent, 60);
             EXPECT_EQ(detail.diffAverage, 255);
             return r;
         },
         0, nullptr},
        {"update_motion_detect_base", head(214).zeros(8), noSetup,
         [](CameraCommands& c) { return c.cl_update_motion_detect_base(); }, 0,
         [](const camsim::CameraState& s) { EXPECT_EQ(s.baseUpdates, 1); }},
        {"set_motion_detect_action", head(0x910).u16(1).u16(2).u16(3).zeros(6), noSetup,
         [](CameraCommands& c) { return c.cl_set_motion_detect_action({1, 2, 3}); }, 0,
         [](const camsim::CameraState& s) { EXPECT_EQ(s.motionAction, (std::array<std::uint16_t, 3>{1, 2, 3})); }},
        {"get_motion_detect_action", head(0x911),
         state([](camsim::CameraState& s) { s.motionAction = {4, 5, 6}; }),
         [](CameraCommands& c) {
             lumo::MotionAction action;
             const int r = c.cl_get_motion_detect_action(&action);
             EXPECT_EQ(action.alarmOut, 4);
             EXPECT_EQ(action.position, 5);
             EXPECT_EQ(action.startFtp, 6);
             return r;
         },
         0, nullptr},

        // --- alarms
        {"alarm_register", head(0x900).u16(6000), noSetup, [](CameraCommands& c) { return c.scmd_alarm_register(6000); },
         0, [](const camsim::CameraState& s) { EXPECT_EQ(s.alarmPorts, std::vector<std::uint16_t>{6000}); }},
        {"alarm_deregister (unknown port: word 2)", head(0x905).u16(6001), noSetup,
         [](CameraCommands& c) { return c.scmd_alarm_deregister(6001); }, 2, nullptr},
        {"alarm_set_count (10 is sent)", head(0x901).u16(1).u16(10), noSetup,
         [](CameraCommands& c) { return c.scmd_alarm_set_count(10); }, 0,
         [](const camsim::CameraState& s) { EXPECT_EQ(s.alarmCount, 10); }},
        {"alarm_get_count", head(0x901).u16(0).u16(0), state([](camsim::CameraState& s) { s.alarmCount = 4; }),
         [](CameraCommands& c) {
             // Reading shares command 0x901 with setting the count. The first word after the head
             // tells them apart, 1 to set and 0 to read, and the second word is 0 here.
             std::uint16_t count = 0;
             const int r = c.scmd_alarm_get_count(&count);
             EXPECT_EQ(count, 4);
             return r;
         },
         0, nullptr},
        {"alarm_set_init", alarmInitRequest, noSetup,
         [alarmInit](CameraCommands& c) { return c.scmd_alarm_set_init(alarmInit); }, 0, nullptr},
        {"alarm_get_init", head(0x903),
         state([](camsim::CameraState& s) { s.alarmInit = arrayOf<36>(pattern(36, 2)); }),
         [](CameraCommands& c) {
             lumo::AlarmInit init{};
             const int r = c.scmd_alarm_get_init(init);
             const Bytes b = pattern(36, 2);
             // Checks the first and the last of the nine values, so both ends of the 36-byte
             // record are in place. Byte 35 of the pattern is 201, which reaches the sign bit when
             // shifted by 24; the cast gives the unsigned value that init holds.
             EXPECT_EQ(init[0], static_cast<std::uint32_t>(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24));
             EXPECT_EQ(init[8], static_cast<std::uint32_t>(b[32] | b[33] << 8 | b[34] << 16 | b[35] << 24));
             return r;
         },
         0, nullptr},
        {"alarm_get_list", head(0x904),
         state([](camsim::CameraState& s) { s.alarmReceivers = {{{127, 0, 0, 9}, 7001}, {{127, 0, 0, 8}, 7002}}; }),
         [](CameraCommands& c) {
             // Room for four entries while the camera has two, so copied has to come from the
             // reply and not from the size of the buffer.
             std::array<lumo::AlarmEntry, 4> entries{};
             std::size_t copied = 0;
             const int r = c.scmd_alarm_get_list(entries, copied);
             EXPECT_EQ(copied, 2u);
             EXPECT_EQ(entries[1][3], 8);
             // An entry holds the address in bytes 0 to 3 and the port in bytes 4 and 5, low byte
             // first.
             EXPECT_EQ(entries[1][4] | entries[1][5] << 8, 7002);
             return r;
         },
         0, nullptr},
        {"alarm_deregist_indirect", head(0x906).raw({127, 0, 0, 9}).u16(7001),
         state([](camsim::CameraState& s) { s.alarmReceivers = {{{127, 0, 0, 9}, 7001}}; }),
         [](CameraCommands& c) { return c.cl_alarm_deregist_indirect({127, 0, 0, 9}, 7001); }, 0,
         [](const camsim::CameraState& s) { EXPECT_TRUE(s.alarmReceivers.empty()); }},
        {"alarm_out (on for any value but 0)", head(0x991), noSetup,
         [](CameraCommands& c) { return c.scmd_alarm_out(-1); }, 0,
         [](const camsim::CameraState& s) { EXPECT_TRUE(s.alarmOutput); }},
        {"alarm_out (off)", head(0x992), state([](camsim::CameraState& s) { s.alarmOutput = true; }),
         [](CameraCommands& c) { return c.scmd_alarm_out(0); }, 0,
         [](const camsim::CameraState& s) { EXPECT_FALSE(s.alarmOutput); }},

        // --- serial ports
        {"set_port_config (result at 8; the record as the get reply lays it out)",
         head(239).u16(1).u16(3).u16(96).u16(8).u16(0).u16(1).u16(2).u16(9).zeros(4), noSetup,
         [](CameraCommands& c) {
             // The speed goes out as given, 96, followed by the five settings in their order. The
             // port and the device type precede the record in the request.
             lumo::PortRecord record{96, {8, 0, 1, 2, 9}};
             return c.cl_set_port_config(1, 3, record);
         },
         0,
         [](const camsim::CameraState& s) {
             EXPECT_EQ(s.serialPorts[1].deviceType, 3);
             EXPECT_EQ(s.serialPorts[1].speed, 96);
             EXPECT_EQ(s.serialPorts[1].settings, (std::array<std::uint16_t, 5>{8, 0, 1, 2, 9}));
         }},
        {"get_port_config (speed times 100)", head(237).u16(2).zeros(6),
         state([](camsim::CameraState& s) { s.serialPorts[2] = {5, 96, {8, 1, 0, 2, 3}, 0}; }),
         [](CameraCommands& c) {
             std::uint16_t type = 0;
             lumo::PortRecord record;
             const int r = c.cl_get_port_config(2, &type, &record);
             EXPECT_EQ(type, 5);
             // The camera holds 96 and the command gives 9600. Setting does no such conversion, so
             // the speed has a different unit in the two directions.
             EXPECT_EQ(record.speed, 9600u);
             EXPECT_EQ(record.settings, (std::array<std::uint16_t, 5>{8, 1, 0, 2, 3}));
             return r;
         },
         0, nullptr},
        {"set_port_mode", head(235).u16(2).u16(1).u16(3).zeros(6), noSetup,
         [](CameraCommands& c) { return c.cl_set_port_mode(2, 1, 3); }, 0,
         [](const camsim::CameraState& s) { EXPECT_EQ(s.serialPorts[1].mode, 2); }},
        {"get_port_mode", head(236).u16(3).zeros(6), state([](camsim::CameraState& s) { s.serialPorts[3].mode = 4; }),
         [](CameraCommands& c) {
             // Here the port comes first, while cl_set_port_mode takes the mode first: its call
             // (2, 1, 3) above leaves mode 2 on port 1.
             std::uint16_t mode = 0;
             const int r = c.cl_get_port_mode(3, &mode);
             EXPECT_EQ(mode, 4);
             return r;
         },
         0, nullptr},
        {"pass_through_cmd (result at 5, answer from 12)",
         head(238).raw({1, 1, 2}).u16(static_cast<std::uint16_t>(serial.size())).zeros(3).raw(serial),
         state([](camsim::CameraState& s) { s.passThroughAnswer = {0x90, 0x50, 0xFF}; }),
         [serial](CameraCommands& c) {
             std::array<std::uint8_t, 8> answer{};
             std::uint16_t reported = 0;
             std::size_t copied = 0;
             const int r = c.cl_pass_through_cmd(1, 2, serial, 2000, answer, &reported, &copied);
             // The camera's answer has three bytes and the buffer eight, so the reported length
             // and the copied length agree. They part when the answer is longer than the buffer.
             EXPECT_EQ(reported, 3);
             EXPECT_EQ(copied, 3u);
             EXPECT_EQ(answer[0], 0x90);
             EXPECT_EQ(answer[2], 0xFF);
             EXPECT_EQ(c.replyTimeout(), 2000);
             return r;
         },
         0, nullptr},

        // --- servers
        {"ftp_init", head(592).u16(1).u16(2121).raw({10, 0, 0, 7}).raw(ftpRecord).zeros(4), noSetup,
         [ftp](CameraCommands& c) { return c.cl_ftp_init(ftp); }, 0,
         [ftpRecord](const camsim::CameraState& s) {
             EXPECT_EQ(s.ftpServerPort, 2121);
             EXPECT_EQ(s.ftpSetting, arrayOf<164>(ftpRecord));
         }},
        {"ftp_get_init (result at 22: record bytes 10 and 11)", head(593).zeros(4),
         state([](camsim::CameraState& s) {
             s.ftpEnable = 1;
             s.ftpServerPort = 21;
             s.ftpAddress = {10, 1, 2, 3};
             s.ftpSetting = {};
             // The setting record starts at 12 in the reply, so its bytes 10 and 11 are at 22 and
             // 23, where the command takes its result. 0x34, 0x12 therefore comes back as 0x1234,
             // while the enable flag arrives separately in word.
             s.ftpSetting[10] = 0x34;
             s.ftpSetting[11] = 0x12;
         }),
         [](CameraCommands& c) {
             // Starts at a value the camera does not send, so the 1 checked below must have been
             // written by the call.
             std::int16_t word = -1;
             lumo::FtpInit init;
             const int r = c.cl_ftp_get_init(&word, &init);
             EXPECT_EQ(word, 1);
             EXPECT_EQ(init.enable, 1);
             EXPECT_EQ(init.serverPort, 21);
             EXPECT_EQ(init.address, (std::array<std::uint8_t, 4>{10, 1, 2, 3}));
             return r;
         },
         0x1234, nullptr},
        {"set_ftp_server_enable", head(594).u16(1).u16(0), noSetup,
         [](CameraCommands& c) { return c.cl_set_ftp_server_enable(1); }, 0,
         [](const camsim::CameraState& s) { EXPECT_EQ(s.ftpServerEnable, 1); }},
        {"get_ftp_server_enable", head(595).zeros(4), state([](camsim::CameraState& s) { s.ftpServerEnable = 1; }),
         [](CameraCommands& c) {
             std::uint16_t enable = 0;
             const int r = c.cl_get_ftp_server_enable(&enable);
             EXPECT_EQ(enable, 1);
             return r;
         },
         0, nullptr},
        {"set_http_port", head(1024).u16(8080), noSetup, [](CameraCommands& c) { return c.cl_set_http_port(8080); }, 0,
         [](const camsim::CameraState& s) { EXPECT_EQ(s.httpPort, 8080); }},
        {"get_http_port (short request)", Req(1025), state([](camsim::CameraState& s) { s.httpPort = 8081; }),
         [](CameraCommands& c) {
             // This request is just the sequence and the code, four bytes in all. The row uses Req
             // and not head because no password field is sent.
             std::uint16_t port = 0;
             const int r = c.cl_get_http_port(&port);
             EXPECT_EQ(port, 8081);
             return r;
         },
         0, nullptr},
        {"set_http_default_page", head(1026).raw(name32("home.htm")).zeros(4), noSetup,
         [](CameraCommands& c) { return c.cl_set_http_default_page("home.htm"); }, 0,
         [](const camsim::CameraState& s) { EXPECT_EQ(s.httpDefaultPage, arrayOf<32>(name32("home.htm"))); }},
        {"get_http_default_page (name at 4, result at 36)", head(1027).zeros(4),
         state([](camsim::CameraState& s) { s.httpDefaultPage = arrayOf<32>(name32("start.html")); }),
         [](CameraCommands& c) {
             std::string page;
             const int r = c.cl_get_http_default_page(&page);
             EXPECT_EQ(page, "start.html");
             return r;
         },
         0, nullptr},
        {"set_http_general_setting", head(1028).u16(2).u16(9), noSetup,
         [](CameraCommands& c) { return c.cl_set_http_general_setting(2, 9); }, 0,
         [](const camsim::CameraState& s) { EXPECT_EQ(s.httpGeneral[2], 9); }},
        {"get_http_general_setting", head(1029).u16(3).u16(0),
         state([](camsim::CameraState& s) { s.httpGeneral[3] = 44; }),
         [](CameraCommands& c) {
             // The setting number goes out as the first word and picks the entry of httpGeneral.
             // The value slot after it is sent as 0 when reading.
             std::uint16_t value = 0;
             const int r = c.cl_get_http_general_setting(3, &value);
             EXPECT_EQ(value, 44);
             return r;
         },
         0, nullptr},

        // --- image mode, MPEG-4, multicast, reset
        {"get_image_mode", head(121), state([](camsim::CameraState& s) { s.imageMode = 1; }),
         [](CameraCommands& c) {
             std::uint16_t mode = 0;
             const int r = c.cl_get_image_mode(&mode);
             EXPECT_EQ(mode, 1);
             return r;
         },
         0, nullptr},
        {"set_image_mode", head(122).u16(1), noSetup, [](CameraCommands& c) { return c.cl_set_image_mode(1); }, 0,
         [](const camsim::CameraState& s) { EXPECT_EQ(s.imageMode, 1); }},
        {"set_mpeg4_param", head(123).u16(2).u16(768).zeros(4), noSetup,
         [](CameraCommands& c) { return c.cl_set_mpeg4_param(2, 768); }, 0, nullptr},
        {"set_multicast_mode", head(624).u16(0).u16(1).raw({239, 1, 2, 3}).u16(11).u16(12).u16(5004).raw({16, 0}),
         noSetup,
         [](CameraCommands& c) {
             lumo::MulticastMode mode;
             mode.mode = 1;
             mode.address = {239, 1, 2, 3};
             // The two neighbouring fields get different values, so sending them in the wrong
             // order would show in the request.
             mode.at12 = 11;
             mode.at14 = 12;
             mode.port = 5004;
             mode.at18 = 16;
             return c.cl_set_multicast_mode(mode);
         },
         0,
         [](const camsim::CameraState& s) {
             EXPECT_EQ(s.multicastGroup, (std::array<std::uint8_t, 4>{239, 1, 2, 3}));
             EXPECT_EQ(s.multicastPort, 5004);
             EXPECT_EQ(s.multicastTtl, 16);
         }},
        {"get_multicast_mode (keeps the group as text)", head(625),
         state([](camsim::CameraState& s) {
             s.multicastMode = 1;
             s.multicastGroup = {239, 9, 8, 7};
             s.multicastPort = 6000;
         }),
         [](CameraCommands& c) {
             lumo::MulticastMode mode;
             const int r = c.cl_get_multicast_mode(&mode);
             // Checks the texts kept in the command object and not the mode structure, as they
             // stay available after the call has returned.
             EXPECT_EQ(c.multicastAddressText(), "239.9.8.7");
             EXPECT_EQ(c.multicastPortText(), "6000");
             return r;
         },
         0, nullptr},
        {"reset_camera", head(178), noSetup, [](CameraCommands& c) { return c.cl_reset_camera(); }, 0,
         [](const camsim::CameraState& s) { EXPECT_EQ(s.resets, 1); }},
    };
}

// Gives each test one running simulator and one connected command object, which all its cases
// share. Cases stay independent only because resetBetweenCases puts the simulator back before each
// of them. The channel itself, with its password and timeout, is not reset.
class CameraSideCommandTest : public CameraTest {
protected:
    void SetUp() override
    {
        // Comes first because it points the program folder at the private directory and resets the
        // cached paths, before a command object exists.
        CameraTest::SetUp();
        sim = std::make_unique<camsim::Simulator>(quietCamera());
        // Replaces the handlers with recording ones, so it has to happen between creating and
        // starting the simulator. That is why the steps are written out here and startCamera is
        // not used: a failed start can then end the set-up at once.
        raw.install(*sim, camsim::standardCommandTable());
        ASSERT_TRUE(sim->start()) << sim->lastError();
        // Copied before the first command is sent, so it holds the camera's starting state and
        // nothing that a case has changed.
        baseline = sim->state();
        makeCamera();
        // The text has ten characters and the field eight, so the requests carry only "opensesa",
        // as kStoredField has it.
        camera->SetPasswordField(kStored);
        camera->setReplyTimeout(2000);
        ASSERT_EQ(connect(), 0);
    }

    void resetBetweenCases()
    {
        // Forced result words and refused commands would otherwise reach into the next case.
        sim->clearFaults();
        sim->setState(baseline);
        // The log and the recorder must both start empty: the tests wait for the first request and
        // compare the number of entries, so an older datagram would be taken for the new one.
        sim->clearLog();
        raw.clear();
    }

    // Runs `run` and tells whether any datagram reached the camera.
    bool sentAnything(const std::function<void()>& run)
    {
        resetBetweenCases();
        run();
        camera->cl_nop();  // a marker that the camera sees in any case
        // That nothing was sent cannot be seen by waiting, so the marker sets the end. Once it is
        // logged, a single entry means that run sent nothing, and a second one can only come from
        // run. This needs cl_nop to send exactly one datagram.
        EXPECT_TRUE(sim->waitForRequests(1, 2s));
        return log().size() > 1;
    }

    camsim::CameraState baseline;
};

// Walks the table and checks each command in four places: its return value, the simulator's log,
// the recorded bytes and the camera's state afterwards. The codes of the rows are collected on the
// way, so a command left without a row is noticed at the end.
TEST_F(CameraSideCommandTest, EveryCommandSendsItsBytesAndReadsItsReply)
{
    std::set<std::uint16_t> covered;
    for (const CamsideRow& row : camsideRows()) {
        SCOPED_TRACE(row.name);
        resetBetweenCases();
        row.setup(*sim);
        // Puts the code together low byte first: bytes 0x10, 0x09 give 0x0910.
        const std::uint16_t code = static_cast<std::uint16_t>(row.request[2] | (row.request[3] << 8));
        covered.insert(code);

        EXPECT_EQ(row.run(*camera), row.result);
        // The simulator answers on its own thread, so the log is read only after it has reported
        // the request. Without a request there is nothing to compare, hence the ASSERT.
        ASSERT_TRUE(sim->waitForRequests(1, 2s));
        const auto entries = log();
        ASSERT_EQ(entries.size(), 1u) << "one datagram per command";
        EXPECT_EQ(entries.front().command, code);
        EXPECT_FALSE(entries.front().malformed);

        const auto seen = raw.all();
        ASSERT_EQ(seen.size(), 1u);
        Bytes bytes = seen.front();
        ASSERT_GE(bytes.size(), 2u);
        // The channel numbers its requests while the rows are written with sequence 0, so the two
        // sequence bytes are blanked before comparing. The length check above keeps this inside
        // the vector.
        bytes[0] = bytes[1] = 0;
        EXPECT_EQ(bytes, row.request);
        if (row.after)
            row.after(sim->state());
    }
    EXPECT_EQ(camera->replyTimeout(), 2000) << "every command with its own wait restores the channel's";

    // Written out apart from the table so that deleting a row fails here. The check runs one way:
    // a row whose code is not listed still passes, so a new command has to be added in both
    // places.
    const std::set<std::uint16_t> commandSet{192, 193, 194, 197, 198, 200, 199, 225, 224, 226, 195, 196,
                                             130, 208, 209, 210, 211, 212, 213, 214, 0x910, 0x911, 0x900,
                                             0x901, 0x902, 0x903, 0x904, 0x905, 0x906, 0x991, 0x992, 239,
                                             237, 235, 236, 238, 592, 593, 594, 595, 1024, 1025, 1026, 1027,
                                             1028, 1029, 121, 122, 123, 624, 625, 178};
    for (std::uint16_t code : commandSet)
        EXPECT_TRUE(covered.count(code)) << "no row for command " << code;
}

// Arguments the command layer refuses before anything goes out.
TEST_F(CameraSideCommandTest, RefusedArgumentsSendNothing)
{
    struct Case {
        const char* name;
        std::function<int(CameraCommands&)> run;
        int result;
    };
    // One character more than the 32-byte name field holds.
    const std::string name33(33, 'a');
    // One byte above the limit. It is built from the constant, so the case stays at the edge when
    // the limit changes.
    const std::vector<std::uint8_t> tooLong(CameraCommands::kMaxPassThroughBytes + 1, 0x55);
    // The refusals do not share one code: the alarm count gives 2, its missing output -201, and
    // the others -10 or -100. A page name is already refused at 21 characters, although its field
    // in the request has 32 bytes.
    const Case cases[] = {
        {"alarm count 11", [](CameraCommands& c) { return c.scmd_alarm_set_count(11); }, 2},
        {"alarm count without output", [](CameraCommands& c) { return c.scmd_alarm_get_count(nullptr); }, -201},
        {"recording rate 9 fps",
         [](CameraCommands& c) {
             lumo::LocalRecInfo info;
             // Entries 1 and 3 are the rates. 30 fps has a code, as the table of rows shows, so it
             // is the 9 that causes the refusal.
             info.changeFps = {0, 9, 0, 30};
             return c.cl_set_local_rec_info(info);
         },
         -10},
        {"file name of 33 characters", [name33](CameraCommands& c) { return c.cl_del_local_recfile(name33); }, -100},
        {"download name of 33 characters",
         [name33](CameraCommands& c) {
             std::array<std::uint8_t, 8> reply{};
             return c.scmd_get_local_recfile(name33, 1, 1, reply);
         },
         -100},
        {"page name of 21 characters",
         [](CameraCommands& c) { return c.cl_set_http_default_page(std::string(21, 'p')); }, -10},
        {"empty page name", [](CameraCommands& c) { return c.cl_set_http_default_page(""); }, -10},
        {"HTTP port 0", [](CameraCommands& c) { return c.cl_set_http_port(0); }, -100},
        {"HTTP port without output", [](CameraCommands& c) { return c.cl_get_http_port(nullptr); }, -100},
        {"pass-through bytes beyond the request",
         [tooLong](CameraCommands& c) {
             std::array<std::uint8_t, 4> answer{};
             std::uint16_t reported = 0;
             std::size_t copied = 0;
             return c.cl_pass_through_cmd(1, 1, tooLong, 500, answer, &reported, &copied);
         },
         -100},
        {"area cell 300", [](CameraCommands& c) { return c.SetAreaCell(300, 1); }, -10},
        {"area cell value 2", [](CameraCommands& c) { return c.SetAreaCell(5, 2); }, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int result = 0;
        // sentAnything takes a callable without a result, so the command's return value is brought
        // out through the captured variable.
        EXPECT_FALSE(sentAnything([&] { result = c.run(*camera); }));
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(CameraSideCommandTest, ChecksTheChannelFirst)
{
    // Undoes the connection made in SetUp. The arguments below all have valid outputs, so the
    // missing channel is what the commands report.
    camera->DisconnectCamera();
    std::uint16_t value = 0;
    lumo::AreaBitmap area{};
    std::array<lumo::AlarmEntry, 1> entries{};
    std::size_t copied = 0;
    // The list is filled before the loop starts, so all eight commands have run by the first
    // check. They come from the recording, motion, alarm, serial-port, server and reset groups.
    for (int r : {camera->cl_start_local_rec(), camera->cl_get_area_info(&area), camera->scmd_alarm_register(1),
                  camera->scmd_alarm_get_list(entries, copied), camera->scmd_alarm_out(1),
                  camera->cl_get_port_mode(1, &value), camera->cl_get_http_port(&value), camera->cl_reset_camera()})
        EXPECT_EQ(r, lumo::kNotConnected);
}

// The receiver list: whatever count the camera gives, no entry is read past
// the datagram nor written past the caller's buffer.
TEST_F(CameraSideCommandTest, AlarmListIsBoundedByReplyAndBuffer)
{
    struct Case {
        std::size_t receivers;
        int countSent;
        std::size_t bufferEntries;
        std::size_t copied;
    };
    // copied is the smallest of three numbers: the count sent, the entries really in the datagram
    // and the room in the buffer. For the second case that is the smallest of 60000, 2 and 8,
    // which gives 2.
    const Case cases[] = {
        {5, -1, 2, 2},      // a 30-byte buffer holds two entries
        {2, 60000, 8, 2},   // the count claims more than the datagram holds
        {3, 1, 8, 1},       // the count claims fewer: only those
        {0, 0, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.countSent);
        resetBetweenCases();
        sim->updateState([&](camsim::CameraState& s) {
            for (std::size_t i = 0; i < c.receivers; ++i)
                s.alarmReceivers.push_back({{127, 0, 0, static_cast<std::uint8_t>(i + 1)}, 7000});
            s.alarmListCountOverride = c.countSent;
        });
        // One entry more than the command is told about. It is filled with 0xAA, so a write past
        // the offered part changes it.
        std::vector<lumo::AlarmEntry> buffer(c.bufferEntries + 1);
        for (auto& e : buffer)
            e.fill(0xAA);
        // Starts at a count no case expects, so the command must write it even when the list is
        // empty.
        std::size_t copied = 99;
        EXPECT_EQ(camera->scmd_alarm_get_list(std::span(buffer).first(c.bufferEntries), copied), 0);
        EXPECT_EQ(copied, c.copied);
        EXPECT_EQ(buffer[c.bufferEntries][0], 0xAA) << "guard entry untouched";
        // The last copied entry carries its own number: with two copied, buffer[1] ends in 2. The
        // condition keeps the index from wrapping around when nothing was copied.
        if (copied > 0)
            EXPECT_EQ(buffer[copied - 1][3], copied);
    }
}

TEST_F(CameraSideCommandTest, ResultWordsTheCameraGives)
{
    struct Case {
        const char* name;
        std::uint16_t command;
        std::int16_t word;
        std::function<int(CameraCommands&)> run;
        int result;
    };
    // Shows which words are translated and how the others are widened. For the HTTP port 1 becomes
    // -2 and 2 becomes -70, while 3 counts as success. The alarm and area detail words are
    // unsigned, so -2 reads as 65534 and -1 as 65535; the recording word keeps its sign and stays
    // -5.
    const Case cases[] = {
        {"set_http_port word 1", 1024, 1, [](CameraCommands& c) { return c.cl_set_http_port(80); }, -2},
        {"set_http_port word 2", 1024, 2, [](CameraCommands& c) { return c.cl_set_http_port(80); }, -70},
        {"set_http_port word 3 is success", 1024, 3, [](CameraCommands& c) { return c.cl_set_http_port(80); }, 0},
        {"alarm words are unsigned", 0x991, -2, [](CameraCommands& c) { return c.scmd_alarm_out(1); }, 65534},
        {"get_area_detail word is unsigned", 213, -1,
         [](CameraCommands& c) {
             lumo::AreaDetail d;
             return c.cl_get_area_detail_info(&d);
         },
         65535},
        {"start_local_rec word is signed", 192, -5, [](CameraCommands& c) { return c.cl_start_local_rec(); }, -5},
        {"set_port_config reads 8", 239, 4,
         [](CameraCommands& c) { return c.cl_set_port_config(0, 0, lumo::PortRecord{}); }, 4},
        {"pass-through byte at 5", 238, 5,
         [](CameraCommands& c) {
             const std::array<std::uint8_t, 1> cmd{1};
             std::array<std::uint8_t, 4> answer{};
             std::uint16_t reported = 0;
             std::size_t copied = 0;
             return c.cl_pass_through_cmd(0, 1, cmd, 1000, answer, &reported, &copied);
         },
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetBetweenCases();
        // Has to follow resetBetweenCases, which clears the simulator's faults. The other way
        // round the forced word could be gone before the command runs.
        sim->forceResultWord(c.command, c.word);
        EXPECT_EQ(c.run(*camera), c.result);
    }
}

// SetAreaCell reads the grid from the camera, changes one bit and sends the whole grid back. The
// cases compare all 38 bytes, so a change to any other cell fails as well.
TEST_F(CameraSideCommandTest, AreaCellChangesOneBitOfTheGrid)
{
    struct Case {
        int cell, value;
        std::size_t byte;
        std::uint8_t before, after;
    };
    // Cell n is bit n % 8, counted from the lowest, of byte n / 8. Cell 297 is bit 1 of byte 37,
    // so setting it gives 0x02 and clearing it turns 0x0F into 0x0D. Cell 295 is the top bit of
    // byte 36, and 299 is the last cell.
    const Case cases[] = {
        {297, 1, 37, 0x00, 0x02}, {297, 0, 37, 0x0F, 0x0D}, {0, 1, 0, 0x00, 0x01},
        {295, 1, 36, 0x00, 0x80}, {299, 1, 37, 0x01, 0x09},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        resetBetweenCases();
        std::array<std::uint8_t, 38> mask{};
        for (std::size_t i = 0; i < mask.size(); ++i)
            mask[i] = static_cast<std::uint8_t>(i * 3);
        mask[37] &= 0x0F;  // cells 296..299 only
        // Comes after the fill and the masking, so the tested byte starts exactly as the case
        // says.
        mask[c.byte] = c.before;
        sim->updateState([&](camsim::CameraState& s) { s.areaMask = mask; });
        EXPECT_EQ(camera->SetAreaCell(c.cell, c.value), 0);
        // Turns the mask sent to the camera into the expected one by replacing a single byte; the
        // others must come back as they were.
        mask[c.byte] = c.after;
        EXPECT_EQ(sim->state().areaMask, mask);
        // The command object keeps one value per cell beside the packed grid, and this copy has to
        // follow the change too.
        EXPECT_EQ(camera->areaCells()[static_cast<std::size_t>(c.cell)], c.value);
    }
    // A refused read ends there: nothing is sent back.
    resetBetweenCases();
    // 211 is the command that reads the grid. Its refusal comes back as the result 1, and the
    // single log entry shows that the write, command 210, was not sent. Writing after a failed
    // read would replace the camera's grid with cells it never gave.
    sim->refuseCommand(211);
    EXPECT_EQ(camera->SetAreaCell(3, 1), 1);
    EXPECT_EQ(log().size(), 1u);
}

// Texts and counts read from a reply never run past their field.
TEST_F(CameraSideCommandTest, RepliedTextsStayInsideTheirFields)
{
    resetBetweenCases();
    sim->updateState([](camsim::CameraState& s) {
        s.httpDefaultPage.fill('x');  // no terminating zero
        s.localRecording = true;
        camsim::CameraState::CardFile f;
        // Fills the whole name field, so there is no zero in it at which reading could stop.
        f.name.fill('n');
        s.cardFiles.push_back(f);
    });
    std::string page;
    EXPECT_EQ(camera->cl_get_http_default_page(&page), 0);
    // The name takes bytes 4 to 35 and the result word follows at 36. Reading one character too
    // many would bring bytes of that word into the text.
    EXPECT_EQ(page, std::string(32, 'x'));

    std::uint16_t word = 0;
    lumo::LocalRecStatus status;
    lumo::RecordTime time;
    EXPECT_EQ(camera->cl_get_local_rec_status(&word, &status, &time), 1);
    EXPECT_EQ(status.fileName, std::string(32, 'n'));

    // A pass-through answer longer than the caller's buffer is cut there.
    sim->updateState([](camsim::CameraState& s) { s.passThroughAnswer.assign(100, 0x42); });
    std::array<std::uint8_t, 9> answer{};
    // The ninth byte is the guard: only the first eight are offered to the command, and the filler
    // 0x42 would show here if it wrote further.
    answer[8] = 0x00;
    std::uint16_t reported = 0;
    std::size_t copied = 0;
    const std::array<std::uint8_t, 2> cmd{1, 2};
    EXPECT_EQ(camera->cl_pass_through_cmd(0, 1, cmd, 1000, std::span(answer).first(8), &reported, &copied), 0);
    // reported is the length the camera gives and may exceed the buffer; copied is what was really
    // stored. A caller has to go by copied when reading the answer, here 8 of 100 bytes.
    EXPECT_EQ(reported, 100);
    EXPECT_EQ(copied, 8u);
    EXPECT_EQ(answer[8], 0x00);
}

}  // namespace
}  // namespace camtest
