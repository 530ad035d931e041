#pragma once
// The pictures of the main control window's panel buttons and lamps, drawn
// in code and addressed by their bitmap numbers: position buttons (released
// 1001-1010, pressed 1011-1020, lit 1401-1410, greyed 1091-1100), pad
// buttons (released 1041-1048, pressed 1051-1058, clockwise from down-left),
// position lamps (1063 off, 1064 on), the pad's base (1062) and the
// released, pressed and dimmed forms of the snapshot, record, stop, panel
// switch, angle step, zoom, playback and resize buttons; the compact bar's
// four arrows (released 1071-1074, pressed 1075-1078, greyed 1083-1086:
// left, up, right, down) and its button back to the large window (1028,
// pressed 1038).

#include <QImage>

namespace app::core {

inline constexpr int kPositionButtonWidth = 52;
inline constexpr int kPositionButtonHeight = 35;
inline constexpr int kSmallButtonWidth = 38;
inline constexpr int kSmallButtonHeight = 26;

// The picture of that number, or a null image when it is not a panel
// picture (the recording status pictures are bitmapResource's own).
QImage panelPicture(int number);

}  // namespace app::core
