/*
 * Gives each window a small number and finds the window again from it, through one table behind
 * one mutex. The table holds QPointer references, so it keeps no window alive and a destroyed one
 * reads back as null. Dead entries leave only when a lookup by window passes them or their handle
 * is released.
 */
#include "platform/window/window_handles.h"

#include <QObject>
#include <QPointer>

#include <map>
#include <mutex>

namespace platform {

namespace {

struct HandleTable {
    std::mutex lock;
    std::int32_t next = 1;
    std::map<std::int32_t, QPointer<QObject>> windows;
};

HandleTable& table()
{
    static HandleTable t;
    return t;
}

}  // namespace

std::int32_t windowHandle(QObject* window)
{
    if (!window)
        return 0;
    HandleTable& t = table();
    std::lock_guard lock(t.lock);
    for (auto it = t.windows.begin(); it != t.windows.end();) {
        if (it->second.isNull())
            it = t.windows.erase(it);  // a gone window's handle names nothing any more
        else if (it->second.data() == window)
            return it->first;
        else
            ++it;
    }
    // The counter only moves forward, so a released number is not handed to the next window.
    const std::int32_t handle = t.next++;
    t.windows[handle] = window;
    return handle;
}

QObject* windowOfHandle(std::int32_t handle)
{
    if (handle == 0)
        return nullptr;
    HandleTable& t = table();
    std::lock_guard lock(t.lock);
    const auto it = t.windows.find(handle);
    return it == t.windows.end() ? nullptr : it->second.data();
}

void releaseWindowHandle(std::int32_t handle)
{
    HandleTable& t = table();
    std::lock_guard lock(t.lock);
    t.windows.erase(handle);
}

}  // namespace platform
