#include "platform/window/message_target.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimerEvent>

#include <atomic>
#include <limits>
#include <mutex>

// Qt's event queue is not built with ThreadSanitizer, which therefore cannot
// see that a posted event is handed over under the queue's lock. The hand-off
// is told to it here: the poster releases the event, the receiver acquires it.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KD_TSAN_HANDOFF 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define KD_TSAN_HANDOFF 1
#endif
#ifdef KD_TSAN_HANDOFF
#include <sanitizer/tsan_interface.h>
#endif

namespace platform {

namespace {

void handOver([[maybe_unused]] QEvent* event)
{
#ifdef KD_TSAN_HANDOFF
    __tsan_release(event);
#endif
}

void takeOver([[maybe_unused]] QEvent* event)
{
#ifdef KD_TSAN_HANDOFF
    __tsan_acquire(event);
#endif
}

const QEvent::Type kMessageEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

class MessageEvent : public QEvent {
public:
    MessageEvent(unsigned msg, WParam w, LParam l) : QEvent(kMessageEventType), msg(msg), w(w), l(l) {}
    const unsigned msg;
    const WParam w;
    const LParam l;
};

// Live targets by id. post(id, ...) queues the event while holding the lock,
// and a target leaves the registry (under the same lock) before it is torn
// down, so a target found here cannot be destroyed during postEvent. Never
// destroyed: targets may go away during exit.
struct Registry {
    std::mutex mutex;
    std::unordered_map<TargetId, MessageTarget*> byId;
};

Registry& registry()
{
    static Registry* instance = new Registry;
    return *instance;
}

std::atomic<TargetId> nextId{1};

}  // namespace

MessageTarget::MessageTarget(QObject* parent) : QObject(parent), id_(nextId.fetch_add(1))
{
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    reg.byId.emplace(id_, this);
}

MessageTarget::~MessageTarget()
{
    {
        Registry& reg = registry();
        std::lock_guard lock(reg.mutex);
        reg.byId.erase(id_);
    }
    // No new message can arrive now; drop the ones still queued.
    QCoreApplication::removePostedEvents(this, kMessageEventType);
}

void MessageTarget::setHandler(unsigned msg, Handler h)
{
    if (h)
        handlers_[msg] = std::move(h);
    else
        handlers_.erase(msg);
}

LParam MessageTarget::send(unsigned msg, WParam w, LParam l)
{
    if (QThread::currentThread() != thread()) {
        qWarning("MessageTarget::send(0x%x) called from a thread other than the target's; ignored", msg);
        return 0;
    }
    return dispatch(msg, w, l);
}

bool MessageTarget::post(unsigned msg, WParam w, LParam l)
{
    return post(id_, msg, w, l);
}

bool MessageTarget::post(TargetId target, unsigned msg, WParam w, LParam l)
{
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    auto it = reg.byId.find(target);
    if (it == reg.byId.end())
        return false;
    auto* event = new MessageEvent(msg, w, l);
    handOver(event);
    QCoreApplication::postEvent(it->second, event);
    return true;
}

bool MessageTarget::exists(TargetId target)
{
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    return reg.byId.count(target) != 0;
}

bool MessageTarget::event(QEvent* e)
{
    takeOver(e);
    if (e->type() == kMessageEventType) {
        const auto* m = static_cast<const MessageEvent*>(e);
        dispatch(m->msg, m->w, m->l);
        return true;
    }
    return QObject::event(e);
}

LParam MessageTarget::dispatch(unsigned msg, WParam w, LParam l)
{
    auto it = handlers_.find(msg);
    if (it == handlers_.end())
        return 0;
    // A copy: the handler may replace or remove itself while it runs.
    const Handler handler = it->second;
    return handler(w, l);
}

bool MessageTarget::setTimer(unsigned timerId, unsigned intervalMs)
{
    killTimer(timerId);
    if (intervalMs == 0)
        return true;
    // Qt timers take an int; longer intervals are clamped to the largest one.
    const int interval = intervalMs > unsigned(std::numeric_limits<int>::max())
                             ? std::numeric_limits<int>::max()
                             : int(intervalMs);
    const int qtId = startTimer(interval);
    if (qtId == 0)
        return false;
    qtTimerByNumber_[timerId] = qtId;
    numberByQtTimer_[qtId] = timerId;
    return true;
}

bool MessageTarget::killTimer(unsigned timerId)
{
    auto it = qtTimerByNumber_.find(timerId);
    if (it == qtTimerByNumber_.end())
        return false;
    QObject::killTimer(it->second);
    numberByQtTimer_.erase(it->second);
    qtTimerByNumber_.erase(it);
    return true;
}

bool MessageTarget::timerRunning(unsigned timerId) const
{
    return qtTimerByNumber_.count(timerId) != 0;
}

void MessageTarget::setTimerHandler(std::function<void(unsigned timerId)> h)
{
    timerHandler_ = std::move(h);
}

void MessageTarget::timerEvent(QTimerEvent* e)
{
    auto it = numberByQtTimer_.find(e->timerId());
    if (it == numberByQtTimer_.end()) {
        QObject::timerEvent(e);
        return;
    }
    if (timerHandler_) {
        const auto handler = timerHandler_;
        handler(it->second);
    }
}

}  // namespace platform
