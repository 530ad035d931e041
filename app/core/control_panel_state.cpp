#include "app/core/control_panel_state.h"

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
    return {0, 0, 0, 0, false, 0.225, false};
}

// A child control of `form` by its documented name ("name(index)" for an
// element of a control array); nullptr when the form has none.
template <typename T = QObject>
T* child(QWidget* form, const QString& name)
{
    return form ? form->findChild<T*>(name) : nullptr;
}

QString element(const char* name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

void setEnabled(QObject* control, bool enabled)
{
    if (auto* widget = qobject_cast<QWidget*>(control))
        widget->setEnabled(enabled);
    else if (auto* action = qobject_cast<QAction*>(control))
        action->setEnabled(enabled);
}

void loadPicture(QWidget* form, int code, int index = 0)
{
    if (form)
        QMetaObject::invokeMethod(form, "LoadImage_ControlB", Q_ARG(int, code), Q_ARG(int, index));
}

// The compact window's four-arrow pad.
void setCompactPad(QWidget* small, bool usable)
{
    for (int i = 0; i < 4; ++i) {
        loadPicture(small, (usable ? 1071 : 1083), i);
        setEnabled(child(small, element("imgButton_Cur", i)), usable);
    }
}

void setLargeWindow(QWidget* big, PanelGroup group)
{
    const bool zoom = group == PanelGroup::D;
    const bool pad = group == PanelGroup::B || group == PanelGroup::D;
    auto* slider = child<QWidget>(big, QStringLiteral("VScrollZoom"));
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
    const int usablePositions = group == PanelGroup::D ? 10 : group == PanelGroup::B ? 6 : 0;
    for (int i = 0; i < 10; ++i) {
        const bool usable = i < usablePositions;
        loadPicture(big, usable ? 1001 : 1091, i);
        setEnabled(child(big, element("imgButton_Pos", i)), usable);
    }
    for (int i = 0; i < 8; ++i) {
        loadPicture(big, pad ? 1041 : 1211, i);
        setEnabled(child(big, element("imgButton_Cur", i)), pad);
    }
    loadPicture(big, pad ? 1229 : 1230);
    loadPicture(big, zoom ? 1081 : 1088);
    setEnabled(child(big, QStringLiteral("imgZoomIn")), zoom);
    loadPicture(big, zoom ? 1079 : 1087);
    setEnabled(child(big, QStringLiteral("imgZoomOut")), zoom);
    setEnabled(child(big, QStringLiteral("imgButton_AngleNext")), pad);
    setEnabled(child(big, QStringLiteral("imgButton_AnglePre")), pad);
}

void setMenus(QWidget* big, PanelGroup group)
{
    const SessionState& s = session();
    const bool pad = group == PanelGroup::B || group == PanelGroup::D;
    const bool alarms = group == PanelGroup::C || group == PanelGroup::D;
    setEnabled(child(big, QStringLiteral("Mn_CaptSpeed")), !(group == PanelGroup::C && s.MpegMode == 1));
    setEnabled(child(big, QStringLiteral("Mn_Pos")), pad);
    setEnabled(child(big, QStringLiteral("Mn_Alarm")), alarms);
    setEnabled(child(big, QStringLiteral("Mn_AlarmReg")), alarms);
    setEnabled(child(big, QStringLiteral("Mn_Quality")), true);
    setEnabled(child(big, QStringLiteral("txtAngle")), pad);
    setEnabled(child(big, QStringLiteral("lblAngle")), pad);
}

void rebuildCompactPositions(QWidget* small, PanelGroup group)
{
    auto* list = child<QComboBox>(small, QStringLiteral("cmbPosTbl"));
    if (!list)
        return;
    const int count = group == PanelGroup::D ? 10 : group == PanelGroup::B ? 6 : 0;
    const QSignalBlocker quiet(list);
    list->clear();
    for (int i = 1; i <= count; ++i)
        list->addItem(QString::number(i));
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
    default:
        return PanelGroup::D;
    }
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

    QWidget* big = forms::loaded(QStringLiteral("frm_Main_ControlBig"));
    QWidget* small = s.SmallPanel ? forms::loaded(QStringLiteral("frm_Main_ControlSmall")) : nullptr;
    const bool usable = group == PanelGroup::B || group == PanelGroup::D;
    if (s.SmallPanel) {
        setCompactPad(small, usable);
        setEnabled(child(small, QStringLiteral("cmbPosTbl")), usable);
    } else {
        setLargeWindow(big, group);
    }
    setMenus(big, group);
    if (s.SmallPanel)
        rebuildCompactPositions(small, group);
}

void SetImageButtons(const std::int16_t& state)
{
    if (state != 0 && state != 1)
        return;
    QWidget* big = forms::loaded(QStringLiteral("frm_Main_ControlBig"));
    if (!big)
        return;
    loadPicture(big, state == 0 ? 1069 : 1068);
    for (const char* name : {"imgZoomBack", "pictZoomBack", "pictZoomPos"})
        setEnabled(child(big, QLatin1String(name)), state == 0);
}

}  // namespace app::core
