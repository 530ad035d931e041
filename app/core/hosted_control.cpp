/*
 * Lets the program drive automation controls by member name. A HostedControl makes its control
 * once, in the constructor; after that call, put and get each turn the name into a DISPID through
 * dispidOf and pass it to invoke with the matching member kind. A missing control, an unknown name
 * and a refused invoke all end in a fallback value: kCallFailed, false or nullopt. The free
 * functions find a host as a child of its window, and CallLumo1 joins that lookup to a call.
 */
#include "app/core/hosted_control.h"

#include "app/core/forms.h"
#include "platform/automation/class_factory.h"
#include "platform/automation/class_loader.h"
#include "platform/paths/paths.h"

#include <QWidget>

namespace app::core {

namespace {

using platform::automation::AutomationObject;
using platform::automation::InvokeError;
using platform::automation::MemberKind;
using platform::automation::Variant;

std::unique_ptr<AutomationObject> createControl(const char* progId, const char* library)
{
    auto& table = platform::automation::ClassFactoryTable::instance();
    if (!table.find(progId)) {
        const std::filesystem::path file = platform::paths::installFolder() / library;
        std::string why;
        // A failed load is only logged: creation is still tried below, and its own failure is what
        // gives the null control.
        if (!platform::automation::loadControlLibrary(file.string(), &why))
            qWarning("kd-m5u: cannot load %s: %s", file.c_str(), why.c_str());
    }
    std::string error;
    std::unique_ptr<AutomationObject> control = platform::automation::createControl(progId, &error);
    if (!control)
        qWarning("kd-m5u: cannot create %s: %s", progId, error.c_str());
    return control;
}

}  // namespace

HostedControl::HostedControl(QWidget* form, const QString& instanceName, const char* progId, const char* library)
    : QObject(form), control_(createControl(progId, library))
{
    setObjectName(instanceName);
}

HostedControl::~HostedControl() = default;

QWidget* HostedControl::widget() const
{
    return control_ ? control_->widget() : nullptr;
}

std::optional<std::int32_t> HostedControl::dispidOf(std::string_view name) const
{
    if (!control_)
        return std::nullopt;
    const std::optional<std::int32_t> dispid = control_->dispatchTable().dispidOf(name);
    // The name is a view that need not end in a NUL, so it is printed with its length.
    if (!dispid)
        qWarning("kd-m5u: %s has no member %.*s", qUtf8Printable(objectName()), static_cast<int>(name.size()),
                 name.data());
    return dispid;
}

std::int16_t HostedControl::call(std::string_view name, std::vector<Variant>& args)
{
    const std::optional<std::int32_t> dispid = dispidOf(name);
    if (!dispid)
        return kCallFailed;
    Variant result;
    // control_ is not null here, because dispidOf gives nullopt without a control; put and get
    // rely on the same.
    const InvokeError error = platform::automation::invoke(*control_, *dispid, MemberKind::Method, args, result);
    if (error != InvokeError::None) {
        qWarning("kd-m5u: %s %.*s: %s", qUtf8Printable(objectName()), static_cast<int>(name.size()), name.data(),
                 platform::automation::invokeErrorText(error));
        return kCallFailed;
    }
    Variant status;
    // A result that does not convert to I2 also counts as kCallFailed, so a caller cannot tell
    // this 5 from a status of 5 the control gave itself.
    if (result.convertTo(platform::automation::VarType::I2, status) != platform::automation::ConvertError::None)
        return kCallFailed;
    return status.asI2();
}

std::int16_t HostedControl::call(std::string_view name, std::vector<Variant>&& args)
{
    // A named rvalue reference is an lvalue, so this picks the other overload instead of calling
    // itself; whatever the method writes back stays in the vector the caller gave up.
    return call(name, args);
}

bool HostedControl::put(std::string_view name, Variant value)
{
    const std::optional<std::int32_t> dispid = dispidOf(name);
    if (!dispid)
        return false;
    std::vector<Variant> args{std::move(value)};
    Variant result;
    return platform::automation::invoke(*control_, *dispid, MemberKind::PropertyPut, args, result)
           == InvokeError::None;
}

std::optional<Variant> HostedControl::get(std::string_view name)
{
    const std::optional<std::int32_t> dispid = dispidOf(name);
    if (!dispid)
        return std::nullopt;
    std::vector<Variant> args;
    Variant result;
    if (platform::automation::invoke(*control_, *dispid, MemberKind::PropertyGet, args, result)
        != InvokeError::None)
        return std::nullopt;
    return result;
}

HostedControl* Lumo1()
{
    QWidget* window = forms::get(QStringLiteral("frmCamW_P8"));
    return window ? window->findChild<HostedControl*>(QStringLiteral("Lumo1")) : nullptr;
}

std::int16_t CallLumo1(std::string_view name, std::vector<Variant>& args)
{
    HostedControl* lumo = Lumo1();
    return lumo ? lumo->call(name, args) : kCallFailed;
}

std::int16_t CallLumo1(std::string_view name, std::vector<Variant>&& args)
{
    return CallLumo1(name, args);
}

HostedControl* Quimbrel1()
{
    QWidget* window = forms::get(QStringLiteral("frmCamW_Mpeg4"));
    return window ? window->findChild<HostedControl*>(QStringLiteral("Quimbrel1")) : nullptr;
}

HostedControl* loadedControl(const QString& formName, const QString& instance)
{
    // Lumo1 and Quimbrel1 use forms::get; loaded is used here so that asking for a control does
    // not build its window as a side effect.
    QWidget* window = forms::loaded(formName);
    return window ? window->findChild<HostedControl*>(instance) : nullptr;
}

int eventArgument(const std::vector<platform::automation::Variant>& args, std::size_t index)
{
    // Arguments count from 0: with two of them, index 2 is already missing and gives 0, which
    // looks the same as a real 0.
    if (index >= args.size())
        return 0;
    platform::automation::Variant converted;
    if (args[index].convertTo(platform::automation::VarType::I4, converted) != platform::automation::ConvertError::None)
        return 0;
    return converted.asI4();
}

std::int16_t I2Of(const platform::automation::Variant& value)
{
    platform::automation::Variant converted;
    if (value.convertTo(platform::automation::VarType::I2, converted) != platform::automation::ConvertError::None)
        return 0;
    return converted.asI2();
}

}  // namespace app::core
