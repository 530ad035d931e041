// Identity and picture-setting methods of the camera control against the
// simulated camera, and the reachability of every camera method through the
// automation layer.

#include "camera_method_fixture.h"

#include <functional>

namespace lumotest {
namespace {

using State = std::function<void(camsim::CameraState&)>;

// Command numbers, used to aim a refusal, a lost reply or a forced result word at one command
// while the rest of the exchange runs normally. They are separate from the DISPIDs in the method
// table further down.
constexpr int kSetCameraInfo = 49, kSetCcdDefault = 50, kGetCameraInfo = 65, kSetFrameSize = 113,
              kSetScaleFactor = 116, kGetScaleFactor = 117, kGetCaptSpeed = 118, kGetCaptSize = 119;

// Builds a fault that makes the camera answer a command with a chosen result word, next to the
// refusals and lost replies made by `refuse` and `drop`. The lambda copies both arguments, so it
// can sit in a table and run later.
Fault force(int command, std::int16_t word)
{
    return [command, word](camsim::Simulator& s) { s.forceResultWord(command, word); };
}

using PictureTest = CameraMethodTest;

// The requested size is mapped to one of three: 352 x 240 sends 320 x 240, 176 x 112 sends 160 x
// 120 and 704 x 480 sends 640 x 480. An unknown width such as 300 gives 101; a known width with a
// height that does not go with it, such as 640 x 240, gives 102.
TEST_F(PictureTest, SetFrameSizeChoosesTheSizeCodeAndSetsTheDisplay)
{
    struct Case {
        std::int16_t h, v;
        Fault fault;
        std::int16_t status;
        camsim::FrameSize sent;  // what the camera holds afterwards (starts at 320 x 240)
        int displayWidth;        // the camera object's frame width afterwards
    };
    // The display takes the requested size even when the camera does not confirm it. The refused
    // 640 x 480 leaves the camera at 320 x 240 but the frame width at 640, with status 5. Sizes
    // that the control itself refuses leave both at 320.
    const Case cases[] = {
        {352, 240, nullptr, 0, {320, 240}, 320}, {176, 112, nullptr, 0, {160, 120}, 160},
        {160, 120, nullptr, 0, {160, 120}, 160}, {704, 480, nullptr, 0, {640, 480}, 640},
        {352, 480, nullptr, 102, {320, 240}, 320}, {300, 240, nullptr, 101, {320, 240}, 320},
        {640, 240, nullptr, 102, {320, 240}, 320}, {640, 480, refuse(kSetFrameSize), 5, {320, 240}, 640},
        {160, 112, drop(kSetFrameSize), 5, {160, 120}, 160},  // done, answer lost
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << " x " << c.v);
        sim->clearFaults();
        // Accepted rows change the camera's size, so it is put back to 320 x 240; otherwise a
        // refused row would be compared with the size of an earlier one.
        sim->updateState([](camsim::CameraState& s) { s.frameSize = {320, 240}; });
        lumo::CLumoCtrl& control = controlForType(0);
        if (c.fault)
            c.fault(*sim);
        EXPECT_EQ(control.SetFrameSize(c.h, c.v), c.status);
        EXPECT_EQ(sim->state().frameSize, c.sent);
        EXPECT_EQ(control.camera()->frameWidth(), c.displayWidth);
    }
}

// Failures are mapped differently by each method. GetFrameSize falls back to 320 x 240 with status
// 0, GetCameraFrameRate gives 6 and GetCompressionRate gives 5. A code that the method does not
// know, such as rate 7 or scale factor 35, is treated like a failed query and leaves the output
// alone.
TEST_F(PictureTest, QueriesMapCameraValuesAndFailures)
{
    // One query per row: camera state or fault, the method's status and
    // its output (unchanged outputs keep the preset -7).
    struct Case {
        const char* what;
        const char* method;
        State state;
        Fault fault;
        std::int16_t status;
        std::vector<std::int16_t> outputs;
    };
    // Higher frame-rate codes mean lower rates in these rows: 29 is 1, 8 is 4 and 0 is 30. The
    // scale factors 8 and 34 are rates 7 and 1, the reverse of what SetCompressionRate sends.
    const Case cases[] = {
        {"frame size 640", "GetFrameSize", [](auto& s) { s.frameSize = {640, 480}; }, nullptr, 0, {640, 480}},
        {"native width 176", "GetFrameSize",
         [](auto& s) {
             s.frameSize = {160, 120};
             // Whatever width the camera reports with this flag set, the method must still answer
             // 160 x 120.
             s.nativeCaptureWidths = true;
         },
         nullptr, 0, {160, 120}},
        {"frame size without reply", "GetFrameSize", nullptr, drop(kGetCaptSize), 0, {320, 240}},
        {"frame size refused", "GetFrameSize", nullptr, refuse(kGetCaptSize), 0, {320, 240}},
        {"frame rate code 29", "GetCameraFrameRate", [](auto& s) { s.frameRateCode = 29; }, nullptr, 0, {1}},
        {"frame rate code 8", "GetCameraFrameRate", [](auto& s) { s.frameRateCode = 8; }, nullptr, 0, {4}},
        {"frame rate code 0", "GetCameraFrameRate", [](auto& s) { s.frameRateCode = 0; }, nullptr, 0, {30}},
        {"frame rate code 7", "GetCameraFrameRate", [](auto& s) { s.frameRateCode = 7; }, nullptr, 6, {-7}},
        {"frame rate without reply", "GetCameraFrameRate", nullptr, drop(kGetCaptSpeed), 6, {-7}},
        {"compression 8", "GetCompressionRate", [](auto& s) { s.scaleFactor = 8; }, nullptr, 0, {7}},
        {"compression 34", "GetCompressionRate", [](auto& s) { s.scaleFactor = 34; }, nullptr, 0, {1}},
        {"compression 35", "GetCompressionRate", [](auto& s) { s.scaleFactor = 35; }, nullptr, 5, {-7}},
        {"compression refused", "GetCompressionRate", nullptr, refuse(kGetScaleFactor), 5, {-7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim->clearFaults();
        // The whole state is rebuilt for each row, or a setting such as nativeCaptureWidths would
        // carry over into the next. The assignment also replaces startFlag, which is why it is set
        // to false again afterwards.
        sim->updateState([](camsim::CameraState& s) {
            s = camsim::CameraState{};
            s.startFlag = false;
        });
        // The rows that test a fault have no state function, and calling an empty std::function
        // would throw.
        if (c.state)
            sim->updateState(c.state);
        lumo::CLumoCtrl& control = controlForType(0);
        if (c.fault)
            c.fault(*sim);
        // The number of expected outputs also fixes how many arguments are passed, so a row must
        // list all outputs of its method.
        std::vector<Variant> args(c.outputs.size(), Variant(std::int16_t(-7)));
        EXPECT_EQ(call(control, c.method, args), c.status);
        for (std::size_t i = 0; i < c.outputs.size(); ++i)
            EXPECT_EQ(args[i].asI2(), c.outputs[i]) << i;
    }
}

// Registers 3, 12 and 30 can be used, while 31 and -1 give 101 and leave the output alone. The
// upside-down setting lives in register 7, where 1 means true. A 2 there is neither state, so
// reading it gives 5.
TEST_F(PictureTest, CameraRegistersAndUpsideDown)
{
    lumo::CLumoCtrl& control = controlForType(3);
    sim->updateState([](camsim::CameraState& s) {
        s.cameraInfo[3] = 77;
        s.cameraInfo[30] = -5;
    });
    std::int16_t data = 0;
    EXPECT_EQ(control.GetCameraInformation(3, data), 0);
    EXPECT_EQ(data, 77);
    EXPECT_EQ(control.GetCameraInformation(30, data), 0);
    EXPECT_EQ(data, -5);
    data = 9;
    EXPECT_EQ(control.GetCameraInformation(31, data), 101);
    EXPECT_EQ(control.GetCameraInformation(-1, data), 101);
    EXPECT_EQ(control.SetCameraInformation(31, 1), 101);
    EXPECT_EQ(data, 9);
    EXPECT_EQ(control.SetCameraInformation(12, 345), 0);
    EXPECT_EQ(sim->state().cameraInfo[12], 345);

    // Failed queries show only in the value.
    sim->refuseCommand(kGetCameraInfo);
    // A refusal puts -2 into the value and a missing reply puts -1, both with status 0, so a
    // caller has to look at the value as well.
    EXPECT_EQ(control.GetCameraInformation(3, data), 0);
    EXPECT_EQ(data, -2);
    sim->clearFaults();
    sim->dropReplies(camsim::kAlways, kGetCameraInfo);
    EXPECT_EQ(control.GetCameraInformation(3, data), 0);
    EXPECT_EQ(data, -1);
    sim->clearFaults();

    EXPECT_EQ(control.SetCameraUpsideDown(true), 0);
    EXPECT_EQ(sim->state().cameraInfo[7], 1);
    bool upsideDown = false;
    EXPECT_EQ(control.GetCameraUpsideDown(upsideDown), 0);
    EXPECT_TRUE(upsideDown);
    EXPECT_EQ(control.SetCameraUpsideDown(false), 0);
    EXPECT_EQ(control.GetCameraUpsideDown(upsideDown), 0);
    EXPECT_FALSE(upsideDown);
    sim->updateState([](camsim::CameraState& s) { s.cameraInfo[7] = 2; });
    // The output is preset to true so that a false written by the failing call would show.
    upsideDown = true;
    EXPECT_EQ(control.GetCameraUpsideDown(upsideDown), 5);
    EXPECT_TRUE(upsideDown);
    // Register writes do report a refusal in the status, unlike the reads above: both setters give
    // 5.
    sim->refuseCommand(kSetCameraInfo);
    EXPECT_EQ(control.SetCameraUpsideDown(true), 5);
    EXPECT_EQ(control.SetCameraInformation(1, 1), 5);
}

TEST_F(PictureTest, CompressionRateAndCcdDefault)
{
    lumo::CLumoCtrl& control = controlForType(0);
    // The value for a rate stands at index rate - 1. The values neither rise nor fall steadily, so
    // the order of this list matters: rate 3 sends 40, rate 4 sends 22 and rate 6 sends 5.
    const std::uint16_t values[] = {34, 36, 40, 22, 24, 5, 8};
    for (std::int16_t rate = 1; rate <= 7; ++rate) {
        EXPECT_EQ(control.SetCompressionRate(rate), 0);
        EXPECT_EQ(sim->state().scaleFactor, values[rate - 1]);
    }
    sim->clearLog();
    // 0 and 8 lie just outside the range 1 to 7 and are refused by the control itself, without a
    // command being sent.
    EXPECT_EQ(control.SetCompressionRate(0), 101);
    EXPECT_EQ(control.SetCompressionRate(8), 101);
    EXPECT_TRUE(sim->log().empty());
    sim->refuseCommand(kSetScaleFactor);
    EXPECT_EQ(control.SetCompressionRate(3), 5);
    sim->clearFaults();

    struct Case {
        Fault fault;
        std::int16_t status;
    };
    // Result word 1 becomes status 2, while word 3 and a missing answer both become 5.
    const Case ccd[] = {{nullptr, 0}, {force(kSetCcdDefault, 1), 2}, {force(kSetCcdDefault, 3), 5},
                        {drop(kSetCcdDefault), 5}};
    for (const Case& c : ccd) {
        sim->clearFaults();
        if (c.fault)
            c.fault(*sim);
        EXPECT_EQ(control.SetCCDDefault(), c.status);
    }
}

// The result word in the camera's answer decides the status: 0 is success, 1 gives 2, 2 gives 6,
// and the other values tried, 3 and -5, give 5. Mode and bit rate are handed over just for word 0,
// although the simulated answer is set up with 2 and 768 in each row.
TEST_F(PictureTest, Mpeg4ParametersMapTheCameraWord)
{
    struct Case {
        std::int16_t word;
        std::int16_t status;
        std::int16_t mode, bitrate;
    };
    const Case cases[] = {{0, 0, 2, 768}, {1, 2, -7, -7}, {2, 6, -7, -7}, {3, 5, -7, -7}, {-5, 5, -7, -7}};
    lumo::CLumoCtrl& control = controlForType(20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        addMpeg4Query(c.word, 2, 768);
        std::int16_t mode = -7, bitrate = -7;
        EXPECT_EQ(control.GetMPEG4Parameter(mode, bitrate), c.status);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(bitrate, c.bitrate);
    }
    // A camera that never answers the command.
    lumo::CLumoCtrl& other = makeControl();
    // A second simulator is used because the fixture's own has been given answers to this query in
    // the loop above.
    camsim::Simulator plain(camsim::SimulatorOptions{.bindAddress = "127.0.0.1", .startFlagSet = false});
    ASSERT_TRUE(plain.start());
    // 124 is the command behind GetMPEG4Parameter. It only happens to equal the DISPID of
    // SetMPEG4Parameter in the method table.
    plain.dropReplies(camsim::kAlways, 124);
    other.SetRemoteIPAddress(plain.address());
    other.SetCameraPort(plain.port());
    // Long enough for the identification that opens the channel on a busy
    // machine; the dropped command waits it out.
    other.SetTimeout(1000);
    std::int16_t mode = -7, bitrate = -7;
    EXPECT_EQ(other.GetMPEG4Parameter(mode, bitrate), 5);
    EXPECT_EQ(mode, -7);
}

TEST_F(PictureTest, ImageModeAndMpeg4SettingsMapTheCameraWord)
{
    struct Case {
        std::int16_t word;
        std::int16_t getStatus, setStatus;  // GetImageMode maps 2 to 5; the setters know 2 as 6
    };
    const Case cases[] = {{0, 0, 0}, {1, 2, 2}, {2, 5, 6}, {7, 5, 5}};
    lumo::CLumoCtrl& control = controlForType(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        addImageModeCommands(c.word, 1);
        std::int16_t mode = -7;
        EXPECT_EQ(control.GetImageMode(mode), c.getStatus);
        // The 1 is the mode given to addImageModeCommands above; with a result word other than 0
        // the output must keep its preset.
        EXPECT_EQ(mode, c.word == 0 ? 1 : -7);
        EXPECT_EQ(control.SetImageMode(1), c.setStatus);
        EXPECT_EQ(control.SetMPEG4Parameter(2, 1024), c.setStatus);
    }
    // Request bytes: mode at 12; frame-rate mode and bit rate at 12 and 14,
    // four zero bytes after them.
    const std::vector<std::uint8_t> setMode = lastRequestOf(122);
    // Twelve bytes come before the arguments, and one 16-bit mode brings the request to 14.
    ASSERT_EQ(setMode.size(), 14u);
    EXPECT_EQ(setMode[12], 1);
    EXPECT_EQ(setMode[13], 0);
    const std::vector<std::uint8_t> setMpeg4 = lastRequestOf(123);
    // 12 bytes, two 16-bit arguments and four zero bytes make 20. The bit rate goes low byte
    // first: 1024 is 0x0400, so byte 14 is 0 and byte 15 is 4.
    ASSERT_EQ(setMpeg4.size(), 20u);
    EXPECT_EQ(setMpeg4[12], 2);
    EXPECT_EQ(setMpeg4[14], 1024 & 0xFF);
    EXPECT_EQ(setMpeg4[15], 1024 >> 8);
    EXPECT_EQ(std::vector<std::uint8_t>(setMpeg4.begin() + 16, setMpeg4.end()), std::vector<std::uint8_t>(4, 0));
}

// Image modes 2 and -1 and frame-rate modes 3 and -1 give 101, and bit rates 63 and 2049 give 102.
// The empty log at the end shows that the control decides this without asking the camera.
TEST_F(PictureTest, ImageModeAndMpeg4ArgumentsAreCheckedBeforeAnyExchange)
{
    struct Case {
        int which;  // 0 SetImageMode(a), 1 SetMPEG4Parameter(a, b)
        std::int16_t a, b;
        std::int16_t status;
    };
    const Case cases[] = {{0, 2, 0, 101}, {0, -1, 0, 101}, {1, 3, 1024, 101}, {1, -1, 1024, 101},
                          {1, 0, 63, 102}, {1, 0, 2049, 102}};
    lumo::CLumoCtrl& control = controlForType(11);
    sim->clearLog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        const std::int16_t status = c.which == 0 ? control.SetImageMode(c.a) : control.SetMPEG4Parameter(c.a, c.b);
        EXPECT_EQ(status, c.status);
    }
    EXPECT_TRUE(sim->log().empty());
}

// Type and version come from the opening of the channel and not from a query of their own. On a
// closed channel the method opens it, fills both outputs, closes it and returns 5, so here 5 does
// not mean that the values are missing. On an open channel it returns 0, and if the opening gets
// no answer it returns 1.
TEST_F(PictureTest, GetVersionReportsTheOpeningsValues)
{
    // The second and third identity values are the ones reported; the first, 12, must not turn up
    // as the type.
    sim->updateState([](camsim::CameraState& s) { s.identity = {12, 13, 123}; });
    lumo::CLumoCtrl& control = makeControl();
    control.SetRemoteIPAddress(sim->address());
    control.SetCameraPort(sim->port());
    control.SetTimeout(200);

    std::int16_t type = -1, version = -1;
    EXPECT_EQ(control.GetVersion(type, version), 5);  // opened and closed for the call
    EXPECT_EQ(type, 13);
    EXPECT_EQ(version, 123);
    EXPECT_FALSE(control.camera()->isConnected());

    // With the channel held (as while a picture streams) nothing more is sent.
    ASSERT_EQ(control.camera()->ConnectCamera(sim->address(), sim->port()), 0);
    // The log is cleared after the connect, so that only traffic caused by GetVersion itself would
    // count.
    sim->clearLog();
    // Both outputs are preset again, or the values of the first call could pass for those of the
    // second.
    type = version = -1;
    EXPECT_EQ(control.GetVersion(type, version), 0);
    EXPECT_EQ(type, 13);
    EXPECT_EQ(version, 123);
    EXPECT_TRUE(sim->log().empty());
    EXPECT_TRUE(control.camera()->isConnected());

    // A camera that does not answer the opening.
    control.camera()->DisconnectCamera();
    // The channel was closed first, because on an open one GetVersion answers without contacting
    // the camera and the fault would have no effect.
    sim->dropReplies(camsim::kAlways);
    EXPECT_EQ(control.GetVersion(type, version), 1);
}

// The relay call is accepted by name and answers 0, yet no command goes out to the camera.
TEST_F(PictureTest, SwitchRelayOnSendsNothing)
{
    lumo::CLumoCtrl& control = controlForType(0);
    sim->clearLog();
    std::vector<Variant> args{Variant(std::int16_t(3))};
    EXPECT_EQ(call(control, "SwitchRelayOn", args), 0);
    EXPECT_TRUE(sim->log().empty());
}

// Every camera method of this group: name, DISPID, argument list for a call
// (by-reference ones left Empty), and the count of by-reference outputs.
struct MethodRow {
    const char* name;
    std::int32_t dispid;
    std::vector<Variant> args;
    std::size_t outputs;
};

// The rows are run against a type 13 camera, so the arguments must be valid for it: zoom speed is
// 0 because 1 is refused for that type. Tilt is kept at 0 because, at least for type 3, a single
// pulse above it is already out of range. Buffers are supplied by the caller and do not count as
// outputs.
std::vector<MethodRow> cameraMethods()
{
    const Variant i2(std::int16_t(1));
    const Variant out;
    return {
        {"GetVersion", 15, {out, out}, 2},
        {"GetCameraFrameRate", 14, {out}, 1},
        {"SetFrameSize", 19, {Variant(std::int16_t(320)), Variant(std::int16_t(240))}, 0},
        {"GetFrameSize", 20, {out, out}, 2},
        {"GetCameraUpsideDown", 27, {out}, 1},
        {"SetCameraUpsideDown", 28, {Variant(true)}, 0},
        {"GetCompressionRate", 33, {out}, 1},
        {"SetCompressionRate", 34, {i2}, 0},
        {"GetCameraInformation", 35, {i2, out}, 1},
        {"SetCameraInformation", 36, {i2, i2}, 0},
        {"SetCCDDefault", 82, {}, 0},
        {"GetMPEG4Parameter", 125, {out, out}, 2},
        {"SetMPEG4Parameter", 124, {i2, Variant(std::int16_t(512))}, 0},
        {"GetImageMode", 105, {out}, 1},
        {"SetImageMode", 126, {i2}, 0},
        {"GetMotorPosPulse", 83, {out, out}, 2},
        {"GetMotorPos", 17, {out, out}, 2},
        {"MoveMotorPosPulse", 84, {i2, Variant(std::int16_t(0)), i2}, 0},
        {"MoveMotorPos", 18, {i2, Variant(std::int16_t(0)), i2}, 0},
        {"MoveMotorTable", 30, {i2}, 0},
        {"GetMotorTableEntry", 71, {Variant::buffer(36)}, 0},
        {"SetMotorTable", 101, {Variant::buffer(36)}, 0},
        {"GetExMotorTableEntry", 72, {Variant::buffer(200)}, 0},
        {"SetExMotorTable", 102, {Variant::buffer(200)}, 0},
        {"SetMotorTableEntry", 29, {i2}, 0},
        {"GetZoomPositon", 21, {out}, 1},
        {"SetZoomPosition", 22, {i2, Variant(std::int16_t(0))}, 0},
        {"GetFocusPosition", 23, {out, out}, 2},
        {"SetFocusPosition", 24, {i2, i2}, 0},
        {"GetIrisLevel", 25, {out, out, out}, 3},
        {"SetIrisLevel", 26, {i2, i2, i2}, 0},
        {"SetCameraFrameRate", 13, {i2}, 0},
        // Last: a running stream holds the channel for what follows it.
        {"StartDownloading", 9, {}, 0},
    };
}

// A row is checked in three ways: the declaration in the dispatch table, a call by DISPID and a
// call by name. Both calls must return the same status, so a method added to the control also
// needs a row in cameraMethods to be covered.
TEST_F(PictureTest, EveryMethodIsReachableByNameAndDispidWithOutputsFilled)
{
    sim->updateState([](camsim::CameraState& s) { s.lens = {0, 6, 1, 255, 1, 0, 255}; });
    lumo::CLumoCtrl& control = controlForType(13);
    // The image-mode and MPEG4 methods need these prepared answers from the simulator; result word
    // 0 makes them succeed.
    addMpeg4Query(0, 1, 512);
    addImageModeCommands(0, 1);
    const auto& table = control.dispatchTable();
    for (const MethodRow& row : cameraMethods()) {
        SCOPED_TRACE(row.name);
        const auto* byName = table.find(row.name, MemberKind::Method);
        ASSERT_NE(byName, nullptr);
        EXPECT_EQ(byName->dispid, row.dispid);
        EXPECT_EQ(byName->result, platform::automation::VarType::I2);
        ASSERT_EQ(byName->params.size(), row.args.size());
        std::size_t outs = 0;
        for (const auto& p : byName->params)
            outs += p.out ? 1 : 0;
        EXPECT_EQ(outs, row.outputs);

        std::vector<Variant> args = row.args;
        Variant result;
        ASSERT_EQ(platform::automation::invoke(control, row.dispid, MemberKind::Method, args, result),
                  InvokeError::None);
        ASSERT_EQ(result.type(), platform::automation::VarType::I2);
        const std::int16_t status = result.asI2();
        // GetVersion opens the channel itself and says so with 5; the
        // type-0 motor table is not that of this camera.
        const bool five = row.dispid == 15 || row.dispid == 71 || row.dispid == 101;
        EXPECT_EQ(status, five ? 5 : 0) << "by DISPID";
        for (std::size_t i = 0; i < byName->params.size(); ++i)
            if (byName->params[i].out) {
                EXPECT_FALSE(args[i].isEmpty()) << "output " << i;
            }

        // The call by DISPID has filled the outputs, so the call by name gets fresh arguments from
        // the row and again starts with Empty ones.
        args = row.args;
        EXPECT_EQ(call(control, row.name, args), status) << "by name";
    }
    // StopDownloading answers 0 in every case, with or without a camera.
    std::vector<Variant> none;
    EXPECT_EQ(call(control, "StopDownloading", none), 0);
    EXPECT_EQ(control.dispatchTable().find("StopDownloading", MemberKind::Method)->dispid, 10);
    // StartDownloading, the last row of the loop, leaves a stream that holds the channel, and
    // stopping it must release the channel.
    EXPECT_FALSE(control.camera()->isConnected());
    // Outputs arrive with their values, not just their types.
    sim->updateState([](camsim::CameraState& s) { s.lens = {0, 6, 1, 255, 1, 0, 255}; });
    std::vector<Variant> iris(3);
    // The lens words were set again just above because the loop's own lens calls overwrote them.
    // The raw manual level 255 has to arrive as 100 percent.
    ASSERT_EQ(call(control, "GetIrisLevel", iris), 0);
    EXPECT_EQ(iris[0].asI2(), 1);
    EXPECT_EQ(iris[1].asI2(), 0);
    EXPECT_EQ(iris[2].asI2(), 100);
}

// The address check comes before the check of the camera type. No type has been set here, yet the
// motor table and lens methods answer 7 and not the 5 or 8 of a wrong type. GetVersion and
// StartDownloading follow the same rule.
TEST_F(PictureTest, EveryCameraMethodWithoutAddressReturns7AndSendsNothing)
{
    lumo::CLumoCtrl& control = makeControl();
    control.SetCameraPort(sim->port());
    for (const MethodRow& row : cameraMethods()) {
        std::vector<Variant> args = row.args;
        if (row.dispid == 84 || row.dispid == 18)
            args[2] = Variant(std::int16_t(0));  // a valid speed: its check comes first
        EXPECT_EQ(call(control, row.name, args), 7) << row.name;
    }
    EXPECT_TRUE(sim->log().empty());
}

}  // namespace
}  // namespace lumotest
