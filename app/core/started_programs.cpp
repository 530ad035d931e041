/*
 * Keeps one reaper per owner name and a single timer that polls them. watchStartedPrograms stores
 * a reaper and starts the timer; each tick calls reapEndedPrograms and stops the timer once it
 * reports nothing running. The shared map and timer have no lock, so calls belong on the GUI
 * thread.
 */
#include "app/core/started_programs.h"

#include "platform/process/child_process.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <map>
#include <string>

namespace app::core {

namespace {

constexpr int kReapIntervalMs = 500;

std::map<std::string, ProgramReaper>& reapers()
{
    static std::map<std::string, ProgramReaper> all;
    return all;
}

// The timer belongs to the application object, so it goes before the
// event loop does.
QPointer<QTimer>& reapTimer()
{
    static QPointer<QTimer> timer;
    return timer;
}

}  // namespace

void watchStartedPrograms(const char* owner, ProgramReaper reap)
{
    reapers()[owner] = std::move(reap);
    QPointer<QTimer>& timer = reapTimer();
    if (!timer) {
        QCoreApplication* application = QCoreApplication::instance();
        // The reaper is already stored; a later call can still create the timer.
        if (!application)
            return;
        timer = new QTimer(application);
        timer->setInterval(kReapIntervalMs);
        QObject::connect(timer, &QTimer::timeout, [] {
            if (!reapEndedPrograms())
                reapTimer()->stop();
        });
    }
    if (!timer->isActive())
        timer->start();
}

bool reapEndedPrograms()
{
    int running = 0;
    // Sums the counts instead of stopping at the first running program, so that no owner is
    // skipped.
    for (const auto& [owner, reap] : reapers())
        running += reap();
    running += platform::ChildProcess::reapDetached();
    return running > 0;
}

}  // namespace app::core
