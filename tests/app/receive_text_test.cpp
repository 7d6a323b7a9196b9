// Received activity, the receive text, call activity and the per-band caches in the real window:
// "RX.ACTIVITY" to a local client on a UDP listener, which frames the conversation view shows and
// how lines continue and close, blocked senders, on-air markup shown literally, the CQ loop
// yielding to incoming text; call records merged, the hearing graph, the heartbeat rate limit on
// a real "hb_blocking.db3" read back with the sqlite3 program; caching, clearing and restoring
// across two bands. Screenshots of the receive text go to the test artifacts.
#include "TransmitTextEdit.h"
#include "TxLoop.h"
#include "ZELSubmode.h"
#include "sqlite_cli.h"
#include "support/receive_fixture.h"
#include "udp_listener.h"
#include "ui_mainwindow.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using qvtest::Heard;
using qvtest::ReceiveFixture;

namespace {

QList<Heard> heard(QList<QPair<QString, int>> const &frames, int submode, float frequency)
{
    QList<Heard> out;
    for (auto const &f : frames)
        out.append({f.first, f.second, submode, frequency});
    return out;
}

QStringList lines(UI_Constructor &w)
{
    QStringList out;
    for (auto b = w.ui->textEditRX->document()->begin(); b.isValid(); b = b.next())
        if (!b.text().isEmpty())
            out << b.text();
    return out;
}

QString eot(UI_Constructor &w) { return w.m_config->eot(); }

} // namespace

// Every frame goes to local clients as "RX.ACTIVITY" with its figures, shown or not.
TEST(ReceivedActivity, AnnouncedToLocalClients)
{
    qvtest::UdpListener client;
    ReceiveFixture r;
    r.window.setKey("Configuration/UDPEnabled", true);
    r.window.setKey("Configuration/UDPServer", "127.0.0.1");
    r.window.setKey("Configuration/UDPServerPort", client.port());
    auto &w = r.start();
    const auto hb = qvtest::framesOf("VE3HB", "FN03", "", "@HB HEARTBEAT FN03", 1).first();
    w.m_rigState.rx_frequency = 14078000; // the dial a pass captures
    ASSERT_TRUE(r.receive({{hb.first, hb.second, 1, 1500.7f, 0.4f, -13}}));
    r.chain();
    QJsonObject activity;
    ASSERT_TRUE(qvtest::waitFor([&] {
        for (auto const &d : client.datagrams()) {
            const auto o = QJsonDocument::fromJson(d.data()).object();
            if (o.value("type").toString() == "RX.ACTIVITY")
                activity = o;
        }
        return !activity.isEmpty();
    }));
    EXPECT_EQ(activity.value("value").toString(), "VE3HB: @HB HEARTBEAT FN03 ");
    const auto p = activity.value("params").toObject();
    EXPECT_EQ(p.value("_ID").toInt(), -1);
    EXPECT_EQ(p.value("FREQ").toInt(), 14078000 + 1500);
    EXPECT_EQ(p.value("DIAL").toInt(), 14078000);
    EXPECT_EQ(p.value("OFFSET").toInt(), 1500);
    EXPECT_EQ(p.value("SNR").toInt(), -13);
    EXPECT_EQ(p.value("SPEED").toInt(), 1);
    EXPECT_NEAR(p.value("TDRIFT").toDouble(), 0.4, 1e-6);
    EXPECT_EQ(p.value("UTC").toVariant().toLongLong(), r.now.load());
    EXPECT_EQ(p.value("BITS").toInt(), 3);
    EXPECT_TRUE(lines(w).isEmpty()); // far from the own offset: not shown
}

// Which frames the conversation view shows.
TEST(ReceivedActivity, WhatTheReceiveTextShows)
{
    struct Case
    {
        const char *name;
        QList<QPair<QString, int>> frames;
        int submode;
        float frequency;
        int ownOffset;
        bool shown;
        bool callLogged; // the sender entered call activity (the command handler logs every directed sender)
        bool spotted;    // and its record waits to be spotted
    };
    const std::vector<Case> cases = {
        {"single frame near the own offset", qvtest::framesOf("K1ABC", "FN42", "", "HELLO WORLD", 0), 0, 1500.f, 1505,
         true, false, false},
        {"single frame far away", qvtest::framesOf("K1ABC", "FN42", "", "HELLO WORLD", 0), 0, 1500.f, 2900, false,
         false, false},
        {"a buffered message to me, far away", qvtest::framesOf("K1ABC", "FN42", "W2DEF", "W2DEF MSG SEE YOU THERE", 0),
         0, 1000.f, 2900, true, true, true},
        {"a buffered message to another station, far away",
         qvtest::framesOf("K1ABC", "FN42", "N3XYZ", "N3XYZ MSG SEE YOU THERE", 0), 0, 1000.f, 2900, false, true, true},
        {"a plain message far away names its sender",
         qvtest::framesOf("G4ULT", "IO91", "", "HELLO EVERYONE THIS IS A LONGER MESSAGE", 8, true), 8, 2400.f, 2900,
         false, true, true},
        {"a directed single frame to another station near the own offset",
         qvtest::framesOf("K1ABC", "FN42", "N3XYZ", "N3XYZ SNR?", 0), 0, 1500.f, 1500, true, true, true},
    };
    for (auto const &c : cases) {
        ReceiveFixture r;
        auto &w = r.start();
        w.m_freq = c.ownOffset;
        w.m_cqLoop->onTxLoopPeriodChangeStart(600000);
        ASSERT_TRUE(w.m_cqLoop->isActive());
        int spotsSent = 0; // drained by the chain's last step once past the dial-change wait
        QObject::connect(&w, &UI_Constructor::spotClientEnqueueSpot, &w, [&] { ++spotsSent; });
        for (auto const &h : heard(c.frames, c.submode, c.frequency)) {
            ASSERT_TRUE(r.receive({h}));
            r.chain();
            r.advance(ZEL::Submode::period(c.submode) * 1000);
        }
        EXPECT_EQ(!lines(w).isEmpty(), c.shown) << c.name << ": " << lines(w).join('|').toStdString();
        EXPECT_EQ(!w.m_cqLoop->isActive(), c.shown) << c.name << " (incoming text cancels the CQ loop)";
        EXPECT_EQ(w.m_callActivity.size(), c.callLogged ? 1 : 0) << c.name;
        // Spots wait, or have gone out, only while spotting is on (it needs an active rig).
        EXPECT_EQ(w.m_spotQueue.size() + spotsSent, c.spotted && w.m_config->spot_to_reporting_networks() ? 1 : 0)
            << c.name;
    }
}

// A directed frame that is not part of a message to this station, naming "<....>", ": HB " or
// ": @ALLCALL HB", is never shown and cancels no CQ loop, even at the own offset.
TEST(ReceivedActivity, DirectedHeartbeatFormsAreNeverShown)
{
    for (QString text : {"K1ABC: <....> SNR? ", "K1ABC: HB AUTO ", "K1ABC: @ALLCALL HB FN42 "}) {
        ReceiveFixture r;
        auto &w = r.start();
        w.m_freq = 1500;
        w.m_cqLoop->onTxLoopPeriodChangeStart(600000);
        UI_Constructor::ActivityDetail a;
        a.isDirected = true;
        a.bits = 3;
        a.offset = 1500;
        a.text = text;
        a.utcTimestamp = r.utc();
        w.m_rxActivityQueue.append(a);
        w.processRxActivity();
        EXPECT_TRUE(lines(w).isEmpty()) << text.toStdString();
        EXPECT_TRUE(w.m_cqLoop->isActive()) << text.toStdString();
        a.isDirected = false; // the same text as a plain frame is shown
        w.m_rxActivityQueue.append(a);
        w.processRxActivity();
        EXPECT_EQ(lines(w).size(), 1) << text.toStdString();
    }
}

// One block per offset and message: frames within the 10 Hz keys continue it, a closed line
// never takes more, a new first frame starts a new line; the second buffer's line is labelled
// with "a".
TEST(ReceiveText, LinesPerOffsetAndMessage)
{
    ReceiveFixture r;
    auto &w = r.start();
    const QDateTime t = r.utc();
    w.displayTextForFreq("K1ABC: HELLO ", 1500, t, false, true, false);
    w.displayTextForFreq("MORE ", 1507, t.addSecs(10), false, false, false);     // through the key 1500
    w.displayTextForFreq("AND MORE ", 1495, t.addSecs(20), false, false, false); // through 1490 + 10
    w.displayTextForFreq("END " + eot(w) + " ", 1500, t.addSecs(30), false, false, true);
    w.displayTextForFreq("AFTER ", 1500, t.addSecs(35), false, false, false); // the closed line takes none
    w.displayTextForFreq("N3XYZ: HI ", 101006, t.addSecs(40), false, true, false);
    const QStringList l = lines(w);
    ASSERT_EQ(l.size(), 3) << l.join('|').toStdString();
    EXPECT_EQ(l[0], "12:00:00 - (1500) - K1ABC: HELLO MORE AND MORE END " + eot(w) + " ");
    EXPECT_EQ(l[1], "12:00:35 - (1500) - AFTER ");
    EXPECT_EQ(l[2], "12:00:40 - (1006a) - N3XYZ: HI ");
    // A stale binding to the closed block is no way in either: the end mark is found in the block.
    w.m_rxFrameBlocks.insert(1500, w.ui->textEditRX->document()->findBlock(0).blockNumber() + 1);
    w.displayTextForFreq("LATE ", 1500, t.addSecs(45), false, false, false);
    EXPECT_EQ(lines(w).size(), 4);
    // Every written block carries the received-text state.
    for (auto b = w.ui->textEditRX->document()->begin(); b.isValid(); b = b.next())
        if (!b.text().isEmpty()) {
            EXPECT_EQ(b.userState(), 1) << b.text().toStdString();
        }
    qvtest::saveScreenshot(w.ui->textEditRX, "receive_text_lines");
}

// A line lives 60 s after its last write; the same acknowledgement within one second is shown
// once; deleted blocks renumber the bindings.
TEST(ReceiveText, AgeingRepeatsAndDeletedBlocks)
{
    ReceiveFixture r;
    auto &w = r.start();
    const QDateTime t = r.utc();
    w.displayTextForFreq("K1ABC: ONE ", 1500, t, false, true, false);
    r.advance(60000);
    w.displayTextForFreq("TWO ", 1500, r.utc(), false, false, false);
    r.advance(61000);
    w.displayTextForFreq("THREE ", 1500, r.utc(), false, false, false);
    QStringList l = lines(w);
    ASSERT_EQ(l.size(), 2);
    EXPECT_TRUE(l[0].endsWith("ONE TWO "));
    EXPECT_TRUE(l[1].endsWith("- THREE "));

    const QDateTime ack = r.utc();
    w.displayTextForFreq("K1ABC: W2DEF ACK ", 1700, ack, false, true, true);
    w.displayTextForFreq("K1ABC: W2DEF ACK ", 1800, ack, false, true, true);
    EXPECT_EQ(lines(w).size(), 3);
    w.displayTextForFreq("K1ABC: W2DEF ACK ", 1800, ack.addSecs(1), false, true, true);
    EXPECT_EQ(lines(w).size(), 4);

    w.m_rxFrameBlocks = {{100, 5}, {200, 8}, {300, 9}, {400, 10}, {500, 11}};
    w.rxFrameBlocksRemoved(10, 2);
    EXPECT_EQ(w.m_rxFrameBlocks, (QMap<int, int>{{100, 5}, {200, 8}, {500, 9}}));
}

// A blocked sender's message is hidden at its exact offset up to its last frame; on-air markup is
// shown as the characters it is made of.
TEST(ReceiveText, BlockedSendersAndMarkup)
{
    ReceiveFixture r;
    r.window.setKey("Configuration/RXCallsignBlocklist", QStringList{"K1BAD"});
    auto &w = r.start();
    const QDateTime t = r.utc();
    w.displayTextForFreq("K1BAD/P: HELLO ", 1500, t, false, true, false);
    w.displayTextForFreq("MORE ", 1500, t, false, false, false);
    w.displayTextForFreq("ONE HZ AWAY ", 1501, t, false, false, false);
    w.displayTextForFreq("END ", 1500, t, false, false, true);
    w.displayTextForFreq("K1ABC: <b>&amp; &lt;i&gt;  TWO  BLANKS", 1600, t, false, true, false);
    QStringList l = lines(w);
    ASSERT_EQ(l.size(), 2) << l.join('|').toStdString();
    l[1].replace(QChar(0xA0), QLatin1Char(' ')); // double blanks are kept as no-break spaces
    EXPECT_EQ(l[0], "12:00:00 - (1501) - ONE HZ AWAY ");
    EXPECT_EQ(l[1], "12:00:00 - (1600) - K1ABC: <b>&amp; &lt;i&gt;  TWO  BLANKS");
    EXPECT_FALSE(w.ui->textEditRX->toHtml().contains("<b>&amp;"));
    w.writeNoticeTextToUI(t, "<i>relayed</i> & more");
    EXPECT_TRUE(lines(w).last().endsWith("12:00:00 - <i>relayed</i> & more"));
    qvtest::saveScreenshot(w.ui->textEditRX, "receive_text_markup");
}

// Call activity: the first record of a station plays its notification; later ones merge into it.
TEST(CallActivity, RecordsMergeAndNotify)
{
    ReceiveFixture r;
    r.window.setKey("Configuration/EnableNotifications", true);
    r.window.setKey("Configuration/Notifications/call_new/enabled", true);
    r.window.setKey("Configuration/Notifications/call_new/path", "/nonexistent/call_new.wav");
    auto &w = r.start();
    QSignalSpy played{&w, &UI_Constructor::playNotification};
    UI_Constructor::CallDetail first;
    first.call = "K1ABC";
    first.grid = "FN42";
    first.through = "N3XYZ";
    first.snr = -5;
    first.offset = 1000;
    first.utcTimestamp = r.utc();
    first.cqTimestamp = r.utc().addSecs(-100);
    first.ackTimestamp = r.utc().addSecs(-50);
    w.logCallActivity(first, true);
    ASSERT_EQ(played.count(), 1);
    EXPECT_EQ(played.first().first().toString(), "/nonexistent/call_new.wav");
    UI_Constructor::CallDetail again;
    again.call = "K1ABC";
    again.snr = -12;
    again.offset = 1010;
    again.utcTimestamp = r.utc().addSecs(-500); // older than the first: still taken
    w.logCallActivity(again, false);
    EXPECT_EQ(played.count(), 1);
    auto const &c = w.m_callActivity.value("K1ABC");
    EXPECT_EQ(c.grid, "FN42");
    EXPECT_EQ(c.cqTimestamp, first.cqTimestamp);
    EXPECT_EQ(c.ackTimestamp, first.ackTimestamp);
    EXPECT_TRUE(c.through.isEmpty());
    EXPECT_EQ(c.snr, -12);
    EXPECT_EQ(c.offset, 1010);
    EXPECT_EQ(c.utcTimestamp, again.utcTimestamp);
    const int spots = w.m_config->spot_to_reporting_networks() ? 1 : 0; // spotting needs an active rig
    EXPECT_EQ(w.m_spotQueue.size(), spots);
    for (QString bad : {"", "   ", "K1ABC>N3XYZ"}) {
        UI_Constructor::CallDetail d;
        d.call = bad;
        w.logCallActivity(d, true);
    }
    EXPECT_EQ(w.m_callActivity.size(), 1);
    EXPECT_EQ(w.m_spotQueue.size(), spots);

    w.logHeardGraph("K1ABC", "@ALLCALL");
    EXPECT_EQ(w.m_hearingGraph.value("W2DEF"), QSet<QString>{"K1ABC"});
    EXPECT_EQ(w.m_heardByGraph.value("K1ABC"), QSet<QString>{"W2DEF"});
    EXPECT_FALSE(w.m_hearingGraph.contains("K1ABC"));
    w.logHeardGraph("K1ABC", "N3XYZ");
    EXPECT_EQ(w.m_hearingGraph.value("K1ABC"), QSet<QString>{"N3XYZ"});
    EXPECT_EQ(w.m_heardByGraph.value("N3XYZ"), QSet<QString>{"K1ABC"});
}

// Heartbeats from one station 3299 s apart put it on the heartbeat blacklist and delete its
// time; 3300 s apart the time is updated. The store is read back with the sqlite3 program.
TEST(CallActivity, HeartbeatRateLimitOnTheStoreFile)
{
    if (qvtest::sqlite3Program().isEmpty())
        GTEST_SKIP() << "sqlite3 is not installed";
    struct Case
    {
        qint64 apart;
        bool limited;
    };
    for (auto const &c : {Case{3299, true}, Case{3300, false}}) {
        ReceiveFixture r;
        r.window.setKey("Configuration/HBRateLimit", true);
        auto &w = r.start();
        const QString path = w.hbBlockingPath();
        w.processHeartbeatRateLimit("VE3HB");
        auto stored = qvtest::sqlite3Run(path, "SELECT last_seen FROM hb_seen_v1 WHERE callsign = 'VE3HB';");
        EXPECT_EQ(stored.out, "2024-03-01 12:00:00");
        r.advance(c.apart * 1000);
        w.processHeartbeatRateLimit("VE3HB");
        stored = qvtest::sqlite3Run(path, "SELECT count(*), max(last_seen) FROM hb_seen_v1 WHERE callsign = 'VE3HB';");
        EXPECT_EQ(stored.out, c.limited ? "0|" : "1|" + r.utc().toString("yyyy-MM-dd hh:mm:ss")) << c.apart;
        EXPECT_EQ(w.m_config->hb_blacklist().contains("VE3HB"), c.limited) << c.apart;
    }
    // With the limit off nothing is stored at all.
    ReceiveFixture r;
    auto &w = r.start();
    w.processHeartbeatRateLimit("VE3HB");
    EXPECT_FALSE(QFile::exists(w.hbBlockingPath()));
}

// Activity belongs to a band: caching band A, clearing, working band B, caching B and restoring A
// brings A back (calls, rows, receive text, hearing graph); restoring B brings B's.
TEST(ActivityCache, TwoBands)
{
    ReceiveFixture r;
    auto &w = r.start();
    w.m_freq = 1000;
    auto hear = [&](QString call, float frequency) {
        const auto f = qvtest::framesOf(call, "FN42", "", call + ": HELLO FROM THIS BAND", 0, true);
        for (auto const &h : heard(f, 0, frequency)) {
            ASSERT_TRUE(r.receive({h}));
            r.chain();
            r.advance(15000);
        }
        w.logHeardGraph(call, "@ALLCALL");
    };
    hear("K1AAA", 1000.f);
    const QString textA = w.ui->textEditRX->toPlainText();
    ASSERT_FALSE(textA.isEmpty());
    w.cacheActivity("20m");
    w.clearActivity(true);
    EXPECT_TRUE(w.m_callActivity.isEmpty());
    EXPECT_TRUE(w.m_bandActivity.isEmpty());
    EXPECT_TRUE(w.ui->textEditRX->toPlainText().isEmpty());
    hear("K2BBB", 1010.f);
    w.cacheActivity("40m");
    const int bandRedraws = w.m_viewRedraws.band, callRedraws = w.m_viewRedraws.call;
    w.restoreActivity("20m");
    EXPECT_EQ(w.m_callActivity.keys(), QStringList{"K1AAA"});
    EXPECT_EQ(w.m_bandActivity.keys(), QList<int>{1000});
    EXPECT_EQ(w.ui->textEditRX->toPlainText(), textA);
    EXPECT_TRUE(w.m_hearingGraph.value("W2DEF").contains("K1AAA"));
    EXPECT_FALSE(w.m_hearingGraph.value("W2DEF").contains("K2BBB"));
    w.restoreActivity("40m");
    EXPECT_EQ(w.m_callActivity.keys(), QStringList{"K2BBB"});
    EXPECT_EQ(w.m_bandActivity.keys(), QList<int>{1010});
    EXPECT_TRUE(w.ui->textEditRX->toPlainText().contains("K2BBB: HELLO"));
    // A band never cached changes nothing but still redraws both tables.
    w.restoreActivity("80m");
    EXPECT_EQ(w.m_callActivity.keys(), QStringList{"K2BBB"});
    EXPECT_EQ(w.m_viewRedraws.band, bandRedraws + 3);
    EXPECT_EQ(w.m_viewRedraws.call, callRedraws + 3);
    // The tables show what was restored last.
    ASSERT_EQ(w.ui->tableWidgetRXAll->rowCount(), 1);
    EXPECT_EQ(w.ui->tableWidgetRXAll->item(0, 0)->data(Qt::UserRole).toInt(), 1010);
    ASSERT_GE(w.ui->tableWidgetCalls->rowCount(), 1);
    EXPECT_TRUE(w.ui->tableWidgetCalls->findItems("K2BBB", Qt::MatchExactly).size() == 1);
}

// The menu's clear empties and unlocks the compose box; a band change's clear keeps what was
// typed and the lock of a message being sent. Message buffers survive a clear.
TEST(ActivityCache, ClearsAndTheComposeBox)
{
    for (bool band : {false, true}) {
        ReceiveFixture r;
        auto &w = r.start();
        auto *compose = w.ui->extFreeTextMsgEdit;
        compose->setPlainText("W2DEF HELLO");
        compose->setReadOnly(true);
        const auto frames =
            heard(qvtest::framesOf("K1ABC", "FN42", "W2DEF", "W2DEF MSG HELLO THERE HOW ARE YOU", 0), 0, 1000.f);
        ASSERT_TRUE(r.receive({frames[0]}));
        w.clearActivity(band);
        EXPECT_EQ(compose->toPlainText(), band ? "W2DEF HELLO" : "") << band;
        EXPECT_EQ(compose->isReadOnly(), band) << band;
        EXPECT_TRUE(w.m_rxActivityQueue.isEmpty());
        EXPECT_TRUE(w.m_rxCommandQueue.isEmpty());
        ASSERT_TRUE(w.m_messageBuffers.contains(1000)) << band;
        for (int i = 1; i < frames.size(); ++i) {
            r.advance(15000);
            ASSERT_TRUE(r.receive({frames[i]}));
        }
        r.chain();
        ASSERT_EQ(w.m_standIns.commands.size(), 1) << band;
        EXPECT_EQ(w.m_standIns.commands.first().text, "HELLO THERE HOW ARE YOU") << band;
    }
}
