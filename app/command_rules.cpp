/*
 * Turns directed and relayed message text into callsign paths and commands, and composes the
 * answers and log lines that go with them. The path side starts from sender, relay path and text:
 * answeredPath falls back on relayPathCallsigns, blockedByBlacklist judges such a list, and
 * heldMessageAnswer and waitingAnswer begin with an answer path like the one requester gives.
 * heardDirectedText strips a repeated head and leaves the layout to directedText, while
 * hearingAnswer and queryCallLine both skip old records through aged. Nothing is kept between
 * calls here except two patterns built on first use.
 */
#include "command_rules.h"

#include "Radio.h"
#include "Varicode.h"
#include "text_helpers.h"

#include <QRegularExpression>

#include <algorithm>

namespace qv::cmd {

namespace {
// A callsign as relays name it: optional prefix and "/", a base of one or two letters or digits,
// a digit and up to three letters, optional "/" and suffix.
#define QV_RELAY_CALLSIGN                                                                                              \
    R"((?<callsign>\b(?<prefix>[A-Z0-9]{1,4}\/)?(?<base>([0-9A-Z])?([0-9A-Z])([0-9])([A-Z])?([A-Z])?([A-Z])?))"        \
    R"((?<suffix>\/[A-Z0-9]{1,4})?)"

QRegularExpression const &relayMarkerRe()
{
    // The shared callsign pattern leaves its outer group open; it is closed here just before the
    // word boundary. That boundary consumes nothing, so the blank after one callsign can still be
    // the blank in front of the next marker.
    static QRegularExpression const re{QStringLiteral(R"(\s([*]DE[*]|VIA)\s)" QV_RELAY_CALLSIGN R"()\b)")};
    return re;
}

QRegularExpression const &relayStartRe()
{
    // Here the callsign group closes after the type character and so contains it. The boundary
    // wants a word character next: "K2DEF HELLO" matches, "K2DEF *DE* K1ABC" does not.
    static QRegularExpression const re{QStringLiteral(R"(^)" QV_RELAY_CALLSIGN R"((?<type>[> ]))\b)")};
    return re;
}
#undef QV_RELAY_CALLSIGN

bool listed(QSet<QString> const &list, QString const &callsign)
{
    // The callsign is reduced to its base but the list entries are not: an entry K1ABC also covers
    // K1ABC/P, not the other way round.
    return list.contains(callsign) || list.contains(Radio::base_callsign(callsign));
}
} // namespace

QStringList relayPathCallsigns(QString const &sender, QString const &text)
{
    // Prepending reverses the order found: with sender W3XYZ, "HI *DE* K1ABC *DE* K2DEF" gives
    // W3XYZ, K2DEF, K1ABC. The sender must be added last to stand first.
    QStringList calls;
    auto it = relayMarkerRe().globalMatch(text);
    while (it.hasNext())
        calls.prepend(it.next().captured(QStringLiteral("callsign")));
    calls.prepend(sender);
    return calls;
}

QStringList splitBlanks(QString const &text)
{
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char(' '));
}

Requester requester(QString const &sender, QString const &relayPath)
{
    if (!relayPath.contains(QLatin1Char('>')))
        return {sender, sender};
    return {relayPath.split(QLatin1Char('>')).constLast(), relayPath};
}

QStringList answeredPath(QString const &sender, QString const &relayPath, QString const &text)
{
    if (!relayPath.isEmpty())
        return relayPath.split(QLatin1Char('>'));
    return relayPathCallsigns(sender, text);
}

bool blockedByBlacklist(QSet<QString> const &blacklist, QStringList const &path)
{
    if (blacklist.isEmpty())
        return false;
    return std::any_of(path.cbegin(), path.cend(), [&](QString const &call) { return listed(blacklist, call); });
}

bool allowedByWhitelist(QSet<QString> const &whitelist, QString const &sender)
{
    return whitelist.isEmpty() || listed(whitelist, sender);
}

std::optional<QString> relayPassOn(QString const &text, QString const &sender)
{
    auto const match = relayStartRe().match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QString relayed = text;
    // One character replaces one, so the matched position holds in the copy: "K2DEF HELLO" from
    // K1ABC becomes "K2DEF>HELLO *DE* K1ABC".
    if (match.captured(QStringLiteral("type")) != QLatin1String(">"))
        relayed.replace(match.capturedStart(QStringLiteral("type")), 1, QLatin1Char('>'));
    // Both values go into a single arg call, so a "%2" inside the message text is not taken for a
    // place to fill.
    return QStringLiteral("%1 *DE* %2").arg(relayed, sender);
}

RelayedCommand relayedCommand(QString const &text)
{
    RelayedCommand out;
    QStringList parts = splitBlanks(text);
    if (parts.isEmpty())
        return out;
    out.command = parts.constFirst();
    if (!Varicode::isCommandAllowed(out.command)) {
        // Command names may carry a leading blank, so that form is tried second. If it fits, the
        // word leaves the parts; if not, "HELLO THERE" gives the command " HELLO" and keeps both
        // words in the text.
        out.command.prepend(QLatin1Char(' '));
        if (Varicode::isCommandAllowed(out.command))
            parts.removeFirst();
    }
    if (!parts.isEmpty()) {
        QString const next = parts.constFirst();
        if (out.command == QLatin1String(" MSG")) {
            if (next == QLatin1String("TO:")) {
                out.command = QStringLiteral(" MSG TO:");
                parts.removeFirst();
            } else if (next.startsWith(QLatin1String("TO:"))) {
                out.command = QStringLiteral(" MSG TO:");
                // "MSG TO:K1ABC HI" ends up like "MSG TO: K1ABC HI": cutting the three characters
                // of "TO:" leaves the text "K1ABC HI".
                parts.first() = next.mid(3);
            }
        } else if (out.command == QLatin1String(" QUERY")) {
            if (next == QLatin1String("MSGS") || next == QLatin1String("MSGS?")) {
                out.command = QStringLiteral(" QUERY MSGS");
                parts.removeFirst();
            } else if (next == QLatin1String("CALL")) {
                out.command = QStringLiteral(" QUERY CALL");
                parts.removeFirst();
            }
        }
    }
    // Not the same as a non-empty text: one trailing blank after the command leaves a single empty
    // part, so this is true while the text is empty.
    out.hasParts = !parts.isEmpty();
    out.text = parts.join(QLatin1Char(' '));
    return out;
}

QString directedText(QString const &recipient, QString const &command, QString const &extra, QString const &text,
                     int bits, QString const &eot)
{
    // No blank is added between these two, since a command such as " MSG" brings its own.
    QStringList words{recipient + command};
    if (!extra.isEmpty())
        words << extra;
    if (!text.isEmpty())
        words << text;
    QString out = words.join(QLatin1Char(' '));
    if (bits & 2)
        out = QStringLiteral("%1 %2 ").arg(Varicode::rstrip(out), eot);
    return out;
}

QString heardDirectedText(QString const &sender, QString const &recipient, QString const &command, QString const &grid,
                          QString const &extra, QString const &text, int bits, QString const &eot)
{
    QString rest = text;
    QString const head = QStringLiteral("%1: %2%3").arg(sender, recipient, command);
    // The size test comes first so that at() stays in range, and the blank test keeps the head
    // from matching half a word. "K1ABC: @ALLCALL CQ DX FN42" with the command " CQ" leaves "DX
    // FN42".
    if (rest.startsWith(head) && (rest.size() == head.size() || rest.at(head.size()).isSpace()))
        rest = rest.mid(head.size()).trimmed();
    bool const bareHeartbeat = command == QLatin1String(" HEARTBEAT") && extra.isEmpty() && rest.isEmpty();
    return directedText(recipient, command, bareHeartbeat ? grid : extra, rest, bits, eot);
}

QString heartbeatNote(int next, int unread)
{
    if (next == -1)
        return {};
    // The count leaves out the message already named: next 7 with unread 3 gives "+2".
    if (unread >= 2)
        return QStringLiteral("MSG ID %1 +%2)").arg(next).arg(unread - 1); // the ")" is what peers expect
    return QStringLiteral("MSG ID %1").arg(next);
}

QString heldMessageAnswer(QString const &answerPath, QString const &text, QString const &from, int next, int waiting)
{
    if (next == -1)
        return QStringLiteral("%1 MSG %2 FROM %3").arg(answerPath, text, from);
    if (waiting < 3)
        return QStringLiteral("%1 MSG %2 FROM %3 NEXT MSG ID %4").arg(answerPath, text, from, QString::number(next));
    // Two are taken off, against one in waitingAnswer, because this answer carries a message and
    // names another: waiting 4 gives "+2".
    return QStringLiteral("%1 MSG %2 FROM %3 NEXT MSG ID %4 +%5")
        .arg(answerPath, text, from, QString::number(next), QString::number(waiting - 2));
}

QString waitingAnswer(QString const &answerPath, int next, int waiting, bool isAllCall)
{
    if (next != -1) {
        if (waiting >= 2)
            return QStringLiteral("%1 YES MSG ID %2 +%3")
                .arg(answerPath, QString::number(next), QString::number(waiting - 1));
        return QStringLiteral("%1 YES MSG ID %2").arg(answerPath, QString::number(next));
    }
    if (isAllCall)
        return {};
    return QStringLiteral("%1 NO").arg(answerPath);
}

bool aged(QDateTime const &utc, QDateTime const &now, int agingMinutes)
{
    // Whole minutes count: with a limit of 5, 299 seconds is still fresh and 300 is aged. A time
    // later than now gives a negative age and stays fresh.
    return agingMinutes != 0 && utc.secsTo(now) / 60 >= agingMinutes;
}

QString hearingAnswer(QString const &sender, QList<Heard> const &heard, QDateTime const &now, int agingMinutes)
{
    QList<Heard> sorted = heard;
    // A stable sort keeps records of equal time in their incoming callsign order.
    std::stable_sort(sorted.begin(), sorted.end(), [](Heard const &a, Heard const &b) { return a.utc > b.utc; });
    QStringList words{QStringLiteral("%1 HEARING").arg(sender)};
    int taken = 0;
    for (auto const &h : sorted) {
        if (taken >= 4)
            break;
        // Skipped records use up none of the four places. If none is left, the answer is just the
        // sender and "HEARING".
        if (h.key == sender || aged(h.utc, now, agingMinutes))
            continue;
        words << h.call;
        ++taken;
    }
    return words.join(QLatin1Char(' '));
}

QString queryCallLine(QString const &target, QList<Heard> const &heard, QDateTime const &now, int agingMinutes)
{
    for (auto const &h : heard) {
        if (aged(h.utc, now, agingMinutes))
            continue;
        if (h.call == target || Radio::base_callsign(h.call) == target)
            return QStringLiteral("%1 (%2)").arg(Varicode::formatSNR(h.snr), ::since(h.utc)).trimmed();
    }
    return {};
}

} // namespace qv::cmd
