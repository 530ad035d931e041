#pragma once
// Handles for owner windows: a host registers the window whose caption the
// streaming control writes and gives the control the handle (OwnerHandle).
// A handle is a small number of this process, never a pointer; a handle
// whose window has gone names nothing.

#include <cstdint>

class QWidget;

namespace stream::control {

// A new handle for `window` (non-zero), or 0 for a null window.
std::int32_t registerOwnerWindow(QWidget* window);
void unregisterOwnerWindow(std::int32_t handle);
// The window of a handle; null for 0, an unknown handle or a gone window.
QWidget* ownerWindow(std::int32_t handle);

}  // namespace stream::control
