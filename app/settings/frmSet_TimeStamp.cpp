/*
 * Edits the time stamp drawn on the picture: its switch, style, text and background colours, and
 * font. The handlers work straight on the Ts fields of core::session(), save them with
 * core::SaveTimeStampSettings in most cases, and redraw a sample from those same fields. Form_Load
 * runs after the signals are connected, so filling the controls already runs the handlers; it then
 * copies the settings to kept_, which Cancel puts back. While mpegCase() holds, the style list is
 * the one setting besides the switch left usable.
 */
#include "app/settings/frmSet_TimeStamp.h"

#include "app/core/hosted_control.h"
#include "app/core/session_state.h"
#include "app/core/time_stamp_settings.h"
#include "app/core/twips.h"
#include "app/core/ui_text.h"
#include "app/settings/dialog_controls.h"
#include "platform/presenter/presenter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <optional>

namespace app::settings {

namespace {

using platform::automation::Variant;

constexpr const char* kSection = "SET_TIMESTAMP_A";
constexpr int kColourMax = 255;
constexpr int kColourPage = 10;
constexpr int kSamplePoints = 9;
// The dialog's font record has room for 128 face-name bytes; the control
// fills the first 60 bytes of it.
constexpr std::size_t kFontRecordRoom = 28 + 128;

const QSize kFormSize(6600, 6960);

// A bar of a colour group: 0 to 255, page step 10. Its change runs when its
// value is set and when a dragged thumb is released; while the thumb moves
// only its scroll handler runs.
QScrollBar* colourBar(QWidget* parent, const QString& name, const QRect& twips)
{
    auto* bar = place<QScrollBar>(parent, name, twips);
    bar->setOrientation(Qt::Horizontal);
    bar->setRange(0, kColourMax);
    bar->setPageStep(kColourPage);
    bar->setTracking(false);
    return bar;
}

// The clamp repeats the bar's own range, so the session gets 0 to 255 even if that range is
// changed.
std::int16_t component(const QScrollBar* bar)
{
    return static_cast<std::int16_t>(std::clamp(bar->value(), 0, kColourMax));
}

// Gives pointers into the session in the order red, green, blue. The bars use the same order, so
// one index serves for a bar and its field, for reading and for writing.
std::array<std::int16_t*, 3> textComponents(core::SessionState& s)
{
    return {&s.TsTextRed, &s.TsTextGreen, &s.TsTextBlue};
}

std::array<std::int16_t*, 3> backComponents(core::SessionState& s)
{
    return {&s.TsBackRed, &s.TsBackGreen, &s.TsBackBlue};
}

}  // namespace

// The colour is packed with red in the lowest byte, green in the next and blue in the third. These
// functions expect a value that is not negative, since % keeps the sign of its left side.
std::uint8_t GetRed(std::int32_t c)
{
    return static_cast<std::uint8_t>(c % 256);
}

std::int32_t GetGreen(std::int32_t c)
{
    // The division drops the red byte and the remainder drops blue: 4227327 / 256 is 16512, and
    // 16512 % 256 is 128.
    return (c / 256) % 256;
}

std::uint8_t GetBlue(std::int32_t c)
{
    // Dividing twice drops red and green: 4227327 gives 16512, then 64.
    return static_cast<std::uint8_t>((c / 256 / 256) % 256);
}

frmSet_TimeStamp::frmSet_TimeStamp() : SettingsDialog(QStringLiteral("frmSet_TimeStamp"), false)
{
    resize(core::twipsToPixels(kFormSize));

    fraTime = place<QGroupBox>(this, QStringLiteral("fraTime"), {120, 120, 2400, 1080});
    for (int i = 0; i < 2; ++i)
        optTime[i] = place<QRadioButton>(fraTime, element("optTime", i), {240, 300 + 360 * i, 2040, 300});

    fraShowStyle = place<QGroupBox>(this, QStringLiteral("fraShowStyle"), {2640, 120, 3840, 1080});
    lblStyle = place<QLabel>(fraShowStyle, QStringLiteral("lblStyle"), {120, 300, 3600, 255});
    cmbStyle = place<QComboBox>(fraShowStyle, QStringLiteral("cmbStyle"), {120, 600, 3600, 315});
    // Lies on the same rectangle as cmbStyle; showStyleList shows one of the two at a time.
    LabelBackCmbStyle = place<QLabel>(fraShowStyle, QStringLiteral("LabelBackCmbStyle"), {120, 600, 3600, 315});
    LabelBackCmbStyle->setFrameShape(QFrame::Box);

    lblPreView = place<QLabel>(this, QStringLiteral("lblPreView"), {120, 1320, 4200, 255});
    lblSample = place<QLabel>(this, QStringLiteral("lblSample"), {120, 1620, 6360, 600});
    lblSample->setFrameShape(QFrame::Box);
    lblSample->setTextFormat(Qt::PlainText);
    lblSample->setAlignment(Qt::AlignCenter);
    QFont sampleFont = lblSample->font();
    // The size stays fixed: applySample takes weight, slant and face from the stamp's font, but
    // not its size.
    sampleFont.setPointSize(kSamplePoints);
    lblSample->setFont(sampleFont);

    fraTextColor = place<QGroupBox>(this, QStringLiteral("fraTextColor"), {120, 2340, 6360, 1500});
    fraBackColor = place<QGroupBox>(this, QStringLiteral("fraBackColor"), {120, 3960, 6360, 1860});
    lblTextLight = place<QLabel>(fraTextColor, QStringLiteral("lblTextLight"), {840, 240, 1200, 220});
    lblTextDark = place<QLabel>(fraTextColor, QStringLiteral("lblTextDark"), {3600, 240, 1200, 220});
    lblBackLight = place<QLabel>(fraBackColor, QStringLiteral("lblBackLight"), {840, 240, 1200, 220});
    lblBackDark = place<QLabel>(fraBackColor, QStringLiteral("lblBackDark"), {3600, 240, 1200, 220});
    for (QLabel* dark : {lblTextDark, lblBackDark})
        dark->setAlignment(Qt::AlignRight);
    for (int i = 0; i < 3; ++i) {
        const QRect label(120, 480 + 320 * i, 660, 255);
        const QRect bar(840, 480 + 320 * i, 3960, 255);
        // Entries 0 to 2 label the text bars and 3 to 5 the background bars, each three in the
        // order red, green, blue.
        lblLabel_Color[static_cast<std::size_t>(i)] = place<QLabel>(fraTextColor, element("lblLabel_Color", i), label);
        lblLabel_Color[static_cast<std::size_t>(i) + 3] =
            place<QLabel>(fraBackColor, element("lblLabel_Color", i + 3), label);
        hsbTextColor[static_cast<std::size_t>(i)] = colourBar(fraTextColor, element("hsbTextColor", i), bar);
        hsbBackColor[static_cast<std::size_t>(i)] = colourBar(fraBackColor, element("hsbBackColor", i), bar);
    }
    cmdColorDlg[0] = place<QPushButton>(fraTextColor, element("cmdColorDlg", 0), {4980, 480, 1260, 360});
    cmdColorDlg[1] = place<QPushButton>(fraBackColor, element("cmdColorDlg", 1), {4980, 480, 1260, 360});
    chkBackDraw = place<QCheckBox>(fraBackColor, QStringLiteral("chkBackDraw"), {120, 1500, 6000, 300});

    cmdFont = place<QPushButton>(this, QStringLiteral("cmdFont"), {120, 5940, 1800, 360});
    LabelComment = place<QLabel>(this, QStringLiteral("LabelComment"), {2040, 5940, 4440, 420});
    LabelComment->setWordWrap(true);
    cmdOk->setGeometry(core::twipsToPixels(QRect(3840, 6480, 1260, 360)));
    cmdCancel->setGeometry(core::twipsToPixels(QRect(5220, 6480, 1260, 360)));
    // Keeps the Enter key from pressing one of these buttons when it has the focus.
    for (QPushButton* button : {cmdFont, cmdColorDlg[0], cmdColorDlg[1]})
        button->setAutoDefault(false);

    for (int i = 0; i < 2; ++i)
        connect(optTime[static_cast<std::size_t>(i)], &QRadioButton::toggled, this, [this, i](bool checked) {
            // Switching signals both buttons, the one going off as well; the test runs the handler
            // once, for the one going on.
            if (checked)
                optTime_Click(i);
        });
    connect(cmbStyle, &QComboBox::currentIndexChanged, this, [this] { cmbStyle_Click(); });
    for (int i = 0; i < 3; ++i) {
        QScrollBar* text = hsbTextColor[static_cast<std::size_t>(i)];
        QScrollBar* back = hsbBackColor[static_cast<std::size_t>(i)];
        connect(text, &QScrollBar::valueChanged, this, [this, i] { hsbTextColor_Change(i); });
        connect(text, &QScrollBar::sliderMoved, this, [this, i] { hsbTextColor_Scroll(i); });
        connect(back, &QScrollBar::valueChanged, this, [this, i] { hsbBackColor_Change(i); });
        connect(back, &QScrollBar::sliderMoved, this, [this, i] { hsbBackColor_Scroll(i); });
    }
    connect(chkBackDraw, &QCheckBox::toggled, this, [this] { chkBackDraw_Click(); });
    for (int i = 0; i < 2; ++i)
        connect(cmdColorDlg[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
                [this, i] { cmdColorDlg_Click(i); });
    connect(cmdFont, &QPushButton::clicked, this, [this] { cmdFont_Click(); });
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

    // Comes after the connections, so the values it sets also pass through the change handlers.
    Form_Load();
}

// True while an MPEG-4 picture of a selected camera is in use. Form_Load takes it to choose the
// control to talk to, and it and optTime_Click take it to leave the font and the colours locked.
bool frmSet_TimeStamp::mpegCase()
{
    const core::SessionState& s = core::session();
    return s.MpegMode == 1 && s.CurrentCamera != 0;
}

void frmSet_TimeStamp::Form_Load()
{
    core::SessionState& s = core::session();

    // 1. Captions and place.
    setWindowTitle(core::GetLangText(QLatin1String(kSection), QStringLiteral("1")));
    setCaptions(kSection, {{fraTime, 2},
                           {optTime[0], 3},
                           {optTime[1], 4},
                           {fraShowStyle, 5},
                           {lblStyle, 5},
                           {lblPreView, 6},
                           {cmdFont, 7},
                           {fraTextColor, 8},
                           {fraBackColor, 9},
                           {lblLabel_Color[0], 10},
                           {lblLabel_Color[1], 11},
                           {lblLabel_Color[2], 12},
                           {lblLabel_Color[3], 10},
                           {lblLabel_Color[4], 11},
                           {lblLabel_Color[5], 12},
                           {chkBackDraw, 13},
                           {cmdColorDlg[0], 14},
                           {cmdColorDlg[1], 14},
                           {LabelComment, 15},
                           {lblTextLight, 16},
                           {lblBackLight, 16},
                           {lblTextDark, 17},
                           {lblBackDark, 17}});
    setButtonCaptions();
    centreOnScreen();

    // 2. The settings: the streaming control follows the shared ones while
    // an MPEG-4 picture is shown, else the camera control's replace them.
    if (mpegCase()) {
        core::applyTimeStampToStreamingControl(s);
    } else {
        // The call both receives and returns these values. A result other than 0 leaves the
        // session's settings as they were.
        std::vector<Variant> args = {Variant(s.TsEnable),   Variant(s.TsTextRed),  Variant(s.TsTextGreen),
                                     Variant(s.TsTextBlue), Variant(s.TsBackRed),  Variant(s.TsBackGreen),
                                     Variant(s.TsBackBlue), Variant(s.TsStyle),    Variant(s.TsBackMode),
                                     Variant(s.TsLeftPos),  Variant(s.TsTopPos)};
        s.Result = core::CallLumo1("GetTimeStamp", args);
        if (s.Result == 0) {
            s.TsEnable = args[0].asBool();
            // fields[i] belongs to args[i + 1], because args[0] is the Boolean taken above. The
            // two lists must keep the same order, or a colour would land in another field.
            std::int16_t* const fields[] = {&s.TsTextRed, &s.TsTextGreen, &s.TsTextBlue, &s.TsBackRed,
                                            &s.TsBackGreen, &s.TsBackBlue, &s.TsStyle,   &s.TsBackMode,
                                            &s.TsLeftPos,   &s.TsTopPos};
            for (std::size_t i = 0; i < std::size(fields); ++i)
                *fields[i] = args[i + 1].asI2();
        }
    }

    // 3. The style list; a style outside the list selects nothing.
    {
        // Filling an empty list selects its first entry. Unblocked, that would run cmbStyle_Click
        // and store style 0 over TsStyle before it is read below.
        const QSignalBlocker quiet(cmbStyle);
        cmbStyle->addItems(timeStampPatterns());
        cmbStyle->setCurrentIndex(-1);
    }
    // Outside the blocker on purpose of order: a valid style runs cmbStyle_Click, which stores the
    // same style again, saves it and draws the caption.
    cmbStyle->setCurrentIndex(s.TsStyle < kTimeStampStyles ? s.TsStyle : -1);

    // 4. The switch and the state of the controls.
    if (s.TsEnable) {
        // If this changes the button, optTime_Click runs at once and already saves and redraws.
        optTime[0]->setChecked(true);
        EnableTimeStampControls();
    } else {
        optTime[1]->setChecked(true);
        DisableTimeStampControls();
    }
    // Must follow the switch, since it overrides either branch. With the stamp off the style list
    // is enabled here, but step 8 hides it.
    if (mpegCase())
        EnableStyleOnlyControls();

    // 5. The colour bars.
    for (std::size_t i = 0; i < 3; ++i) {
        // A changed bar writes its value back to the session through its handler, so a component
        // of 300 stops at 255 on the bar and is stored as 255.
        hsbTextColor[i]->setValue(*textComponents(s)[i]);
        hsbBackColor[i]->setValue(*backComponents(s)[i]);
    }

    // 6. The background box. Mode 0 (never set) leaves the background bars
    // usable whatever the other controls' state.
    if (s.TsBackMode == 1) {
        // Ticking the box runs chkBackDraw_Click, which stores mode 1 again and saves.
        chkBackDraw->setChecked(true);
        setBackgroundControls(false);
    } else if (s.TsBackMode == 0) {
        for (QScrollBar* bar : hsbBackColor)
            bar->setEnabled(true);
    }

    // 7. The values Cancel puts back.
    kept_.enable = s.TsEnable;
    kept_.style = s.TsStyle;
    for (std::size_t i = 0; i < 3; ++i) {
        kept_.text[i] = static_cast<std::uint8_t>(*textComponents(s)[i]);
        kept_.back[i] = static_cast<std::uint8_t>(*backComponents(s)[i]);
    }
    // Kept as the mode itself: the check box yields 1 or 2, so a mode of 0 could not be recovered
    // from it.
    kept_.backMode = s.TsBackMode;
    kept_.top = s.TsTopPos;
    kept_.left = s.TsLeftPos;

    // 8. The list or its empty stand-in.
    showStyleList(s.TsEnable);

    // 9., 10. The font and the sample; nothing has changed yet.
    readFont();
    renderSample();
    // Has to be last, because the handlers run by the steps above have enabled it.
    cmdOk->setEnabled(false);
}

// ---- Enable states ----

void frmSet_TimeStamp::setStampControls(bool font, bool style, bool colours)
{
    cmdFont->setEnabled(font);
    cmbStyle->setEnabled(style);
    for (std::size_t i = 0; i < 3; ++i) {
        hsbTextColor[i]->setEnabled(colours);
        hsbBackColor[i]->setEnabled(colours);
    }
    // The check box follows the colour bars here, whereas setBackgroundControls leaves it alone.
    chkBackDraw->setEnabled(colours);
    for (QPushButton* button : cmdColorDlg)
        button->setEnabled(colours);
}

void frmSet_TimeStamp::DisableTimeStampControls()
{
    setStampControls(false, false, false);
}

void frmSet_TimeStamp::EnableTimeStampControls()
{
    setStampControls(true, true, true);
}

// Used for the MPEG-4 case, where the style can be changed but not the font or the colours.
void frmSet_TimeStamp::EnableStyleOnlyControls()
{
    setStampControls(false, true, false);
}

void frmSet_TimeStamp::showStyleList(bool shown)
{
    cmbStyle->setVisible(shown);
    LabelBackCmbStyle->setVisible(!shown);
}

// Leaves chkBackDraw itself untouched, so that the user can clear it and get the background back.
void frmSet_TimeStamp::setBackgroundControls(bool enabled)
{
    for (QScrollBar* bar : hsbBackColor)
        bar->setEnabled(enabled);
    cmdColorDlg[1]->setEnabled(enabled);
}

// ---- Change handlers ----

void frmSet_TimeStamp::optTime_Click(int index)
{
    cmdOk->setEnabled(true);
    core::SessionState& s = core::session();
    // Set before saving and redrawing, since renderSample and the branches below read the new
    // state from the session. Option 0 is on, option 1 off.
    s.TsEnable = index == 0;
    core::SaveTimeStampSettings();
    renderSample();
    if (s.TsEnable) {
        if (mpegCase())
            EnableStyleOnlyControls();
        else
            EnableTimeStampControls();
    } else {
        DisableTimeStampControls();
    }
    showStyleList(s.TsEnable);
}

void frmSet_TimeStamp::cmbStyle_Click()
{
    cmdOk->setEnabled(true);
    // No entry is selected, so the style in the session stays as it is.
    if (cmbStyle->currentIndex() < 0)
        return;
    core::session().TsStyle = static_cast<std::int16_t>(cmbStyle->currentIndex());
    core::SaveTimeStampSettings();
    // Neither colours nor background depend on the style, so the caption alone is worked out
    // again.
    renderCaption();
    applySample();
}

void frmSet_TimeStamp::hsbTextColor_Change(int index)
{
    cmdOk->setEnabled(true);
    core::SessionState& s = core::session();
    *textComponents(s)[static_cast<std::size_t>(index)] = component(hsbTextColor[static_cast<std::size_t>(index)]);
    // With the stamp off the colour is stored but neither saved nor drawn here. Switching the
    // stamp on, or cmdOk, saves it later.
    if (!s.TsEnable)
        return;
    core::SaveTimeStampSettings();
    renderTextColour();
    applySample();
}

// Runs while the thumb is dragged. The bar's value does not move until the release, so the
// position is read; saving and redrawing wait for the change handler.
void frmSet_TimeStamp::hsbTextColor_Scroll(int index)
{
    QScrollBar* bar = hsbTextColor[static_cast<std::size_t>(index)];
    *textComponents(core::session())[static_cast<std::size_t>(index)] =
        static_cast<std::int16_t>(std::clamp(bar->sliderPosition(), 0, kColourMax));
}

void frmSet_TimeStamp::hsbBackColor_Change(int index)
{
    cmdOk->setEnabled(true);
    core::SessionState& s = core::session();
    *backComponents(s)[static_cast<std::size_t>(index)] = component(hsbBackColor[static_cast<std::size_t>(index)]);
    // While the mode is still 0 the colour is stored without a save or a redraw; cmdOk_Click saves
    // it.
    if (s.TsBackMode == 0)
        return;
    core::SaveTimeStampSettings();
    renderBackground();
    applySample();
}

// As with the text bars, the dragged position goes to the session and nothing is saved until the
// release.
void frmSet_TimeStamp::hsbBackColor_Scroll(int index)
{
    QScrollBar* bar = hsbBackColor[static_cast<std::size_t>(index)];
    *backComponents(core::session())[static_cast<std::size_t>(index)] =
        static_cast<std::int16_t>(std::clamp(bar->sliderPosition(), 0, kColourMax));
}

void frmSet_TimeStamp::chkBackDraw_Click()
{
    cmdOk->setEnabled(true);
    core::SessionState& s = core::session();
    const bool noBackground = chkBackDraw->isChecked();
    // A ticked box means no background, mode 1; a cleared one means mode 2. Once the box has been
    // used, the mode returns to 0 only through Cancel.
    s.TsBackMode = noBackground ? 1 : 2;
    setBackgroundControls(!noBackground);
    renderBackground();
    applySample();
    core::SaveTimeStampSettings();
}

void frmSet_TimeStamp::cmdColorDlg_Click(int index)
{
    cmdOk->setEnabled(true);
    const QColor start = index == 0 ? sampleText_ : sampleBack_;
    const std::optional<QColor> chosen = platform::presenter::chooseColour(this, QString(), start);
    // A cancelled colour dialog leaves the bars and the session alone.
    if (!chosen || !chosen->isValid())
        return;
    // Red 255, green 128 and blue 64 pack to 255 + 32768 + 4194304 = 4227327, which the three
    // functions below take apart again.
    const std::int32_t c = chosen->red() + chosen->green() * 256 + chosen->blue() * 65536;
    const std::array<QScrollBar*, 3>& bars = index == 0 ? hsbTextColor : hsbBackColor;
    // Setting the bars is enough: each bar that changes runs its handler, which stores the
    // component and, unless that handler returns early, saves and redraws.
    bars[0]->setValue(GetRed(c));
    bars[1]->setValue(GetGreen(c));
    bars[2]->setValue(GetBlue(c));
}

void frmSet_TimeStamp::cmdFont_Click()
{
    cmdOk->setEnabled(true);
    core::session().Result = core::CallLumo1("SetTimeStampFont", {});
    // The new font is read back with GetTimeStampFont rather than taken from the call above. If
    // the reading fails, the sample keeps the font it had.
    readFont();
    applySample();
}

void frmSet_TimeStamp::cmdOk_Click()
{
    // Saves once more, because a colour changed with the stamp off, or with a background mode of
    // 0, has so far been stored in the session alone.
    core::SaveTimeStampSettings();
    unloadDialog();
}

void frmSet_TimeStamp::cmdCancel_Click()
{
    core::SessionState& s = core::session();
    // Writes the fields directly instead of setting the controls, so no handler runs on a
    // half-restored state and a single save follows. This happens whether or not anything was
    // changed.
    s.TsEnable = kept_.enable;
    s.TsStyle = static_cast<std::int16_t>(kept_.style);
    for (std::size_t i = 0; i < 3; ++i) {
        *textComponents(s)[i] = kept_.text[i];
        *backComponents(s)[i] = kept_.back[i];
    }
    s.TsBackMode = static_cast<std::int16_t>(kept_.backMode);
    s.TsTopPos = static_cast<std::int16_t>(kept_.top);
    s.TsLeftPos = static_cast<std::int16_t>(kept_.left);
    core::SaveTimeStampSettings();
    unloadDialog();
}

// ---- The sample ----

void frmSet_TimeStamp::readFont()
{
    core::SessionState& s = core::session();
    std::vector<Variant> args = {Variant::buffer(kFontRecordRoom)};
    s.Result = core::CallLumo1("GetTimeStampFont", args);
    if (s.Result != 0)
        return;
    // Read into a local first: a record that cannot be read leaves sampleFont_ and fontKnown_ as
    // they were.
    SampleFont font;
    if (!readSampleFont(args[0].asBytes(), font))
        return;
    sampleFont_ = font;
    fontKnown_ = true;
}

void frmSet_TimeStamp::renderCaption()
{
    const core::SessionState& s = core::session();
    // With the stamp off the sample is empty.
    lblSample->setText(s.TsEnable ? formatTimeStamp(s.TsStyle, sampleNow()) : QString());
}

void frmSet_TimeStamp::renderTextColour()
{
    const core::SessionState& s = core::session();
    sampleText_ = QColor(s.TsTextRed, s.TsTextGreen, s.TsTextBlue);
}

void frmSet_TimeStamp::renderBackground()
{
    const core::SessionState& s = core::session();
    sampleBack_ = QColor(s.TsBackRed, s.TsBackGreen, s.TsBackBlue);
    // Modes 0 and 2 both fill the sample while the stamp is on; mode 1 leaves it unfilled.
    sampleFilled_ = s.TsEnable && s.TsBackMode != 1;
}

void frmSet_TimeStamp::renderSample()
{
    renderCaption();
    renderTextColour();
    renderBackground();
    // Last, since the three calls above work out the caption and the sample members, and this one
    // puts the colours and the fill on the label.
    applySample();
}

// The one place where the colours, the fill and the font reach the label; the change handlers
// update the members first and then call it.
void frmSet_TimeStamp::applySample()
{
    QPalette palette = lblSample->palette();
    palette.setColor(QPalette::WindowText, sampleText_);
    palette.setColor(QPalette::Window, sampleBack_);
    lblSample->setPalette(palette);
    lblSample->setAutoFillBackground(sampleFilled_);
    // Until a font has been read, the label keeps the one the constructor gave it.
    if (fontKnown_) {
        QFont font = lblSample->font();
        // Qt takes weights from 1 to 1000, so 1200 becomes 1000; a weight of 0 or less means no
        // particular weight and gives Normal.
        font.setWeight(sampleFont_.weight > 0 ? QFont::Weight(std::clamp(sampleFont_.weight, 1, 1000))
                                              : QFont::Normal);
        font.setItalic(sampleFont_.italic);
        font.setFamily(sampleFont_.faceName);
        lblSample->setFont(font);
    }
    lblSample->update();
}

}  // namespace app::settings
