// Directed message parser: tokens of a line, the command table and its match order, the
// tool-tip texts, and a seeded random run over many lines.
#include "DirectedMessageParser.h"

#include <QStringList>

#include <cstdlib>
#include <gtest/gtest.h>
#include <random>

using DirectedMessageParser::Token;
namespace P = DirectedMessageParser;
namespace U = DirectedMessageTooltipUtils;

namespace {

// Relay prints as 'L' because 'R' already stands for Recipient. The switch has no default label,
// so a compiler with switch warnings on can point at a newly added enumerator.
char typeLetter(Token::Type t)
{
    switch (t) {
    case Token::Sender:
        return 'S';
    case Token::Recipient:
        return 'R';
    case Token::Relay:
        return 'L';
    case Token::Command:
        return 'C';
    case Token::Group:
        return 'G';
    }
    // Reached only by a value outside the enumerators above; the '?' then shows up in the compared
    // text.
    return '?';
}

// "R0+5" per token, relay hops in brackets with the bold one starred, '~' for partial relays.
std::string shape(QList<Token> const &tokens)
{
    // "K1ABC > K2XYZ SNR?" becomes "L0+13[0+5,8+5*] C14+4": a relay of 13 characters from 0, its
    // hops at 0 and 8 with the second emphasised, then a command of 4 characters at 14. An empty
    // list gives an empty string.
    std::string out;
    for (Token const &t : tokens) {
        if (!out.empty())
            out += ' ';
        // The letter is a char, but the sum is a string concatenation because the other operand is
        // already a std::string.
        out += typeLetter(t.type) + std::to_string(t.start) + "+" + std::to_string(t.length);
        if (t.type == Token::Relay) {
            out += t.partialRelay ? "~[" : "[";
            for (int i = 0; i < t.relaySegments.size(); ++i) {
                if (i)
                    out += ',';
                out += std::to_string(t.relaySegments[i].first) + "+" + std::to_string(t.relaySegments[i].second);
                // An emphasisSegment of -1 matches no index, so such a relay prints without a
                // star.
                if (i == t.emphasisSegment)
                    out += '*';
            }
            out += ']';
        }
    }
    return out;
}

std::string tips(QList<Token> const &tokens)
{
    // The texts keep token order, so the n-th part here belongs to the n-th part of shape(). A
    // token with an empty tool-tip would still show, as two separators with nothing between them.
    QStringList parts;
    for (Token const &t : tokens)
        parts << t.tooltip;
    return parts.join(QStringLiteral(" | ")).toStdString();
}

// One input line with everything the parser should report for it. Rows fill the four fields by
// position, so a new field belongs at the end or every row has to change.
struct LineCase
{
    const char *line;
    // The callsign selected outside the line; empty means no selection. It can turn a line without
    // a target into a directed one and complete a chain that begins with '>'.
    const char *selected;
    // Expected result in the notation of shape(); empty means no tokens at all.
    const char *shape;
    const char *tips;
};

// clang-format off
const LineCase kLines[] = {
    // Backquote lines and empty lines have no tokens.
    {"`K1ABC SNR?",                 "",      "", ""},
    {"`",                           "K1ABC", "", ""},
    {"",                            "K1ABC", "", ""},
    // A command only at the first non-space after the target.
    {"K1ABC SNR?",                  "",      "R0+5 C6+4", "Directed to K1ABC | Query: Request signal report"},
    {"K1ABC   SNR?",                "",      "R0+5 C8+4", "Directed to K1ABC | Query: Request signal report"},
    {"K1ABC HELLO SNR?",            "",      "R0+5", "Directed to K1ABC"},
    {"K1ABC SNR?X",                 "",      "R0+5 C6+4", "Directed to K1ABC | Query: Request signal report"},
    {"K1ABC SNRX",                  "",      "R0+5", "Directed to K1ABC"},
    {"K1ABC SNR",                   "",      "R0+5 C6+3", "Directed to K1ABC | Signal report value"},
    // Without a target only standalone rows count; the longer HEARTBEAT SNR blocks HEARTBEAT.
    {"HEARTBEAT SNR -10",           "",      "", ""},
    {"HEARTBEAT SNR -10",           "K2XYZ", "C0+13", "Heartbeat signal report. Directed to selected K2XYZ."},
    {"SNR? PLEASE",                 "k2xyz", "C0+4", "Query: Request signal report. Directed to selected K2XYZ."},
    {"HELLO",                       "K2XYZ", "", ""},
    {"?",                           "",      "", ""},
    {"HB FN42",                     "",      "C0+7", "Heartbeat - automatic presence beacon. Your location is FN42."},
    {"HEARTBEAT",                   "K2XYZ", "C0+9", "Heartbeat - automatic presence beacon. Your location is not specified."},
    // CQ with and without a locator.
    {"CQ CQ CQ FN42",               "",      "C0+13", "Calling all stations. Your location is FN42."},
    {"CQ CQ CQ",                    "",      "C0+8", "Calling all stations. Your location is not specified."},
    {"CQ CQ CQ XYZ",                "",      "C0+8", "Calling all stations. Your location is not specified."},
    {"CQ DX FN42AB12",              "",      "C0+14", "Calling all stations (DX). Your location is FN42AB12."},
    // Arguments.
    {"K1ABC MSG TO:X HELLO",        "",      "R0+5 C6+7", "Directed to K1ABC | Store message for later retrieval by [target callsign is missing]"},
    {"K1ABC MSG TO:K2XYZ HELLO",    "",      "R0+5 C6+12", "Directed to K1ABC | Store message for later retrieval by K2XYZ"},
    {"K1ABC MSG TO: K2XYZ",         "",      "R0+5 C6+13", "Directed to K1ABC | Store message for later retrieval by K2XYZ"},
    {"K1ABC QUERY MSG 2147483648",  "",      "R0+5 C6+9", "Directed to K1ABC | Query: Deliver stored message [message id is missing]"},
    {"K1ABC QUERY MSG 4294967296",  "",      "R0+5 C6+9", "Directed to K1ABC | Query: Deliver stored message [message id is missing]"},
    {"K1ABC QUERY MSG 2147483647",  "",      "R0+5 C6+20", "Directed to K1ABC | Query: Deliver stored message 2147483647"},
    {"K1ABC QUERY MSGS",            "",      "R0+5 C6+10", "Directed to K1ABC | Query: Do you have stored messages for me?"},
    {"K1ABC QUERY CALL K2XYZ?",     "",      "R0+5 C6+17", "Directed to K1ABC | Query: Can you reach K2XYZ?"},
    {"K1ABC GRID FN42AB",           "",      "R0+5 C6+11", "Directed to K1ABC | My grid locator is FN42AB"},
    {"K1ABC GRID",                  "",      "R0+5 C6+4", "Directed to K1ABC | My grid locator is [grid locator is missing]"},
    // A lone question mark after a target.
    {"K1ABC ?",                     "",      "R0+5 C6+1", "Directed to K1ABC | Command: ?"},
    // Groups.
    {"@ALLCALL SNR?",               "",      "G0+8 C9+4", "Group call to @ALLCALL | Query: Request signal report"},
    {"@HB HEARTBEAT FN42",          "",      "G0+3 C4+14", "Group call to @HB | Heartbeat - automatic presence beacon. Your location is FN42."},
    // Relay chains; a group as second hop cuts the chain to a recipient.
    {"K1ABC>K2XYZ>K3DEF SNR?",      "",      "L0+17[0+5,6+5,12+5*] C18+4", "Routing through K1ABC and K2XYZ to K3DEF | Query: Request signal report"},
    {"K1ABC > K2XYZ SNR?",          "",      "L0+13[0+5,8+5*] C14+4", "Routing through K1ABC to K2XYZ | Query: Request signal report"},
    {"K1ABC>@GROUP SNR?",           "",      "R0+5", "Directed to K1ABC"},
    {"K1ABC>K2XYZ>@GROUP SNR?",     "",      "L0+11[0+5,6+5*]", "Routing through K1ABC to K2XYZ"},
    // Partial chains need a selected plain callsign.
    {">K2XYZ SNR?",                 "",      "", ""},
    {">K2XYZ SNR?",                 "@HB",   "", ""},
    {">K2XYZ SNR?",                 "K1ABC", "L0+6~[1+5*] C7+4", "Relay to K2XYZ | Query: Request signal report"},
    {"> K2XYZ>K3DEF ACK",           "K1ABC", "L0+13~[2+5,8+5*] C14+3", "Routing through K2XYZ to K3DEF | Acknowledge receipt"},
    // Sender prefix; positions count in the whole line.
    {"K1ABC: K2XYZ SNR?",           "",      "S0+6 R7+5 C13+4", "Sent from K1ABC | Directed to K2XYZ | Query: Request signal report"},
    {"K1ABC: @ALLCALL CQ",          "",      "S0+6 G7+8 C16+2", "Sent from K1ABC | Group call to @ALLCALL | Calling all stations. Your location is not specified."},
    {"K1ABC: CQ CQ FN42",           "",      "S0+6 C7+10", "Sent from K1ABC | Calling all stations. Your location is FN42."},
    {"K1ABC: K2XYZ>K3DEF MSG",      "",      "S0+6 L7+11[7+5,13+5*] C19+3", "Sent from K1ABC | Routing through K2XYZ to K3DEF | Send a complete message"},
    {"K1ABC:K2XYZ SNR?",            "",      "", ""},
    {"@GRP: K2XYZ SNR?",            "",      "", ""},
    // Case does not matter.
    {"k1abc: k2xyz snr?",           "",      "S0+6 R7+5 C13+4", "Sent from K1ABC | Directed to K2XYZ | Query: Request signal report"},
};
// clang-format on

} // namespace

TEST(DirectedMessageParser, TokensOfLines)
{
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the line and
    // selection in the message identify the row.
    for (LineCase const &c : kLines) {
        const QList<Token> tokens = P::parseTokensForLine(QString::fromUtf8(c.line), QString::fromUtf8(c.selected));
        // One side is a std::string, so the characters are compared, not the pointers.
        EXPECT_EQ(shape(tokens), c.shape) << "line \"" << c.line << "\" selected \"" << c.selected << "\"";
        EXPECT_EQ(tips(tokens), c.tips) << "line \"" << c.line << "\" selected \"" << c.selected << "\"";
    }
}

TEST(DirectedMessageParser, CommandTableAndMatchOrder)
{
    // A new command has to be added to this count and to the ordered list below. The assertion
    // ends the test early, since a table of another size would fail the list comparison anyway.
    ASSERT_EQ(P::s_commandDefs.size(), 42u);
    // A row that takes an argument must have a parser for it, and a row that takes none must not
    // have one.
    for (P::PillCommandDef const &d : P::s_commandDefs)
        EXPECT_EQ(d.takesArgument, d.parser != nullptr) << d.command;
    QStringList order;
    for (P::PillCommandDef const *d : P::sortedCommandDefs())
        order << QString::fromLatin1(d->command);
    // Longer commands come first and equal lengths are in alphabetical order. The first match can
    // then be taken: QUERY MSGS is tried before QUERY MSG, and both before QUERY. In any other
    // order a short command could claim the start of a longer one.
    EXPECT_EQ(order.join(QStringLiteral(", ")).toStdString(),
              "HEARTBEAT SNR, QUERY MSGS?, CQ CONTEST, QUERY CALL, QUERY MSGS, HEARTBEAT, QUERY MSG, CQ CQ CQ, "
              "CQ FIELD, HEARING?, DIT DIT, HEARING, HW CPY?, MSG TO:, STATUS?, CQ QRP, STATUS, CQ CQ, CQ DX, "
              "CQ FD, GRID?, INFO?, QUERY, AGN?, GRID, INFO, NACK, QSL?, SNR?, ACK, CMD, MSG, QSL, SNR, YES, 73, "
              "CQ, FB, HB, NO, RR, SK");
    // Equal addresses mean that both calls return a reference to the same list object, so pointers
    // into it stay usable from one call to the next.
    EXPECT_EQ(&P::sortedCommandDefs(), &P::sortedCommandDefs()) << "built once";
}

TEST(DirectedMessageParser, CommandMatchEdges)
{
    // Calls the matcher directly, without the target and sender handling of the whole-line parser,
    // to pin its limits on position, boundary and argument.
    struct Case
    {
        const char *text;
        int position;
        // True restricts the match to commands that may stand without a target: "CQ CQ" still
        // matches, while "SNR?" and a lone "?" do not.
        bool standaloneOnly;
        bool matched;
        const char *command;
        // Length of the whole match with its argument and the spaces before it: "QUERY MSG   7" is
        // 9 + 3 + 1 = 13. Without an argument the trailing spaces do not count, so "QUERY MSG    "
        // stays at 9.
        int length;
    };
    // clang-format off
    const Case cases[] = {
        {"SNR?",          4,  false, false, "",      0},  // past the end
        {"SNR?",          -1, false, false, "",      0},
        {"SNR?",          0,  true,  false, "",      0},  // not standalone
        {"CQ CQ",         0,  true,  true,  "CQ CQ", 5},
        {"CQ QRPX",       0,  true,  true,  "CQ",    2},  // CQ QRP lacks its boundary
        {"X ?",           2,  false, true,  "?",     1},
        {"X ?",           2,  true,  false, "",      0},
        {"QUERY MSG   7", 0,  false, true,  "QUERY MSG", 13},
        {"QUERY MSG    ", 0,  false, true,  "QUERY MSG", 9},
        {"QUERY CALL ?",  0,  false, true,  "QUERY CALL", 10},
        {"GRID? FN42",    0,  false, true,  "GRID?", 5},
    };
    // clang-format on
    for (Case const &c : cases) {
        const P::CommandMatch m = P::matchCommandAt(QString::fromLatin1(c.text), c.position, c.standaloneOnly);
        EXPECT_EQ(m.matched, c.matched) << c.text << " @" << c.position;
        // The command and length of an unmatched row are only fillers, so they are compared for
        // matches alone.
        if (c.matched) {
            EXPECT_EQ(m.command.toStdString(), c.command) << c.text;
            // A match begins exactly at the position asked for; the matcher does not skip ahead to
            // find one.
            EXPECT_EQ(m.start, c.position) << c.text;
            EXPECT_EQ(m.length, c.length) << c.text;
        }
    }
}

TEST(DirectedMessageParser, TooltipTexts)
{
    // QString compares null and empty as equal, so this accepts either form of an empty result.
    EXPECT_EQ(U::joinHumanList({}), QString());
    EXPECT_EQ(U::joinHumanList({"A"}), QStringLiteral("A"));
    EXPECT_EQ(U::joinHumanList({"A", "B"}), QStringLiteral("A and B"));
    // The commas separate all but the last two entries, and no comma stands before "and".
    EXPECT_EQ(U::joinHumanList({"A", "B", "C"}), QStringLiteral("A, B and C"));
    EXPECT_EQ(U::routingTooltipFromTexts({}), QString());
    // A single hop has nothing to route through, hence the different wording. From two hops on,
    // the last is the destination and the ones before it form the human-readable list.
    EXPECT_EQ(U::routingTooltipFromTexts({"A"}), QStringLiteral("Relay to A"));
    EXPECT_EQ(U::routingTooltipFromTexts({"A", "B"}), QStringLiteral("Routing through A to B"));
    EXPECT_EQ(U::routingTooltipFromTexts({"A", "B", "C", "D"}), QStringLiteral("Routing through A, B and C to D"));
    // The pairs are start and length within the given text: {0, 5} cuts out K1ABC and {8, 5}
    // K2XYZ, so the " > " between them stays out of the result.
    EXPECT_EQ(U::relayTooltip(QStringLiteral("K1ABC > K2XYZ"), {{0, 5}, {8, 5}}),
              QStringLiteral("Routing through K1ABC to K2XYZ"));
    // The arguments are the base text, the selected callsign and the target in the line. Only a
    // selection that differs from the target adds the "Overrides" sentence; an empty or an equal
    // one leaves the base text alone.
    EXPECT_EQ(P::explicitTargetTooltip(QStringLiteral("Directed to K1ABC"), QString(), QStringLiteral("K1ABC")),
              QStringLiteral("Directed to K1ABC"));
    EXPECT_EQ(
        P::explicitTargetTooltip(QStringLiteral("Directed to K1ABC"), QStringLiteral("K1ABC"), QStringLiteral("K1ABC")),
        QStringLiteral("Directed to K1ABC"));
    EXPECT_EQ(
        P::explicitTargetTooltip(QStringLiteral("Directed to K1ABC"), QStringLiteral("K2XYZ"), QStringLiteral("K1ABC")),
        QStringLiteral("Directed to K1ABC. Overrides selected K2XYZ."));
    // A command outside the table keeps its text; a row without argument fills "%1" with its
    // missing-argument text.
    P::CommandMatch unknown;
    // Only the command text is filled in, so the formatter finds no table row and falls back to
    // "Command: ?". The suffix about the selected station is still added.
    unknown.command = QStringLiteral("?");
    EXPECT_EQ(P::formatCommandTooltip(unknown, QStringLiteral("K1ABC"), true),
              QStringLiteral("Command: ?. Directed to selected K1ABC."));
}

TEST(DirectedMessageParser, ArgumentParsers)
{
    // Each parser returns an optional holding the accepted text, and an empty optional when the
    // argument does not fit.
    EXPECT_EQ(P::parseCallsignArg(u"K1ABC"), std::optional<QString>(QStringLiteral("K1ABC")));
    EXPECT_FALSE(P::parseCallsignArg(u""));
    EXPECT_FALSE(P::parseCallsignArg(u"X"));
    // The question mark ends the query and is not part of the callsign, so it is removed from the
    // result. With "?" alone nothing is left and the parse fails.
    EXPECT_EQ(P::parseQueryCallArg(u"K1ABC?"), std::optional<QString>(QStringLiteral("K1ABC")));
    EXPECT_FALSE(P::parseQueryCallArg(u"?"));
    // Zero is a valid id, and the id comes back as text. The largest accepted value is 2147483647,
    // as the QUERY MSG lines of kLines show; a sign, a letter or too many digits are refused.
    EXPECT_EQ(P::parseMessageIdArg(u"0"), std::optional<QString>(QStringLiteral("0")));
    EXPECT_FALSE(P::parseMessageIdArg(u"-1"));
    EXPECT_FALSE(P::parseMessageIdArg(u"12A"));
    EXPECT_FALSE(P::parseMessageIdArg(u"99999999999999999999999"));
    // The locator pattern takes pairs up to twelve characters.
    for (const char16_t *grid : {u"FN42", u"FN42AB", u"FN42AB12", u"FN42AB12CD", u"RR99XX99XX99"})
        EXPECT_TRUE(P::parseGridArg(grid)) << QString::fromUtf16(grid).toStdString();
    // One broken rule each: first pair beyond R, half a pair, an odd length, third pair beyond X,
    // lower case, and fourteen characters where twelve is the limit.
    for (const char16_t *bad : {u"SS42", u"FN4", u"FN42A", u"FN42YY", u"fn42", u"FN42AB12CD12AB"})
        EXPECT_FALSE(P::parseGridArg(bad)) << QString::fromUtf16(bad).toStdString();
}

// Lines drawn from the parser's own alphabet mixed with real callsigns, groups and commands.
TEST(DirectedMessageParser, RandomLines)
{
    // Setting QV_SEED to the seed printed in a failure replays that run. A value that is not a
    // number reads as 0 and is used as seed 0.
    const unsigned seed = qEnvironmentVariableIsSet("QV_SEED") ? qEnvironmentVariableIntValue("QV_SEED") : 24601u;
    // The standard fixes the numbers of mt19937 but not those of uniform_int_distribution, so a
    // seed is sure to give the same lines only with the same standard library.
    std::mt19937 rng(seed);
    const QString alphabet = QStringLiteral("ABCKWXYZ0123456789@>:?/ `");
    QStringList pieces = {"K1ABC", "K2XYZ", "W1AW", "VE3/K1ABC", "K1ABC/P", "@ALLCALL", "@HB", "@GROUP", "CQ", ">"};
    for (P::PillCommandDef const &d : P::s_commandDefs)
        pieces << QString::fromLatin1(d.command);
    // Covers no selection, a plain callsign, a lower-case one, a group, and a single letter that
    // does not pass as a callsign.
    const QStringList selections = {"", "K1ABC", "k2xyz", "@ALLCALL", "X"};

    // Returns 0 to n - 1 and needs n of at least 1. The generator is captured by reference, so
    // each draw advances the one sequence.
    const auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    for (int iter = 0; iter < 20000; ++iter) {
        QString line;
        const int parts = 1 + pick(8);
        for (int i = 0; i < parts; ++i) {
            // One draw in four adds a single character, one in four a space, and the other half a
            // whole piece.
            switch (pick(4)) {
            case 0:
                line += alphabet[pick(int(alphabet.size()))];
                break;
            case 1:
                line += QLatin1Char(' ');
                break;
            default:
                line += pieces[pick(int(pieces.size()))];
                // Half of the pieces get no space after them, so neighbours run together as in
                // "K1ABCSNR?" and test where a token may end.
                if (pick(2))
                    line += QLatin1Char(' ');
            }
        }
        const QString sel = selections[pick(int(selections.size()))];
        const QList<Token> tokens = P::parseTokensForLine(line, sel);
        // Carries the seed, line and selection into the messages, enough to repeat a failure as a
        // single case.
        const std::string where =
            "seed " + std::to_string(seed) + " line \"" + line.toStdString() + "\" sel \"" + sel.toStdString() + "\"";

        int senders = 0, targets = 0, commands = 0, rank = -1, end = 0;
        for (Token const &t : tokens) {
            // Tokens must come as sender, target, command; recipient, relay and group all count as
            // a target with rank 1. "K1ABC: K2XYZ SNR?" gives 0, 1, 2.
            const int r = t.type == Token::Sender ? 0 : t.type == Token::Command ? 2 : 1;
            senders += r == 0;
            targets += r == 1;
            commands += r == 2;
            // Strictly greater, so a second token of the same rank fails as well as one out of
            // order. The start value of -1 lets the first token have any rank.
            EXPECT_GT(r, rank) << where;
            rank = r;
            EXPECT_GT(t.length, 0) << where;
            // The variable end is one past the previous token: tokens may touch but not overlap.
            EXPECT_GE(t.start, end) << "disjoint, in order: " << where;
            EXPECT_LE(t.start + t.length, line.size()) << where;
            end = t.start + t.length;
            if (t.type == Token::Relay) {
                // Needed before the next check: with no hops, size() - 1 is -1, and an emphasis of
                // -1 would pass unnoticed.
                ASSERT_FALSE(t.relaySegments.isEmpty()) << where;
                EXPECT_EQ(t.emphasisSegment, t.relaySegments.size() - 1) << where;
                // Hops lie inside the token but need not fill it: in "> K2XYZ>K3DEF ACK" the token
                // starts at 0 and its first hop at 2.
                for (auto const &[s, l] : t.relaySegments) {
                    EXPECT_GE(s, t.start) << where;
                    EXPECT_LE(s + l, t.start + t.length) << where;
                }
            } else {
                EXPECT_TRUE(t.relaySegments.isEmpty()) << where;
                EXPECT_EQ(t.emphasisSegment, -1) << where;
            }
        }
        EXPECT_LE(senders, 1) << where;
        EXPECT_LE(targets, 1) << where;
        EXPECT_LE(commands, 1) << where;

        // The alphabet and pieces are plain ASCII, so lower-casing keeps the length and the
        // positions can be compared directly. The tool-tips must match too, since they show
        // callsigns in upper case.
        const QList<Token> lower = P::parseTokensForLine(line.toLower(), sel.toLower());
        EXPECT_EQ(shape(lower), shape(tokens)) << where;
        EXPECT_EQ(tips(lower), tips(tokens)) << where;
        // The same input must give the same result after other calls, so state carried over from
        // one parse to the next would show here.
        const QList<Token> again = P::parseTokensForLine(line, sel);
        EXPECT_EQ(shape(again), shape(tokens)) << where;
        EXPECT_EQ(tips(again), tips(tokens)) << where;
        // Stops at the first bad line; otherwise one fault could repeat its messages over
        // thousands of iterations.
        if (HasFailure())
            break;
    }
}
