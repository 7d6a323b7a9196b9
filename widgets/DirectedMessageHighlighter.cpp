// Directed-message parser, command table, tool-tip texts and the pill highlighter.
#include "DirectedMessageHighlighter.h"

#include "TransmitTextEdit.h"
#include "Varicode.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>

// Converts one QChar at a time so that the result has exactly the length of the input.
// QString::toUpper may lengthen a text, for instance by turning "ß" into "SS", and token positions
// found in the upper-case copy would then no longer fit the original line.
QString composeUpper(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < text.size(); ++i)
        d[i] = text[i].toUpper();
    return out;
}

namespace DirectedMessageParser {

namespace {

// Checks the character set only, over the whole text; isCallsignTarget adds the real callsign
// test. Lower case fails, so callers pass text that went through composeUpper.
QRegularExpression const &callsignRe()
{
    static QRegularExpression const re(QRegularExpression::anchoredPattern(QStringLiteral("[@]?[A-Z0-9/]+")));
    return re;
}

// Anchored at the start only and needs at least one ">" hop, so text after the chain is left
// alone: "K1ABC > W9XYZ HELLO" captures "K1ABC > W9XYZ". Groups are captured too and are refused
// later by validateRelayChain.
QRegularExpression const &relayChainRe()
{
    static QRegularExpression const re(QStringLiteral("^([@]?[A-Z0-9/]+)(\\s*>\\s*[@]?[A-Z0-9/]+)+"));
    return re;
}

// The same chain without its first callsign: it has to begin with ">", possibly after blanks.
QRegularExpression const &partialRelayRe()
{
    static QRegularExpression const re(QStringLiteral("^(\\s*>\\s*[@]?[A-Z0-9/]+)+"));
    return re;
}

// The shape asked of a hop that follows another: one or two letters or digits, a digit, then up to
// three letters, with an optional prefix and suffix of one to four characters set off by "/".
// K1ABC fits as K, 1, ABC, with the optional first character left out.
QRegularExpression const &runtimeRelayFollowHopStandaloneRe()
{
    static QRegularExpression const re(QRegularExpression::anchoredPattern(
        QStringLiteral("^\\b(?<prefix>[A-Z0-9]{1,4}\\/)?(?<base>([0-9A-Z])?([0-9A-Z])([0-9])([A-Z])?([A-Z])?([A-Z])?)"
                       "(?<suffix>\\/[A-Z0-9]{1,4})?\\b$")));
    return re;
}

QRegularExpression const &messageIdRe()
{
    static QRegularExpression const re(QRegularExpression::anchoredPattern(QStringLiteral("^[0-9]+$")));
    return re;
}

// Accepts 4, 6, 8, 10 or 12 characters, since each further pair is optional but needs the one
// before it. FN42 and FN42AB pass; FN4 and FN42A don't.
QRegularExpression const &gridTokenRe()
{
    static QRegularExpression const re(QRegularExpression::anchoredPattern(
        QStringLiteral("^[A-R]{2}[0-9]{2}(?:[A-X]{2}(?:[0-9]{2}(?:[A-X]{2}(?:[0-9]{2})?)?)?)?$")));
    return re;
}

// hasMatch is also true for a hit inside a longer text, so the pattern itself must be anchored at
// both ends. relayChainRe and partialRelayRe are not and must not be used here.
bool fullMatch(QRegularExpression const &re, QStringView text) { return re.match(text).hasMatch(); }

bool isCallsign(QString const &text) { return Varicode::isValidCallsign(text, nullptr); }

// A plain callsign target: no group, the whole text is callsign characters and the codec can carry it.
bool isCallsignTarget(QString const &text)
{
    return !text.startsWith(QLatin1Char('@')) && fullMatch(callsignRe(), text) && isCallsign(text);
}

} // namespace

std::optional<QString> parseCallsignArg(QStringView token)
{
    if (token.isEmpty())
        return std::nullopt;
    const QString text = token.toString();
    if (!isCallsign(text))
        return std::nullopt;
    return text;
}

// Drops one trailing "?" before the check, so "K1ABC?" yields the argument K1ABC. A lone "?"
// becomes empty and is refused by parseCallsignArg. matchCommandAt still counts the "?" in the
// length of the match.
std::optional<QString> parseQueryCallArg(QStringView token)
{
    if (token.endsWith(QLatin1Char('?')))
        token.chop(1);
    return parseCallsignArg(token);
}

std::optional<QString> parseMessageIdArg(QStringView token)
{
    if (token.isEmpty() || !fullMatch(messageIdRe(), token))
        return std::nullopt;
    // The pattern sets no upper limit on the digits, so toInt is used as a range check: 2147483647
    // passes, 2147483648 doesn't. The number itself is dropped and the text is returned as typed,
    // leading zeros included.
    bool ok = false;
    (void)token.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return token.toString();
}

std::optional<QString> parseGridArg(QStringView token)
{
    if (token.isEmpty() || !fullMatch(gridTokenRe(), token))
        return std::nullopt;
    return token.toString();
}

// clang-format off
std::array<PillCommandDef, 42> const s_commandDefs{{
    {"AGN?",          "Request: Please repeat",                                      false, false, nullptr,           nullptr},
    {"QSL?",          "Query: Did you receive?",                                     false, false, nullptr,           nullptr},
    {"HW CPY?",       "Query: How do you copy me?",                                  false, false, nullptr,           nullptr},
    {"SNR?",          "Query: Request signal report",                                false, false, nullptr,           nullptr},
    {"INFO?",         "Query: Request station information",                          false, false, nullptr,           nullptr},
    {"GRID?",         "Query: Request grid locator",                                 false, false, nullptr,           nullptr},
    {"STATUS?",       "Query: Request station status",                               false, false, nullptr,           nullptr},
    {"QUERY MSGS?",   "Query: Do you have stored messages for me?",                  false, false, nullptr,           nullptr},
    {"HEARING?",      "Query: What stations do you hear?",                           false, false, nullptr,           nullptr},
    {"MSG TO:",       "Store message for later retrieval by %1",                     true,  false, parseCallsignArg,  "[target callsign is missing]"},
    {"HEARTBEAT SNR", "Heartbeat signal report",                                     false, false, nullptr,           nullptr},
    {"QUERY MSGS",    "Query: Do you have stored messages for me?",                  false, false, nullptr,           nullptr},
    {"QUERY CALL",    "Query: Can you reach %1?",                                    true,  false, parseQueryCallArg, "[target callsign is missing]"},
    {"QUERY MSG",     "Query: Deliver stored message %1",                            true,  false, parseMessageIdArg, "[message id is missing]"},
    {"QUERY",         "Generic query",                                               false, false, nullptr,           nullptr},
    {"DIT DIT",       "Two dits - casual sign-off",                                  false, false, nullptr,           nullptr},
    {"STATUS",        "Station status message",                                      false, false, nullptr,           nullptr},
    {"HEARING",       "Stations heard list",                                         false, false, nullptr,           nullptr},
    {"CMD",           "Generic command",                                             false, false, nullptr,           nullptr},
    {"MSG",           "Send a complete message",                                     false, false, nullptr,           nullptr},
    {"NACK",          "Negative acknowledge",                                        false, false, nullptr,           nullptr},
    {"ACK",           "Acknowledge receipt",                                         false, false, nullptr,           nullptr},
    {"SNR",           "Signal report value",                                         false, false, nullptr,           nullptr},
    {"QSL",           "Confirm: I received your message",                            false, false, nullptr,           nullptr},
    {"INFO",          "Station information",                                         false, false, nullptr,           nullptr},
    {"GRID",          "My grid locator is %1",                                       true,  false, parseGridArg,      "[grid locator is missing]"},
    {"73",            "Best regards - end of contact",                               false, false, nullptr,           nullptr},
    {"YES",           "Affirmative",                                                 false, false, nullptr,           nullptr},
    {"NO",            "Negative",                                                    false, false, nullptr,           nullptr},
    {"RR",            "Roger received",                                              false, false, nullptr,           nullptr},
    {"SK",            "End of contact - signing off",                                false, false, nullptr,           nullptr},
    {"FB",            "Fine business - excellent",                                   false, false, nullptr,           nullptr},
    {"CQ CQ CQ",      "Calling all stations. Your location is %1.",                  true,  true,  parseGridArg,      "not specified"},
    {"CQ CONTEST",    "Calling all stations (contest). Your location is %1.",        true,  true,  parseGridArg,      "not specified"},
    {"CQ FIELD",      "Calling all stations (field day). Your location is %1.",      true,  true,  parseGridArg,      "not specified"},
    {"CQ DX",         "Calling all stations (DX). Your location is %1.",             true,  true,  parseGridArg,      "not specified"},
    {"CQ QRP",        "Calling all stations (low power). Your location is %1.",      true,  true,  parseGridArg,      "not specified"},
    {"CQ FD",         "Calling all stations (field day). Your location is %1.",      true,  true,  parseGridArg,      "not specified"},
    {"CQ CQ",         "Calling all stations. Your location is %1.",                  true,  true,  parseGridArg,      "not specified"},
    {"CQ",            "Calling all stations. Your location is %1.",                  true,  true,  parseGridArg,      "not specified"},
    {"HB",            "Heartbeat - automatic presence beacon. Your location is %1.", true,  true,  parseGridArg,      "not specified"},
    {"HEARTBEAT",     "Heartbeat - automatic presence beacon. Your location is %1.", true,  true,  parseGridArg,      "not specified"},
}};
// clang-format on

QList<PillCommandDef const *> const &sortedCommandDefs()
{
    // Built once, on the first call. The rows point into s_commandDefs, which lives as long as the
    // program, so the pointers stay valid.
    static QList<PillCommandDef const *> const rows = [] {
        QList<PillCommandDef const *> r;
        for (PillCommandDef const &def : s_commandDefs)
            r.append(&def);
        // Longest command first, because matchCommandAt takes the first row that fits. For "QUERY
        // MSGS" the row "QUERY" would fit as well, as a blank follows it, and would win if it came
        // earlier. In the same way "CQ CQ CQ" has to precede "CQ CQ" and "CQ".
        std::stable_sort(r.begin(), r.end(), [](PillCommandDef const *a, PillCommandDef const *b) {
            const std::size_t la = std::strlen(a->command);
            const std::size_t lb = std::strlen(b->command);
            if (la != lb)
                return la > lb;
            // Latin-1 order is the order of the unsigned byte values.
            return std::strcmp(a->command, b->command) < 0;
        });
        return r;
    }();
    return rows;
}

// Splits the chain into hops and keeps the unbroken run of valid ones from the start. Positions
// are relative to `chain`, and `end` is one past the last kept hop. If K1ABC is a valid callsign,
// "K1ABC > W9XYZ>@ALL" splits into (0,5), (8,5) and (14,4); the group fails, so validCount is 2
// and end is 13.
RelayChainValidation validateRelayChain(QString const &chain, bool continuesFromSelected,
                                        QString const &selectedCallsign)
{
    RelayChainValidation result;
    const auto separates = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('>'); };
    // The loop header has no increment: each pass either skips one separator or consumes a whole
    // hop, so it moves forward every time.
    for (int i = 0; i < chain.size();) {
        if (separates(chain[i])) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < chain.size() && !separates(chain[i]))
            ++i;
        result.hops.append({start, i - start});
    }
    if (result.hops.isEmpty())
        return result;
    // A chain that continues from the selected callsign needs a plain callsign there.
    if (continuesFromSelected && (selectedCallsign.startsWith(QLatin1Char('@')) || !isCallsign(selectedCallsign))) {
        result.hops.clear();
        return result;
    }
    for (int i = 0; i < result.hops.size(); ++i) {
        const QString hop = chain.mid(result.hops[i].first, result.hops[i].second);
        bool ok;
        // A group can't be a hop, wherever it stands. The first hop of a full chain goes through
        // the codec's callsign check; later hops, and every hop of a chain that continues from the
        // selected callsign, are tested by shape.
        if (hop.startsWith(QLatin1Char('@')))
            ok = false;
        else if (i == 0 && !continuesFromSelected)
            ok = isCallsign(hop);
        else
            ok = fullMatch(runtimeRelayFollowHopStandaloneRe(), hop);
        // Stops at the first bad hop, so valid hops behind it are dropped too: the route can't
        // skip a station.
        if (!ok)
            break;
        ++result.validCount;
    }
    // `end` is computed only when a hop was kept, because last() needs a non-empty list. Callers
    // look at validCount before they use it.
    if (result.validCount > 0) {
        result.hops.resize(result.validCount);
        result.end = result.hops.last().first + result.hops.last().second;
    } else {
        result.hops.clear();
    }
    return result;
}

// Looks for a command that starts exactly at `position`; the returned start is an index into
// `text`. The comparison is case-sensitive, so the text must already be in upper case. A position
// outside the text gives an unmatched result, which lets callers pass the end of the line.
CommandMatch matchCommandAt(QString const &text, int position, bool standaloneOnly)
{
    CommandMatch m;
    if (position < 0 || position >= text.size())
        return m;
    const QStringView rest = QStringView(text).mid(position);
    for (PillCommandDef const *def : sortedCommandDefs()) {
        const QLatin1String cmd(def->command);
        if (!rest.startsWith(cmd))
            continue;
        const QChar last = cmd.back();
        // A command must end at a blank or at the end of the text, so that "NO" isn't found in
        // "NOW". Those that end in ":" or "?" close themselves: "MSG TO:K1ABC" matches without a
        // blank.
        const bool boundary = last == QLatin1Char(':') || last == QLatin1Char('?') || rest.size() == cmd.size() ||
                              rest[cmd.size()] == QLatin1Char(' ');
        if (!boundary)
            continue;
        // Gives up instead of trying shorter rows. At the start of a line without a target,
        // "HEARTBEAT SNR" is no standalone command, and going on would wrongly mark its first word
        // as "HEARTBEAT".
        if (standaloneOnly && !def->standalone)
            return m;
        m.def = def;
        m.command = QString(cmd);
        m.start = position;
        m.length = int(cmd.size());
        m.matched = true;
        // The argument is the next word only, and it is optional. "GRID FN42" has its token at 5
        // to 9, so the length grows from 4 to 9. In "GRID HELLO" the parser refuses the word: the
        // command still matches with length 4, and the tooltip uses the text for a missing
        // argument.
        if (def->takesArgument) {
            int i = int(cmd.size());
            while (i < rest.size() && rest[i] == QLatin1Char(' '))
                ++i;
            const int tokenStart = i;
            while (i < rest.size() && rest[i] != QLatin1Char(' '))
                ++i;
            const QStringView token = rest.mid(tokenStart, i - tokenStart);
            if (!token.isEmpty()) {
                std::optional<QString> arg =
                    def->parser ? def->parser(token) : std::optional<QString>(token.toString());
                if (arg) {
                    m.hasArgument = true;
                    m.argument = *arg;
                    m.length = i;
                }
            }
        }
        return m;
    }
    // A bare "?" has no row in the table and is tried last. It needs no boundary after it and
    // doesn't count as a standalone command.
    if (!standaloneOnly && text[position] == QLatin1Char('?')) {
        m.command = QStringLiteral("?");
        m.start = position;
        m.length = 1;
        m.matched = true;
    }
    return m;
}

// Finds the row again by exact command text, so the order of the table doesn't matter here. The
// "?" command has no row and gets "Command: ?".
QString formatCommandTooltip(CommandMatch const &match, QString const &selectedCallsign, bool directedToSelected)
{
    PillCommandDef const *row = nullptr;
    for (PillCommandDef const &def : s_commandDefs) {
        if (match.command == QLatin1String(def.command)) {
            row = &def;
            break;
        }
    }
    QString text = row ? QString::fromUtf8(row->description ? row->description : "")
                       : QStringLiteral("Command: %1").arg(match.command);
    // Fills the placeholder with the parsed argument, else with the row's own text for a missing
    // one, else with "[...]". "GRID" alone thus reads "My grid locator is [grid locator is
    // missing]".
    if (text.contains(QLatin1String("%1"))) {
        if (match.hasArgument)
            text = text.arg(match.argument);
        else if (row && row->missingArgument)
            text = text.arg(QString::fromUtf8(row->missingArgument));
        else
            text = text.arg(QStringLiteral("[...]"));
    }
    // Both values go into one arg call, which replaces the markers in a single pass, so a percent
    // sign in the first text isn't expanded again.
    if (directedToSelected && !selectedCallsign.isEmpty())
        text = QStringLiteral("%1. Directed to selected %2.").arg(text, selectedCallsign);
    return text;
}

// Adds the note only if the line names a target other than the selected callsign. The comparison
// is case-sensitive, so both must come in upper case, as highlightBlock passes them.
QString explicitTargetTooltip(QString const &tooltip, QString const &selectedCallsign, QString const &target)
{
    if (!selectedCallsign.isEmpty() && selectedCallsign != target)
        return QStringLiteral("%1. Overrides selected %2.").arg(tooltip, selectedCallsign);
    return tooltip;
}

// Finds at most one sender, then one target, then one command, in that order. The target is tried
// as a relay chain, as a first word and as a chain that continues from the selected callsign.
// Until the last loop, positions count from the start of R, the line without its sender prefix.
// "K1ABC: W9XYZ SNR?" gives a sender of length 6 and offset 7; the recipient at 0 and the command
// at 6 end up at 7 and 13.
QList<Token> parseTokensForLine(QString const &line, QString const &selectedCallsign)
{
    QList<Token> tokens;
    const QString L = composeUpper(line);
    const QString S = composeUpper(selectedCallsign);
    // An empty line or one that starts with a backtick gets no tokens at all.
    if (L.isEmpty() || L.startsWith(QLatin1Char('`')))
        return tokens;

    // Sender prefix "CALL: ".
    QString R = L;
    int offset = 0;
    const int colon = int(L.indexOf(QLatin1Char(':')));
    if (colon >= 1 && colon + 1 < L.size() && L[colon + 1] == QLatin1Char(' ')) {
        const QString from = L.left(colon);
        // Other text may hold a colon and a blank too: in "MSG TO: K1ABC" the part before the
        // colon contains a blank, fails this test and stays part of the message.
        if (isCallsignTarget(from)) {
            Token t;
            t.type = Token::Sender;
            t.start = 0;
            t.length = colon + 1;
            t.tooltip = QStringLiteral("Sent from %1").arg(from);
            tokens.append(t);
            offset = colon + 2;
            R = L.mid(offset);
        }
    }

    // The start can be 0 because both chain patterns are anchored at the start of R; v.end then
    // serves as the length too. In a partial chain the pill therefore includes the leading ">".
    // The last hop, the final destination, is the one to emphasise.
    const auto relayToken = [&](QString const &chain, RelayChainValidation const &v, bool partial) {
        Token t;
        t.type = Token::Relay;
        t.start = 0;
        t.length = v.end;
        t.relaySegments = v.hops;
        t.emphasisSegment = int(v.hops.size()) - 1;
        t.partialRelay = partial;
        t.tooltip = DirectedMessageTooltipUtils::relayTooltip(chain.left(v.end), v.hops);
        return t;
    };

    int searchFrom = -1;   // where the command search runs, -1 for none
    bool directed = false; // the command is directed to the selected callsign
    bool haveTarget = false;

    // Relay chain from the start of the rest.
    if (const auto m = relayChainRe().match(R); m.hasMatch()) {
        const QString chain = m.captured(0);
        const RelayChainValidation v = validateRelayChain(chain, false, QString());
        // Two valid hops make a relay. With only one left, as in "K1ABC > @ALL SNR?", the chain is
        // shown as a plain recipient; the command search then starts behind K1ABC, meets the ">"
        // and finds nothing.
        if (v.validCount >= 2) {
            tokens.append(relayToken(chain, v, false));
            searchFrom = v.end;
            haveTarget = true;
        } else if (v.validCount == 1) {
            Token t;
            t.type = Token::Recipient;
            t.start = v.hops[0].first;
            t.length = v.hops[0].second;
            t.tooltip = QStringLiteral("Directed to %1").arg(chain.mid(t.start, t.length));
            tokens.append(t);
            searchFrom = v.end;
            haveTarget = true;
        }
    }

    // First word: a group or a callsign.
    if (!haveTarget) {
        // Without a blank, the whole rest is the first word. A word that passes as a target wins
        // over a command of the same spelling, since commands are tried only afterwards.
        const qsizetype space = R.indexOf(QLatin1Char(' '));
        const QString W = space < 0 ? R : R.left(space);
        if (!W.isEmpty()) {
            if (W.startsWith(QLatin1Char('@')) && Varicode::isCompoundCallsign(W)) {
                Token t;
                t.type = Token::Group;
                t.length = int(W.size());
                t.tooltip = QStringLiteral("Group call to %1").arg(W);
                tokens.append(t);
                searchFrom = t.length;
                haveTarget = true;
            } else if (isCallsignTarget(W)) {
                Token t;
                t.type = Token::Recipient;
                t.length = int(W.size());
                t.tooltip = QStringLiteral("Directed to %1").arg(W);
                tokens.append(t);
                searchFrom = t.length;
                haveTarget = true;
            }
        }
    }

    // Partial relay continuing from the selected callsign.
    if (!haveTarget && R.startsWith(QLatin1Char('>'))) {
        // With a group selected, validateRelayChain returns no hops, so no token is added and the
        // line counts as having no target.
        if (const auto m = partialRelayRe().match(R); m.hasMatch()) {
            const QString chain = m.captured(0);
            const RelayChainValidation v = validateRelayChain(chain, true, S);
            if (v.validCount >= 1) {
                tokens.append(relayToken(chain, v, true));
                searchFrom = v.end;
                haveTarget = true;
            }
        }
    }

    // No target: only a standalone command at the very start, else a command directed to the
    // selected callsign.
    if (!haveTarget) {
        // "CQ DX FN42" is marked with or without a selected callsign, and its tooltip doesn't name
        // one. "SNR?" isn't standalone: it is marked only if a callsign is selected, as a command
        // directed to it.
        const CommandMatch m = matchCommandAt(R, 0, true);
        if (m.matched) {
            Token t;
            t.type = Token::Command;
            t.start = m.start;
            t.length = m.length;
            t.tooltip = formatCommandTooltip(m, QString(), false);
            tokens.append(t);
        } else if (!S.isEmpty() && !R.isEmpty()) {
            searchFrom = 0;
            directed = true;
        }
    }

    // Blanks between target and command are skipped, so q may reach the end of R; matchCommandAt
    // then reports no match. Only the first command after the target is marked.
    if (searchFrom >= 0) {
        int q = searchFrom;
        while (q < R.size() && R[q] == QLatin1Char(' '))
            ++q;
        const CommandMatch m = matchCommandAt(R, q, false);
        if (m.matched) {
            Token t;
            t.type = Token::Command;
            t.start = m.start;
            t.length = m.length;
            t.tooltip = formatCommandTooltip(m, S, directed);
            tokens.append(t);
        }
    }

    // Moves the tokens from positions in R to positions in the line. The sender was measured in
    // the line already and must not move. The hops carry positions of their own and have to be
    // shifted along with their token.
    for (Token &t : tokens) {
        if (t.type == Token::Sender)
            continue;
        t.start += offset;
        for (auto &seg : t.relaySegments)
            seg.first += offset;
    }
    return tokens;
}

} // namespace DirectedMessageParser

namespace DirectedMessageTooltipUtils {

QString joinHumanList(QList<QString> const &items)
{
    if (items.isEmpty())
        return {};
    if (items.size() == 1)
        return items.first();
    // At least two items are left here, as end() - 1 and last() require. A, B, C becomes "A, B and
    // C".
    return QStringList(items.begin(), items.end() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           items.last();
}

// The last item is the destination and the ones before it are the stations on the way: K1ABC,
// W9XYZ, N1DEF gives "Routing through K1ABC and W9XYZ to N1DEF".
QString routingTooltipFromTexts(QList<QString> const &items)
{
    if (items.isEmpty())
        return {};
    if (items.size() == 1)
        return QStringLiteral("Relay to %1").arg(items.first());
    return QStringLiteral("Routing through %1 to %2").arg(joinHumanList(items.mid(0, items.size() - 1)), items.last());
}

// The segments must be positions in `text`, so relayToken calls this with the chain before its
// hops are shifted to line positions.
QString relayTooltip(QString const &text, QList<std::pair<int, int>> const &segments)
{
    QList<QString> hops;
    for (auto const &[start, length] : segments)
        hops.append(text.mid(start, length));
    return routingTooltipFromTexts(hops);
}

} // namespace DirectedMessageTooltipUtils

// ---------------------------------------------------------------------------------------------
// Highlighter
// ---------------------------------------------------------------------------------------------
DirectedMessageHighlighter::DirectedMessageHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document), scheme_{QColor(QStringLiteral("#2980b9")), QColor(Qt::white),
                                            QColor(QStringLiteral("#e67e22")), QColor(Qt::white),
                                            QColor(QStringLiteral("#16a085")), QColor(Qt::white),
                                            QColor(QStringLiteral("#7f8c8d")), QColor(Qt::white)}
{}

// This and the next two setters only store their value. Text already highlighted keeps its pills
// until its block is highlighted again, so the caller has to trigger that after a change.
void DirectedMessageHighlighter::setEnabled(bool enabled) { enabled_ = enabled; }

void DirectedMessageHighlighter::setPillColors(PillColorScheme const &scheme) { scheme_ = scheme; }

// Stored in upper case because it is compared with text cut from the upper-case line.
void DirectedMessageHighlighter::setSelectedCallsign(QString const &callsign) { selected_ = composeUpper(callsign); }

// The index makes the formats of two pills differ even if colour and tooltip are equal, so
// neighbouring pills can still be told apart.
QTextCharFormat DirectedMessageHighlighter::makePillFormat(QColor pill, QColor text, QColor background, int index,
                                                           QString const &tooltip, bool emphasis)
{
    QTextCharFormat f;
    f.setForeground(QBrush(text));
    f.setBackground(QBrush(background));
    f.setProperty(PillColorProperty, pill);
    f.setProperty(PillIndexProperty, index);
    f.setToolTip(tooltip);
    if (emphasis)
        f.setFontWeight(700);
    return f;
}

void DirectedMessageHighlighter::highlightBlock(QString const &text)
{
    using DirectedMessageParser::Token;
    if (!enabled_)
        return;
    // Of a text longer than can be sent, only the part that can be sent gets pills.
    const int room = composeFormattedEnd(document()) - currentBlock().position();
    // `room` is negative for a block that begins behind the sendable end, hence the max with 0.
    // With the end at 100, a block at 90 keeps its first 10 characters, and a block at 120 becomes
    // an empty line without tokens.
    const QString line = room < text.size() ? text.left(std::max(room, 0)) : text;
    const QList<Token> tokens = DirectedMessageParser::parseTokensForLine(line, selected_);
    // Has the same length as the line, so token positions are valid in it as well as in the
    // block's text.
    const QString U = composeUpper(line);
    for (int i = 0; i < tokens.size(); ++i) {
        Token const &t = tokens[i];
        QColor pill, fg;
        switch (t.type) {
        case Token::Sender:
            pill = scheme_.senderBackground;
            fg = scheme_.senderText;
            break;
        case Token::Recipient:
        case Token::Relay:
            pill = scheme_.recipientBackground;
            fg = scheme_.recipientText;
            break;
        case Token::Command:
            pill = scheme_.commandBackground;
            fg = scheme_.commandText;
            break;
        case Token::Group:
            pill = scheme_.groupBackground;
            fg = scheme_.groupText;
            break;
        }
        QString tip;
        if (t.type == Token::Recipient || t.type == Token::Group) {
            tip = DirectedMessageParser::explicitTargetTooltip(t.tooltip, selected_, U.mid(t.start, t.length));
        } else if (t.type == Token::Relay && t.partialRelay) {
            // A chain that starts with ">" leaves out its first station, the selected callsign, so
            // the route is built again with it in front. With K1ABC selected, ">W9XYZ" shows
            // "Routing through K1ABC to W9XYZ" instead of the token's own "Relay to W9XYZ".
            QList<QString> route{selected_};
            for (auto const &[start, length] : t.relaySegments)
                route.append(U.mid(start, length));
            tip = DirectedMessageTooltipUtils::routingTooltipFromTexts(route);
        } else {
            tip = t.tooltip;
        }
        setFormat(t.start, t.length, makePillFormat(pill, fg, pill, i, tip, false));
        // Has to come after the format for the whole pill, since setFormat replaces what was set
        // on its range. The emphasised hop keeps the same index, colours and tooltip and differs
        // only in weight, so it remains part of its pill.
        if (t.type == Token::Relay && t.emphasisSegment >= 0 && t.emphasisSegment < t.relaySegments.size()) {
            auto const &[start, length] = t.relaySegments[t.emphasisSegment];
            setFormat(start, length, makePillFormat(pill, fg, pill, i, tip, true));
        }
    }
}
