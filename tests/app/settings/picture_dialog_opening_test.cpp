// Opening, Default and Cancel of the picture dialogs of types 11 and 13
// against a simulated camera: the reads of the opening in their order and
// nothing written, no mark or kept value taken over from an earlier
// opening, the fallbacks for register values outside their lists, Default
// followed by Cancel, Cancel's write-back in order (the type-13 lens
// included), the type-13 iris level through the automatic mode, and lost
// answers during opening and Cancel.

#include "settings_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>

namespace apptest {
namespace {

using app::core::session;
using app::settings::PictureDialog;

// Checks what opening, Default and Cancel of the two picture dialogs ask of the camera and leave
// in it. A test first sets registers, and where needed the lens record, in the simulator, then
// opens the dialog and compares requests, controls and camera state. The dialog's variables hold a
// picture mark and a rate mark, both 0 after opening, and Cancel of an untouched dialog sends
// nothing, so tests that want its write-back make a change first. For failures, replies are
// dropped and session flags turned just before the step that is to fail.
class PictureOpening : public SettingsTest {
protected:
    // The lens record in the camera's words: speed, zoom, focus mode and
    // level, iris mode, automatic and manual level.
    void setLens(std::array<std::uint16_t, 7> words)
    {
        // Written straight into the simulator, so it leaves no request in the log. Levels here are
        // raw, 51 for 20 %, 102 for 40 % and 204 for 80 %, while the decoded requests show the
        // percentages.
        sim->updateState([&](camsim::CameraState& st) { st.lens = words; });
    }

    std::vector<std::string> cancel(PictureDialog& d)
    {
        sim->clearLog();
        d.cmdCancel->click();
        return pictureRequests();
    }
};

// Zoom 20 %, focus automatic at 40 %, iris automatic at 20 % (manual 80 %).
const std::array<std::uint16_t, 7> kLensAutomatic = {0, 51, 0, 102, 0, 51, 204};
// The same with focus and iris manual.
const std::array<std::uint16_t, 7> kLensManual = {0, 51, 1, 102, 1, 51, 204};

TEST_F(PictureOpening, TheReadsComeInTheDialogsOrderAndTheOpeningWritesNothing)
{
    struct Case {
        const char* what;
        int type;
        std::map<int, std::int16_t> registers;
        std::array<std::uint16_t, 7> lens;
        std::vector<std::string> requests;
    };
    const std::vector<std::string> type11Reads = {"rate?", "23?", "24?", "8?", "21?", "20?",
                                                  "5?",    "10?", "9?",  "25?", "22?", "30?"};
    // Type 13 reads neither register 10 nor 30, asks for 22 before the levels, and ends with three
    // reads of the lens record, which type 11 does not request.
    const std::vector<std::string> type13Reads = {"rate?", "22?", "23?", "24?", "8?",    "21?",   "20?",
                                                  "5?",    "9?",  "25?", "lens?", "lens?", "lens?"};
    const Case cases[] = {
        {"type 11", 11, kType11, kLensAutomatic, type11Reads},
        {"type 11, shutter 1/100 s with AES on: AES stays on", 11, with(kType11, {{22, 100}}), kLensAutomatic,
         type11Reads},
        {"type 11, saturation 60 beyond its bar: shown at the bar's end, the camera keeps 60", 11,
         with(kType11, {{20, 60}, {21, 60}}), kLensAutomatic, type11Reads},
        {"type 13, automatic iris: the camera keeps its automatic level", 13, kType13, kLensAutomatic, type13Reads},
        {"type 13, manual focus and iris", 13, kType13, kLensManual, type13Reads},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connectCamera(c.type, c.registers);
        setLens(c.lens);
        // The state to compare with afterwards: filling the controls moves sliders and boxes, and
        // none of that may reach the camera or set a mark.
        const camsim::CameraState before = sim->state();
        sim->clearLog();
        PictureDialog* d = openDialog(c.type);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(pictureRequests(), c.requests);
        EXPECT_EQ(sim->state().cameraInfo, before.cameraInfo);
        EXPECT_EQ(sim->state().lens, c.lens);
        EXPECT_FALSE(d->cmdOk->isEnabled());
        EXPECT_EQ(d->variables().pictureMark, 0);
        EXPECT_EQ(d->variables().rateMark, 0);
        EXPECT_TRUE(d->fraRate->isEnabled());
        EXPECT_TRUE(messages().empty());
        // The controls show what was read.
        EXPECT_EQ(d->HScrollQuality[0]->value(), std::min<int>(c.registers.at(20), 49));
        // The box shows the register itself while the bar stops at its end: with 60 in register 20
        // the text is 60 and the bar 49.
        EXPECT_EQ(d->txtQuality[0]->text(), QString::number(c.registers.at(20)));
        EXPECT_EQ(d->HScrollQuality[1]->value(), c.registers.at(21));
        EXPECT_EQ(d->chk_BLC->isChecked(), true);
        EXPECT_TRUE(d->ImageCombo1->isEnabled());
        EXPECT_FALSE(d->lblQuality[2]->isVisibleTo(d)) << "automatic white balance: no manual levels";
        if (c.type == 11) {
            EXPECT_EQ(d->Op100->isChecked(), c.registers.at(22) == 100);
            // AES stays checked even at 1/100 s, although a click on that shutter clears it:
            // applying the rule while opening would mean a write of register 10.
            EXPECT_TRUE(d->chk_AES->isChecked());
        } else {
            // The two lens records switch focus and iris together, so the iris mode also tells
            // what to expect of focus. A row with mixed modes would need a flag for each.
            const bool manual = c.lens[camsim::kLensIrisMode] == 1;
            EXPECT_EQ(d->lens->chk_AutoIris->isChecked(), !manual);
            EXPECT_EQ(d->lens->chk_AutoFocus->isChecked(), !manual);
            EXPECT_EQ(d->lens->sldIris->isVisibleTo(d), manual);
            EXPECT_EQ(d->lens->sldFocus->isVisibleTo(d), manual);
            EXPECT_EQ(d->lens->sldZoom->value(), 20);
        }
        EXPECT_EQ(cancel(*d), std::vector<std::string>{}) << "Cancel right after opening sends nothing";
        EXPECT_FALSE(loaded(c.type));
        TearDown();
        SetUp();
    }
}

TEST_F(PictureOpening, AnOpeningStartsWithoutTheMarksAndKeptValuesOfTheOneBefore)
{
    for (int type : {11, 13}) {
        SCOPED_TRACE(type);
        connectCamera(type, type == 11 ? kType11 : kType13);
        setLens(kLensManual);
        // A change, then the close box: the camera keeps it.
        PictureDialog* first = openDialog(type);
        ASSERT_NE(first, nullptr);
        first->chk_BLC->click();
        ASSERT_EQ(first->variables().pictureMark, 1);
        first->close();
        ASSERT_FALSE(loaded(type));
        kdtest::pumpEvents(0ms);
        // Later values, then an opening whose password check fails.
        sim->updateState([](camsim::CameraState& st) {
            st.cameraInfo[20] = 33;
            st.cameraInfo[5] = 0;
            st.lens = kLensAutomatic;
        });
        // With the password check unanswered, the second opening learns no values of its own, so a
        // value written by Cancel would have to come from the first dialog.
        sim->dropReplies(camsim::kAlways, camsim::code::kCheckPasswd);
        PictureDialog* second = openDialog(type);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(messages(), std::vector<int>{214});
        EXPECT_EQ(second->variables().pictureMark, 0);
        EXPECT_EQ(second->variables().rateMark, 0);
        EXPECT_FALSE(second->variables().agc.known);
        EXPECT_EQ(cancel(*second), std::vector<std::string>{}) << "nothing of the first opening is written back";
        EXPECT_FALSE(loaded(type));
        EXPECT_EQ(cameraRegister(20), 33);
        EXPECT_EQ(cameraRegister(5), 0);
        EXPECT_EQ(sim->state().lens, kLensAutomatic);
        TearDown();
        SetUp();
    }
}

TEST_F(PictureOpening, TheType13IrisKeepsItsManualLevelThroughTheAutomaticMode)
{
    connectCamera(13, kType13);
    setLens(kLensManual);
    PictureDialog* d = openDialog(13);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->lens->sldIris->value(), 80);
    sim->clearLog();
    d->lens->chk_AutoIris->click();
    // The decoded record lists speed, zoom, focus mode and level, then iris mode and level. Zoom
    // 20 and manual focus at 40 pass through unchanged; the iris goes to mode 0 with level 50.
    EXPECT_EQ(pictureRequests(), (std::vector<std::string>{"lens?", "lens:=0,20,1,40,0,50"}))
        << "one SetIrisLevel";
    EXPECT_FALSE(d->lens->sldIris->isVisibleTo(d));
    sim->clearLog();
    // Back to manual: the level sent is 80, what the slider held before, not the 50 that went with
    // the automatic mode. The camera keeps the two levels in separate words, so its manual word is
    // still 204.
    d->lens->chk_AutoIris->click();
    EXPECT_EQ(pictureRequests(), (std::vector<std::string>{"lens?", "lens:=0,20,1,40,1,80"}));
    EXPECT_TRUE(d->lens->sldIris->isVisibleTo(d));
    EXPECT_EQ(d->lens->sldIris->value(), 80);
    EXPECT_EQ(sim->state().lens[camsim::kLensIrisMode], 1);
    EXPECT_EQ(sim->state().lens[camsim::kLensIrisManual], 204) << "80 %, as before";
}

TEST_F(PictureOpening, ValuesOutsideTheirListsShowTheFallbackAndCancelWritesWhatWasKept)
{
    struct Case {
        const char* what;
        std::map<int, std::int16_t> changes;
        std::function<void(PictureDialog&)> check;
        std::string written;  // among Cancel's writes
    };
    // What Cancel writes back depends on the register. Area 7 is replaced by the fallback 1,
    // whereas DC iris 151 and shutter 50 go back as read although the controls show level 0 and
    // 1/60 s.
    const Case cases[] = {
        {"BLC area 7: item 1, kept as 1", {{25, 7}},
         [](PictureDialog& d) { EXPECT_EQ(d.ImageCombo1->currentIndex(), 0); }, "25:=1"},
        {"BLC area 4 upside down: the item that sends 4", {{25, 4}, {7, 1}},
         [](PictureDialog& d) { EXPECT_EQ(d.ImageCombo1->currentIndex(), 2); }, "25:=4"},
        {"DC iris 151: level 0, the register value kept", {{30, 151}},
         [](PictureDialog& d) {
             EXPECT_EQ(d.sldDCIris->value(), 0);
             EXPECT_EQ(d.txtDCIris->text(), "0");
         },
         "30:=151"},
        {"shutter 50: 1/60 s", {{22, 50}}, [](PictureDialog& d) { EXPECT_TRUE(d.Op60->isChecked()); }, "22:=50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<int, std::int16_t> registers = kType11;
        for (const auto& [reg, value] : c.changes)
            registers[reg] = value;
        connectCamera(11, registers);
        // A row asks for an upside-down picture by naming register 7; its presence counts, not its
        // value. The flag is set before the opening because the entry shown for area 4 depends on
        // it: index 2 here, where upright index 3 is the one that sends 4.
        session().UpsideDown = registers.count(7) != 0;
        PictureDialog* d = openDialog(11);
        ASSERT_NE(d, nullptr);
        c.check(*d);
        // Two clicks leave BLC as it was but set the picture mark; an untouched dialog would send
        // nothing on Cancel.
        d->chk_BLC->click();
        d->chk_BLC->click();
        const std::vector<std::string> written = cancel(*d);
        EXPECT_NE(std::find(written.begin(), written.end(), c.written), written.end()) << ::testing::PrintToString(written);
        TearDown();
        SetUp();
    }
}

TEST_F(PictureOpening, DefaultThenCancelLeavesTheFactoryValues)
{
    // The factory column of a type-11 camera; the camera starts elsewhere,
    // at compression level 5.
    const std::map<int, std::int16_t> factory = {{5, 1},  {8, 1},  {9, 0},  {10, 0}, {20, 25}, {21, 25},
                                                 {22, 60}, {23, 30}, {24, 24}, {25, 5}, {30, 150}};
    // Apart from register 10, which is 0 in both, the starting values differ from the factory
    // column, so a register left or put back at its opening value fails the final loop.
    connectCamera(11, {{5, 0}, {8, 0}, {9, 1}, {10, 0}, {20, 10}, {21, 12}, {22, 100}, {23, 70}, {24, 71}, {25, 2}, {30, 160}});
    sim->updateState([&](camsim::CameraState& st) {
        st.scaleFactor = kScaleOfLevel5;
        for (const auto& [reg, value] : factory)
            st.cameraInfoDefaults[static_cast<std::size_t>(reg)] = value;
    });
    PictureDialog* d = openDialog(11);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->fraRate->isEnabled());
    d->cmdDefault->click();
    EXPECT_TRUE(d->cmdOk->isEnabled());
    EXPECT_EQ(d->variables().pictureMark, 1);
    EXPECT_EQ(d->sldCompRate->value(), 2);
    EXPECT_TRUE(d->Op60->isChecked());
    EXPECT_EQ(d->HScrollQuality[0]->value(), 25);
    d->cmdCancel->click();
    EXPECT_FALSE(loaded(11));
    for (const auto& [reg, value] : factory)
        EXPECT_EQ(cameraRegister(reg), value) << reg;
    // Type 11 leaves the rate that Default set, level 2, although the dialog opened at level 5.
    // The type-13 dialog differs: its Cancel writes the rate found at opening.
    EXPECT_EQ(sim->state().scaleFactor, kScaleOfLevel2) << "rate 2";
    EXPECT_TRUE(messages().empty());
}

TEST_F(PictureOpening, AShutterOutsideItsListSelects60AtOpeningAnd100AfterDefault)
{
    connectCamera(11, [] {
        auto registers = kType11;
        registers[22] = 50;
        return registers;
    }());
    // Default now resets the camera to the registers it already has, shutter 50 included. The same
    // value is thus read on both paths, and the path decides the button: 1/60 s by the opening,
    // 1/100 s after Default.
    sim->updateState([](camsim::CameraState& st) { st.cameraInfoDefaults = st.cameraInfo; });
    PictureDialog* d = openDialog(11);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->Op60->isChecked());
    sim->updateState([](camsim::CameraState& st) { st.cameraInfoDefaults[22] = 50; });
    d->cmdDefault->click();
    EXPECT_TRUE(d->Op100->isChecked());
}

TEST_F(PictureOpening, CancelOfTheType13DialogRestoresRegistersThenTheLens)
{
    connectCamera(13, kType13);
    setLens(kLensAutomatic);
    PictureDialog* d = openDialog(13);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->lens->sldIris->isVisibleTo(d)) << "automatic iris: no slider";
    // Manual iris at 80 %, then a picture change.
    d->lens->chk_AutoIris->click();
    EXPECT_TRUE(d->lens->sldIris->isVisibleTo(d));
    EXPECT_EQ(d->lens->sldIris->value(), 80);
    d->chk_BLC->click();
    // The rate and the registers go back in ascending order whether changed or not, then the lens
    // record three times, with a read before each write. The three writes are the same: iris mode
    // 0 with level 20, from the raw automatic level 51, so the manual 80 % set above does not stay
    // in force.
    EXPECT_EQ(cancel(*d), (std::vector<std::string>{"rate:=36", "5:=1", "8:=1", "9:=1", "20:=20", "21:=40", "22:=60",
                                                     "23:=30", "24:=24", "25:=5", "lens?", "lens:=0,20,0,40,0,20",
                                                     "lens?", "lens:=0,20,0,40,0,20", "lens?",
                                                     "lens:=0,20,0,40,0,20"}))
        << "the automatic mode with the automatic level found";
    EXPECT_FALSE(loaded(13));
}

TEST_F(PictureOpening, TheType13ZoomSliderSendsNothingWhileDisconnected)
{
    connectCamera(13, kType13);
    setLens(kLensAutomatic);
    PictureDialog* d = openDialog(13);
    ASSERT_NE(d, nullptr);
    sim->clearLog();
    session().Connected = false;
    d->lens->sldZoom->setValue(90);
    EXPECT_EQ(pictureRequests(), std::vector<std::string>{});
    session().Connected = true;
    // A new value is needed here: setting the slider to 90 again would raise no change. The other
    // fields keep what the camera held, focus at 40 and the automatic iris at 20.
    d->lens->sldZoom->setValue(100);
    EXPECT_EQ(pictureRequests(), (std::vector<std::string>{"lens?", "lens:=0,100,0,40,0,20"}))
        << "the automatic iris level as the camera holds it";
    EXPECT_EQ(session().ZoomPos, 100);
    EXPECT_TRUE(d->cmdOk->isEnabled());
}

TEST_F(PictureOpening, ATypeElevenCameraInMpegModeKeepsItsCompressionControlsDisabled)
{
    connectCamera(11, kType11);
    session().MpegMode = 1;
    PictureDialog* d = openDialog(11);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->sldCompRate->isEnabled());
    EXPECT_FALSE(d->Text1->isEnabled());
    EXPECT_TRUE(d->chk_AGC->isEnabled());
}

TEST_F(PictureOpening, ALostAnswerDuringOpeningOrCancel)
{
    struct Case {
        const char* what;
        bool duringCancel;
        bool connected;
        std::vector<int> messages;
        bool disabled;
        bool stays;
    };
    // A lost answer alone gives no message; 214 appears when the session is also disconnected. A
    // failed opening keeps the dialog up with its controls disabled, while a failed Cancel unloads
    // it when the connection is gone.
    const Case cases[] = {
        {"opening, connected: disabled, no message", false, true, {}, true, true},
        {"opening, connection gone: disabled, 214", false, false, {214}, true, true},
        {"Cancel, connected: the dialog stays as it was", true, true, {}, false, true},
        {"Cancel, connection gone: 214, unloaded", true, false, {214}, false, false},
    };
    for (int type : {11, 13}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(type) + ": " + c.what);
            connectCamera(type, type == 11 ? kType11 : kType13);
            PictureDialog* d = nullptr;
            if (c.duringCancel) {
                d = openDialog(type);
                ASSERT_NE(d, nullptr);
                d->chk_BLC->click();
                scriptRegisters({}, {}, {8});
                session().Connected = c.connected;
                prompts.clear();
                d->cmdCancel->click();
            } else {
                // Register 24 comes early in both reading orders, third in type 11 and fourth in
                // type 13, and it fills level box 3, which therefore has to be empty below.
                scriptRegisters({24}, {});
                session().Connected = c.connected;
                d = openDialog(type);
                ASSERT_NE(d, nullptr);
            }
            EXPECT_EQ(messages(), c.messages);
            EXPECT_EQ(loaded(type), c.stays);
            EXPECT_EQ(!d->fraRate->isEnabled(), c.disabled);
            if (!c.duringCancel) {
                EXPECT_EQ(d->txtQuality[3]->text(), "") << "the lost value is not shown";
            }
            TearDown();
            SetUp();
        }
    }
}

}  // namespace
}  // namespace apptest

namespace apptest {
namespace {

using app::core::session;
using app::settings::PictureDialog;

// Default of the type-13 dialog resets the camera twice, with a reading pass between as a check; a
// failure in the first reset or in that pass must keep the second from being sent.
class Type13Default : public SettingsTest {};

TEST_F(Type13Default, ResetsChecksResetsAgainAndReadsInItsOrder)
{
    const std::map<int, std::int16_t> opened = {{5, 1},  {8, 1},  {9, 1},  {20, 20}, {21, 40},
                                                {22, 60}, {23, 30}, {24, 24}, {25, 5}};
    connectCamera(13, opened);
    sim->updateState([](camsim::CameraState& st) {
        st.scaleFactor = kScaleOfLevel5;
        st.cameraInfoDefaults = st.cameraInfo;
        st.cameraInfoDefaults[9] = 0;
        st.cameraInfoDefaults[20] = 25;
        st.cameraInfoDefaults[21] = 25;
    });
    PictureDialog* d = openDialog(13);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->sldCompRate->value(), 5);
    sim->clearLog();
    d->cmdDefault->click();
    // The first reset is followed by the level-2 rate and a check pass over registers 5 to 24 in
    // ascending order; after the second reset the values are read again in another order. The one
    // register write is 9:=0, which repeats the value just read.
    EXPECT_EQ(pictureRequests(),
              (std::vector<std::string>{"default", "rate:=" + std::to_string(kScaleOfLevel2), "5?", "8?", "9?", "20?",
                                        "21?", "22?", "23?", "24?", "default", "22?", "20?", "21?", "8?", "23?", "24?",
                                        "9?", "9:=0", "25?", "5?"}));
    EXPECT_TRUE(d->cmdOk->isEnabled());
    EXPECT_FALSE(d->variables().updating);
    EXPECT_EQ(d->HScrollQuality[0]->value(), 25);
    // Cancel writes the defaults, and the rate found at opening.
    sim->clearLog();
    d->cmdCancel->click();
    const std::vector<std::string> written = pictureRequests();
    // Guards the range below, which would run past the end of a shorter list.
    ASSERT_GE(written.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(written.begin(), written.begin() + 10),
              (std::vector<std::string>{"rate:=" + std::to_string(kScaleOfLevel5), "5:=1", "8:=1", "9:=0", "20:=25",
                                        "21:=25", "22:=60", "23:=30", "24:=24", "25:=5"}));
}

TEST_F(Type13Default, AFailedResetOrCheckEndsByTheSessionsState)
{
    // Reset loses the answer to the reset command itself; Check lets it succeed and loses register
    // 9 in the pass after it.
    enum class Fault { Reset, Check };
    enum class State { Connected, ConnectionLost, PromptGivenUp };
    struct Case {
        Fault fault;
        State state;
        std::vector<int> messages;
        bool stays;
        bool disabled;
    };
    const Case cases[] = {
        {Fault::Reset, State::Connected, {}, true, false},
        {Fault::Reset, State::ConnectionLost, {214}, false, false},
        {Fault::Reset, State::PromptGivenUp, {312}, false, true},
        {Fault::Check, State::Connected, {}, true, false},
        {Fault::Check, State::ConnectionLost, {214}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.fault)) + "/" + std::to_string(static_cast<int>(c.state)));
        connectCamera(13, {{5, 1}, {8, 1}, {22, 60}, {25, 5}});
        PictureDialog* d = openDialog(13);
        ASSERT_NE(d, nullptr);
        if (c.fault == Fault::Reset)
            sim->dropReplies(camsim::kAlways, camsim::code::kSetCcdDefault);
        else
            scriptRegisters({9}, {});
        // Both flags are turned after the opening, which has to succeed. A prompt given up leaves
        // the session connected with PasswordCancelled set, and ends in 312 instead of 214.
        session().Connected = c.state != State::ConnectionLost;
        session().PasswordCancelled = c.state == State::PromptGivenUp;
        prompts.clear();
        sim->clearLog();
        d->cmdDefault->click();
        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(loaded(13), c.stays);
        EXPECT_EQ(!d->fraRate->isEnabled(), c.disabled);
        EXPECT_FALSE(d->variables().updating);
        const std::vector<std::string> requests = pictureRequests();
        // The request is logged even when its reply is dropped, so a count of 1 also rules out a
        // repeated attempt at the first reset.
        EXPECT_EQ(std::count(requests.begin(), requests.end(), "default"), 1) << "no second reset";
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace apptest
