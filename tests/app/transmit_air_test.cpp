// The transmit road end to end on the real clock: the main window offscreen keys Hamlib's
// dummy rig through the test's own rigctld (the NET rigctl model), plays its tones into a
// private null sink, and the test records the sink's monitor, decimates it to 12 kHz itself and
// decodes it with the decoder core. A second rigctld client polls the rig's PTT every 20 ms.
#include "../audio/audio_test_support.h"
#include "DecodedText.h"
#include "TransceiverFactory.h"
#include "rig_daemon.h"
#include "transmit_station.h"
#include "transmit_support.h"

#include <QFile>

#include <cstdio>
#include <gtest/gtest.h>

namespace {
constexpr int kTurbo = Varicode::Turbo;
// Length of a Turbo period in ms; boundaries are whole multiples of it on the clock.
constexpr qint64 kPeriod = 6000;
constexpr qint64 kStartDelay = 100; // Turbo's start delay
// With the start delay, the tones of a frame end 4050 ms after its boundary, which leaves 1950 ms
// of the period without tones.
constexpr qint64 kData = 3950;      // Turbo's data duration

// The result is strictly later than the argument: 13,900 gives 18,000, and 12,000, itself a
// boundary, gives 18,000 too.
qint64 nextBoundary(qint64 ms) { return (ms / kPeriod + 1) * kPeriod; }

// One station on the air: the sound devices, the daemon, the window, the capture and the poller.
class AirStation
{
public:
    // Settings and the Hamlib file must be written before fixture.start(), which creates the
    // window that reads them. The capture and the poller come after it.
    AirStation(bool holdPtt) : daemon(1, {"--set-conf=ptt_type=RIG"})
    {
        // Leaves window and compose null. The caller has to go through ready(), which reports this
        // case before it touches the window.
        if (!daemon.listening())
            return;
        fixture.setKey("Configuration/Rig", "Hamlib NET rigctl");
        fixture.setKey("Configuration/CATNetworkPort", QString{"127.0.0.1:%1"}.arg(daemon.port()));
        fixture.setKey("Configuration/Polling", 1);
        fixture.setKey("Configuration/PTTMethod", QVariant::fromValue(TransceiverFactory::PTT_method_CAT));
        fixture.setKey("Configuration/HoldPTT", holdPtt);
        fixture.setKey("Configuration/SoundOutId", QString::fromUtf8(devices.output().id()));
        fixture.setKey("Configuration/SoundOutName", devices.output().description());
        fixture.setKey("Configuration/SoundInId", QString::fromUtf8(devices.input().id()));
        fixture.setKey("Configuration/SoundInName", devices.input().description());
        // Hamlib serves no read from its cache, so the window sees what the daemon holds.
        QDir{}.mkpath(fixture.root() + "/config/qv-window-test");
        QFile json{fixture.root() + "/config/qv-window-test/hamlib_settings.json"};
        json.open(QIODevice::WriteOnly);
        json.write(R"({"config": {"cache_timeout": 0}})");
        json.close();
        window = &fixture.start();
        capture = std::make_unique<txtest::AirCapture>(devices.input());
        poller = std::make_unique<txtest::PttPoller>(daemon.port());
        completed = std::make_unique<QSignalSpy>(window, &UI_Constructor::txMessageSent);
        compose = window->findChild<TransmitTextEdit *>("extFreeTextMsgEdit");
    }

    // Ready to send: rig online, transmitter enabled, Turbo, capture and poller running.
    bool ready(QString *why)
    {
        // The checks run in this order because window is null when the daemon is not listening.
        if (devices.output().isNull() || devices.input().isNull())
            return *why = devices.error(), false;
        if (!daemon.listening())
            return *why = "rigctld did not start: " + daemon.log(), false;
        if (!qvtest::waitFor([&] { return window->m_rigState.online; }, 60000))
            return *why = "the rig never came online", false;
        window->findChild<QPushButton *>("monitorTxButton")->setChecked(true);
        window->setSubmode(kTurbo);
        window->setupZEL();
        window->changeFreq(1500);
        // Both observers must have delivered something before a message is sent; otherwise silence
        // or a missing PTT change could merely mean that they were not running yet.
        if (!qvtest::waitFor([&] { return poller->polls() > 3 && capture->samples() > 48000; }, 60000))
            return *why = "capture or PTT polling did not start", false;
        return true;
    }

    // Types the text and presses Enter early in a period (past the late-start limit, so that the
    // first frame waits for the next boundary); returns that boundary.
    qint64 send(QString const &text)
    {
        // Waits for a moment 1.5 to 2.5 s into a period. That leaves at least 3.5 s for typing
        // before the next boundary.
        qvtest::waitFor([] { return txtest::nowMs() % kPeriod > 1500 && txtest::nowMs() % kPeriod < 2500; },
                        int(kPeriod) * 3);
        compose->setFocus();
        QTest::keyClicks(compose, text);
        // The time is taken before the key press, so that slow handling of Enter cannot carry it
        // over a boundary and make the result one period too late.
        qint64 const pressed = txtest::nowMs();
        QTest::keyClick(compose, Qt::Key_Return);
        return nextBoundary(pressed);
    }

    bool finished(int frames)
    {
        // The limit grows with the message: three frames allow 6 periods and a minute, 96 s in
        // all. It returns as soon as the window is neither sending nor about to send.
        return qvtest::waitFor([&] { return !window->m_autoTx && !window->m_transmitting; },
                               int(kPeriod) * (frames + 3) + 60000);
    }

    // Decodes the frame sent in the period starting at the boundary.
    std::vector<zelcore::events::Decoded> decode(qint64 boundary)
    {
        return capture->decodePeriod(2, 0x04, ZEL::Submode::samplesPerPeriod(kTurbo), boundary, 1000, 2000);
    }

    // The order of the members matters, as they are destroyed in reverse: the spy, the poller and
    // the capture go before the window, and the window before the daemon and the sound devices it
    // uses.
    audiotest::PrivateSoundDevices devices;
    qvtest::RigDaemon daemon;
    qvtest::WindowFixture fixture;
    // Window and compose box belong to the fixture; these pointers only borrow them.
    UI_Constructor *window = nullptr;
    TransmitTextEdit *compose = nullptr;
    std::unique_ptr<txtest::AirCapture> capture;
    std::unique_ptr<txtest::PttPoller> poller;
    std::unique_ptr<QSignalSpy> completed;
};

// GTEST_SKIP returns from the function it stands in, so this has to be used directly in the body
// of a test, before an AirStation is created.
#define QV_REQUIRE_AIR()                                                                                               \
    if (qEnvironmentVariableIsEmpty("QV_PULSE_SINK"))                                                                  \
        GTEST_SKIP() << "no PulseAudio test server (QV_PULSE_SINK unset; test.sh starts one)";                         \
    if (qvtest::RigDaemon::program().isEmpty())                                                                        \
    GTEST_SKIP() << "rigctld not installed"

// Decodes every period from the first boundary on until one holds no frame; the frames in order.
std::vector<zelcore::events::Decoded> decodeAll(AirStation &s, qint64 first, int maxFrames)
{
    // A gap ends the list, so a lost frame in the middle also cuts off those after it and shows up
    // as a wrong count or text. Only the first decode of each period is kept.
    std::vector<zelcore::events::Decoded> frames;
    for (int k = 0; k < maxFrames; ++k) {
        auto const d = s.decode(first + k * kPeriod);
        if (d.empty())
            break;
        frames.push_back(d.front());
    }
    return frames;
}

QString joined(std::vector<zelcore::events::Decoded> const &frames)
{
    QString text;
    for (auto const &f : frames)
        text += DecodedText(QString::fromStdString(f.data), f.type, kTurbo).message();
    return text;
}
} // namespace

TEST(TransmitAir, ThreeTurboFramesDecodeAsTheTextWithPttAroundEachFrame)
{
    QV_REQUIRE_AIR();
    // Each setting gets a station of its own, since the value is stored before the window starts.
    for (bool hold : {false, true}) {
        SCOPED_TRACE(hold ? "HoldPTT on" : "HoldPTT off");
        AirStation s{hold};
        QString why;
        ASSERT_TRUE(s.ready(&why)) << why.toStdString();
        qint64 const first = s.send(QStringLiteral("K2XYZ HELLO FROM THE TEST STATION 1234567 QXZJ 89"));
        // Read right after Enter, as the time limit and the last boundary are worked out from it.
        // With at least three frames there is also one that is neither first nor last.
        int const frames = s.window->m_txFrameCount;
        ASSERT_GE(frames, 3);
        ASSERT_TRUE(s.finished(frames));
        // With three frames and a first boundary at 18,000, the last one starts at 30,000.
        qint64 const last = first + (frames - 1) * kPeriod;
        // The capture must reach past the end of the last period before it is decoded. A timeout
        // is not reported here but shows in the checks below.
        qvtest::waitFor([&] { return s.capture->endMs() > last + kPeriod + 500 && !s.poller->on(); }, 30000);
        ASSERT_EQ(s.completed->count(), 1);
        QString const sent = s.completed->at(0).at(0).toString();

        // One period more than expected is tried, so that a surplus frame would be noticed as
        // well.
        auto const decoded = decodeAll(s, first, frames + 1);
        ASSERT_EQ(int(decoded.size()), frames) << "frames decoded";
        EXPECT_EQ(joined(decoded), sent);
        // The low two bits of the type mark the place in the message: 1 for the first frame, 0
        // between and 2 for the last, so three frames read 1, 0, 2. The mask leaves the third bit
        // out of the comparison.
        EXPECT_EQ(decoded.front().type & 3, 1);
        for (int k = 1; k + 1 < frames; ++k)
            EXPECT_EQ(decoded[std::size_t(k)].type & 3, 0) << "frame " << k;
        EXPECT_EQ(decoded.back().type & 3, 2);

        for (int k = 0; k < frames; ++k) {
            qint64 const boundary = first + k * kPeriod;
            // The search begins a second before the boundary so that tones sent too early are
            // found too; 0 means that none were found.
            qint64 const onset = s.capture->firstSoundMs(boundary - 1000, boundary + 2000);
            ASSERT_NE(onset, 0) << "no tones in frame " << k;
            // When PTT is held there is no new change to "on" for the later frames, so this time
            // is only printed. The check that counts is onAt(onset) below.
            qint64 const keyed = s.poller->firstChange(true, boundary - 2000);
            qint64 const frameEnd = boundary + kStartDelay + kData;
            std::printf("frame %d: tones %+lld ms after boundary + start delay (sink latency)", k,
                        static_cast<long long>(onset - boundary - kStartDelay));
            if (keyed && keyed <= onset)
                std::printf(", PTT on %lld ms before them\n", static_cast<long long>(onset - keyed));
            else
                std::printf(", PTT held from the frame before\n");
            // Only an early start is refused, with 20 ms of tolerance. The latency of the sink can
            // make tones late, never early.
            EXPECT_GE(onset - boundary - kStartDelay, -20) << "tones before their time";
            EXPECT_TRUE(s.poller->onAt(onset)) << "PTT not on before the first tone of frame " << k;
            // Released between frames unless held; always after the last, before the next period.
            bool const released = !s.poller->onDuring(frameEnd + 800, boundary + kPeriod - 400);
            // PTT is looked at from 800 ms after the last tone to 400 ms before the next boundary.
            // For a boundary at 18,000 that is 22,850 to 23,600, which leaves room for the release
            // before it and for the next keying after it.
            if (!hold || k == frames - 1) {
                qint64 const off = s.poller->firstChange(false, frameEnd);
                EXPECT_TRUE(released) << "PTT held after frame " << k;
                EXPECT_NE(off, 0);
                std::printf("frame %d: PTT off %lld ms after the last tone\n", k,
                            static_cast<long long>(off - frameEnd));
            } else {
                EXPECT_FALSE(released) << "PTT dropped between held frames after frame " << k;
            }
        }
        EXPECT_FALSE(s.poller->on());
    }
}

TEST(TransmitAir, TypeaheadDuringTheFirstFrameIsWhatGoesOut)
{
    QV_REQUIRE_AIR();
    AirStation s{false};
    QString why;
    ASSERT_TRUE(s.ready(&why)) << why.toStdString();
    qint64 const first = s.send(QStringLiteral("K2XYZ HELLO THERE"));
    // One second after the boundary the first frame is on the air, as its tones last until 4050
    // ms, so the typing below falls into it.
    ASSERT_TRUE(qvtest::waitFor([&] { return txtest::nowMs() > first + 1000; }, 30000));
    // The added text must go behind what the box already holds, wherever the cursor was left.
    s.compose->moveCursor(QTextCursor::End);
    QTest::keyClicks(s.compose, QStringLiteral(" AND MORE TEXT TYPED AHEAD"));
    // The number of frames can still change with the added text, so 8 merely sets a generous time
    // limit of 126 s.
    ASSERT_TRUE(s.finished(8));
    ASSERT_EQ(s.completed->count(), 1);
    QString const sent = s.completed->at(0).at(0).toString();
    EXPECT_TRUE(sent.contains("MORE TEXT TYPED AHEAD")) << sent.toStdString();
    // The clock is read again on each try, so this waits until the capture has caught up with the
    // present to within 200 ms.
    qvtest::waitFor([&] { return s.capture->endMs() > txtest::nowMs() - 200 && !s.poller->on(); }, 30000);
    auto const decoded = decodeAll(s, first, 10);
    EXPECT_EQ(joined(decoded), sent);
}

TEST(TransmitAir, StopAndALostRigEndTonesAndPttAtOnce)
{
    QV_REQUIRE_AIR();
    for (bool killDaemon : {false, true}) {
        SCOPED_TRACE(killDaemon ? "daemon killed" : "stop");
        AirStation s{false};
        QString why;
        ASSERT_TRUE(s.ready(&why)) << why.toStdString();
        QString const text = QStringLiteral("K2XYZ HELLO FROM THE TEST STATION 1234567 QXZJ 89");
        qint64 const first = s.send(text);
        // Taken from the box after sending rather than from the typed text, because this is what
        // the window must keep as its previous message.
        QString const composed = s.compose->toPlainText();
        ASSERT_TRUE(qvtest::waitFor([&] { return txtest::nowMs() > first + 1500; }, 30000));
        // Proves that there was something to stop. The stretch lies within the tones of the first
        // frame and is already over when it is measured.
        ASSERT_GT(s.capture->rms(first + 1000, first + 1400), 3000.0) << "no tones before the halt";
        qint64 const halted = txtest::nowMs();
        if (killDaemon)
            s.daemon.stop();
        else
            s.window->on_stopTxButton_clicked();
        ASSERT_TRUE(qvtest::waitFor([&] { return !s.window->m_autoTx; }, 60000));
        // The silence is measured from here and not from the halt, since the window may need a
        // while to notice that the rig is gone.
        qint64 const stopped = txtest::nowMs();
        // With the daemon killed there is nobody left to ask about PTT, so that case is checked
        // after the restart.
        if (!killDaemon) {
            EXPECT_TRUE(qvtest::waitFor([&] { return !s.poller->on(); }, 30000)) << "PTT still on after Stop";
        }
        // No more tones once the output's buffer is dropped (its latency allowed for).
        qvtest::waitFor([&] { return s.capture->endMs() > stopped + 2500; }, 30000);
        // After Stop at about 1500 ms into the period, this looks at roughly 2100 to 4000 ms. The
        // frame would have sounded until 4050 ms, so tones that went on would be found.
        qint64 const quiet = s.capture->firstSoundMs(stopped + 600, stopped + 2500);
        EXPECT_EQ(quiet, 0) << "tones " << quiet - halted << " ms after the halt";
        EXPECT_EQ(s.window->m_previousMessage, composed);
        if (killDaemon) {
            // The daemon comes back: its rig stays unkeyed and nothing resumes.
            ASSERT_TRUE(s.daemon.restart()) << s.daemon.log().toStdString();
            // A new poller is used, so that its record holds only what the restarted daemon
            // reports.
            txtest::PttPoller again{s.daemon.port()};
            qint64 const from = txtest::nowMs();
            ASSERT_TRUE(qvtest::waitFor([&] { return again.polls() > 3; }, 30000));
            // Two full periods contain at least one boundary, at which a message that resumed by
            // itself would key the rig.
            qvtest::waitFor([&] { return txtest::nowMs() > from + 2 * kPeriod; }, 60000);
            EXPECT_TRUE(again.connected());
            EXPECT_EQ(again.firstChange(true, from), 0) << "keyed again";
            EXPECT_FALSE(s.window->m_autoTx);
        }
    }
}
