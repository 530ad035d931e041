#pragma once
// The viewer panel of the streaming control: its geometry, its eight
// buttons and the values a button's state takes.
//
// A button's state is one 32-bit value: bit 0 on, bit 31 disabled (the
// value is below 0). A fired trigger shows as kButtonFired: disabled with
// bits 0 and 1 set; its button blinks.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>

namespace stream::control {

// Command ids of the eight panel buttons.
enum PanelButton : int {
    kButtonView = 0x65,
    kButtonCapture = 0x66,
    kButtonTriggerCapture = 0x67,
    kButtonCast = 0x68,
    kButtonPauseCast = 0x69,
    kButtonTriggerCast = 0x6A,
    kButtonMute = 0x6B,
    kButtonSettings = 0x6C,
};
inline constexpr int kFirstPanelButton = kButtonView;
inline constexpr int kPanelButtonCount = 8;

namespace button_state {
constexpr std::int32_t kOff = 0;
constexpr std::int32_t kOn = 1;
constexpr std::int32_t kDisabled = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t kFired = static_cast<std::int32_t>(0x80000003u);
constexpr bool isOn(std::int32_t state) { return (state & 1) != 0; }
constexpr bool isDisabled(std::int32_t state) { return state < 0; }
constexpr bool isFired(std::int32_t state) { return state == kFired; }
}  // namespace button_state

namespace panel {

inline constexpr QSize kPanelSize{400, 420};
// The video area of the full panel: 24,24 up to (not including) 376,312.
inline constexpr QRect kVideoArea{QPoint(24, 24), QSize(352, 288)};

struct ButtonPlace {
    int id;
    QRect rect;
};

// Buttons 0x65 to 0x6A are 41 by 28 at y 380; mute and settings 33 by 28 at
// y 319.
inline constexpr std::array<ButtonPlace, kPanelButtonCount> kButtonPlaces{{
    {kButtonView, QRect(24, 380, 41, 28)},
    {kButtonCapture, QRect(100, 380, 41, 28)},
    {kButtonTriggerCapture, QRect(153, 380, 41, 28)},
    {kButtonCast, QRect(228, 380, 41, 28)},
    {kButtonPauseCast, QRect(281, 380, 41, 28)},
    {kButtonTriggerCast, QRect(334, 380, 41, 28)},
    {kButtonMute, QRect(270, 319, 33, 28)},
    {kButtonSettings, QRect(342, 319, 33, 28)},
}};

// The view-state strip (one 9-pixel row of its bitmap per view state): a
// Shift-double-click inside it opens the sample-state window.
inline constexpr QRect kViewStateStrip{QPoint(27, 328), QSize(66, 9)};
// Eight cells, 7 pixels wide, from x 169: hh:mm:ss.
inline constexpr QRect kTimeCells{QPoint(169, 328), QSize(56, 9)};
inline constexpr int kTimeCellWidth = 7;
// The reception lamp (one 15-pixel row of its bitmap per level).
inline constexpr QRect kLamp{QPoint(144, 325), QSize(20, 15)};

// Sizes of the control for each WindowSize: the full panel, then 352x288,
// 320x240 and 160x120 with the video area filling the control.
inline constexpr std::array<QSize, 4> kWindowSizes{{{400, 420}, {352, 288}, {320, 240}, {160, 120}}};

}  // namespace panel

}  // namespace stream::control
