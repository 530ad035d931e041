#pragma once
// What the operator can do with the connected camera: the pan/tilt limits
// and the pulse-to-degree factor of its type, and the enabled state and
// pictures of the pad, position buttons or list, zoom controls, angle-step
// entry and five menu items of the control windows.

#include <cstdint>

namespace app::core {

// The four groups of camera types the control windows tell apart.
enum class PanelGroup {
    A,  // 1: no pan/tilt, positions, zoom or alarms
    B,  // 0, 2: small pan/tilt range, positions 1 to 6
    C,  // 11, 20: alarms only
    D,  // 3, 13 and every other type: wide pan/tilt, ten positions, zoom, alarms
};

PanelGroup panelGroupOf(std::int16_t cameraType);

// Whether the large window shows its zoom buttons for a camera of that
// type: not for types 0, 1, 2 and 20, whose panel hides them.
bool zoomButtonsShown(std::int16_t cameraType);

// Sets the limits of session().CameraType and the controls of the active
// control window, then the large window's menu items and angle-step entry.
void SetControlPanelState();

// 0: the large window's zoom bar enabled (knob picture 1069); 1: greyed
// (1068) and disabled; any other value does nothing.
void SetImageButtons(const std::int16_t& state);

}  // namespace app::core
