#pragma once
// Saved window positions of the settings file: "x,y" in twips. A position
// that would put the window beyond the right or bottom edge of the screen,
// or wholly left of or above it, is centred along that axis.

#include <QPoint>
#include <QSize>
#include <QString>

namespace app::core {

// Which saved coordinates count as off the screen: the large window keeps
// a window that still shows part of itself on the left or top; the compact
// bar must lie wholly on the screen.
enum class OffScreen {
    Wholly,  // coordinate + extent beyond the screen or below 0
    Partly,  // coordinate below 0 or coordinate + extent beyond the screen
};

// Where to place a window of `size` (twips) on a screen of `screen` (twips)
// from the saved text `saved`: centred when the text is empty or has no
// comma (no left edge and top edge to read); otherwise each coordinate as
// saved unless it puts the window off that axis of the screen, in which
// case that axis is centred. A coordinate that is not a number reads as 0.
QPoint placeFromSaved(const QString& saved, QSize size, QSize screen, OffScreen rule = OffScreen::Wholly);

// The text to save for a window at `topLeft` (twips): each coordinate, or
// the centred one when it is below 0 (the difference halved, dropping the
// remainder).
QString positionToSave(QPoint topLeft, QSize size, QSize screen);

}  // namespace app::core
