#pragma once
// The font dialog of SetTimeStampFont. It goes through a presenter so that
// hosts and tests can take it over; without one, a modal QFontDialog shows.

#include "lumo/picture/overlays.h"

class QWidget;

namespace lumo {

// The presenter gets the current time-stamp font and returns the chosen
// one, or nullopt for a cancelled dialog. An empty presenter restores the
// dialog.
void setTimeStampFontPresenter(FontChooser presenter);

// Asks for a font through the presenter, else through a modal font dialog
// over `parent`.
std::optional<QFont> askTimeStampFont(QWidget* parent, const QFont& initial);

}  // namespace lumo
