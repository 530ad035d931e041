// The position-table editor's lens frame: focus and iris, each automatic
// or manual with a level in percent, and the zoom slider. Every change goes
// to the camera at once. The visible check box is the switch; it selects
// one of two hidden mode options, whose procedure shows or hides the slider
// and sends the mode. While the editor fills these controls itself
// (m_Loading) the option and level procedures send nothing.

#include "app/core/hosted_control.h"
#include "app/core/session_state.h"
#include "app/liveview/frmSet_PosTbl.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <utility>

namespace app::liveview {

namespace {

using platform::automation::Variant;

// The automatic iris level sent with an iris mode.
std::int16_t autoIrisLevel()
{
    // The level is chosen by camera type alone, 50 for type 20 and 97 for the others. The
    // session's IrisAutoLevel, read back from the camera, is shown but not sent.
    return core::session().CameraType == 20 ? 50 : 97;
}

}  // namespace

// `option` must be one of the four mode options, since anything not matched is treated as the
// manual iris one. With `selected` false only that option is cleared and its partner is left
// alone, so a pair can have none selected. Checking an option that is already checked emits no
// signal, so its procedure does not run and nothing is sent.
void frmSet_PosTbl::setModeOption(QRadioButton* option, bool selected)
{
    if (selected) {
        // One option of a pair is selected at a time.
        QRadioButton* partner = option == optAutoFocus    ? optManualFocus
                                : option == optManualFocus ? optAutoFocus
                                : option == optAutoIris    ? optManualIris
                                                           : optAutoIris;
        // Cleared before the option is checked, so the pair is already consistent when the
        // option's procedure runs inside setChecked. Clearing runs no procedure, because
        // wireControls reacts only to an option being switched on.
        partner->setChecked(false);
    }
    option->setChecked(selected);
}

void frmSet_PosTbl::showLevel(QSlider* slider, int level)
{
    // After a memorise the editor is not loading: a level shown there would
    // otherwise go back to the camera (the iris slider's as manual iris).
    const bool loading = std::exchange(m_Loading, true);
    // valueChanged is emitted inside setValue, so the change procedure sees m_Loading as true and
    // sends nothing. It still enables cmdOk, which it does before testing the flag.
    slider->setValue(level);
    // Puts back the earlier value rather than false, so a call made during a longer load does not
    // end that load early.
    m_Loading = loading;
}

// The arguments go in holding the session's values and are overwritten in place by the call. Each
// of the three reads stands alone: one that fails leaves its session values as they were, and the
// next is still made. Afterwards m_Result holds only the status of the iris read.
void frmSet_PosTbl::readLensState()
{
    core::SessionState& s = core::session();
    std::vector<Variant> zoom{Variant(s.ZoomPos)};
    m_Result = core::CallLumo1("GetZoomPositon", zoom);
    if (m_Result == 0 && zoom[0].type() == platform::automation::VarType::I2)
        s.ZoomPos = zoom[0].asI2();
    std::vector<Variant> focus{Variant(s.FocusMode), Variant(s.FocusLevel)};
    m_Result = core::CallLumo1("GetFocusPosition", focus);
    if (m_Result == 0) {
        s.FocusMode = focus[0].asI2();
        s.FocusLevel = focus[1].asI2();
    }
    std::vector<Variant> iris{Variant(s.IrisMode), Variant(s.IrisAutoLevel), Variant(s.IrisLevel)};
    m_Result = core::CallLumo1("GetIrisLevel", iris);
    if (m_Result == 0) {
        s.IrisMode = iris[0].asI2();
        s.IrisAutoLevel = iris[1].asI2();
        s.IrisLevel = iris[2].asI2();
    }
}

// Shows what the session holds and reads nothing from the camera, so readLensState has to run
// first, as cmdMem_Click does. A check box that changes here also runs its click procedure, which
// selects the matching mode option.
void frmSet_PosTbl::showLensL3(bool afterOpening)
{
    const core::SessionState& s = core::session();
    chk_AutoFocus->setChecked(s.FocusMode == 0);
    sldFocus->setVisible(s.FocusMode != 0);
    chk_AutoIris->setChecked(s.IrisMode == 0);
    sldIris->setVisible(s.IrisMode != 0);
    showLevel(sldFocus, s.FocusLevel);
    // After a memorise the iris slider is refreshed only from firmware 20 on; after opening it
    // always is. In automatic mode the slider, though hidden, is given the automatic level.
    if (afterOpening || s.FirmwareVersion >= 20)
        showLevel(sldIris, s.IrisMode != 0 ? s.IrisLevel : s.IrisAutoLevel);
}

// Reads iris and focus from the camera itself. The local copies start with the session's values,
// so after a failed read the last known state is shown. Only after opening are the values read
// written to the session; after a memorise they are only displayed. The statuses are not put in
// m_Result.
void frmSet_PosTbl::showLensL13(bool afterOpening)
{
    core::SessionState& s = core::session();
    std::vector<Variant> iris{Variant(s.IrisMode), Variant(s.IrisAutoLevel), Variant(s.IrisLevel)};
    std::int16_t irisMode = s.IrisMode;
    std::int16_t irisManual = s.IrisLevel;
    if (core::CallLumo1("GetIrisLevel", iris) == 0) {
        irisMode = iris[0].asI2();
        irisManual = iris[2].asI2();
        if (afterOpening) {
            s.IrisLevel = irisManual;
            s.IrisAutoLevel = iris[1].asI2();
        }
    }
    // Mode 0 is automatic; any other value counts as manual. Focus below is judged the same way.
    const bool manualIris = irisMode != 0;
    if (manualIris) {
        setModeOption(optManualIris, true);
        if (afterOpening)
            chk_AutoIris->setChecked(false);
        optAutoIris->setChecked(false);
    } else {
        setModeOption(optAutoIris, true);
        if (afterOpening)
            chk_AutoIris->setChecked(true);
    }
    // The slider and its two captions are useful only in manual mode, so they appear and disappear
    // as one.
    for (QWidget* control : std::initializer_list<QWidget*>{sldIris, lblIris_Close, lblIris_Open})
        control->setVisible(manualIris);

    std::vector<Variant> focus{Variant(s.FocusMode), Variant(s.FocusLevel)};
    std::int16_t focusMode = s.FocusMode;
    std::int16_t focusLevel = s.FocusLevel;
    if (core::CallLumo1("GetFocusPosition", focus) == 0) {
        focusMode = focus[0].asI2();
        focusLevel = focus[1].asI2();
        if (afterOpening) {
            s.FocusLevel = focusLevel;
            s.FocusMode = focusMode;
        }
    }
    const bool manualFocus = focusMode != 0;
    // With mode 0 this clears the manual option and the branch below selects the automatic one.
    // With mode 1 it selects the manual option and clears the automatic one, and the branch below
    // has nothing left to change.
    if (!afterOpening)
        setModeOption(optManualFocus, manualFocus);
    if (manualFocus) {
        optAutoFocus->setChecked(false);
        if (afterOpening)
            chk_AutoFocus->setChecked(false);
    } else {
        setModeOption(optAutoFocus, true);
        if (afterOpening)
            chk_AutoFocus->setChecked(true);
    }
    for (QWidget* control : std::initializer_list<QWidget*>{sldFocus, lblFocus_Far, lblFocus_Near})
        control->setVisible(manualFocus);
    // The manual level is shown even in automatic mode, when the slider is hidden, so the slider
    // already stands at that level if it appears later. showLensL3 uses the automatic level there
    // instead.
    showLevel(sldIris, irisManual);
    showLevel(sldFocus, focusLevel);
}

// Sends mode and level together from the session, so callers must store the new value there before
// calling. While the editor is hidden nothing is sent, unless m_Loading is set.
void frmSet_PosTbl::applyFocusSetting()
{
    if (!isVisible() && !m_Loading)
        return;
    const core::SessionState& s = core::session();
    m_Result = core::CallLumo1("SetFocusPosition", {Variant(s.FocusMode), Variant(s.FocusLevel)});
}

// The same rule as for focus. Mode, automatic level and manual level go together in one call,
// whichever mode is chosen.
void frmSet_PosTbl::applyIrisSetting()
{
    if (!isVisible() && !m_Loading)
        return;
    const core::SessionState& s = core::session();
    m_Result = core::CallLumo1("SetIrisLevel", {Variant(s.IrisMode), Variant(autoIrisLevel()), Variant(s.IrisLevel)});
}

// Selecting the option runs its procedure at once, and that procedure sends the mode. The
// session's mode is set again afterwards because the procedure returns early while loading, and
// does not run at all if the option was already selected.
void frmSet_PosTbl::chk_AutoFocus_Click()
{
    core::SessionState& s = core::session();
    cmdOk->setEnabled(true);
    if (chk_AutoFocus->isChecked()) {
        setModeOption(optAutoFocus, true);
        s.FocusMode = 0;
    } else {
        setModeOption(optManualFocus, true);
        s.FocusMode = 1;
    }
    chk_AutoFocus->repaint();
}

// Sets the slider's visibility here as well as in the option procedures, because those return
// early while m_Loading is set and would leave the slider as it was.
void frmSet_PosTbl::chk_AutoIris_Click()
{
    core::SessionState& s = core::session();
    cmdOk->setEnabled(true);
    if (chk_AutoIris->isChecked()) {
        setModeOption(optAutoIris, true);
        sldIris->setMaximum(100);
        sldIris->setVisible(false);
        s.IrisMode = 0;
    } else {
        sldIris->setVisible(true);
        sldIris->setMaximum(100);
        setModeOption(optManualIris, true);
        s.IrisMode = 1;
    }
}

// Runs when the option becomes selected, by setModeOption or any other setChecked. The mode is
// stored before applyFocusSetting because that reads it from the session.
void frmSet_PosTbl::optAutoFocus_Click()
{
    if (m_Loading)
        return;
    sldFocus->setEnabled(false);
    for (QWidget* control : std::initializer_list<QWidget*>{sldFocus, lblFocus_Near, lblFocus_Far})
        control->setVisible(false);
    core::session().FocusMode = 0;
    applyFocusSetting();
}

void frmSet_PosTbl::optManualFocus_Click()
{
    if (m_Loading)
        return;
    sldFocus->setEnabled(true);
    for (QWidget* control : std::initializer_list<QWidget*>{sldFocus, lblFocus_Near, lblFocus_Far})
        control->setVisible(true);
    core::session().FocusMode = 1;
    applyFocusSetting();
}

void frmSet_PosTbl::optAutoIris_Click()
{
    if (m_Loading)
        return;
    sldIris->setEnabled(false);
    for (QWidget* control : std::initializer_list<QWidget*>{sldIris, lblIris_Close, lblIris_Open})
        control->setVisible(false);
    core::session().IrisMode = 0;
    applyIrisSetting();
}

// Sends manual mode with the stored level first, and only then moves the slider.
void frmSet_PosTbl::optManualIris_Click()
{
    if (m_Loading)
        return;
    sldIris->setEnabled(true);
    for (QWidget* control : std::initializer_list<QWidget*>{sldIris, lblIris_Close, lblIris_Open})
        control->setVisible(true);
    core::SessionState& s = core::session();
    s.IrisMode = 1;
    applyIrisSetting();
    // If the slider stood at another value, this runs sldIris_Change, which sends the level once
    // more. If it already stood there, no signal is emitted.
    sldIris->setValue(s.IrisLevel);
}

// cmdOk is enabled before the loading test, so a value the editor fills in enables it too.
void frmSet_PosTbl::sldFocus_Change()
{
    cmdOk->setEnabled(true);
    if (m_Loading)
        return;
    core::SessionState& s = core::session();
    s.FocusLevel = static_cast<std::int16_t>(sldFocus->value());
    applyFocusSetting();
    s.FocusLevel = static_cast<std::int16_t>(sldFocus->value());
}

void frmSet_PosTbl::sldIris_Change()
{
    cmdOk->setEnabled(true);
    if (m_Loading)
        return;
    // Moving the iris slider always means manual iris.
    core::SessionState& s = core::session();
    // Level and mode are both stored before the send, because applyIrisSetting takes them from the
    // session. A send from here therefore goes out as manual even if the session was in automatic
    // mode.
    s.IrisLevel = static_cast<std::int16_t>(sldIris->value());
    s.IrisMode = 1;
    applyIrisSetting();
    s.IrisLevel = static_cast<std::int16_t>(sldIris->value());
    s.IrisMode = 1;
}

// Does not look at m_Loading; the session's flags decide instead. Nothing is sent without a
// connection, while ZoomReported is set, or for camera types 0 and 1. The status of the call is
// not kept, so m_Result stays as it was.
void frmSet_PosTbl::sldZoom_Change()
{
    core::SessionState& s = core::session();
    if (!s.Connected || s.ZoomReported)
        return;
    sldZoom->repaint();
    if (s.CameraType < 2)
        return;
    s.ZoomPos = static_cast<std::int16_t>(sldZoom->value());
    core::CallLumo1("SetZoomPosition", {Variant(s.ZoomPos), Variant(std::int16_t(0))});
}

}  // namespace app::liveview
