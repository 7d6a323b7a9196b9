// The automatic side of the transmit road in the real main window: the prioritised queue (its
// order, gates, send-now rule, 30-s rule and callbacks), heartbeats and CQ calls with their
// offsets, buttons and repeat loops, the macro buttons, the guard band, an encoder refusal and
// unusable transmit leads and intervals.
#include "KIVORMessageClient.h"
#include "NetworkMessage.h"
#include "TransmitDecisions.h"
#include "TxLoop.h"
#include "Version.h"
#include "log_capture.h"
#include "transmit_station.h"

#include <gtest/gtest.h>

using txtest::TransmitStation;

namespace {
// Makes the station busy for the queue (text in the compose box), so that queued messages stay.
void keepBusy(TransmitStation &s) { s.window->addMessageText(QStringLiteral("BUSY"), true, false); }

UI_Constructor::PrioritizedMessage const &front(TransmitStation &s) { return s.window->m_txQueue.top(); }

// Runs `count` periods from period `first`, the rig confirming every frame that asks for PTT.
void confirmPeriods(TransmitStation &s, int first, int count)
{
    double const duration = ZEL::Submode::txDuration(s.submode());
    for (int period = first; period < first + count; ++period) {
        s.runUntil(s.at(period, 0) - 200);
        if (!s.window->m_pttRequested) {
            s.runUntil(s.at(period, duration + 0.1));
            continue;
        }
        ASSERT_TRUE(s.modulatorIdle());
        s.report(true);
        s.runUntil(s.at(period, duration + 0.1));
        ASSERT_TRUE(qvtest::waitFor([&] { return !s.window->m_pttReleaseTimer.isActive(); }));
        s.report(false);
    }
}

// A FreeText request as a logger sends it.
QByteArray freeTextRequest(QString const &text, bool send)
{
    QByteArray bytes;
    NetworkMessage::Builder out{&bytes, NetworkMessage::FreeText, QStringLiteral("LOGGER"), 2};
    out << text.toUtf8() << send;
    return bytes;
}

// The station with the KIVORA protocol on, accepting the logger's requests.
QVariantMap kivoraKeys(quint16 loggerPort)
{
    return {{QStringLiteral("Configuration/KIVORProtocolEnabled"), true},
            {QStringLiteral("Configuration/KIVORServer"), QStringLiteral("127.0.0.1")},
            {QStringLiteral("Configuration/KIVORServerPort"), loggerPort},
            {QStringLiteral("Configuration/KIVORAcceptRequests"), true}};
}
} // namespace

TEST(TransmitQueue, SendNowRuleAndCallbacks)
{
    struct Case
    {
        int priority;
        QString text;
        bool autoreply;
        bool markers;
        bool sent;
    };
    // clang-format off
    const Case cases[] = {
        {11,   "K1ABC: HEARTBEAT FN42",  false, true,  true},
        {11,   "K1ABC: HEARTBEAT",       false, true,  false}, // no marker with its blank: waits in the box
        {100,  "K2XYZ SNR -05",          false, true,  false},
        {100,  "K2XYZ SNR -05",          true,  true,  true},
        {100,  "K2XYZ ACK",              false, true,  false},
        {100,  "K2XYZ ACK DE K1ABC",     false, true,  true},
        {100,  "K2XYZ ACK DE K1ABC",     false, false, false}, // queued with the markers off
        {1000, "K2XYZ HELLO FROM APRS",  false, true,  true},
        {1000, "K2XYZ HELLO FROM APRS",  true,  false, true},
    };
    // clang-format on
    for (auto const &c : cases) {
        SCOPED_TRACE(testing::Message() << c.priority << " " << c.text.toStdString() << " autoreply " << c.autoreply
                                        << " markers " << c.markers);
        TransmitStation s;
        s.clock = s.at(0, 2.0);
        s.autoreply->setChecked(c.autoreply);
        int calls = 0;
        s.window->enqueueTxMessage(
            c.priority, c.text, -1, [&] { ++calls; }, c.markers);
        s.window->processTxQueue();
        EXPECT_TRUE(s.window->m_txQueue.isEmpty());
        EXPECT_EQ(calls, 1) << "the callback runs whether or not the message was sent";
        EXPECT_EQ(s.window->m_autoTx, c.sent);
        EXPECT_EQ(s.sendButton->isChecked(), c.sent);
        if (c.sent) {
            EXPECT_EQ(s.window->m_pendingOffsetRestore, 1500);
            EXPECT_TRUE(s.window->isMessageQueuedForTransmit());
        } else {
            EXPECT_EQ(s.compose->toPlainText(), c.text);
        }
    }
}

// A logger's FreeText with "send" goes out once, whether automatic replies are on or off, as soon
// as the queue allows (an operator's draft is left alone and waits first), and leaves the compose
// box empty, as a typed message does.
TEST(TransmitQueue, LoggerFreeTextWithSendGoesOutExactlyOnce)
{
    struct Case
    {
        bool autoreply;
        bool draft;
    };
    for (auto const c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "autoreply " << c.autoreply << " draft " << c.draft);
        qvtest::UdpListener logger;
        TransmitStation s{kivoraKeys(logger.port())};
        ASSERT_NE(s.window->m_kivorClient, nullptr);
        s.clock = s.at(0, 2.0);
        s.autoreply->setChecked(c.autoreply);
        if (c.draft)
            s.type(QStringLiteral("DRAFT"));
        QString const text = QStringLiteral("K2XYZ HELLO FROM THE LOGGER");
        s.window->m_kivorClient->process_datagram(freeTextRequest(text, true), QHostAddress{QHostAddress::LocalHost});

        int period = 1;
        if (c.draft) {
            confirmPeriods(s, period, 3);
            period += 3;
            EXPECT_EQ(s.completed->count(), 0);
            EXPECT_EQ(s.compose->toPlainText().toStdString(), "DRAFT") << "the operator's draft was replaced";
            s.compose->clear();
        }
        confirmPeriods(s, period, 10);
        EXPECT_EQ(s.completed->count(), 1) << "transmissions of the logger's text";
        if (!s.completed->isEmpty()) {
            QString const sent = s.completed->at(0).at(0).toString();
            EXPECT_TRUE(sent.simplified().contains(text)) << sent.toStdString();
        }
        EXPECT_TRUE(s.compose->toPlainText().isEmpty()) << s.compose->toPlainText().toStdString();
        EXPECT_TRUE(s.window->m_txQueue.isEmpty());
        EXPECT_FALSE(s.window->m_autoTx);
    }
}

// The queue holds at most kTxQueueLimit messages: past it every road is refused (an automatic
// reply, the operator's heartbeat, an APRS relay, a logger's free text), with one warning while it
// stays full; once it has room, messages are taken again.
TEST(TransmitQueue, BoundRefusesPastItOnEveryRoadWithAWarning)
{
    qvtest::LogCapture log;
    qvtest::UdpListener logger;
    TransmitStation s{kivoraKeys(logger.port())};
    s.clock = s.at(0, 2.0);
    s.autoreply->setChecked(false);
    keepBusy(s);
    auto const limit = std::size_t(qv::tx::kTxQueueLimit);
    for (std::size_t i = 0; i < limit; ++i)
        s.window->enqueueMessage(100, QStringLiteral("K2XYZ MESSAGE %1").arg(i), -1, nullptr);
    ASSERT_EQ(s.window->m_txQueue.size(), limit);

    s.window->enqueueTxMessage(100, QStringLiteral("K2XYZ SNR -05"), -1, nullptr, false); // a reply
    s.window->sendHB();
    s.window->aprsTransmit(QStringLiteral("@APRSIS MSG to:K2XYZ HELLO DE K1ABC"));
    s.window->m_kivorClient->process_datagram(freeTextRequest(QStringLiteral("K2XYZ FROM THE LOGGER"), true),
                                              QHostAddress{QHostAddress::LocalHost});
    EXPECT_EQ(s.window->m_txQueue.size(), limit);
    auto warnings = [&] { return log.count(qv::tx::txQueueFullText(), {}, QtWarningMsg); };
    auto const *receiveText = s.window->findChild<QTextEdit *>(QStringLiteral("textEditRX"));
    ASSERT_NE(receiveText, nullptr);
    auto notices = [&] { return int(receiveText->toPlainText().count(qv::tx::txQueueFullText())); };
    EXPECT_EQ(warnings(), 1) << log.all().toStdString();
    EXPECT_EQ(notices(), 1);

    // One served: room for one more; full again, the next refusal warns again.
    s.window->on_stopTxButton_clicked();
    s.window->processTxQueue();
    ASSERT_EQ(s.window->m_txQueue.size(), limit - 1);
    s.window->sendHB(); // taken: the queue grows back to its bound
    EXPECT_EQ(s.window->m_txQueue.size(), limit);
    s.window->sendHB();
    EXPECT_EQ(s.window->m_txQueue.size(), limit);
    EXPECT_EQ(warnings(), 2);
    EXPECT_EQ(notices(), 2);
}

TEST(TransmitQueue, OrderAndGates)
{
    TransmitStation s;
    s.autoreply->setChecked(false);
    s.clock = s.at(0, 2.0);
    keepBusy(s);
    // Queued in the same millisecond: the later one first; a higher priority before both.
    QStringList order;
    auto named = [&](QString name) { return [&order, name] { order << name; }; };
    s.window->enqueueMessage(100, QStringLiteral("FIRST"), -1, named("FIRST"));
    s.window->enqueueMessage(100, QStringLiteral("SECOND"), -1, named("SECOND"));
    s.window->processTxQueue();
    ASSERT_EQ(s.window->m_txQueue.size(), 2u) << "text in the compose box blocks the queue";
    s.clock += 5;
    s.window->enqueueMessage(11, QStringLiteral("LOW LATER"), -1, named("LOW LATER"));
    s.window->enqueueMessage(1000, QStringLiteral("RELAY"), -1, named("RELAY"));
    while (!s.window->m_txQueue.isEmpty()) {
        s.window->on_stopTxButton_clicked(); // the box cleared: the station is idle again
        s.window->processTxQueue();
    }
    EXPECT_EQ(order, (QStringList{"RELAY", "SECOND", "FIRST", "LOW LATER"}));

    // An offset of 0 or less blocks, also -1 while the current offset is 0.
    s.window->resetMessage();
    s.window->changeFreq(0);
    s.window->enqueueMessage(100, QStringLiteral("WAITING"), -1, nullptr);
    s.window->processTxQueue();
    EXPECT_EQ(s.window->m_txQueue.size(), 1u);
    s.window->changeFreq(1200);
    s.window->processTxQueue();
    EXPECT_TRUE(s.window->m_txQueue.isEmpty());
    EXPECT_EQ(s.compose->toPlainText(), "WAITING");

    // Priority 10 or less waits more than 30 s after the last start; none since start-up goes.
    struct Quiet
    {
        int secondsAgo; // -1: nothing sent yet
        bool goes;
    };
    for (Quiet q : {Quiet{-1, true}, Quiet{20, false}, Quiet{30, false}, Quiet{31, true}}) {
        s.window->resetMessage();
        s.window->m_lastTxStartTime =
            q.secondsAgo < 0 ? QDateTime{} : QDateTime::fromMSecsSinceEpoch(s.clock - q.secondsAgo * 1000, Qt::UTC);
        s.window->enqueueMessage(10, QStringLiteral("QUIET"), 700, nullptr);
        s.window->processTxQueue();
        EXPECT_EQ(s.window->m_txQueue.isEmpty(), q.goes) << q.secondsAgo;
        s.window->resetQueue();
    }
}

TEST(Heartbeats, OffsetsOfHeartbeatsAndAcknowledgements)
{
    struct Case
    {
        int current;
        bool anywhere;
        int hb; // 0: a free offset of the seeded search
        int ack;
    };
    const Case cases[] = {{800, false, 800, 0}, {800, true, 800, -1}, {1500, false, 0, 0}, {1500, true, -1, -1}};
    for (auto const &c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " anywhere " << c.anywhere);
        TransmitStation s{{{QStringLiteral("Configuration/BeaconAnywhere"), c.anywhere}}};
        s.clock = s.at(0, 2.0);
        s.window->changeFreq(c.current);
        keepBusy(s);
        qv::tx::seedOffsetRandomForTesting(77);
        QRandomGenerator reference(77);
        int const free = qv::tx::findFreeFreqOffset(
            500, 1000, 50, [](int) { return true; }, reference);
        s.window->sendHB();
        ASSERT_EQ(s.window->m_txQueue.size(), 1u);
        EXPECT_EQ(front(s).priority, 11);
        EXPECT_EQ(front(s).messageText, "K1ABC: HEARTBEAT FN42");
        EXPECT_EQ(front(s).offset, c.hb ? c.hb : free);
        s.window->resetQueue();

        qv::tx::seedOffsetRandomForTesting(77);
        s.window->sendHeartbeatAck(QStringLiteral("K2XYZ"), -7, QString());
        ASSERT_EQ(s.window->m_txQueue.size(), 1u);
        EXPECT_EQ(front(s).messageText, "K2XYZ HEARTBEAT SNR -07");
        EXPECT_EQ(front(s).offset, c.ack ? c.ack : free);
        qv::tx::seedOffsetRandomForTesting(std::nullopt);
    }

    // A station heard 20 s ago at 610 Hz makes 575 and 650 Hz busy, not 550 or 700 Hz.
    TransmitStation s;
    s.clock = s.at(0, 2.0);
    UI_Constructor::ActivityDetail heard;
    heard.offset = 610;
    heard.utcTimestamp = QDateTime::fromMSecsSinceEpoch(s.clock - 20000, Qt::UTC);
    s.window->m_bandActivity[610] = {heard};
    EXPECT_FALSE(s.window->isFreqOffsetFree(575, 50));
    EXPECT_FALSE(s.window->isFreqOffsetFree(650, 50));
    EXPECT_TRUE(s.window->isFreqOffsetFree(550, 50));
    EXPECT_TRUE(s.window->isFreqOffsetFree(700, 50));
    EXPECT_EQ(s.window->findFreeFreqOffset(500, 520, 50), 500);
    s.clock += 10000; // 30 s ago: blocks nothing
    EXPECT_TRUE(s.window->isFreqOffsetFree(610, 50));

    // With confirmation on, the acknowledgement waits for the confirmation box instead.
    TransmitStation confirming{{{QStringLiteral("Configuration/AutoreplyConfirmation"), true}}};
    confirming.window->sendHeartbeatAck(QStringLiteral("K2XYZ"), 3, QString());
    EXPECT_TRUE(confirming.window->m_txQueue.isEmpty());
    EXPECT_FALSE(confirming.window->m_autoTx);
}

TEST(Heartbeats, ButtonsAndLoops)
{
    qvtest::LogCapture log;
    TransmitStation s;
    s.clock = s.at(0, 2.0);
    TxLoop &hb = *s.window->m_hbLoop;
    TxLoop &cq = *s.window->m_cqLoop;

    // Interval 0: one heartbeat at once, the button comes back up, no loop.
    s.window->m_hbInterval = 0;
    s.hbButton->setChecked(true);
    EXPECT_FALSE(s.hbButton->isChecked());
    EXPECT_FALSE(hb.isActive());
    EXPECT_TRUE(s.window->m_autoTx) << "a heartbeat goes out without the operator";
    EXPECT_TRUE(s.compose->toPlainText().contains("HEARTBEAT FN42")) << s.compose->toPlainText().toStdString();
    s.window->on_stopTxButton_clicked();

    // Interval 10: a loop of 600,000 ms; pressing again leaves it as it is.
    s.window->m_hbInterval = 10;
    s.hbButton->setChecked(true);
    ASSERT_TRUE(hb.isActive());
    EXPECT_EQ(hb.loopPeriodMs(), 600000);
    EXPECT_TRUE(s.hbButton->isChecked());
    QDateTime const planned = hb.nextActivity();
    s.clock += 40000;
    s.window->on_hbMacroButton_toggled(true);
    EXPECT_EQ(hb.nextActivity(), planned);

    // The loop fires: a heartbeat is queued and sent.
    s.window->resetMessage();
    s.clock = planned.toMSecsSinceEpoch() - hb.txDelayMs();
    QMetaObject::invokeMethod(&hb, "onTimer", Qt::DirectConnection);
    EXPECT_TRUE(s.window->m_autoTx);
    EXPECT_TRUE(s.compose->toPlainText().contains("HEARTBEAT FN42")) << s.compose->toPlainText().toStdString();
    s.window->m_cancelLoopsOnStop = false;
    s.window->on_stopTxButton_clicked(); // the end of a message leaves the loop running
    s.window->m_cancelLoopsOnStop = true;
    EXPECT_TRUE(hb.isActive());

    // A CQ loop cancels the heartbeat loop; pressing CQ again restarts it.
    s.window->m_cqInterval = 10;
    s.cqButton->setChecked(true);
    EXPECT_TRUE(cq.isActive());
    EXPECT_FALSE(hb.isActive());
    EXPECT_FALSE(s.hbButton->isChecked());
    QSignalSpy replanned{&cq, &TxLoop::nextActivityChanged};
    s.clock += 60000;
    s.window->on_cqMacroButton_toggled(true);
    EXPECT_EQ(replanned.count(), 1);

    // A single CQ cancels both loops and puts the CQ text in the box, sent at once.
    s.window->m_cqInterval = 0;
    s.window->on_cqMacroButton_toggled(true);
    EXPECT_FALSE(cq.isActive());
    EXPECT_FALSE(s.cqButton->isChecked());
    EXPECT_TRUE(s.window->m_autoTx);
    EXPECT_TRUE(s.compose->toPlainText().contains("CQ CQ CQ FN42")) << s.compose->toPlainText().toStdString();

    // The stop button cancels the loops.
    s.window->m_hbInterval = 10;
    s.window->on_stopTxButton_clicked();
    s.hbButton->setChecked(true);
    ASSERT_TRUE(hb.isActive());
    s.window->on_stopTxButton_clicked();
    EXPECT_FALSE(hb.isActive());
    EXPECT_FALSE(s.hbButton->isChecked());

    // A negative interval: a warning and a single heartbeat.
    s.window->m_hbInterval = -10;
    s.hbButton->setChecked(true);
    EXPECT_FALSE(hb.isActive());
    EXPECT_FALSE(s.hbButton->isChecked());
    EXPECT_EQ(log.count("HB interval of -10 minutes is not usable", {}, QtWarningMsg), 1) << log.all().toStdString();
}

TEST(Heartbeats, LoopRefusalsWarnInsteadOfEndingTheProgram)
{
    qvtest::LogCapture log;
    TransmitStation s{{}, Varicode::Normal};
    TxLoop &hb = *s.window->m_hbLoop;
    hb.onTxLoopPeriodChangeStart(20000); // shorter than Slow's period
    s.window->setSubmode(Varicode::Slow);
    EXPECT_EQ(hb.submode(), Varicode::Normal);
    EXPECT_GE(log.count("does not fit tx schedule period", {}, QtWarningMsg), 1) << log.all().toStdString();
    s.window->setRepeatLoopTxDelay(5000);
    s.window->setRepeatLoopTxDelay(-1000);
    EXPECT_EQ(log.count("not acceptable", {}, QtWarningMsg), 4) << log.all().toStdString();
    EXPECT_EQ(hb.txDelayMs(), s.window->m_cqLoop->txDelayMs());
}

TEST(Heartbeats, UnusableTransmitDelaysOfTheSettingsFile)
{
    struct Case
    {
        double stored;
        qint64 lead;
    };
    for (auto const c : {Case{5.0, 1000}, Case{-1.0, 0}}) {
        SCOPED_TRACE(c.stored);
        qvtest::LogCapture log;
        TransmitStation s{{{QStringLiteral("Configuration/TxDelay"), c.stored}}};
        s.tick();
        EXPECT_EQ(s.window->m_hbLoop->txDelayMs(), c.lead);
        EXPECT_EQ(s.window->m_cqLoop->txDelayMs(), c.lead);
        EXPECT_GE(log.count("TxDelay", {}, QtWarningMsg), 1) << log.all().toStdString();
    }
}

TEST(Macros, Buttons)
{
    struct Case
    {
        QString info;
        QString before; // in the box already
        std::function<void(UI_Constructor &)> press;
        QString after; // empty: nothing added
    };
    QString const status = QStringLiteral("STATUS IDLE 0M VERSION QUORVEX-MAX ") + version().toUpper();
    const Case cases[] = {
        {"QTH <MYGRID4> <NOPE>", "", [](UI_Constructor &w) { w.on_infoMacroButton_clicked(); }, "INFO QTH FN42 "},
        {"QTH <MYGRID4>", "HELLO", [](UI_Constructor &w) { w.on_infoMacroButton_clicked(); }, "HELLO INFO QTH FN42"},
        {"QTH <MYGRID4>", "HELLO ", [](UI_Constructor &w) { w.on_infoMacroButton_clicked(); }, "HELLO INFO QTH FN42"},
        {"", "", [](UI_Constructor &w) { w.on_infoMacroButton_clicked(); }, ""},
        {"", "", [](UI_Constructor &w) { w.on_statusMacroButton_clicked(); }, status},
        {"", "", [](UI_Constructor &w) { w.on_replyMacroButton_clicked(); }, ""}, // nobody selected
        {"", "", [](UI_Constructor &w) { w.on_snrMacroButton_clicked(); }, ""},
    };
    for (bool direct : {true, false}) {
        for (auto const &c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.info.toStdString() << " / " << c.after.toStdString() << " direct " << direct);
            TransmitStation s{{{QStringLiteral("Configuration/MyInfo"), c.info},
                               {QStringLiteral("Configuration/TransmitDirected"), direct}}};
            s.clock = s.at(0, 2.0);
            if (!c.before.isEmpty())
                s.window->addMessageText(c.before, true, false);
            c.press(*s.window);
            QString const expected = (c.after.isEmpty() ? c.before : c.after).trimmed();
            bool const sent = direct && !c.after.isEmpty();
            EXPECT_EQ(s.window->m_autoTx, sent);
            // Once sent, the box shows the text as it will be read, after the sender's callsign.
            if (sent)
                EXPECT_EQ(s.compose->toPlainText().trimmed(), "K1ABC: " + expected);
            else
                EXPECT_EQ(s.compose->toPlainText().trimmed(), expected);
        }
    }
}

TEST(TransmitWindow, GuardBandWarnsOncePerFrequencyAndSparesAManualTune)
{
    TransmitStation s;
    auto &guard = s.fixture.guard();
    auto wsprBoxes = [&] {
        int n = 0;
        for (auto const &r : guard.seen())
            n += r.text == "WSPR Guard Band";
        return n;
    };
    s.rig.rx_frequency = 10138500;
    s.window->handle_transceiver_update(s.rig);
    s.window->changeFreq(1821); // 10,140,321 Hz: outside
    s.clock = s.at(0, 2.0);
    s.type(QStringLiteral("HELLO"));
    s.send();
    s.runUntil(s.at(0, 3.0));
    EXPECT_TRUE(s.window->m_autoTx);
    EXPECT_EQ(wsprBoxes(), 0);
    s.window->on_stopTxButton_clicked();

    s.window->changeFreq(1400); // 10,139,900 Hz: inside
    s.window->on_tuneButton_clicked(true);
    s.runUntil(s.at(0, 4.0));
    EXPECT_TRUE(s.window->m_tuning) << "a tune tone inside the band is not stopped";
    ASSERT_TRUE(qvtest::waitFor([&] { return wsprBoxes() == 1; }));
    s.runUntil(s.at(0, 5.0));
    qvtest::runFor(50);
    EXPECT_EQ(wsprBoxes(), 1) << "the box comes once per frequency";
    EXPECT_EQ(guard.last().text, "WSPR Guard Band");
    EXPECT_EQ(guard.last().buttons, QStringList{"OK"});
    EXPECT_EQ(guard.last().informativeText,
              "Please choose another Tx frequency. The app will not knowingly transmit another mode in the WSPR "
              "sub-band on 30m.");
    s.window->m_freq = 1401; // as the waterfall moves it while tuning
    s.runUntil(s.at(0, 6.0));
    EXPECT_TRUE(qvtest::waitFor([&] { return wsprBoxes() == 2; }));
}

TEST(TransmitWindow, FrameTheEncoderRefusesStopsTheMessage)
{
    qvtest::LogCapture log;
    TransmitStation s;
    s.clock = s.at(0, 2.0);
    s.type(QStringLiteral("HELLO"));
    s.send();
    s.window->m_currentFrame = QStringLiteral("HELLO WORLD!"); // not of the frame alphabet
    s.runUntil(s.at(1, 0) - 100);
    EXPECT_FALSE(s.window->m_autoTx);
    EXPECT_FALSE(s.window->m_transmitting);
    EXPECT_EQ(s.sends->count(), 0);
    EXPECT_EQ(log.count("cannot be encoded", {}, QtWarningMsg), 1) << log.all().toStdString();
}
