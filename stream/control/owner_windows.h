#pragma once
// Handles for owner windows: a host gives the streaming control the handle
// of the window whose caption it writes (OwnerHandle). These are the
// process's window handles (platform/window/window_handles.h), so a program
// that loads the control's library names its windows with the same numbers.

#include <cstdint>

class QWidget;

namespace stream::control {

// The handle of `window` (non-zero), or 0 for a null window.
std::int32_t registerOwnerWindow(QWidget* window);
void unregisterOwnerWindow(std::int32_t handle);
// The window of a handle; null for 0, an unknown handle or a gone window.
QWidget* ownerWindow(std::int32_t handle);

}  // namespace stream::control
