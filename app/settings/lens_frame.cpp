/*
 * Builds the iris, focus and zoom controls of a motorised lens and turns their operation into
 * calls on Lumo1. An Auto check box selects one of two option buttons, the selected option's
 * procedure changes the mode, and the slider handlers change positions and levels. From there the
 * path splits on ccd(): the type-13 dialog's working values and its changed() callback, or the
 * session's shared lens state, which the Apply procedures send. Either constructor runs build();
 * then fill() or fillShared() loads the camera's state into the controls, and restore() writes
 * back what fill() kept.
 */
#include "app/settings/lens_frame.h"

#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

namespace app::settings {

namespace {

using platform::automation::Variant;

constexpr int kLensMaximum = 100;
// The iris slider's range while the iris is automatic.
constexpr int kAutoIrisMaximum = 15;
// The automatic iris level the frame sets: 50 on a type-13 camera.
constexpr std::int16_t kAutoIrisLevelType13 = 50;
constexpr std::int16_t kAutoIrisLevelOther = 15;
// Mode values as sent to and read from Lumo1. The load procedures compare with kAutomatic alone,
// so any nonzero mode is shown as manual.
constexpr std::int16_t kAutomatic = 0;
constexpr std::int16_t kManual = 1;
// The automatic iris level the CMOS dialogs send.
constexpr std::int16_t kCmosAutoIrisLevel = 97;
// The preset move values the CMOS dialogs set at opening.
constexpr std::int16_t kPresetHighNibble = 15;
constexpr std::int16_t kPresetLowNibble = 8;

// Creates a child of `parent`, which owns and deletes it, and places it from a rectangle in twips.
// The text goes through the Qt property "text"; a group box calls its caption "title", so group
// boxes are created here without text.
template <typename Control>
Control* place(QWidget* parent, const char* name, const QRect& twips, const char* text = nullptr)
{
    auto* control = new Control(parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(core::twipsToPixels(twips));
    if (text)
        control->setProperty("text", QLatin1String(text));
    return control;
}

QSlider* lensSlider(QWidget* parent, const char* name, const QRect& twips, int maximum)
{
    auto* slider = place<QSlider>(parent, name, twips);
    slider->setOrientation(Qt::Horizontal);
    slider->setRange(0, maximum);
    // The value changes at the end of a drag (and on a click or a key),
    // not at each step of the thumb: a drag sends once.
    slider->setTracking(false);
    return slider;
}

}  // namespace

std::int16_t setZoomPosition(std::int16_t position, std::int16_t speed)
{
    return core::CallLumo1("SetZoomPosition", {Variant(position), Variant(speed)});
}

std::int16_t setFocusPosition(std::int16_t mode, std::int16_t level)
{
    return core::CallLumo1("SetFocusPosition", {Variant(mode), Variant(level)});
}

// One call carries the mode and both levels, so a caller that changes one of them must supply the
// current other two.
std::int16_t setIrisLevel(std::int16_t mode, std::int16_t autoLevel, std::int16_t manualLevel)
{
    return core::CallLumo1("SetIrisLevel", {Variant(mode), Variant(autoLevel), Variant(manualLevel)});
}

// For the two CMOS hosts. dialog_ keeps its null pointers here and the ccd() branches dereference
// them, so LensHost::Ccd has to come through the other constructor.
LensFrame::LensFrame(QGroupBox* fraLens, LensHost host) : QObject(fraLens), host_(host)
{
    build(fraLens);
}

// Keeps the pointers, not copies: the handlers write straight into the dialog's values and read
// its flag at each event. Pointers and callback must be set and stay valid while handlers can run.
LensFrame::LensFrame(QGroupBox* fraLens, CcdDialog dialog)
    : QObject(fraLens), host_(LensHost::Ccd), dialog_(std::move(dialog))
{
    build(fraLens);
}

// Creates the controls before connecting handlers, so building runs no procedure. The option
// buttons exclude one another by sharing a parent: the iris pair in fraIris, the focus pair in
// fraFocus. In one common frame an iris choice would clear the focus choice.
void LensFrame::build(QGroupBox* fraLens)
{
    // Iris, focus and zoom side by side; the mode options lie below each
    // frame's visible area.
    fraIris = place<QGroupBox>(fraLens, "fraIris", {120, 240, 2220, 1800});
    chk_AutoIris = place<QCheckBox>(fraIris, "chk_AutoIris", {120, 300, 1500, 300}, "Auto");
    // The type-13 slider starts with the range 0..15 and widens to 100 when manual iris is loaded
    // or selected; the CMOS sliders keep 0..100.
    sldIris = lensSlider(fraIris, "sldIris", {60, 720, 2040, 420}, ccd() ? kAutoIrisMaximum : kLensMaximum);
    lblIris_Close = place<QLabel>(fraIris, "lblIris_Close", {60, 1200, 900, 240}, "Close");
    lblIris_Open = place<QLabel>(fraIris, "lblIris_Open", {1200, 1200, 900, 240}, "Open");
    optAutoIris = place<QRadioButton>(fraIris, "optAutoIris", {120, 2000, 1500, 300}, "Auto");
    optManualIris = place<QRadioButton>(fraIris, "optManualIris", {120, 2360, 1500, 300}, "Manual");

    fraFocus = place<QGroupBox>(fraLens, "fraFocus", {2460, 240, 2220, 1800});
    chk_AutoFocus = place<QCheckBox>(fraFocus, "chk_AutoFocus", {120, 300, 1500, 300}, "Auto");
    sldFocus = lensSlider(fraFocus, "sldFocus", {60, 720, 2040, 420}, kLensMaximum);
    // The left end is "Far", the right end "Near", whatever the names say.
    lblFocus_Near = place<QLabel>(fraFocus, "lblFocus_Near", {60, 1200, 900, 240}, "Far");
    lblFocus_Far = place<QLabel>(fraFocus, "lblFocus_Far", {1200, 1200, 900, 240}, "Near");
    optAutoFocus = place<QRadioButton>(fraFocus, "optAutoFocus", {120, 2000, 1500, 300}, "Auto");
    optManualFocus = place<QRadioButton>(fraFocus, "optManualFocus", {120, 2360, 1500, 300}, "Manual");

    fraZoom = place<QGroupBox>(fraLens, "fraZoom", {4800, 240, 2160, 1800});
    sldZoom = lensSlider(fraZoom, "sldZoom", {60, 720, 2040, 420}, kLensMaximum);
    lblZoom_Tele = place<QLabel>(fraZoom, "lblZoom_Tele", {60, 1200, 900, 240}, "Tele");
    lblZoom_Wide = place<QLabel>(fraZoom, "lblZoom_Wide", {1200, 1200, 900, 240}, "Wide");

    for (QLabel* rightEnd : {lblIris_Open, lblFocus_Far, lblZoom_Wide})
        rightEnd->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    cmdDefault_lens = place<QPushButton>(fraLens, "cmdDefault_lens", {120, 2100, 1080, 360}, "Default");
    cmdDefault_lens->setVisible(false);

    connect(chk_AutoFocus, &QCheckBox::toggled, this, [this] { chk_AutoFocus_Click(); });
    connect(chk_AutoIris, &QCheckBox::toggled, this, [this] { chk_AutoIris_Click(); });
    // Selecting one option makes its partner emit toggled(false). Without the test on `on`, going
    // from manual to automatic would run both procedures.
    const auto onSelect = [this](QRadioButton* option, void (LensFrame::*procedure)()) {
        connect(option, &QRadioButton::toggled, this, [this, procedure](bool on) {
            if (on)
                (this->*procedure)();
        });
    };
    onSelect(optAutoFocus, &LensFrame::optAutoFocus_Click);
    onSelect(optManualFocus, &LensFrame::optManualFocus_Click);
    onSelect(optAutoIris, &LensFrame::optAutoIris_Click);
    onSelect(optManualIris, &LensFrame::optManualIris_Click);
    // In this host valueChanged stays unconnected, so the keyboard and setValue() from code move
    // the thumb without storing or sending a level.
    if (host_ == LensHost::CmosOnRelease) {
        // A mouse release on the slider (a click, the end of a drag).
        for (QSlider* slider : {sldZoom, sldFocus, sldIris})
            slider->installEventFilter(this);
        return;
    }
    connect(sldZoom, &QSlider::valueChanged, this, [this] { sldZoom_Change(); });
    connect(sldFocus, &QSlider::valueChanged, this, [this] { sldFocus_Change(); });
    connect(sldIris, &QSlider::valueChanged, this, [this] { sldIris_Change(); });
}

// The filter is installed on the three sliders alone, which makes the cast below valid.
bool LensFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        // The slider takes the release first (it ends a drag or a page
        // step), then the procedure sees its new value.
        auto* slider = static_cast<QSlider*>(watched);
        // The filter must be off while the event is sent again, or sendEvent() would come back
        // into this function without end.
        slider->removeEventFilter(this);
        QCoreApplication::sendEvent(slider, event);
        slider->installEventFilter(this);
        if (slider == sldZoom)
            sldZoom_Change();
        else if (slider == sldFocus)
            sldFocus_Change();
        else if (slider == sldIris)
            sldIris_Change();
        // The slider has had the release already; true stops Qt from delivering it a second time.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// While the window is hidden s.Result keeps its former status. fillShared() relies on this test,
// since the handlers it sets off end here.
void LensFrame::ApplyFocusSetting()
{
    core::SessionState& s = core::session();
    if (sldFocus->window()->isVisible())
        s.Result = setFocusPosition(s.FocusMode, s.FocusLevel);
}

void LensFrame::ApplyIrisSetting()
{
    core::SessionState& s = core::session();
    if (sldIris->window()->isVisible())
        s.Result = setIrisLevel(s.IrisMode, kCmosAutoIrisLevel, s.IrisLevel);
}

void LensFrame::ApplyZoomSetting()
{
    core::SessionState& s = core::session();
    if (sldZoom->window()->isVisible())
        s.Result = setZoomPosition(s.ZoomPos, s.ZoomSpeed);
}

// Shared body of the four option procedures in the CMOS dialogs. The mode is stored before the
// Apply procedure is called, because that reads it from the session and takes no argument.
void LensFrame::cmosModeChange(bool focus, bool manual)
{
    core::SessionState& s = core::session();
    QSlider* slider = focus ? sldFocus : sldIris;
    slider->setEnabled(manual);
    if (focus)
        setFocusShown(manual);
    else
        setIrisShown(manual);
    (focus ? s.FocusMode : s.IrisMode) = manual ? kManual : kAutomatic;
    if (focus) {
        ApplyFocusSetting();
        return;
    }
    // The mode goes out first, then the slider takes the stored level. If that moves it in the
    // older dialog, valueChanged runs sldIris_Change, which sends a second time; in the newer
    // dialog the move stays silent.
    ApplyIrisSetting();
    if (manual)
        sldIris->setValue(s.IrisLevel);
}

// Hands the choice to the option, whose toggled signal runs the procedure. In the type-13 dialog
// that procedure sets this box in turn; it already has that state, so no signal follows and the
// chain ends.
void LensFrame::chk_AutoFocus_Click()
{
    (chk_AutoFocus->isChecked() ? optAutoFocus : optManualFocus)->setChecked(true);
}

void LensFrame::chk_AutoIris_Click()
{
    (chk_AutoIris->isChecked() ? optAutoIris : optManualIris)->setChecked(true);
}

void LensFrame::setFocusShown(bool shown)
{
    sldFocus->setVisible(shown);
    lblFocus_Near->setVisible(shown);
    lblFocus_Far->setVisible(shown);
}

void LensFrame::setIrisShown(bool shown)
{
    sldIris->setVisible(shown);
    lblIris_Close->setVisible(shown);
    lblIris_Open->setVisible(shown);
}

void LensFrame::optAutoFocus_Click()
{
    if (!ccd())
        return cmosModeChange(true, false);
    // Set before the updating test, so the check box agrees with the option even when the
    // procedure is muted.
    chk_AutoFocus->setChecked(true);
    if (updating())
        return;
    dialog_.values->focusMode.working = kAutomatic;
    setFocusPosition(dialog_.values->focusMode.working, dialog_.values->focusLevel.working);
    dialog_.changed();
    setFocusShown(false);
}

void LensFrame::optManualFocus_Click()
{
    if (!ccd())
        return cmosModeChange(true, true);
    chk_AutoFocus->setChecked(false);
    if (updating())
        return;
    dialog_.values->focusMode.working = kManual;
    setFocusPosition(dialog_.values->focusMode.working, dialog_.values->focusLevel.working);
    setFocusShown(true);
    dialog_.changed();
}

void LensFrame::optAutoIris_Click()
{
    if (!ccd())
        return cmosModeChange(false, false);
    chk_AutoIris->setChecked(true);
    if (updating())
        return;
    dialog_.values->irisMode.working = kAutomatic;
    dialog_.values->irisAuto.working = core::session().CameraType == 13 ? kAutoIrisLevelType13 : kAutoIrisLevelOther;
    setIrisLevel(dialog_.values->irisMode.working, dialog_.values->irisAuto.working, dialog_.values->irisManual.working);
    // The narrower range clamps the slider's position; the manual level
    // stays as chosen, for the camera and for the next manual mode.
    *dialog_.updating = true;
    // With a manual level of 60 the slider jumps to 15 and emits valueChanged; the raised flag
    // makes sldIris_Change return, so irisManual.working stays 60.
    sldIris->setMaximum(kAutoIrisMaximum);
    *dialog_.updating = false;
    dialog_.changed();
    setIrisShown(false);
}

void LensFrame::optManualIris_Click()
{
    if (!ccd())
        return cmosModeChange(false, true);
    chk_AutoIris->setChecked(false);
    if (updating())
        return;
    dialog_.values->irisMode.working = kManual;
    setIrisLevel(dialog_.values->irisMode.working, dialog_.values->irisAuto.working, dialog_.values->irisManual.working);
    // The range has to widen before the level is set below: against a maximum of 15, a level of 60
    // would end up as 15. Widening moves nothing, so it needs no updating flag.
    sldIris->setMaximum(kLensMaximum);
    dialog_.changed();
    // The slider takes the manual level without sending it again.
    *dialog_.updating = true;
    sldIris->setVisible(true);
    sldIris->setValue(dialog_.values->irisManual.working);
    lblIris_Close->setVisible(true);
    lblIris_Open->setVisible(true);
    *dialog_.updating = false;
}

void LensFrame::sldZoom_Change()
{
    core::SessionState& s = core::session();
    if (!ccd()) {
        s.ZoomPos = static_cast<std::int16_t>(sldZoom->value());
        ApplyZoomSetting();
        return;
    }
    // isVisibleTo() asks whether the slider would show along with its window, so it is false for a
    // slider hidden on its own but true in a window not yet open. Of the three slider handlers
    // this one alone also requires a connection.
    if (!sldZoom->isVisibleTo(sldZoom->window()) || updating() || !s.Connected)
        return;
    s.ZoomPos = static_cast<std::int16_t>(sldZoom->value());
    dialog_.values->zoom.working = s.ZoomPos;
    setZoomPosition(dialog_.values->zoom.working, 0);
    dialog_.changed();
}

void LensFrame::sldFocus_Change()
{
    if (!ccd()) {
        core::session().FocusLevel = static_cast<std::int16_t>(sldFocus->value());
        ApplyFocusSetting();
        return;
    }
    if (!sldFocus->isVisibleTo(sldFocus->window()) || updating())
        return;
    dialog_.values->focusLevel.working = static_cast<std::int16_t>(sldFocus->value());
    setFocusPosition(dialog_.values->focusMode.working, dialog_.values->focusLevel.working);
    dialog_.changed();
}

void LensFrame::sldIris_Change()
{
    if (!ccd()) {
        core::SessionState& s = core::session();
        s.IrisLevel = static_cast<std::int16_t>(sldIris->value());
        s.IrisMode = kManual;
        ApplyIrisSetting();
        return;
    }
    // Automatic mode hides the slider, so a change of its position then does not overwrite the
    // manual level.
    if (!sldIris->isVisibleTo(sldIris->window()) || updating())
        return;
    dialog_.values->irisManual.working = static_cast<std::int16_t>(sldIris->value());
    setIrisLevel(dialog_.values->irisMode.working, dialog_.values->irisAuto.working, dialog_.values->irisManual.working);
    dialog_.changed();
}

// A failed read forgets its own values and makes the result false, but the reads after it still
// run. The session's Result ends with the status of the zoom read.
bool LensFrame::fill()
{
    bool allRead = true;
    std::vector<Variant> iris{Variant(std::int16_t(0)), Variant(std::int16_t(0)), Variant(std::int16_t(0))};
    if ((core::session().Result = core::CallLumo1("GetIrisLevel", iris)) == 0) {
        dialog_.values->irisMode.take(iris[0].asI2());
        dialog_.values->irisAuto.take(iris[1].asI2());
        dialog_.values->irisManual.take(iris[2].asI2());
        // The blockers last to the end of this branch. No procedure runs meanwhile, so what the
        // procedures would do to the check box, the range and the visibility is done by hand
        // below.
        const QSignalBlocker quietOptions[] = {QSignalBlocker(optAutoIris), QSignalBlocker(optManualIris),
                                               QSignalBlocker(chk_AutoIris), QSignalBlocker(sldIris)};
        const bool manual = dialog_.values->irisMode.working != kAutomatic;
        (manual ? optManualIris : optAutoIris)->setChecked(true);
        chk_AutoIris->setChecked(!manual);
        if (manual)
            sldIris->setMaximum(kLensMaximum);
        setIrisShown(manual);
        // In automatic mode, with the range still 0..15, a manual level of 60 puts the hidden
        // slider at 15. The working value keeps 60, and optManualIris_Click shows it later.
        sldIris->setValue(dialog_.values->irisManual.working);
    } else {
        allRead = false;
        for (KeptValue* value : {&dialog_.values->irisMode, &dialog_.values->irisAuto, &dialog_.values->irisManual})
            value->forget();
    }

    std::vector<Variant> focus{Variant(std::int16_t(0)), Variant(std::int16_t(0))};
    if ((core::session().Result = core::CallLumo1("GetFocusPosition", focus)) == 0) {
        dialog_.values->focusMode.take(focus[0].asI2());
        dialog_.values->focusLevel.take(focus[1].asI2());
        const QSignalBlocker quietOptions[] = {QSignalBlocker(optAutoFocus), QSignalBlocker(optManualFocus),
                                               QSignalBlocker(chk_AutoFocus), QSignalBlocker(sldFocus)};
        const bool manual = dialog_.values->focusMode.working != kAutomatic;
        (manual ? optManualFocus : optAutoFocus)->setChecked(true);
        chk_AutoFocus->setChecked(!manual);
        setFocusShown(manual);
        sldFocus->setValue(dialog_.values->focusLevel.working);
    } else {
        allRead = false;
        dialog_.values->focusMode.forget();
        dialog_.values->focusLevel.forget();
    }

    std::vector<Variant> zoom{Variant(std::int16_t(0))};
    if ((core::session().Result = core::CallLumo1("GetZoomPositon", zoom)) == 0) {
        dialog_.values->zoom.take(zoom[0].asI2());
        const QSignalBlocker quietZoom(sldZoom);
        sldZoom->setValue(dialog_.values->zoom.working);
    } else {
        allRead = false;
        dialog_.values->zoom.forget();
    }
    return allRead;
}

// Has to run before the window is shown: the changes below set off handlers, and only the hidden
// window keeps those from sending. The statuses are not examined; s.Result ends with that of the
// iris read.
void LensFrame::fillShared()
{
    core::SessionState& s = core::session();
    std::vector<Variant> zoom{Variant(std::int16_t(0))};
    s.Result = core::CallLumo1("GetZoomPositon", zoom);
    std::vector<Variant> focus{Variant(std::int16_t(0)), Variant(std::int16_t(0))};
    s.Result = core::CallLumo1("GetFocusPosition", focus);
    std::vector<Variant> iris{Variant(std::int16_t(0)), Variant(std::int16_t(0)), Variant(std::int16_t(0))};
    s.Result = core::CallLumo1("GetIrisLevel", iris);
    // Automatic: the check box selects the Auto option, whose procedure
    // sends nothing while the dialog is hidden. Manual: the manual state
    // without sending.
    if (focus[0].asI2() == kAutomatic) {
        // If the box was clear, this runs chk_AutoFocus_Click, optAutoFocus_Click and
        // cmosModeChange(true, false) in turn, which stores mode 0 and disables and hides the
        // slider.
        chk_AutoFocus->setChecked(true);
    } else {
        s.FocusMode = kManual;
        sldFocus->setEnabled(true);
        setFocusShown(true);
    }
    if (iris[0].asI2() == kAutomatic) {
        chk_AutoIris->setChecked(true);
    } else {
        s.IrisMode = kManual;
        sldIris->setEnabled(true);
        setIrisShown(true);
    }
    // In the older dialog a slider that moves calls its handler, which writes the slider's value
    // back to the session: the same number within 0..100, the clamped one outside it.
    s.ZoomPos = zoom[0].asI2();
    sldZoom->setValue(s.ZoomPos);
    s.FocusLevel = focus[1].asI2();
    sldFocus->setValue(s.FocusLevel);
    s.PresetHighNibble = kPresetHighNibble;
    s.PresetLowNibble = kPresetLowNibble;
    s.IrisLevel = iris[2].asI2();
    sldIris->setValue(s.IrisLevel);
}

// Each write stands to the left of &&, so it is made even when an earlier one failed. With no
// known values nothing is written and the result is true.
bool LensFrame::restore()
{
    bool allWritten = true;
    const LensValues& v = *dialog_.values;
    // One call carries all three iris values, so a single unknown one rules out the whole write.
    if (v.irisMode.known && v.irisAuto.known && v.irisManual.known)
        allWritten = setIrisLevel(v.irisMode.kept, v.irisAuto.kept, v.irisManual.kept) == 0 && allWritten;
    if (v.focusMode.known && v.focusLevel.known)
        allWritten = setFocusPosition(v.focusMode.kept, v.focusLevel.kept) == 0 && allWritten;
    if (v.zoom.known)
        allWritten = setZoomPosition(v.zoom.kept, 0) == 0 && allWritten;
    return allWritten;
}

void LensFrame::disable()
{
    for (QWidget* control : std::initializer_list<QWidget*>{optAutoIris, optManualIris, optAutoFocus, optManualFocus,
                                                            sldIris, sldFocus, sldZoom, chk_AutoFocus,
                                                            chk_AutoIris})
        control->setEnabled(false);
    core::forms::unload(QStringLiteral("frmWait"));
}

}  // namespace app::settings
