// The receive road end to end: two minutes of 48 kHz audio with seeded noise, the frames built by
// the real framing and frame encoder and sent by the tests' own 8-FSK model at about -10 dB, are
// written into the real Detector on the window's audio thread as the sound input does while the
// fake clock moves; the audio sink, decode scheduling, the real decoder thread and core, the
// decoder events and the activity chain of the real GUI tick do the rest. Feeding waits for each
// pass, so the decoder's speed changes nothing. Multi-decoding and Normal auto-sync are on, so
// sliding windows wrap the ring's end.
//
// On the air: a checksummed buffered message to me (Normal, 1000 Hz) across the minute boundary,
// pausing two periods in which a second station (Fast, 1006 Hz) sends its own message to me; a
// Fast heartbeat with grid; a Turbo CQ; a multi-frame Ultra message; a query to me.
#include "DecodedText.h"
#include "ZELSubmode.h"
#include "air_audio.h"
#include "support/receive_fixture.h"
#include "ui_mainwindow.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <gtest/gtest.h>

using qvtest::ReceiveFixture;

namespace {

struct Sent
{
    QString station;
    airtest::OnAir air;
    QString text; // the frame's message text as the receiving side unpacks it
};

qint64 at(int hh, int mm, int ss)
{
    return QDateTime{QDate{2024, 3, 1}, QTime{hh, mm, ss}, Qt::UTC}.toMSecsSinceEpoch();
}

// The frames of one station's message, one per period from `firstPeriodMs`, skipping periods.
QList<Sent> send(QString const &station, QString const &grid, QString const &to, QString const &text, int submode,
                 double offset, qint64 firstPeriodMs, QList<int> const &periods, bool identify = false)
{
    const auto frames = airtest::messageFrames(station, grid, to, text, submode, identify);
    EXPECT_EQ(frames.size(), periods.size()) << text.toStdString();
    QList<Sent> out;
    const qint64 period = ZEL::Submode::period(submode) * 1000;
    for (int i = 0; i < frames.size() && i < periods.size(); ++i) {
        airtest::OnAir a;
        a.frame = frames[i].first;
        a.bits = frames[i].second;
        a.submode = submode;
        a.offsetHz = offset;
        a.periodStartMs = firstPeriodMs + periods[i] * period;
        a.snrDb = -10;
        out.append({station, a, DecodedText(a.frame, a.bits, submode).message()});
    }
    return out;
}

} // namespace

TEST(ReceiveEndToEnd, CentralProof)
{
    const qint64 start = at(11, 59, 0);
    constexpr int kSeconds = 125;
    QList<Sent> air;
    air += send("K1ABC", "FN42", "W2DEF", "W2DEF MSG HELLO THERE HOW ARE YOU TODAY MY FRIEND", 0, 1000, at(11, 59, 30),
                {0, 1, 4, 5}); // pauses at 12:00:00 and 12:00:15
    air += send("N3XYZ", "EM12", "W2DEF", "W2DEF MSG QUICK NOTE FROM NX", 1, 1006, at(12, 0, 0), {0, 1, 2});
    air += send("VE3HB", "FN03", "", "@HB HEARTBEAT FN03", 1, 1500, at(11, 59, 10), {0});
    air += send("JA1CQ", "PM95", "", "CQ", 2, 2000, at(11, 59, 12), {0});
    air += send("G4ULT", "IO91", "", "HELLO EVERYONE THIS IS A LONGER ULTRA MESSAGE", 8, 2400, at(11, 59, 20),
                {0, 1, 2}, true);
    air += send("DL1Q", "JO62", "W2DEF", "W2DEF SNR?", 0, 1800, at(11, 59, 15), {0});
    airtest::AirAudio audio{start, kSeconds, 1000.0, 20240301};
    for (auto const &s : air)
        audio.add(s.air);

    ReceiveFixture r{start};
    auto &w = r.start(true);
    w.ui->actionModeMultiDecoder->setChecked(true);
    ASSERT_TRUE(qvtest::setAutoSync(w, true));
    w.m_wideGraph->setFilterEnabled(false);
    r.passes.useRealDecoder(true);

    w.m_guiTimer.start(0); // the real tick runs the activity chain
    // The detector opened for mono 16-bit input, as the sound input opens it.
    QMetaObject::invokeMethod(
        w.m_detector,
        [&w] {
            if (w.m_detector->isOpen())
                w.m_detector->close();
            w.m_detector->initialize(QIODevice::WriteOnly, AudioDevice::Mono);
        },
        Qt::BlockingQueuedConnection);

    // 25 ms of audio per write (the sound input's 1200 frames), written with the clock at the
    // write's start (so the minute boundary falls between two writes), then the clock at its end.
    constexpr std::size_t kChunk = 1200;
    QObject sentinel;
    for (std::size_t pos = 0; pos + kChunk <= audio.size(); pos += kChunk) {
        const auto pcm = audio.pcm(pos, kChunk);
        r.set(start + qint64(pos * 1000 / airtest::kAudioRate));
        bool handled = false;
        QMetaObject::invokeMethod(
            w.m_detector,
            [&] {
                w.m_detector->write(reinterpret_cast<char const *>(pcm.data()), qint64(pcm.size() * 2));
                // Queued after the detector's own signals, so it runs after the audio sink.
                QMetaObject::invokeMethod(
                    &sentinel, [&handled] { handled = true; }, Qt::QueuedConnection);
            },
            Qt::BlockingQueuedConnection);
        r.set(start + qint64((pos + kChunk) * 1000 / airtest::kAudioRate));
        ASSERT_TRUE(qvtest::waitFor([&] { return handled; }));
        w.guiUpdate(); // one tick per write at least, however the event loop ran meanwhile
        ASSERT_TRUE(qvtest::waitFor([&w] { return !w.m_decoderBusy; }, 120000));
    }
    // The tick runs the chain at its next new second.
    r.advance(1000);
    ASSERT_TRUE(qvtest::waitFor([&w] { return w.m_rxActivityQueue.isEmpty() && w.m_rxCommandQueue.isEmpty(); }));
    r.advance(1000);
    qvtest::runFor(300);
    w.m_guiTimer.stop();

    // Passes on the Part's boundaries: at least a second apart; Normal and Slow slide (a full
    // period ending at the newest sample), the others start at their cycle starts, and every
    // Turbo and Ultra cycle was decoded once with its needed samples.
    const auto passes = r.passes.records();
    ASSERT_GT(passes.size(), 60);
    QMap<int, QSet<int>> fullCycles; // submode -> absolute cycle starts decoded whole
    for (int i = 0; i < passes.size(); ++i) {
        auto const &p = passes[i];
        if (i > 0) {
            EXPECT_GE(p.startedMs - passes[i - 1].startedMs, 1000) << "pass " << i;
        }
        const qint64 minuteBase = (p.startedMs - start) / 60000 * 720000;
        for (int s : {0, 1, 2, 4, 8}) {
            const int slot = s == 8 ? 4 : s == 4 ? 3 : s;
            if (!(p.nsubmodes & (1 << slot)))
                continue;
            const int frames = ZEL::Submode::samplesPerPeriod(s);
            if (s == 0 || s == 4) {
                EXPECT_EQ(p.sizes[std::size_t(slot)], frames) << "pass " << i;
                continue;
            }
            EXPECT_EQ(p.starts[std::size_t(slot)] % frames, 0) << "pass " << i << " submode " << s;
            if ((s == 2 || s == 8) && p.sizes[std::size_t(slot)] == ZEL::Submode::samplesNeeded(s))
                fullCycles[s].insert(int(minuteBase + p.starts[std::size_t(slot)]));
        }
    }
    for (int s : {2, 8}) {
        const int frames = ZEL::Submode::samplesPerPeriod(s);
        const int cycles = (kSeconds - 2) * 12000 / frames;
        // Less the cycles lost to the automatic answer to DL1Q's query (no decoding while it is
        // sent, nor in the pause after it).
        EXPECT_GE(fullCycles[s].size(), cycles - 3) << "submode " << s;
    }

    // Each frame once in band activity, in the order sent per station.
    QList<UI_Constructor::ActivityDetail> heard;
    for (auto const &row : std::as_const(w.m_bandActivity))
        heard += row;
    for (auto const &s : air) {
        int n = 0;
        for (auto const &a : heard)
            n += a.text == s.text && a.submode == s.air.submode;
        EXPECT_EQ(n, 1) << s.station.toStdString() << ": " << s.text.toStdString();
    }
    QMap<QString, QList<QDateTime>> times;
    for (auto const &s : air)
        for (auto const &a : heard)
            if (a.text == s.text && a.submode == s.air.submode)
                times[s.station].append(a.utcTimestamp);
    for (auto it = times.cbegin(); it != times.cend(); ++it)
        EXPECT_TRUE(std::is_sorted(it->cbegin(), it->cend())) << it.key().toStdString();

    // One call entry per sender, under its plain callsign.
    const QSet<QString> senders{"K1ABC", "N3XYZ", "VE3HB", "JA1CQ", "G4ULT", "DL1Q"};
    for (auto const &call : w.m_callActivity.keys())
        EXPECT_TRUE(senders.contains(call)) << call.toStdString();
    for (auto const *call : {"K1ABC", "N3XYZ", "G4ULT"})
        EXPECT_TRUE(w.m_callActivity.contains(call)) << call;

    // The command handler got exactly the heartbeat, the CQ, the query and both messages.
    QStringList got;
    for (auto const &c : w.m_standIns.commands)
        got << QStringLiteral("%1>%2%3 [%4] %5").arg(c.from, c.to, c.cmd, c.text).arg(c.messageBufferKey >= 100000);
    got.sort();
    QStringList expected{
        "DL1Q>W2DEF SNR? [] 0",
        "JA1CQ>@ALLCALL CQ [JA1CQ: @ALLCALL CQ  ] 0",
        "K1ABC>W2DEF MSG [HELLO THERE HOW ARE YOU TODAY MY FRIEND] 0",
        "N3XYZ>W2DEF MSG [QUICK NOTE FROM NX] 1",
        "VE3HB>@HB HEARTBEAT [] 0",
    };
    EXPECT_EQ(got, expected) << got.join('\n').toStdString();
    for (auto const &c : w.m_standIns.commands)
        if (c.from == "VE3HB") {
            EXPECT_EQ(c.grid, "FN03");
        }

    // The receive text holds just what was sent to me: the two messages and the query, each
    // closed by the end mark (the command handler writes each whole directed text in its own
    // block); the second message's label carries "a".
    QStringList lines;
    for (auto b = w.ui->textEditRX->document()->begin(); b.isValid(); b = b.next())
        if (!b.text().isEmpty())
            lines << b.text();
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    const QString eot = w.m_config->eot() + " ";
    for (auto const *pattern : {R"(^11:59:\d\d - \((99\d|100\d)\) - K1ABC: W2DEF MSG HELLO THERE HOW ARE YOU TODAY )",
                                R"(^12:00:\d\d - \((100\d)a\) - N3XYZ: W2DEF MSG QUICK NOTE FROM NX )",
                                R"(^11:59:\d\d - \((179\d|180\d)\) - DL1Q: W2DEF SNR\? )"}) {
        QRegularExpression const re{pattern};
        EXPECT_EQ(std::count_if(lines.cbegin(), lines.cend(), [&](QString const &l) { return re.match(l).hasMatch(); }),
                  1)
            << pattern << "\n"
            << lines.join('\n').toStdString();
    }
    for (auto const &line : lines)
        EXPECT_TRUE(line.endsWith(eot)) << line.toStdString();

    w.resize(1200, 700);
    w.show();
    qvtest::runFor(200);
    qvtest::saveScreenshot(w.ui->textEditRX, "receive_end_to_end_text");
    qvtest::saveScreenshot(&w, "receive_end_to_end_window");
}
