#pragma once
// Building a settings dialog's controls: each control named as the dialog's
// procedures know it and placed by its design geometry in twips.

#include "app/core/twips.h"

#include <QRect>
#include <QString>
#include <QWidget>

namespace app::settings {

// A new control of kind `Control`, child of `parent`, named `name`, at
// `twips`.
template <typename Control>
Control* place(QWidget* parent, const QString& name, const QRect& twips)
{
    auto* control = new Control(parent);
    control->setObjectName(name);
    control->setGeometry(core::twipsToPixels(twips));
    return control;
}

// The name of element `index` of the control array `name`: "name(index)".
inline QString element(const char* name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

}  // namespace app::settings
