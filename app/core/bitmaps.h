#pragma once
// The program's pictures, addressed by number as its bitmap resources were.
// They are drawn here, in code: a neutral logo without names for the
// opening splash and the About box, the eight frames of the wait icon, and
// the recording status pictures of the main control window.

#include <QImage>

namespace app::core {

// The logo frames: 1301 (the About box's first picture) and 1321 to 1337
// (the animation, the logo complete in the last), 447 by 221 pixels.
inline constexpr int kLogoFirstFrame = 1321;
inline constexpr int kLogoLastFrame = 1337;
inline constexpr int kLogoStill = 1301;
inline constexpr int kLogoWidth = 447;
inline constexpr int kLogoHeight = 221;

// Recording status pictures.
inline constexpr int kRecordButtonUsable = 1022;
inline constexpr int kRecordButtonDimmed = 1029;
inline constexpr int kStopButtonUsable = 1023;
inline constexpr int kStopButtonDimmed = 1039;
inline constexpr int kRecordLampOff = 1065;
inline constexpr int kRecordLampOn = 1066;

// The picture of that number in 24 bits per pixel; a null image for a
// number the program has no picture for.
QImage bitmapResource(int number);

inline constexpr int kWaitIconFrames = 8;
// Frame `index` (0 to 7) of the spinning wait icon, 40 by 40 pixels; a null
// image outside that range.
QImage waitIconFrame(int index);

}  // namespace app::core
