#pragma once
// The drift-corrected UTC clock: the computer's clock plus a process-wide drift in ms.
#include "TwoPhaseSignal.h"

#include <QDateTime>
#include <QMutex>
#include <QPointer>

#include <functional>

class DriftingDateTimeSingleton : public TwoPhaseSignal
{
    Q_OBJECT
public:
    static DriftingDateTimeSingleton *getSingleton();

    qint64 drift() const;
    // Stores the drift with no log line and no signal.
    void setDriftInner(qint64 ms);

signals:
    void driftChanged(qint64 new_drift) const;

public slots:
    void setDrift(qint64 ms);
    void onPlumbingCompleted() const override;

private:
    DriftingDateTimeSingleton() = default;

    qint64 drift_ = 0;
    mutable QMutex mutex_;

    static QPointer<DriftingDateTimeSingleton> singleton;
};

namespace DriftingDateTime {
QDateTime currentDateTimeUtc();
qint64 currentMSecsSinceEpoch();
QDateTime currentDateTime();

// The computer's UTC clock without drift, in ms since the epoch (the test clock when set).
qint64 systemMSecsSinceEpoch();

// Test seam: replaces the computer's clock for every reading above (the drift still applies).
// An empty function restores the system clock.
void setSystemClockForTesting(std::function<qint64()> nowMs);
} // namespace DriftingDateTime
