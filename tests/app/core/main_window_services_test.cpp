// The core procedures that act on the main control windows: the recording
// status pictures and lamp, the reset of the connection displays, and the
// angle-step label, each on the active window only.

#include "app/core/bitmaps.h"
#include "app/core/connection_display.h"
#include "app/core/main_status.h"
#include "app_core_fixture.h"
#include "fake_main_windows.h"

namespace apptest {
namespace {

namespace forms = app::core::forms;
using app::core::session;

// Both windows exist and are visible in every test, and session().SmallPanel selects the active
// one. That lets a test check the window that should change and the one that should not. The two
// pointers are fetched from the form registry and no longer hold once the forms are unloaded.
class MainWindowServices : public AppCoreTest {
protected:
    FakeControlBig* big = nullptr;
    FakeControlSmall* small = nullptr;

    void SetUp() override
    {
        AppCoreTest::SetUp();
        // This supplies the title, Console, that a window shows once its connection displays are
        // reset.
        useUiText("[TITLE_BROWSER]\n1=Console\n");
        // The loaders must be set before loadWindows(), which asks the registry for the forms by
        // these names.
        forms::setLoader("frm_Main_ControlBig", [] { return new FakeControlBig; });
        forms::setLoader("frm_Main_ControlSmall", [] { return new FakeControlSmall; });
        loadWindows();
    }

    // Must be called again after a form is unloaded, to replace the old pointers. The windows are
    // shown because the reset passes over a hidden one.
    void loadWindows()
    {
        big = forms::get<FakeControlBig>("frm_Main_ControlBig");
        small = forms::get<FakeControlSmall>("frm_Main_ControlSmall");
        big->show();
        small->show();
    }

    // The lookups in these helpers use the result of findChild directly, so the name must belong
    // to a control that the given window has.
    static QString text(QWidget* form, const char* label)
    {
        return form->findChild<QLabel*>(label)->text();
    }
    static int choice(QWidget* form, const char* list)
    {
        return form->findChild<QComboBox*>(list)->currentIndex();
    }
    static bool enabled(QWidget* form, const char* item)
    {
        return form->findChild<QAction*>(item)->isEnabled();
    }

    void expectBigUntouched()
    {
        for (const char* label : {"lblCamStatus", "lblCurrentPictMode", "lblCamCurrentPos", "lblAngle"})
            EXPECT_EQ(text(big, label), QStringLiteral("big text")) << label;
        EXPECT_EQ(choice(big, "cmbCam"), 1);
        EXPECT_TRUE(enabled(big, "Mn_Pos"));
        EXPECT_EQ(big->windowTitle(), QStringLiteral("Big, connected"));
    }

    void expectSmallUntouched()
    {
        for (const char* label : {"lblCurrentPictMode", "lblCamCurrentPos", "lblAngle"})
            EXPECT_EQ(text(small, label), QStringLiteral("small text")) << label;
        EXPECT_EQ(choice(small, "cmbPosTbl"), 1);
        EXPECT_EQ(choice(small, "cmbCam"), 1);
        EXPECT_EQ(small->windowTitle(), QStringLiteral("Small, connected"));
    }
};

TEST_F(MainWindowServices, EachRecordingStatusSetsItsThreePicturesAndTheLampTimer)
{
    struct Case {
        std::int16_t state;
        std::vector<std::pair<int, int>> pictures;
        int lampInterval;
    };
    // The three pictures are compared in the order they are loaded. Against status 0, status 1
    // swaps the second and third picture (1039 to 1023, 1065 to 1066) and is the one that gives
    // the lamp an interval; status 2 swaps just the first (1029 to 1022).
    const Case cases[] = {
        {0, {{1029, 0}, {1039, 0}, {1065, 0}}, 0},
        {1, {{1029, 0}, {1023, 0}, {1066, 0}}, 500},
        {2, {{1022, 0}, {1039, 0}, {1065, 0}}, 0},
    };
    for (const Case& c : cases) {
        big->loaded.clear();
        // No status sets 1234, so an interval that was not written is noticed, even where 0 is
        // expected.
        big->tmrRecLamp.setInterval(1234);
        app::core::SetMainStatus(c.state);
        EXPECT_EQ(big->loaded, c.pictures) << c.state;
        EXPECT_EQ(big->tmrRecLamp.interval(), c.lampInterval) << c.state;
    }
    // The pictures exist, and usable and dimmed ones differ.
    for (int number : {1022, 1023, 1029, 1039, 1065, 1066})
        EXPECT_FALSE(app::core::bitmapResource(number).isNull()) << number;
    EXPECT_NE(app::core::bitmapResource(1022), app::core::bitmapResource(1029));
    EXPECT_NE(app::core::bitmapResource(1023), app::core::bitmapResource(1039));
    EXPECT_NE(app::core::bitmapResource(1065), app::core::bitmapResource(1066));
}

TEST_F(MainWindowServices, AnUnknownStatusChangesNothingAndTheCompactWindowKeepsTheLargeOnesPictures)
{
    big->tmrRecLamp.setInterval(1234);
    // The known statuses are 0 to 2; these values lie below them, directly above them and further
    // out.
    for (std::int16_t state : {std::int16_t(5), std::int16_t(-1), std::int16_t(3)})
        app::core::SetMainStatus(state);
    EXPECT_TRUE(big->loaded.empty());
    EXPECT_EQ(big->tmrRecLamp.interval(), 1234);

    // With the compact window active no picture is sent to the large one, yet the lamp timer,
    // which lives on the large window, still gets its 500.
    session().SmallPanel = true;
    app::core::SetMainStatus(1);
    EXPECT_TRUE(big->loaded.empty());
    EXPECT_EQ(big->tmrRecLamp.interval(), 500);
}

TEST_F(MainWindowServices, ResettingTheConnectionDisplaysActsOnTheActiveWindowOnly)
{
    for (bool smallActive : {false, true}) {
        SCOPED_TRACE(smallActive ? "compact window active" : "large window active");
        // Both forms are built anew for each pass, because the first pass clears the large window
        // and the second expects it in its starting state.
        forms::unload("frm_Main_ControlBig");
        forms::unload("frm_Main_ControlSmall");
        loadWindows();
        app::core::SessionState& s = session();
        // Every field starts at something other than its reset value, so each check below proves
        // that the field was written. The reset values differ: -1 for the list index, 0 for the
        // preset.
        s.SmallPanel = smallActive;
        s.ReopenFile = "cam.dat";
        s.CamListIndex = 2;
        s.SelectedPreset = 4;
        s.CameraIDSuffix = "  [ID]";
        s.CameraName = "Gate";
        s.PasswordEntered = true;
        big->tmrRecLamp.setInterval(500);

        app::core::RefreshConnectionUI();

        EXPECT_TRUE(s.ReopenFile.isEmpty());
        EXPECT_EQ(s.CamListIndex, -1);
        EXPECT_EQ(s.SelectedPreset, 0);
        EXPECT_TRUE(s.CameraIDSuffix.isEmpty());
        EXPECT_TRUE(s.CameraName.isEmpty());
        EXPECT_FALSE(s.PasswordEntered);
        // Checked outside the branches because the timer is stopped whichever window is active.
        EXPECT_EQ(big->tmrRecLamp.interval(), 0);

        if (!smallActive) {
            for (const char* label : {"lblCamStatus", "lblCurrentPictMode", "lblCamCurrentPos", "lblAngle"})
                EXPECT_EQ(text(big, label), QString()) << label;
            EXPECT_EQ(choice(big, "cmbCam"), -1);
            for (const char* item : {"Mn_Pos", "Mn_Quality", "Mn_CaptSpeed", "Mn_Alarm", "Mn_AlarmReg"})
                EXPECT_FALSE(enabled(big, item)) << item;
            // The reset disables five of the six actions and leaves this one usable.
            EXPECT_TRUE(enabled(big, "Mn_TimeStamp"));
            EXPECT_EQ(big->windowTitle(), QStringLiteral("Console"));
            // QImage's comparison also looks at the pixel format, so the label's pixmap is
            // converted before it is compared with the bitmap.
            EXPECT_EQ(big->imgRecLmp->pixmap().toImage().convertToFormat(QImage::Format_RGB888),
                      app::core::bitmapResource(1065));
            expectSmallUntouched();
        } else {
            for (const char* label : {"lblCurrentPictMode", "lblCamCurrentPos", "lblAngle"})
                EXPECT_EQ(text(small, label), QString()) << label;
            EXPECT_EQ(choice(small, "cmbPosTbl"), -1);
            EXPECT_EQ(choice(small, "cmbCam"), -1);
            EXPECT_EQ(small->windowTitle(), QStringLiteral("Console"));
            expectBigUntouched();
        }
    }
}

TEST_F(MainWindowServices, AHiddenWindowIsNotResetButTheSessionIs)
{
    // SmallPanel is left unset, so the hidden window is the active one. The reset is not passed on
    // to the visible compact window, but the session fields are still cleared.
    big->hide();
    session().CameraName = "Gate";
    app::core::RefreshConnectionUI();
    EXPECT_TRUE(session().CameraName.isEmpty());
    expectBigUntouched();
    expectSmallUntouched();
}

TEST_F(MainWindowServices, TheAngleStepShowsOnTheActiveWindowWithoutABlank)
{
    // The number is followed directly by "deg.", so 15 gives "15deg." with no blank before or
    // between.
    session().PanTiltStep = 15;
    app::core::ShowPanTiltStep();
    EXPECT_EQ(text(big, "lblAngle"), QStringLiteral("15deg."));
    EXPECT_EQ(text(small, "lblAngle"), QStringLiteral("small text"));

    session().SmallPanel = true;
    session().PanTiltStep = 300;
    app::core::ShowPanTiltStep();
    EXPECT_EQ(text(small, "lblAngle"), QStringLiteral("300deg."));
    // The large window keeps its earlier 15deg. after the switch, so the new step went to the
    // compact window alone.
    EXPECT_EQ(text(big, "lblAngle"), QStringLiteral("15deg."));
}

}  // namespace
}  // namespace apptest
