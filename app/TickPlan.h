#pragma once
// The decisions of the GUI tick as plain functions: what the once-a-second step does, when the
// next tick fires, when the minute timer first fires, and the texts of the clock and the
// transmit status label.
#include <QDateTime>
#include <QString>

namespace tick {

struct SecondInputs
{
    qint64 second = 0; // drift-corrected seconds since the epoch
    int period = 15;   // seconds of the current submode's period
    bool transmitting = false;
    bool rxActivityWaiting = false; // received frames wait in the receive queue
    bool activityProcessingRequested = false;
    bool activityDisplayRequested = false;
    bool screenStateSaveRequested = false;
};

struct SecondPlan
{
    bool periodStart = false;     // the first second of a period
    bool early = false;           // first or second second, or frames waiting
    bool tryBandHop = false;      // at a period start
    bool runChain = false;        // the activity chain
    bool processTxQueue = false;  // the prioritised transmit queue
    bool redrawTables = false;    // both activity tables
    bool updateDisplays = false;  // buttons and compose text
    bool saveScreenState = false; // the activity state file
};

// While sending, the chain, the queue and the displays run only at a period start.
SecondPlan planSecond(SecondInputs const &in);

// Milliseconds to the next 100-ms boundary of the drift-corrected clock: 1 to 100.
int nextTickDelay(qint64 correctedMs);

// Milliseconds from now to the nearest whole minute, counted so that adding 60000 lands on a
// minute at least 29 s ahead: -(1000 s + ms) for s <= 30, else 1000 (60 - s) - ms.
qint64 msMinuteError(qint64 correctedMs);

// "yyyy MMM dd hh:mm:ss", then " (+250ms)" / " (-250ms)" for a drift, else a single blank.
QString clockText(QDateTime const &now, qint64 driftMs);

// "Tx: TUNE" while tuning, else "Tx: <text>", cut to its first 40 characters and trimmed.
QString txStatusText(QString const &frameText, bool tuning);

} // namespace tick
