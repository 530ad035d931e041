#pragma once
// Window handles: small numbers that name a window of this process, as a
// host hands them to a control (the streaming control's OwnerHandle names
// the window whose caption it writes). One table for the process, shared by
// the program and the control libraries it loads. A handle is never a
// pointer: a handle whose window has gone, or that was released, names
// nothing.

#include <cstdint>

class QObject;

namespace platform {

// The handle of `window`, made on first use and the same while it lives; 0
// for a null window.
std::int32_t windowHandle(QObject* window);
// The window a handle names; null for 0, an unknown or released handle, or
// a window that has gone.
QObject* windowOfHandle(std::int32_t handle);
// Forgets a handle; its window gets a new one when asked again.
void releaseWindowHandle(std::int32_t handle);

}  // namespace platform
