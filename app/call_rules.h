#pragma once
// The rules of call activity that need no window: the heartbeat rate limit and the tests of
// whether a text names this station, everyone or one of this station's groups.
#include <QDateTime>
#include <QSet>
#include <QString>

namespace qv::rx {

// Heartbeats from one station less than 55 minutes apart put it on the heartbeat blacklist.
inline constexpr qint64 kHeartbeatMinimumSeconds = 3300;

// Whether a heartbeat at `now` comes too soon after the stored `last` one (an entry in the
// future counts as too soon).
bool heartbeatTooSoon(QDateTime const &last, QDateTime const &now);

// `text` names this station: it contains the base callsign and its callsigns include the base
// or the full callsign.
bool isMyCallIncluded(QString const &text, QString const &myCallsign);
// `text` contains "@ALLCALL" or "@HB".
bool isAllCallIncluded(QString const &text);
// `text` is exactly one of this station's groups.
bool isGroupCallIncluded(QString const &text, QSet<QString> const &myGroups);

} // namespace qv::rx
