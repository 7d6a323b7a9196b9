// Call activity, the heard-station graph and the heartbeat rate limit.
#include "UI_Constructor.h"

// Adds the station or updates its record; an update keeps the stored grid, acknowledgement and CQ
// times when the new record has none.
void UI_Constructor::logCallActivity(CallDetail cd, bool spot)
{
    if (cd.call.trimmed().isEmpty() || cd.call.contains(QLatin1Char('>')))
        return;
    auto it = m_callActivity.find(cd.call);
    if (it != m_callActivity.end()) {
        if (cd.grid.isEmpty())
            cd.grid = it->grid;
        if (!cd.ackTimestamp.isValid())
            cd.ackTimestamp = it->ackTimestamp;
        if (!cd.cqTimestamp.isValid())
            cd.cqTimestamp = it->cqTimestamp;
        *it = cd;
    } else {
        m_callActivity.insert(cd.call, cd);
    }
    if (spot)
        m_spotQueue.append(cd);
}

void UI_Constructor::logHeardGraph(QString, QString) {}

void UI_Constructor::processHeartbeatRateLimit(QString const &) {}

QString UI_Constructor::hbBlockingPath() const
{
    return QDir::toNativeSeparators(m_config->writeable_data_dir().absoluteFilePath(QStringLiteral("hb_blocking.db3")));
}

bool UI_Constructor::isMyCallIncluded(QString const &) const { return false; }

bool UI_Constructor::isAllCallIncluded(QString const &text) const
{
    return text.contains(QLatin1String("@ALLCALL")) || text.contains(QLatin1String("@HB"));
}

bool UI_Constructor::isGroupCallIncluded(QString const &text) const { return m_config->my_groups().contains(text); }
