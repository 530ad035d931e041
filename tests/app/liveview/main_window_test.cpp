// The main control window in process: its load (captions, switches,
// pictures, placement, camera list), choosing a camera, and the close
// question with the shutdown that follows a confirmed close.

#include "app/core/control_panel_state.h"
#include "app/core/session_state.h"
#include "app/core/start_up.h"
#include "app/core/twips.h"
#include "app/core/ui_text.h"
#include "app/liveview/frm_Main_ControlBig.h"
#include "app/liveview/liveview_forms.h"
#include "app_core_fixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSlider>

#include <memory>

namespace {

namespace fs = std::filesystem;
using apptest::iniValue;
using app::liveview::frm_Main_ControlBig;

// Puts settings, camera files and session values in place, builds the real window and judges it by
// its public widgets, the session, the recorded prompts and the files left on disk. What the
// window reads while it is built, such as Lumo.ini and the command line, has to be set before
// load(). Replies to message boxes go into answers before the action that asks. The checks follow
// that action directly, because the window reacts inside the triggering call and no event loop is
// run.
const std::string kComment = "; Camera connection file";

// Owns the window that load() builds and converts between its pixels and the twips used in the
// settings file.
class MainWindow : public apptest::AppCoreTest {
protected:
    // The paths are set after the base set-up and before a test body runs, so a window built by
    // the test finds its settings and camera files under home.
    void SetUp() override
    {
        AppCoreTest::SetUp();
        app::core::SessionState& s = app::core::session();
        s.AppPath = home;
        s.SettingsIni = home / "Lumo.ini";
        s.LocalizeFile = apptest::deliveredUiTextFile();
        // A bare file name, such as the lumo7.dat of the command line test, is resolved against
        // the working directory, so that must be the folder writeCamera() writes to.
        fs::current_path(home);
    }

    void TearDown() override
    {
        // Destroys the window while the base fixture is still set up; as a plain member it would
        // outlive TearDown(). Resetting an empty pointer does nothing, which covers the test that
        // never calls load().
        window.reset();
        AppCoreTest::TearDown();
    }

    void writeCamera(const std::string& file, const std::string& name)
    {
        // The file has a name for the list and a type for the index, but no address. Choosing such
        // a camera therefore ends in a failed connect.
        kdtest::writeFile(home / file, kComment + "\r\n[camera]\r\nNAME=" + name + "\r\nTYPE=11\r\n");
    }

    void settings(const std::string& text) { kdtest::writeFile(home / "Lumo.ini", text); }

    // Builds the window without showing it; tests that need it on the screen call show()
    // themselves. If a window is still held, the new one is constructed before the old one is
    // destroyed, so a loop should reset the pointer first.
    frm_Main_ControlBig& load()
    {
        window = std::make_unique<frm_Main_ControlBig>();
        return *window;
    }

    // Keeps the row order, so comparing the result with a list checks the sorting as well as the
    // names.
    static QStringList items(const QComboBox* list)
    {
        QStringList result;
        for (int i = 0; i < list->count(); ++i)
            result.append(list->itemText(i));
        return result;
    }

    // A control without the property reads as 0, which is none of the expected picture numbers, so
    // a missing picture fails the comparison.
    static int picture(const QWidget* control) { return control->property("pictureNumber").toInt(); }

    static QSize screenTwips()
    {
        const QSize pixels = QGuiApplication::primaryScreen()->geometry().size();
        return {app::core::pixelsToTwipsX(pixels.width()), app::core::pixelsToTwipsY(pixels.height())};
    }

    // Needs a window from load(). Positions are whole pixels, so at 96 dpi the result moves in
    // steps of 15 twips (1440 / 96).
    QPoint windowTwips() const
    {
        return {app::core::pixelsToTwipsX(window->x()), app::core::pixelsToTwipsY(window->y())};
    }

    // Stays empty in the test that takes its window from the form registry.
    std::unique_ptr<frm_Main_ControlBig> window;
};

TEST_F(MainWindow, CaptionsComeFromTheUiTextFile)
{
    // Each text repeats its own key, so a caption taken from the wrong key shows up by number in
    // the failure. The text must be in use before load(), which is when the captions are read.
    std::string text = "[TITLE_BROWSER]\r\n1=Console Title\r\n[MAIN_CONTROL_B_A]\r\n";
    for (int key : {2, 3, 4, 5, 6, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27, 28, 29, 31, 34})
        text += std::to_string(key) + "=Text " + std::to_string(key) + "\r\n";
    useUiText(text);
    frm_Main_ControlBig& w = load();
    EXPECT_EQ(w.windowTitle(), "Console Title");
    // For the labels checked here, the key is 19 plus the index: label 5 takes key 24 and label 8
    // takes key 27.
    const std::vector<std::pair<QString, QString>> shown = {
        {w.Mn_Main_File->menuAction()->text(), "Text 2"}, {w.Mn_New->text(), "Text 3"},
        {w.mn_Delete->text(), "Text 4"},                  {w.Mn_End->text(), "Text 5"},
        {w.Mn_Main_Display->text(), "Text 6"},            {w.Mn_Main_Set->menuAction()->text(), "Text 10"},
        {w.Mn_Quality->text(), "Text 12"},                {w.Mn_CaptSpeed->text(), "Text 13"},
        {w.Mn_Pos->text(), "Text 14"},                    {w.Mn_TimeStamp->text(), "Text 15"},
        {w.Mn_FileInfo->text(), "Text 16"},               {w.Mn_Main_Help->menuAction()->text(), "Text 17"},
        {w.Mn_Version->text(), "Text 18"},                {w.Mn_AlarmReg->text(), "Text 28"},
        {w.Mn_Alarm->text(), "Text 29"},                  {w.Mn_Standby->text(), "Text 31"},
        {w.Mn_ExternalControl->text(), "Text 34"},        {w.lblLabel_Caption[0]->text(), "Text 19"},
        {w.lblLabel_Caption[5]->text(), "Text 24"},       {w.lblLabel_Caption[7]->text(), "Text 26"},
        {w.lblLabel_Caption[8]->text(), "Text 27"},
    };
    for (const auto& [actual, expected] : shown)
        EXPECT_EQ(actual, expected);
}

TEST_F(MainWindow, ControlsCarryTheirNamesAndThePanelShowsItsFirstPictures)
{
    frm_Main_ControlBig& w = load();
    // 3870 twips are 258 pixels at 15 twips to the pixel.
    EXPECT_EQ(w.height(), app::core::twipsToPixelsY(3870));
    // Elements of a control array carry their index in the object name, as in "led(0)", so a
    // lookup by name needs the brackets too.
    for (const char* name : {"cmbCam", "lblCamStatus", "lblAngle", "imgButton_Pos(9)", "led(0)", "imgButton_Cur(7)",
                             "imgZoomBack", "pictZoomPos", "VScrollZoom", "cmdIni"})
        EXPECT_NE(w.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    // The rows are checked at both ends: the position buttons run from 1001 to 1010 and the cursor
    // buttons from 1041 to 1048, one number per index.
    const std::vector<std::pair<QWidget*, int>> pictures = {
        {w.imgButton_Snap, 1021},   {w.imgButton_PlayBack, 1138}, {w.imgButton_RecStart, 1029},
        {w.imgButton_RecStop, 1039}, {w.imgRecLmp, 1065},         {w.imgButton_ShowCtrlS, 1025},
        {w.imgButton_AnglePre, 1026}, {w.imgButton_AngleNext, 1027}, {w.imgMotorBase, 1062},
        {w.imgZoomIn, 1081},        {w.imgZoomOut, 1079},         {w.imgButton_Resize, 1191},
        {w.imgButton_Pos[0], 1001}, {w.imgButton_Pos[9], 1010},   {w.led[4], 1063},
        {w.imgButton_Cur[0], 1041}, {w.imgButton_Cur[7], 1048},
    };
    for (const auto& [control, number] : pictures) {
        EXPECT_EQ(picture(control), number) << control->objectName().toStdString();
        // The cast result is used unchecked, so a control added to this table has to be a QLabel.
        EXPECT_FALSE(qobject_cast<QLabel*>(control)->pixmap().isNull()) << control->objectName().toStdString();
    }
    // Not connected: the camera menus wait for a camera.
    for (QAction* item : {w.Mn_Quality, w.Mn_Pos, w.Mn_CaptSpeed, w.Mn_Alarm, w.Mn_AlarmReg})
        EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
    // No camera file was written for this test; the tests that write one expect this item to be
    // enabled.
    EXPECT_FALSE(w.Mn_FileInfo->isEnabled());
    // The window was never shown, so isVisible() would be false for any child. isVisibleTo() tells
    // whether the button would appear together with the window.
    EXPECT_FALSE(w.cmdAlarmOut->isVisibleTo(&w));
    EXPECT_FALSE(w.cmdGetMac->isVisibleTo(&w));
    // The zoom mark sits centred on its bar.
    EXPECT_EQ(w.pictZoomPos->geometry().center().x() / 2, w.pictZoomBack->geometry().center().x() / 2);
}

TEST_F(MainWindow, ThePanelShowsWhatTheCameraTypeOffers)
{
    frm_Main_ControlBig& w = load();
    w.show();
    // How bright a picture control shows on the window: the mean of the
    // grey values of its place, 0 to 255.
    const auto brightness = [&w](QLabel* control) {
        // Grabs the window at the control's place instead of the control alone, so the background
        // behind a transparent picture counts as it does for the operator.
        const QImage image = w.grab(QRect(control->mapTo(&w, QPoint(0, 0)), control->size())).toImage();
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += qGray(image.pixel(x, y));
        // Divides by the size of the image, not of the control, because a grab has more pixels on
        // a scaled screen.
        return sum / (image.width() * image.height());
    };
    // The reference values come from the freshly loaded panel and must be taken before the loop
    // changes the camera type.
    const double nextUsable = brightness(w.imgButton_AngleNext);
    const double previousUsable = brightness(w.imgButton_AnglePre);
    struct Case {
        int type;
        bool zoomButtons;  // shown (greyed for type 11)
        bool angleStep;
    };
    // Types with and without the angle step take turns, so the arrows have to become bright again
    // as well as dim. Type 11 separates the two columns: its zoom buttons show while its angle
    // step stays unusable.
    const Case cases[] = {
        {20, false, false}, {1, false, false}, {0, false, true}, {2, false, true},
        {11, true, false},  {13, true, true},  {3, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // SetControlPanelState() takes no argument and works from the session, so the type has to
        // be stored first.
        app::core::session().CameraType = static_cast<std::int16_t>(c.type);
        app::core::SetControlPanelState();
        EXPECT_EQ(w.imgZoomIn->isVisibleTo(&w), c.zoomButtons);
        EXPECT_EQ(w.imgZoomOut->isVisibleTo(&w), c.zoomButtons);
        EXPECT_EQ(w.imgButton_AngleNext->isEnabled(), c.angleStep);
        // A usable arrow looks as it did; one that cannot be used is clearly
        // dimmer.
        const double dimmed = 0.75;
        // The comparison with angleStep checks both directions: with a reference of 200, a usable
        // arrow must reach 150 and an unusable one must stay below it.
        EXPECT_EQ(brightness(w.imgButton_AngleNext) >= dimmed * nextUsable, c.angleStep)
            << "the arrow looks as usable as it is";
        EXPECT_EQ(brightness(w.imgButton_AnglePre) >= dimmed * previousUsable, c.angleStep);
    }
}

TEST_F(MainWindow, PictureCodesReachTheirControlAndOthersChangeNothing)
{
    frm_Main_ControlBig& w = load();
    struct Case {
        int code;
        int index;
        QWidget* control;
        int number;
    };
    // For an array the code is a base to which the index is added: 1011 with index 3 gives 1014,
    // and 1401 with index 9 gives 1410. The led code 1064 is shown unchanged at index 2, and
    // single controls ignore the index, as 1032 with index 7 shows.
    for (const Case& c : std::vector<Case>{{1011, 3, w.imgButton_Pos[3], 1014}, {1401, 9, w.imgButton_Pos[9], 1410},
                                           {1051, 5, w.imgButton_Cur[5], 1056}, {1064, 2, w.led[2], 1064},
                                           {1032, 7, w.imgButton_RecStart, 1032}, {1140, 0, w.imgButton_PlayBack, 1140},
                                           {1192, 0, w.imgButton_Resize, 1192}, {1082, 0, w.imgZoomIn, 1082}}) {
        w.LoadImage_ControlB(c.code, c.index);
        EXPECT_EQ(picture(c.control), c.number) << c.code;
    }
    // Unknown codes and indexes outside an array leave every picture as it was.
    const int before = picture(w.imgButton_Pos[0]);
    // 1002 lies within the position buttons' numbers but is no code itself. The other pairs step
    // just outside an array: index 10 after the last position button, and -1 before the first
    // cursor button.
    for (const auto& [code, index] : std::vector<std::pair<int, int>>{{1002, 0}, {9999, 0}, {1001, 10}, {1041, -1}, {1063, 10}})
        w.LoadImage_ControlB(code, index);
    EXPECT_EQ(picture(w.imgButton_Pos[0]), before);
}

TEST_F(MainWindow, SettingsSwitchesShowTheServiceButtons)
{
    // Both switches are off by default: without them the panel test finds the alarm output and MAC
    // buttons hidden.
    settings("[Alarm]\r\nForceOut=1\r\n[Mode]\r\nManufactureMode=1\r\n");
    frm_Main_ControlBig& w = load();
    for (QPushButton* button : {w.cmdAlarmOut, w.cmdGetMac, w.cmdIni}) {
        EXPECT_TRUE(button->isVisibleTo(&w)) << button->objectName().toStdString();
        EXPECT_TRUE(button->isEnabled());
        // A shown button says what it does, in full.
        EXPECT_FALSE(button->text().isEmpty()) << button->objectName().toStdString();
        // Leaves 8 pixels beside the text, so that a caption which only just fits does not touch
        // the button's border.
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 8, button->width())
            << button->objectName().toStdString();
    }
}

TEST_F(MainWindow, ThePositionComesFromTheSettingsFileAndOffScreenIsCentred)
{
    const QSize screen = screenTwips();
    struct Case {
        std::string saved;  // empty: no entry
        bool centreX;
        bool centreY;
    };
    // Each axis is judged on its own: with -20000,450 only x is replaced by the centred value and
    // y stays 450.
    for (const Case& c : std::vector<Case>{{"", true, true}, {"CtlB=300,450", false, false},
                                           {"CtlB=-20000,450", true, false}, {"CtlB=300,99999", false, true}}) {
        SCOPED_TRACE(c.saved);
        // The case without an entry still writes a settings file, an empty one, which also removes
        // the position of the case before.
        settings(c.saved.empty() ? std::string() : "[app]\r\n" + c.saved + "\r\n");
        load();
        const QSize size(app::core::pixelsToTwipsX(window->width()), app::core::pixelsToTwipsY(window->height()));
        const QPoint at = windowTwips();
        // One pixel of tolerance: 300 twips are exactly 20 pixels, but a centred value can fall
        // between two pixels.
        EXPECT_NEAR(at.x(), c.centreX ? (screen.width() - size.width()) / 2 : 300, 15);
        EXPECT_NEAR(at.y(), c.centreY ? (screen.height() - size.height()) / 2 : 450, 15);
        // Without this the next load() would build its window while this one still exists.
        window.reset();
    }
}

TEST_F(MainWindow, ListsTheCameraFilesAndChoosingOneConnectsIt)
{
    // Written in reverse order, so that the list's Gate before Yard cannot come from the order of
    // creation.
    writeCamera("lumo2.dat", "Yard");
    writeCamera("lumo1.dat", "Gate");
    // Loaded as the program loads it, so that the connect finds it.
    app::liveview::registerLiveviewForms();
    auto& w = *app::core::forms::get<frm_Main_ControlBig>(QStringLiteral("frm_Main_ControlBig"));
    w.show();
    EXPECT_EQ(items(w.cmbCam), (QStringList{"Gate", "Yard"}));
    EXPECT_EQ(w.cmbCam->currentIndex(), -1);
    EXPECT_TRUE(w.Mn_FileInfo->isEnabled());
    EXPECT_TRUE(fs::exists(home / "inf.$$$"));

    // The chosen file is connected; these files name no camera address, so
    // the connect fails with message 216 and the choice is cleared again.
    app::core::SessionState& s = app::core::session();
    // Changing the index runs the whole connect attempt before the call returns, including its
    // message, so the results can be read at once.
    w.cmbCam->setCurrentIndex(1);
    EXPECT_EQ(fs::path(s.CameraFilePath.toStdString()), home / "lumo2.dat");
    EXPECT_EQ(iniValue(home / "Lumo.ini", "app", "lastfile"), (home / "lumo2.dat").string());
    ASSERT_FALSE(prompts.empty());
    EXPECT_EQ(prompts.back().text, app::core::GetLangText("MSG_EXCLAMATION", "216"));
    EXPECT_FALSE(s.Connected);
    EXPECT_EQ(s.CurrentCamera, 0);
    EXPECT_EQ(s.CamListIndex, -1);
    EXPECT_EQ(w.cmbCam->currentIndex(), -1);
    EXPECT_FALSE(s.CamComboGuard);

    // A key in the list never changes the camera.
    {
        // Selects row 1 without the change signal, so no connect starts. The blocker ends with
        // this block, before the key is sent, and the session's index is then set by hand to
        // match.
        const QSignalBlocker quiet(w.cmbCam);
        w.cmbCam->setCurrentIndex(1);
    }
    s.CamListIndex = 1;
    // A connect to this file would fail with another message, so an unchanged count shows that
    // none was tried.
    const std::size_t promptsBefore = prompts.size();
    // An Up key, because a plain QComboBox would answer it by moving from row 1 to row 0.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(w.cmbCam, &down);
    EXPECT_EQ(w.cmbCam->currentIndex(), 1);
    EXPECT_EQ(s.CamListIndex, 1);
    EXPECT_FALSE(s.CamComboKeyDown);
    EXPECT_EQ(prompts.size(), promptsBefore) << "no connect was started";
}

TEST_F(MainWindow, WithStandbyOnChoosingACameraAsksFirst)
{
    writeCamera("lumo1.dat", "Gate");
    frm_Main_ControlBig& w = load();
    app::core::SessionState& s = app::core::session();
    // Index 0 already counts as standby being on.
    s.StandbyIndex = 0;
    answers = {apptest::Answer{apptest::Button::Cancel, {}}};
    w.cmbCam->setCurrentIndex(0);
    // Exactly one prompt: had the connect gone on after Cancel, its failure message would have
    // followed.
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].text, app::core::GetLangText("MSG_QUESTION", "115"));
    EXPECT_EQ(w.cmbCam->currentIndex(), -1);
    EXPECT_EQ(s.CamListIndex, -1);
    EXPECT_TRUE(s.CameraFilePath.isEmpty());
}

TEST_F(MainWindow, ACommandLineCameraIsTheOnlyItemAndIsChosenAtOnceWhileTheIndexListsEveryFile)
{
    writeCamera("lumo1.dat", "Gate");
    writeCamera("lumo7.dat", "Door");
    // As the program is started from its folder: `kd-m5u lumo7.dat`.
    app::core::session().CommandLine = QStringLiteral("lumo7.dat");
    frm_Main_ControlBig& w = load();
    EXPECT_EQ(items(w.cmbCam), QStringList{"Door"});
    // Door is row 0 of the list but entry 2 of the index file below, so a position in one must not
    // be used in the other.
    EXPECT_EQ(w.cmbCam->currentIndex(), 0);
    // The path is kept as it was given, whereas a choice from the full list stores the path below
    // home.
    EXPECT_EQ(app::core::session().CameraFilePath, "lumo7.dat");
    EXPECT_TRUE(iniValue(home / "Lumo.ini", "app", "lastfile").has_value());
    // The windows that choose among the camera files read the index.
    EXPECT_EQ(iniValue(home / "inf.$$$", "filename", "1"), "Gate,lumo1.dat,11,");
    EXPECT_EQ(iniValue(home / "inf.$$$", "filename", "2"), "Door,lumo7.dat,11,");
    EXPECT_EQ(app::core::session().CameraFileCount, 2);
    EXPECT_TRUE(w.Mn_FileInfo->isEnabled());
}

TEST_F(MainWindow, CancelAtTheCloseQuestionKeepsEverything)
{
    writeCamera("lumo1.dat", "Gate");
    // A confirmed close lowers this count by one, so an unchanged 3 shows that the shutdown did
    // not begin.
    settings("[MultiBoot]\r\nCurrent=3\r\n");
    frm_Main_ControlBig& w = load();
    w.show();
    answers = {apptest::Answer{apptest::Button::Cancel, {}}};
    w.Mn_End->trigger();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].text, app::core::GetLangText("MSG_QUESTION", "107"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(app::core::session().MainClosing);
    EXPECT_TRUE(fs::exists(home / "inf.$$$"));
    EXPECT_EQ(iniValue(home / "Lumo.ini", "MultiBoot", "Current"), "3");
    // Neither loading nor the cancelled close writes a position.
    EXPECT_FALSE(iniValue(home / "Lumo.ini", "app", "CtlB").has_value());
}

TEST_F(MainWindow, OkAtTheCloseQuestionSavesThePositionAndRemovesOnlyTheProgramsFiles)
{
    writeCamera("lumo1.dat", "Gate");
    settings("[MultiBoot]\r\nCurrent=3\r\n[app]\r\nCtlB=600,750\r\n");
    // Has the same extension as the index file inf.$$$, so a clean-up by pattern instead of by
    // name would delete it.
    kdtest::writeFile(home / "keep.$$$", "x");
    kdtest::writeFile(home / "snap03.bmp", "x");
    // The session holds the name without its extension; the shutdown has to add .bmp to find the
    // file.
    app::core::session().SnapFileNames[3] = QStringLiteral("snap03");
    frm_Main_ControlBig& w = load();
    w.show();
    answers = {apptest::Answer{apptest::Button::Ok, {}}};
    EXPECT_TRUE(w.close());
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_TRUE(app::core::session().MainClosing);
    EXPECT_EQ(app::core::session().CamListIndex, -1);
    const std::optional<std::string> saved = iniValue(home / "Lumo.ini", "app", "CtlB");
    ASSERT_TRUE(saved.has_value());
    const QPoint at = windowTwips();
    // No tolerance is needed, because both sides come from the same pixel position. The fixture
    // still owns the closed window, so it can be asked where it is.
    EXPECT_EQ(*saved, std::to_string(at.x()) + "," + std::to_string(at.y()));
    // One less than the 3 in the settings.
    EXPECT_EQ(iniValue(home / "Lumo.ini", "MultiBoot", "Current"), "2");
    EXPECT_FALSE(fs::exists(home / "inf.$$$"));
    EXPECT_FALSE(fs::exists(home / "snap03.bmp"));
    EXPECT_TRUE(fs::exists(home / "keep.$$$"));
    EXPECT_TRUE(fs::exists(home / "lumo1.dat"));
}

TEST_F(MainWindow, TheCompactPanelClosesWithoutAQuestionAndWithoutShutdown)
{
    writeCamera("lumo1.dat", "Gate");
    // Set before load(), like the other values the window depends on.
    app::core::session().SmallPanel = true;
    frm_Main_ControlBig& w = load();
    w.show();
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(prompts.empty());
    EXPECT_FALSE(app::core::session().MainClosing);
    // This close still saves the position, but the index file stays because no shutdown follows.
    EXPECT_TRUE(iniValue(home / "Lumo.ini", "app", "CtlB").has_value());
    EXPECT_TRUE(fs::exists(home / "inf.$$$"));
}

}  // namespace
