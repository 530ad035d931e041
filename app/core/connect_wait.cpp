/*
 * Runs nested waits, listing each wait's event loop in one shared vector while it runs. Quitting a
 * loop does not end its wait: the condition is tested again first.
 */
#include "app/core/connect_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <vector>

namespace app::core {

namespace {

// The loops of the running waits, innermost last.
std::vector<QEventLoop*>& runningWaits()
{
    static std::vector<QEventLoop*> loops;
    return loops;
}

}  // namespace

void processEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        const qint64 left = bound.count() - clock.elapsed();
        // A last test, so a change arriving just as the time ran out still counts.
        if (left <= 0)
            return done();
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(static_cast<int>(left));
        runningWaits().push_back(&loop);
        loop.exec();
        // The loop dies at the end of this turn; left listed, wakeWaits() would use a dangling
        // pointer.
        std::erase(runningWaits(), &loop);
    }
    return true;
}

void wakeWaits()
{
    for (QEventLoop* loop : runningWaits())
        loop->quit();
}

}  // namespace app::core
