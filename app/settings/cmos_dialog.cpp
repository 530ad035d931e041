// The shared controls of the CMOS picture dialogs and their change handlers.

#include "app/settings/cmos_dialog.h"

#include "app/core/click_focus_selection.h"
#include "app/core/hosted_control.h"
#include "app/core/key_ascii.h"
#include "app/core/outer_height.h"
#include "app/core/rounding.h"
#include "app/core/session_close.h"
#include "app/core/session_state.h"
#include "app/core/text_helpers.h"
#include "app/core/twips.h"
#include "app/core/ui_text.h"
#include "app/settings/dialog_controls.h"
#include "app/settings/picture_registers.h"
#include "platform/presenter/presenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>

#include <algorithm>

namespace app::settings {

namespace {

// These are level positions, which index Slider1, txtColorV and Label2. They are not register
// numbers: levelRegister translates them, so exposure, position 1, is register 19. The kReg
// constants below are register numbers and go to writeRegister as they are.
constexpr int kNoLevel = 4;
constexpr int kWhiteBalance = 3;
constexpr int kExposure = 1;
constexpr int kBrightness = 6;
constexpr int kHighestPercent = 100;
constexpr std::int16_t kRegFullAuto = 0;
constexpr std::int16_t kRegAutoExposure = 1;
constexpr std::int16_t kRegAutoBrightness = 2;
constexpr std::int16_t kRegGainSelect = 4;
constexpr std::int16_t kRegGainOn = 5;
constexpr std::int16_t kRegSecondWhiteBalance = 18;
constexpr std::int16_t kNoConnection = 1;
constexpr std::int16_t kGainSelectFrom = 21;  // firmware 2.1
constexpr std::int16_t kLowestRate = 1;
constexpr std::int16_t kHighestRate = 7;
constexpr std::int16_t kRateShownForOthers = 2;
constexpr int kKeyBackspace = 8;
// These two arrive in the value a read returns, not in its status, so a read with status 0 can
// still have brought no level.
constexpr std::int16_t kNoAnswer = -1;
constexpr std::int16_t kRefused = -2;

// The dialog's outer height (title bar and borders included) and its
// buttons' top, in twips, without and with the lens frame.
struct CmosLayout {
    int height;
    int buttonsTop;
};
constexpr int kWidth = 7320;
// Indexed by twin, then by lens frame shown or not. The numbers must stay in step with
// buildControls: the lens frame spans 3840 to 6000 twips in the older dialog and 3240 to 5400 in
// the newer, so the buttons at 6945 and 5880 clear it.
constexpr CmosLayout kLayouts[2][2] = {
    {{5370, 4485}, {7800, 6945}},  // the older dialog
    {{4415, 3560}, {6825, 5880}},  // the newer dialog
};

// Registers of the positions 0..7.
constexpr std::array<std::int16_t, kLevelPositions> kLevelRegisters = {12, 19, 14, 15, 0, 16, 13, 17};
// Positions that Full Auto switches, with the registers it reads back.
constexpr std::array<int, 5> kFullAutoPositions = {0, 1, 5, 6, 7};

// Empty when the text is no number or does not fit an int, so an overlong row of digits is told
// apart from a real value.
std::optional<int> boxNumber(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

// The position must be 0 to 7; at() throws for anything else, a negative one included, since the
// cast makes it huge.
std::int16_t levelRegister(int position)
{
    return kLevelRegisters.at(static_cast<std::size_t>(position));
}

// Dividing by 256 means 255 gives 99.6 and so 100, while 32 gives exactly 12.5 and goes to the
// even 12. Values above 255 can exceed 100, so Check1_Click caps the result.
int registerToFullAutoPercent(int value)
{
    return core::roundHalfEven(static_cast<double>(value) * 100.0 / 256.0);
}

// The camera control writes its answer into the second argument, so raw is taken from args after
// the call. The status is also left in the session's Result. Status 0 with raw -2, for example,
// leaves value empty, and callers must test value before using it.
RegisterRead readRegisterChecked(std::int16_t number)
{
    std::vector<platform::automation::Variant> args{platform::automation::Variant(number),
                                                  platform::automation::Variant(std::int16_t(0))};
    RegisterRead read;
    read.status = core::CallLumo1("GetCameraInformation", args);
    core::session().Result = read.status;
    read.raw = args[1].asI2();
    if (read.status == 0 && read.raw != kNoAnswer && read.raw != kRefused)
        read.value = read.raw;
    return read;
}

std::optional<std::int16_t> readRateChecked()
{
    const std::optional<std::int16_t> rate = readCompressionRate();
    if (!rate)
        return std::nullopt;
    // Folding other rates into 2 keeps the result within the range of Slider2.
    return *rate < kLowestRate || *rate > kHighestRate ? kRateShownForOthers : *rate;
}

// The controls get their first values before any handler is connected, so building the dialog
// sends nothing to the camera. Swapping the two calls would turn those initial values into
// register writes.
CmosDialog::CmosDialog(const QString& formName, CmosTwin twin, Variables& vars)
    : SettingsDialog(formName, true), v_(vars), twin_(twin)
{
    buildControls();
    wireHandlers();
}

// Child widgets are destroyed by the base class, after this class's own members are gone. The
// focus handler reads those members, so it must be cut off here.
CmosDialog::~CmosDialog()
{
    // The controls lose the focus while they are destroyed.
    disconnect(focusWatch_);
}

void CmosDialog::buildControls()
{
    const bool older = twin_ == CmosTwin::Older;
    fmComp = place<QGroupBox>(this, QStringLiteral("fmComp"), {120, 120, 3480, 900});
    Slider2 = place<QSlider>(fmComp, QStringLiteral("Slider2"), {120, 300, 2520, 360});
    Slider2->setOrientation(Qt::Horizontal);
    Slider2->setRange(kLowestRate, kHighestRate);
    Slider2->setTickPosition(QSlider::TicksBelow);
    // The sliders' values change at the end of a drag (and on a click or a
    // key), not at each step of the thumb: a drag sends once.
    Slider2->setTracking(false);
    Slider2->setValue(kRateShownForOthers);  // the factory rate
    txtComp = place<QLineEdit>(fmComp, QStringLiteral("txtComp"), {2760, 300, 600, 300});
    Label1 = place<QLabel>(fmComp, QStringLiteral("Label1"), {120, 660, 3240, 220});

    // The older dialog has a row for each position; the newer one none for
    // the positions 0 and 4, and its rows follow each other.
    const auto rowTop = [older](int position) {
        // The newer dialog closes the gaps left by positions 0 and 4: position 3 is row 2 at 840,
        // and position 5 is row 3 at 1140. In the older one position 5 is row 5 at 1740.
        const int row = older ? position : position - (position > kNoLevel ? 2 : 1);
        return 240 + row * 300;
    };
    // The frame ends 80 below its last row.
    const int levelsHeight = rowTop(kLevelPositions - 1) + 280 + 80;
    fmIS = place<QGroupBox>(this, QStringLiteral("fmIS"), {120, 1080, 7080, levelsHeight});
    // The caption labels by their own index: in the older dialog label i
    // captions row i; in the newer one label 5 captions the exposure row,
    // label 0 the gain boxes, and the rows 5 and 7 have none.
    const auto caption = [&](QWidget* parent, int index, const QRect& twips) {
        Label2[static_cast<std::size_t>(index)] = place<QLabel>(parent, element("Label2", index), twips);
    };
    if (older) {
        for (int i = 0; i < kLevelPositions; ++i)
            caption(fmIS, i, {120, rowTop(i), 1680, 280});
    } else {
        const std::pair<int, int> rowCaptions[] = {{2, 2}, {3, kWhiteBalance}, {6, kBrightness}, {5, kExposure}};
        for (const auto& [index, position] : rowCaptions)
            caption(fmIS, index, {120, rowTop(position), 1680, 280});
        caption(this, 0, {3720, 120, 3480, 280});
    }
    for (int i = 0; i < kLevelPositions; ++i) {
        const auto n = static_cast<std::size_t>(i);
        // The pointers for these positions stay null. Code that walks all positions has to test
        // them, as wireHandlers does.
        if (!older && (i == 0 || i == kNoLevel))
            continue;
        const int top = rowTop(i);
        Slider1[n] = place<QSlider>(fmIS, element("Slider1", i), {1860, top, 3000, 280});
        Slider1[n]->setOrientation(Qt::Horizontal);
        Slider1[n]->setRange(0, kHighestPercent);
        Slider1[n]->setTracking(false);
        txtColorV[n] = place<QLineEdit>(fmIS, element("txtColorV", i), {4920, top, 600, 280});
    }
    // Only the boxes of this twin are created; those of the other stay null, and wireHandlers uses
    // that to decide what to connect.
    if (older) {
        Check1 = place<QCheckBox>(this, QStringLiteral("Check1(0)"), {3720, 240, 3480, 300});
    } else {
        Check2_2 = place<QCheckBox>(fmIS, QStringLiteral("Check2(2)"), {5640, rowTop(kExposure), 1380, 280});
        Check2_3 = place<QCheckBox>(fmIS, QStringLiteral("Check2(3)"), {5640, rowTop(kBrightness), 1380, 280});
        Check3 = place<QCheckBox>(this, QStringLiteral("Check3"), {3720, 420, 3480, 300});
        Check4 = place<QCheckBox>(this, QStringLiteral("Check4"), {3720, 720, 3480, 300});
    }
    // The lens frame below the levels holds the lens's three frames.
    fraLens = place<QGroupBox>(this, QStringLiteral("fraLens"), {120, 1080 + levelsHeight + 60, 7080, 2160});
    lens = new LensFrame(fraLens, older ? LensHost::Cmos : LensHost::CmosOnRelease);
    // Until an opening shows the lens frame the dialog has none, and its
    // buttons stand below the levels.
    showLensFrame(false);
}

void CmosDialog::wireHandlers()
{
    for (int i = 0; i < kLevelPositions; ++i) {
        const auto n = static_cast<std::size_t>(i);
        if (!Slider1[n])
            continue;
        connect(Slider1[n], &QSlider::valueChanged, this, [this, i] { Slider1_Change(i); });
        connect(txtColorV[n], &QLineEdit::textChanged, this, [this, i] { txtColorV_Change(i); });
        core::filterKeyAscii(txtColorV[n], [this, i](int key) { return txtColorV_KeyPress(i, key); });
        core::keepSelectionOnClickFocus(txtColorV[n]);
    }
    // One application-wide signal serves all the number boxes, since a focus change names both the
    // widget left and the widget entered.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // The boxes lose the focus when the dialog goes away too: that
        // sends nothing.
        if (aborted_ || !isVisible())
            return;
        // The box that was left is handled before the one entered. Both share the single boxEdited
        // flag, and txtColorV_GotFocus clears it, so the other order would lose the edit just made
        // when moving from box to box.
        for (int i = 0; i < kLevelPositions; ++i) {
            QLineEdit* box = txtColorV[static_cast<std::size_t>(i)];
            if (box && old == box)
                txtColorV_LostFocus(i);
        }
        for (int i = 0; i < kLevelPositions; ++i) {
            QLineEdit* box = txtColorV[static_cast<std::size_t>(i)];
            if (box && now == box)
                txtColorV_GotFocus(i);
        }
    });
    if (Check1)
        connect(Check1, &QCheckBox::toggled, this, [this] { Check1_Click(); });
    if (Check2_2) {
        connect(Check2_2, &QCheckBox::toggled, this, [this] { Check2_Click(2); });
        connect(Check2_3, &QCheckBox::toggled, this, [this] { Check2_Click(3); });
        connect(Check3, &QCheckBox::toggled, this, [this] { Check3_Click(); });
        connect(Check4, &QCheckBox::toggled, this, [this] { Check4_Click(); });
        // The filters let eventFilter see the mouse press before the box toggles. Check3_Click and
        // Check4_Click depend on the mouseDown value set there.
        Check3->installEventFilter(this);
        Check4->installEventFilter(this);
    }
    connect(Slider2, &QSlider::valueChanged, this, [this] { Slider2_Change(); });
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmd_Ok_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmd_Cancel_Click(); });
    connect(cmdDefault, &QPushButton::clicked, this, [this] { cmd_Default_Click(); });
    installEventFilter(this);
}

bool CmosDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The press is only noted, not consumed: it goes on to the base filter below, so the box can
    // still toggle.
    if (event->type() == QEvent::MouseButtonPress && (watched == Check3 || watched == Check4)) {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        watched == Check3 ? Check3_MouseDown(button) : Check4_MouseDown(button);
    }
    // Enter presses OK, or the Cancel or Default button that has the
    // focus; Esc presses Cancel, wherever the focus is.
    if (watched == this && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (cmdCancel->hasFocus())
                cmdCancel->click();
            else if (cmdDefault->hasFocus())
                cmdDefault->click();
            else
                cmd_Ok_Click();
            return true;
        }
        if (key == Qt::Key_Escape) {
            cmd_Cancel_Click();
            return true;
        }
    }
    return SettingsDialog::eventFilter(watched, event);
}

void CmosDialog::setCommonCaptions()
{
    setCaptions("SET_QUALITY_A", {{fraLens, 16}});
    setCaptions("SET_LENS_A", {{lens->fraIris, 2}, {lens->fraFocus, 3}, {lens->fraZoom, 4}});
    const core::SessionState& s = core::session();
    setWindowTitle(s.CameraName + s.CameraID);
    setButtonCaptions();
}

// The table holds outer heights, while setFixedSize takes the size without the title bar, hence
// insideHeightTwips. All sizes are in twips until twipsToPixels converts them.
void CmosDialog::showLensFrame(bool shown)
{
    const CmosLayout& layout = kLayouts[twin_ == CmosTwin::Older ? 0 : 1][shown ? 1 : 0];
    fraLens->setVisible(shown);
    setFixedSize(core::twipsToPixels(QSize(kWidth, core::insideHeightTwips(layout.height))));
    cmdOk->setGeometry(core::twipsToPixels(QRect(3720, layout.buttonsTop, 1080, 420)));
    cmdCancel->setGeometry(core::twipsToPixels(QRect(4920, layout.buttonsTop, 1080, 420)));
    cmdDefault->setGeometry(core::twipsToPixels(QRect(6120, layout.buttonsTop, 1080, 420)));
}

void CmosDialog::abortTail()
{
    // Set before unloading, because hiding the dialog moves the focus and the focus handler must
    // already see that nothing more may be sent. Callers further up test it to stop their own
    // work.
    aborted_ = true;
    unloadDialog();
    core::AbortCameraSession();
}

// While updating is set, a moved slider only changes what is shown. The result is still true,
// since nothing failed.
bool CmosDialog::Slider1_Change(int position)
{
    if (v_.updating)
        return true;
    return writeLevel(position);
}

// Sends the slider's percentage to the camera and copies it to the number box. Any false result
// means abortTail has already run, so the caller must return without touching the camera again.
bool CmosDialog::writeLevel(int position)
{
    // Marks that the write was reached, which is how setLevel learns whether the slider's signal
    // already did the work.
    v_.ran = true;
    // The table holds 0 for this position, and register 0 is the Full Auto switch, so carrying on
    // would change that setting instead of a level.
    if (position == kNoLevel)
        return true;
    const auto n = static_cast<std::size_t>(position);
    const int value = Slider1[n]->value();
    const QString text = QString::number(value);
    if (writeRegister(levelRegister(position), percentToRegister(value)) != 0) {
        abortTail();
        return false;
    }
    // White balance is a pair of opposed levels: 30 on the slider sends 30 percent to register 15
    // and 70 percent to register 18.
    if (position == kWhiteBalance) {
        txtColorV[n]->setText(text);
        if (writeRegister(kRegSecondWhiteBalance, percentToRegister(kHighestPercent - value)) != 0) {
            abortTail();
            return false;
        }
        txtColorV[n]->setText(text);
        // The newer firmware takes the first level again after the second.
        if (twin_ == CmosTwin::Newer)
            writeRegister(levelRegister(position), percentToRegister(value));
        return true;
    }
    if (!(twin_ == CmosTwin::Newer && position == kExposure))
        txtColorV[n]->setText(text);
    return true;
}

void CmosDialog::txtColorV_Change(int position)
{
    v_.boxEdited = true;
    QLineEdit* box = txtColorV[static_cast<std::size_t>(position)];
    // Text can arrive without key presses, for instance by pasting, so the whole content is
    // checked here. Clearing it runs this handler once more with empty text, where setting empty
    // again changes nothing and the recursion ends.
    if (!core::IsAllDigits(box->text()))
        box->setText(QString());
}

void CmosDialog::txtColorV_GotFocus(int position)
{
    v_.boxEdited = false;
    QLineEdit* box = txtColorV[static_cast<std::size_t>(position)];
    box->setSelection(0, static_cast<int>(box->text().size()));
}

// Returns the key when it is a digit or backspace and 0 for any other.
int CmosDialog::txtColorV_KeyPress(int /*position*/, int KeyAscii)
{
    const bool digit = KeyAscii >= '0' && KeyAscii <= '9';
    return digit || KeyAscii == kKeyBackspace ? KeyAscii : 0;
}

// Typing alone sends nothing; the number takes effect when the box is left. It goes through the
// slider, whose change handler writes the register, so a number equal to the slider's value causes
// no write.
void CmosDialog::txtColorV_LostFocus(int position)
{
    if (!v_.boxEdited)
        return;
    const auto n = static_cast<std::size_t>(position);
    QLineEdit* box = txtColorV[n];
    if (box->text().isEmpty())
        box->setText(QStringLiteral("0"));
    const std::optional<int> value = boxNumber(box->text());
    // Digits only reach the box; a number too long for int is above 100 too.
    if (!value || *value > kHighestPercent) {
        platform::presenter::messageBox(this, core::GetLangText(QStringLiteral("msg"), QStringLiteral("3")),
                                        core::GetLangText(QStringLiteral("ControlW"), QStringLiteral("1")),
                                        platform::presenter::Buttons::Ok, platform::presenter::Icon::Critical);
        box->setFocus();
        return;
    }
    Slider1[n]->setValue(*value);
}

// Moving the slider runs Slider1_Change, so a changed percentage is also written to the camera
// unless v_.updating is set. The position must have a slider in this twin.
void CmosDialog::showLevel(int position, int percent)
{
    const auto n = static_cast<std::size_t>(position);
    Slider1[n]->setValue(percent);
    txtColorV[n]->setText(QString::number(percent));
}

void CmosDialog::showRow(int position, bool shown, bool enabled)
{
    const auto n = static_cast<std::size_t>(position);
    for (QWidget* control : {static_cast<QWidget*>(Slider1[n]), static_cast<QWidget*>(txtColorV[n])}) {
        control->setVisible(shown);
        control->setEnabled(enabled);
    }
}

// Switching Full Auto on hands five positions to the camera and locks their controls. Switching it
// off reads those registers back, then unlocks the rows and sends each level again through
// setLevel.
void CmosDialog::Check1_Click()
{
    if (v_.updating)
        return;
    v_.ran = false;
    if (Check1->isChecked()) {
        v_.fullAuto = 1;
        // Only the no-connection status ends the session here, whereas switching off below ends it
        // on any status but 0.
        if (writeRegister(kRegFullAuto, 1) == kNoConnection) {
            abortTail();
            return;
        }
        for (int position : kFullAutoPositions) {
            const auto n = static_cast<std::size_t>(position);
            txtColorV[n]->setText(QString());
            txtColorV[n]->setEnabled(false);
            Slider1[n]->setEnabled(false);
        }
        return;
    }
    v_.fullAuto = 0;
    if (writeRegister(kRegFullAuto, 0) != 0) {
        abortTail();
        return;
    }
    for (int position : kFullAutoPositions) {
        const std::int16_t reg = levelRegister(position);
        const RegisterRead read = readRegisterChecked(reg);
        // For the first four positions only a lost connection aborts; other failures skip the row.
        // At the last one, position 7, any failed status aborts.
        const bool lastOne = position == kFullAutoPositions.back();
        if (read.status == kNoConnection || (lastOne && read.status != 0)) {
            abortTail();
            return;
        }
        // A failed read, or one the camera did not answer, leaves the
        // position as it was: a value outside the register's range has no
        // slider position.
        if (read.value && *read.value >= 0) {
            const auto n = static_cast<std::size_t>(position);
            txtColorV[n]->setEnabled(true);
            Slider1[n]->setEnabled(true);
            // A register value of 300 would give 117, so the percentage is cut to 100. A false
            // result means the session has ended and the remaining positions must not be read.
            if (!setLevel(position, std::min(registerToFullAutoPercent(*read.value), kHighestPercent)))
                return;
        }
        v_.ran = false;
    }
}

// A slider signals only when its value really changes, and its handler writes nothing while
// updating is set. So ran is cleared first, and if it is still false after setValue, the register
// is written directly.
bool CmosDialog::setLevel(int position, int value)
{
    v_.ran = false;
    Slider1[static_cast<std::size_t>(position)]->setValue(value);
    if (!v_.ran)
        return writeLevel(position);
    return !aborted_;
}

// Automatic on hides the manual slider and box; automatic off reads the level back, shows both
// again and writes the level so that camera and slider agree.
void CmosDialog::Check2_Click(int element)
{
    if (v_.updating)
        return;
    QCheckBox* box = element == 2 ? Check2_2 : Check2_3;
    const int position = element == 2 ? kExposure : kBrightness;
    const std::int16_t automatic = element == 2 ? kRegAutoExposure : kRegAutoBrightness;
    const auto n = static_cast<std::size_t>(position);
    if (box->isChecked()) {
        if (writeRegister(automatic, 1) != 0) {
            abortTail();
            return;
        }
        Slider1[n]->hide();
        Slider1[n]->setEnabled(false);
        // Hiding a box that has the focus moves the focus away, which can run txtColorV_LostFocus
        // and move the slider. The flag keeps that from writing a manual level just after
        // automatic was switched on.
        v_.updating = true;
        txtColorV[n]->hide();
        txtColorV[n]->setEnabled(false);
        v_.updating = false;
        return;
    }
    if (writeRegister(automatic, 0) != 0) {
        abortTail();
        return;
    }
    // Without an answer the slider keeps its value; it is written again.
    const RegisterRead read = readRegisterChecked(levelRegister(position));
    if (read.value && *read.value >= 0)
        v_.readValue = *read.value;
    Slider1[n]->setEnabled(true);
    Slider1[n]->show();
    if (read.value && *read.value >= 0)
        Slider1[n]->setValue(std::min(registerToPercent(v_.readValue), kHighestPercent));
    // The setValue above may already have failed inside its signal, which shows only in aborted_.
    // The explicit call covers a slider that did not move and so gave no signal.
    if (aborted_ || !Slider1_Change(position))
        return;
    txtColorV[n]->setEnabled(true);
    txtColorV[n]->show();
    txtColorV[n]->setText(QString::number(Slider1[n]->value()));
}

void CmosDialog::Check3_MouseDown(Qt::MouseButton button)
{
    v_.mouseDown = button == Qt::LeftButton ? 1 : 0;
}

void CmosDialog::Check4_MouseDown(Qt::MouseButton button)
{
    v_.mouseDown = button == Qt::LeftButton ? 2 : 0;
}

// Acts only on a toggle that follows a left press on this box. The toggle made by Check4_Click
// finds mouseDown already back at 0 and is ignored, so the two boxes can clear each other without
// writing twice.
void CmosDialog::Check3_Click()
{
    if (v_.updating || v_.mouseDown != 1)
        return;
    v_.mouseDown = 0;
    std::int16_t status = 0;
    // Below firmware 21 there is only the on/off register to write. From 21 on, gain is switched
    // on and the select register then says which box is meant: 0 for Check3, 1 for Check4.
    if (v_.firmware < kGainSelectFrom) {
        status = writeRegister(kRegGainOn, Check3->isChecked() ? 1 : 0);
    } else if (Check3->isChecked()) {
        Check4->setChecked(false);
        writeRegister(kRegGainOn, 1);
        status = writeRegister(kRegGainSelect, 0);
    } else {
        status = writeRegister(kRegGainOn, 0);
    }
    if (status != 0)
        abortTail();
}

void CmosDialog::Check4_Click()
{
    if (v_.updating || v_.mouseDown != 2)
        return;
    // Reset before Check3 is cleared below, so the handler that this triggers does nothing.
    v_.mouseDown = 0;
    std::int16_t status = 0;
    if (Check4->isChecked()) {
        Check3->setChecked(false);
        writeRegister(kRegGainOn, 1);
        status = writeRegister(kRegGainSelect, 1);
    } else {
        status = writeRegister(kRegGainOn, 0);
    }
    if (status != 0)
        abortTail();
}

// The older dialog ends the session when the rate cannot be written; the newer one carries on.
void CmosDialog::Slider2_Change()
{
    txtComp->setText(QString::number(Slider2->value()));
    const auto rate = static_cast<std::int16_t>(txtComp->text().toInt());
    if (writeCompressionRate(rate) != 0 && rateFailureEnds())
        abortTail();
}

// The explicit call makes sure the rate is sent even if the slider already stood there. If it did
// move, its signal has sent the rate once before, so a failure is checked in between.
bool CmosDialog::setRate(std::int16_t rate)
{
    Slider2->setValue(rate);
    if (aborted_)
        return false;
    Slider2_Change();
    return !aborted_;
}

void CmosDialog::restoreRateAndUnload(const KeptValue& rate)
{
    // Nothing is written when this opening never read a rate. On failure abortTail has already
    // unloaded the dialog, hence the early return.
    if (rate.known && writeCompressionRate(rate.kept) != 0) {
        abortTail();
        return;
    }
    unloadDialog();
}

void CmosDialog::showRate(std::int16_t rate)
{
    Slider2->setValue(rate);
    txtComp->setText(QString::number(rate));
}

// There is nothing left to send: each change went to the camera when it was made.
void CmosDialog::cmd_Ok_Click()
{
    unloadDialog();
}

// Disabling the two frames also disables the controls inside them. Cancel is left out, so the
// dialog can still be closed.
void CmosDialog::disableControls()
{
    for (QWidget* control : {static_cast<QWidget*>(fmComp), static_cast<QWidget*>(fmIS),
                             static_cast<QWidget*>(cmdOk), static_cast<QWidget*>(cmdDefault)})
        control->setEnabled(false);
}

}  // namespace app::settings
