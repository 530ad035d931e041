/*
 * Drives a handler from a QTimer whose running state restart() derives from the enabled flag, the
 * interval and the shared hold flag; setEnabled and setInterval store a change and leave starting
 * or stopping to it.
 */
#include "app/core/form_timer.h"

namespace app::core {

bool FormTimer::held_ = false;

void FormTimer::holdAll(bool held)
{
    // Only restart() reads this flag, so a timer already running keeps ticking until its next
    // restart.
    held_ = held;
}

FormTimer::FormTimer(QObject* form, const QString& name, bool enabled, int intervalMs)
    : QObject(form), enabled_(enabled), interval_(intervalMs < 0 ? 0 : intervalMs)
{
    setObjectName(name);
    connect(&timer_, &QTimer::timeout, this, &FormTimer::tick);
    restart();
}

void FormTimer::setEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    restart();
}

void FormTimer::setInterval(int intervalMs)
{
    interval_ = intervalMs < 0 ? 0 : intervalMs;
    restart();
}

void FormTimer::tick()
{
    if (handler_)
        handler_();
}

void FormTimer::restart()
{
    if (enabled_ && interval_ > 0 && !held_)
        timer_.start(interval_);
    else
        timer_.stop();
}

}  // namespace app::core
