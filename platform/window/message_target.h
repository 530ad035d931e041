#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace platform {

using WParam = std::uintptr_t;
using LParam = std::intptr_t;

constexpr unsigned kWmUser = 0x0400;
constexpr unsigned kWmApp = 0x8000;

// Identifies a MessageTarget; ids are never reused within a process, 0 is none.
using TargetId = std::uint64_t;

// Receives numbered messages (msg, wParam, lParam) and dispatches them on the
// thread it lives on (the GUI thread) through a message table.
//
// Any thread may post. Worker threads that may outlive the target post
// through its id: MessageTarget::post(id, ...) reports false once the target
// is gone and never touches freed memory. Messages still queued when the
// target is destroyed are dropped.
//
// Everything except post() and exists() must be called on the target's own
// thread.
class MessageTarget : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<LParam(WParam, LParam)>;

    explicit MessageTarget(QObject* parent = nullptr);
    ~MessageTarget() override;

    TargetId id() const { return id_; }

    // Sets (or, with an empty handler, removes) the handler of one message.
    // Messages without a handler are ignored and yield 0. A handler may
    // change the table or call deleteLater() on the target.
    void setHandler(unsigned msg, Handler h);

    // Dispatches at once and returns the handler's result. Target's thread
    // only: from another thread it does nothing and returns 0.
    LParam send(unsigned msg, WParam w = 0, LParam l = 0);

    // Queues a message for dispatch on the target's thread. Any thread.
    bool post(unsigned msg, WParam w = 0, LParam l = 0);
    // Same through the id; false when the target no longer exists.
    static bool post(TargetId target, unsigned msg, WParam w = 0, LParam l = 0);
    static bool exists(TargetId target);

    // Numbered timers. Setting a running number restarts it with the new
    // interval; interval 0 stops it (and returns true). False when the timer
    // could not be started. Intervals past INT_MAX ms are clamped to it.
    bool setTimer(unsigned timerId, unsigned intervalMs);
    // Stops a timer; false when it was not running.
    bool killTimer(unsigned timerId);
    bool timerRunning(unsigned timerId) const;
    // Called with the timer's number each time one fires.
    void setTimerHandler(std::function<void(unsigned timerId)> h);

protected:
    bool event(QEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    LParam dispatch(unsigned msg, WParam w, LParam l);

    const TargetId id_;
    std::unordered_map<unsigned, Handler> handlers_;
    std::unordered_map<unsigned, int> qtTimerByNumber_;
    std::unordered_map<int, unsigned> numberByQtTimer_;
    std::function<void(unsigned)> timerHandler_;
};

}  // namespace platform
