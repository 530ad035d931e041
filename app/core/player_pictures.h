#pragma once
// The pictures of the players' image buttons and speaker strip, drawn in
// code and addressed by their bitmap numbers: Stop 1101-1104, Pause
// 1105-1109, Play 1110-1113 (at rest, under the pointer, pressed, engaged),
// the speaker 1131-1135, the volume scale 1136 and its knob 1137.

#include <QImage>

namespace app::core {

inline constexpr int kFirstPlayerPicture = 1101;
inline constexpr int kLastPlayerPicture = 1137;

// The picture of that number; a null image for a number outside the
// players' pictures (1114 to 1130 among them).
QImage playerPicture(int number);

}  // namespace app::core
