#pragma once
// Building a dialog's controls: a control placed by its rectangle in twips,
// named as the form names it ("Slider1(3)" for element 3 of an array).

#include "app/core/twips.h"

#include <QRect>
#include <QString>
#include <QWidget>

namespace app::settings {

template <typename Control>
Control* place(QWidget* parent, const QString& name, const QRect& twips)
{
    auto* control = new Control(parent);
    control->setObjectName(name);
    control->setGeometry(core::twipsToPixels(twips));
    return control;
}

inline QString element(const char* name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

}  // namespace app::settings
