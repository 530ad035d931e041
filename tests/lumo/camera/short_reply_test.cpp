// Replies without their data fields, against the simulated camera. Cameras
// refuse with six bytes (sequence, flag word, result word): such a reply
// maps by its word, like a full reply with the same word, and leaves every
// output alone. A success word without the data it promises, and a reply too
// short for its result field, is no reply (-1).

#include "camera_fixture.h"

#include <array>
#include <functional>

namespace camtest {
namespace {

using lumo::CameraCommands;

// Everything a command can write, preset to values no reply carries here.
struct Outputs {
    std::string text = "untouched";
    std::int16_t a = 77, b = 78;
    std::uint16_t ua = 77, ub = 78;
    std::array<std::uint16_t, 18> table{};
    std::array<std::uint8_t, 200> ex{};
    std::array<std::uint16_t, 7> lens7{};
    std::array<std::uint16_t, 6> lens6{};
    lumo::DhcpFields dhcp{7, 7, 7, 7, 7};
    lumo::MulticastMode multicast{7, {7, 7, 7, 7}, 7, 7, 7, 7};

    Outputs()
    {
        table.fill(9);
        ex.fill(9);
        lens7.fill(9);
        lens6.fill(9);
    }

    bool untouched() const
    {
        const Outputs fresh;
        return text == fresh.text && a == fresh.a && b == fresh.b && ua == fresh.ua && ub == fresh.ub &&
               table == fresh.table && ex == fresh.ex && lens7 == fresh.lens7 && lens6 == fresh.lens6 &&
               dhcp.at6 == 7 && dhcp.at8 == 7 && dhcp.at10 == 7 && dhcp.at18 == 7 && dhcp.at22 == 7 &&
               multicast.mode == 7 && multicast.address == fresh.multicast.address && multicast.at12 == 7 &&
               multicast.at14 == 7 && multicast.port == 7 && multicast.at18 == 7;
    }
};

struct Row {
    const char* name;
    std::uint16_t code;
    int refused;      // word 1, six bytes or full length
    int failed;       // word 2, six bytes
    bool needsData;   // success promises data: word 0 in six bytes is -1
    bool streaming;   // also a command of the streaming control's channel
    std::function<int(CameraCommands&, Outputs&)> call;
};

using C = CameraCommands;
using O = Outputs;

// Per command family; results written out as the commands' rows give them.
const Row kRows[] = {
    // Accepted only when the word is 0.
    {"set_camera_id", 177, -2, -2, false, false, [](C& c, O&) { return c.cl_set_camera_id("x"); }},
    {"set_motor_tbl", 35, -2, -2, false, false, [](C& c, O& o) { return c.cl_set_motor_tbl(o.table); }},
    {"move_motor_tbl", 36, -2, -2, false, false, [](C& c, O&) { return c.cl_move_motor_tbl(1); }},
    {"move_motor_pos", 37, -2, -2, false, false, [](C& c, O&) { return c.cl_move_motor_pos(1, 1, 1); }},
    {"set_exmotor_tbl", 39, -2, -2, false, false, [](C& c, O& o) { return c.cl_set_exmotor_tbl(o.ex); }},
    {"set_camera_info", 49, -2, -2, false, false, [](C& c, O&) { return c.cl_set_camera_info(7, 1); }},
    // Refused only by word 1.
    {"set_jpeg_mode", 112, -2, 0, false, false, [](C& c, O&) { return c.cl_set_jpeg_mode(3, 0); }},
    {"clear_start_flag", 176, -2, 0, false, false, [](C& c, O&) { return c.cl_clear_start_flag(); }},
    {"set_passwd_disable", 145, -2, 0, false, false, [](C& c, O&) { return c.cl_set_passwd_disable("pw"); }},
    {"set_passwd", 147, -2, 0, false, false, [](C& c, O&) { return c.cl_set_passwd("pw", "new"); }},
    {"set_ip_address", 161, -2, 0, false, false, [](C& c, O&) { return c.cl_set_ip_address("10.1.2.3"); }},
    {"check_passwd", 146, 1, 0, false, false, [](C& c, O&) { return c.cl_check_passwd("pw"); }},
    // The word itself.
    {"set_ccd_default", 50, 1, 2, false, false, [](C& c, O&) { return c.cl_set_ccd_default(); }},
    {"get_passwd_enable", 144, 1, 2, false, false, [](C& c, O&) { return c.cl_get_passwd_enable(); }},
    {"set_DHCP", 167, 1, 2, false, false, [](C& c, O&) { return c.cl_set_DHCP(1); }},
    {"set_image_mode", 122, 1, 2, false, false, [](C& c, O&) { return c.cl_set_image_mode(1); }},
    {"set_mpeg4_param", 123, 1, 2, false, false, [](C& c, O&) { return c.cl_set_mpeg4_param(1, 512); }},
    // Data behind a refusal by word 1; any other word promises the data.
    {"get_motor_pos", 33, -2, -1, true, false, [](C& c, O& o) { return c.cl_get_motor_pos(0, &o.a); }},
    {"get_zfi", 560, -2, -1, true, false, [](C& c, O& o) { return c.get_zfi(o.lens7); }},
    {"set_zfi", 561, -2, -1, true, false, [](C& c, O& o) { return c.set_zfi(o.lens6); }},
    {"get_scale_factor", 117, -2, -1, true, false, [](C& c, O&) { return c.cl_get_scale_factor(); }},
    // Data behind a refusal by any word but 0.
    {"get_motor_tbl", 34, -2, -2, true, false, [](C& c, O& o) { return c.cl_get_motor_tbl(o.table); }},
    {"get_exmotor_tbl", 38, -2, -2, true, false, [](C& c, O& o) { return c.cl_get_exmotor_tbl(o.ex); }},
    {"get_camera_info", 65, -2, -2, true, false, [](C& c, O&) { return c.cl_get_camera_info(7); }},
    {"get_capt_speed", 118, -2, -2, true, false, [](C& c, O& o) { return c.cl_get_capt_speed(&o.a); }},
    {"get_capt_size", 119, -2, -2, true, true, [](C& c, O& o) { return c.cl_get_capt_size(&o.a, &o.b); }},
    // The word, with data only behind word 0.
    {"get_image_mode", 121, 1, 2, true, false, [](C& c, O& o) { return c.cl_get_image_mode(&o.ua); }},
    {"get_mpeg4_param", 124, 1, 2, true, true,
     [](C& c, O& o) { return c.cl_get_mpeg4_param(&o.ua, &o.ub); }},
    {"get_multicast_mode", 625, 1, 2, true, false,
     [](C& c, O& o) { return c.cl_get_multicast_mode(&o.multicast); }},
    {"get_subnet_mask", 162, 1, 2, true, false, [](C& c, O& o) { return c.cl_get_subnet_mask(&o.text); }},
    {"get_default_gateway", 164, 1, 2, true, false,
     [](C& c, O& o) { return c.cl_get_default_gateway(&o.text); }},
    {"get_DHCP", 168, 1, 2, true, false, [](C& c, O& o) { return c.cl_get_DHCP(&o.dhcp); }},
};

struct Variant {
    const char* name;
    std::function<void(camsim::Simulator&, std::uint16_t)> fault;
    bool shortReply;  // outputs must stay as they were
    int Row::*expected;  // nullptr: -1
};

// Runs every row (or the streaming control's rows) in every variant. The
// camera and the stored password start afresh for each run, since the
// variants that answer at full length let the command take effect.
void checkRows(CameraCommands& camera, camsim::Simulator& sim, bool streamingOnly)
{
    const camsim::CameraState baseline = sim.state();
    auto afresh = [&] {
        sim.clearFaults();
        sim.setState(baseline);
        camera.SetPasswordField("");
    };
    const Variant variants[] = {
        {"refused in six bytes",
         [](camsim::Simulator& s, std::uint16_t code) {
             s.refuseCommand(code);
             s.truncateReplies(6, 1, code);
         },
         true, &Row::refused},
        {"refused at full length", [](camsim::Simulator& s, std::uint16_t code) { s.forceResultWord(code, 1); },
         false, &Row::refused},
        {"failed in six bytes",
         [](camsim::Simulator& s, std::uint16_t code) {
             s.forceResultWord(code, 2);
             s.truncateReplies(6, 1, code);
         },
         true, &Row::failed},
        {"too short for the word", [](camsim::Simulator& s, std::uint16_t code) { s.truncateReplies(5, 1, code); },
         true, nullptr},
    };
    for (const Row& row : kRows) {
        if (streamingOnly && !row.streaming)
            continue;
        SCOPED_TRACE(row.name);
        for (const Variant& v : variants) {
            SCOPED_TRACE(v.name);
            afresh();
            v.fault(sim, row.code);
            Outputs out;
            EXPECT_EQ(row.call(camera, out), v.expected ? row.*v.expected : -1);
            if (v.shortReply) {
                EXPECT_TRUE(out.untouched());
            }
        }
        if (row.needsData) {
            SCOPED_TRACE("success in six bytes");
            afresh();
            sim.truncateReplies(6, 1, row.code);
            Outputs out;
            EXPECT_EQ(row.call(camera, out), -1);
            EXPECT_TRUE(out.untouched());
        }
    }
    afresh();
}

TEST_F(CameraTest, AReplyWithoutDataFieldsMapsByItsWord)
{
    startCamera();
    makeCamera().setReplyTimeout(1000);
    ASSERT_EQ(connect(), 0);
    checkRows(*camera, *sim, false);
    // No command's side effect ran on a reply it could not use.
    EXPECT_EQ(camera->pictureStatus().motorMoving.load(), -1);
    EXPECT_EQ(camera->pictureStatus().zoom.load(), -1);
    EXPECT_TRUE(camera->isConnected());
}

TEST_F(CameraTest, TheStreamingChannelReadsShortRepliesAlike)
{
    startCamera();
    makeCamera(lumo::kStreamingControlChannel).setReplyTimeout(1000);
    ASSERT_EQ(connect(), 0);
    checkRows(*camera, *sim, true);
}

// Replies whose result is not the word at offset 4: the identity, MAC
// address and camera id carry data from offset 4, set_frame_size and
// get_IP_address their result at 8, set_scale_factor at 6. A six-byte reply
// with word 1 lacks that field; each command's own refusal is longer.
TEST_F(CameraTest, RepliesWithTheirResultBeyondTheWordNeedThatField)
{
    startCamera();
    makeCamera().setReplyTimeout(1000);
    ASSERT_EQ(connect(), 0);
    CameraCommands& c = *camera;

    struct Case {
        const char* name;
        std::uint16_t code;
        int ownRefusal;  // the camera's refusal in its own field; 0: none
        std::function<int(Outputs&)> call;
    };
    const Case cases[] = {
        {"get_version", 1, 0, [&](Outputs&) { return c.cl_get_version(); }},
        {"get_mac_address", 2, 0, [&](Outputs& o) { return c.cl_get_mac_address(&o.text); }},
        {"get_camera_id", 4, 0, [&](Outputs& o) { return c.cl_get_camera_id(&o.text); }},
        {"set_frame_size", 113, -2, [&](Outputs&) { return c.cl_set_frame_size(1); }},
        {"set_scale_factor", 116, -2, [&](Outputs&) { return c.cl_set_scale_factor(30); }},
        {"get_IP_address", 166, 1, [&](Outputs& o) { return c.cl_get_IP_address(&o.text); }},
    };

    const lumo::CameraIdentity identity = c.identity();
    for (const Case& k : cases) {
        if (k.ownRefusal == 0)
            continue;
        SCOPED_TRACE(k.name);
        sim->clearFaults();
        sim->refuseCommand(k.code);
        Outputs out;
        EXPECT_EQ(k.call(out), k.ownRefusal);
    }
    sim->clearFaults();

    // The camera answers these commands with sequence, flag word and word 1.
    const camsim::CommandTable standard = camsim::standardCommandTable();
    for (const Case& k : cases) {
        camsim::CommandEntry entry = *standard.find(k.code);
        entry.handler = [](const camsim::Request&, camsim::CameraState&, camsim::Response& r) { r.writer().i16(4, 1); };
        sim->addCommand(entry);
    }
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Outputs out;
        EXPECT_EQ(k.call(out), -1);
        EXPECT_TRUE(out.untouched());
    }
    EXPECT_EQ(c.identity().typeCode, identity.typeCode) << "a type code without the identity is not kept";
    EXPECT_EQ(c.identity().cameraType, identity.cameraType);
    EXPECT_EQ(c.identity().programVersion, identity.programVersion);
}

}  // namespace
}  // namespace camtest
