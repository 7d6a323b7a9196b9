// Call activity (one record per heard station, merged on every new record), the hearing graph,
// the heartbeat rate limit on "hb_blocking.db3", and the tests of whether a text names this
// station, everyone or one of this station's groups.
#include "DriftingDateTime.h"
#include "HBBlockingDB.h"
#include "LogBook.h"
#include "UI_Constructor.h"
#include "call_rules.h"

#include <QDir>

// A station already in the map keeps what the new record lacks: an empty grid or an invalid
// acknowledgement or CQ time is filled from the old record, and all other values are taken from
// the new one. A record with grid "JO22" followed by one without a grid still holds "JO22".
void UI_Constructor::logCallActivity(CallDetail cd, bool spot)
{
    // Refusing '>' keeps an unresolved placeholder such as "<....>" from becoming a key of the
    // map.
    if (cd.call.trimmed().isEmpty() || cd.call.contains(QLatin1Char('>')))
        return;
    auto it = m_callActivity.find(cd.call);
    if (it != m_callActivity.end()) {
        CallDetail const &old = it.value();
        if (cd.grid.isEmpty() && !old.grid.isEmpty())
            cd.grid = old.grid;
        if (!cd.ackTimestamp.isValid() && old.ackTimestamp.isValid())
            cd.ackTimestamp = old.ackTimestamp;
        if (!cd.cqTimestamp.isValid() && old.cqTimestamp.isValid())
            cd.cqTimestamp = old.cqTimestamp;
        it.value() = cd;
    } else {
        // Reached only for a call without a record, so later records of the same station raise no
        // notification. Without a log book the station counts as new.
        m_callActivity.insert(cd.call, cd);
        const bool workedBefore = m_logBook && m_logBook->hasWorkedBefore(cd.call, QString());
        tryNotify(workedBefore ? QStringLiteral("call_old") : QStringLiteral("call_new"));
    }
    // Only while spotting is on: nothing else empties the queue, which would grow all day.
    if (spot && m_config->spot_to_reporting_networks())
        m_spotQueue.append(cd);
}

// The two graphs mirror each other: a pair entered in one is entered reversed in the other, and a
// change here must keep both in step.
void UI_Constructor::logHeardGraph(QString from, QString to)
{
    const QString me = m_config->my_callsign();
    m_hearingGraph[me].insert(from);
    m_heardByGraph[from].insert(me);
    // "@ALLCALL" addresses everyone and is no station, so it gets no node; the link between this
    // station and the sender is already stored.
    if (to == QLatin1String("@ALLCALL"))
        return;
    m_hearingGraph[from].insert(to);
    m_heardByGraph[to].insert(from);
}

QString UI_Constructor::hbBlockingPath() const
{
    return QDir::toNativeSeparators(m_config->writeable_data_dir().absoluteFilePath(QStringLiteral("hb_blocking.db3")));
}

// A heartbeat that follows the stored one too soon blacklists the caller and drops the stored
// time; otherwise the present time is stored for the next comparison. If the database cannot be
// opened, this heartbeat is not limited.
void UI_Constructor::processHeartbeatRateLimit(QString const &callsign)
{
    if (!m_config->hb_rate_limit())
        return;
    HBBlockingDB store{hbBlockingPath()};
    if (!store.open()) {
        qCDebug(mainwindow_zel) << "HBBlockingDB failed to open:" << store.error();
        return;
    }
    const QDateTime now = DriftingDateTime::currentDateTimeUtc();
    const QDateTime last = store.getTimestamp(callsign);
    if (qv::rx::heartbeatTooSoon(last, now)) {
        qCDebug(mainwindow_zel) << "HB rate-limit triggered for" << callsign << "- only" << last.secsTo(now)
                                << "s since last HB";
        m_config->addToHbBlacklist(callsign);
        store.deleteTimestamp(callsign);
    } else {
        store.upsertTimestamp(callsign, now);
    }
    store.close();
}

bool UI_Constructor::isMyCallIncluded(QString const &text) const
{
    return qv::rx::isMyCallIncluded(text, m_config->my_callsign());
}

bool UI_Constructor::isAllCallIncluded(QString const &text) const { return qv::rx::isAllCallIncluded(text); }

bool UI_Constructor::isGroupCallIncluded(QString const &text) const
{
    return qv::rx::isGroupCallIncluded(text, m_config->my_groups());
}
