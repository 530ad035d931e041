#pragma once
// A form's timer with the habits the forms rely on: it ticks
// while it is enabled and its interval is above 0; an interval of 0 stops it
// (and it stays enabled); setting the interval or enabling it again restarts
// the count. The tick runs the handler on the GUI thread.

#include <QObject>
#include <QTimer>

#include <functional>

namespace app::core {

class FormTimer : public QObject {
    Q_OBJECT

public:
    // `enabled` and `intervalMs` are the design-time settings.
    FormTimer(QObject* form, const QString& name, bool enabled, int intervalMs);

    bool enabled() const { return enabled_; }
    int interval() const { return interval_; }
    void setEnabled(bool enabled);
    void setInterval(int intervalMs);
    // True while it would tick: enabled with an interval above 0.
    bool running() const { return timer_.isActive(); }

    void setHandler(std::function<void()> handler) { handler_ = std::move(handler); }
    // Runs the handler as one tick would (tests, and callers that step a
    // timer by hand).
    void tick();

    // While held, no form timer runs by itself: each keeps its enabled state
    // and interval, and only tick() runs its handler. Tests that step the
    // timers of a form by hand hold them before the form is built, so no
    // tick can slip in whenever the event loop runs.
    static void holdAll(bool held);

private:
    void restart();

    QTimer timer_;
    bool enabled_;
    int interval_;
    std::function<void()> handler_;
    static bool held_;
};

}  // namespace app::core
