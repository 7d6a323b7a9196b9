/*
 * Passes an inbound message through a chain of checks, each ending the handling with a plain
 * return, and hands what is left to the transmit callback as one line of text. The id is split off
 * the text first, because the acknowledgement and duplicate checks depend on that. An id is
 * remembered only after the transmit callback accepted the text, so a refused message can be tried
 * again at once. The table of recent relays is the one state that changes between calls.
 */
#include "AprsInboundRelay.h"

#include "DriftingDateTime.h"
#include "Radio.h"

#include <QDebug>
#include <QLoggingCategory>

namespace {
QLoggingCategory const &mainwindow_zel()
{
    static QLoggingCategory const category{"mainwindow.zel", QtWarningMsg};
    return category;
}

constexpr qint64 dedupeWindowSecs = 120;

// True for an empty text too, so callers check the length themselves.
bool lettersAndDigits(QStringView text)
{
    for (QChar c : text)
        if (!c.isLetterOrNumber())
            return false;
    return true;
}

// Needs at least one letter or digit after the prefix: "ack12" and "ACK7" match, "ack" alone and
// "ack 12" do not.
bool isAcknowledgement(QString const &message)
{
    QString const t = message.trimmed();
    return t.size() >= 4 && t.left(3).compare(QLatin1String("ack"), Qt::CaseInsensitive) == 0 &&
           lettersAndDigits(QStringView{t}.mid(3));
}
} // namespace

QString extractMessageId(QString &message)
{
    QString const t = message.trimmed();
    // The last brace counts: "Hello{12}" gives the id "12" and the text "Hello", while "Hi {a b}"
    // fails the letters-and-digits test and stays whole.
    qsizetype const brace = t.lastIndexOf(QLatin1Char('{'));
    if (brace < 0)
        return {};
    QString id = t.mid(brace + 1);
    if (id.endsWith(QLatin1Char('}')))
        id.chop(1);
    if (id.isEmpty() || !lettersAndDigits(id))
        return {};
    message = t.left(brace).trimmed();
    return id;
}

AprsInboundRelay::AprsInboundRelay(AprsRelaySettings const *settings_, CallLookup callLookup_, Notice notice_,
                                   Transmit transmit_, AprsAck aprsAck_, QObject *parent)
    : QObject{parent}, settings{settings_}, callLookup{std::move(callLookup_)}, notice{std::move(notice_)},
      transmit{std::move(transmit_)}, aprsAck{std::move(aprsAck_)}
{}

void AprsInboundRelay::onMessageReceived(QString from, QString to, QString message, QString messageId)
{
    qCDebug(mainwindow_zel) << "APRS Message Received from" << from << "to" << to << ":" << message << "id"
                            << messageId;
    qDebug() << "DEBUG: APRS Message Received from" << from << "to" << to << ":" << message << "id" << messageId;

    if (!settings || !settings->spot_to_aprs_relay()) {
        qDebug() << "DEBUG: APRS relay disabled";
        return;
    }
    QSet<QString> const blacklist = settings->spot_blacklist();
    // An entry for the base callsign also blocks the forms that reduce to it.
    if (blacklist.contains(to) || blacklist.contains(Radio::base_callsign(to))) {
        qDebug() << "DEBUG: Destination in spot blacklist:" << to;
        return;
    }
    CallActivityInfo const heard = callLookup ? callLookup(to) : CallActivityInfo{};
    if (!heard.found) {
        qDebug() << "DEBUG: Destination not in heard list:" << to;
        return;
    }
    QDateTime const now = DriftingDateTime::currentDateTimeUtc();
    int const aging = settings->callsign_aging();
    // With an aging of 30 the limit is 1800 s: a station heard 1800 s ago passes, one heard 1801 s
    // ago does not. Widening before the multiplication keeps a large setting from overflowing int.
    if (aging > 0 && heard.lastHeard.secsTo(now) > qint64(aging) * 60) {
        qDebug() << "DEBUG: Destination aged out:" << to;
        return;
    }

    if (!messageId.isEmpty()) {
        extractMessageId(message); // a second trailing id goes too; the client's one counts
    } else {
        messageId = extractMessageId(message);
        if (!messageId.isEmpty())
            qDebug() << "DEBUG: APRS Message ID recovered" << messageId;
    }
    qDebug() << "DEBUG: APRS Message after checksum strip:" << message;

    // Must follow the split, since a trailing "{5" would fail the letters-and-digits test.
    // Returning here means an acknowledgement is neither transmitted nor acknowledged in turn.
    if (isAcknowledgement(message))
        return;

    // Stays empty for a message without an id, which is then neither compared, remembered nor
    // acknowledged.
    QString key;
    if (!messageId.isEmpty()) {
        key = QStringLiteral("%1|%2|%3").arg(from, to, messageId).toUpper();
        for (auto it = recentRelays.begin(); it != recentRelays.end();) {
            if (it.value() < now.addSecs(-dedupeWindowSecs))
                it = recentRelays.erase(it);
            else
                ++it;
        }
        if (recentRelays.contains(key)) {
            // A repeat suggests the sender missed the acknowledgement, so it is given again
            // without a second transmission. The stored time is not renewed: a repeat after 100 s
            // is skipped, one after 130 s goes out again.
            if (aprsAck)
                aprsAck(to, from, messageId);
            qCDebug(mainwindow_zel) << "APRS relay dedupe skip" << from << to << messageId;
            return;
        }
    }

    // Acknowledged in the addressee's name only once it is queued for the air: a message the
    // queue refuses stays with its sender, who tries again.
    QString const onAir = QStringLiteral("@APRSIS MSG to:%1 %2 DE %3").arg(to, message, from);
    if (!transmit || !transmit(onAir)) {
        qCWarning(mainwindow_zel) << "APRS message from" << from << "to" << to
                                  << "not queued for the air, not acknowledged";
        return;
    }
    if (!key.isEmpty()) {
        recentRelays.insert(key, now);
        if (aprsAck)
            aprsAck(to, from, messageId);
    }
    qCDebug(mainwindow_zel) << "Relaying APRS message from" << from << "to" << to << ":" << message;
    if (notice)
        notice(now, QStringLiteral("APRS-IS Relay: %1 -> %2: %3").arg(from, to, message));
}
