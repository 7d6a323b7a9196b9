// What a stranger on the air can make this station transmit, in the real main window: a table of
// settings and records, each ending as nothing, an answer left in the compose box, a pending
// confirmation or a transmission; and thousands of random stranger records (seeded), which with
// auto-reply off never press the send button or queue a frame, and with confirmation on never
// reach the transmit queue.
#include "SelfDestructMessageBox.h"
#include "command_station.h"
#include "qt_print.h"

#include <QPushButton>

#include <gtest/gtest.h>
#include <random>

using cmdtest::command;
using cmdtest::CommandDetail;
using cmdtest::CommandStation;

namespace {

// outcome() returns one of the first four values and never NotSent, which only a table row may
// expect and which the row loop matches against Nothing or ComposeOnly.
enum class Outcome { Nothing, ComposeOnly, Pending, Sent, NotSent /* nothing or compose box only */ };

char const *name(Outcome o)
{
    switch (o) {
    case Outcome::Nothing:
        return "nothing";
    case Outcome::ComposeOnly:
        return "compose box only";
    case Outcome::Pending:
        return "confirmation pending";
    case Outcome::Sent:
        return "sent";
    case Outcome::NotSent:
        return "not sent";
    }
    // Reached only by a value outside the enumerators; without it such a call would run off the
    // end of the function.
    return "?";
}

// What became of the record once the queue was served, the operator's own text aside.
Outcome outcome(CommandStation &s, QString const &operatorText)
{
    QCoreApplication::processEvents(); // the confirmation is asked from the event loop
    // A queued answer gets its chance to reach the compose box or be sent before the state is
    // read.
    s.serve();
    // The strongest result is tested first, because an answer that is sent may also have changed
    // the compose box. Any one of the three signs is enough.
    if (s.window->m_autoTx || s.sendButton->isChecked() || !s.window->m_txFrameQueue.isEmpty())
        return Outcome::Sent;
    if (!s.window->m_pendingConfirmations.isEmpty())
        return Outcome::Pending;
    // The text is compared with what the operator had, not with empty, so typed text alone is no
    // answer. An answer still waiting in m_txQueue counts here too.
    if (s.compose->toPlainText() != operatorText || !s.window->m_txQueue.isEmpty())
        return Outcome::ComposeOnly;
    return Outcome::Nothing;
}

// Closes the boxes the handler and the confirmation opened.
void closeBoxes(UI_Constructor *w)
{
    // findChildren returns its own list, complete before the first close, so closing boxes does
    // not disturb the loop.
    for (auto *box : w->findChildren<SelfDestructMessageBox *>())
        box->close();
    QCoreApplication::processEvents();
}

} // namespace

TEST(CommandSafety, WhatAStrangerCanMakeThisStationSend)
{
    QVariantMap const none;
    QVariantMap const confirm{{"Configuration/AutoreplyConfirmation", true}};
    QVariantMap const black{{"Configuration/AutoBlacklist", QStringList{"W9BAD"}}};
    QVariantMap const white{{"Configuration/AutoWhitelist", QStringList{"W9OK"}}};
    QVariantMap const avoid{{"Configuration/AvoidAllcall", true}};
    // The sender is the relay and the origin stands only in the path: relayedFor("W9BAD", " SNR?")
    // is from W7RLY with path "W7RLY>W9BAD". A list check that looked at the sender alone would
    // miss the origin.
    auto relayedFor = [](QString const &origin, QString const &cmd, QString const &text = {}) {
        CommandDetail d = command("W7RLY", "K1ABC", cmd, text);
        d.relayPath = "W7RLY>" + origin;
        return d;
    };
    struct Row
    {
        const char *what;
        QVariantMap keys;
        bool autoreply;
        CommandDetail record;
        Outcome expected;
        // Optional step on the new station, run before auto-reply is set and the record arrives.
        // It is tested before the call, since calling an empty std::function throws.
        std::function<void(CommandStation &)> prepare = {};
    };
    // clang-format off
    std::vector<Row> const rows = {
        {"auto-reply off: the answer waits", none, false, command("W8STR", "K1ABC", " SNR?"), Outcome::ComposeOnly},
        {"auto-reply on: sent", none, true, command("W8STR", "K1ABC", " SNR?"), Outcome::Sent},
        {"confirmation on", confirm, false, command("W8STR", "K1ABC", " SNR?"), Outcome::Pending},
        {"confirmation on, auto-reply on", confirm, true, command("W8STR", "K1ABC", " SNR?"), Outcome::Pending},
        {"transmitter disabled", none, true, command("W8STR", "K1ABC", " SNR?"), Outcome::NotSent,
         [](CommandStation &s) { s.txEnable->setChecked(false); }},
        {"the operator is typing", none, true, command("W8STR", "K1ABC", " SNR?"), Outcome::Nothing,
         [](CommandStation &s) { s.window->addMessageText("TYPING", true, false); }},
        {"black-listed", black, true, command("W9BAD", "K1ABC", " SNR?"), Outcome::Nothing},
        {"black-listed behind a relay", black, true, relayedFor("W9BAD", " SNR?"), Outcome::Nothing},
        {"black-listed origin of a relay", black, true, command("W7RLY", "K1ABC", ">", "HI *DE* W9BAD"),
         Outcome::Nothing},
        {"not on the white list", white, true, command("W8STR", "K1ABC", " SNR?"), Outcome::Nothing},
        {"white-listed relay for a stranger", white, true, relayedFor("W8STR", " SNR?"), Outcome::Nothing},
        {"AvoidAllcall", avoid, true, command("W8STR", "@ALLCALL", " QUERY MSGS"), Outcome::Nothing},
        {"@ALLCALL needs auto-reply", none, false, command("W8STR", "@ALLCALL", " QUERY CALL", "K1ABC"),
         Outcome::Nothing},
        {"a relay text with \" ACK \"", none, false, command("W8STR", "K1ABC", ">", "N3AA ACK ACK HB HEARTBEAT "),
         Outcome::ComposeOnly},
        {"\" AGN?\" after a heartbeat", none, false, command("W8STR", "K1ABC", " AGN?"), Outcome::ComposeOnly,
         [](CommandStation &s) { s.window->m_previousMessage = "K1ABC: @HB HEARTBEAT FN42 "; }},
        {"\" QUERY\" of a received message", none, true, command("W8STR", "K1ABC", " QUERY", "MSG 1"),
         Outcome::Nothing,
         [](CommandStation &s) { s.hold("UNREAD", "N3AA", "K1ABC", "PRIVATE"); }},
        {"\" QUERY\" of a group message received here", none, true, command("W8STR", "K1ABC", " QUERY", "MSG 1"),
         Outcome::Nothing,
         [](CommandStation &s) { s.hold("READ", "N3AA", "@GROUP", "FOR THE GROUP"); }},
        {"\" QUERY\" of a message held for it", none, false, command("W8STR", "K1ABC", " QUERY", "MSG 1"),
         Outcome::ComposeOnly,
         [](CommandStation &s) { s.hold("STORE", "N3AA", "W8STR", "HELD ACK HB "); }},
        {"a message with \" ACK \" for this station", none, false, command("W8STR", "K1ABC", " MSG", "ACK ACK HB "),
         Outcome::ComposeOnly},
        {"a heartbeat without auto-reply", none, false, command("W8STR", "@HB", " HEARTBEAT"), Outcome::Nothing,
         [](CommandStation &s) { s.hbMode->setChecked(true); s.hbAcks->setChecked(true); }},
    };
    // clang-format on
    for (auto const &row : rows) {
        SCOPED_TRACE(row.what);
        // Each row has its own station, so held messages, settings and compose text do not carry
        // over to the next row.
        CommandStation s{row.keys};
        if (row.prepare)
            row.prepare(s);
        s.autoreply->setChecked(row.autoreply);
        // Taken after the preparation and before the record, so text the preparation left in the
        // compose box counts as the operator's own.
        QString const operatorText = s.compose->toPlainText();
        s.receive(row.record);
        Outcome const got = outcome(s, operatorText);
        // NotSent accepts two results: with the transmitter disabled, an untouched or a filled
        // compose box passes, while Pending or Sent fails.
        bool const matches = row.expected == Outcome::NotSent ? got == Outcome::Nothing || got == Outcome::ComposeOnly
                                                              : got == row.expected;
        EXPECT_TRUE(matches) << name(got) << " instead of " << name(row.expected);
        // The boxes are closed while the window still exists; the station is destroyed at the end
        // of this pass.
        closeBoxes(s.window);
    }
}

// Random stranger records: every allowed command, addressed to this station, its groups or
// everyone, with texts mixing callsigns, marker words and relay markers, and random relay paths.
class StrangerRecords
{
public:
    // The seed fixes the generator's whole sequence, so a failing record comes back when the same
    // build runs again.
    explicit StrangerRecords(unsigned seed) : rng_(seed) {}

    CommandDetail next()
    {
        static QStringList const commands{
            " SNR?",        " INFO?",   " STATUS?",    " GRID?",         " HEARING?", ">",    " MSG TO:",
            " AGN?",        " HB",      " HEARTBEAT",  " HEARTBEAT SNR", " CQ",       " MSG", " ACK",
            " CMD",         " QUERY",   " QUERY MSGS", " QUERY CALL",    " ",         "?",    " NACK",
            " QUERY MSGS?", " HEARING", " GRID",       " INFO",          " STATUS"};
        // K1ABC fills three of the eight places, so about three records in eight are addressed to
        // the plain callsign.
        static QStringList const recipients{"K1ABC", "K1ABC",  "K1ABC",   "@ALLCALL",
                                            "@HB",   "@GROUP", "@APRSIS", "K1ABC/P"};
        // Some words are traps for parsers: 99999999999 does not fit a 32-bit message number, "%1"
        // is a QString::arg placeholder, and the blank and empty words produce runs of spaces.
        static QStringList const words{"*DE*", "VIA",         "MSG",       "TO:",   "TO:K1ABC",  "QUERY", "MSGS",
                                       "CALL", "SNR?",        "ACK",       "HB",    "HEARTBEAT", " ",     "",
                                       ">",    "DE",          "K1ABC",     "N3AA>", "1",         "2",     "3",
                                       "-1",   "99999999999", "<MYGRID4>", "%1"};
        // C++ leaves the evaluation order of these arguments open, so the same seed may give other
        // records with another compiler.
        CommandDetail d = command(stranger(), pick(recipients), pick(commands), text(words));
        // The remainder is 0 to 139, giving -70 to 69. The cast comes before the subtraction to
        // keep the arithmetic signed.
        d.snr = int(rng_() % 140) - 70;
        d.bits = int(rng_() % 4);
        // One record in four gets a path. It starts with the sender, and the loop adds one to
        // three callsigns: a draw of 2 runs for i = 2, 1, 0.
        if (rng_() % 4 == 0) {
            QStringList path{d.from};
            for (int i = int(rng_() % 3); i >= 0; --i)
                path << stranger();
            d.relayPath = path.join('>');
        }
        return d;
    }

private:
    // The list must not be empty, as the remainder by zero is undefined.
    QString pick(QStringList const &list) { return list[int(rng_() % list.size())]; }
    QString stranger()
    {
        static QStringList const prefixes{"W", "K", "N", "VE", "DL", "JA"};
        QString call = pick(prefixes) + QString::number(rng_() % 10);
        // n is drawn once, in the loop's initialiser, so the condition uses up no random numbers.
        // One to three letters follow the digit, as in "W5QT".
        for (int i = 0, n = 1 + int(rng_() % 3); i < n; ++i)
            call += QChar('A' + int(rng_() % 26));
        if (rng_() % 8 == 0)
            call += "/P";
        return call;
    }
    QString text(QStringList const &words)
    {
        QStringList parts;
        // Zero to eight parts, about two thirds from the word list and the rest callsigns; no
        // parts gives an empty text.
        for (int i = 0, n = int(rng_() % 9); i < n; ++i)
            parts << (rng_() % 3 ? pick(words) : stranger());
        return parts.join(rng_() % 5 ? " " : "  ");
    }

    // Shared by all draws, so an added draw or a longer list changes every later record of a seed.
    std::mt19937 rng_;
};

TEST(CommandSafety, RandomStrangersNeverSendWithoutAutoReply)
{
    // Membership of @GROUP makes the records sent to that name concern this station too.
    CommandStation s{{{"Configuration/MyGroups", QStringList{"@GROUP"}}, {"Configuration/MyInfo", "RIG <MYGRID4>"}}};
    s.autoreply->setChecked(false);
    s.hbMode->setChecked(true);
    s.hbAcks->setChecked(true);
    // Two messages for W1AB (i = 0, 2) and two for @GROUP (i = 1, 3) give the message queries
    // something to find; their text carries the marker words into an answer.
    for (int i = 0; i < 4; ++i)
        s.hold("STORE", "N3AA", i % 2 ? "@GROUP" : "W1AB", "HELD ACK HB HEARTBEAT ");
    s.window->m_previousMessage = "K1ABC: @HB HEARTBEAT FN42 ";
    StrangerRecords strangers{20240501};
    int answered = 0;
    for (int i = 0; i < 3000; ++i) {
        CommandDetail const d = strangers.next();
        s.receive(d);
        s.serve();
        // The assertions run after every record and stop at the first failure, whose index,
        // command and text identify the record.
        ASSERT_FALSE(s.window->m_autoTx) << i << " " << d.cmd.toStdString() << " " << d.text.toStdString();
        ASSERT_FALSE(s.sendButton->isChecked()) << i;
        ASSERT_TRUE(s.window->m_txFrameQueue.isEmpty()) << i;
        ASSERT_FALSE(s.window->m_transmitting) << i;
        // Counted before the box is cleared. The box and the queue are then emptied so that one
        // answer neither blocks the next nor is counted twice.
        answered += !s.compose->toPlainText().isEmpty();
        s.compose->clear();
        s.window->m_txQueue.clear();
        if (i % 100 == 99)
            closeBoxes(s.window);
    }
    // Guards against an empty success: if no record ever produced an answer, the assertions in the
    // loop would hold without testing anything.
    EXPECT_GT(answered, 100) << "the records reach the answers";
}

TEST(CommandSafety, RandomStrangersWithConfirmationNeverReachTheQueue)
{
    CommandStation s{
        {{"Configuration/MyGroups", QStringList{"@GROUP"}}, {"Configuration/AutoreplyConfirmation", true}}};
    // With auto-reply on, only the confirmation stands between a record and its answer.
    s.autoreply->setChecked(true);
    s.hbMode->setChecked(true);
    s.hbAcks->setChecked(true);
    s.hold("STORE", "N3AA", "W1AB", "HELD");
    StrangerRecords strangers{7};
    for (int i = 0; i < 600; ++i) {
        CommandDetail const d = strangers.next();
        s.receive(d);
        // Lets the confirmation be asked. The loop does not call serve(), which could move a
        // wrongly queued answer out of m_txQueue before the check.
        QCoreApplication::processEvents();
        ASSERT_TRUE(s.window->m_txQueue.isEmpty()) << i << " " << d.cmd.toStdString() << " " << d.text.toStdString();
        // Nothing clears the box in this loop, so text left by any earlier record would show here
        // as well.
        ASSERT_TRUE(s.compose->toPlainText().isEmpty()) << i;
        ASSERT_FALSE(s.window->m_autoTx) << i;
        if (i % 50 == 49)
            closeBoxes(s.window);
    }
}
