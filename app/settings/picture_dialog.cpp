// The picture dialogs of types 11 and 13: their controls, the wiring of the
// controls' triggers to the change handlers, the load procedure, OK, Cancel
// and the disable procedures.

#include "app/settings/picture_dialog.h"

#include "app/core/bitmaps.h"
#include "app/core/click_focus_selection.h"
#include "app/core/key_ascii.h"
#include "app/core/numbered_messages.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"
#include "app/settings/dialog_controls.h"
#include "app/settings/picture_registers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>

namespace app::settings {

namespace {

// Number of entries in the area list. areaPicture() needs one rectangle for each, and the areas
// count from 1 while the list's indexes count from 0.
constexpr int kBlcAreas = 5;

// Geometry in twips: the type-13 dialog has the lens frame below the
// picture frames.
const QSize kFormSize11(7320, 6240);
const QSize kFormSize13(7320, 7560);

// Picture k of the BLC-area list: the measured part of the frame filled.
QIcon areaPicture(int area)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    // drawRect() with a one-pixel pen covers one pixel more than the given width and height, so 15
    // by 15 outlines the whole 16 by 16 picture.
    painter.drawRect(0, 0, 15, 15);
    // In order: top, bottom, left and right band, then the centre. The area must be 1 to 5, as it
    // is used as an index without a check; area 2 takes parts[1], rows 10 to 14.
    const QRect parts[kBlcAreas] = {{1, 1, 14, 5}, {1, 10, 14, 5}, {1, 1, 5, 14}, {10, 1, 5, 14}, {5, 5, 6, 6}};
    painter.fillRect(parts[area - 1], Qt::darkGray);
    return QIcon(picture);
}

}  // namespace

// Builds and connects the controls but reads nothing from the camera; that is Form_Load's work.
// The handlers come second because they need the control pointers, and so the starting values set
// while building run no handler.
PictureDialog::PictureDialog(const QString& formName, int type)
    : SettingsDialog(formName, true), type_(type)
{
    buildControls();
    wireHandlers();
}

PictureDialog::~PictureDialog()
{
    // The boxes lose the focus while they are destroyed: that runs no
    // handler of a dialog that is half gone.
    disconnect(focusWatch_);
}

void PictureDialog::buildControls()
{
    const bool type11 = type_ == kType11;
    setFixedSize(core::twipsToPixels(type11 ? kFormSize11 : kFormSize13));
    // The buttons are 420 twips high, so both layouts leave 120 below them: 6240 - 5700 - 420 and
    // 7560 - 7020 - 420. A change of form height has to move this value too.
    const int buttonsTop = type11 ? 5700 : 7020;

    fraRate = place<QGroupBox>(this, QStringLiteral("fraRate"), {120, 120, 3480, 1200});
    sldCompRate = place<QSlider>(fraRate, QStringLiteral("sldCompRate"), {120, 300, 2520, 420});
    sldCompRate->setOrientation(Qt::Horizontal);
    sldCompRate->setRange(1, 7);
    sldCompRate->setTickPosition(QSlider::TicksBelow);
    // Sliders and scroll bars change their value at the end of a drag (and
    // on a click or a key), not at each step of the thumb; the compression
    // slider's drag handler sends each step itself.
    sldCompRate->setTracking(false);
    Text1 = place<QLineEdit>(fraRate, QStringLiteral("Text1"), {2760, 360, 600, 300});
    if (!type11)
        lblLabel_Rate = place<QLabel>(fraRate, QStringLiteral("lblLabel_Rate"), {120, 780, 3240, 300});
    // Below the frame's visible area: they carry the rate's intermediate.
    HScroll1 = place<QScrollBar>(fraRate, QStringLiteral("HScroll1"), {120, 1500, 2520, 240});
    HScroll1->setOrientation(Qt::Horizontal);
    HScroll1->setRange(0, 32);
    HScroll1->setValue(11);  // the position of level 2, the factory rate
    txtRate = place<QLineEdit>(fraRate, QStringLiteral("txtRate"), {2760, 1500, 600, 300});

    // Type 11 needs the greater height for the DC iris frame, which ends at 3060 + 900 = 3960. In
    // type 13 the frame ends at 1440 + 3000 = 4440, where the lens frame begins.
    fraQuality = place<QGroupBox>(this, QStringLiteral("fraQuality"), {120, 1440, 7080, type11 ? 4080 : 3000});
    fraSaturation = place<QGroupBox>(fraQuality, QStringLiteral("fraSaturation"), {120, 240, 3360, 900});
    fraColor = place<QGroupBox>(fraQuality, QStringLiteral("fraColor"), {120, 1200, 3360, 1800});
    fraShutter = place<QGroupBox>(fraQuality, QStringLiteral("fraShutter"), {3600, 240, 3360, 900});
    // The same member has a different object name in each type, so a lookup by name must use the
    // one that fits the dialog.
    fraGain = place<QGroupBox>(fraQuality, QLatin1String(type11 ? "fraGain" : "Frame1"), {3600, 1200, 3360, 1800});
    // Each type has controls the other lacks: the DC iris here, the lens frame below. Code that
    // serves both types tests sldDCIris, lens or the type before using them.
    if (type11) {
        fraDCIris = place<QGroupBox>(fraQuality, QStringLiteral("fraDCIris"), {120, 3060, 3360, 900});
        sldDCIris = place<QSlider>(fraDCIris, QStringLiteral("sldDCIris"), {120, 300, 2520, 420});
        sldDCIris->setOrientation(Qt::Horizontal);
        sldDCIris->setRange(kDcIrisMinLevel, kDcIrisMaxLevel);
        sldDCIris->setTracking(false);
        txtDCIris = place<QLineEdit>(fraDCIris, QStringLiteral("txtDCIris"), {2760, 360, 480, 300});
        txtDCIris->setText(QStringLiteral("0"));  // the level of the slider at rest
    } else {
        fraLens = place<QGroupBox>(this, QStringLiteral("fraLens"), {120, 4440, 7080, 2280});
        // The lens frame works directly on vars_.lens and shares vars_.updating, so raising that
        // flag mutes its type-13 handlers too. Its change callback enables cmdOk, which
        // cmdCancel_Click takes as a sign that there is something to restore.
        lens = new LensFrame(fraLens, {&vars_.lens, &vars_.updating, [this] { cmdOk->setEnabled(true); }});
    }

    // The saturation in its frame; the second gain below the colour
    // frame's visible area; the two white-balance components.
    const QRect levelRows[4] = {{120, 300, 2400, 300}, {720, 2100, 1800, 300}, {720, 660, 1800, 300},
                                {720, 1080, 1800, 300}};
    QGroupBox* levelFrames[4] = {fraSaturation, fraColor, fraColor, fraColor};
    for (int i = 0; i < 4; ++i) {
        const auto n = static_cast<std::size_t>(i);
        const QRect row = levelRows[i];
        HScrollQuality[n] = place<QScrollBar>(levelFrames[i], element("HScrollQuality", i), row);
        HScrollQuality[n]->setOrientation(Qt::Horizontal);
        // Saturation has 50 steps, 0 to 49; the other three bars run from 0 to 100.
        HScrollQuality[n]->setRange(0, i == 0 ? 49 : 100);
        HScrollQuality[n]->setTracking(false);
        txtQuality[n] = place<QLineEdit>(levelFrames[i], element("txtQuality", i), {2640, row.y(), 600, 300});
        // The saturation label lies under its bar. The others stand to the left, from 120 to 720,
        // where their bars begin.
        lblQuality[n] = place<QLabel>(levelFrames[i], element("lblQuality", i),
                                      i == 0 ? QRect(120, 600, 2400, 240) : QRect(120, row.y(), 600, 300));
    }
    chk_AWB = place<QCheckBox>(fraColor, QStringLiteral("chk_AWB"), {120, 300, 3120, 300});

    Op100 = place<QRadioButton>(fraShutter, QStringLiteral("Op100"), {120, 300, 1500, 300});
    Op60 = place<QRadioButton>(fraShutter, QStringLiteral("Op60"), {1740, 300, 1500, 300});
    Label1 = place<QLabel>(fraShutter, QStringLiteral("Label1"), {120, 600, 3120, 240});

    chk_AGC = place<QCheckBox>(fraGain, QStringLiteral("chk_AGC"), {120, 300, 3120, 300});
    chk_AES = place<QCheckBox>(fraGain, QStringLiteral("chk_AES"), {120, 660, 3120, 300});
    chk_BLC = place<QCheckBox>(fraGain, QStringLiteral("chk_BLC"), {120, 1020, 3120, 300});
    ImageCombo1 = place<QComboBox>(fraGain, QStringLiteral("ImageCombo1"), {360, 1380, 1200, 330});

    // The three buttons already exist at this point; they are only placed, since their height on
    // the form depends on the type.
    cmdOk->setGeometry(core::twipsToPixels(QRect(3720, buttonsTop, 1080, 420)));
    cmdCancel->setGeometry(core::twipsToPixels(QRect(4920, buttonsTop, 1080, 420)));
    cmdDefault->setGeometry(core::twipsToPixels(QRect(6120, buttonsTop, 1080, 420)));
}

void PictureDialog::wireHandlers()
{
    connect(chk_AGC, &QCheckBox::toggled, this, [this] { chk_AGC_Click(); });
    connect(chk_AES, &QCheckBox::toggled, this, [this] { chk_AES_Click(); });
    connect(chk_AWB, &QCheckBox::toggled, this, [this] { chk_AWB_Click(); });
    connect(chk_BLC, &QCheckBox::toggled, this, [this] { chk_BLC_Click(); });
    // toggled also fires for the option that loses the selection; without the test, choosing one
    // shutter option would run both handlers.
    connect(Op100, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Op100_Click();
    });
    connect(Op60, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Op60_Click();
    });
    // activated reports a user's pick and not a selection made from code, so showing a stored area
    // does not run the handler. Index 0 becomes area 1.
    connect(ImageCombo1, &QComboBox::activated, this, [this](int index) { ImageCombo1_Pick(index + 1); });
    for (int i = 0; i < 4; ++i) {
        const auto n = static_cast<std::size_t>(i);
        connect(HScrollQuality[n], &QScrollBar::valueChanged, this, [this, i] { HScrollQuality_Change(i); });
        connect(txtQuality[n], &QLineEdit::textChanged, this, [this, i] { txtQuality_Change(i); });
        core::filterKeyAscii(txtQuality[n], [this, i](int key) { return txtQuality_KeyPress(i, key); });
        core::keepSelectionOnClickFocus(txtQuality[n]);
    }
    if (sldDCIris) {
        connect(sldDCIris, &QSlider::valueChanged, this, [this] { sldDCIris_Change(); });
        connect(txtDCIris, &QLineEdit::textChanged, this, [this] { txtDCIris_Change(); });
        core::filterKeyAscii(txtDCIris, [this](int key) { return txtDCIris_KeyPress(key); });
        core::keepSelectionOnClickFocus(txtDCIris);
    }
    connect(sldCompRate, &QSlider::valueChanged, this, [this] { sldCompRate_Change(); });
    connect(sldCompRate, &QSlider::sliderMoved, this, [this] { sldCompRate_Scroll(); });
    connect(HScroll1, &QScrollBar::valueChanged, this, [this] { HScroll1_Change(); });
    connect(HScroll1, &QScrollBar::sliderMoved, this, [this] { HScroll1_Scroll(); });
    connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
    connect(txtRate, &QLineEdit::textChanged, this, [this] { txtRate_Change(); });
    core::filterKeyAscii(txtRate, [this](int key) { return txtRate_KeyPress(key); });
    core::keepSelectionOnClickFocus(txtRate);
    // Got focus and lost focus of the number boxes.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        for (int i = 0; i < 4; ++i) {
            if (old == txtQuality[static_cast<std::size_t>(i)])
                txtQuality_LostFocus(i);
        }
        if (old == txtRate)
            txtRate_LostFocus();
        for (int i = 0; i < 4; ++i) {
            if (now == txtQuality[static_cast<std::size_t>(i)])
                txtQuality_GotFocus(i);
        }
        if (now == txtRate)
            txtRate_GotFocus();
        // `now` is null when no widget has the focus, and txtDCIris is null in the type-13 dialog.
        // Without the first test the two would compare equal and run the handler for a box that
        // does not exist.
        if (now && now == txtDCIris)
            txtDCIris_GotFocus();
    });
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdDefault, &QPushButton::clicked, this, [this] { cmdDefault_Click(); });
}

void PictureDialog::setQualityCaptions()
{
    const bool type11 = type_ == kType11;
    const char* section = type11 ? "SET_QUALITY_M5_A" : "SET_QUALITY_A";
    setCaptions(section, {{fraRate, 2},
                          {fraSaturation, 6},
                          {fraQuality, 3},
                          {lblQuality[2], 8},
                          {lblQuality[3], 9},
                          {Op100, 13},
                          {Op60, 14},
                          {chk_AWB, 10},
                          {chk_BLC, 12},
                          {chk_AES, 11},
                          {chk_AGC, 5},
                          {fraShutter, 4},
                          {fraColor, 7},
                          {fraDCIris, 17},
                          {fraLens, 16}});
    if (lens)
        setCaptions("SET_LENS_A", {{lens->fraIris, 2}, {lens->fraFocus, 3}, {lens->fraZoom, 4}});
    // Emptied first, so a second call does not double the entries. They are added in the order of
    // the areas, which ImageCombo1_Pick's index + 1 depends on.
    ImageCombo1->clear();
    for (int area = 1; area <= kBlcAreas; ++area)
        ImageCombo1->addItem(areaPicture(area), QString());
}

// Sets captions and position first, then checks the password, and reads the camera only once it is
// accepted. The other two outcomes return before readSettings(), so no values are loaded then.
void PictureDialog::Form_Load()
{
    forgetEarlierPasswordPrompt();
    showWaitNotice();
    setCameraCaption();
    setQualityCaptions();
    setButtonCaptions();
    centreOnScreen();
    vars_.updating = false;

    switch (checkPassword()) {
    case PasswordCheck::Accepted: break;
    case PasswordCheck::Refused:
        refuseAtOpening();
        return;
    case PasswordCheck::OtherError:
        hideWaitNotice();
        disableAllControls();
        core::ShowMessage(kMessageConnectionLost);
        return;
    }

    const bool allRead = readSettings();
    // cmdOk stands for "something was changed", so it must be off after loading. Type 13 clears it
    // before the failure test, type 11 at the end of a successful load.
    if (type_ != kType11)
        cmdOk->setEnabled(false);
    hideWaitNotice();
    if (!allRead) {
        reportFailure(kOpeningFailure);
        return;
    }
    if (type_ == kType11) {
        // With MpegMode 1 the type-11 dialog locks the visible compression box and slider; the
        // rest of the dialog stays usable.
        const bool mpeg = core::session().MpegMode == 1;
        Text1->setEnabled(!mpeg);
        sldCompRate->setEnabled(!mpeg);
        cmdOk->setEnabled(false);
    }
}

// Writes nothing and leaves the camera as it stands. Undoing changes is Cancel's part, which
// writes the kept values back.
void PictureDialog::cmdOk_Click()
{
    unloadDialog();
}

void PictureDialog::cmdCancel_Click()
{
    const core::SessionState& s = core::session();
    // Nothing is written back after a cancelled password, or when cmdOk is disabled and neither
    // mark is 1. A mark of 1 counts as a change even with cmdOk disabled, so both marks have to be
    // tested beside the button.
    if (s.PasswordCancelled || (!cmdOk->isEnabled() && vars_.pictureMark != 1 && vars_.rateMark != 1)) {
        unloadDialog();
        return;
    }
    bool allWritten = true;
    restoreKeptValues(allWritten);
    if (allWritten) {
        unloadDialog();
        return;
    }
    reportFailure(kRestoreFailure);
}

// Only ever lowers `allWritten`, so the caller must pass it in as true. Each write stands to the
// left of &&, so one failure does not keep the later values from being restored.
void PictureDialog::restoreKeptValues(bool& allWritten)
{
    // A value the camera never gave is not written back.
    if (vars_.rate.known)
        allWritten = writeCompressionRate(vars_.rate.kept) == 0 && allWritten;
    // The registers are written in the order listed, after the compression rate and before the
    // lens. The list holds pointers into vars_, and the kept value is read at the moment of
    // writing.
    std::vector<std::pair<std::int16_t, const KeptValue*>> registers = {
        {kRegAgc, &vars_.agc},         {kRegAwb, &vars_.awb},        {kRegBlc, &vars_.blc},
        {kRegRyGain, &vars_.ryGain},   {kRegByGain, &vars_.byGain},  {kRegShutter, &vars_.shutter},
        {kRegWbRed, &vars_.wbRed},     {kRegWbSecond, &vars_.wbSecond}, {kRegBlcArea, &vars_.blcArea}};
    if (type_ == kType11) {
        registers.emplace_back(kRegAes, &vars_.aes);
        registers.emplace_back(kRegDcIris, &vars_.dcIris);
    }
    for (const auto& [reg, value] : registers)
        if (value->known)
            allWritten = writeRegister(reg, value->kept) == 0 && allWritten;
    if (lens)
        allWritten = lens->restore() && allWritten;
}

void PictureDialog::disableControls()
{
    // Disabling a group box disables the controls inside it, so fraRate covers the rate's slider
    // and boxes. cmdCancel is not in the list and keeps its state.
    QWidget* const common[] = {fraRate, cmdDefault, cmdOk, lblQuality[0], lblQuality[1], lblQuality[2],
                               lblQuality[3]};
    for (QWidget* control : common)
        control->setEnabled(false);
    if (type_ == kType11) {
        for (QWidget* control : std::initializer_list<QWidget*>{fraSaturation, fraColor, fraGain, fraShutter,
                                                                fraDCIris, Text1, sldCompRate})
            control->setEnabled(false);
    } else {
        // Type 13 disables the whole quality frame at once, while type 11 disables the frames
        // within it. lblLabel_Rate is created for type 13 alone, so it may be touched only in this
        // branch.
        fraQuality->setEnabled(false);
        lblLabel_Rate->setEnabled(false);
    }
}

void PictureDialog::disableAllControls()
{
    // disableControls() leaves the lens frame as it is; the lens controls are added here, where
    // the whole dialog is to be shut.
    disableControls();
    if (lens)
        lens->disable();
}

}  // namespace app::settings
