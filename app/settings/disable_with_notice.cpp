/*
 * Shows the notice, then disables each control in the list, skipping null pointers, and unloads
 * frmWait even when the list is empty.
 */
#include "app/settings/disable_with_notice.h"

#include "app/core/forms.h"
#include "app/core/numbered_messages.h"

#include <QWidget>

namespace app::settings {

void disableWithNotice(std::initializer_list<QWidget*> controls)
{
    core::ShowMessage(kMessageSettingsUnavailable);
    for (QWidget* control : controls)
        if (control)
            control->setEnabled(false);
    core::forms::unload(QStringLiteral("frmWait"));
}

}  // namespace app::settings
