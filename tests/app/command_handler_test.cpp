// The directed-command handler in the real main window offscreen: records pushed into
// rxCommandQueue, replies observed in the prioritised queue and the compose box, messages in the
// real inbox file, call activity, the "RX.DIRECTED" messages on the local API and the boxes shown.
#include "SelfDestructMessageBox.h"
#include "command_station.h"
#include "qt_print.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using cmdtest::command;
using cmdtest::CommandStation;

namespace {

// End mark expected after the directed text when the record's bits contain 2, the last-frame flag.
QString const kEot = QStringLiteral("\u2662");

// Texts of the message boxes still on screen. Boxes are found as children of the window, so the
// visibility check is needed to leave out those that exist but are not shown.
QStringList newMessageBoxes(UI_Constructor *w)
{
    QStringList texts;
    for (auto *box : w->findChildren<SelfDestructMessageBox *>())
        if (box->windowTitle() == QLatin1String("New Message Received") && box->isVisible())
            texts << box->text();
    return texts;
}

// A station heard `secondsAgo` before the test clock.
void heard(CommandStation &s, QString const &call, int snr, int secondsAgo)
{
    // Only the callsign, SNR and time are filled in; the other fields keep their defaults. The
    // time is taken from the drifting clock the handler is tested against, so ages stay exact, and
    // an earlier entry of the same callsign is replaced.
    UI_Constructor::CallDetail cd;
    cd.call = call;
    cd.snr = snr;
    cd.utcTimestamp = DriftingDateTime::currentDateTimeUtc().addSecs(-secondsAgo);
    s.window->m_callActivity.insert(call, cd);
}

} // namespace

// One station runs through all the rows, so call activity adds up. The logged rows therefore use a
// sender of their own each, or an entry left by an earlier row could pass for a new one.
TEST(CommandIntake, LoggedForEveryoneShownAndAnsweredOnlyForThisStation)
{
    CommandStation s;
    struct Case
    {
        const char *what;
        QString from, to, cmd, text;
        // Frame flags: 1 marks the first frame and 2 the last, so 3 is a message of a single
        // frame. The grid row with 1 shows that the answer does not wait for a last frame.
        int bits;
        bool logged; // call activity and "RX.DIRECTED"
        bool acked;  // the sender's ACK time
        QString reply;
    };
    // clang-format off
    Case const cases[] = {
        {"an unknown sender leaves no trace",   "<....>", "K1ABC",  " SNR?", "",            3, false, false, ""},
        {"an unknown recipient too",            "W1AAA",  "<....>", " SNR?", "",            3, false, false, ""},
        {"a command outside the table",         "W1AAB",  "K1ABC",  " FOO?", "",            3, false, false, ""},
        {"to another station: logged only",     "W1AAC",  "N3AA",   " SNR?", "",            3, true,  false, ""},
        {"an ACK in the text sets the time",    "W1AAD",  "N3AA",   " ",     "N3AA: ACK",   3, true,  true,  ""},
        {"to this station: answered",           "W1AAE",  "K1ABC",  " SNR?", "",            3, true,  true,  "W1AAE SNR -05"},
        {"a grid query, first frame only",      "W1AAF",  "K1ABC",  " GRID?", "",           1, true,  true,  "W1AAF GRID FN42"},
        {"to @APRSIS: like this station",       "W1AAG",  "@APRSIS"," SNR?", "",            3, true,  false, "W1AAG SNR -05"},
        {"to @ALLCALL without auto-reply",      "W1AAH",  "@ALLCALL"," SNR?", "",           3, true,  false, ""},
    };
    // clang-format on
    for (auto const &c : cases) {
        SCOPED_TRACE(c.what);
        s.window->m_txQueue.clear();
        // Messages reach the local API with a delay, so a logged row waits until the count has
        // grown by exactly one from this value.
        auto const before = s.apiMessages("RX.DIRECTED").size();
        auto d = command(c.from, c.to, c.cmd, c.text);
        d.bits = c.bits;
        s.receive(d);
        bool const inActivity = s.window->m_callActivity.contains(c.from);
        EXPECT_EQ(inActivity, c.logged);
        if (inActivity) {
            // The ACK time is set by a command to this station's own callsign or by an ACK in the
            // text, even one meant for N3AA. Commands to @APRSIS and @ALLCALL are logged without
            // it.
            EXPECT_EQ(s.window->m_callActivity.value(c.from).ackTimestamp.isValid(), c.acked);
        }
        if (c.logged) {
            EXPECT_TRUE(qvtest::waitFor([&] { return s.apiMessages("RX.DIRECTED").size() == before + 1; }));
        }
        EXPECT_EQ(s.queued(), c.reply.isEmpty() ? QStringList{} : QStringList{c.reply});
    }
    // Nothing from the untraced rows reached the local API.
    for (auto const &m : s.apiMessages("RX.DIRECTED"))
        EXPECT_NE(m.params.value("FROM").toString(), "<....>");

    // The directed text of a last frame carries the end mark, on the API as in the log.
    auto last = command("W2XYZ", "N3AA", " MSG", "HELLO");
    last.bits = 2;
    s.receive(last);
    // The earlier rows left messages of their own, so waiting for a non-empty list would not do:
    // the last one has to come from W2XYZ before its fields are read.
    ASSERT_TRUE(qvtest::waitFor([&] {
        auto const all = s.apiMessages("RX.DIRECTED");
        return !all.isEmpty() && all.last().params.value("FROM").toString() == "W2XYZ";
    }));
    auto const m = s.apiMessages("RX.DIRECTED").last();
    EXPECT_EQ(m.value, "N3AA MSG HELLO " + kEot + " ");
    EXPECT_EQ(m.params.value("TEXT").toString(), m.value);
    EXPECT_EQ(m.params.value("CMD").toString(), " MSG");
    EXPECT_EQ(m.params.value("FREQ").toInteger(), 14079200);
    EXPECT_EQ(m.params.value("OFFSET").toInt(), 1200);
    EXPECT_EQ(m.params.value("SPEED").toInt(), Varicode::Normal);
    EXPECT_EQ(m.params.value("_ID").toInt(), -1);
    EXPECT_EQ(m.params.value("UTC").toInteger(), last.utcTimestamp.toMSecsSinceEpoch());

    // A grid report to @APRSIS with two grids: two more call-activity updates, queued for spotting.
    s.window->m_spotQueue.clear();
    s.receive(command("W3GRD", "@APRSIS", " GRID", "FN20 FN31"));
    QStringList grids;
    for (auto const &cd : s.window->m_spotQueue)
        grids << cd.grid;
    // The report itself is queued first, without a grid, and then one entry follows for each grid
    // in the text. The last grid, FN31, is the one call activity keeps.
    EXPECT_EQ(grids, (QStringList{"", "FN20", "FN31"}));
    EXPECT_EQ(s.window->m_callActivity.value("W3GRD").grid, "FN31");
}

TEST(CommandFilters, AllcallGuardWhiteAndBlackListsAndIdleWatchdog)
{
    {
        SCOPED_TRACE("@ALLCALL repeat guard");
        CommandStation s;
        // Needed for the first step to be answered at all: @ALLCALL queries get a reply only with
        // auto-reply on.
        s.autoreply->setChecked(true);
        heard(s, "N3AA", -9, 0);
        qint64 const t0 = s.clock;
        struct Step
        {
            // Counted from t0, not from the step before. The query at 899 s is dropped and must
            // not restart the guard, or the one at 900 s would be dropped too. The answer at 900 s
            // does restart it, so 1799 s is again only 899 s later.
            int seconds;
            bool answered;
        };
        // 899 s after an answer: dropped, heartbeats and queries alike; 900 s: answered again.
        for (Step const step : {Step{0, true}, Step{899, false}, Step{900, true}, Step{1799, false}}) {
            s.window->m_txQueue.clear();
            s.clock = t0 + step.seconds * 1000LL;
            s.receive(command("W2XYZ", "@ALLCALL", " QUERY CALL", "N3AA"));
            EXPECT_EQ(s.queued().size(), step.answered ? 1 : 0) << step.seconds;
        }
    }
    {
        SCOPED_TRACE("white list judged on the sender, by base callsign too");
        CommandStation s{{{"Configuration/AutoWhitelist", QStringList{"W2XYZ"}}}};
        s.receive(command("W2XYZ/P", "K1ABC", " SNR?"));
        s.receive(command("VE3/W2XYZ", "K1ABC", " SNR?"));
        s.receive(command("N3AA", "K1ABC", " SNR?"));
        // The sender W2XYZ is listed and N3AA is not. The answer still goes out along the whole
        // path, as W2XYZ>N3AA, because only the first station of the path is judged.
        auto relayed = command("W2XYZ", "K1ABC", " SNR?", "*DE* N3AA");
        relayed.relayPath = "W2XYZ>N3AA"; // W2XYZ relays for N3AA
        s.receive(relayed);
        auto strangerRelays = command("N3AA", "K1ABC", " SNR?", "*DE* W2XYZ");
        strangerRelays.relayPath = "N3AA>W2XYZ"; // a stranger naming a listed station
        s.receive(strangerRelays);
        QStringList answered = s.queued();
        // Sorted so that the comparison does not depend on the order in which the queue gives out
        // its entries.
        answered.sort();
        EXPECT_EQ(answered, (QStringList{"VE3/W2XYZ SNR -05", "W2XYZ/P SNR -05", "W2XYZ>N3AA SNR -05"}));
        EXPECT_TRUE(s.window->m_callActivity.contains("N3AA")) << "logged before the filter";
        // Words of a listed sender's text never make it unlisted: stored and acknowledged.
        s.window->m_txQueue.clear();
        s.receive(command("W2XYZ", "K1ABC", " MSG", "QSL VIA K2DEF"));
        // Columns are type, sender, recipient, text and path. The words " VIA K2DEF" stay in the
        // text but also extend the path to W2XYZ>K2DEF, and the acknowledgement is addressed along
        // it.
        EXPECT_EQ(s.rows(), "UNREAD|W2XYZ|K1ABC|QSL VIA K2DEF|W2XYZ>K2DEF");
        EXPECT_EQ(s.queued(), QStringList{"W2XYZ>K2DEF ACK"});
        // A stranger's message naming a listed station after " VIA " or " *DE* " is not taken.
        s.window->m_txQueue.clear();
        s.receive(command("N3AA", "K1ABC", " MSG", "HI VIA W2XYZ"));
        s.receive(command("N3AA", "K1ABC", " MSG", "HI *DE* W2XYZ"));
        // The rows are the same as before the two messages from N3AA, so neither was stored.
        EXPECT_EQ(s.rows(), "UNREAD|W2XYZ|K1ABC|QSL VIA K2DEF|W2XYZ>K2DEF");
        EXPECT_TRUE(s.queued().isEmpty()) << s.queued().join(" | ").toStdString();
    }
    {
        // Unlike the white list, the black list applies to the whole path. N3AA blocks the answer
        // as sender (by base callsign, N3AA/M), as the end of a relay path, and when named after
        // *DE* or VIA in the text.
        SCOPED_TRACE("black list, also behind a relay");
        CommandStation s{{{"Configuration/AutoBlacklist", QStringList{"N3AA"}}}};
        s.receive(command("N3AA/M", "K1ABC", " SNR?"));
        auto relayed = command("W2XYZ", "K1ABC", " SNR?");
        relayed.relayPath = "W2XYZ>N3AA";
        s.receive(relayed);
        s.receive(command("W2XYZ", "K1ABC", ">", "HELLO *DE* N3AA")); // its acknowledgement would reach N3AA
        s.receive(command("W2XYZ", "K1ABC", " MSG", "HI *DE* N3AA"));
        s.receive(command("W2XYZ", "K1ABC", " MSG", "QSL VIA N3AA"));
        EXPECT_TRUE(s.queued().isEmpty()) << s.queued().join(" | ").toStdString();
        EXPECT_EQ(s.rows(), "") << "a black-listed origin's message is not stored";
        // The counter-check: W2XYZ gets its answer when N3AA is not on the path, so the silence
        // above came from N3AA and not from the sender.
        s.receive(command("W2XYZ", "K1ABC", " SNR?"));
        EXPECT_EQ(s.queued(), QStringList{"W2XYZ SNR -05"});
    }
    {
        SCOPED_TRACE("idle watchdog: logged, nothing answered, stored or relayed");
        CommandStation s;
        // Set directly instead of waiting for the watchdog to run out. The three commands after it
        // are ones that would otherwise be answered, stored and passed on.
        s.window->m_idleTimedOut = true;
        s.receive(command("W2XYZ", "K1ABC", " SNR?"));
        s.receive(command("W2XYZ", "K1ABC", " MSG", "HELLO"));
        s.receive(command("W2XYZ", "K1ABC", ">", "N3AA HELLO"));
        EXPECT_TRUE(s.queued().isEmpty());
        EXPECT_EQ(s.rows(), "");
        EXPECT_TRUE(s.window->m_callActivity.contains("W2XYZ"));
    }
}

TEST(CommandAnswers, StationQueries)
{
    // In the info text <MYGRID4> becomes FN42 and the unknown <NOSUCH> becomes nothing, which
    // leaves the blank at the end of "RIG FN42 ". The empty status is there to show that such a
    // query gets no answer.
    CommandStation s{{{"Configuration/MyInfo", "RIG <MYGRID4> <NOSUCH>"},
                      {"Configuration/MyStatus", ""},
                      {"Configuration/MyGroups", QStringList{"@GROUP"}},
                      {"Configuration/CallsignAging", 10}}};
    // With aging at 10 minutes the limit is 600 s and is itself excluded: AA1AA at 600 s is gone,
    // BB1BB at 599 s is still listed.
    heard(s, "AA1AA", -1, 600); // exactly ten minutes: aged out
    heard(s, "BB1BB", -2, 599);
    heard(s, "VE3ZZ/P", -7, 5);
    auto snr70 = command("W2XYZ", "K1ABC", " SNR?");
    // Outside the range that can be reported, so the answer keeps its words but carries no number:
    // "W2XYZ SNR ".
    snr70.snr = 70;
    auto relayedSnr = command("N3AA", "K1ABC", " SNR?");
    relayedSnr.relayPath = "N3AA>W2XYZ"; // N3AA relayed it for W2XYZ
    auto relayedCall = command("N3AA", "K1ABC", " QUERY CALL", "VE3ZZ");
    relayedCall.relayPath = "N3AA>W2XYZ";

    struct Case
    {
        const char *what;
        UI_Constructor::CommandDetail d;
        bool autoreply;
        QString reply;
    };
    // The order of the rows matters. Askers enter call activity as they are handled, so the second
    // hearing query lists W2XYZ and W9HRD, known only from rows above it. In both hearing answers
    // the asker itself is missing.
    Case const cases[] = {
        {"hearing: newest first, aging at 10:00", command("W9HRD", "K1ABC", " HEARING?"), false,
         "W9HRD HEARING VE3ZZ/P BB1BB"},
        {"SNR out of range", snr70, false, "W2XYZ SNR "},
        {"a relayed query answers along its path", relayedSnr, false, "N3AA>W2XYZ SNR -05"},
        {"info with its macros", command("W2XYZ", "K1ABC", " INFO?"), false, "W2XYZ INFO RIG FN42 "},
        {"an empty status is not answered", command("W2XYZ", "K1ABC", " STATUS?"), false, ""},
        {"hearing never lists the asker", command("N3AA", "K1ABC", " HEARING?"), false,
         "N3AA HEARING W2XYZ W9HRD VE3ZZ/P BB1BB"},
        {"again before anything was sent", command("W2XYZ", "K1ABC", " AGN?"), false, ""},
        {"query call needs auto-reply", command("W2XYZ", "K1ABC", " QUERY CALL", "VE3ZZ"), false, ""},
        {"query call by base callsign", command("W2XYZ", "K1ABC", " QUERY CALL", "VE3ZZ"), true, "W2XYZ YES -07 (now)"},
        {"query call along a relay", relayedCall, true, "N3AA>W2XYZ YES -07 (now)"},
        {"query call of an unheard station", command("W2XYZ", "K1ABC", " QUERY CALL", "ZZ9ZZ"), true, ""},
        {"SNR to @HB with auto-reply", command("W4HBQ", "@HB", " SNR?"), true, ""}, // no @ALLCALL rows
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.what);
        s.window->m_txQueue.clear();
        s.autoreply->setChecked(c.autoreply);
        s.receive(c.d);
        EXPECT_EQ(s.queued(), c.reply.isEmpty() ? QStringList{} : QStringList{c.reply});
    }

    // The last message sent is repeated as it went out, without addressing of its own.
    s.window->m_txQueue.clear();
    // Set by hand, as nothing has been sent in this test. The two blanks at the end are cut in the
    // answer, and W2XYZ is not put in front a second time.
    s.window->m_previousMessage = "K1ABC: W2XYZ HELLO  ";
    s.receive(command("W2XYZ", "K1ABC", " AGN?"));
    s.receive(command("W2XYZ", "@GROUP", " AGN?")); // never to a group
    EXPECT_EQ(s.queued(), QStringList{"K1ABC: W2XYZ HELLO"});
}

// Three conditions on an answer before it may go out: an empty compose box, no sending on account
// of words within its text, and for @ALLCALL the auto-reply switch together with the repeat guard.
TEST(CommandAnswers, ReplyGate)
{
    {
        SCOPED_TRACE("compose text blocks the answer for good");
        CommandStation s;
        s.window->addMessageText("TYPING", true, false);
        s.receive(command("W2XYZ", "K1ABC", " SNR?"));
        s.compose->clear();
        // Serving after the box was cleared separates dropped from delayed: an answer that had
        // only been put off would turn up in the compose box now.
        s.serve();
        EXPECT_TRUE(s.queued().isEmpty());
        EXPECT_TRUE(s.compose->toPlainText().isEmpty());
    }
    {
        SCOPED_TRACE("queued at priority 100 on the current offset, never sent by its words");
        CommandStation s;
        // The text contains HB, ACK and HEARTBEAT on purpose. A relayed text comes from the air,
        // so such words in it must not start a transmission.
        s.receive(command("W2XYZ", "K1ABC", ">", "N3AA HB ACK HEARTBEAT "));
        ASSERT_EQ(s.window->m_txQueue.size(), 1);
        auto const &m = s.window->m_txQueue.top();
        EXPECT_EQ(m.priority, 100);
        EXPECT_EQ(m.offset, -1);
        EXPECT_FALSE(m.markersMaySend);
        // Passing on turns the blank after N3AA into ">" and appends " *DE* W2XYZ". The text
        // received ended in a blank of its own, hence the two blanks before *DE*.
        EXPECT_EQ(m.messageText, "N3AA>HB ACK HEARTBEAT  *DE* W2XYZ");
        // The entry is checked in full before this call, which takes it from the queue to the
        // compose box. With auto-reply off it stays there: the send button is not pressed and no
        // transmission starts.
        s.serve();
        EXPECT_EQ(s.compose->toPlainText(), "N3AA>HB ACK HEARTBEAT  *DE* W2XYZ");
        EXPECT_FALSE(s.sendButton->isChecked());
        EXPECT_FALSE(s.window->m_autoTx);
    }
    {
        SCOPED_TRACE("an answer to @ALLCALL is remembered for the repeat guard");
        CommandStation s;
        s.autoreply->setChecked(true);
        s.receive(command("W2XYZ", "@ALLCALL", " QUERY MSGS"));
        EXPECT_TRUE(s.queued().isEmpty()) << "nothing waits: silence to @ALLCALL";
        // Silence must not count as an answer. Were W2XYZ remembered here, the repeat guard would
        // drop its next query, which is expected to be answered.
        EXPECT_FALSE(s.window->m_allcallReplyCache.contains("W2XYZ"));
        heard(s, "N3AA", -9, 0);
        s.receive(command("W2XYZ", "@ALLCALL", " QUERY CALL", "N3AA"));
        EXPECT_EQ(s.queued(), QStringList{"W2XYZ YES -09 (now)"});
        EXPECT_TRUE(s.window->m_allcallReplyCache.contains("W2XYZ"));
        s.autoreply->setChecked(false);
        // A new callsign is used because W2XYZ is now held back by the repeat guard, so only the
        // auto-reply switch can explain the silence.
        s.receive(command("W4OFF", "@ALLCALL", " QUERY CALL", "N3AA"));
        EXPECT_EQ(s.queued().size(), 1) << "to @ALLCALL only with auto-reply on";
        EXPECT_FALSE(s.window->m_allcallReplyCache.contains("W4OFF"));
    }
}

TEST(StoredMessages, MessagesForThisStationAndHeldForOthers)
{
    CommandStation s;
    // Heard directly, then relayed by N3AA for W2XYZ.
    s.receive(command("W2XYZ", "K1ABC", " MSG", "HELLO"));
    // The relaying station is the sender in the row, and the path N3AA>W2XYZ takes the
    // acknowledgement back to the origin. The text is stored as heard, with its *DE* part.
    s.receive(command("N3AA", "K1ABC", " MSG", "HI AGAIN *DE* W2XYZ"));
    EXPECT_EQ(s.queued(), (QStringList{"N3AA>W2XYZ ACK", "W2XYZ ACK"}));
    EXPECT_EQ(s.rows(), "UNREAD|W2XYZ|K1ABC|HELLO|W2XYZ\n"
                        "UNREAD|N3AA|K1ABC|HI AGAIN *DE* W2XYZ|N3AA>W2XYZ");
    // The brackets make blanks visible: the command is stored as " MSG " with a blank on both
    // sides, although the records came in with " MSG". A single result line means both rows agree.
    EXPECT_EQ(s.sql("SELECT DISTINCT '[' || json_extract(blob,'$.params.CMD') || ']' FROM inbox_v1;"), "[ MSG ]");
    // Counts go by the station heard, not by the origin. The relayed message counts for N3AA, so
    // W2XYZ stays at 1 although both texts came from it.
    EXPECT_EQ(s.window->m_inboxCounts.value("W2XYZ"), 1);
    EXPECT_EQ(s.window->m_inboxCounts.value("N3AA"), 1);
    QStringList const boxes = newMessageBoxes(s.window);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes.at(0).startsWith("A new message was received at 12:00:02 UTC from "));

    // While the operator types: stored and shown, not acknowledged.
    s.window->m_txQueue.clear();
    s.window->addMessageText("TYPING", true, false);
    s.receive(command("W5TYP", "K1ABC", " MSG", "WHILE TYPING"));
    EXPECT_TRUE(s.queued().isEmpty());
    EXPECT_TRUE(s.rows().endsWith("UNREAD|W5TYP|K1ABC|WHILE TYPING|W5TYP"));
    // The two boxes from before are still on screen, so the third is the one for W5TYP.
    EXPECT_EQ(newMessageBoxes(s.window).size(), 3);
    // Text left in the compose box would also suppress the acknowledgements expected next.
    s.compose->clear();

    // Held for a portable station's base callsign; through a relay the path is kept.
    s.receive(command("W2XYZ", "K1ABC", " MSG TO:", "VE3ZZ/P SEE YOU"));
    s.receive(command("N3AA", "K1ABC", " MSG TO:", "VE3ZZ CU *DE* W2XYZ"));
    s.receive(command("W2XYZ", "K1ABC", " MSG TO:", ""));       // no target
    s.receive(command("W2XYZ", "K1ABC", " MSG TO:", " HELLO")); // an empty target
    // Four messages, two acknowledgements: the ones without a usable target are neither stored nor
    // acknowledged.
    EXPECT_EQ(s.queued(), (QStringList{"N3AA>W2XYZ ACK", "W2XYZ ACK"}));
    EXPECT_TRUE(s.rows().endsWith("STORE|W2XYZ|VE3ZZ|SEE YOU|W2XYZ\n"
                                  "STORE|N3AA|VE3ZZ|CU *DE* W2XYZ|N3AA>W2XYZ"))
        << s.rows().toStdString();
}

TEST(StoredMessages, RelayOffAndAprsMessages)
{
    // With relaying off a message for someone else is refused without a reply, while one addressed
    // to this station is still stored.
    CommandStation s{{{"Configuration/RelayOFF", true}}};
    s.receive(command("W2XYZ", "K1ABC", " MSG TO:", "VE3ZZ SEE YOU"));
    EXPECT_TRUE(s.queued().isEmpty());
    EXPECT_EQ(s.rows(), "");
    s.receive(command("W2XYZ", "K1ABC", " MSG", "STILL STORED"));
    EXPECT_EQ(s.rows(), "UNREAD|W2XYZ|K1ABC|STILL STORED|W2XYZ");
    s.window->m_txQueue.clear();

    // APRS messages relayed onto the air for this station: stored once per minute.
    qint64 const t0 = s.clock;
    // Times are seconds from t0, not from the previous call. The sender W9GATE is only the station
    // that put the message on the air.
    auto aprs = [&](qint64 seconds, QString const &cmd, QString const &text) {
        s.clock = t0 + seconds * 1000;
        s.receive(command("W9GATE", "@APRSIS", cmd, text));
    };
    // Three identical texts at 0, 60 and 61 s leave two rows below, so one of them was taken as a
    // repeat.
    aprs(0, " MSG", "TO: K1ABC HELLO DE W9APR");
    aprs(60, " MSG", "TO: K1ABC HELLO DE W9APR");
    aprs(61, " MSG", "TO: K1ABC HELLO DE W9APR");
    aprs(62, " MSG TO:", "K1ABC FROM THE GATE"); // the other form, RelayOFF or not
    aprs(63, " MSG", "TO: N3AA NOT FOR ME");
    aprs(64, " MSG", "NO TARGET");
    EXPECT_TRUE(s.queued().isEmpty()) << "APRS messages are not acknowledged";
    // The rows name APRS as sender and path in place of W9GATE, and the leading "TO: K1ABC" is cut
    // from the text. The messages for N3AA and without a target leave no row.
    EXPECT_EQ(s.rows(), "UNREAD|W2XYZ|K1ABC|STILL STORED|W2XYZ\n"
                        "UNREAD|APRS|K1ABC|HELLO DE W9APR|APRS\n"
                        "UNREAD|APRS|K1ABC|HELLO DE W9APR|APRS\n"
                        "UNREAD|APRS|K1ABC|FROM THE GATE|APRS");
}

// With auto-reply off the answers stay in the queue and are never sent, so no held message becomes
// delivered. That is why the same ids can be asked for repeatedly and all five still count at the
// end.
TEST(StoredMessages, QueriesForHeldMessages)
{
    CommandStation s;
    s.autoreply->setChecked(false);
    QList<int> held;
    for (int i = 1; i <= 5; ++i)
        held << s.hold("STORE", "N3AA", "W2XYZ", QString("MESSAGE %1").arg(i));
    int const other = s.hold("STORE", "N3AA", "VE3ZZ", "NOT YOURS");
    // Blank text: this message is not served when asked for, and it is left out of the counts and
    // of the next id offered to W2XYZ.
    int const empty = s.hold("STORE", "N3AA", "W2XYZ", "  ");
    int const received = s.hold("UNREAD", "N3AA", "K1ABC", "RECEIVED HERE");
    int const group = s.hold("STORE", "N3AA", "@GROUP", "TO THE GROUP");
    // Starts from an empty queue, so the first entry can only belong to this query. Without an
    // answer value(0) gives an empty string, which the checks below compare with.
    auto query = [&](QString const &from, int id) {
        s.window->m_txQueue.clear();
        s.receive(command(from, "K1ABC", " QUERY", QString("MSG %1").arg(id)));
        return s.queued().value(0);
    };
    // Five messages with text wait for W2XYZ. One is being served and the next is named by its id,
    // which leaves 5 - 2 = 3 for the "+3".
    EXPECT_EQ(query("W2XYZ", held[0]), QString("W2XYZ MSG MESSAGE 1 FROM N3AA NEXT MSG ID %1 +3").arg(held[1]));
    // A portable form asks for its base's message; its own count is empty, its look-ahead retries.
    EXPECT_EQ(query("W2XYZ/P", held[4]), QString("W2XYZ/P MSG MESSAGE 5 FROM N3AA NEXT MSG ID %1").arg(held[0]));
    EXPECT_EQ(query("W2XYZ", other), "") << "held for someone else";
    EXPECT_EQ(query("W2XYZ", empty), "") << "no text";
    EXPECT_EQ(query("W2XYZ", received), "") << "received by this station: never served";
    EXPECT_EQ(query("W2XYZ", 999), "");
    // Not even this station's own callsign as the asker brings out a message received here.
    EXPECT_EQ(query("K1ABC", received), "");
    EXPECT_EQ(query("W2XYZ", group), QString("W2XYZ MSG TO THE GROUP FROM N3AA NEXT MSG ID %1 +3").arg(held[0]));
    s.window->m_txQueue.clear();
    // Three forms that name no message: an id that is not a number, no id at all, and MSGS in
    // place of MSG.
    s.receive(command("W2XYZ", "K1ABC", " QUERY", "MSG X1"));
    s.receive(command("W2XYZ", "K1ABC", " QUERY", "MSG"));
    s.receive(command("W2XYZ", "K1ABC", " QUERY", "MSGS 1"));
    EXPECT_TRUE(s.queued().isEmpty());

    // Waiting messages, only with auto-reply on.
    s.receive(command("W2XYZ", "K1ABC", " QUERY MSGS"));
    EXPECT_TRUE(s.queued().isEmpty());
    s.autoreply->setChecked(true);
    struct Case
    {
        // Here the "+" counts what is left after the one message named, so five give 5 - 1 = +4.
        // With nothing waiting, a query to this station is answered NO, but one to @ALLCALL gets
        // silence.
        QString from, to, reply;
    };
    Case const cases[] = {
        {"W2XYZ", "K1ABC", QString("W2XYZ YES MSG ID %1 +4").arg(held[0])}, // five with text
        {"VE3ZZ", "K1ABC", QString("VE3ZZ YES MSG ID %1").arg(other)},
        {"ZZ9ZZ", "K1ABC", "ZZ9ZZ NO"},
        {"ZZ9ZY", "@ALLCALL", ""},
    };
    for (auto const &c : cases) {
        s.window->m_txQueue.clear();
        s.receive(command(c.from, c.to, " QUERY MSGS"));
        EXPECT_EQ(s.queued().value(0), c.reply) << c.from.toStdString();
    }
}

// A text that starts with a callsign is passed on; otherwise this station is the destination and
// either runs the command in the text or acknowledges it. An ACK gets no reply, which keeps two
// stations from acknowledging each other without end.
TEST(Relays, PassOnAndDestination)
{
    CommandStation s{{{"Configuration/MyGroups", QStringList{"@GROUP"}}}};
    struct Case
    {
        const char *what;
        QString from, to, text, reply;
    };
    // clang-format off
    Case const cases[] = {
        {"passed on with > and the sender",      "W2XYZ", "K1ABC",  "N3AA HELLO",               "N3AA>HELLO *DE* W2XYZ"},
        {"never for a group",                    "W2XYZ", "@GROUP", "N3AA HELLO",               "W2XYZ ACK"},
        {"a plain text at its destination",      "N3AA",  "K1ABC",  "HELLO *DE* W2XYZ",         "N3AA>W2XYZ ACK"},
        {"a query answers instead of the ACK",   "N3AA",  "K1ABC",  "SNR? *DE* W2XYZ",          "N3AA>W2XYZ SNR +00"},
        {"acknowledgements are not answered",    "N3AA",  "K1ABC",  "ACK *DE* W2XYZ",           ""},
        {"an empty text is acknowledged",        "N3AA",  "K1ABC",  "",                         "N3AA ACK"},
        {"a relayed MSG TO: holds the message",  "N3AA",  "K1ABC",  "MSG TO:VE3ZZ HI *DE* W2XYZ", "N3AA>W2XYZ ACK"},
    };
    // clang-format on
    for (auto const &c : cases) {
        SCOPED_TRACE(c.what);
        s.window->m_txQueue.clear();
        s.receive(command(c.from, c.to, ">", c.text));
        EXPECT_EQ(s.queued(), c.reply.isEmpty() ? QStringList{} : QStringList{c.reply});
        // A command carried inside a relayed text has to be dealt with within the same receive(),
        // so no record may be left waiting.
        EXPECT_TRUE(s.window->m_rxCommandQueue.isEmpty());
    }
    // The only row comes from the relayed MSG TO:, held for VE3ZZ with the relaying station as
    // sender and the path back to the origin.
    EXPECT_EQ(s.rows(), "STORE|N3AA|VE3ZZ|HI *DE* W2XYZ|N3AA>W2XYZ");
    // Stations known only through the relay.
    auto const w2 = s.window->m_callActivity.value("W2XYZ");
    EXPECT_EQ(w2.snr, -64);
    EXPECT_EQ(w2.through, "N3AA");

    // With relaying off both roles fall silent: nothing is passed on, and a text that ends here is
    // not acknowledged.
    CommandStation off{{{"Configuration/RelayOFF", true}}};
    off.receive(command("W2XYZ", "K1ABC", ">", "N3AA HELLO"));
    off.receive(command("N3AA", "K1ABC", ">", "HELLO *DE* W2XYZ"));
    EXPECT_TRUE(off.queued().isEmpty());
}

TEST(Heartbeats, AcknowledgementsNotesAndPauses)
{
    CommandStation s;
    // Auto-reply, heartbeat mode and heartbeat acknowledgements are all switched on, so that a
    // later silence can be put down to the one thing changed for it.
    s.autoreply->setChecked(true);
    s.hbMode->setChecked(true);
    s.hbAcks->setChecked(true);
    s.hold("STORE", "N3AA", "W2XYZ", "ONE");
    s.hold("STORE", "N3AA", "W2XYZ", "TWO");
    s.hold("STORE", "N3AA", "W3ONE", "ONLY");
    auto acks = [&] {
        // An acknowledgement may still be queued or already be in the compose box, depending on
        // how far it got, so both places are searched.
        QStringList out = s.queued();
        if (!s.compose->toPlainText().isEmpty())
            out << s.compose->toPlainText();
        // The compose box shows a message being sent with this station's callsign first.
        return out.filter("HEARTBEAT SNR").replaceInStrings(QRegularExpression("^K1ABC: "), "");
    };

    // A CQ notes its time but does not enter the station in the repeat guard, since the heartbeat
    // that follows at once is still acknowledged.
    s.receive(command("W2XYZ", "@ALLCALL", " CQ"));
    QDateTime const cqBefore = s.window->m_callActivity.value("W2XYZ").cqTimestamp;
    ASSERT_TRUE(cqBefore.isValid());
    s.receive(command("W2XYZ", "@HB", " HEARTBEAT"));
    // Two messages wait for W2XYZ, the first with id 1, so the note names that id and adds one
    // more.
    EXPECT_EQ(acks(), QStringList{"W2XYZ HEARTBEAT SNR -05 MSG ID 1 +1)"});
    EXPECT_TRUE(s.window->m_allcallReplyCache.contains("W2XYZ"));
    // Stopping, emptying the queue and clearing the box belong together: an acknowledgement left
    // in either place would be found again by the next acks().
    s.window->on_stopTxButton_clicked();
    s.window->m_txQueue.clear();
    s.compose->clear();

    // Within 899 s its next heartbeat, and its CQ, stop at the repeat guard.
    s.clock = s.clock + 600000;
    s.receive(command("W2XYZ", "@HB", " HEARTBEAT"));
    s.receive(command("W2XYZ", "@ALLCALL", " CQ"));
    EXPECT_TRUE(acks().isEmpty());
    // The guard stops the second CQ before its time is noted, so the time from ten minutes earlier
    // stays.
    EXPECT_EQ(s.window->m_callActivity.value("W2XYZ").cqTimestamp, cqBefore);

    // A heartbeat sent to this station's callsign instead of @HB is acknowledged as well. W3ONE
    // has a single message, id 3, so no further count follows.
    s.receive(command("W3ONE", "K1ABC", " HB"));
    EXPECT_EQ(acks(), QStringList{"W3ONE HEARTBEAT SNR -05 MSG ID 3"});
    s.window->on_stopTxButton_clicked();
    s.window->m_txQueue.clear();
    s.compose->clear();

    // A message still arriving pauses acknowledgements; so does any action switched off.
    s.window->m_messageBuffers.insert(900, UI_Constructor::MessageBuffer{});
    s.receive(command("W4BUF", "@HB", " HEARTBEAT"));
    // Emptied before the next heartbeat, so that the switch alone explains its silence. New
    // callsigns are used for both, which rules out the repeat guard.
    s.window->m_messageBuffers.clear();
    s.hbAcks->setChecked(false);
    s.receive(command("W4OFF", "@HB", " HEARTBEAT"));
    EXPECT_TRUE(acks().isEmpty());
    EXPECT_TRUE(s.window->m_callActivity.contains("W4OFF")) << "logged only";

    // A CQ notes its time.
    s.receive(command("W5CQ", "@ALLCALL", " CQ"));
    EXPECT_EQ(s.window->m_callActivity.value("W5CQ").cqTimestamp, DriftingDateTime::currentDateTimeUtc());

    // A station of its own with the three switches on again, so only the heartbeat black list can
    // stop the reply. It lists W2XYZ and also covers W2XYZ/P, by base callsign.
    CommandStation blocked{{{"Configuration/HBBlacklist", QStringList{"W2XYZ"}}}};
    blocked.autoreply->setChecked(true);
    blocked.hbMode->setChecked(true);
    blocked.hbAcks->setChecked(true);
    blocked.receive(command("W2XYZ/P", "@HB", " HEARTBEAT"));
    EXPECT_TRUE(blocked.queued().isEmpty());
    EXPECT_TRUE(blocked.compose->toPlainText().isEmpty());
}
