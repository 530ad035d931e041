// The time-stamp dialog in process on the offscreen platform with the real
// camera control (Lumo1) and streaming control (Quimbrel1): the sample's
// layouts from a fixed clock, the enable states at opening, what each
// handler saves (the settings file's section, the camera control's shared
// settings and, while an MPEG-4 picture is shown, the streaming control's
// style), Cancel's restore, the close box, and cancelled choosers.

#include "app/core/form_show.h"
#include "app/core/time_stamp_settings.h"
#include "app/liveview/frmCamW_Mpeg4.h"
#include "app/liveview/frmCamW_P8.h"
#include "app/settings/frmSet_TimeStamp.h"
#include "platform/window/window_handles.h"
#include "settings_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <array>

namespace apptest {
namespace {

using app::core::session;
using app::settings::frmSet_TimeStamp;
using platform::automation::Variant;
using platform::presenter::Answer;
using platform::presenter::Button;
using platform::presenter::PromptKind;

// The eleven shared settings in the order of the camera control's calls:
// enable, text red, green, blue, background red, green, blue, style,
// background mode, x, y.
using Stamp = std::array<int, 11>;
// Indices into Stamp. Text red, green and blue sit at 1 to 3, background red, green and blue at 4
// to 6 and the position at 9 and 10; the tests below write those as plain numbers.
constexpr std::size_t kEnable = 0, kStyle = 7, kMode = 8;

// The key at index i belongs to element i of a Stamp. ofFile() pairs them by index alone, so this
// list and the Stamp order must change together.
const char* const kKeys[11] = {"TimeStampType", "RedText",        "GreenText",       "BlueText",
                               "RedBack",       "GreenBack",      "BlueBack",        "TimeStampStyle",
                               "BackMode_Flg",  "TimeStampLeftPos", "TimeStampTopPos"};

// 2005-12-31 23:59:59.123, local time.
QDateTime fixedTime()
{
    // Day 31 cannot be read as a month, so the samples tell day/month from month/day layouts. The
    // 123 milliseconds show that style 0 prints two digits of the fraction, "59.12".
    return QDateTime(QDate(2005, 12, 31), QTime(23, 59, 59, 123));
}

// Fixture that treats the session, the camera control and the settings file as three separate
// stores of the same eleven values. Each is read into a Stamp, so a test can compare a whole store
// at once and also notice a field that should not have changed.
class TimeStampDialog : public SettingsTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the fixed clock is in place for
        // as long as a test can have a dialog open.
        SettingsTest::SetUp();
        app::settings::setSampleClock(fixedTime);
    }
    void TearDown() override
    {
        // An empty function takes the fixed clock out again, so it does not stay set for tests
        // that run later in the same process.
        app::settings::setSampleClock({});
        SettingsTest::TearDown();
    }

    // Opening the dialog writes this file. Tests that ask whether a later action saved therefore
    // delete it after opening and look whether it came back.
    fs::path ini() const { return home / "Lumo.ini"; }

    // The MPEG-4 case: an MPEG-4 picture of camera 1 shown, or none.
    static void mpeg(bool on)
    {
        // Both fields are set in both directions, because the cases of one test alternate and must
        // not inherit the picture state of the case before.
        session().MpegMode = on ? 1 : 0;
        session().CurrentCamera = on ? 1 : 0;
    }

    static void toSession(const Stamp& v)
    {
        app::core::SessionState& s = session();
        s.TsEnable = v[kEnable] != 0;
        // The ten numeric fields in Stamp order without the switch, which is a bool in the
        // session. Hence the shift by one below: fields[0], text red, takes v[1], and fields[9],
        // the top position, takes v[10].
        std::int16_t* const fields[] = {&s.TsTextRed, &s.TsTextGreen, &s.TsTextBlue, &s.TsBackRed,
                                        &s.TsBackGreen, &s.TsBackBlue, &s.TsStyle,   &s.TsBackMode,
                                        &s.TsLeftPos,   &s.TsTopPos};
        for (std::size_t i = 0; i < 10; ++i)
            *fields[i] = static_cast<std::int16_t>(v[i + 1]);
    }
    static Stamp ofSession()
    {
        const app::core::SessionState& s = session();
        return {s.TsEnable ? 1 : 0, s.TsTextRed,  s.TsTextGreen, s.TsTextBlue, s.TsBackRed, s.TsBackGreen,
                s.TsBackBlue,       s.TsStyle,    s.TsBackMode,  s.TsLeftPos,  s.TsTopPos};
    }

    // The camera control's shared settings.
    static void toControl(const Stamp& v)
    {
        // The call takes the switch as a boolean and then ten 16-bit integers, in Stamp order.
        std::vector<Variant> args{Variant(v[kEnable] != 0)};
        for (std::size_t i = 1; i < 11; ++i)
            args.emplace_back(static_cast<std::int16_t>(v[i]));
        // A failing ASSERT leaves just this helper; the calling test is marked as failed but runs
        // on.
        ASSERT_EQ(app::core::CallLumo1("SetTimeStamp", args), 0);
    }
    static Stamp ofControl()
    {
        // GetTimeStamp hands its results back through the arguments, so the vector is filled first
        // with placeholders of the types that are read out below.
        std::vector<Variant> args{Variant(false)};
        for (std::size_t i = 1; i < 11; ++i)
            args.emplace_back(std::int16_t(0));
        // EXPECT and not ASSERT, because ASSERT can be used only in functions that return void.
        EXPECT_EQ(app::core::CallLumo1("GetTimeStamp", args), 0);
        Stamp v{args[0].asBool() ? 1 : 0};
        for (std::size_t i = 1; i < 11; ++i)
            v[i] = args[i].asI2();
        return v;
    }

    // The [TimeStamp] section; nullopt while the file does not exist.
    std::optional<Stamp> ofFile() const
    {
        // No file is kept apart from a file with wrong values: comparing nullopt with a Stamp
        // gives unequal, so a test that expects a save also fails when nothing was written.
        if (!fs::exists(ini()))
            return std::nullopt;
        Stamp v{};
        for (std::size_t i = 0; i < 11; ++i) {
            const std::optional<std::string> text = iniValue(ini(), "TimeStamp", kKeys[i]);
            EXPECT_TRUE(text) << kKeys[i];
            // A missing key has already failed the check above; -999 stands in for it so that
            // std::stoi is not given an absent text. The switch is stored as a word, and any text
            // other than exactly "True" counts as off.
            v[i] = !text ? -999 : i == kEnable ? (*text == "True" ? 1 : 0) : std::stoi(*text);
        }
        return v;
    }

    static int streamingStyle()
    {
        // An unreadable property gives -1, which cannot be mistaken for 0 (stamp off) or for 1 to
        // 7 (style + 1).
        const std::optional<Variant> style = app::core::Quimbrel1()->get("TimeStampStyle");
        return style ? style->asI4() : -1;
    }
    static std::int32_t streamingOwner()
    {
        const std::optional<Variant> owner = app::core::Quimbrel1()->get("OwnerHandle");
        return owner ? owner->asI4() : -1;
    }

    // The settings as the control (or, in the MPEG-4 case, the session)
    // holds them, then the dialog opened as the menu item opens it.
    frmSet_TimeStamp* open(const Stamp& v, bool mpegCase = false)
    {
        // The picture state and the settings must be in place before the form is shown, since
        // opening reads them. Without an MPEG-4 picture the camera control's values replace the
        // session's; with one the session's values count, so the control is left as it was.
        mpeg(mpegCase);
        toSession(v);
        if (!mpegCase)
            toControl(v);
        app::core::showForm(QStringLiteral("frmSet_TimeStamp"), app::core::Showing::Modeless);
        // Null when the form did not load, which is why the callers assert on the result before
        // using it.
        return app::core::forms::loaded<frmSet_TimeStamp>("frmSet_TimeStamp");
    }

    bool isOpen() const { return app::core::forms::loaded("frmSet_TimeStamp") != nullptr; }
};

// The colour components and positions all differ from one another, so two swapped fields show up
// in a comparison. As colours they are #c89664 for the text and #0a141e for the background.
constexpr Stamp kOn = {1, 200, 150, 100, 10, 20, 30, 1, 2, 40, 50};

// Walks through the styles twice: picked in the list without an MPEG-4 picture, then already set
// when the dialog opens over one, where the streaming control has to follow as well.
TEST_F(TimeStampDialog, EachStyleGivesItsSampleAndTheStreamingControlItsStyle)
{
    struct Case {
        int style;
        const char* sample;
    } const cases[] = {
        {0, "2005/12/31 23:59:59.12"}, {1, "2005/12/31 23:59:59"}, {2, "31/12/2005 23:59:59"},
        {3, "12/31/2005 23:59:59"},    {4, "12/31 23:59:59"},      {5, "23:59:59"},
        {6, "23:59"},
    };
    EXPECT_EQ(app::settings::timeStampPatterns().size(), 7);
    // The valid styles are 0 to 6, so 7 and -1 are the nearest values outside on either side.
    EXPECT_EQ(app::settings::formatTimeStamp(7, fixedTime()), QString()) << "no layout outside the list";
    EXPECT_EQ(app::settings::formatTimeStamp(-1, fixedTime()), QString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // Picked in the list of a dialog opened on another style.
        Stamp start = kOn;
        // The combo box reports a change only if the index really changes, so the dialog must open
        // on another style. Style 6 starts from (6 + 1) % 7 = 0.
        start[kStyle] = (c.style + 1) % 7;
        frmSet_TimeStamp* dialog = open(start);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->cmbStyle->count(), 7);
        EXPECT_EQ(dialog->cmbStyle->itemText(c.style), app::settings::timeStampPatterns()[c.style]);
        dialog->cmbStyle->setCurrentIndex(c.style);
        EXPECT_EQ(dialog->lblSample->text(), QLatin1String(c.sample));
        EXPECT_EQ(ofControl()[kStyle], c.style);
        EXPECT_EQ(ofFile().value_or(Stamp{})[kStyle], c.style);
        // The dialog has to be gone before the next open(), because showing a form that is still
        // loaded does not read the settings again.
        dialog->cmdOk->click();
        ASSERT_FALSE(isOpen());

        // Opened while an MPEG-4 picture is shown: the streaming control
        // writes the window's caption with the style + 1, nothing while off.
        Stamp shown = kOn;
        shown[kStyle] = c.style;
        dialog = open(shown, true);
        ASSERT_NE(dialog, nullptr);
        QWidget* window = app::core::forms::loaded("frmCamW_Mpeg4");
        ASSERT_NE(window, nullptr);
        // The streaming control must be tied to the window of the MPEG-4 picture, as that is the
        // window whose caption it writes.
        EXPECT_EQ(streamingOwner(), platform::windowHandle(window));
        EXPECT_EQ(streamingStyle(), c.style + 1);
        EXPECT_EQ(dialog->lblSample->text(), QLatin1String(c.sample));
        // optTime[1] switches the stamp off and optTime[0] on. The style sent drops to 0 and then
        // returns to style + 1, so the chosen style survives being switched off; style 6, for
        // example, gives 7, 0, 7.
        dialog->optTime[1]->click();
        EXPECT_EQ(streamingStyle(), 0);
        EXPECT_EQ(dialog->lblSample->text(), QString());
        EXPECT_FALSE(dialog->lblSample->autoFillBackground()) << "the sample is transparent while off";
        dialog->optTime[0]->click();
        EXPECT_EQ(streamingStyle(), c.style + 1);
        dialog->cmdOk->click();
        ASSERT_FALSE(isOpen());
    }
}

// Each case opens the dialog with one mix of switch, picture and background mode, checks what is
// enabled, shown and filled, and leaves through Cancel.
TEST_F(TimeStampDialog, OpeningSetsTheControlsStateFromTheSwitchThePictureAndTheBackgroundMode)
{
    struct Case {
        const char* what;
        bool on, mpegCase;
        int mode;
        // font, list, text bars, background bars, box, text colour button,
        // background colour button; the box checked; the list shown.
        std::array<bool, 7> enabled;
        bool checked, listShown;
        // The mode the session holds once the dialog is open. A mode of 0 comes back as 2 when the
        // camera control is read, but stays 0 in the MPEG-4 case, where the session's own value is
        // used.
        int modeAfter;
    } const cases[] = {
        {"on, mode 2", true, false, 2, {1, 1, 1, 1, 1, 1, 1}, false, true, 2},
        {"on, mode 1: no background", true, false, 1, {1, 1, 1, 0, 1, 1, 0}, true, true, 1},
        {"on, mode 0: the camera control gives 2", true, false, 0, {1, 1, 1, 1, 1, 1, 1}, false, true, 2},
        {"off, mode 2", false, false, 2, {0, 0, 0, 0, 0, 0, 0}, false, false, 2},
        {"off, mode 1", false, false, 1, {0, 0, 0, 0, 0, 0, 0}, true, false, 1},
        {"MPEG-4, on, mode 2: style only", true, true, 2, {0, 1, 0, 0, 0, 0, 0}, false, true, 2},
        {"MPEG-4, on, mode 1", true, true, 1, {0, 1, 0, 0, 0, 0, 0}, true, true, 1},
        {"MPEG-4, on, mode 0: the background bars too", true, true, 0, {0, 1, 0, 1, 0, 0, 0}, false, true, 0},
        // The style-only state is set in the MPEG-4 case whatever the
        // switch: the hidden list stays enabled.
        {"MPEG-4, off, mode 0: the background bars and the hidden list", false, true, 0, {0, 1, 0, 1, 0, 0, 0},
         false, false, 0},
        {"MPEG-4, off, mode 1", false, true, 1, {0, 1, 0, 0, 0, 0, 0}, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stamp v = kOn;
        v[kEnable] = c.on;
        v[kMode] = c.mode;
        frmSet_TimeStamp* d = open(v, c.mpegCase);
        ASSERT_NE(d, nullptr);
        // One bar stands for its group of three here; the loop below checks that the other two
        // agree with it.
        const std::array<bool, 7> enabled = {d->cmdFont->isEnabled(),         d->cmbStyle->isEnabled(),
                                             d->hsbTextColor[1]->isEnabled(), d->hsbBackColor[1]->isEnabled(),
                                             d->chkBackDraw->isEnabled(),     d->cmdColorDlg[0]->isEnabled(),
                                             d->cmdColorDlg[1]->isEnabled()};
        EXPECT_EQ(enabled, c.enabled);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(d->hsbTextColor[i]->isEnabled(), c.enabled[2]);
            EXPECT_EQ(d->hsbBackColor[i]->isEnabled(), c.enabled[3]);
            EXPECT_EQ(d->hsbTextColor[i]->value(), v[1 + i]);
            EXPECT_EQ(d->hsbBackColor[i]->value(), v[4 + i]);
        }
        EXPECT_TRUE(d->optTime[0]->isEnabled() && d->optTime[1]->isEnabled());
        EXPECT_EQ(d->optTime[0]->isChecked(), c.on);
        EXPECT_EQ(d->optTime[1]->isChecked(), !c.on);
        EXPECT_EQ(d->chkBackDraw->isChecked(), c.checked);
        // isVisibleTo asks whether the list would show inside the dialog, whatever the state of
        // the dialog itself. The label takes the list's place, so exactly one of the two is
        // visible.
        EXPECT_EQ(d->cmbStyle->isVisibleTo(d), c.listShown);
        EXPECT_EQ(d->LabelBackCmbStyle->isVisibleTo(d), !c.listShown);
        EXPECT_EQ(d->cmbStyle->currentIndex(), v[kStyle]);
        EXPECT_FALSE(d->cmdOk->isEnabled()) << "nothing changed yet";
        EXPECT_TRUE(d->cmdCancel->isEnabled());
        EXPECT_EQ(session().TsBackMode, c.modeAfter);
        EXPECT_EQ(d->kept().backMode, c.modeAfter);
        // The sample has a filled background when the stamp is on and the mode is not 1. Mode 0,
        // possible in the MPEG-4 case, therefore counts as filled.
        EXPECT_EQ(d->sampleFilled(), c.on && c.modeAfter != 1);
        EXPECT_EQ(d->sampleTextColour(), QColor(v[1], v[2], v[3]));
        EXPECT_EQ(d->sampleBackColour(), QColor(v[4], v[5], v[6]));
        EXPECT_EQ(ofFile(), ofSession()) << "opening saves the settings it shows";
        d->cmdCancel->click();
        ASSERT_FALSE(isOpen());
    }
}

TEST_F(TimeStampDialog, OpeningReadsTheCameraControlAndTheMenuShowsAnOpenDialogAgain)
{
    // The control's settings replace the session's; positions are kept too.
    Stamp control = kOn;
    // A negative position checks that the sign survives the way through the control's 16-bit
    // arguments into the session.
    control[9] = -12;
    control[10] = 345;
    mpeg(false);
    toControl(control);
    // Differs from the control's settings in every field, so a single field not taken over from
    // the control would be noticed.
    toSession({0, 1, 2, 3, 4, 5, 6, 3, 1, 7, 8});
    app::core::showForm(QStringLiteral("frmSet_TimeStamp"), app::core::Showing::Modeless);
    // The QPointer turns null if the dialog is destroyed, so the later comparison fails if showing
    // it again replaced the dialog.
    QPointer<frmSet_TimeStamp> dialog = app::core::forms::loaded<frmSet_TimeStamp>("frmSet_TimeStamp");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ofSession(), control);
    EXPECT_EQ(dialog->kept().left, -12);
    EXPECT_EQ(dialog->kept().top, 345);

    // Chosen again: the same dialog, nothing read.
    toControl({0, 9, 9, 9, 9, 9, 9, 5, 1, 0, 0});
    app::core::showForm(QStringLiteral("frmSet_TimeStamp"), app::core::Showing::Modeless);
    EXPECT_EQ(app::core::forms::loaded<frmSet_TimeStamp>("frmSet_TimeStamp"), dialog.data());
    EXPECT_EQ(ofSession(), control);
    EXPECT_EQ(dialog->cmbStyle->currentIndex(), control[kStyle]);
}

// Each case performs one action on a newly opened dialog and compares every store as a whole, so
// it checks both that the named fields changed and that the others did not.
TEST_F(TimeStampDialog, EachHandlerSavesAtOnceWhereItShould)
{
    struct Case {
        const char* what;
        Stamp start;
        bool mpegCase;
        std::function<void(frmSet_TimeStamp&)> act;
        // Pairs of Stamp index and new value; {2, 77}, for example, means that text green becomes
        // 77.
        std::vector<std::pair<std::size_t, int>> changed;  // in the session
        bool saved;
    } const cases[] = {
        {"stamp off", kOn, false, [](frmSet_TimeStamp& d) { d.optTime[1]->click(); }, {{kEnable, 0}}, true},
        {"stamp on", {0, 1, 2, 3, 4, 5, 6, 2, 2, 0, 0}, false, [](frmSet_TimeStamp& d) { d.optTime[0]->click(); },
         {{kEnable, 1}}, true},
        {"style 4 picked", kOn, false, [](frmSet_TimeStamp& d) { d.cmbStyle->setCurrentIndex(4); }, {{kStyle, 4}},
         true},
        {"text green bar", kOn, false, [](frmSet_TimeStamp& d) { d.hsbTextColor[1]->setValue(77); }, {{2, 77}}, true},
        {"text bar page step", kOn, false,
         [](frmSet_TimeStamp& d) { d.hsbTextColor[2]->triggerAction(QAbstractSlider::SliderPageStepAdd); },
         {{3, 110}}, true},
        {"background blue bar", kOn, false, [](frmSet_TimeStamp& d) { d.hsbBackColor[2]->setValue(9); }, {{6, 9}},
         true},
        {"background box checked", kOn, false, [](frmSet_TimeStamp& d) { d.chkBackDraw->click(); }, {{kMode, 1}},
         true},
        {"background box unchecked", {1, 1, 2, 3, 4, 5, 6, 2, 1, 0, 0}, false,
         [](frmSet_TimeStamp& d) { d.chkBackDraw->click(); }, {{kMode, 2}}, true},
        {"text colour chosen", kOn, false,
         [this](frmSet_TimeStamp& d) {
             // The answer is queued before the click because the chooser is answered while the
             // click is being handled. #102030 is 16, 32, 48 in decimal, the three components
             // expected below.
             answers.push_back(Answer{Button::Ok, QStringLiteral("#102030")});
             d.cmdColorDlg[0]->click();
         },
         {{1, 16}, {2, 32}, {3, 48}}, true},
        {"background colour chosen", kOn, false,
         [this](frmSet_TimeStamp& d) {
             answers.push_back(Answer{Button::Ok, QStringLiteral("#0a0b0c")});
             d.cmdColorDlg[1]->click();
         },
         {{4, 10}, {5, 11}, {6, 12}}, true},
        {"MPEG-4: style 6 picked", kOn, true, [](frmSet_TimeStamp& d) { d.cmbStyle->setCurrentIndex(6); },
         {{kStyle, 6}}, true},
        // Not saved: the text colour while the stamp is off, the background
        // colour while the mode was never set.
        {"text bar with the stamp off", {0, 1, 2, 3, 4, 5, 6, 2, 2, 0, 0}, false,
         [](frmSet_TimeStamp& d) { d.hsbTextColor[0]->setValue(100); }, {{1, 100}}, false},
        {"MPEG-4: background bar with mode 0", {0, 1, 2, 3, 4, 5, 6, 2, 0, 0, 0}, true,
         [](frmSet_TimeStamp& d) { d.hsbBackColor[0]->setValue(99); }, {{4, 99}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmSet_TimeStamp* dialog = open(c.start, c.mpegCase);
        ASSERT_NE(dialog, nullptr);
        // Taken after opening, not from c.start, since opening may itself alter the session, as
        // with a mode of 0 read back from the control.
        const Stamp before = ofSession();
        const Stamp controlBefore = ofControl();
        const int streamingBefore = streamingStyle();
        // Opening has just written the file. With it removed, its presence after the action proves
        // that the action saved.
        fs::remove(ini());
        c.act(*dialog);
        Stamp expected = before;
        for (const auto& [field, value] : c.changed)
            expected[field] = value;
        EXPECT_EQ(ofSession(), expected);
        EXPECT_TRUE(dialog->cmdOk->isEnabled());
        if (c.saved) {
            EXPECT_EQ(ofFile(), expected) << "the section read back";
            // Holds for the MPEG-4 case too: open() did not give the control these settings there,
            // so a save must pass on all eleven and not just the changed one.
            EXPECT_EQ(ofControl(), expected);
            if (c.mpegCase)
                EXPECT_EQ(streamingStyle(), expected[kEnable] ? expected[kStyle] + 1 : 0);
        } else {
            // The session has still taken the new value and OK is enabled; what is held back is
            // the write to the file and to both controls.
            EXPECT_EQ(ofFile(), std::nullopt) << "nothing written";
            EXPECT_EQ(ofControl(), controlBefore);
            EXPECT_EQ(streamingStyle(), streamingBefore);
        }
        app::core::forms::unload("frmSet_TimeStamp");
        ASSERT_FALSE(isOpen());
    }
}

TEST_F(TimeStampDialog, ADraggedBarSavesOnlyWhenReleased)
{
    struct Case {
        const char* what;
        bool text;
        std::size_t field;
    } const cases[] = {{"text red", true, 1}, {"background green", false, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmSet_TimeStamp* dialog = open(kOn);
        ASSERT_NE(dialog, nullptr);
        // Text bar 0 is Stamp field 1 and background bar 1 is field 4 + 1 = 5, matching the field
        // given in each case.
        QScrollBar* bar = (c.text ? dialog->hsbTextColor : dialog->hsbBackColor)[c.text ? 0 : 1];
        fs::remove(ini());
        // Holding the slider down makes the position change below part of a drag. The session and
        // sample can follow the thumb, while the write waits for the release.
        bar->setSliderDown(true);
        bar->setSliderPosition(3);
        EXPECT_EQ(ofSession()[c.field], 3) << "the component follows the thumb";
        EXPECT_EQ(ofFile(), std::nullopt);
        EXPECT_EQ(ofControl()[c.field], kOn[c.field]);
        bar->setSliderDown(false);
        // With no file, value_or gives a Stamp of zeros, and 0 is not the expected 3, so a missing
        // save fails here.
        EXPECT_EQ(ofFile().value_or(Stamp{})[c.field], 3);
        EXPECT_EQ(ofControl()[c.field], 3);
        app::core::forms::unload("frmSet_TimeStamp");
    }
}

// Makes the same changes before each way of leaving the dialog, then expects the session, file and
// camera control to agree on either the found or the changed settings.
TEST_F(TimeStampDialog, CancelPutsBackWhatOpeningFoundTheCloseBoxAndOkKeepTheChanges)
{
    struct Case {
        const char* what;
        bool mpegCase;
        std::function<void(frmSet_TimeStamp&)> end;
        bool restored;
    } const cases[] = {
        {"Cancel", false, [](frmSet_TimeStamp& d) { d.cmdCancel->click(); }, true},
        {"Cancel, MPEG-4 picture shown", true, [](frmSet_TimeStamp& d) { d.cmdCancel->click(); }, true},
        {"close box", false, [](frmSet_TimeStamp& d) { d.close(); }, false},
        {"OK", false, [](frmSet_TimeStamp& d) { d.cmdOk->click(); }, false},
        {"OK, MPEG-4 picture shown", true, [](frmSet_TimeStamp& d) { d.cmdOk->click(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmSet_TimeStamp* dialog = open(kOn, c.mpegCase);
        ASSERT_NE(dialog, nullptr);
        // The settings after opening, which are what Cancel has to bring back.
        const Stamp found = ofSession();
        // Depends on the end of the previous case, which puts an upright font back into the camera
        // control.
        EXPECT_FALSE(dialog->lblSample->font().italic());

        // Every change the state allows (style only while an MPEG-4
        // picture is shown), the font and a Shift-click on the live picture
        // among them.
        Stamp changed = found;
        dialog->cmbStyle->setCurrentIndex(6);
        changed[kStyle] = 6;
        if (!c.mpegCase) {
            dialog->chkBackDraw->click();
            answers.push_back(Answer{Button::Ok, QStringLiteral("#405060")});
            dialog->cmdColorDlg[0]->click();
            // The font travels through the answer as the text of QFont::toString: size 11, bold
            // and italic, each unlike the sample's font so far.
            answers.push_back(
                Answer{Button::Ok, QFont(QStringLiteral("DejaVu Serif"), 11, QFont::Bold, true).toString()});
            dialog->cmdFont->click();
            EXPECT_TRUE(dialog->lblSample->font().italic());
            EXPECT_EQ(dialog->lblSample->font().weight(), QFont::Bold);
            EXPECT_EQ(dialog->lblSample->font().family(), QStringLiteral("DejaVu Serif"));
            changed[kMode] = 1;
            changed[1] = 0x40;
            changed[2] = 0x50;
            changed[3] = 0x60;
        }
        // The click's x and y, 321 and 123, become the left and top position. This change comes
        // from the picture window, not the dialog, yet Cancel must undo it too.
        app::core::forms::get<app::liveview::frmCamW_P8>("frmCamW_P8")->Lumo1_MouseDown(1, 1, 321, 123);
        changed[9] = 321;
        changed[10] = 123;
        // The switch is turned off last. Off disables the font and colour buttons and the
        // background box, and a click on a disabled button does nothing, so the steps above would
        // have no effect after it.
        dialog->optTime[1]->click();
        changed[kEnable] = 0;
        ASSERT_EQ(ofSession(), changed);
        const Stamp expected = c.restored ? found : changed;

        c.end(*dialog);
        // Lets events still queued from the closing run before the form and the stores are
        // checked.
        kdtest::pumpEvents(0ms);
        EXPECT_FALSE(isOpen());
        EXPECT_EQ(ofSession(), expected);
        EXPECT_EQ(ofFile(), expected);
        EXPECT_EQ(ofControl(), expected);
        if (c.mpegCase)
            EXPECT_EQ(streamingStyle(), expected[kEnable] ? expected[kStyle] + 1 : 0);

        // The font stays with the camera control whatever the ending.
        if (!c.mpegCase) {
            dialog = open(kOn);
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->lblSample->font().italic());
            EXPECT_EQ(dialog->lblSample->font().family(), QStringLiteral("DejaVu Serif"));
            // Puts an upright font back, since the control keeps it beyond this dialog and the
            // next case begins by checking that the sample is not italic.
            answers.push_back(Answer{Button::Ok, QFont(QStringLiteral("DejaVu Sans Mono"), 9).toString()});
            dialog->cmdFont->click();
            EXPECT_FALSE(dialog->lblSample->font().italic());
        }
        app::core::forms::unload("frmSet_TimeStamp");
    }
}

TEST_F(TimeStampDialog, CancelledChoosersChangeNothingButOk)
{
    struct Case {
        const char* what;
        std::function<void(frmSet_TimeStamp&)> click;
        PromptKind kind;
        // The sample's colour in hexadecimal: 200, 150, 100 is #c89664 and 10, 20, 30 is #0a141e.
        // Empty for the font, where the starting value is not compared.
        QString start;  // the chooser's starting value
    } const cases[] = {
        {"text colour", [](frmSet_TimeStamp& d) { d.cmdColorDlg[0]->click(); }, PromptKind::Colour,
         QStringLiteral("#c89664")},
        {"background colour", [](frmSet_TimeStamp& d) { d.cmdColorDlg[1]->click(); }, PromptKind::Colour,
         QStringLiteral("#0a141e")},
        {"font", [](frmSet_TimeStamp& d) { d.cmdFont->click(); }, PromptKind::Font, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmSet_TimeStamp* dialog = open(kOn);
        ASSERT_NE(dialog, nullptr);
        const Stamp before = ofSession();
        const QFont font = dialog->lblSample->font();
        const QString text = dialog->lblSample->text();
        const QColor textColour = dialog->sampleTextColour(), backColour = dialog->sampleBackColour();
        fs::remove(ini());
        // Drops whatever was recorded earlier, so the count of one below refers to this click
        // alone.
        prompts.clear();
        answers.push_back(Answer{Button::Cancel, {}});
        c.click(*dialog);
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_EQ(prompts[0].kind, c.kind);
        if (!c.start.isEmpty())
            EXPECT_EQ(prompts[0].text, c.start) << "opened at the sample's colour";
        // A chooser button enables OK even when its chooser is cancelled; the settings, the file
        // and the sample stay as they were.
        EXPECT_TRUE(dialog->cmdOk->isEnabled());
        EXPECT_EQ(ofSession(), before);
        EXPECT_EQ(ofFile(), std::nullopt);
        EXPECT_EQ(dialog->lblSample->font(), font);
        EXPECT_EQ(dialog->lblSample->text(), text);
        EXPECT_EQ(dialog->sampleTextColour(), textColour);
        EXPECT_EQ(dialog->sampleBackColour(), backColour);
        app::core::forms::unload("frmSet_TimeStamp");
    }
}

// Plain functions on numbers and bytes, tested without the fixture because they need neither a
// camera nor a dialog.
TEST(TimeStampDialogParts, ColourComponentsAndTheFontRecordsFace)
{
    // Red is the lowest byte and blue the third: 0xCCBBAA gives red 0xAA, green 0xBB and blue
    // 0xCC, the reverse of the #rrggbb order.
    struct Colour {
        std::int32_t c;
        int red, green, blue;
    } const colours[] = {{0, 0, 0, 0}, {0xCCBBAA, 0xAA, 0xBB, 0xCC}, {16777215, 255, 255, 255}, {0x010000, 0, 0, 1}};
    for (const Colour& c : colours) {
        EXPECT_EQ(app::settings::GetRed(c.c), c.red) << c.c;
        EXPECT_EQ(app::settings::GetGreen(c.c), c.green) << c.c;
        EXPECT_EQ(app::settings::GetBlue(c.c), c.blue) << c.c;
    }

    struct Record {
        const char* what;
        // The face takes 32 bytes from offset 28, so 28 + 32 = 60 is the shortest record accepted
        // and 59 is refused. The 156-byte record puts "BBBB" right behind the face field, at
        // offset 60, to show that reading stops there.
        std::size_t size;
        std::string face;  // bytes from offset 28
        bool ok;
        const char* name;
    } const records[] = {
        {"a face ended by NUL", 60, std::string("Serif\0Mono", 10), true, "Serif"},
        {"32 bytes without NUL: the rest of the buffer is not read", 156, std::string(32, 'A') + "BBBB", true,
         "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
        {"markup stays text", 60, "<b>x</b>", true, "<b>x</b>"},
        {"too short", 59, "Serif", false, ""},
    };
    for (const Record& r : records) {
        SCOPED_TRACE(r.what);
        std::vector<std::uint8_t> bytes(r.size, 0);
        // Low byte first: 0x02BC is 700. Offset 20 holds the italic flag.
        bytes[16] = 0xBC;  // weight 700
        bytes[17] = 0x02;
        bytes[20] = 1;
        // Stops at the end of the face or of the record, whichever comes first. The bytes after a
        // short face stay zero and so end it.
        for (std::size_t i = 0; i < r.face.size() && 28 + i < bytes.size(); ++i)
            bytes[28 + i] = static_cast<std::uint8_t>(r.face[i]);
        app::settings::SampleFont font;
        ASSERT_EQ(app::settings::readSampleFont(bytes, font), r.ok);
        // Checked for the refused record as well, whose face name must still be empty; weight and
        // italic are compared just for accepted ones.
        EXPECT_EQ(font.faceName, QLatin1String(r.name));
        if (r.ok) {
            EXPECT_EQ(font.weight, 700);
            EXPECT_TRUE(font.italic);
        }
    }
}

}  // namespace
}  // namespace apptest
