// The frame size and orientation dialog against a simulated camera: the
// options the opening selects (standard and native widths, MPEG-4 mode, an
// unreadable orientation), what each choice sends, and what Cancel and the
// close box write back, checked against the simulator's decoded request
// log.

#include "settings_fixture.h"

#include "app/core/form_controls.h"
#include "app/settings/frmSet_FrameSize_MpegCam.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace apptest {
namespace {

using app::core::session;
using app::settings::frmSet_FrameSize_MpegCam;

// The tests prepare the simulated camera, open the dialog, click its controls and then compare
// three things: the decoded request log, the session's fields and the camera's own state. openOn
// clears the log just before the dialog is created, so a list from sizeRequests starts with the
// dialog's own reads. The tests run table rows in a loop, and each row ends with TearDown and
// SetUp so that the next one gets a new camera and an empty message list. The register below holds
// 1 for upside down and 0 for upright.
constexpr int kUpsideDownRegister = 7;

class FrameSize : public SettingsTest {
protected:
    // The defaults describe a 320 x 240 upright camera, which the dialog shows as size option 1
    // and orientation option 0. A row that writes {} gets exactly this, and one that gives only a
    // width and height stays upright with standard widths.
    struct Camera {
        std::uint16_t width = 320;
        std::uint16_t height = 240;
        bool native = false;
        bool upsideDown = false;
    };

    // The camera state and the session's mode must be in place before forms::get, because the
    // dialog reads them while it opens. FrameSizeIndex is preset to 1, so a row expecting 2
    // afterwards proves that the dialog changed it. The dialog is shown only if it is still
    // registered after its opening.
    frmSet_FrameSize_MpegCam* openOn(const Camera& camera, bool mpeg = false)
    {
        connectCamera(11, {{kUpsideDownRegister, camera.upsideDown ? 1 : 0}});
        sim->updateState([&](camsim::CameraState& st) {
            st.frameSize = {camera.width, camera.height};
            st.nativeCaptureWidths = camera.native;
        });
        session().MpegMode = mpeg ? 1 : 0;
        session().FrameSizeIndex = 1;
        sim->clearLog();
        auto* dialog = app::core::forms::get<frmSet_FrameSize_MpegCam>(QStringLiteral("frmSet_FrameSize_MpegCam"));
        if (dialog && isOpen())
            dialog->show();
        return dialog;
    }

    static bool isOpen() { return app::core::forms::loaded(QStringLiteral("frmSet_FrameSize_MpegCam")) != nullptr; }

    // "size?" the size read, "size:=WxH" a size sent, "7?" and "7:=V" the
    // orientation register.
    std::vector<std::string> sizeRequests() const
    {
        // Requests of other kinds, such as the password check, are skipped, so the expected lists
        // hold size and orientation traffic only. Order is kept, which lets a test tell a choice
        // from the write-back after it. The register value is read as signed, the sizes as
        // unsigned.
        std::vector<std::string> decoded;
        for (const camsim::LogEntry& entry : sim->log()) {
            const camsim::WireReader in(entry.bytes);
            if (entry.command == camsim::code::kGetCaptSize)
                decoded.push_back("size?");
            else if (entry.command == camsim::code::kSetFrameSize)
                decoded.push_back("size:=" + std::to_string(in.u16(12)) + "x" + std::to_string(in.u16(14)));
            else if (entry.command == camsim::code::kGetCameraInfo)
                decoded.push_back(std::to_string(in.u16(12)) + "?");
            else if (entry.command == camsim::code::kSetCameraInfo)
                decoded.push_back(std::to_string(in.u16(12)) + ":=" + std::to_string(in.i16(14)));
        }
        return decoded;
    }

    // The checked option of a group, -1 for none.
    template <std::size_t N>
    static int checked(const std::array<QRadioButton*, N>& options)
    {
        for (std::size_t i = 0; i < N; ++i)
            if (options[i]->isChecked())
                return static_cast<int>(i);
        return -1;
    }
};

// Expects the two reads and nothing else. Selecting an option from the camera's answer must not
// count as a choice: if it did, a write would follow the reads in the log, OK would be enabled,
// and Cancel would have something to put back.
TEST_F(FrameSize, TheOpeningSelectsTheCamerasSizeAndOrientationWithoutAWrite)
{
    struct Case {
        const char* what;
        Camera camera;
        bool mpeg;
        // Index of the option expected to be checked, or -1 when the camera's size matches none,
        // as with 1024 x 768.
        int size;
        int orientation;
        std::array<bool, 3> sizeEnabled;
        std::array<bool, 2> orientationEnabled;
    };
    // The native rows keep the same nominal size and only switch the reported widths, so 160 x 120
    // must still select option 0 and 640 x 480 option 2. The MPEG-4 row shows that selection and
    // availability are separate: option 2 is checked because the camera is at that size, yet it is
    // disabled together with the upside-down option.
    const Case cases[] = {
        {"320 x 240 upright", {}, false, 1, 0, {true, true, true}, {true, true}},
        {"640 x 480 upside down", {640, 480, false, true}, false, 2, 1, {true, true, true}, {true, true}},
        {"160 x 120", {160, 120}, false, 0, 0, {true, true, true}, {true, true}},
        {"native 176", {160, 120, true}, false, 0, 0, {true, true, true}, {true, true}},
        {"native 352", {320, 240, true}, false, 1, 0, {true, true, true}, {true, true}},
        {"native 704", {640, 480, true}, false, 2, 0, {true, true, true}, {true, true}},
        {"a size of no option", {1024, 768}, false, -1, 0, {true, true, true}, {true, true}},
        {"MPEG-4 mode at 640 x 480: selected and disabled", {640, 480}, true, 2, 0, {true, true, false},
         {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmSet_FrameSize_MpegCam* d = openOn(c.camera, c.mpeg);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(checked(d->optCaptSize), c.size);
        EXPECT_EQ(checked(d->optReverse), c.orientation);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(d->optCaptSize[i]->isEnabled(), c.sizeEnabled[i]) << i;
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_EQ(d->optReverse[i]->isEnabled(), c.orientationEnabled[i]) << i;
        EXPECT_FALSE(d->cmdOk->isEnabled());
        EXPECT_EQ(sizeRequests(), (std::vector<std::string>{"size?", "7?"}));
        EXPECT_TRUE(messages().empty());
        // The orientation read also updates the session, so a register value of 1 must give true
        // here without any click.
        EXPECT_EQ(session().UpsideDown, c.camera.upsideDown);
        // The mailbox's reopen reaches the size options by this name.
        EXPECT_EQ(app::core::formControl<QRadioButton>(d, "optCaptSize", 2), d->optCaptSize[2]);
        d->cmdCancel->click();
        EXPECT_FALSE(isOpen());
        EXPECT_EQ(sizeRequests().size(), 2u) << "Cancel without a choice writes nothing";
        TearDown();
        SetUp();
    }
}

// Once something was changed, leaving by Cancel or the close box writes both values back, the size
// first and then the orientation, even if only one was touched. Turning the picture upside down
// and closing gives 7:=1, then size:=320x240, then 7:=0. A size that matched no option at opening
// cannot be put back, so the last row stays at the 320 x 240 that was clicked.
TEST_F(FrameSize, ChoicesAreSentAtOnceAndCancelWritesBackOnlyWhatWasRead)
{
    struct Case {
        const char* what;
        Camera camera;
        std::function<void(frmSet_FrameSize_MpegCam&)> act;
        std::vector<std::string> requests;  // after the two reads
        std::int16_t frameSizeIndex;
        // Checked against the session and against the camera's register, so the two must agree
        // after the dialog has gone.
        bool upsideDown;
        std::pair<int, int> sizeAfter;
    };
    const Case cases[] = {
        {"640 x 480 then Cancel", {},
         [](frmSet_FrameSize_MpegCam& d) {
             d.optCaptSize[2]->click();
             EXPECT_TRUE(session().FrameSizeBusy);
             EXPECT_EQ(session().FrameSizeIndex, 2);
             d.cmdCancel->click();
         },
         {"size:=640x480", "size:=320x240", "7:=0"}, 1, false, {320, 240}},
        {"upside down then the close box", {},
         [](frmSet_FrameSize_MpegCam& d) {
             d.optReverse[1]->click();
             EXPECT_TRUE(session().UpsideDown);
             d.close();
         },
         {"7:=1", "size:=320x240", "7:=0"}, 1, false, {320, 240}},
        {"640 x 480 then OK: kept", {},
         [](frmSet_FrameSize_MpegCam& d) {
             d.optCaptSize[2]->click();
             d.cmdOk->click();
         },
         {"size:=640x480"}, 2, false, {640, 480}},
        {"upside-down camera, 160 x 120 and upright, then Cancel", {640, 480, false, true},
         [](frmSet_FrameSize_MpegCam& d) {
             d.optCaptSize[0]->click();
             d.optReverse[0]->click();
             d.cmdCancel->click();
         },
         {"size:=160x120", "7:=0", "size:=640x480", "7:=1"}, 2, true, {640, 480}},
        {"a size of no option: Cancel restores the orientation only", {1024, 768},
         [](frmSet_FrameSize_MpegCam& d) {
             d.optCaptSize[1]->click();
             d.cmdCancel->click();
         },
         {"size:=320x240", "7:=0"}, 1, false, {320, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmSet_FrameSize_MpegCam* d = openOn(c.camera);
        ASSERT_NE(d, nullptr);
        // Each act ends by closing the dialog, so the checks below use the session and the
        // simulator and no longer touch d.
        c.act(*d);
        EXPECT_FALSE(isOpen());
        EXPECT_FALSE(session().FrameSizeBusy) << "cleared when the dialog goes";
        std::vector<std::string> requests = sizeRequests();
        // The erase below needs at least two entries. The fatal check leaves the test before an
        // iterator could run past the end.
        ASSERT_GE(requests.size(), 2u);
        requests.erase(requests.begin(), requests.begin() + 2);
        EXPECT_EQ(requests, c.requests);
        EXPECT_EQ(session().FrameSizeIndex, c.frameSizeIndex);
        EXPECT_EQ(session().UpsideDown, c.upsideDown);
        EXPECT_EQ(sim->state().frameSize.width, c.sizeAfter.first);
        EXPECT_EQ(sim->state().frameSize.height, c.sizeAfter.second);
        EXPECT_EQ(sim->state().cameraInfo[kUpsideDownRegister], c.upsideDown ? 1 : 0);
        TearDown();
        SetUp();
    }
}

// The rows differ in how far the opening gets. A failed password check stops it before either
// read, so the log stays empty, while a refused orientation comes after both requests were made.
// In each case the dialog remains open with Cancel available.
TEST_F(FrameSize, AFailedCheckOrAnUnreadableOrientationLeavesNothingToWriteBack)
{
    struct Case {
        const char* what;
        std::function<void()> script;
        std::vector<int> messages;
        std::vector<std::string> opening;
        bool optionsEnabled;
    };
    const Case cases[] = {
        {"refused and the prompt given up: 215 then 312",
         [this] { sim->setPassword(camsim::kAdministratorLevel, "secret"); }, {207, 215, 312}, {},
         false},
        // The options stay enabled but do nothing.
        {"no answer to the check: 215",
         [this] { sim->dropReplies(camsim::kAlways, camsim::code::kCheckPasswd); }, {215}, {}, true},
        {"the orientation refused: 215, Cancel only",
         [this] { scriptRegisters({}, {kUpsideDownRegister}); }, {215}, {"size?", "7?"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connectCamera(11, {});
        // The script runs after connecting, so that the failure hits the dialog's opening and not
        // the connection. That is why this test does not use openOn, which would connect and open
        // in one go.
        c.script();
        sim->clearLog();
        auto* d = app::core::forms::get<frmSet_FrameSize_MpegCam>(QStringLiteral("frmSet_FrameSize_MpegCam"));
        ASSERT_NE(d, nullptr);
        d->show();
        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(sizeRequests(), c.opening);
        for (QRadioButton* option : {d->optCaptSize[0], d->optCaptSize[1], d->optCaptSize[2], d->optReverse[0],
                                     d->optReverse[1]})
            EXPECT_EQ(option->isEnabled(), c.optionsEnabled) << option->objectName().toStdString();
        EXPECT_TRUE(d->cmdCancel->isEnabled());
        // In the row without an answer the options are enabled, so these clicks do reach the
        // dialog and must still send nothing. In the other rows Qt ignores a click on a disabled
        // button. Cancel then has no values to restore, and the log must equal the one from the
        // opening.
        d->optCaptSize[2]->click();
        d->optReverse[1]->click();
        d->cmdCancel->click();
        EXPECT_FALSE(isOpen());
        EXPECT_EQ(sizeRequests(), c.opening) << "no choice sent and nothing written back";
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace apptest
