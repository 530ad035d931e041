/*
 * Builds number edits for the settings dialogs and turns an edit's text into a port, or shows a
 * message that names the field.
 */
#include "stream/control/port_fields.h"

#include "stream/control/modal_dialog.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace stream::control {

QLineEdit* makeDigitsEdit(QWidget* parent, const QString& name, std::uint32_t value)
{
    auto* edit = new QLineEdit(QString::number(value), parent);
    edit->setObjectName(name);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    // Ten digits are enough for the largest 32-bit value, 4294967295; whether a number is a valid
    // port is left to checkedPort.
    edit->setMaxLength(10);
    return edit;
}

std::optional<std::uint32_t> checkedPort(QWidget* dialog, const QLineEdit& edit, const QString& fieldName)
{
    if (auto port = fieldNumber(edit.text(), kHighestPort))
        return port;
    showExclamation(dialog, QStringLiteral("Please enter an integer between 0 and 65535 into '%1'.").arg(fieldName));
    return std::nullopt;
}

}  // namespace stream::control
