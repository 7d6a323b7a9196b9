// The directed-command handler's text rules without a window: relay paths, pass-on and relayed
// commands, the filters over a path, the answers it composes, and random texts from the air.
#include "command_rules.h"

#include <QDateTime>

#include <gtest/gtest.h>
#include <random>

using namespace qv::cmd;

namespace {
QDateTime const kNow{QDate{2024, 5, 1}, QTime{12, 0, 0}, Qt::UTC};
}

TEST(CommandRules, RelayPathCallsigns)
{
    struct Case
    {
        QString text;
        QStringList path;
    };
    // clang-format off
    Case const cases[] = {
        {"HELLO",                              {"K1ABC"}},
        {"HELLO *DE* W2XYZ",                   {"K1ABC", "W2XYZ"}},
        {"HI *DE* W2XYZ VIA N3AA/P",           {"K1ABC", "N3AA/P", "W2XYZ"}}, // the last relay first
        {"HI *DE* VE3/W2XYZ/QRP",              {"K1ABC", "VE3/W2XYZ/QRP"}},
        {"HI via W2XYZ",                       {"K1ABC"}},                    // lower case is no marker
        {"HI *DE*W2XYZ",                       {"K1ABC"}},                    // a blank on both sides
        {"HI*DE* W2XYZ",                       {"K1ABC"}},
        {"HI *DE* HELLO",                      {"K1ABC"}},                    // no callsign after it
    };
    // clang-format on
    for (auto const &c : cases)
        EXPECT_EQ(relayPathCallsigns("K1ABC", c.text), c.path) << c.text.toStdString();
}

TEST(CommandRules, RelayPassOnAndRelayedCommands)
{
    // Passing on: the leading callsign gets ">", the sender follows " *DE* ".
    EXPECT_EQ(relayPassOn("N3AA HELLO", "K1ABC"), QString("N3AA>HELLO *DE* K1ABC"));
    EXPECT_EQ(relayPassOn("N3AA>HELLO", "K1ABC"), QString("N3AA>HELLO *DE* K1ABC"));
    EXPECT_EQ(relayPassOn("N3AA/P>SNR?", "K1ABC"), QString("N3AA/P>SNR? *DE* K1ABC"));
    EXPECT_FALSE(relayPassOn("HELLO THERE", "K1ABC")); // no callsign first: the destination
    EXPECT_FALSE(relayPassOn("N3AA", "K1ABC"));        // no type character after it
    EXPECT_FALSE(relayPassOn("", "K1ABC"));

    struct Case
    {
        QString text;
        QString command;
        QString rest;
        bool hasParts;
    };
    // clang-format off
    Case const cases[] = {
        {"SNR? *DE* W2XYZ",            " SNR?",       "*DE* W2XYZ",          true},
        {"SNR?",                       " SNR?",       "",                    false},
        {"MSG TO: N3AA HI *DE* W2XYZ", " MSG TO:",    "N3AA HI *DE* W2XYZ",  true},
        {"MSG TO:N3AA HI",             " MSG TO:",    "N3AA HI",             true},
        {"MSG HELLO",                  " MSG",        "HELLO",               true},
        {"QUERY MSGS *DE* W2XYZ",      " QUERY MSGS", "*DE* W2XYZ",          true},
        {"QUERY MSGS? *DE* W2XYZ",     " QUERY MSGS", "*DE* W2XYZ",          true},
        {"QUERY CALL N3AA",            " QUERY CALL", "N3AA",                true},
        {"QUERY MSG 12",               " QUERY",      "MSG 12",              true},
        {"HELLO THERE",                " HELLO",      "HELLO THERE",         true},
        {"",                           "",            "",                    false},
    };
    // clang-format on
    for (auto const &c : cases) {
        RelayedCommand const r = relayedCommand(c.text);
        EXPECT_EQ(r.command, c.command) << c.text.toStdString();
        EXPECT_EQ(r.text, c.rest) << c.text.toStdString();
        EXPECT_EQ(r.hasParts, c.hasParts) << c.text.toStdString();
    }
}

TEST(CommandRules, FiltersJudgeThePathTheAnswerTakes)
{
    // A direct command: the path is the sender; a relay names its stations, the origin last.
    EXPECT_EQ(answeredPath("K1ABC", "", "SNR?"), QStringList{"K1ABC"});
    EXPECT_EQ(answeredPath("K1ABC", "", "HI *DE* W2XYZ"), (QStringList{"K1ABC", "W2XYZ"}));
    EXPECT_EQ(answeredPath("K1ABC", "K1ABC>W2XYZ", "*DE* N3AA"), (QStringList{"K1ABC", "W2XYZ"}));

    struct Case
    {
        QSet<QString> list;
        QStringList path;
        bool black, white;
    };
    // clang-format off
    // The black list holds over every station of the path, the white list judges the sender
    // (the first of the path) alone.
    Case const cases[] = {
        {{},               {"K1ABC", "W2XYZ"},   false, true},  // empty lists are off
        {{"W2XYZ"},        {"K1ABC", "W2XYZ"},   true,  false}, // named in the text: black, not white
        {{"K1ABC"},        {"K1ABC", "W2XYZ"},   true,  true},  // the sender
        {{"W2XYZ"},        {"K1ABC", "W2XYZ/P"}, true,  false}, // by base callsign
        {{"K1ABC"},        {"K1ABC/P", "W2XYZ"}, true,  true},
        {{"W2XYZ"},        {"VE3/W2XYZ"},        true,  true},
        {{"N3AA"},         {"K1ABC", "W2XYZ"},   false, false},
    };
    // clang-format on
    for (auto const &c : cases) {
        EXPECT_EQ(blockedByBlacklist(c.list, c.path), c.black) << c.path.join('>').toStdString();
        EXPECT_EQ(allowedByWhitelist(c.list, c.path.constFirst()), c.white) << c.path.join('>').toStdString();
    }
}

TEST(CommandRules, AnswerTexts)
{
    EXPECT_EQ(directedText("K1ABC", " SNR?", "", "", 0, "#"), "K1ABC SNR?");
    EXPECT_EQ(directedText("K1ABC", " MSG", "", "HELLO  ", 2, "\u2662"), "K1ABC MSG HELLO \u2662 ");
    EXPECT_EQ(directedText("@HB", " HEARTBEAT", "FN42", "", 3, "#"), "@HB HEARTBEAT FN42 # ");

    // Received records read as heard: a CQ frame's whole message is not repeated after its
    // command, a heartbeat frame's grid follows the command.
    struct Heard
    {
        char const *from, *to, *cmd, *grid, *extra, *text;
        int bits;
        char const *directed;
    };
    // clang-format off
    Heard const heard[] = {
        {"K2UXB", "@ALLCALL", " CQ", "", "", "K2UXB: @ALLCALL CQ CQ CQ EM12 ", 3, "@ALLCALL CQ CQ CQ EM12 # "},
        {"K2UXB", "@ALLCALL", " CQ", "", "", "K2UXB: @ALLCALL CQ DX EM12 ", 0,    "@ALLCALL CQ DX EM12"},
        {"K2UXB", "@ALLCALL", " CQ", "", "", "K2UXB: @ALLCALL CQ  ", 0,           "@ALLCALL CQ"},
        {"K2UXB", "@ALLCALL", " CQ", "", "", "K2UXB: @ALLCALL CQX", 0,            "@ALLCALL CQ K2UXB: @ALLCALL CQX"},
        {"K2UXB", "@ALLCALL", " CQ", "", "", "N0ONE: @ALLCALL CQ EM12", 0,        "@ALLCALL CQ N0ONE: @ALLCALL CQ EM12"},
        {"W1UXA", "@HB", " HEARTBEAT", "FN42", "", "", 3,                          "@HB HEARTBEAT FN42 # "},
        {"W1UXA", "@HB", " HEARTBEAT", "", "", "", 3,                              "@HB HEARTBEAT # "},
        {"W1UXA", "@HB", " HEARTBEAT", "FN42", "FN31", "", 0,                      "@HB HEARTBEAT FN31"},
        {"W1UXA", "K1ABC", " MSG", "FN42", "", "HELLO", 0,                         "K1ABC MSG HELLO"},
        {"W1UXA", "K1ABC", " SNR?", "FN42", "", "", 2,                             "K1ABC SNR? # "},
    };
    // clang-format on
    for (auto const &h : heard)
        EXPECT_EQ(heardDirectedText(h.from, h.to, h.cmd, h.grid, h.extra, h.text, h.bits, "#"), h.directed) << h.text;

    EXPECT_EQ(heartbeatNote(-1, 0), "");
    EXPECT_EQ(heartbeatNote(7, 1), "MSG ID 7");
    EXPECT_EQ(heartbeatNote(7, 2), "MSG ID 7 +1)");

    EXPECT_EQ(heldMessageAnswer("W2XYZ", "HI", "N3AA", -1, 5), "W2XYZ MSG HI FROM N3AA");
    EXPECT_EQ(heldMessageAnswer("W2XYZ", "HI", "N3AA", 9, 2), "W2XYZ MSG HI FROM N3AA NEXT MSG ID 9");
    EXPECT_EQ(heldMessageAnswer("W2XYZ", "HI", "N3AA", 9, 5), "W2XYZ MSG HI FROM N3AA NEXT MSG ID 9 +3");
    // Text from the air with "%" signs stays as it came.
    EXPECT_EQ(heldMessageAnswer("W2XYZ", "100%1 %2", "N3AA", -1, 0), "W2XYZ MSG 100%1 %2 FROM N3AA");

    EXPECT_EQ(waitingAnswer("W2XYZ", 4, 3, false), "W2XYZ YES MSG ID 4 +2");
    EXPECT_EQ(waitingAnswer("W2XYZ", 4, 1, true), "W2XYZ YES MSG ID 4");
    EXPECT_EQ(waitingAnswer("W2XYZ", -1, 0, false), "W2XYZ NO");
    EXPECT_EQ(waitingAnswer("W2XYZ", -1, 0, true), "");
}

TEST(CommandRules, HeardStationsWithAging)
{
    auto ago = [](int seconds) { return kNow.addSecs(-seconds); };
    // In ascending callsign order, as call activity keeps them.
    QList<Heard> const heard{
        {"AA1A", "AA1A", -3, ago(30)}, {"BB2B", "BB2B", 0, ago(599)}, // 9:59: still in
        {"CC3C", "CC3C", 5, ago(600)},                                // 10:00: aged out
        {"DD4D", "DD4D", 1, ago(10)},  {"EE5E/P", "EE5E/P", -12, ago(120)},
        {"FF6F", "FF6F", 2, ago(10)},  // as new as DD4D: callsign order keeps it after
        {"W2XYZ", "W2XYZ", 9, ago(1)}, // the asking station is never listed
    };
    EXPECT_EQ(hearingAnswer("W2XYZ", heard, kNow, 10), "W2XYZ HEARING DD4D FF6F AA1A EE5E/P");
    EXPECT_EQ(hearingAnswer("W2XYZ", heard.mid(1, 2), kNow, 10), "W2XYZ HEARING BB2B");
    EXPECT_EQ(hearingAnswer("W2XYZ", {}, kNow, 10), "W2XYZ HEARING");
    EXPECT_EQ(hearingAnswer("W2XYZ", heard.mid(2, 1), kNow, 0), "W2XYZ HEARING CC3C"); // 0: no aging

    EXPECT_TRUE(queryCallLine("EE5E", heard, kNow, 10).startsWith("-12 (")); // by base callsign
    EXPECT_EQ(queryCallLine("CC3C", heard, kNow, 10), "");                   // aged out
    EXPECT_EQ(queryCallLine("ZZ9Z", heard, kNow, 10), "");
}

// Texts from the air: random characters of the on-air alphabet with marker words mixed in.
TEST(CommandRules, RandomTextsFromTheAir)
{
    std::mt19937 rng(2024);
    QString const alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 /@>?:*+-.,%_");
    QStringList const words{"*DE*", "VIA", "MSG",   "TO:",     "QUERY", "MSGS", "CALL", "SNR?",
                            "ACK",  ">",   "K1ABC", "W2XYZ/P", " ",     "",     "HB",   "HEARTBEAT"};
    for (int i = 0; i < 20000; ++i) {
        QString text;
        int const n = int(rng() % 12);
        for (int k = 0; k < n; ++k) {
            if (rng() % 2) {
                text += words[int(rng() % words.size())];
            } else {
                int const len = int(rng() % 8);
                for (int j = 0; j < len; ++j)
                    text += alphabet[int(rng() % alphabet.size())];
            }
            if (rng() % 3)
                text += QLatin1Char(' ');
        }
        QStringList const path = relayPathCallsigns("K1ABC", text);
        ASSERT_FALSE(path.isEmpty());
        EXPECT_EQ(path.first(), "K1ABC");
        for (auto const &call : path.mid(1))
            EXPECT_TRUE(text.contains(call)) << text.toStdString();
        if (auto passOn = relayPassOn(text, "K1ABC")) {
            EXPECT_TRUE(passOn->endsWith(" *DE* K1ABC")) << text.toStdString();
        }
        RelayedCommand const r = relayedCommand(text);
        EXPECT_LE(r.text.size(), text.size()) << text.toStdString();
        if (!r.hasParts) {
            EXPECT_TRUE(r.text.isEmpty()) << text.toStdString();
        }
        (void)answeredPath("K1ABC", i % 2 ? QString() : text, text);
    }
}
