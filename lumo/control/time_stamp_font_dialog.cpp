/*
 * Keeps one presenter for the whole process in a function-local static, built on first use, so it
 * can be set even during static initialization.
 */
#include "lumo/control/time_stamp_font_dialog.h"

#include <QFontDialog>

#include <utility>

namespace lumo {

namespace {
FontChooser& presenter()
{
    static FontChooser instance;
    return instance;
}
}  // namespace

void setTimeStampFontPresenter(FontChooser p)
{
    presenter() = std::move(p);
}

std::optional<QFont> askTimeStampFont(QWidget* parent, const QFont& initial)
{
    if (const FontChooser& p = presenter())
        return p(initial);
    bool ok = false;
    // On cancel getFont returns the initial font, so only ok tells a cancel from an unchanged
    // choice.
    const QFont chosen = QFontDialog::getFont(&ok, initial, parent, QString(), QFontDialog::DontUseNativeDialog);
    if (!ok)
        return std::nullopt;
    return chosen;
}

}  // namespace lumo
