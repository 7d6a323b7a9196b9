// Small helpers for tests that wait on Qt event loops.
#pragma once
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

namespace qvtest {
// Runs the event loop until pred() holds or timeoutMs passes; returns pred(). The deadline is
// only there so that a fault fails instead of hanging: keep it generous, the machine may be
// fully loaded by other tests and builds.
inline bool waitFor(const std::function<bool()> &pred, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Runs the event loop for a while, for checks that something does not happen meanwhile. Such a
// check can only miss a fault on a slow machine, never fail a sound program.
inline void runFor(int ms)
{
    waitFor([] { return false; }, ms);
}
} // namespace qvtest
