#pragma once
// Hosting of the controls: a form creates a control by ProgID through the
// process's class-factory table (loading the control's library from the
// install folder when the class is not known yet), places its widget and
// reaches it late-bound: a member's name is looked up once in the control's
// dispatch table and the call goes by DISPID, as an automation host does.
//
// The hosted control is a QObject child of its form with the documented
// instance name ("Lumo1") as objectName.

#include "platform/automation/automation_object.h"
#include "platform/automation/variant.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app::core {

// The camera control: its class and the library that provides it.
inline constexpr const char* kCameraControlProgId = "LUMO.LumoCtrl.1";
inline constexpr const char* kCameraControlLibrary = "liblumo.so";
// The streaming control.
inline constexpr const char* kStreamingControlProgId = "QUIMBREL.QuimbrelCtrl.1";
inline constexpr const char* kStreamingControlLibrary = "libLumoStream.so";

// The status a call gives when it could not be made at all (no control, no
// such member, arguments the member does not take): the controls' "another
// failure".
inline constexpr std::int16_t kCallFailed = 5;

class HostedControl : public QObject {
    Q_OBJECT

public:
    // Creates the control of class `progId` as child `instanceName` of
    // `form`. When the class is not registered yet, `library` (a file of
    // the install folder) is loaded first. A control that cannot be created
    // leaves the host empty: every call then gives kCallFailed.
    HostedControl(QWidget* form, const QString& instanceName, const char* progId, const char* library);
    ~HostedControl() override;

    bool created() const { return control_ != nullptr; }
    platform::automation::AutomationObject* control() const { return control_.get(); }
    // The control's widget, for the form's layout; nullptr without one.
    QWidget* widget() const;

    // Calls method `name` with `args` (by-reference arguments are written
    // back into them) and gives its 16-bit status.
    std::int16_t call(std::string_view name, std::vector<platform::automation::Variant>& args);
    std::int16_t call(std::string_view name, std::vector<platform::automation::Variant>&& args);
    // Sets / reads property `name`; false / nullopt when that is refused.
    bool put(std::string_view name, platform::automation::Variant value);
    std::optional<platform::automation::Variant> get(std::string_view name);

private:
    std::optional<std::int32_t> dispidOf(std::string_view name) const;

    std::unique_ptr<platform::automation::AutomationObject> control_;
};

// Argument `index` of a control's event as a whole number; 0 when it is
// missing or no number.
int eventArgument(const std::vector<platform::automation::Variant>& args, std::size_t index);

// The camera control instance Lumo1 of the JPEG camera window frmCamW_P8,
// which every camera command of the program goes through; referring to it
// loads that window, hidden. nullptr when the window cannot be loaded or
// does not host the control.
HostedControl* Lumo1();
// Calls the method `name` of Lumo1; kCallFailed when the control cannot be
// had. By-reference arguments come back in args.
std::int16_t CallLumo1(std::string_view name, std::vector<platform::automation::Variant>& args);
std::int16_t CallLumo1(std::string_view name, std::vector<platform::automation::Variant>&& args);
// A value a control handed back, as a 16-bit number (0 when it is not one).
std::int16_t I2Of(const platform::automation::Variant& value);
// The streaming control instance Quimbrel1 of the MPEG-4 camera window
// frmCamW_Mpeg4; referring to it loads that window, hidden.
HostedControl* Quimbrel1();
// The hosted control `instance` of the form `formName` when that form is
// loaded; never loads it.
HostedControl* loadedControl(const QString& formName, const QString& instance);

}  // namespace app::core
