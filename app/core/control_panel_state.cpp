/*
 * Sorts the session's camera type into one of four groups and derives from it the movement limits,
 * the scales and which buttons, pictures and menus are usable. SetControlPanelState() drives this:
 * it writes the session values first, then sets up the controls of the window chosen by
 * SmallPanel. CameraType, MpegMode and SmallPanel must therefore be set before the call, and a
 * later change to them shows only after another call.
 */
#include "app/core/window_calls.h"
#include "app/core/control_panel_state.h"

#include "app/core/form_controls.h"
#include "app/core/forms.h"
#include "app/core/session_state.h"

#include <QAction>
#include <QComboBox>
#include <QMetaObject>
#include <QWidget>

namespace app::core {

namespace {

struct Limits {
    std::int32_t panMin, panMax, tiltMin, tiltMax;
    // When this or setsPresetScale is false, the session keeps the display bounds or preset scale
    // it already had.
    bool setsDisplayBounds;
    double pulseToDegree;
    bool setsPresetScale;
};

Limits limitsOf(PanelGroup group)
{
    switch (group) {
    case PanelGroup::B:
        return {-50, 50, -75, 5, true, 0.225, false};
    case PanelGroup::D:
        return {-160, 160, -90, 0, true, 0.306, true};
    case PanelGroup::A:
    case PanelGroup::C:
        break;
    }
    // Groups A and C share a range of 0 to 0, which overwrites the limits of the camera before.
    return {0, 0, 0, 0, false, 0.225, false};
}

// A control found by name may be a widget or a menu action, and the two have no common setEnabled.
// A null control fails both casts and is ignored.
void setEnabled(QObject* control, bool enabled)
{
    if (auto* widget = qobject_cast<QWidget*>(control))
        widget->setEnabled(enabled);
    else if (auto* action = qobject_cast<QAction*>(control))
        action->setEnabled(enabled);
}

void loadPicture(QWidget* form, int code, int index = 0)
{
    if (auto* calls = callsOf<MainControlWindowCalls>(form))
        calls->LoadImage_ControlB(code, index);
}

// The compact window's own picture procedure.
void loadCompactPicture(QWidget* small, int code, int index)
{
    if (auto* calls = callsOf<CompactControlBarCalls>(small))
        calls->LoadImage_ControlS(code, index);
}

// The compact window's four-arrow pad.
void setCompactPad(QWidget* small, bool usable)
{
    // Picture and enabled state change as a pair, so what is drawn agrees with what reacts.
    for (int i = 0; i < 4; ++i) {
        loadCompactPicture(small, usable ? 1071 : 1083, i);
        setEnabled(formControl<QObject>(small, "imgButton_Cur", i), usable);
    }
}

void setLargeWindow(QWidget* big, PanelGroup group)
{
    // Zoom and pad are decided apart: group B gets a usable pad with the zoom controls disabled.
    const bool zoom = group == PanelGroup::D;
    const bool pad = group == PanelGroup::B || group == PanelGroup::D;
    auto* slider = formControl<QWidget>(big, "VScrollZoom");
    if (zoom) {
        if (slider)
            slider->setVisible(true);
        SetImageButtons(0);
        setEnabled(slider, true);
        SetImageButtons(0);
    } else {
        if (slider)
            slider->setVisible(false);
        SetImageButtons(1);
    }
    // The loop below visits all ten buttons so that those left over from another camera are
    // switched off: for group B, 0 to 5 are usable and 6 to 9 are not.
    const int usablePositions = group == PanelGroup::D ? 10 : group == PanelGroup::B ? 6 : 0;
    for (int i = 0; i < 10; ++i) {
        const bool usable = i < usablePositions;
        loadPicture(big, usable ? 1001 : 1091, i);
        setEnabled(formControl<QObject>(big, "imgButton_Pos", i), usable);
    }
    for (int i = 0; i < 8; ++i) {
        loadPicture(big, pad ? 1041 : 1211, i);
        setEnabled(formControl<QObject>(big, "imgButton_Cur", i), pad);
    }
    loadPicture(big, pad ? 1229 : 1230);
    loadPicture(big, zoom ? 1081 : 1088);
    setEnabled(formControl<QObject>(big, "imgZoomIn"), zoom);
    loadPicture(big, zoom ? 1079 : 1087);
    setEnabled(formControl<QObject>(big, "imgZoomOut"), zoom);
    // Visibility goes by camera type, not by group. Types 11 and 20 are both in group C with the
    // buttons disabled, yet 11 has them visible and 20 hidden.
    const bool zoomButtons = zoomButtonsShown(session().CameraType);
    for (ControlName name : ControlNames{"imgZoomIn", "imgZoomOut"})
        if (auto* button = formControl<QWidget>(big, name))
            button->setVisible(zoomButtons);
    setEnabled(formControl<QObject>(big, "imgButton_AngleNext"), pad);
    setEnabled(formControl<QObject>(big, "imgButton_AnglePre"), pad);
}

void setMenus(QWidget* big, PanelGroup group)
{
    const SessionState& s = session();
    const bool pad = group == PanelGroup::B || group == PanelGroup::D;
    const bool alarms = group == PanelGroup::C || group == PanelGroup::D;
    // Group C loses this menu only while MpegMode is 1; the other groups keep it in any mode.
    setEnabled(formControl<QObject>(big, "Mn_CaptSpeed"), !(group == PanelGroup::C && s.MpegMode == 1));
    setEnabled(formControl<QObject>(big, "Mn_Pos"), pad);
    setEnabled(formControl<QObject>(big, "Mn_Alarm"), alarms);
    setEnabled(formControl<QObject>(big, "Mn_AlarmReg"), alarms);
    setEnabled(formControl<QObject>(big, "Mn_Quality"), true);
    setEnabled(formControl<QObject>(big, "txtAngle"), pad);
    setEnabled(formControl<QObject>(big, "lblAngle"), pad);
}

void rebuildCompactPositions(QWidget* small, PanelGroup group)
{
    auto* list = formControl<QComboBox>(small, "cmbPosTbl");
    if (!list)
        return;
    const int count = group == PanelGroup::D ? 10 : group == PanelGroup::B ? 6 : 0;
    // Keeps the list's signals from its listeners until return, so the refill is not taken for a
    // choice of position.
    const QSignalBlocker quiet(list);
    list->clear();
    for (int i = 1; i <= count; ++i)
        list->addItem(QString::number(i));
    // Qt selects the first item added to an empty combo box, so the choice has to be taken back.
    list->setCurrentIndex(-1);
    list->setEnabled(count != 0);
    setCompactPad(small, count != 0);
}

}  // namespace

PanelGroup panelGroupOf(std::int16_t cameraType)
{
    switch (cameraType) {
    case 1:
        return PanelGroup::A;
    case 0:
    case 2:
        return PanelGroup::B;
    case 11:
    case 20:
        return PanelGroup::C;
    // Any type not listed, negative ones included, is handled as group D, with pad, zoom and ten
    // positions.
    default:
        return PanelGroup::D;
    }
}

bool zoomButtonsShown(std::int16_t cameraType)
{
    // Lists the types without the buttons, so an unlisted type has them shown.
    return cameraType != 0 && cameraType != 1 && cameraType != 2 && cameraType != 20;
}

void SetControlPanelState()
{
    SessionState& s = session();
    const PanelGroup group = panelGroupOf(s.CameraType);
    const Limits limits = limitsOf(group);
    s.PanMin = limits.panMin;
    s.PanMax = limits.panMax;
    s.TiltMin = limits.tiltMin;
    s.TiltMax = limits.tiltMax;
    if (limits.setsDisplayBounds) {
        s.PanShowMin = limits.panMin;
        s.PanShowMax = limits.panMax;
        s.TiltShowMin = limits.tiltMin;
        s.TiltShowMax = limits.tiltMax;
    }
    s.PulseToDegree = limits.pulseToDegree;
    if (limits.setsPresetScale)
        s.PresetScale = limits.pulseToDegree;

    QWidget* big = forms::loaded(kBigPanel);
    QWidget* small = s.SmallPanel ? forms::loaded(kSmallPanel) : nullptr;
    const bool usable = group == PanelGroup::B || group == PanelGroup::D;
    if (s.SmallPanel) {
        setCompactPad(small, usable);
        setEnabled(formControl<QObject>(small, "cmbPosTbl"), usable);
    } else {
        setLargeWindow(big, group);
    }
    // Runs in both layouts, as these menu entries are looked up in the big panel even while the
    // compact window is in use.
    setMenus(big, group);
    if (s.SmallPanel)
        rebuildCompactPositions(small, group);
}

void SetImageButtons(const std::int16_t& state)
{
    // 0 makes the zoom-back controls usable and 1 disables them; any other value leaves the window
    // as it is.
    if (state != 0 && state != 1)
        return;
    QWidget* big = forms::loaded(kBigPanel);
    if (!big)
        return;
    loadPicture(big, state == 0 ? 1069 : 1068);
    for (ControlName name : ControlNames{"imgZoomBack", "pictZoomBack", "pictZoomPos"})
        setEnabled(formControl<QObject>(big, name), state == 0);
}

}  // namespace app::core
