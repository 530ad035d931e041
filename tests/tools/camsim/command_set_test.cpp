// One row per command of the camera's command set (and the refusals and bad
// values each one knows): hand-written request bytes, the exact reply bytes
// and the state change, against a camera whose start flag is cleared.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>
#include <set>
#include <string>

#include "camsim_test_support.h"
#include "tools/camsim/commands.h"

namespace camsimtest {
namespace {

using camsim::CameraState;

// Drives the camera simulator through its command set, one request per row. commandRows() builds
// the table, and two tests use it: the parameterized one runs setup on the state, sends request,
// compares the reply byte for byte and hands the resulting state to check, while the table test
// compares the requests with the command table's codes and lengths. Both hex strings start with
// the sequence number 0x1234, low byte first; a request goes on with the command code, a reply
// with a flag word. Fields left off a row keep the no-op functions given here.
struct Row {
    std::string name;
    std::string request;
    std::string reply;
    std::function<void(CameraState&)> setup = [](CameraState&) {};
    std::function<void(const CameraState&)> check = [](const CameraState&) {};
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Row's namespace.
// Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// "00 01 02 ..." for `count` bytes.
std::string ramp(int count)
{
    // Every byte brings its own leading space, so the result can be appended straight to other hex
    // text. The count must not go above 256: pair holds a space, two digits and the terminator,
    // and a third digit would be cut off.
    std::string text;
    for (int i = 0; i < count; ++i) {
        char pair[4];
        std::snprintf(pair, sizeof pair, " %02x", i);
        text += pair;
    }
    return text;
}

// The eight password bytes that follow the command code in most requests, here all zero. The
// spaces at both ends let it stand between two pieces of hex text without joining their digits.
const std::string kPw = " 00 00 00 00 00 00 00 00 ";

// " 00" `count` times.
std::string zeros(int count)
{
    // As in ramp(), the space comes before each byte and none after the last, so a literal that
    // follows zeros() has to begin with a space of its own.
    std::string text;
    for (int i = 0; i < count; ++i)
        text += " 00";
    return text;
}

// Header plus a zero result word at offset 4, the plain success answer of commands that return no
// data.
const std::string kOk = "34 12 00 00 00 00";

std::vector<Row> commandRows()
{
    // The table is built anew on each call, so the two tests that use it share no row objects.
    std::vector<Row> rows;
    auto add = [&rows](Row row) { rows.push_back(std::move(row)); };

    // Device and identity.
    add({"nop", "34 12 00 00", "34 12 00 00 00 00"});
    // The values start right after the header, at offset 4, where other commands have their result
    // word: 0x0c is 12, 0x14 is 20 and 0x6e is 110.
    add({"get_version", "34 12 01 00", "34 12 00 00 0c 00 14 00 6e 00"});
    add({"get_mac_address", "34 12 02 00", "34 12 00 00 02 00 5e 10 00 01"});
    // The reply carries the text "camsim" at offset 4, filled up with zeros to eight bytes.
    add({"get_camera_id", "34 12 04 00", "34 12 00 00 63 61 6d 73 69 6d 00 00"});
    add({"set_camera_id", "34 12 b1 00" + kPw + "41 42 43 44 45 00 00 00", "34 12 00 00 00 00",
         {},
         [](const CameraState& s) {
             EXPECT_EQ(s.cameraId, (std::array<std::uint8_t, 8>{'A', 'B', 'C', 'D', 'E', 0, 0, 0}));
         }});
    // The flag word of this very reply is already zero although setup raised the flag, so the
    // clearing shows in the command's own answer and not just in the next one.
    add({"clear_start_flag", "34 12 b0 00" + kPw, "34 12 00 00 00 00",
         [](CameraState& s) { s.startFlag = true; },
         [](const CameraState& s) { EXPECT_FALSE(s.startFlag); }});

    // Motor and lens.
    add({"get_motor_pos", "34 12 21 00" + kPw + "01 00", "34 12 00 00 00 00 01 00 ec ff",
         [](CameraState& s) { s.pan = -3; s.tilt = -20; }});
    // The word after the password picks the axis, 0 for pan and 1 for tilt. The reply repeats it
    // at offset 6 and then gives the position as a signed word: -3 is fd ff, and the row above
    // gets -20 as ec ff.
    add({"get_motor_pos_pan", "34 12 21 00" + kPw + "00 00", "34 12 00 00 00 00 00 00 fd ff",
         [](CameraState& s) { s.pan = -3; s.tilt = -20; }});
    // An axis other than 0 or 1 gets result 1, and the reply ends there, without the axis and
    // position words.
    add({"get_motor_pos_bad_axis", "34 12 21 00" + kPw + "02 00", "34 12 00 00 01 00"});
    // The table holds 18 words in three runs of six, but travels as six records of four words.
    // Record i is made of entries i, i + 6 and i + 12 and a zero word, so record 0 reads 100, 106,
    // 112, 0 (64, 6a, 70, 00).
    add({"get_motor_tbl", "34 12 22 00" + kPw,
         "34 12 00 00 00 00"
         " 64 00 6a 00 70 00 00 00  65 00 6b 00 71 00 00 00  66 00 6c 00 72 00 00 00"
         " 67 00 6d 00 73 00 00 00  68 00 6e 00 74 00 00 00  69 00 6f 00 75 00 00 00",
         [](CameraState& s) {
             // A different value in each entry makes a swapped row or column visible in the reply.
             for (std::size_t i = 0; i < s.motorTable.size(); ++i)
                 s.motorTable[i] = static_cast<std::uint16_t>(100 + i);
         }});
    // The same record layout in the other direction: the setter has to spread each record over the
    // three runs again and ignore the fourth word.
    add({"set_motor_tbl",
         "34 12 23 00" + kPw +
             " 64 00 6a 00 70 00 00 00  65 00 6b 00 71 00 00 00  66 00 6c 00 72 00 00 00"
             " 67 00 6d 00 73 00 00 00  68 00 6e 00 74 00 00 00  69 00 6f 00 75 00 00 00",
         "34 12 00 00 00 00", {},
         [](const CameraState& s) {
             for (std::size_t i = 0; i < s.motorTable.size(); ++i)
                 EXPECT_EQ(s.motorTable[i], 100 + i) << i;
         }});
    // Index 2 takes pan from entry 2 and tilt from entry 2 + 6 = 8. Entries are stored unsigned
    // but read as signed positions, so 0xfffb moves tilt to -5.
    add({"move_motor_tbl", "34 12 24 00" + kPw + "02 00 00 00", "34 12 00 00 00 00",
         [](CameraState& s) { s.motorTable[2] = 10; s.motorTable[8] = 0xfffb; },
         [](const CameraState& s) {
             EXPECT_EQ(s.pan, 10);
             EXPECT_EQ(s.tilt, -5);
             EXPECT_EQ(s.lastTableIndex, 2);
         }});
    // The plain table has records 0 to 5, so 6 is the first index past it. The refusal must leave
    // lastTableIndex at its starting value of -1.
    add({"move_motor_tbl_index_6_on_type_20", "34 12 24 00" + kPw + "06 00 00 00",
         "34 12 00 00 01 00", {}, [](const CameraState& s) { EXPECT_EQ(s.lastTableIndex, -1); }});
    // With camera type 3 the index goes into the extended table, whose records are 20 bytes long:
    // record 9 starts at byte 9 * 20 = 180. Pan and tilt are its first two words, low byte first,
    // so 0a 01 is 266 and fe ff is -2.
    add({"move_motor_tbl_extended_on_type_3", "34 12 24 00" + kPw + "09 00 00 00",
         "34 12 00 00 00 00",
         [](CameraState& s) {
             s.identity.cameraType = 3;
             s.exMotorTable[180] = 0x0a;  // record 9: pan 266, tilt -2
             s.exMotorTable[181] = 0x01;
             s.exMotorTable[182] = 0xfe;
             s.exMotorTable[183] = 0xff;
         },
         [](const CameraState& s) {
             EXPECT_EQ(s.pan, 266);
             EXPECT_EQ(s.tilt, -2);
             EXPECT_EQ(s.lastTableIndex, 9);
         }});
    // Three words: pan 0x00de = 222, tilt 0xfeb3 = -333 as a signed word, and the speed.
    add({"move_motor_pos", "34 12 25 00" + kPw + "de 00 b3 fe 02 00", "34 12 00 00 00 00", {},
         [](const CameraState& s) {
             EXPECT_EQ(s.pan, 222);
             EXPECT_EQ(s.tilt, -333);
             EXPECT_EQ(s.lastMoveSpeed, 2);
         }});
    // The pan asked for is 0x020b = 523. An out-of-range position is refused with result 1 and not
    // clamped, so pan has to stay at 0.
    add({"move_motor_pos_beyond_limit", "34 12 25 00" + kPw + "0b 02 00 00 00 00",
         "34 12 00 00 01 00", {}, [](const CameraState& s) { EXPECT_EQ(s.pan, 0); }});
    // The extended table travels as its 200 raw bytes, with no regrouping like that of the plain
    // table. Filling entry i with i gives the same bytes as ramp(200), and 199 still fits in one
    // byte.
    add({"get_exmotor_tbl", "34 12 26 00" + kPw, "34 12 00 00 00 00" + ramp(200),
         [](CameraState& s) {
             for (std::size_t i = 0; i < s.exMotorTable.size(); ++i)
                 s.exMotorTable[i] = static_cast<std::uint8_t>(i);
         }});
    add({"set_exmotor_tbl", "34 12 27 00" + kPw + ramp(200), "34 12 00 00 00 00", {},
         [](const CameraState& s) {
             for (std::size_t i = 0; i < s.exMotorTable.size(); ++i)
                 EXPECT_EQ(s.exMotorTable[i], i) << i;
         }});
    // Seven lens words follow from offset 8, after the result word and one more zero word. They
    // show the starting state 0, 6, 0, 128, 0, 128, 128.
    add({"get_zfi", "34 12 30 02" + kPw,
         "34 12 00 00 00 00 00 00  00 00 06 00 00 00 80 00 00 00 80 00 80 00"});
    // The request has six words but the state has seven, because the last value has two places.
    // With the fifth word 1 the value 50 goes into lens[6], and lens[5] keeps its 128. The reply
    // repeats the six request words from offset 8.
    add({"set_zfi", "34 12 31 02" + kPw + "01 00 78 00 01 00 c8 00 01 00 32 00",
         "34 12 00 00 00 00 00 00 01 00 78 00 01 00 c8 00 01 00 32 00", {},
         [](const CameraState& s) {
             EXPECT_EQ(s.lens, (std::array<std::uint16_t, 7>{1, 120, 1, 200, 1, 128, 50}));
         }});
    // With the fifth word 0 the last value, 0x40 = 64, goes into lens[5] instead, and this time
    // lens[6] keeps 128.
    add({"set_zfi_auto_iris", "34 12 31 02" + kPw + "00 00 06 00 00 00 10 00 00 00 40 00",
         "34 12 00 00 00 00 00 00 00 00 06 00 00 00 10 00 00 00 40 00", {},
         [](const CameraState& s) {
             EXPECT_EQ(s.lens, (std::array<std::uint16_t, 7>{0, 6, 0, 16, 0, 64, 128}));
         }});

    // Picture.
    add({"set_camera_info_upside_down", "34 12 31 00" + kPw + "07 00 01 00", "34 12 00 00 00 00",
         {}, [](const CameraState& s) { EXPECT_EQ(s.cameraInfo[camsim::kUpsideDownItem], 1); }});
    // Item 0x1f = 31 is refused with result 1, both here and in the matching get row below.
    add({"set_camera_info_item_31", "34 12 31 00" + kPw + "1f 00 01 00", "34 12 00 00 01 00"});
    // The reply repeats the item number at offset 6 and gives the value as a signed word after it,
    // -2 as fe ff.
    add({"get_camera_info", "34 12 41 00" + kPw + "0c 00", "34 12 00 00 00 00 0c 00 fe ff",
         [](CameraState& s) { s.cameraInfo[12] = -2; }});
    add({"get_camera_info_item_31", "34 12 41 00" + kPw + "1f 00", "34 12 00 00 01 00"});
    // The items are restored from cameraInfoDefaults and not simply zeroed: item 3 goes from 9 to
    // its default 4, while item 7 goes back to 0 because setup gave it no other default.
    add({"set_ccd_default", "34 12 32 00" + kPw, "34 12 00 00 00 00",
         [](CameraState& s) {
             s.cameraInfo[3] = 9;
             s.cameraInfo[7] = 1;
             s.cameraInfoDefaults[3] = 4;
         },
         [](const CameraState& s) {
             EXPECT_EQ(s.cameraInfo[3], 4);
             EXPECT_EQ(s.cameraInfo[7], 0);
         }});
    add({"set_jpeg_mode", "34 12 70 00" + kPw + "03 00 09 00", "34 12 00 00 00 00", {},
         [](const CameraState& s) {
             EXPECT_EQ(s.jpegMode, 3);
             EXPECT_EQ(s.frameRateCode, 9);
         }});
    // The mode alone would be accepted, as the row above shows, but rate 0x1e = 30 is not. The
    // whole command is refused, so a jpegMode still at 0 proves that nothing is stored before both
    // values are checked.
    add({"set_jpeg_mode_rate_30", "34 12 70 00" + kPw + "03 00 1e 00", "34 12 00 00 01 00", {},
         [](const CameraState& s) { EXPECT_EQ(s.jpegMode, 0); }});
    // This command's own answer is at offset 8, where 1 means accepted; the result word at offset
    // 4 is 0 in either case. The sizes are 0x0280 = 640 and 0x01e0 = 480.
    add({"set_frame_size", "34 12 71 00" + kPw + "80 02 e0 01", "34 12 00 00 00 00 00 00 01 00",
         {}, [](const CameraState& s) { EXPECT_EQ(s.frameSize, (camsim::FrameSize{640, 480})); }});
    // 0x012c by 0x00f0 is 300 x 240, which is not taken. Only the 0 at offset 8 tells so, and the
    // size stays at 320 x 240.
    add({"set_frame_size_unknown", "34 12 71 00" + kPw + "2c 01 f0 00",
         "34 12 00 00 00 00 00 00 00 00", {},
         [](const CameraState& s) { EXPECT_EQ(s.frameSize, (camsim::FrameSize{320, 240})); }});
    // The answer is at offset 6 here, again 1 for accepted and 0 for not.
    add({"set_scale_factor", "34 12 74 00" + kPw + "16 00", "34 12 00 00 00 00 01 00", {},
         [](const CameraState& s) { EXPECT_EQ(s.scaleFactor, 22); }});
    // A factor of zero is turned down and the starting factor 34 (0x22) stays, the value
    // get_scale_factor reports below.
    add({"set_scale_factor_zero", "34 12 74 00" + kPw + "00 00", "34 12 00 00 00 00 00 00", {},
         [](const CameraState& s) { EXPECT_EQ(s.scaleFactor, 34); }});
    add({"get_scale_factor", "34 12 75 00" + kPw, "34 12 00 00 00 00 22 00"});
    add({"get_capt_speed", "34 12 76 00" + kPw, "34 12 00 00 00 00 0e 00",
         [](CameraState& s) { s.frameRateCode = 14; }});
    add({"get_capt_size", "34 12 77 00" + kPw, "34 12 00 00 00 00 40 01 f0 00"});
    // With nativeCaptureWidths set, the size reported differs from the size stored: 160 x 120 is
    // answered as 0xb0 x 0x70, that is 176 x 112.
    add({"get_capt_size_native", "34 12 77 00" + kPw, "34 12 00 00 00 00 b0 00 70 00",
         [](CameraState& s) {
             s.nativeCaptureWidths = true;
             s.frameSize = {160, 120};
         }});

    // Passwords (one row per command; the full cycles are in password_test).
    auto admin = [](CameraState& s) { s.passwords[1] = {true, camsim::makePassword("adm")}; };
    // The password slots are 0 for user, 1 for admin and 2 for super. Each helper enables just one
    // of them, so a command that looks in the wrong slot gives a wrong answer.
    auto super = [](CameraState& s) { s.passwords[2] = {true, camsim::makePassword("sup")}; };
    auto user = [](CameraState& s) { s.passwords[0] = {true, camsim::makePassword("usr")}; };
    // The three passwords as they travel: ASCII bytes filled up with zeros to eight, with spaces
    // at both ends as in kPw.
    const std::string adm = " 61 64 6d 00 00 00 00 00 ";
    const std::string sup = " 73 75 70 00 00 00 00 00 ";
    const std::string usr = " 75 73 72 00 00 00 00 00 ";
    add({"get_passwd_enable", "34 12 90 00", "34 12 00 00 01 00", admin});
    // Only the admin slot is enabled, so the super query has to answer 0. The answer is in the
    // word at offset 4, and these queries carry no password field.
    add({"get_super_passwd_enable", "34 12 96 00", "34 12 00 00 00 00", admin});
    add({"get_user_passwd_enable", "34 12 99 00", "34 12 00 00 01 00", user});
    add({"set_passwd_disable", "34 12 91 00" + adm, "34 12 00 00 00 00", admin,
         [](const CameraState& s) { EXPECT_FALSE(s.passwords[1].enabled); }});
    // The admin password does not open the super slot: result 1, and the slot stays enabled.
    add({"set_super_passwd_disable", "34 12 97 00" + adm, "34 12 00 00 01 00", super,
         [](const CameraState& s) { EXPECT_TRUE(s.passwords[2].enabled); }});
    add({"set_passwd_disable_user", "34 12 9a 00" + usr, "34 12 00 00 00 00", user,
         [](const CameraState& s) { EXPECT_FALSE(s.passwords[0].enabled); }});
    add({"check_passwd", "34 12 92 00" + sup, "34 12 00 00 01 00", admin});
    // Only slot 2 is set, and its password is accepted.
    add({"check_admin_passwd", "34 12 95 00" + sup, "34 12 00 00 00 00", super});
    add({"check_user_passwd", "34 12 98 00" + usr, "34 12 00 00 00 00", user});
    // The old password comes first and the new one after it.
    add({"set_passwd", "34 12 93 00" + adm + sup, "34 12 00 00 00 00", admin,
         [](const CameraState& s) { EXPECT_EQ(s.passwords[1].password, camsim::makePassword("sup")); }});
    // Slot 2 holds no password yet, so an all-zero old password is accepted. Setting one also
    // enables the slot.
    add({"set_super_passwd", "34 12 a0 00" + kPw + sup, "34 12 00 00 00 00", {},
         [](const CameraState& s) {
             EXPECT_TRUE(s.passwords[2].enabled);
             EXPECT_EQ(s.passwords[2].password, camsim::makePassword("sup"));
         }});
    // The old password given is not the one in the user slot, so the change is refused and the
    // stored password must survive.
    add({"set_passwd_user", "34 12 9b 00" + adm + sup, "34 12 00 00 01 00", user,
         [](const CameraState& s) { EXPECT_EQ(s.passwords[0].password, camsim::makePassword("usr")); }});

    // Network.
    add({"set_ip_address", "34 12 a1 00" + kPw + "0a 01 02 03", "34 12 00 00 00 00", {},
         [](const CameraState& s) { EXPECT_EQ(s.ipAddress, (camsim::IPv4{10, 1, 2, 3})); }});
    // Addresses and masks travel in their written order, first part first, unlike the words, which
    // go low byte first.
    add({"get_subnet_mask", "34 12 a2 00" + kPw, "34 12 00 00 00 00 ff ff ff 00"});
    add({"set_subnet_mask", "34 12 a3 00" + kPw + "ff ff 00 00", "34 12 00 00 00 00", {},
         [](const CameraState& s) { EXPECT_EQ(s.subnetMask, (camsim::IPv4{255, 255, 0, 0})); }});
    add({"get_default_gateway", "34 12 a4 00" + kPw, "34 12 00 00 00 00 c0 a8 00 01"});
    add({"set_default_gateway", "34 12 a5 00" + kPw + "0a 00 00 01", "34 12 00 00 00 00", {},
         [](const CameraState& s) { EXPECT_EQ(s.defaultGateway, (camsim::IPv4{10, 0, 0, 1})); }});
    // The address comes first, at offset 4, and the result word moves behind it to offset 8, the
    // reverse of the mask and gateway replies.
    add({"get_ip_address", "34 12 a6 00" + kPw, "34 12 00 00 c0 a8 00 0a 00 00"});
    add({"set_dhcp", "34 12 a7 00" + kPw + "01 00 00 00", "34 12 00 00 00 00", {},
         [](const CameraState& s) { EXPECT_EQ(s.dhcpEnabled, 1); }});
    // A value outside the known modes gets result 2, not the 1 of a refusal, and the setting stays
    // at 0.
    add({"set_dhcp_mode_5", "34 12 a7 00" + kPw + "05 00 00 00", "34 12 00 00 02 00", {},
         [](const CameraState& s) { EXPECT_EQ(s.dhcpEnabled, 0); }});
    // From offset 6 the reply holds the mode, the status, the address, four zero bytes and the two
    // lease times. The times are 32-bit values sent low byte first, so 0x01020304 appears as 04 03
    // 02 01.
    add({"get_dhcp", "34 12 a8 00" + kPw + "00 00 00 00",
         "34 12 00 00 00 00 01 00 02 00 0a 00 00 05 00 00 00 00 04 03 02 01 0d 0c 0b 0a",
         [](CameraState& s) {
             s.dhcpEnabled = 1;
             s.dhcpStatus = 2;
             s.dhcpAddress = {10, 0, 0, 5};
             s.leaseObtained = 0x01020304;
             s.leaseExpires = 0x0a0b0c0d;
         }});
    add({"get_http_port", "34 12 01 04", "34 12 00 00 90 1f",
         [](CameraState& s) { s.httpPort = 8080; }});
    add({"get_image_mode", "34 12 79 00" + kPw, "34 12 00 00 00 00 01 00",
         [](CameraState& s) { s.imageMode = 1; }});
    add({"set_image_mode", "34 12 7a 00" + kPw + "01 00", "34 12 00 00 00 00",
         {}, [](const CameraState& s) { EXPECT_EQ(s.imageMode, 1); }});
    // The second word is the bitrate, 0x0400 = 1024; the four bytes after it are zero here.
    add({"set_mpeg4_param", "34 12 7b 00" + kPw + "02 00 00 04 00 00 00 00", "34 12 00 00 00 00",
         {}, [](const CameraState& s) {
             EXPECT_EQ(s.mpeg4FramerateMode, 2);
             EXPECT_EQ(s.mpeg4Bitrate, 1024);
         }});
    // A zero word comes before the values, so the mode is at offset 8 and the bitrate, 0x0200 =
    // 512, at offset 10.
    add({"get_mpeg4_param", "34 12 7c 00" + kPw + "00 00 00 00", "34 12 00 00 00 00 00 00 01 00 00 02",
         [](CameraState& s) {
             s.mpeg4FramerateMode = 1;
             s.mpeg4Bitrate = 512;
         }});
    // The mode is at offset 6, the group address at 8 and the port, 0x1388 = 5000, at 16. One
    // single byte follows, which makes the reply 19 bytes long.
    add({"get_multicast_mode", "34 12 71 02" + kPw,
         "34 12 00 00 00 00 01 00 ef ff 00 01 00 00 00 00 88 13 00",
         [](CameraState& s) { s.multicastMode = 1; }});
    // Frame download: the direct reply only (status 1: a frame follows;
    // resend of a frame the camera does not hold: 0 at offset 8).
    add({"get_comp_data", "34 12 80 00" + kPw + "07 00", "34 12 00 00 00 00 01 00"});
    add({"get_comp_data2", "34 12 81 00" + kPw + "07 00", "34 12 00 00 00 00 01 00",
         [](CameraState& s) { s.identity.cameraType = 20; }});
    add({"resend_page_gone", "34 12 f0 00" + kPw + "07 00 01 00", "34 12 00 00 00 00 00 00 00 00"});
    add({"block_data", "34 12 fe 00" + kPw + "07 00", "34 12 00 00 00 00"});
    // Camera-side recording, clock and block-download openings.
    add({"start_local_rec", "34 12 c0 00" + kPw + zeros(8), kOk, {},
         [](const CameraState& s) { EXPECT_TRUE(s.localRecording); }});
    // Stopping when no recording runs is answered with result 1.
    add({"stop_local_rec_not_recording", "34 12 c1 00" + kPw + zeros(8), "34 12 00 00 01 00"});
    // The result word is part of the zeros here, as in the other rows whose expected reply is a
    // bare header plus zeros().
    add({"get_local_rec_status", "34 12 c2 00" + kPw + zeros(8), "34 12 00 00" + zeros(50)});
    // The number of files on the card, 2, is at offset 8, after a status of 1 at offset 6.
    add({"get_local_rec_file_list", "34 12 c3 00" + kPw + "ee ee 00 00 00 00 00 00",
         "34 12 00 00 00 00 01 00 02 00 00 00", [](CameraState& s) { s.cardFiles.resize(2); }});
    // The file name fills 32 bytes after the password, here "a" and 31 zeros. A match gives status
    // 1 at offset 6 and the size at offset 8 as a 32-bit value: 256 is 00 01 00 00.
    add({"get_local_recfile", "34 12 c4 00" + kPw + "61" + zeros(31) + " 01 00 00 00 00 00 00 00 ff ff 01 00 01 00" +
                                  zeros(6),
         "34 12 00 00 00 00 01 00 00 01 00 00", [](CameraState& s) {
             CameraState::CardFile f;
             f.name[0] = 'a';
             f.size = 256;
             s.cardFiles.push_back(f);
         }});
    // The card is empty, so the file is not found. The 2 that says so is at offset 6 and the
    // result word stays 0, whereas the delete command below puts its 2 in the result word itself.
    add({"get_local_recfile_missing", "34 12 c4 00" + kPw + "62" + zeros(31) + " 01 00 00 00 00 00 00 00 ff ff 01 00 01 00" +
                                          zeros(6),
         "34 12 00 00 00 00 02 00"});
    add({"del_local_recfile_missing", "34 12 c5 00" + kPw + "61" + zeros(31) + zeros(8), "34 12 00 00 02 00"});
    add({"del_local_recfile_all", "34 12 c6 00" + kPw + zeros(8), kOk, [](CameraState& s) { s.cardFiles.resize(3); },
         [](const CameraState& s) { EXPECT_TRUE(s.cardFiles.empty()); }});
    add({"set_local_rec_info", "34 12 c7 00" + kPw + "05" + zeros(211), kOk, {},
         [](const CameraState& s) { EXPECT_EQ(s.localRecInfo[0], 5); }});
    add({"get_local_rec_info", "34 12 c8 00" + kPw + zeros(8), "34 12 00 00" + zeros(208)});
    add({"set_current_datetime", "34 12 e0 00" + kPw + "07" + zeros(31), kOk, {},
         [](const CameraState& s) { EXPECT_EQ(s.clock[0], 7); }});
    add({"get_current_datetime", "34 12 e1 00" + kPw + zeros(8), "34 12 00 00" + zeros(28)});
    add({"get_cf_info", "34 12 e2 00" + kPw + zeros(8), "34 12 00 00 00 00 01 00" + zeros(584)});
    add({"get_refer_image", "34 12 82 00" + kPw + "dd dd", "34 12 00 00 00 00 01 00"});
    // The multicast picture stream: off without multicast mode; flag 1
    // starts the sending and names the group.
    add({"get_comp_data_multicast_mode_off", "34 12 83 00" + kPw + "01 00", "34 12 00 00 00 00", {},
         [](const CameraState& s) { EXPECT_FALSE(s.multicastSending); }});
    // Here the word at offset 4 is 1 when the sending starts, and 0 when multicast mode is off as
    // in the row above, so it cannot be read as an error code. The group follows at offset 8 and
    // the port at 16.
    add({"get_comp_data_multicast_start", "34 12 83 00" + kPw + "01 00",
         "34 12 00 00 01 00 00 00 ef ff 00 01 00 00 00 00 88 13", [](CameraState& s) { s.multicastMode = 1; },
         [](const CameraState& s) { EXPECT_TRUE(s.multicastSending); }});

    // Motion detection.
    add({"set_motion_detect_info", "34 12 d0 00" + kPw + "01 00 02 00 03 00 04 00" + zeros(8), kOk, {},
         [](const CameraState& s) { EXPECT_EQ(s.motionInfo, (std::array<std::uint16_t, 4>{1, 2, 3, 4})); }});
    add({"get_motion_detect_info", "34 12 d1 00" + kPw + zeros(8), "34 12 00 00" + zeros(12)});
    // Eight bytes come between the password and the 40-byte mask, so the ff has to land in mask
    // byte 0.
    add({"set_area_info", "34 12 d2 00" + kPw + zeros(8) + " ff" + zeros(39), kOk, {},
         [](const CameraState& s) { EXPECT_EQ(s.areaMask[0], 0xff); }});
    add({"get_area_info", "34 12 d3 00" + kPw + zeros(8), "34 12 00 00" + zeros(48)});
    add({"set_area_detail_info", "34 12 d4 00" + kPw + zeros(4) + " 01 02 03" + zeros(5), kOk, {},
         [](const CameraState& s) { EXPECT_EQ(s.areaDetail, (std::array<std::uint8_t, 3>{1, 2, 3})); }});
    add({"get_area_detail_info", "34 12 d5 00" + kPw + zeros(8), "34 12 00 00" + zeros(11)});
    add({"update_motion_detect_base", "34 12 d6 00" + kPw + zeros(8), kOk});
    add({"set_motion_detect_action", "34 12 10 09" + kPw + "01 00 02 00 03 00" + zeros(6), kOk});
    add({"get_motion_detect_action", "34 12 11 09" + kPw, "34 12 00 00" + zeros(8)});

    // Alarms.
    add({"alarm_register", "34 12 00 09" + kPw + "70 17", kOk, {},
         [](const CameraState& s) { EXPECT_EQ(s.alarmPorts, std::vector<std::uint16_t>{6000}); }});
    // A count of 0x0b = 11 is a bad value and gets result 2.
    add({"alarm_set_count_11", "34 12 01 09" + kPw + "01 00 0b 00", "34 12 00 00 02 00"});
    add({"alarm_set_init", "34 12 02 09" + kPw + zeros(36), kOk});
    add({"alarm_get_init", "34 12 03 09" + kPw, "34 12 00 00" + zeros(38)});
    // A receiver count of 1 at offset 6 is followed by the address in written order and the port,
    // 0x1b58 = 7000, low byte first.
    add({"alarm_get_list", "34 12 04 09" + kPw, "34 12 00 00 00 00 01 00 7f 00 00 01 58 1b" + zeros(6),
         [](CameraState& s) { s.alarmReceivers = {{{127, 0, 0, 1}, 7000}}; }});
    // The request names only a port, 0x1770 = 6000, and nothing is registered for it, hence result
    // 2.
    add({"alarm_deregister_unknown", "34 12 05 09" + kPw + "70 17", "34 12 00 00 02 00"});
    // This form carries the address as well as the port, and both equal the entry that setup made.
    add({"alarm_deregister_indirect", "34 12 06 09" + kPw + "7f 00 00 01 58 1b", kOk,
         [](CameraState& s) { s.alarmReceivers = {{{127, 0, 0, 1}, 7000}}; },
         [](const CameraState& s) { EXPECT_TRUE(s.alarmReceivers.empty()); }});
    add({"alarm_out_on", "34 12 91 09" + kPw, kOk, {}, [](const CameraState& s) { EXPECT_TRUE(s.alarmOutput); }});
    add({"alarm_out_off", "34 12 92 09" + kPw, kOk, [](CameraState& s) { s.alarmOutput = true; },
         [](const CameraState& s) { EXPECT_FALSE(s.alarmOutput); }});

    // Serial ports.
    add({"set_port_config", "34 12 ef 00" + kPw + "01 00 03 00 60 00 08 00 01 00 00 00 02 00 05 00" + zeros(4),
         "34 12 00 00 00 00 00 00 00 00", {},
         [](const CameraState& s) {
             EXPECT_EQ(s.serialPorts[1].deviceType, 3);
             EXPECT_EQ(s.serialPorts[1].speed, 0x60);
             EXPECT_EQ(s.serialPorts[1].settings, (std::array<std::uint16_t, 5>{8, 1, 0, 2, 5}));
         }});
    add({"get_port_config", "34 12 ed 00" + kPw + "02 00" + zeros(6),
         "34 12 00 00 00 00 00 00 00 00 00 00 60 00" + zeros(10)});
    // The order differs from set_port_config: the mode comes first and the port second, so 02 00
    // 01 00 sets port 1 to mode 2.
    add({"set_port_mode", "34 12 eb 00" + kPw + "02 00 01 00 03 00" + zeros(6), kOk, {},
         [](const CameraState& s) { EXPECT_EQ(s.serialPorts[1].mode, 2); }});
    add({"get_port_mode", "34 12 ec 00" + kPw + "01 00" + zeros(6), "34 12 00 00" + zeros(6)});
    add({"pass_through_cmd", "34 12 ee 00" + kPw + "01 01 01 00 00 00 00 00", "34 12 00 00" + zeros(8)});

    // Servers, multicast mode setting, reset.
    add({"ftp_init", "34 12 50 02" + kPw + "01 00 15 00" + zeros(172), kOk, {},
         [](const CameraState& s) { EXPECT_EQ(s.ftpEnable, 1); }});
    add({"ftp_get_init", "34 12 51 02" + kPw + zeros(4), "34 12 00 00 00 00 15 00" + zeros(168)});
    add({"set_ftp_server_enable", "34 12 52 02" + kPw + "01 00 00 00", kOk});
    add({"get_ftp_server_enable", "34 12 53 02" + kPw + zeros(4), "34 12 00 00 00 00 00 00"});
    add({"set_http_port", "34 12 00 04" + kPw + "90 1f", kOk, {},
         [](const CameraState& s) { EXPECT_EQ(s.httpPort, 8080); }});
    add({"set_http_default_page", "34 12 02 04" + kPw + zeros(36), kOk});
    // The page name starts at offset 4 as ASCII text, "index.html" plus 22 zeros to fill 32 bytes,
    // and a zero word follows it.
    add({"get_http_default_page", "34 12 03 04" + kPw + zeros(4),
         "34 12 00 00 69 6e 64 65 78 2e 68 74 6d 6c" + zeros(22) + " 00 00"});
    add({"set_http_general_setting", "34 12 04 04" + kPw + "02 00 09 00", kOk});
    add({"get_http_general_setting_bad_item", "34 12 05 04" + kPw + "05 00 00 00", "34 12 00 00 02 00"});
    // The port is 0x138c = 5004, and the word after it, 0x10 = 16, is the time to live.
    add({"set_multicast_mode", "34 12 70 02" + kPw + "00 00 01 00 ef 00 00 01 02 00 03 00 8c 13 10 00", kOk, {},
         [](const CameraState& s) {
             EXPECT_EQ(s.multicastPort, 5004);
             EXPECT_EQ(s.multicastTtl, 16);
         }});
    add({"reset_camera", "34 12 b2 00" + kPw, kOk, {}, [](const CameraState& s) { EXPECT_EQ(s.resets, 1); }});
    return rows;
}

// Joins the simulator fixture with the row parameter, so each row becomes a test case of its own
// and no row sees the state another one left.
class CamsimCommandSet : public ClearedSimulatorFixture, public ::testing::WithParamInterface<Row> {};

TEST_P(CamsimCommandSet, ReplyAndStateChange)
{
    const Row& row = GetParam();
    // A row that passes {} has an empty function here, not the no-op default of a field left off.
    // Calling an empty std::function throws, so both setup and check are tested first.
    if (row.setup)
        sim.updateState(row.setup);
    const Bytes reply = ask(row.request);
    // The expected text goes through hex() and toHex() too, because the rows use extra spaces to
    // group bytes and would not match as plain strings.
    EXPECT_EQ(toHex(reply), toHex(hex(row.reply)));
    EXPECT_LE(reply.size(), camsim::kMaxReplyLength);
    if (row.check)
        row.check(sim.state());

    // Waits until the request is in the log, since the lines below read entry 0 and must not run
    // without it.
    ASSERT_TRUE(sim.waitForRequests(1, kReplyTimeout));
    EXPECT_FALSE(sim.log()[0].malformed);
    // Shows that the table knew the code, so the reply came from a real command entry.
    EXPECT_NE(sim.log()[0].commandName, "unknown");
}

// The row name becomes part of the test name, so it has to be unique and may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Commands, CamsimCommandSet, ::testing::ValuesIn(commandRows()),
                         [](const auto& info) { return info.param.name; });

// Every command of the standard table has a row above (by its code), and
// each request is exactly as long as its command needs: one byte less is
// logged as malformed and not answered.
TEST(CamsimCommandTable, EveryCommandHasARowAndRejectsShortRequests)
{
    const camsim::CommandTable table = camsim::standardCommandTable();
    // A set, because several rows share a code, such as a command and its refusals.
    std::set<std::uint16_t> covered;
    for (const Row& row : commandRows()) {
        const Bytes request = hex(row.request);
        // The code is at offsets 2 and 3, low byte first: 00 04 gives 0x0400, the code of
        // set_http_port.
        const std::uint16_t code = static_cast<std::uint16_t>(request[2] | (request[3] << 8));
        covered.insert(code);
        const camsim::CommandEntry* entry = table.find(code);
        ASSERT_NE(entry, nullptr) << row.name;
        // The four header bytes are needed even where an entry's requestLength is smaller, hence
        // the lower bound of 4.
        EXPECT_EQ(request.size(), std::max<std::size_t>(entry->requestLength, 4)) << row.name;

        // Leaves off the last byte; a four-byte request then has less than a whole header.
        const Bytes shorter(request.begin(), request.end() - 1);
        const auto decoded = camsim::decodeRequest(shorter, table);
        EXPECT_NE(decoded.status, camsim::DecodeStatus::Ok) << row.name;
    }
    const auto codes = table.codes();
    // A command without a row fails here, while a row without a command has already stopped at the
    // find() above.
    EXPECT_EQ(covered, std::set<std::uint16_t>(codes.begin(), codes.end()));
    // Taking out a command together with its row would pass the comparison above; the fixed number
    // catches that. It has to change whenever a command is added or removed.
    EXPECT_EQ(codes.size(), 102u);
}

}  // namespace
}  // namespace camsimtest
