// Stored messages of the inbox as the directed-command handler uses them: each call opens the
// inbox file for its one request and closes it again.
#include "DriftingDateTime.h"
#include "Inbox.h"
#include "UI_Constructor.h"
#include "command_rules.h"

#include <algorithm>

namespace {

// Callsigns reach the store as LIKE patterns; one holding a wildcard (never a real callsign or
// group) would match other stations' messages, so it matches nothing here.
bool isWildcard(QString const &callsign)
{
    return callsign.contains(QLatin1Char('%')) || callsign.contains(QLatin1Char('_')) ||
           callsign.contains(QLatin1Char('\\'));
}

// The parameters of a stored message, from a command record.
QVariantMap storedParams(UI_Constructor::CommandDetail const &c)
{
    QVariantMap params{
        {QStringLiteral("UTC"), c.utcTimestamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
        {QStringLiteral("TO"), c.to},
        {QStringLiteral("FROM"), c.from},
        {QStringLiteral("PATH"), c.relayPath},
        {QStringLiteral("TDRIFT"), c.tdrift},
        // 64 bits: a dial above 2.147 GHz plus its offset must not wrap.
        {QStringLiteral("FREQ"), qint64(c.dial) + qint64(c.offset)},
        {QStringLiteral("DIAL"), c.dial},
        {QStringLiteral("OFFSET"), c.offset},
        {QStringLiteral("CMD"), c.cmd},
        {QStringLiteral("SNR"), c.snr},
        {QStringLiteral("SUBMODE"), c.submode},
    };
    if (!c.grid.isEmpty())
        params.insert(QStringLiteral("GRID"), c.grid);
    if (!c.extra.isEmpty())
        params.insert(QStringLiteral("EXTRA"), c.extra);
    if (!c.text.isEmpty())
        params.insert(QStringLiteral("TEXT"), c.text);
    return params;
}

// The id of the first of at most ten held messages for the pattern whose text is not blank.
int firstHeldWithText(Inbox &inbox, QString const &callsign)
{
    for (auto const &[id, message] : inbox.values(QStringLiteral("STORE"), Inbox::Field::To, callsign, 0, 10)) {
        if (!message.params().value(QStringLiteral("TEXT")).toString().trimmed().isEmpty())
            return id;
    }
    return -1;
}

// Opens the inbox for one request; a file that does not open is worth a warning.
bool opened(Inbox &inbox)
{
    if (inbox.open())
        return true;
    qCWarning(mainwindow_zel) << "inbox did not open:" << inbox.error();
    return false;
}

} // namespace

// A failed write of the inbox: a warning with the store's error and a notice in the receive text.
static void reportInboxFailure(UI_Constructor &w, QString const &what, QString const &error)
{
    qCWarning(mainwindow_zel) << what << error;
    w.writeNoticeTextToUI(
        DriftingDateTime::currentDateTimeUtc(),
        QObject::tr("Inbox error: %1 (%2)").arg(what, error.isEmpty() ? QObject::tr("unknown") : error));
}

int UI_Constructor::addCommandToStorage(QString type, CommandDetail command)
{
    Inbox inbox(inboxPath());
    if (!inbox.open()) {
        reportInboxFailure(*this, tr("the message from %1 could not be stored").arg(command.from), inbox.error());
        return -1;
    }
    int const id = inbox.append(Message(type, QString(), storedParams(command)));
    if (id <= 0) {
        reportInboxFailure(*this, tr("the message from %1 could not be stored").arg(command.from), inbox.error());
        return id < 0 ? id : -1;
    }
    emit messageAdded(id);
    return id;
}

int UI_Constructor::addCommandToMyInbox(CommandDetail command)
{
    int const id = addCommandToStorage(QStringLiteral("UNREAD"), std::move(command));
    // Counted from the store itself; the message panel's reload on messageAdded recounts when
    // the panel exists, so only a window without one counts here.
    if (id > 0 && !m_messagePanel)
        refreshInboxCounts();
    return id;
}

bool UI_Constructor::hasMessageHistory(QString const &callsign)
{
    if (isWildcard(callsign))
        return false;
    Inbox inbox(inboxPath());
    if (!opened(inbox))
        return false;
    // Held for the station, or received from it, unread or read: the first count found ends it.
    return inbox.count(QStringLiteral("STORE"), Inbox::Field::To, callsign) > 0 ||
           inbox.count(QStringLiteral("UNREAD"), Inbox::Field::From, callsign) > 0 ||
           inbox.count(QStringLiteral("READ"), Inbox::Field::From, callsign) > 0;
}

int UI_Constructor::getNextMessageIdForCallsign(QString const &callsign)
{
    if (isWildcard(callsign))
        return -1;
    Inbox inbox(inboxPath());
    if (!opened(inbox))
        return -1;
    int const id = firstHeldWithText(inbox, callsign);
    return id != -1 ? id : firstHeldWithText(inbox, Radio::base_callsign(callsign));
}

int UI_Constructor::getLookaheadMessageIdForCallsign(QString const &callsign, int afterId)
{
    if (isWildcard(callsign))
        return -1;
    Inbox inbox(inboxPath());
    if (!opened(inbox))
        return -1;
    int const id = inbox.getLookaheadMessageIdForCallsign(callsign, afterId);
    return id != -1 ? id : inbox.getLookaheadMessageIdForCallsign(Radio::base_callsign(callsign), afterId);
}

int UI_Constructor::getNextGroupMessageIdForCallsign(QString const &group, QString const &callsign)
{
    if (isWildcard(group) || isWildcard(callsign))
        return -1;
    Inbox inbox(inboxPath());
    if (!opened(inbox))
        return -1;
    return inbox.getNextGroupMessageIdForCallsign(group, callsign);
}

int UI_Constructor::getLookaheadGroupMessageIdForCallsign(QString const &group, QString const &callsign, int afterId)
{
    if (isWildcard(group) || isWildcard(callsign))
        return -1;
    Inbox inbox(inboxPath());
    if (!opened(inbox))
        return -1;
    int const id = inbox.getLookaheadGroupMessageIdForCallsign(group, callsign, afterId);
    return id != -1 ? id : inbox.getLookaheadGroupMessageIdForCallsign(group, Radio::base_callsign(callsign), afterId);
}

int UI_Constructor::countUnreadForCallsign(QString const &callsign)
{
    if (isWildcard(callsign))
        return 0;
    Inbox inbox(inboxPath());
    if (!opened(inbox))
        return 0;
    return std::max(0, inbox.countUnreadForCallsign(callsign));
}

int UI_Constructor::countGroupUnreadForCallsign(QString const &group, QString const &callsign)
{
    if (isWildcard(group) || isWildcard(callsign))
        return 0;
    Inbox inbox(inboxPath());
    if (!opened(inbox))
        return 0;
    return std::max(0, inbox.countGroupUnreadForCallsign(group, callsign));
}

bool UI_Constructor::markMsgDelivered(int id, Message const &message)
{
    Inbox inbox(inboxPath());
    Message delivered = message;
    delivered.setType(QStringLiteral("DELIVERED"));
    if (inbox.open() && inbox.set(id, delivered))
        return true;
    reportInboxFailure(*this, tr("message %1 could not be marked delivered").arg(id), inbox.error());
    return false;
}

bool UI_Constructor::markGroupMsgDeliveredForCallsign(int id, QString const &callsign)
{
    Inbox inbox(inboxPath());
    if (inbox.open() && inbox.markGroupMsgDeliveredForCallsign(id, callsign))
        return true;
    reportInboxFailure(*this,
                       tr("group message %1 could not be marked delivered for %2").arg(QString::number(id), callsign),
                       inbox.error());
    return false;
}

QStringList UI_Constructor::parseRelayPathCallsigns(QString const &from, QString const &text)
{
    return qv::cmd::relayPathCallsigns(from, text);
}

QString UI_Constructor::inboxPath() const
{
    return QDir::toNativeSeparators(m_config->writeable_data_dir().absoluteFilePath(QStringLiteral("inbox.db3")));
}
