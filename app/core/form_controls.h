#pragma once
// Reaching a form's controls by their documented names, for procedures that
// cannot see the form as a class (the application core and the windows of
// the other areas; a procedure that can see the class uses its members,
// forms::get<frm_Main_ControlBig>()->lblCamStatus).
//
// Every control of a form is a child object whose objectName is its name
// ("name(index)" for an element of a control array). Every name looked up
// here is listed in kLookedUpNames: a name missing from the list does not
// compile, and a test loads every form and checks that each listed name is
// one of its controls.

#include <QObject>
#include <QString>

#include <functional>
#include <initializer_list>
#include <string_view>

class QWidget;

namespace app::core {

// The two main control windows, which most procedures reach.
inline constexpr const char* kBigPanel = "frm_Main_ControlBig";
inline constexpr const char* kSmallPanel = "frm_Main_ControlSmall";

struct LookedUpName {
    const char* form;
    const char* control;
};

// Every control the program reaches by name, by its form.
inline constexpr LookedUpName kLookedUpNames[] = {
    {kBigPanel, "cmbCam"},
    {kBigPanel, "imgButton_AngleNext"},
    {kBigPanel, "imgButton_AnglePre"},
    {kBigPanel, "imgButton_Cur"},
    {kBigPanel, "imgButton_Pos"},
    {kBigPanel, "imgButton_RecStart"},
    {kBigPanel, "imgRecLmp"},
    {kBigPanel, "imgZoomBack"},
    {kBigPanel, "imgZoomIn"},
    {kBigPanel, "imgZoomOut"},
    {kBigPanel, "lblAngle"},
    {kBigPanel, "lblCamCurrentPos"},
    {kBigPanel, "lblCamStatus"},
    {kBigPanel, "lblCurrentPictMode"},
    {kBigPanel, "Mn_Alarm"},
    {kBigPanel, "Mn_AlarmReg"},
    {kBigPanel, "Mn_CaptSpeed"},
    {kBigPanel, "Mn_ExternalControl"},
    {kBigPanel, "Mn_FileInfo"},
    {kBigPanel, "Mn_Pos"},
    {kBigPanel, "Mn_Quality"},
    {kBigPanel, "Mn_Standby"},
    {kBigPanel, "pictZoomBack"},
    {kBigPanel, "pictZoomPos"},
    {kBigPanel, "Timer1"},
    {kBigPanel, "tmrMovChk"},
    {kBigPanel, "tmrRecLamp"},
    {kBigPanel, "txtAngle"},
    {kBigPanel, "VScrollZoom"},
    {kSmallPanel, "cmbCam"},
    {kSmallPanel, "cmbPosTbl"},
    {kSmallPanel, "imgButton_Cur"},
    {kSmallPanel, "lblAngle"},
    {kSmallPanel, "lblCamCurrentPos"},
    {kSmallPanel, "lblCurrentPictMode"},
    {kSmallPanel, "tmrMovChk"},
    {kSmallPanel, "txtZoom"},
    {"frmCamW_P8", "Mn_MotionDetect"},
    {"frmSet_FrameSize_MpegCam", "optCaptSize"},
    {"frmSet_PosTbl", "lblAngle"},
    {"frmSet_PosTbl", "VScrollZoom"},
    {"frmSet_PosTbl", "lblCamCurrentPos"},
};

// A control name the program looks up; only a listed name compiles.
class ControlName {
public:
    consteval ControlName(const char* name) : name_(name)
    {
        bool listed = false;
        for (const LookedUpName& entry : kLookedUpNames)
            listed = listed || std::string_view(entry.control) == std::string_view(name);
        if (!listed)
            throw "not a control the program looks up: add it to kLookedUpNames";
    }
    const char* name() const { return name_; }

private:
    const char* name_;
};

// A list of control names, each checked as ControlName.
using ControlNames = std::initializer_list<ControlName>;

// What happens when a loaded form lacks a control it is asked for (the form
// and the procedure disagree): by default a warning, and in debug builds the
// program stops. Tests set a handler that fails the test; an empty handler
// brings the default back.
using MissingControlHandler = std::function<void(const QString& form, const QString& control)>;
void setMissingControlHandler(MissingControlHandler handler);

namespace detail {
QObject* findControl(const QObject* form, const QString& name);
QWidget* loadedForm(const char* formName);
}  // namespace detail

// The control `name` of `form` when it is a T; nullptr when the form is null
// (quietly: the form is not loaded) or has no such control (reported).
template <typename T>
T* formControl(const QObject* form, ControlName name)
{
    return qobject_cast<T*>(detail::findControl(form, QLatin1String(name.name())));
}

// The same for element `index` of the control array `name`.
template <typename T>
T* formControl(const QObject* form, ControlName name, int index)
{
    return qobject_cast<T*>(
        detail::findControl(form, QStringLiteral("%1(%2)").arg(QLatin1String(name.name())).arg(index)));
}

// The control `name` of the form `formName` when that form is loaded; never
// loads it.
template <typename T>
T* formControl(const char* formName, ControlName name)
{
    return formControl<T>(detail::loadedForm(formName), name);
}

}  // namespace app::core
