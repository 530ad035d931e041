#include "platform/sync/named_semaphore.h"

#include <condition_variable>
#include <mutex>
#include <unordered_map>

namespace platform {

namespace {

// Every live name in the process. Entries hold weak references so that the
// last handle going away frees the name. The registry is never destroyed:
// handles held by static objects may be released during exit.
struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, std::weak_ptr<NamedSemaphore::State>> byName;
};

Registry& registry()
{
    static Registry* instance = new Registry;
    return *instance;
}

// Time-outs this long are treated as "no limit"; adding them to now() could
// overflow the clock's representation.
constexpr std::chrono::milliseconds kUnlimited = std::chrono::hours(24 * 365 * 100);

}  // namespace

struct NamedSemaphore::State {
    State(std::string n, int initial, int maximum) : name(std::move(n)), count(initial), maximum(maximum) {}

    ~State()
    {
        // Drop the registry entry, unless create() already replaced the
        // expired entry with a new semaphore of the same name.
        Registry& reg = registry();
        std::lock_guard lock(reg.mutex);
        auto it = reg.byName.find(name);
        if (it != reg.byName.end() && it->second.expired())
            reg.byName.erase(it);
    }

    const std::string name;
    std::mutex mutex;
    std::condition_variable available;
    int count;
    const int maximum;
};

NamedSemaphore NamedSemaphore::create(const std::string& name, int initialCount, int maximumCount)
{
    if (maximumCount < 1 || initialCount < 0 || initialCount > maximumCount)
        return {};
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    std::weak_ptr<State>& entry = reg.byName[name];
    if (auto existing = entry.lock())
        return NamedSemaphore(std::move(existing));
    auto state = std::make_shared<State>(name, initialCount, maximumCount);
    entry = state;
    return NamedSemaphore(std::move(state));
}

NamedSemaphore NamedSemaphore::open(const std::string& name)
{
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    auto it = reg.byName.find(name);
    if (it == reg.byName.end())
        return {};
    return NamedSemaphore(it->second.lock());  // invalid when it just expired
}

const std::string& NamedSemaphore::name() const
{
    static const std::string none;
    return state_ ? state_->name : none;
}

bool NamedSemaphore::wait()
{
    if (!state_)
        return false;
    std::unique_lock lock(state_->mutex);
    state_->available.wait(lock, [&] { return state_->count > 0; });
    --state_->count;
    return true;
}

bool NamedSemaphore::wait(std::chrono::milliseconds timeout)
{
    if (!state_)
        return false;
    if (timeout >= kUnlimited)
        return wait();
    if (timeout < std::chrono::milliseconds::zero())
        timeout = std::chrono::milliseconds::zero();
    std::unique_lock lock(state_->mutex);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    if (!state_->available.wait_until(lock, deadline, [&] { return state_->count > 0; }))
        return false;
    --state_->count;
    return true;
}

bool NamedSemaphore::tryWait()
{
    if (!state_)
        return false;
    std::lock_guard lock(state_->mutex);
    if (state_->count == 0)
        return false;
    --state_->count;
    return true;
}

bool NamedSemaphore::release(int count, int* previousCount)
{
    if (!state_ || count <= 0)
        return false;
    {
        std::lock_guard lock(state_->mutex);
        if (count > state_->maximum - state_->count)  // written so it cannot overflow
            return false;
        if (previousCount)
            *previousCount = state_->count;
        state_->count += count;
    }
    if (count == 1)
        state_->available.notify_one();
    else
        state_->available.notify_all();
    return true;
}

int NamedSemaphore::count() const
{
    if (!state_)
        return 0;
    std::lock_guard lock(state_->mutex);
    return state_->count;
}

int NamedSemaphore::maximumCount() const
{
    return state_ ? state_->maximum : 0;
}

}  // namespace platform
