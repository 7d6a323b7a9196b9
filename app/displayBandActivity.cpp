// The band activity table, and the recent and directed offset marks.
#include "DriftingDateTime.h"
#include "TransmitDecisions.h"
#include "UI_Constructor.h"

void UI_Constructor::displayActivity(bool)
{
    displayBandActivity();
    displayCallActivity();
}

// Stand-in until the table is built: counts the redraws.
void UI_Constructor::displayBandActivity() { ++m_standIns.bandRedraws; }

bool UI_Constructor::isDirectedOffset(int, bool *pIsAllCall)
{
    if (pIsAllCall)
        *pIsAllCall = false;
    return false;
}

void UI_Constructor::markOffsetDirected(int, bool) {}

// Stand-in until the offset marks are built: records the offset.
void UI_Constructor::clearOffsetDirected(int offset) { m_standIns.clearedDirectedOffsets.append(offset); }

void UI_Constructor::markOffsetRecent(int) {}

bool UI_Constructor::isRecentOffset(int, int) { return false; }

bool UI_Constructor::isFreqOffsetFree(int offset, int bandwidth)
{
    QList<qv::tx::HeardOffset> heard;
    for (auto it = m_bandActivity.constBegin(); it != m_bandActivity.constEnd(); ++it)
        if (!it.value().isEmpty())
            heard.append({it.key(), it.value().last().utcTimestamp});
    return qv::tx::isFreqOffsetFree(offset, bandwidth, m_freq, heard, DriftingDateTime::currentDateTimeUtc());
}

int UI_Constructor::findFreeFreqOffset(int low, int high, int bandwidth)
{
    return qv::tx::findFreeFreqOffset(
        low, high, bandwidth, [this, bandwidth](int offset) { return isFreqOffsetFree(offset, bandwidth); },
        qv::tx::offsetRandom());
}
