#pragma once
// How the local API reads the values of a request: truth values, whole numbers, texts, and the
// few derived values whose range or width the request handlers must guard. Pure functions.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace api {

// The request's value as a truth value: false for "", "0" and "false" in any letter case; true
// for every other text (so "no" and "off" mean on).
bool switchValue(QString const &value);

// The named param as a signed 32-bit whole number: an integer in range, a whole floating number
// in range, or a text that reads as one. Anything else (absent, out of range, fractional,
// boolean, list, map, null) is no number.
std::optional<qint32> intParam(QVariantMap const &params, QString const &key);
// As intParam, with the default for no number.
qint32 intParam(QVariantMap const &params, QString const &key, qint32 fallback);
// The named param as text; the empty text when absent or not convertible.
QString textParam(QVariantMap const &params, QString const &key);

// RIG.SET_FREQ: "DIAL" counts only as a whole number from 1 to 2,147,483,647 Hz.
std::optional<quint64> dialParam(QVariantMap const &params);

// STATION.SET_HB_INTERVAL: the minutes stored, a negative "INTERVAL" as 0, and the loop period.
qint32 hbIntervalParam(QVariantMap const &params);
qint64 hbIntervalMs(qint32 minutes);

// Dial plus offset, in 64 bits (RIG.GET_FREQ, RX.GET_BAND_ACTIVITY, stored "FREQ").
inline qint64 frequencySum(qint64 dial, qint64 offset) { return dial + offset; }

// The submode identifiers a request may name.
bool isSubmode(qint64 id);
// RX.GET_FREE_OFFSETS: the asked "SPEED" when it names a submode, else the current one.
int freeOffsetsSubmode(QVariantMap const &params, int current);

// INBOX.STORE_MESSAGE: the recipient trimmed and in capitals, as " QUERY" compares it exactly.
QString storedCallsign(QString const &callsign);

// STATION.SET_GROUPS: the groups of a "GROUPS" list (trimmed, beginning with "@"), or the first
// refusal: "Group not allowed: %1" or "Invalid group name: %1". Not a list gives no groups.
struct GroupsParam
{
    QStringList groups;
    QString error; // empty when accepted
};
GroupsParam groupsParam(QVariantMap const &params);

// RX.GET_FREE_OFFSETS: the stretches of [low, high] that no station heard lately occupies, each
// heard station widened by half the asked bandwidth and half its own; 64-bit throughout.
struct HeardStation
{
    qint64 offset;
    qint64 bandwidth; // of the station's own submode
};
struct FreeStretch
{
    qint64 low, high, width;
    bool operator==(FreeStretch const &) const = default;
};
QList<FreeStretch> freeOffsets(QList<HeardStation> const &heard, qint64 bandwidth, qint64 low, qint64 high);

} // namespace api
