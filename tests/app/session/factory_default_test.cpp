// The factory default box against a simulated camera, its timer stepped by
// hand: the steps each camera type runs, the line each step lists (compared
// byte for byte), the register read-back, the stop at the first failure with
// the failure box, and no second run while that box is up.

#include "app/core/form_timer.h"
#include "app/core/twips.h"
#include "app/workforms/frm_Default.h"
#include "platform/automation/variant.h"
#include "factory_camera.h"
#include "session_fixture.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace apptest {
namespace {

using app::core::session;
using app::workforms::frm_Default;
using platform::presenter::Icon;
using platform::presenter::PromptKind;

// The eleven register lines; `wrong` names the one that does not match.
std::vector<std::string> registerLines(const std::string& wrong = {})
{
    std::vector<std::string> lines;
    // A matching name gets stars and "NG!", the others dashes and "OK!": "WBG" gives
    // "***********WBG NG!". With the default empty argument no name matches, so every line says
    // OK.
    for (const char* name :
         {"Comp", "AGC", "AWB", "BLC", "RYGAIN", "BYGAIN", "ShutterSpeed", "WBR", "WBG", "BLC Value", "DC Iris"})
        lines.push_back(name == wrong ? "***********" + wrong + " NG!" : "-----------" + std::string(name) + " OK!");
    return lines;
}

// Puts the parts one after the other, so a case can set the register lines between the steps
// before and after them.
std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The cases' scripts reach the camera through a FactoryDefault reference. A test class derived
// from this one could not use a protected member through such a reference, so sim is made public
// here.
class FactoryDefault : public SessionTest {
public:
    using SessionTest::sim;

protected:
    void SetUp() override
    {
        // The box's timer ticks only when a test steps it.
        app::core::FormTimer::holdAll(true);
        SessionTest::SetUp();
    }
    // The timers are let go only after the base fixture has gone, the reverse of SetUp, so a box
    // still loaded cannot tick during the tear-down.
    void TearDown() override
    {
        SessionTest::TearDown();
        app::core::FormTimer::holdAll(false);
    }

    int requests(std::uint16_t command) const { return SessionTest::requests(command); }
};

// A copy of the box's state at the moment the failure box asks. It has to be taken then, because
// the OK button is enabled again by the time the tick returns.
struct Seen {
    Prompt prompt;
    int timerInterval;
    bool timerEnabled;
    bool okEnabled;
    int lines;
};

// One hand-made tick runs the whole sequence. Each case compares the listed lines, the requests
// the camera counted and, after a failure, what the box looked like behind the failure box.
TEST_F(FactoryDefault, EachCameraRunsItsStepsAndTheFirstFailureEndsTheRun)
{
    namespace code = camsim::code;
    struct Case {
        const char* what;
        int type;
        bool address;
        std::function<void(FactoryDefault&)> script;
        std::vector<std::string> lines;
        bool failed;
        int registerReads;  // get_camera_info
        // A run stops at its first failed step: with the compression refused, the list ends at its
        // third line, and no register is read and no frame rate sent. A wrong WBG still lists all
        // eleven registers before the failure line. When the frame-rate answer is lost, the camera
        // has received the request, so it counts as 1 although the step fails.
        int frameRateSets;  // set_jpeg_mode
    } const cases[] = {
        {"type 11 at its factory values", 11, true, [](FactoryDefault&) {},
         joined({{kFrameSizeOk, kOrientationOk, kCompressionOk, kPictureOk, kIrisOk}, registerLines(),
                 {kRegistersOk, kFrameRateOk, kNormalEnd}}),
         false, 10, 1},
        {"type 11 whose WBG reads 25",
         11, true, [](FactoryDefault& t) { t.sim->updateState([](camsim::CameraState& st) { st.cameraInfoDefaults[24] = 25; }); },
         joined({{kFrameSizeOk, kOrientationOk, kCompressionOk, kPictureOk, kIrisOk}, registerLines("WBG"),
                 {kRegistersFailed}}),
         true, 10, 0},
        {"type 11 whose compression is refused", 11, true,
         [](FactoryDefault& t) { t.sim->refuseCommand(code::kSetScaleFactor); },
         {kFrameSizeOk, kOrientationOk, kCompressionFailed}, true, 0, 0},
        {"type 11 whose frame-rate answer is lost", 11, true,
         [](FactoryDefault& t) { t.sim->dropReplies(camsim::kAlways, code::kSetJpegMode); },
         joined({{kFrameSizeOk, kOrientationOk, kCompressionOk, kPictureOk, kIrisOk}, registerLines(),
                 {kRegistersOk, kFrameRateFailed}}),
         true, 10, 1},
        {"type 3", 3, true, [](FactoryDefault&) {},
         {kFrameSizeOk, kOrientationOk, kCompressionOk, kFrameRateOk, kNormalEnd}, false, 0, 1},
        {"no camera address", 11, false, [](FactoryDefault&) {}, {kFrameSizeFailed}, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startCamera(c.type, factoryRegisters);
        auto* camera = app::core::forms::get<app::liveview::frmCamW_P8>("frmCamW_P8");
        ASSERT_NE(camera, nullptr);
        if (c.address) {
            ASSERT_TRUE(camera->Lumo1->put("RemoteIPAddress", platform::automation::Variant("127.0.0.1")));
        }
        // No camera is connected through the main window here, so the type that decides the steps
        // is set by hand, before the box is loaded.
        session().CameraType = static_cast<std::int16_t>(c.type);
        c.script(*this);

        auto* box = app::core::forms::get<frm_Default>("frm_Default");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle().toStdString(), kCaption);
        EXPECT_EQ(box->lst_D->count(), 0);
        EXPECT_EQ(box->tmr_D.interval(), 1000);
        EXPECT_TRUE(box->tmr_D.enabled());
        EXPECT_EQ(box->pos(), QPoint(camera->width() + app::core::twipsToPixelsX(500), 0)) << "right of the camera";
        EXPECT_TRUE(sim->log().empty()) << "nothing is sent before the first tick";

        // What the box shows while the failure box is up.
        std::vector<Seen> seen;
        // Records the state and then gives the default answer, so the run goes on as it would
        // after the user closes the failure box.
        platform::presenter::ScopedScript script([&](const Prompt& prompt) {
            seen.push_back({prompt, box->tmr_D.interval(), box->tmr_D.enabled(), box->cmdOK_D->isEnabled(),
                            box->lst_D->count()});
            return platform::presenter::defaultAnswer(prompt);
        });
        // The steps all run inside this call, so the list and the request counts can be read right
        // after it.
        box->tmr_D.tick();

        std::vector<std::string> lines;
        for (int i = 0; i < box->lst_D->count(); ++i)
            lines.push_back(box->lst_D->item(i)->text().toStdString());
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(requests(code::kGetCameraInfo), c.registerReads);
        EXPECT_EQ(requests(code::kSetJpegMode), c.frameRateSets);
        // The CCD defaults are requested once in a run that gets as far as reading the registers,
        // and not at all in the others.
        EXPECT_EQ(requests(code::kSetCcdDefault), c.registerReads > 0 ? 1 : 0);
        EXPECT_TRUE(box->cmdOK_D->isEnabled());
        EXPECT_EQ(box->tmr_D.interval(), 0) << "the timer ran once";
        if (c.failed) {
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].prompt.kind, PromptKind::Message);
            EXPECT_EQ(seen[0].prompt.text.toStdString(), kFailureBox);
            EXPECT_EQ(seen[0].prompt.caption.toStdString(), kCaption);
            EXPECT_EQ(seen[0].prompt.icon, Icon::Critical);
            EXPECT_EQ(seen[0].prompt.buttons, std::vector<Button>{Button::Ok});
            EXPECT_EQ(seen[0].timerInterval, 0) << "no tick can start a second run while the box is up";
            EXPECT_FALSE(seen[0].okEnabled);
            EXPECT_EQ(seen[0].lines, static_cast<int>(c.lines.size())) << "the failure line stands first";
        } else {
            EXPECT_TRUE(seen.empty());
            // After a full run the simulated camera itself is asked, so lines that say OK without
            // a matching setting would be noticed.
            const camsim::CameraState st = sim->state();
            EXPECT_EQ(st.frameSize, (camsim::FrameSize{320, 240}));
            EXPECT_EQ(st.cameraInfo[camsim::kUpsideDownItem], 0);
            EXPECT_EQ(st.scaleFactor, 36) << "compression 2";
            EXPECT_EQ(st.frameRateCode, 1) << "15 frames a second";
            // The type 3 run sends no CCD defaults and reads no registers, so this item differs by
            // type.
            EXPECT_EQ(st.cameraInfo[30], c.type == 11 ? 150 : 99);
        }

        box->cmdOK_D->click();
        EXPECT_EQ(app::core::forms::loaded("frm_Default"), nullptr) << "OK unloads it";
        // Gives the next case a fresh camera, without this one's refusals or dropped replies.
        // SetUp comes last because the framework's own TearDown still follows.
        TearDown();
        SetUp();
    }
}

// The first test steps the box without showing it; here the same run and the OK click happen
// inside exec(), which must return because of the click.
TEST_F(FactoryDefault, ShownModallyItsRunAndOkEndTheModalLoop)
{
    startCamera(3, factoryRegisters);
    auto* camera = app::core::forms::get<app::liveview::frmCamW_P8>("frmCamW_P8");
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(camera->Lumo1->put("RemoteIPAddress", platform::automation::Variant("127.0.0.1")));
    session().CameraType = 3;
    // OK unloads the box while this test still holds it, so a plain pointer could be left
    // dangling. QPointer turns null once the widget is deleted.
    QPointer<frm_Default> box = app::core::forms::get<frm_Default>("frm_Default");
    ASSERT_NE(box, nullptr);

    int linesInTheLoop = 0;
    bool modal = false;
    // Queued before exec() and delivered once its loop runs, which is the only way to act on the
    // box while exec() blocks. The lines are counted before the click, since the click unloads the
    // box.
    QTimer::singleShot(0, box, [&] {
        modal = box->isModal() && box->isVisible();
        box->tmr_D.tick();
        linesInTheLoop = box->lst_D->count();
        box->cmdOK_D->click();
    });
    // Only when OK fails to end the loop: the test fails instead of waiting.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        ADD_FAILURE() << "OK did not end the modal loop";
        // The box may already be gone when the guard fires, so it is tested first.
        if (box)
            box->done(0);
    });
    guard.start(60000);
    box->exec();
    guard.stop();
    EXPECT_TRUE(modal);
    // The type 3 run lists five lines: frame size, orientation, compression, frame rate and the
    // normal end.
    EXPECT_EQ(linesInTheLoop, 5);
    EXPECT_EQ(app::core::forms::loaded("frm_Default"), nullptr);
}

// The service button shows the box modally; a script that answers the box
// without showing it leaves nothing loaded, and no timer of the box is left
// to start a run.
TEST_F(FactoryDefault, TheServiceButtonAnsweredByAScriptLeavesNoBoxLoaded)
{
    showMainWindow();
    QPointer<QWidget> box;
    int dialogs = 0;
    // The box is looked up while its dialog prompt is being answered, the one moment at which it
    // must be loaded without being shown.
    platform::presenter::ScopedScript script([&](const Prompt& prompt) {
        if (prompt.kind == PromptKind::Dialog && prompt.text == QLatin1String("frm_Default")) {
            ++dialogs;
            box = app::core::forms::loaded("frm_Default");
        }
        return platform::presenter::defaultAnswer(prompt);
    });
    main->cmdIni_Click();
    EXPECT_EQ(dialogs, 1);
    // Also shows that the unload only schedules the deletion: the pointer would be null here if
    // the widget had been deleted at once.
    EXPECT_NE(box, nullptr) << "the box was loaded for the prompt";
    EXPECT_EQ(app::core::forms::loaded("frm_Default"), nullptr) << "and unloaded after it";
    // Delivers the pending deferred deletions now, without waiting for an event loop to do it.
    // Without this call the box would still exist at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(box, nullptr) << "the box is gone with its timer";
}

}  // namespace
}  // namespace apptest
