#include "stream/control/modal_dialog.h"

#include "platform/presenter/presenter.h"

namespace stream::control {

bool ModalDialog::run()
{
    okTaken_ = false;
    const bool ok = platform::presenter::showDialog(*this);
    if (!ok)
        return false;
    // Shown to a user, accept() has already run the OK; answered by a
    // script, it runs here, and a refused OK counts as Cancel.
    return okTaken_ || cmdOK_Click();
}

void ModalDialog::accept()
{
    if (!cmdOK_Click())
        return;
    okTaken_ = true;
    QDialog::accept();
}

std::optional<std::uint32_t> fieldNumber(const QString& text, std::uint32_t highest)
{
    const QString trimmed = text.trimmed();
    // An empty field reads as 0, as the system's number fields read it.
    if (trimmed.isEmpty())
        return 0u;
    bool ok = false;
    const qulonglong value = trimmed.toULongLong(&ok, 10);
    if (!ok || value > highest)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

void showExclamation(QWidget* parent, const QString& text)
{
    platform::presenter::messageBox(parent, text, QString::fromLatin1(kMessageCaption), platform::presenter::Buttons::Ok,
                                    platform::presenter::Icon::Exclamation);
}

}  // namespace stream::control
