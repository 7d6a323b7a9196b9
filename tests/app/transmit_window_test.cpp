// The transmit road in the real main window, on the test clock with the test as the rig: frames
// and their bits, typeahead, PTT and its release, the halts (stop, Escape, the idle watchdog, rig
// failure, guard band, a rig that confirms late, never or with PTT off, a busy modulator; with and
// without "HoldPTT").
#include "DecodedText.h"
#include "MessageLength.h"
#include "TransmitDecisions.h"
#include "TxLoop.h"
#include "itone.h"
#include "log_capture.h"
#include "transmit_station.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QMenu>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using txtest::TransmitStation;

namespace {
// Long enough for three Turbo frames or more.
QString const kLongText = QStringLiteral("K2XYZ HELLO FROM THE TEST STATION 1234567 QXZJ 89");

QVariantMap holdPtt(bool on) { return {{QStringLiteral("Configuration/HoldPTT"), on}}; }
} // namespace

TEST(TransmitWindow, MessageGoesOutFrameByFrameWithItsBitsAndPtt)
{
    for (bool hold : {false, true}) {
        SCOPED_TRACE(hold ? "HoldPTT on" : "HoldPTT off");
        TransmitStation s{holdPtt(hold)};
        s.clock = s.at(0, 2.0); // past Turbo's late-start limit: the first frame waits for the lead
        s.type(kLongText);
        s.send();
        ASSERT_TRUE(s.window->m_autoTx);
        EXPECT_FALSE(s.window->m_pttRequested) << "opened although a whole frame no longer fits";
        int const frames = s.window->m_txFrameCount;
        ASSERT_GE(frames, 3);
        QString const composed = s.compose->toPlainText();

        std::vector<int> ends;
        auto const bits = s.sendConfirmed(1, 10, &ends);
        ASSERT_EQ(int(bits.size()), frames);
        // The closing edge stops the modulator once per frame (the last edge also releases the
        // send button, whose handler stops it once more).
        for (int i = 0; i + 1 < frames; ++i)
            EXPECT_EQ(ends[std::size_t(i)], 1) << "frame " << i;
        EXPECT_EQ(bits.front() & 3, 1);
        for (std::size_t i = 1; i + 1 < bits.size(); ++i)
            EXPECT_EQ(bits[i] & 3, 0) << "frame " << i;
        EXPECT_EQ(bits.back() & 3, 2);
        EXPECT_EQ(s.sends->count(), frames);
        for (auto const &args : *s.sends) {
            EXPECT_DOUBLE_EQ(args.at(0).toDouble(), 1500.0);
            EXPECT_EQ(args.at(1).toInt(), Varicode::Turbo);
            EXPECT_DOUBLE_EQ(args.at(2).toDouble(), 0.2);
        }
        // Every frame ended at its closing edge without dropping the output's buffer.
        int quick = 0;
        for (auto const &args : *s.ends)
            quick += args.at(0).toBool();
        EXPECT_EQ(quick, 0);

        // The message is over: everything back to idle, the whole text restorable.
        EXPECT_FALSE(s.window->m_autoTx);
        EXPECT_FALSE(s.window->m_transmitting);
        EXPECT_TRUE(s.compose->toPlainText().isEmpty());
        EXPECT_FALSE(s.compose->isReadOnly());
        EXPECT_FALSE(s.sendButton->isChecked());
        ASSERT_EQ(s.completed->count(), 1);
        QString const sent = s.completed->at(0).at(0).toString();
        EXPECT_EQ(sent, s.window->m_previousMessage);
        EXPECT_EQ(sent.simplified(), composed.simplified());

        // Each frame's tones went to the local API as they were encoded.
        auto const tones = s.apiMessages(QStringLiteral("TX.FRAME"));
        ASSERT_EQ(int(tones.size()), frames);
        for (auto const &m : tones)
            EXPECT_EQ(m.params.value(QStringLiteral("TONES")).toArray().size(), 79);

        // PTT: keyed per frame and released after each, or held to the end.
        ASSERT_TRUE(s.waitForPttMessages(hold ? 2 : 2 * frames));
        QStringList expected;
        for (int i = 0; i < (hold ? 1 : frames); ++i)
            expected << "on"
                     << "off";
        if (hold) // every frame asks again; the rig stays keyed between them
            expected = QStringList(frames, "on") << "off";
        EXPECT_EQ(s.pttMessages(), expected);
    }
}

// A message keyed again right after the last one released PTT, before the rig reported the
// release: the rig's next report, PTT on, is no edge but confirms, and the frame goes out.
TEST(TransmitWindow, KeyingBeforeTheReleaseIsReportedStillStartsTheFrame)
{
    TransmitStation s;
    s.clock = s.at(0, 3.0);
    s.type(QStringLiteral("HI"));
    s.send();
    s.runUntil(s.at(1, 0) - 200);
    s.report(true);
    s.runUntil(s.at(1, ZEL::Submode::txDuration(s.submode()) + 0.1));
    ASSERT_FALSE(s.window->m_autoTx);
    ASSERT_TRUE(qvtest::waitFor([&] { return s.pttMessages().endsWith("off"); }));
    ASSERT_EQ(s.sends->count(), 1);

    s.type(QStringLiteral("HO")); // no report of the release came
    s.send();
    s.runUntil(s.at(2, 0) - 200);
    ASSERT_TRUE(s.window->m_pttRequested);
    s.report(true);
    EXPECT_EQ(s.sends->count(), 2) << "the second frame never started";
    s.runUntil(s.at(2, ZEL::Submode::txDuration(s.submode()) + 0.1));
    EXPECT_EQ(s.completed->count(), 2);
}

TEST(TransmitWindow, OneFrameMessageCarriesFirstAndLastBits)
{
    TransmitStation s;
    s.clock = s.at(0, 3.0);
    s.type(QStringLiteral("HI"));
    s.send();
    auto const bits = s.sendConfirmed(1);
    ASSERT_EQ(bits.size(), 1u);
    EXPECT_EQ(bits[0] & 3, 3);
    EXPECT_EQ(s.completed->count(), 1);
}

// The speed changed while a Turbo frame is on the air, six seconds into a
// Normal period: the frame still ends at Turbo's closing edge and the rig is released, instead of
// staying keyed, deaf to the band, until Normal's window closes.
TEST(TransmitWindow, SpeedChangeWhileAFrameIsOnTheAirKeepsTheFramesWindow)
{
    TransmitStation s;
    s.clock = s.at(0, 3.0);
    s.type(QStringLiteral("HI"));
    s.send();
    qint64 const frameStart = s.at(1, 0);
    s.runUntil(frameStart - 200);
    ASSERT_TRUE(s.window->m_pttRequested);
    ASSERT_TRUE(s.modulatorIdle());
    s.report(true);
    ASSERT_EQ(s.sends->count(), 1);
    EXPECT_EQ(s.sends->at(0).at(1).toInt(), Varicode::Turbo);
    s.runUntil(frameStart + 1000);
    ASSERT_TRUE(s.window->m_transmitting);

    s.window->setSubmode(Varicode::Normal);
    ASSERT_EQ(s.submode(), Varicode::Normal);
    qint64 const turboClose = frameStart + qint64(ZEL::Submode::txDuration(Varicode::Turbo) * 1000);
    s.runUntil(turboClose + 100);
    EXPECT_FALSE(s.window->m_transmitting);
    EXPECT_EQ(s.window->m_txWindowOpen, 0);
    EXPECT_EQ(s.completed->count(), 1);
    ASSERT_TRUE(s.waitForPttMessages(2));
    EXPECT_EQ(s.pttMessages(), (QStringList{"on", "off"}));
}

namespace {
// The transmit entries of the receive log, their message texts only.
QStringList transmitEntries(TransmitStation &s)
{
    QFile log{QDir{s.window->m_config->writeable_data_dir()}.absoluteFilePath(QStringLiteral("ALL.TXT"))};
    QStringList out;
    if (!log.open(QIODevice::ReadOnly))
        return out;
    QString const marker = QStringLiteral(" MHz  ZEL:  ");
    for (auto const &line : QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.contains(QStringLiteral("  Transmitting ")) && line.contains(marker))
            out << line.mid(line.indexOf(marker) + marker.size());
    return out;
}
} // namespace

// Every frame that goes on the air is one transmit entry of the receive log and one "TX.FRAME",
// also when its window opens the moment sending starts (a late start inside the period, the
// first CQ, a queued reply) and when the message is halted on the air.
TEST(TransmitWindow, EveryFrameOnTheAirIsOneReceiveLogEntry)
{
    enum class Start { Typed, Cq, Queued };
    struct Case
    {
        char const *name;
        Start start;
        double at;        // seconds into period 0 when sending starts
        bool halt;        // halted mid-frame, on the air
        char const *text; // typed or queued; none: the long text
    };
    // clang-format off
    Case const cases[] = {
        {"waits for the lead",         Start::Typed,  3.0, false, "HI"},
        {"late start, one frame",      Start::Typed,  0.3, false, "HI"},
        {"late start, halted",         Start::Typed,  0.3, true,  nullptr},
        {"first CQ",                   Start::Cq,     0.3, false, ""},
        {"queued reply",               Start::Queued, 0.3, false, "K2XYZ SNR -05"},
    };
    // clang-format on
    for (Case const &c : cases) {
        SCOPED_TRACE(c.name);
        QString const text = c.text ? QString::fromLatin1(c.text) : kLongText;
        TransmitStation s;
        s.autoreply->setChecked(true);
        s.clock = s.at(0, c.at);
        switch (c.start) {
        case Start::Typed:
            s.type(text);
            s.send();
            break;
        case Start::Cq:
            s.window->sendCQ(true);
            break;
        case Start::Queued:
            s.window->enqueueMessage(100, text, -1, nullptr);
            s.window->processTxQueue();
            break;
        }
        ASSERT_TRUE(s.window->m_autoTx);
        int const period = c.at < 1.0 ? 0 : 1;
        if (period == 1)
            s.runUntil(s.at(1, 0) - 200);
        else
            s.tick();
        ASSERT_TRUE(s.window->m_pttRequested);
        ASSERT_TRUE(s.modulatorIdle());
        s.report(true);
        QString const keyed =
            DecodedText(s.window->m_currentFrame, s.window->m_currentFrameBits, s.submode()).message();
        if (c.halt) {
            s.runUntil(s.at(period, 2.0));
            s.window->on_stopTxButton_clicked();
        }
        s.runUntil(s.at(period + 3, 0));
        ASSERT_FALSE(s.window->m_autoTx);
        EXPECT_EQ(s.sends->count(), 1);
        QStringList const entries = transmitEntries(s);
        EXPECT_EQ(entries.join(QLatin1Char('\n')).toStdString(), keyed.toStdString());
        EXPECT_EQ(s.apiMessages(QStringLiteral("TX.FRAME")).size(), 1);
    }
}

// A halted message keeps the line it was echoed on, cut where it stopped and without the end
// mark that only a last frame writes; whatever is sent next starts a line of its own.
TEST(TransmitWindow, AfterAHaltTheNextTransmissionStartsItsOwnLine)
{
    for (char const *next : {"K2XYZ SNR -05", "K2XYZ AGAIN WITH A LONGER MESSAGE THAN ONE FRAME"}) {
        SCOPED_TRACE(next);
        TransmitStation s;
        auto *rxView = s.window->findChild<QTextEdit *>(QStringLiteral("textEditRX"));
        ASSERT_NE(rxView, nullptr);
        QTextDocument *rx = rxView->document();
        QString const eot = s.window->m_config->eot();
        s.clock = s.at(0, 3.0);
        s.type(kLongText);
        s.send();
        s.runUntil(s.at(1, 0) - 200);
        ASSERT_TRUE(s.modulatorIdle());
        s.report(true);
        s.runUntil(s.at(1, 2.0));
        QString const cutEcho = s.window->m_txTextSent;
        s.window->on_stopTxButton_clicked();
        ASSERT_FALSE(s.window->m_autoTx);
        qvtest::waitFor([&] { return !s.window->m_pttReleaseTimer.isActive(); });
        s.report(false);

        s.clock = s.at(2, 3.0);
        s.type(QString::fromLatin1(next));
        s.send();
        ASSERT_TRUE(s.window->m_autoTx);
        QString const nextEcho = s.window->m_txTextSent;

        QStringList lines; // blanks as read: the line header writes pairs of them as no-break spaces
        for (QTextBlock b = rx->begin(); b.isValid(); b = b.next())
            if (!b.text().trimmed().isEmpty())
                lines << b.text().simplified();
        ASSERT_EQ(int(lines.size()), 2) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].endsWith(" - (1500) - " + cutEcho.simplified())) << lines[0].toStdString();
        EXPECT_FALSE(lines[0].contains(eot)) << lines[0].toStdString();
        EXPECT_TRUE(lines[1].contains(" - (1500) - " + nextEcho.simplified())) << lines[1].toStdString();
    }
}

TEST(TransmitWindow, NoApiMessagesWithoutTransports)
{
    TransmitStation s{{{QStringLiteral("Configuration/UDPEnabled"), false}}};
    s.clock = s.at(0, 2.0);
    s.type(QStringLiteral("HI"));
    s.send();
    auto const bits = s.sendConfirmed(1);
    ASSERT_EQ(bits.size(), 1u);
    qvtest::runFor(300);
    EXPECT_EQ(s.api.count(), 0);
}

TEST(TransmitWindow, TuneOpensAtOnceWithToneZero)
{
    TransmitStation s;
    QSignalSpy tunes{s.window, &UI_Constructor::tune};
    s.clock = s.at(0, 2.5); // anywhere in the period
    itone[0] = 5;
    s.window->on_tuneButton_clicked(true);
    EXPECT_EQ(itone[0], 0);
    ASSERT_EQ(tunes.count(), 1);
    EXPECT_TRUE(tunes.at(0).at(0).toBool());
    s.runUntil(s.at(0, 2.6));
    EXPECT_EQ(s.window->m_txWindowOpen, 1);
    EXPECT_TRUE(s.window->m_transmitting);
    EXPECT_EQ(s.window->m_txMessageText, "TUNE");
    s.report(true);
    EXPECT_EQ(s.sends->count(), 1);
    // The window stays open while the tone lasts, past the transmit duration.
    s.runUntil(s.at(1, 5.0));
    EXPECT_EQ(s.window->m_txWindowOpen, 1);
    ASSERT_TRUE(s.waitForPttMessages(1));
    EXPECT_EQ(s.pttMessages(), QStringList{"on"});
    s.window->on_tuneButton_clicked(true); // the same value again: ignored
    EXPECT_EQ(tunes.count(), 1);
}

namespace {
enum class Halt {
    Stop,
    Escape,
    Watchdog,
    RigFailure,
    GuardBand,
    NoConfirmation,
    LateConfirmation,
    PttOffReport,
    BusyModulator
};

char const *name(Halt h)
{
    switch (h) {
    case Halt::Stop:
        return "stop";
    case Halt::Escape:
        return "Escape";
    case Halt::Watchdog:
        return "idle watchdog";
    case Halt::RigFailure:
        return "rig failure";
    case Halt::GuardBand:
        return "guard band";
    case Halt::NoConfirmation:
        return "no confirmation";
    case Halt::LateConfirmation:
        return "late confirmation";
    case Halt::PttOffReport:
        return "report with PTT off";
    case Halt::BusyModulator:
        return "busy modulator";
    }
    return "?";
}

// Makes the window's modulator busy, as if a previous start had not ended.
void occupyModulator(TransmitStation &s)
{
    Modulator *m = s.window->m_modulator;
    QMetaObject::invokeMethod(
        m, [m] { m->start(1500, Varicode::Turbo, 0.2, nullptr, AudioDevice::Mono); }, Qt::BlockingQueuedConnection);
}
} // namespace

// Every way a message can be halted: the tones stop at once, PTT goes off on the release timer,
// nothing is keyed in the periods after, and the whole message can be restored as typed.
TEST(TransmitWindow, HaltTable)
{
    Halt const halts[] = {Halt::Stop,         Halt::Escape,         Halt::Watchdog,         Halt::RigFailure,
                          Halt::GuardBand,    Halt::NoConfirmation, Halt::LateConfirmation, Halt::PttOffReport,
                          Halt::BusyModulator};
    for (bool hold : {false, true}) {
        for (Halt halt : halts) {
            SCOPED_TRACE(testing::Message() << name(halt) << (hold ? ", HoldPTT on" : ", HoldPTT off"));
            qvtest::LogCapture log;
            QVariantMap keys = holdPtt(hold);
            if (halt == Halt::Watchdog) // its shortest limit, in idle minutes
                keys.insert(QStringLiteral("Configuration/TxIdleWatchdog"), 5);
            TransmitStation s{keys};
            s.window->m_minuteTimer.stop(); // the test counts the minutes
            s.fixture.guard().answer("OK");
            if (halt == Halt::GuardBand)
                s.window->changeFreq(1400); // 10,138,500 Hz + 1,400 Hz once the dial moves
            s.clock = s.at(0, 2.0);
            s.type(kLongText);
            s.send();
            QString const composed = s.compose->toPlainText();
            ASSERT_TRUE(s.window->m_autoTx);

            bool const onAir = halt == Halt::Stop || halt == Halt::Escape || halt == Halt::Watchdog ||
                               halt == Halt::RigFailure || halt == Halt::GuardBand;
            int haltEnds = 0; // endTransmitMessage calls up to the halt
            if (onAir) {
                s.runUntil(s.at(1, 0) - 200);
                s.report(true);
                ASSERT_EQ(s.sends->count(), 1);
                s.runUntil(s.at(1, 2.0)); // mid-frame
                haltEnds = int(s.ends->count());
                switch (halt) {
                case Halt::Stop:
                    s.window->on_stopTxButton_clicked();
                    break;
                case Halt::Escape:
                    QTest::keyClick(s.compose, Qt::Key_Escape);
                    break;
                case Halt::Watchdog:
                    // Typing reset the count; the fifth idle minute trips.
                    for (int minute = 1; minute < 5; ++minute) {
                        s.window->on_the_minute();
                        ASSERT_FALSE(s.window->m_idleTimedOut) << minute;
                    }
                    s.window->on_the_minute();
                    ASSERT_TRUE(s.window->m_idleTimedOut);
                    s.window->m_minuteTimer.stop();
                    break;
                case Halt::RigFailure:
                    s.window->handle_transceiver_failure(QStringLiteral("Hamlib error: connection lost"));
                    break;
                default:
                    s.rig.rx_frequency = 10138500;
                    s.window->handle_transceiver_update(s.rig);
                    s.runUntil(s.at(1, 2.1));
                    break;
                }
            } else {
                for (int period = 1; period <= 2; ++period) {
                    s.runUntil(s.at(period, 0) - 200);
                    ASSERT_TRUE(s.window->m_pttRequested) << "period " << period;
                    ASSERT_TRUE(s.modulatorIdle());
                    switch (halt) {
                    case Halt::LateConfirmation:
                        s.runUntil(s.at(period, 1.5)); // past Turbo's 0.925 s
                        s.report(true);
                        break;
                    case Halt::PttOffReport:
                        s.runUntil(s.at(period, 0) - 100);
                        s.report(false);
                        break;
                    case Halt::BusyModulator:
                        occupyModulator(s);
                        s.report(true);
                        break;
                    default:
                        break;
                    }
                    if (period == 1) {
                        // The frame did not start: it stays current and opens again at the next
                        // boundary; the message goes on.
                        s.runUntil(s.at(1, 4.2));
                        EXPECT_TRUE(s.window->m_autoTx);
                        EXPECT_FALSE(s.window->m_currentFrame.isEmpty());
                        EXPECT_EQ(s.window->m_txFramesSent, 1);
                        if (!hold) {
                            qvtest::waitFor([&] { return !s.window->m_pttReleaseTimer.isActive(); });
                            s.report(false);
                        }
                    }
                }
                haltEnds = int(s.ends->count());
                s.runUntil(s.at(2, 4.2)); // the second window closes unstarted
                EXPECT_EQ(s.sends->count(), 0) << "a frame started cut short";
                EXPECT_EQ(log.count("Transmission stopped: the rig did not confirm PTT."), 1)
                    << log.all().toStdString();
            }

            // The tones stop at once.
            ASSERT_GT(s.ends->count(), haltEnds);
            EXPECT_TRUE(s.ends->at(haltEnds).at(0).toBool()) << "the output played out its buffer";
            ASSERT_TRUE(s.modulatorIdle());
            bool open = true;
            Modulator *m = s.window->m_modulator;
            QMetaObject::invokeMethod(
                m, [&] { open = m->isOpen(); }, Qt::BlockingQueuedConnection);
            EXPECT_FALSE(open) << "the modulator still gives samples";
            // Everything idle, PTT released by the 200-ms timer.
            EXPECT_FALSE(s.window->m_autoTx);
            EXPECT_FALSE(s.window->m_transmitting);
            EXPECT_EQ(s.window->m_txWindowOpen, 0);
            EXPECT_TRUE(s.window->m_pttReleaseTimer.isActive() || s.pttMessages().endsWith("off"));
            EXPECT_EQ(s.window->m_pttReleaseTimer.interval(), 200);
            ASSERT_TRUE(qvtest::waitFor([&] { return s.pttMessages().endsWith("off"); }));
            int const keyed = int(s.pttMessages().count("on"));
            // Nothing is keyed in the periods after.
            s.runUntil(s.at(5, 0));
            EXPECT_EQ(int(s.pttMessages().count("on")), keyed);
            EXPECT_EQ(s.sends->count(), onAir ? 1 : 0);
            // The whole message comes back, as typed.
            EXPECT_TRUE(s.compose->toPlainText().isEmpty());
            EXPECT_EQ(s.window->m_previousMessage, composed);
            s.window->restoreMessage();
            EXPECT_EQ(s.compose->toPlainText(), kLongText);
        }
    }
}

// Text typed while a frame is on the air continues the message as data frames; text typed after
// the last frame went out starts a new message after a line feed. The compose box always shows
// the text as it will be read, and that is what goes out.
TEST(TransmitWindow, Typeahead)
{
    TransmitStation s;
    s.clock = s.at(0, 2.0);
    s.type(QStringLiteral("K2XYZ HELLO THERE"));
    s.send();
    int const firstFrames = s.window->m_txFrameCount;
    ASSERT_GE(firstFrames, 2);
    s.typeAheadInFirstFrame(QStringLiteral(" AND MORE TEXT TYPED WHILE SENDING"));
    EXPECT_FALSE(s.compose->isReadOnly());
    QString const sentBefore = s.window->m_txTextSent;

    s.runUntil(s.at(1, 4.2)); // the closing edge takes the next frame from the rebuilt queue
    s.window->resize(1200, 800);
    s.window->show();
    QCoreApplication::processEvents();
    s.fixture.screenshot(QStringLiteral("transmit_typeahead_window"));
    qvtest::saveScreenshot(s.compose, QStringLiteral("transmit_typeahead_compose"));
    EXPECT_FALSE(s.compose->isTextDirty());
    EXPECT_EQ(s.window->m_currentFrameBits & 1, 0);
    EXPECT_TRUE(s.window->m_txTextSent.startsWith(sentBefore));
    QString const shown = s.compose->toPlainText();
    EXPECT_TRUE(shown.startsWith(s.window->m_txTextSent)) << shown.toStdString();
    EXPECT_TRUE(shown.contains("MORE TEXT TYPED WHILE SENDING")) << shown.toStdString();
    for (auto const &frame : s.window->m_txFrameQueue)
        EXPECT_EQ(frame.second & 1, 0);

    // The rest goes out; what was sent is what the box showed.
    auto bits = s.sendConfirmed(2);
    bits.insert(bits.begin(), 1);
    EXPECT_EQ(bits.back() & 2, 2);
    ASSERT_EQ(s.completed->count(), 1);
    EXPECT_EQ(s.completed->at(0).at(0).toString(), shown);

    // After the last frame went out, before the message ended: a new message after a line feed.
    TransmitStation t;
    t.clock = t.at(0, 2.0);
    t.type(QStringLiteral("HI"));
    t.send();
    ASSERT_EQ(t.window->m_txFrameCount, 1);
    t.typeAheadInFirstFrame(QStringLiteral(" AGAIN"));
    t.runUntil(t.at(1, 4.2));
    EXPECT_TRUE(t.window->m_autoTx) << "the new text keeps the station sending";
    EXPECT_EQ(t.completed->count(), 1) << "the first message ran to its last frame";
    EXPECT_TRUE(t.window->m_txTextSent.contains(QLatin1Char('\n')));
    EXPECT_TRUE(t.compose->toPlainText().contains(QStringLiteral("\n"))) << t.compose->toPlainText().toStdString();
    EXPECT_TRUE(t.compose->toPlainText().contains(QStringLiteral("AGAIN"))) << t.compose->toPlainText().toStdString();
    t.sendConfirmed(2);
    EXPECT_FALSE(t.window->m_autoTx);
    EXPECT_EQ(t.completed->count(), 2);
}

// Texts the window adds to the compose box (a saved message, the CQ text) hold the limit as typing
// does: one that would pass it is refused whole with the reason in the status bar, and nothing
// goes out although these texts are sent at once; one that reaches it goes in and is sent.
TEST(TransmitWindow, AddedTextsPastTheMessageLengthAreRefusedAndNotSent)
{
    struct Case
    {
        const char *name;
        const char *added; // as the box takes it, after the space put before it
        std::function<void(TransmitStation &)> add;
    };
    Case const cases[] = {
        {"saved message", "TNX 73 GL",
         [](TransmitStation &s) {
             QMenu menu;
             s.window->buildSavedMessagesMenu(&menu);
             menu.actions().first()->trigger();
         }},
        {"CQ", "CQ CQ CQ FN42", [](TransmitStation &s) { s.window->sendCQ(false); }},
    };
    for (Case const &c : cases) {
        TransmitStation s({{QStringLiteral("Configuration/Macros"), QStringList{QStringLiteral("TNX 73 GL")}},
                           {QStringLiteral("Configuration/CQMessage"), QStringLiteral("CQ CQ CQ <MYGRID4>")},
                           {QStringLiteral("Configuration/TransmitDirected"), true}});
        s.clock = s.at(0, 2.0);
        qsizetype const added = qsizetype(std::strlen(c.added)) + 1;
        QString filler;
        while (filler.size() < ZEL::kMaxMessageLength)
            filler += QStringLiteral("HELLO THERE ");
        QString const passing = filler.left(ZEL::kMaxMessageLength - added) + QLatin1Char('X');
        s.compose->setPlainText(passing);
        s.compose->moveCursor(QTextCursor::End);
        c.add(s);
        EXPECT_EQ(s.compose->toPlainText().toStdString(), passing.toStdString()) << c.name;
        EXPECT_EQ(s.window->statusBar()->currentMessage().toStdString(),
                  ZEL::messageTooLongText(ZEL::kMaxMessageLength + 1).toStdString())
            << c.name;
        EXPECT_FALSE(s.window->m_autoTx) << c.name;
        EXPECT_EQ(s.window->m_txFrameCount, 0) << c.name;
        if (s.window->m_autoTx)
            continue;

        QString const fitting = passing.chopped(2) + QLatin1Char('X');
        s.compose->setPlainText(fitting);
        s.compose->moveCursor(QTextCursor::End);
        c.add(s);
        EXPECT_TRUE(s.window->m_autoTx) << c.name;
        // As it goes out, with the station's callsign in front.
        EXPECT_TRUE(s.compose->toPlainText().endsWith(fitting + QLatin1Char(' ') + QLatin1String(c.added)))
            << c.name << ": " << s.compose->toPlainText().toStdString();
    }
}

// A paste that would make the message longer than can be sent is refused, and the status bar
// says why; the text that fits is sent.
TEST(TransmitWindow, PastePastTheMessageLengthIsRefusedInTheStatusBar)
{
    TransmitStation s;
    s.clock = s.at(0, 2.0);
    s.type(QStringLiteral("K2XYZ "));
    QGuiApplication::clipboard()->setText(QString(ZEL::kMaxMessageLength, QLatin1Char('Q')));
    s.compose->moveCursor(QTextCursor::End);
    s.compose->paste();
    EXPECT_EQ(s.compose->toPlainText().toStdString(), "K2XYZ ");
    EXPECT_EQ(s.window->statusBar()->currentMessage().toStdString(),
              ZEL::messageTooLongText(ZEL::kMaxMessageLength + 6).toStdString());
    s.type(QStringLiteral("HELLO"));
    s.send();
    EXPECT_TRUE(s.window->m_autoTx);
}
