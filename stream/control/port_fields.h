#pragma once
// Small helpers the settings dialogs share: digits-only edits and the check
// of a port field.

#include <QString>

#include <cstdint>
#include <optional>

class QLineEdit;
class QWidget;

namespace stream::control {

inline constexpr std::uint32_t kHighestPort = 65535;

// An edit that takes digits only.
QLineEdit* makeDigitsEdit(QWidget* parent, const QString& name, std::uint32_t value);

// The port in `edit`; when it is above 65535 (or not a number) the message
// names the field, and nothing is returned.
std::optional<std::uint32_t> checkedPort(QWidget* dialog, const QLineEdit& edit, const QString& fieldName);

}  // namespace stream::control
