// The local API's INBOX requests: the messages that concern a station, newest first, and a
// message held here for later delivery.
#include "ApiValues.h"
#include "DriftingDateTime.h"
#include "Inbox.h"
#include "UI_Constructor.h"
#include "networkRequests.h"

#include <algorithm>

namespace qv::api {

using namespace ::api; // the value conversions

namespace {
// Messages per list of one listing: held for the station, read from it, unread from it.
constexpr int kListLimit = 1000;
} // namespace

bool inboxGetMessages(Request const &r)
{
    QString pattern = textParam(r.params, QStringLiteral("CALLSIGN"));
    if (pattern.isEmpty())
        pattern = QStringLiteral("%"); // a LIKE pattern: every station
    Inbox inbox{r.w.inboxPath()};
    if (!inbox.open())
        return true; // no reply
    QList<Message> messages;
    auto add = [&](QString const &type, Inbox::Field field) {
        for (auto const &entry : inbox.values(type, field, pattern, 0, kListLimit))
            messages.append(entry.second);
    };
    add(QStringLiteral("STORE"), Inbox::Field::To);
    add(QStringLiteral("READ"), Inbox::Field::From);
    add(QStringLiteral("UNREAD"), Inbox::Field::From);
    // Newest first by the stored "UTC" text; equal or incomparable times keep the gathered order.
    std::stable_sort(messages.begin(), messages.end(), [](Message const &a, Message const &b) {
        QVariant const ta = a.params().value(QStringLiteral("UTC"));
        QVariant const tb = b.params().value(QStringLiteral("UTC"));
        return QVariant::compare(ta, tb) == QPartialOrdering::Greater;
    });
    QVariantList list;
    list.reserve(messages.size());
    for (auto const &m : messages)
        list.append(m.toVariantMap());
    r.reply(QStringLiteral("INBOX.MESSAGES"), {}, {{QStringLiteral("MESSAGES"), list}});
    return true;
}

bool inboxStoreMessage(Request const &r)
{
    auto &w = r.w;
    // Trimmed and in capitals: " QUERY" compares the recipient exactly.
    QString const callsign = storedCallsign(textParam(r.params, QStringLiteral("CALLSIGN")));
    if (callsign.isEmpty())
        return true; // no reply
    QString const text = textParam(r.params, QStringLiteral("TEXT"));
    if (text.isEmpty())
        return true;
    if (refuseTooLong(r, text)) // held to be sent when the recipient asks
        return true;
    UI_Constructor::CommandDetail d;
    d.from = w.m_config->my_callsign();
    d.to = callsign;
    d.cmd = QStringLiteral(" MSG ");
    d.text = text;
    d.relayPath = w.m_config->my_callsign();
    d.utcTimestamp = DriftingDateTime::currentDateTimeUtc();
    d.submode = w.m_nSubMode;
    int const id = w.addCommandToStorage(QStringLiteral("STORE"), d);
    r.reply(QStringLiteral("INBOX.MESSAGE"), {}, {{QStringLiteral("ID"), id}});
    return true;
}

} // namespace qv::api
