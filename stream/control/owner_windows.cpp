#include "stream/control/owner_windows.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <mutex>

namespace stream::control {

namespace {

struct Table {
    std::mutex lock;
    std::int32_t next = 1;
    std::map<std::int32_t, QPointer<QWidget>> windows;
};

Table& table()
{
    static Table t;
    return t;
}

}  // namespace

std::int32_t registerOwnerWindow(QWidget* window)
{
    if (!window)
        return 0;
    Table& t = table();
    std::lock_guard lock(t.lock);
    const std::int32_t handle = t.next++;
    t.windows[handle] = window;
    return handle;
}

void unregisterOwnerWindow(std::int32_t handle)
{
    Table& t = table();
    std::lock_guard lock(t.lock);
    t.windows.erase(handle);
}

QWidget* ownerWindow(std::int32_t handle)
{
    if (handle == 0)
        return nullptr;
    Table& t = table();
    std::lock_guard lock(t.lock);
    const auto it = t.windows.find(handle);
    return it == t.windows.end() ? nullptr : it->second.data();
}

}  // namespace stream::control
