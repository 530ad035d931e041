/*
 * Puts the session's connection fields and the active main control window back to the disconnected
 * state, and writes the angle step label. The session is reset first and in every case; the window
 * part runs for at most one window, the one that is both visible and selected by SmallPanel.
 * Labels, lists and menu actions are looked up by name, and one that is not found is skipped.
 */
#include "app/core/connection_display.h"

#include "app/core/bitmaps.h"
#include "app/core/form_controls.h"
#include "app/core/form_timer.h"
#include "app/core/forms.h"
#include "app/core/main_status.h"
#include "app/core/session_state.h"
#include "app/core/ui_text.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

namespace app::core {

namespace {


void clearLabels(QWidget* form, ControlNames names)
{
    for (ControlName name : names)
        if (auto* label = formControl<QLabel>(form, name))
            label->clear();
}

void clearChoice(QWidget* form, ControlName name)
{
    // Index -1 leaves no entry chosen but keeps the entries themselves.
    if (auto* list = formControl<QComboBox>(form, name))
        list->setCurrentIndex(-1);
}

// Null for a window that is not loaded as well as for a hidden one, so callers need a single test.
QWidget* shownWindow(const char* name)
{
    QWidget* form = forms::loaded(name);
    return form && form->isVisible() ? form : nullptr;
}

QString windowTitle()
{
    return GetLangText(session().TitleSection, QStringLiteral("1"));
}

}  // namespace

void RefreshConnectionUI()
{
    SessionState& s = session();
    s.ReopenFile.clear();
    s.CamListIndex = -1;
    s.SelectedPreset = 0;
    SetMainStatus(kStatusNotConnected);
    // Done before the windows are told apart, so the big panel's timer is reached while the
    // compact window is in use too.
    if (auto* lamp = formControl<FormTimer>(kBigPanel, "tmrRecLamp"))
        lamp->setInterval(0);
    s.CameraIDSuffix.clear();
    s.CameraName.clear();
    s.PasswordEntered = false;

    if (QWidget* big = shownWindow(kBigPanel); big && !s.SmallPanel) {
        clearLabels(big, {"lblCamStatus", "lblCurrentPictMode", "lblCamCurrentPos", "lblAngle"});
        clearChoice(big, "cmbCam");
        for (ControlName item : ControlNames{"Mn_Pos", "Mn_Quality", "Mn_CaptSpeed", "Mn_Alarm", "Mn_AlarmReg"})
            if (auto* action = formControl<QAction>(big, item))
                action->setEnabled(false);
        big->setWindowTitle(windowTitle());
        if (auto* lamp = formControl<QLabel>(big, "imgRecLmp"))
            lamp->setPixmap(QPixmap::fromImage(bitmapResource(kRecordLampOff)));
        return;
    }
    if (QWidget* small = shownWindow(kSmallPanel); small && s.SmallPanel) {
        clearLabels(small, {"lblCurrentPictMode", "lblCamCurrentPos", "lblAngle"});
        clearChoice(small, "cmbPosTbl");
        clearChoice(small, "cmbCam");
        small->setWindowTitle(windowTitle());
    }
}

void ShowPanTiltStep()
{
    const SessionState& s = session();
    QWidget* form = forms::loaded(s.SmallPanel ? kSmallPanel : kBigPanel);
    // A step of 5 reads "5deg.", without a blank.
    if (auto* angle = formControl<QLabel>(form, "lblAngle"))
        angle->setText(QString::number(s.PanTiltStep) + QStringLiteral("deg."));
}

}  // namespace app::core
