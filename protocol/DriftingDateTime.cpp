/*
 * Supplies the program's time as the system clock plus a drift in milliseconds held by one shared
 * object. The drift is read and written under that object's mutex, and a change is announced by a
 * signal. Tests can replace the system clock underneath, and the drift is still added on top.
 */
#include "DriftingDateTime.h"

#include <QLoggingCategory>

#include <atomic>
#include <memory>

namespace {
Q_LOGGING_CATEGORY(driftLog, "driftingdatetime.zel", QtWarningMsg)

// The test clock; production never sets it, so readers only test the flag.
std::atomic<bool> testClockSet{false};
std::shared_ptr<std::function<qint64()>> testClockHolder;
QMutex testClockMutex;
} // namespace

QPointer<DriftingDateTimeSingleton> DriftingDateTimeSingleton::singleton;

DriftingDateTimeSingleton *DriftingDateTimeSingleton::getSingleton()
{
    // The guarded pointer becomes null when the object is destroyed, so the next call creates a
    // new one.
    if (singleton.isNull())
        singleton = new DriftingDateTimeSingleton;
    return singleton.data();
}

qint64 DriftingDateTimeSingleton::drift() const
{
    QMutexLocker lock(&mutex_);
    return drift_;
}

// Stores the drift without a signal, unlike setDrift().
void DriftingDateTimeSingleton::setDriftInner(qint64 ms)
{
    QMutexLocker lock(&mutex_);
    drift_ = ms;
}

void DriftingDateTimeSingleton::setDrift(qint64 ms)
{
    qint64 old;
    {
        QMutexLocker lock(&mutex_);
        old = drift_;
    }
    {
        QMutexLocker lock(&mutex_);
        drift_ = ms;
    }
    if (ms == old) {
        qCDebug(driftLog) << "Incoming signal without change of drift, still" << ms << "ms";
        return;
    }
    qCDebug(driftLog) << "Changed drift from" << old << "to" << ms << "ms";
    // Emitted with the mutex released: a directly connected slot may call drift(), which takes the
    // same mutex.
    emit driftChanged(ms);
}

// Announces the current drift even if it never changed, so receivers connected by then learn the
// starting value.
void DriftingDateTimeSingleton::onPlumbingCompleted() const { emit driftChanged(drift()); }

namespace DriftingDateTime {

qint64 systemMSecsSinceEpoch()
{
    if (testClockSet.load(std::memory_order_acquire)) {
        QMutexLocker lock(&testClockMutex);
        // Tested again under the lock, as the clock may have been removed since the flag was read.
        // The test function runs with the mutex held, so it must not ask for the time here or
        // replace the clock.
        if (testClockHolder)
            return (*testClockHolder)();
    }
    return QDateTime::currentMSecsSinceEpoch();
}

void setSystemClockForTesting(std::function<qint64()> nowMs)
{
    QMutexLocker lock(&testClockMutex);
    if (nowMs)
        testClockHolder = std::make_shared<std::function<qint64()>>(std::move(nowMs));
    else
        testClockHolder.reset();
    testClockSet.store(bool(testClockHolder), std::memory_order_release);
}

// A system time of 1000000 ms with a drift of -250 gives 999750.
qint64 currentMSecsSinceEpoch() { return systemMSecsSinceEpoch() + DriftingDateTimeSingleton::getSingleton()->drift(); }

QDateTime currentDateTimeUtc() { return QDateTime::fromMSecsSinceEpoch(currentMSecsSinceEpoch(), Qt::UTC); }

QDateTime currentDateTime() { return QDateTime::fromMSecsSinceEpoch(currentMSecsSinceEpoch(), Qt::LocalTime); }

} // namespace DriftingDateTime
