#pragma once
// The viewer panel's bitmaps, each known by its resource number: the panel
// background, the view-state strip, the elapsed-time digits, the reception
// lamp and the four bitmaps of every panel button. They are compiled in as
// ":/quimbrel/<number>.png" (resources/quimbrel/, drawn by
// tools/panelart).
//
// Thread use: panelBitmap may be called from any thread; the panel draws on
// the GUI thread.

#include "stream/control/panel_layout.h"

#include <QImage>
#include <QSize>

#include <array>

namespace stream::control {

namespace artwork {

// The panel background, the size of the full panel.
inline constexpr int kPanelBackground = 229;
// One row per view state (0 off, 1 viewing, 2 capturing, 3 waiting for a
// trigger), each the size of panel::kViewStateStrip.
inline constexpr int kViewStateStrip = 268;
inline constexpr int kViewStateRows = 4;
inline constexpr int kViewStateRowHeight = 9;
// The elapsed-time glyphs side by side: digits 0 to 9, then the colon.
inline constexpr int kTimeDigits = 240;
inline constexpr int kGlyphWidth = 7;
inline constexpr int kGlyphHeight = 9;
inline constexpr int kColonGlyph = 10;  // glyph index of the colon (x 70)
inline constexpr int kGlyphCount = 11;
// One row per reception level: 0 bad (red), 1 fair (amber), 2 good (green).
inline constexpr int kReceptionLamp = 269;
inline constexpr int kLampRows = 3;
inline constexpr int kLampRowHeight = 15;

inline constexpr QSize kWideButtonSize{41, 28};    // 0x65 to 0x6A
inline constexpr QSize kNarrowButtonSize{33, 28};  // mute and settings

inline constexpr int kNoBitmap = -1;

}  // namespace artwork

// The resource numbers of one button's bitmaps; `on` is shown while the
// button's on-bit is set (kNoBitmap: the button has no on look).
struct ButtonBitmaps {
    int normal;
    int pressed;
    int disabled;
    int on;
};

struct ButtonArtwork {
    int buttonId;
    ButtonBitmaps bitmaps;
};

// The two trigger buttons share their bitmaps; the panel background tells
// them apart by the group each one stands in.
inline constexpr std::array<ButtonArtwork, kPanelButtonCount> kButtonArtwork{{
    {kButtonView, {220, 219, 246, 272}},
    {kButtonCapture, {214, 213, 247, 260}},
    {kButtonTriggerCapture, {242, 243, 255, 267}},
    {kButtonCast, {250, 249, 248, 261}},
    {kButtonPauseCast, {262, 264, 263, 265}},
    {kButtonTriggerCast, {242, 243, 255, 267}},
    {kButtonMute, {212, 211, 251, 266}},
    {kButtonSettings, {216, 215, 252, artwork::kNoBitmap}},
}};

// The bitmaps of button `buttonId` (0x65 to 0x6C); all kNoBitmap for any
// other id.
ButtonBitmaps buttonBitmaps(int buttonId);

// The bitmap with resource number `resource`, loaded once and kept; a null
// image for a number without one.
QImage panelBitmap(int resource);

}  // namespace stream::control
