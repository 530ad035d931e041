// The command set against the simulated camera: for every command the exact
// request bytes, the decoded outputs and the result; the checked wrappers'
// argument and channel checks; the status values some commands keep.

#include "camera_fixture.h"

#include <algorithm>
#include <array>
#include <functional>
#include <set>

namespace camtest {
namespace {

using lumo::CameraCommands;

// Commands the simulator does not have: the streaming control's MPEG-4 query
// (answers mode 2, bit rate 768) and the RTSP keep-alive (answers nothing).
void addStreamingCommands(camsim::Simulator& sim, RawRequests& raw)
{
    // Both commands go in through raw, like the standard table in SetUp, because the golden test
    // expects raw to hold exactly one datagram for its row, these two included.
    camsim::CommandTable table;
    // The request length of 16 is 2 sequence bytes, 2 command bytes, the 8-byte password field and
    // 4 zero bytes, as the get_mpeg4_param row spells out.
    camsim::CommandEntry mpeg4 = camsim::headerCommand(124, "get_mpeg4_param", 16,
        [](const camsim::Request&, camsim::CameraState&, camsim::Response& r) {
            camsim::WireWriter w = r.writer();
            // The reply has 0 at offset 4, where the other handler in this file also puts its
            // success result. The mode follows at offset 8 and the bit rate at offset 10, the two
            // values the row expects back.
            w.i16(4, 0);
            w.u16(8, 2);
            w.u16(10, 768);
        });
    table.add(mpeg4);
    // The handler marks the response silent, so no reply goes out. The row still expects 0, which
    // means the wrapper has to succeed without an answer.
    camsim::CommandEntry keepAlive = camsim::shortCommand(125, "keep_rtsp_session",
        [](const camsim::Request&, camsim::CameraState&, camsim::Response& r) { r.silent = true; });
    // shortCommand takes no length, so it is set here: 4 header bytes, the session number as 8
    // bytes and 4 zero bytes make 16.
    keepAlive.requestLength = 16;
    table.add(keepAlive);
    raw.install(sim, table);
}

// One line of the golden table. The test resets the camera, calls setup, calls run and compares
// its return value with result, then compares the datagram with request and finally calls after.
struct GoldenRow {
    const char* name;
    // The sequence number differs from call to call, so the test checks it separately and zeroes
    // it in the captured datagram before comparing with this field.
    Bytes request;  // sequence bytes zero
    // Runs after the reset, so state changes, passwords and forced result words made here hold for
    // this row only.
    std::function<void(camsim::Simulator&)> setup;
    // Returns what the wrapper returned. Output values are checked inside with EXPECT, so a wrong
    // output does not stop the remaining checks of the row.
    std::function<int(CameraCommands&)> run;  // runs the command, checks its outputs
    int result;
    // May be nullptr when the command leaves nothing to look at in the camera; the test checks for
    // that before calling.
    std::function<void(const camsim::CameraState&)> after;  // what the camera took in
};

// Copies at most 8 characters and leaves the rest zero: "front" gives five letters and three zero
// bytes, while an 8-character id fills the field with no terminator.
std::array<std::uint8_t, 8> idBytes(const char* text)
{
    std::array<std::uint8_t, 8> id{};
    for (std::size_t i = 0; i < 8 && text[i]; ++i)
        id[i] = static_cast<std::uint8_t>(text[i]);
    return id;
}

// A 200-byte pattern in which no value repeats, because 7 and 256 share no factor. The values run
// 3, 10, 17 and wrap at index 37, where 262 becomes 6. A shifted or swapped byte therefore shows
// up in a comparison.
Bytes exTable()
{
    Bytes t(200);
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return t;
}

// Builds the whole table afresh on each call. The lambdas outlive this function, so they capture
// the locals they use by value; a reference capture would dangle once the vector is returned.
std::vector<GoldenRow> goldenRows()
{
    auto noSetup = [](camsim::Simulator&) {};
    // Turns a change to the camera state into a setup function. The change is copied into the
    // returned lambda because it runs much later, when the row's turn comes.
    auto state = [](std::function<void(camsim::CameraState&)> change) {
        return [change](camsim::Simulator& sim) { sim.updateState(change); };
    };
    // Checks which password the channel now holds. The expected field starts zeroed and the text
    // is copied over its front, so a short password is compared together with its zero padding.
    // The text must not be longer than the field.
    auto storedIs = [](CameraCommands& c, const std::string& field8) {
        lumo::PasswordField expected{};
        std::copy(field8.begin(), field8.end(), expected.begin());
        EXPECT_EQ(c.passwordBytes(), expected);
    };

    // Three groups of six: indexes 0 to 5, 6 to 11 and 12 to 17. The 0xFFFF at index 5 checks that
    // the largest 16-bit value survives the round trip.
    const std::array<std::uint16_t, 18> motorValues{100, 101, 102, 103, 104, 0xFFFF, 200, 201, 202,
                                                    203, 204, 205, 300, 301, 302, 303, 304, 305};
    // The caller's table is ordered by group, but the request is ordered by entry: one value from
    // each group, then a zero word. The first entry is 100, 200, 300, 0 and the last is 0xFFFF,
    // 205, 305, 0. Six entries of 8 bytes follow the password field.
    Req setMotorRequest = Req(35).field8(kStoredField);
    for (std::size_t i = 0; i < 6; ++i)
        setMotorRequest.u16(motorValues[i]).u16(motorValues[6 + i]).u16(motorValues[12 + i]).u16(0);

    return {
        // --- device and identity
        {"nop", Req(0), noSetup, [](CameraCommands& c) { return c.cl_nop(); }, 0, nullptr},
        {"get_version", Req(1), state([](camsim::CameraState& s) { s.identity = {12, 20, 110}; }),
         [](CameraCommands& c) {
             // The identity is set as type code 12, camera type 20 and program version 110. The
             // type code is the return value, so success is not 0 here, and the camera type is
             // kept because 12 is above 11.
             const int r = c.cl_get_version();
             EXPECT_EQ(c.identity().programVersion, 110);
             EXPECT_EQ(c.GetCameraType(), 20);
             return r;
         },
         12, nullptr},
        {"get_mac_address", Req(2),
         state([](camsim::CameraState& s) { s.macAddress = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xFF}; }),
         [](CameraCommands& c) {
             // The six bytes are written as two upper-case hex digits each, joined by dots. 0x00
             // must keep both digits.
             std::string text;
             const int r = c.cl_get_mac_address(&text);
             EXPECT_EQ(text, "00.1A.2B.3C.4D.FF");
             return r;
         },
         0, nullptr},
        {"get_camera_id (5 characters)", Req(4), state([](camsim::CameraState& s) { s.cameraId = idBytes("front"); }),
         [](CameraCommands& c) {
             // Starting from "old" shows that the wrapper replaces the text rather than appending
             // to it, and comparing with "front" shows that the three padding zeros do not end up
             // in the string.
             std::string id = "old";
             const int r = c.cl_get_camera_id(&id);
             EXPECT_EQ(id, "front");
             return r;
         },
         0, nullptr},
        {"get_camera_id (8 single-byte characters)", Req(4),
         state([](camsim::CameraState& s) { s.cameraId = idBytes("Kamera\xE9" "1"); }),
         [](CameraCommands& c) {
             // All 8 bytes are in use, so the wrapper cannot rely on a terminating zero. The
             // single byte 0xE9 comes back as the UTF-8 pair C3 A9, making the text 9 bytes long.
             // The literals are split before "1" because the hex escape would otherwise swallow
             // that digit.
             std::string id;
             const int r = c.cl_get_camera_id(&id);
             EXPECT_EQ(id, "Kamera\xC3\xA9" "1");
             return r;
         },
         0, nullptr},
        {"set_camera_id", Req(177).field8(kStoredField).field8("door-cam"), noSetup,
         [](CameraCommands& c) { return c.cl_set_camera_id("door-cam-2"); }, 0,
         [](const camsim::CameraState& s) { EXPECT_EQ(s.cameraId, idBytes("door-cam")); }},
        {"clear_start_flag", Req(176).field8(kStoredField), [](camsim::Simulator& sim) { sim.reboot(); },
         [](CameraCommands& c) { return c.cl_clear_start_flag(); }, 0,
         [](const camsim::CameraState& s) { EXPECT_FALSE(s.startFlag); }},

        // --- motor and lens
        {"get_motor_pos", Req(33).field8(kStoredField).u16(1), state([](camsim::CameraState& s) { s.tilt = -120; }),
         [](CameraCommands& c) {
             // Argument 1 selects the tilt, which must arrive as a signed 16-bit value. An
             // accepted reply also updates motorMoving; the refusal test shows that it stays at -1
             // otherwise.
             std::int16_t position = 0;
             const int r = c.cl_get_motor_pos(1, &position);
             EXPECT_EQ(position, -120);
             EXPECT_EQ(c.pictureStatus().motorMoving.load(), 1);
             return r;
         },
         0, nullptr},
        {"get_motor_tbl", Req(34).field8(kStoredField),
         state([motorValues](camsim::CameraState& s) { s.motorTable = motorValues; }),
         [motorValues](CameraCommands& c) {
             // The values must come back in the caller's group order, the same order
             // cl_set_motor_tbl takes, so that a table can be read and written back unchanged.
             std::array<std::uint16_t, 18> table{};
             const int r = c.cl_get_motor_tbl(table);
             EXPECT_EQ(table, motorValues);
             EXPECT_EQ(c.pictureStatus().motorMoving.load(), 1);
             return r;
         },
         0, nullptr},
        {"set_motor_tbl", setMotorRequest, noSetup,
         [motorValues](CameraCommands& c) { return c.cl_set_motor_tbl(motorValues); }, 0,
         [motorValues](const camsim::CameraState& s) { EXPECT_EQ(s.motorTable, motorValues); }},
        {"move_motor_tbl", Req(36).field8(kStoredField).u16(2).u16(0),
         state([](camsim::CameraState& s) {
             // Entry 2 has its pan at index 2 and its tilt six places on, at index 8. The table
             // holds unsigned words, so -50 is stored as 65486 and has to turn back into -50 when
             // the camera moves.
             s.motorTable[2] = 100;
             s.motorTable[8] = static_cast<std::uint16_t>(-50);
         }),
         [](CameraCommands& c) { return c.cl_move_motor_tbl(2); }, 0,
         [](const camsim::CameraState& s) {
             EXPECT_EQ(s.pan, 100);
             EXPECT_EQ(s.tilt, -50);
         }},
        {"move_motor_pos", Req(37).field8(kStoredField).i16(-300).i16(-200).u16(5), noSetup,
         [](CameraCommands& c) { return c.cl_move_motor_pos(-300, -200, 5); }, 0,
         [](const camsim::CameraState& s) {
             EXPECT_EQ(s.pan, -300);
             EXPECT_EQ(s.tilt, -200);
             EXPECT_EQ(s.lastMoveSpeed, 5);
         }},
        {"cl_get_exmotor_tbl", Req(38).field8(kStoredField),
         state([](camsim::CameraState& s) {
             // Reading and writing share exTable(), so both directions are held to the same 200
             // bytes.
             const Bytes t = exTable();
             std::copy(t.begin(), t.end(), s.exMotorTable.begin());
         }),
         [](CameraCommands& c) {
             // The caller supplies the full 200 bytes of storage; the wrapper fills what it is
             // given and refuses 199 with -100.
             Bytes table(200, 0);
             const int r = c.cl_get_exmotor_tbl(table);
             EXPECT_EQ(table, exTable());
             return r;
         },
         0, nullptr},
        {"cl_set_exmotor_tbl", Req(39).field8(kStoredField).raw(exTable()), noSetup,
         [](CameraCommands& c) { return c.cl_set_exmotor_tbl(exTable()); }, 0,
         [](const camsim::CameraState& s) { EXPECT_EQ(Bytes(s.exMotorTable.begin(), s.exMotorTable.end()), exTable()); }},
        {"get_zfi", Req(560).field8(kStoredField),
         state([](camsim::CameraState& s) { s.lens = {1, 2000, 3, 4, 5, 6, 65535}; }),
         [](CameraCommands& c) {
             // Seven values are read although set_zfi takes only six. The 65535 checks that they
             // are unsigned.
             std::array<std::uint16_t, 7> values{};
             const int r = c.get_zfi(values);
             EXPECT_EQ(values, (std::array<std::uint16_t, 7>{1, 2000, 3, 4, 5, 6, 65535}));
             return r;
         },
         0, nullptr},
        {"set_zfi", Req(561).field8(kStoredField).u16(2).u16(900).u16(1).u16(300).u16(1).u16(77), noSetup,
         [](CameraCommands& c) {
             // The second value, 900, is the one kept as zoom. The sixth, 77, ends up in the
             // camera's lens[6], so the six written values do not map one to one onto the first
             // six that get_zfi reads.
             std::array<std::uint16_t, 6> values{2, 900, 1, 300, 1, 77};
             const int r = c.set_zfi(values);
             EXPECT_EQ(c.pictureStatus().zoom.load(), 900);
             return r;
         },
         0, [](const camsim::CameraState& s) { EXPECT_EQ(s.lens[6], 77); }},

        // --- picture
        {"set_camera_info", Req(49).field8(kStoredField).u16(7).u16(1), noSetup,
         [](CameraCommands& c) { return c.cl_set_camera_info(7, 1); }, 0,
         [](const camsim::CameraState& s) { EXPECT_EQ(s.cameraInfo[7], 1); }},
        {"get_camera_info", Req(65).field8(kStoredField).u16(12),
         state([](camsim::CameraState& s) { s.cameraInfo[12] = 345; }),
         [](CameraCommands& c) { return c.cl_get_camera_info(12); }, 345, nullptr},
        {"set_ccd_default", Req(50).field8(kStoredField),
         state([](camsim::CameraState& s) {
             // The current value 9 and the default 4 differ, so the check afterwards can only pass
             // if the command copied the default back.
             s.cameraInfo[3] = 9;
             s.cameraInfoDefaults[3] = 4;
         }),
         [](CameraCommands& c) { return c.cl_set_ccd_default(); }, 0,
         [](const camsim::CameraState& s) { EXPECT_EQ(s.cameraInfo[3], 4); }},
        {"set_jpeg_mode", Req(112).field8(kStoredField).u16(3).u16(14), noSetup,
         [](CameraCommands& c) { return c.cl_set_jpeg_mode(3, 14); }, 0,
         [](const camsim::CameraState& s) {
             // The second argument lands in frameRateCode, the same state that cl_get_capt_speed
             // reads back.
             EXPECT_EQ(s.jpegMode, 3);
             EXPECT_EQ(s.frameRateCode, 14);
         }},
        {"set_frame_size (code 2)", Req(113).field8(kStoredField).u16(640).u16(480), noSetup,
         [](CameraCommands& c) {
             // The size code does not travel: the wrapper looks up the pixels and sends them. Code
             // 0 is 160 x 120, code 1 is 320 x 240 and code 2 is 640 x 480. The chosen size is
             // also kept in the picture status.
             const int r = c.cl_set_frame_size(2);
             EXPECT_EQ(c.pictureStatus().frameWidth.load(), 640);
             EXPECT_EQ(c.pictureStatus().frameHeight.load(), 480);
             return r;
         },
         0, [](const camsim::CameraState& s) { EXPECT_EQ(s.frameSize, (camsim::FrameSize{640, 480})); }},
        {"set_frame_size (code 0)", Req(113).field8(kStoredField).u16(160).u16(120), noSetup,
         [](CameraCommands& c) { return c.cl_set_frame_size(0); }, 0, nullptr},
        {"set_scale_factor", Req(116).field8(kStoredField).u16(45), noSetup,
         [](CameraCommands& c) {
             // The value sent is also kept as quality, and it is kept even when the camera
             // refuses, as the refusal test shows.
             const int r = c.cl_set_scale_factor(45);
             EXPECT_EQ(c.pictureStatus().quality.load(), 45);
             return r;
         },
         0, [](const camsim::CameraState& s) { EXPECT_EQ(s.scaleFactor, 45); }},
        {"get_scale_factor", Req(117).field8(kStoredField), state([](camsim::CameraState& s) { s.scaleFactor = 61; }),
         [](CameraCommands& c) {
             // The return value is the compression value itself, not a success code, and the same
             // number is kept as quality.
             const int r = c.cl_get_scale_factor();
             EXPECT_EQ(c.pictureStatus().quality.load(), 61);
             return r;
         },
         61, nullptr},
        {"get_capt_speed", Req(118).field8(kStoredField), state([](camsim::CameraState& s) { s.frameRateCode = 9; }),
         [](CameraCommands& c) {
             // Starting at -1, a value outside the reply, shows that the 9 was really read and not
             // left over.
             std::int16_t code = -1;
             const int r = c.cl_get_capt_speed(&code);
             EXPECT_EQ(code, 9);
             return r;
         },
         0, nullptr},
        {"get_capt_size (native 704 wide)", Req(119).field8(kStoredField),
         state([](camsim::CameraState& s) {
             // With native widths on, the camera reports 704 for a 640 wide picture. The camera
             // control has to turn that back into 640; the streaming control does not, as the
             // capture size test shows.
             s.nativeCaptureWidths = true;
             s.frameSize = {640, 480};
         }),
         [](CameraCommands& c) {
             std::int16_t width = 0, height = 0;
             const int r = c.cl_get_capt_size(&width, &height);
             EXPECT_EQ(width, 640);
             EXPECT_EQ(height, 480);
             return r;
         },
         0, nullptr},

        // --- streaming control
        {"get_mpeg4_param", Req(124).field8(kStoredField).zeros(4), noSetup,
         [](CameraCommands& c) {
             std::uint16_t mode = 0, bitrate = 0;
             const int r = c.cl_get_mpeg4_param(&mode, &bitrate);
             EXPECT_EQ(mode, 2);
             EXPECT_EQ(bitrate, 768);
             return r;
         },
         0, nullptr},
        {"keep_rtsp_session", Req(125).u64(static_cast<std::uint64_t>(-1234567890123LL)).zeros(4), noSetup,
         [](CameraCommands& c) { return c.cl_keep_rtsp_session("-1234567890123;timeout=60"); }, 0, nullptr},

        // --- passwords
        {"get_user_passwd_enable", Req(153), [](camsim::Simulator& sim) { sim.setPassword(0, "u", true); },
         [](CameraCommands& c) { return c.cl_get_user_passwd_enable(); }, 1, nullptr},
        {"get_passwd_enable", Req(144), noSetup, [](CameraCommands& c) { return c.cl_get_passwd_enable(); }, 0,
         nullptr},
        {"get_super_passwd_enable", Req(150), [](camsim::Simulator& sim) { sim.setPassword(2, "s", true); },
         [](CameraCommands& c) { return c.cl_get_super_passwd_enable(); }, 1, nullptr},
        {"set_passwd_disable_user", Req(154).field8("userpw"),
         [](camsim::Simulator& sim) { sim.setPassword(0, "userpw", true); },
         [storedIs](CameraCommands& c) {
             // The request carries the password given as argument, but the channel goes on using
             // its own stored one. The check commands below behave differently.
             const int r = c.cl_set_passwd_disable_user("userpw");
             storedIs(c, kStoredField);
             return r;
         },
         0, [](const camsim::CameraState& s) { EXPECT_FALSE(s.passwords[0].enabled); }},
        {"set_passwd_disable", Req(145).field8("adminpw"),
         [](camsim::Simulator& sim) { sim.setPassword(1, "adminpw", true); },
         [](CameraCommands& c) { return c.cl_set_passwd_disable("adminpw"); }, 0,
         [](const camsim::CameraState& s) { EXPECT_FALSE(s.passwords[1].enabled); }},
        {"set_super_passwd_disable (refused)", Req(151).field8("wrong"),
         [](camsim::Simulator& sim) { sim.setPassword(2, "superpw", true); },
         [](CameraCommands& c) { return c.cl_set_super_passwd_disable("wrong"); }, -2,
         [](const camsim::CameraState& s) { EXPECT_TRUE(s.passwords[2].enabled); }},
        {"check_user_passwd (wrong)", Req(152).field8("guess"),
         [](camsim::Simulator& sim) { sim.setPassword(0, "right", true); },
         [storedIs](CameraCommands& c) {
             // A wrong password gives 1, not the -2 of a refusal. It replaces the stored password
             // all the same, so later commands travel with it.
             const int r = c.cl_check_user_passwd("guess");
             storedIs(c, "guess");
             return r;
         },
         1, nullptr},
        {"check_passwd (right)", Req(146).field8("adminpw"),
         [](camsim::Simulator& sim) { sim.setPassword(1, "adminpw", true); },
         [storedIs](CameraCommands& c) {
             // A right password gives 0 and is stored in the same way as a wrong one; the stored
             // field alone does not tell which it was.
             const int r = c.cl_check_passwd("adminpw");
             storedIs(c, "adminpw");
             return r;
         },
         0, nullptr},
        {"check_admin_passwd (single-byte characters)", Req(149).field8("p\xE4ssw\xF6rd"),
         [](camsim::Simulator& sim) { sim.setPassword(2, "p\xE4ssw\xF6rd", true); },
         [](CameraCommands& c) { return c.cl_check_admin_passwd("p\xC3\xA4ssw\xC3\xB6rd-long"); }, 0, nullptr},
        {"set_passwd_user", Req(155).field8("old-user").field8("new-user"),
         [](camsim::Simulator& sim) { sim.setPassword(0, "old-user", true); },
         [storedIs](CameraCommands& c) {
             // The old password goes first in the request, the new one second. After the change
             // the channel holds the new one, which later commands need to get past the camera.
             const int r = c.cl_set_passwd_user("old-user", "new-user");
             storedIs(c, "new-user");
             return r;
         },
         0, [](const camsim::CameraState& s) { EXPECT_EQ(s.passwords[0].password, camsim::makePassword("new-user")); }},
        {"set_passwd (refused, new one stored anyway)", Req(147).zeros(8).field8("admin2"),
         [](camsim::Simulator& sim) { sim.setPassword(1, "other", true); },
         [storedIs](CameraCommands& c) {
             // The camera's password is "other", so the change is refused with -2. The channel
             // stores "admin2" regardless, and from then on it no longer matches the camera.
             const int r = c.cl_set_passwd("", "admin2");
             storedIs(c, "admin2");
             return r;
         },
         -2, nullptr},
        {"set_super_passwd", Req(160).field8("old").field8("super9"), noSetup,
         [storedIs](CameraCommands& c) {
             // Unlike cl_set_passwd_user and cl_set_passwd, this command leaves the stored
             // password alone. The camera accepts "old" in its starting state, and the command
             // also switches the password on.
             const int r = c.cl_set_super_passwd("old", "super9");
             storedIs(c, kStoredField);
             return r;
         },
         0, [](const camsim::CameraState& s) { EXPECT_TRUE(s.passwords[2].enabled); }},

        // --- network
        {"set_ip_address", Req(161).field8(kStoredField).raw({10, 1, 2, 3}), noSetup,
         [](CameraCommands& c) { return c.cl_set_ip_address("10.1.2.3"); }, 0,
         [](const camsim::CameraState& s) { EXPECT_EQ(s.ipAddress, (camsim::IPv4{10, 1, 2, 3})); }},
        {"get_subnet_mask", Req(162).field8(kStoredField),
         state([](camsim::CameraState& s) { s.subnetMask = {255, 255, 240, 0}; }),
         [](CameraCommands& c) {
             // The four bytes become plain decimal parts without padding, so 0 is written as "0".
             std::string text;
             const int r = c.cl_get_subnet_mask(&text);
             EXPECT_EQ(text, "255.255.240.0");
             return r;
         },
         0, nullptr},
        {"set_subnet_mask", Req(163).field8(kStoredField).raw({255, 255, 255, 128}), noSetup,
         [](CameraCommands& c) { return c.cl_set_subnet_mask("255.255.255.128"); }, 0,
         [](const camsim::CameraState& s) { EXPECT_EQ(s.subnetMask, (camsim::IPv4{255, 255, 255, 128})); }},
        {"get_default_gateway", Req(164).field8(kStoredField),
         state([](camsim::CameraState& s) { s.defaultGateway = {192, 168, 7, 254}; }),
         [](CameraCommands& c) {
             std::string text;
             const int r = c.cl_get_default_gateway(&text);
             EXPECT_EQ(text, "192.168.7.254");
             return r;
         },
         0, nullptr},
        {"set_default_gateway", Req(165).field8(kStoredField).raw({192, 168, 0, 1}), noSetup,
         [](CameraCommands& c) { return c.cl_set_default_gateway("192.168.000.001"); }, 0,
         [](const camsim::CameraState& s) { EXPECT_EQ(s.defaultGateway, (camsim::IPv4{192, 168, 0, 1})); }},
        {"get_IP_address (result read unsigned)", Req(166).field8(kStoredField),
         [](camsim::Simulator& sim) {
             sim.updateState([](camsim::CameraState& s) { s.ipAddress = {172, 16, 5, 9}; });
             // Forces the value that means refused for other commands. Read as unsigned 16 bits it
             // is 65534, so the wrapper does not treat it as a refusal and still fills in the
             // address.
             sim.forceResultWord(166, -2);
         },
         [](CameraCommands& c) {
             std::string text;
             const int r = c.cl_get_IP_address(&text);
             EXPECT_EQ(text, "172.16.5.9");
             return r;
         },
         65534, nullptr},
        {"set_DHCP", Req(167).field8(kStoredField).u16(1).u16(0), noSetup,
         [](CameraCommands& c) { return c.cl_set_DHCP(1); }, 0,
         [](const camsim::CameraState& s) { EXPECT_EQ(s.dhcpEnabled, 1); }},
        {"get_DHCP", Req(168).field8(kStoredField).zeros(4),
         [](camsim::Simulator& sim) {
             sim.updateState([](camsim::CameraState& s) {
                 s.dhcpEnabled = 1;
                 s.dhcpStatus = 3;
                 s.dhcpAddress = {10, 0, 0, 7};
                 s.leaseObtained = 0x01020304;
                 // The top bit is set on purpose: the field must come through as an unsigned
                 // 32-bit number.
                 s.leaseExpires = 0xA0B0C0D0;
             });
             // As for get_IP_address, the result is read unsigned, so -1 comes back as 65535 and
             // the fields are filled in anyway.
             sim.forceResultWord(168, -1);
         },
         [](CameraCommands& c) {
             lumo::DhcpFields fields;
             const int r = c.cl_get_DHCP(&fields);
             EXPECT_EQ(fields.at6, 1);
             EXPECT_EQ(fields.at8, 3);
             // The address is handed over as one little-endian number: the bytes 10, 0, 0, 7 give
             // 0x0700000A, the first part in the lowest byte.
             EXPECT_EQ(fields.at10, 0x0700000Au);
             EXPECT_EQ(fields.at18, 0x01020304u);
             EXPECT_EQ(fields.at22, 0xA0B0C0D0u);
             return r;
         },
         65535, nullptr},
    };
}

// Gives each test a running simulator with recorded requests and a channel that is already
// connected. Tests that need a closed channel use CameraTest directly.
class CommandSetTest : public CameraTest {
protected:
    // The command tables go in before the simulator starts, and the password is set before
    // connecting. A failed ASSERT here keeps the test body from running, so the tests can rely on
    // an open channel.
    void SetUp() override
    {
        CameraTest::SetUp();
        sim = std::make_unique<camsim::Simulator>(quietCamera());
        raw.install(*sim, camsim::standardCommandTable());
        addStreamingCommands(*sim, raw);
        ASSERT_TRUE(sim->start()) << sim->lastError();
        // Copied after the start, so that it includes whatever starting changes in the camera
        // state.
        baseline = sim->state();
        makeCamera();
        camera->SetPasswordField(kStored);
        camera->setReplyTimeout(2000);
        ASSERT_EQ(connect(), 0);
    }

    // The camera as it started, and the channel's password as set up.
    void resetBetweenCases()
    {
        // Faults have to go as well as state: the result words forced for commands 166 and 168 and
        // the refusals are not part of the state copy. The logs are cleared last, so counts start
        // at zero. The picture status values are not set back here.
        sim->clearFaults();
        sim->setState(baseline);
        camera->SetPasswordField(kStored);
        sim->clearLog();
        raw.clear();
    }

    // Taken once in SetUp and written back by resetBetweenCases, so a row cannot see what an
    // earlier row changed in the camera.
    camsim::CameraState baseline;
};

TEST_F(CommandSetTest, EveryCommandSendsItsBytesAndReadsItsReply)
{
    // Collects the command codes the rows really send, for the completeness check at the end.
    std::set<std::uint16_t> covered;
    for (const GoldenRow& row : goldenRows()) {
        SCOPED_TRACE(row.name);
        resetBetweenCases();
        // Must follow the reset, which would otherwise wipe the passwords and forced results the
        // row sets up.
        row.setup(*sim);
        // The command sits in bytes 2 and 3, low byte first: for command 560 they are 0x30 and
        // 0x02, and 0x30 + 0x200 is 560.
        const std::uint16_t code = static_cast<std::uint16_t>(row.request[2] | (row.request[3] << 8));
        covered.insert(code);

        EXPECT_EQ(row.run(*camera), row.result);
        // The wait matters for commands without a reply, such as the keep-alive: the wrapper can
        // return before the simulator has logged the datagram.
        ASSERT_TRUE(sim->waitForRequests(1, 2s));

        const auto entries = log();
        ASSERT_EQ(entries.size(), 1u) << "one datagram per command";
        const camsim::LogEntry& entry = entries.front();
        EXPECT_EQ(entry.command, code);
        EXPECT_EQ(entry.sequence, camera->currentSequence());
        EXPECT_FALSE(entry.malformed);

        const auto seen = raw.all();
        ASSERT_EQ(seen.size(), 1u);
        // A copy, because its sequence bytes are zeroed below while the log comparison still reads
        // the original capture.
        Bytes bytes = seen.front();
        ASSERT_GE(bytes.size(), 2u);
        // The sequence is little-endian too. It must match the log here, since zeroing it
        // afterwards removes it from the comparison with the row.
        EXPECT_EQ(bytes[0] | (bytes[1] << 8), entry.sequence);
        bytes[0] = bytes[1] = 0;
        EXPECT_EQ(bytes, row.request);
        // The log shows everything but the password field.
        for (std::size_t i = 2; i < entry.bytes.size() && i < seen.front().size(); ++i) {
            // Masked bytes cannot be compared with what was sent. They are still covered, because
            // the full datagram was checked against the row above.
            if (!entry.masked[i]) {
                EXPECT_EQ(entry.bytes[i], seen.front()[i]) << "byte " << i;
            }
        }
        if (row.after)
            row.after(sim->state());
    }

    // The list is kept by hand. A code listed here without a row fails the test, but a row whose
    // code is missing here goes unnoticed, so a new command belongs in both places.
    const std::set<std::uint16_t> commandSet{0,   1,   2,   4,   176, 177, 33,  34,  35,  36,  37,  38,
                                             39,  560, 561, 49,  50,  65,  112, 113, 116, 117, 118, 119,
                                             124, 125, 144, 145, 146, 147, 149, 150, 151, 152, 153, 154,
                                             155, 160, 161, 162, 163, 164, 165, 166, 167, 168};
    for (std::uint16_t code : commandSet)
        EXPECT_TRUE(covered.count(code)) << "no row for command " << code;
}

TEST_F(CommandSetTest, VersionKeepsTheCameraTypeOnlyAboveTypeCode11)
{
    struct Case {
        std::int16_t typeCode, cameraTypeSent, cameraTypeKept;
    };
    // The cases sit on both sides of the limit: 11 drops the camera type and 12 keeps it. The same
    // channel runs through all of them, so type code 3 after a kept 20 also shows that the old
    // type is reset to 0 and not left standing.
    for (const Case c : {Case{11, 20, 0}, Case{12, 20, 20}, Case{3, 3, 0}, Case{13, 13, 13}}) {
        SCOPED_TRACE(c.typeCode);
        sim->updateState([&](camsim::CameraState& s) { s.identity = {c.typeCode, c.cameraTypeSent, 7}; });
        EXPECT_EQ(camera->cl_get_version(), c.typeCode);
        EXPECT_EQ(camera->GetCameraType(), c.cameraTypeKept);
    }
}

TEST_F(CommandSetTest, CaptureSizeMapsNativeWidthsInTheCameraControlOnly)
{
    struct Case {
        bool native;
        camsim::FrameSize size;
        std::int16_t cameraW, cameraH;  // camera control
        std::int16_t streamW, streamH;  // streaming control
    };
    // The first two cases have native widths on, where the streaming control passes on 352 x 240
    // and 176 x 112. The camera control turns these into 320 x 240 and 160 x 120, so the height
    // changes as well in the second case. With native widths off both report the same size.
    const Case cases[] = {
        {true, {320, 240}, 320, 240, 352, 240},
        {true, {160, 120}, 160, 120, 176, 112},
        {false, {800, 600}, 800, 600, 800, 600},
    };
    // A second channel with its own tag, connected to the same simulator. Both then read one
    // camera state, so a difference in the results comes from the channel and not from the camera.
    CameraCommands streaming(lumo::kStreamingControlChannel, uniqueTag());
    streaming.SetPasswordField(kStored);
    ASSERT_EQ(streaming.ConnectCamera(sim->address(), sim->port()), 0);
    for (const Case& c : cases) {
        sim->updateState([&](camsim::CameraState& s) {
            s.nativeCaptureWidths = c.native;
            s.frameSize = c.size;
        });
        std::int16_t w = 0, h = 0;
        EXPECT_EQ(camera->cl_get_capt_size(&w, &h), 0);
        EXPECT_EQ(w, c.cameraW);
        EXPECT_EQ(h, c.cameraH);
        EXPECT_EQ(streaming.cl_get_capt_size(&w, &h), 0);
        EXPECT_EQ(w, c.streamW);
        EXPECT_EQ(h, c.streamH);
    }
}

TEST_F(CommandSetTest, RefusalsAndRejectionsGiveTheirCodes)
{
    resetBetweenCases();
    // Any value the camera would not send by chance will do; it must still be there after the
    // refusal, because outputs are written only from an accepted reply.
    std::int16_t position = 5;
    sim->refuseCommand(33);
    EXPECT_EQ(camera->cl_get_motor_pos(0, &position), -2);
    EXPECT_EQ(position, 5);
    EXPECT_EQ(camera->pictureStatus().motorMoving.load(), -1) << "no motor status after a refusal";

    std::array<std::uint16_t, 18> table{};
    sim->refuseCommand(34);
    EXPECT_EQ(camera->cl_get_motor_tbl(table), -2);
    EXPECT_EQ(camera->pictureStatus().motorMoving.load(), -1);

    // The camera has no 100 x 100: 0 at offset 8.
    EXPECT_EQ(camera->scmd_set_frame_size(100, 100), -41);
    // A compression value of 0 is rejected: 0 at offset 6; kept as quality anyway.
    EXPECT_EQ(camera->cl_set_scale_factor(0), -53);
    EXPECT_EQ(camera->pictureStatus().quality.load(), 0);

    // The refusals of commands 113 and 116 come after the calls that expect -41 and -53. Those two
    // codes need a camera that answers the command, so the order matters.
    sim->refuseCommand(113);
    EXPECT_EQ(camera->cl_set_frame_size(1), -2);
    EXPECT_EQ(camera->pictureStatus().frameWidth.load(), 320) << "the chosen size is kept before sending";
    EXPECT_EQ(camera->pictureStatus().frameHeight.load(), 240);

    sim->refuseCommand(116);
    EXPECT_EQ(camera->cl_set_scale_factor(50), -2);
    EXPECT_EQ(camera->pictureStatus().quality.load(), 50);

    sim->refuseCommand(117);
    EXPECT_EQ(camera->cl_get_scale_factor(), -2);
    EXPECT_EQ(camera->pictureStatus().quality.load(), -2) << "the result is kept whatever it is";

    sim->refuseCommand(177);
    // For the remaining commands the refusal simply comes back as -2. For cl_get_camera_info this
    // shares the return value with the data, which is otherwise the value read.
    EXPECT_EQ(camera->cl_set_camera_id("x"), -2);
    sim->refuseCommand(65);
    EXPECT_EQ(camera->cl_get_camera_info(7), -2);
    sim->refuseCommand(112);
    EXPECT_EQ(camera->cl_set_jpeg_mode(3, 0), -2);
    sim->refuseCommand(561);
    // The array is both input and output for set_zfi, so a refusal has to leave the caller's
    // numbers as they were.
    std::array<std::uint16_t, 6> lens{1, 2, 3, 4, 5, 6};
    // Read beforehand, so the check does not depend on which zoom value the channel starts with.
    const std::int16_t zoomBefore = camera->pictureStatus().zoom.load();
    EXPECT_EQ(camera->set_zfi(lens), -2);
    EXPECT_EQ(lens, (std::array<std::uint16_t, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(camera->pictureStatus().zoom.load(), zoomBefore);
}

TEST_F(CommandSetTest, SetZfiWritesTheReplyValuesBackAndKeepsTheSecondAsZoom)
{
    // A camera that corrects what it was asked: it answers other values.
    camsim::CommandEntry entry = camsim::headerCommand(561, "set_zfi", 24,
        [](const camsim::Request&, camsim::CameraState&, camsim::Response& r) {
            camsim::WireWriter w = r.writer();
            w.i16(4, 0);
            // Six words from offset 8 to offset 18, holding 1000 to 1005. None equals a requested
            // value, so a wrapper that kept its own input would fail.
            for (std::size_t i = 0; i < 6; ++i)
                w.u16(8 + 2 * i, static_cast<std::uint16_t>(1000 + i));
        });
    // Added to the running simulator, this entry answers command 561 in place of the standard one.
    sim->addCommand(entry);
    std::array<std::uint16_t, 6> values{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(camera->set_zfi(values), 0);
    EXPECT_EQ(values, (std::array<std::uint16_t, 6>{1000, 1001, 1002, 1003, 1004, 1005}));
    // Zoom comes from the second value of the reply, 1001, and not from the 2 that was asked for.
    EXPECT_EQ(camera->pictureStatus().zoom.load(), 1001);
}

TEST_F(CommandSetTest, AWrongCheckedPasswordStaysStoredAndTravelsWithLaterCommands)
{
    resetBetweenCases();
    // Gives the camera the same password the channel already holds and switches it on, so that
    // from here the password field in a request decides whether it is answered.
    sim->setPassword(1, kStored, true);
    EXPECT_EQ(camera->cl_get_camera_info(7), 0) << "the stored password opens the camera";

    EXPECT_EQ(camera->cl_check_passwd("wrongpw"), 1);
    EXPECT_EQ(camera->cl_get_camera_info(7), -2) << "the camera refuses the wrong password";
    // The three requests are the first read, the password check and the refused read. Waiting for
    // all of them makes the last log entry the refused one.
    ASSERT_TRUE(sim->waitForRequests(3, 2s));
    EXPECT_TRUE(log().back().refused);

    // Until a password is checked again (or set again by the host).
    EXPECT_EQ(camera->cl_check_passwd(kStored), 0);
    EXPECT_EQ(camera->cl_get_camera_info(7), 0);
    // Changes only what the channel stores; no check is sent. The next command then carries the
    // wrong password and is refused.
    camera->SetPasswordField("wrongpw");
    EXPECT_EQ(camera->cl_get_camera_info(7), -2);
}

TEST_F(CommandSetTest, WrappersRefuseMissingOutputsAndBadArgumentsWithoutSending)
{
    resetBetweenCases();
    // One element short of the 18 words and 200 bytes the tables need, to test the limit itself
    // rather than only an empty table.
    std::array<std::uint16_t, 17> shortTable{};
    Bytes shortExTable(199);
    std::int16_t i16 = 0;
    std::uint16_t u16 = 0;
    struct Case {
        const char* name;
        std::function<int()> call;
        int result;
    };
    CameraCommands& c = *camera;
    // Three kinds of local refusal: -100 for a missing or too small buffer, -10 for a size code
    // outside 0 to 2, and -90 for text that is not four parts of 0 to 255.
    const Case cases[] = {
        {"cl_get_mac_address", [&] { return c.cl_get_mac_address(nullptr); }, -100},
        {"cl_get_camera_id", [&] { return c.cl_get_camera_id(nullptr); }, -100},
        {"cl_get_motor_pos", [&] { return c.cl_get_motor_pos(0, nullptr); }, -100},
        {"cl_get_motor_tbl", [&] { return c.cl_get_motor_tbl({}); }, -100},
        {"cl_get_motor_tbl short", [&] { return c.cl_get_motor_tbl(shortTable); }, -100},
        {"cl_set_motor_tbl", [&] { return c.cl_set_motor_tbl({}); }, -100},
        {"cl_get_exmotor_tbl", [&] { return c.cl_get_exmotor_tbl({}); }, -100},
        {"cl_get_exmotor_tbl short", [&] { return c.cl_get_exmotor_tbl(shortExTable); }, -100},
        {"cl_set_exmotor_tbl", [&] { return c.cl_set_exmotor_tbl({}); }, -100},
        {"cl_get_capt_speed", [&] { return c.cl_get_capt_speed(nullptr); }, -100},
        {"cl_get_capt_size width", [&] { return c.cl_get_capt_size(nullptr, &i16); }, -100},
        {"cl_get_capt_size height", [&] { return c.cl_get_capt_size(&i16, nullptr); }, -100},
        {"cl_get_mpeg4_param mode", [&] { return c.cl_get_mpeg4_param(nullptr, &u16); }, -100},
        {"cl_get_mpeg4_param rate", [&] { return c.cl_get_mpeg4_param(&u16, nullptr); }, -100},
        {"cl_get_subnet_mask", [&] { return c.cl_get_subnet_mask(nullptr); }, -100},
        {"cl_get_default_gateway", [&] { return c.cl_get_default_gateway(nullptr); }, -100},
        {"cl_get_IP_address", [&] { return c.cl_get_IP_address(nullptr); }, -100},
        {"cl_get_DHCP", [&] { return c.cl_get_DHCP(nullptr); }, -100},
        {"cl_set_frame_size 3", [&] { return c.cl_set_frame_size(3); }, -10},
        {"cl_set_frame_size -1", [&] { return c.cl_set_frame_size(-1); }, -10},
        {"cl_set_ip_address 256", [&] { return c.cl_set_ip_address("192.168.0.256"); }, -90},
        {"cl_set_ip_address three parts", [&] { return c.cl_set_ip_address("10.1.2"); }, -90},
        {"cl_set_subnet_mask five parts", [&] { return c.cl_set_subnet_mask("1.2.3.4.5"); }, -90},
        {"cl_set_default_gateway empty", [&] { return c.cl_set_default_gateway(""); }, -90},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.call(), k.result);
    }
    EXPECT_EQ(c.pictureStatus().frameWidth.load(), 0) << "a refused size code is not kept";
    // Nothing went out: a nop afterwards is the only request.
    EXPECT_EQ(c.cl_nop(), 0);
    ASSERT_TRUE(sim->waitForRequests(1, 2s));
    // The log was empty before the cases ran, so had a refused call sent something, there would be
    // more than this one entry with command 0.
    const auto entries = log();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().command, 0);
}

// Uses the plain fixture because CommandSetTest connects in SetUp. The simulator runs but the
// channel is never connected, so an empty log means that nothing was sent, not that nobody was
// listening.
TEST_F(CameraTest, EveryWrapperNeedsAnOpenChannel)
{
    startCamera();
    CameraCommands& c = makeCamera();
    std::string text;
    std::int16_t i16 = 0;
    std::uint16_t u16 = 0;
    std::array<std::uint16_t, 18> table{};
    std::array<std::uint16_t, 7> lens7{};
    std::array<std::uint16_t, 6> lens6{};
    Bytes ex(200);
    lumo::DhcpFields dhcp;
    // The arguments are all valid ones: full-size tables, a known size code and well-formed
    // addresses. The -200 can then only come from the channel check and not from an argument
    // check.
    const std::function<int()> calls[] = {
        [&] { return c.cl_nop(); },
        [&] { return c.cl_get_version(); },
        [&] { return c.cl_clear_start_flag(); },
        [&] { return c.cl_get_mac_address(&text); },
        [&] { return c.cl_get_camera_id(&text); },
        [&] { return c.cl_set_camera_id("id"); },
        [&] { return c.cl_get_motor_pos(0, &i16); },
        [&] { return c.cl_get_motor_tbl(table); },
        [&] { return c.cl_set_motor_tbl(table); },
        [&] { return c.cl_move_motor_tbl(0); },
        [&] { return c.cl_move_motor_pos(0, 0, 0); },
        [&] { return c.cl_get_exmotor_tbl(ex); },
        [&] { return c.cl_set_exmotor_tbl(ex); },
        [&] { return c.get_zfi(lens7); },
        [&] { return c.set_zfi(lens6); },
        [&] { return c.cl_set_camera_info(7, 1); },
        [&] { return c.cl_get_camera_info(7); },
        [&] { return c.cl_set_ccd_default(); },
        [&] { return c.cl_set_jpeg_mode(3, 0); },
        [&] { return c.cl_set_frame_size(1); },
        [&] { return c.cl_set_scale_factor(30); },
        [&] { return c.cl_get_scale_factor(); },
        [&] { return c.cl_get_capt_speed(&i16); },
        [&] { return c.cl_get_capt_size(&i16, &i16); },
        [&] { return c.cl_get_mpeg4_param(&u16, &u16); },
        [&] { return c.cl_keep_rtsp_session("1"); },
        [&] { return c.cl_get_user_passwd_enable(); },
        [&] { return c.cl_get_passwd_enable(); },
        [&] { return c.cl_get_super_passwd_enable(); },
        [&] { return c.cl_set_passwd_disable_user("a"); },
        [&] { return c.cl_set_passwd_disable("a"); },
        [&] { return c.cl_set_super_passwd_disable("a"); },
        [&] { return c.cl_check_user_passwd("a"); },
        [&] { return c.cl_check_passwd("a"); },
        [&] { return c.cl_check_admin_passwd("a"); },
        [&] { return c.cl_set_passwd_user("a", "b"); },
        [&] { return c.cl_set_passwd("a", "b"); },
        [&] { return c.cl_set_super_passwd("a", "b"); },
        [&] { return c.cl_set_ip_address("10.0.0.1"); },
        [&] { return c.cl_set_subnet_mask("255.0.0.0"); },
        [&] { return c.cl_set_default_gateway("10.0.0.254"); },
        [&] { return c.cl_get_subnet_mask(&text); },
        [&] { return c.cl_get_default_gateway(&text); },
        [&] { return c.cl_get_IP_address(&text); },
        [&] { return c.cl_set_DHCP(0); },
        [&] { return c.cl_get_DHCP(&dhcp); },
    };
    const lumo::PasswordField before = c.passwordBytes();
    // The number in the failure message is the position in the list above, counted from 0.
    for (std::size_t i = 0; i < std::size(calls); ++i)
        EXPECT_EQ(calls[i](), -200) << "wrapper #" << i;
    // The list includes the check and change commands, which store a password on an open channel
    // even when the camera says no. The channel check therefore has to come before the storing.
    EXPECT_EQ(c.passwordBytes(), before) << "a closed channel changes no password";
    // cl_set_scale_factor(30) and cl_get_scale_factor() are both in the list and both keep a
    // quality on an open channel. Here it must still be at its starting value.
    EXPECT_EQ(c.pictureStatus().quality.load(), -1);
    EXPECT_TRUE(log().empty());
}

}  // namespace
}  // namespace camtest
