/*
 * Forwards owner-window handles to the platform's handle functions; the cast in ownerWindow gives
 * null for an object that is not a QWidget.
 */
#include "stream/control/owner_windows.h"

#include "platform/window/window_handles.h"

#include <QWidget>

namespace stream::control {

std::int32_t registerOwnerWindow(QWidget* window)
{
    return platform::windowHandle(window);
}

void unregisterOwnerWindow(std::int32_t handle)
{
    platform::releaseWindowHandle(handle);
}

QWidget* ownerWindow(std::int32_t handle)
{
    return qobject_cast<QWidget*>(platform::windowOfHandle(handle));
}

}  // namespace stream::control
