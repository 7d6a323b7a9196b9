// Decode scheduling in the real window on a fake clock: audio blocks of 3096 samples, each
// followed by decode(k) as the audio sink calls it; planted passes in the real decoder thread
// record the parameter block each pass was given. Windows and parameters per submode with
// multi-decoding and auto-sync on and off, pauses that keep the queue, the receive log's header
// only on a date change, a clock stepped back an hour, and a decoder that never finishes.
#include "WideGraph.h"
#include "log_capture.h"
#include "support/receive_fixture.h"
#include "ui_mainwindow.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QStatusBar>

#include <gtest/gtest.h>

using qvtest::Heard;
using qvtest::PassRecord;
using qvtest::ReceiveFixture;

namespace {

constexpr qint64 kBlockMs = 258; // 3096 samples at 12000 per second

// The sample count of the 60-second ring at the clock's time, as the detector keeps it.
int ringPosition(qint64 ms) { return int((ms % 60000) * 12); }

// `n` audio blocks: the clock moves one block, decode(k) runs, and a pass it started is waited
// for (so the decoder's speed changes nothing).
void feed(ReceiveFixture &r, int n)
{
    auto &w = r.w();
    for (int i = 0; i < n; ++i) {
        r.advance(kBlockMs);
        w.decode(ringPosition(r.now));
        ASSERT_TRUE(qvtest::waitFor([&w] { return !w.m_decoderBusy; }));
    }
}

struct Window
{
    int slot, start, size;
};
struct ExpectedPass
{
    int block; // the block (from the minute start) after which the pass ran
    int mask;
    int utc;
    std::vector<Window> windows;
};

void expectPasses(QList<PassRecord> const &got, std::vector<ExpectedPass> const &expected, qint64 minuteStart,
                  char const *name)
{
    ASSERT_GE(got.size(), qsizetype(expected.size())) << name;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        auto const &g = got.at(qsizetype(i));
        auto const &e = expected[i];
        EXPECT_EQ(g.startedMs, minuteStart + e.block * kBlockMs) << name << " pass " << i;
        EXPECT_EQ(g.nsubmodes, e.mask) << name << " pass " << i;
        EXPECT_EQ(g.utc, e.utc) << name << " pass " << i;
        for (auto const &win : e.windows) {
            EXPECT_EQ(g.starts[std::size_t(win.slot)], win.start) << name << " pass " << i << " slot " << win.slot;
            EXPECT_EQ(g.sizes[std::size_t(win.slot)], win.size) << name << " pass " << i << " slot " << win.slot;
        }
    }
}

} // namespace

// The passes a minute's first blocks start: their time, submode mask, period start and windows.
TEST(DecodeSchedule, PassesPerSubmodeMultiAndAutoSync)
{
    struct Case
    {
        char const *name;
        int submode;
        bool multi, autoSync;
        bool filter; // the waterfall's passband filter at 1000..2000 Hz
        int blocks;
        std::vector<ExpectedPass> passes;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"normal alone", 0, false, false, false, 60,
         {{4, 1, 115945, {{0, 0, 12384}}},
          {44, 1, 115945, {{0, 0, 136224}}},    // from 1.5 s before the needed samples on
          {48, 1, 115945, {{0, 0, 148608}}},
          {52, 1, 120000, {{0, 0, 160992}}},
          {56, 1, 120000, {{0, 0, 173376}}},
          {60, 1, 120000, {{0, 180000, 5760}}}}},  // the next cycle's start
        {"multi-decoding: all five, then the short periods", 0, true, false, true, 16,
         {{4, 31, 115945, {{0, 0, 12384}, {1, 0, 12384}, {2, 0, 12384}, {3, 0, 12384}, {4, 0, 12384}}},
          {8, 16, 120000, {{4, 0, 24768}}},
          {12, 4 | 16, 115954, {{2, 0, 37152}, {4, 0, 37152}}},
          // blocks 13..15 wait for the second after the last start; the Ultra window of block 13
          // stays queued and goes with Turbo's of block 16
          {16, 4 | 16, 120000, {{2, 0, 49536}, {4, 0, 37536}}}}},
        {"auto-sync with multi-decoding: normal and slow slide over the ring end", 0, true, true, false, 8,
         {{4, 31, 115945, {{0, 552384, 180000}, {1, 0, 12384}, {2, 0, 12384}, {3, 372384, 360000}, {4, 0, 12384}}},
          {8, 1 | 8 | 16, 115945, {{0, 564768, 180000}, {3, 384768, 360000}, {4, 0, 24768}}}}},
        {"auto-sync, multi off, fast selected: the synced windows are dropped", 1, false, true, false, 8,
         {{4, 2, 115950, {{1, 0, 12384}}}}},
    };
    // clang-format on
    for (auto const &c : cases) {
        ReceiveFixture r;
        const qint64 minute = r.now;
        auto &w = r.start();
        w.setSubmode(c.submode);
        w.ui->actionModeMultiDecoder->setChecked(c.multi);
        ASSERT_TRUE(qvtest::setAutoSync(w, c.autoSync));
        w.m_wideGraph->setFilterEnabled(c.filter);
        w.m_wideGraph->setFilterCenter(1500);
        w.m_wideGraph->setFilterWidth(1000);
        feed(r, c.blocks);
        const auto got = r.passes.records();
        EXPECT_EQ(got.size(), qsizetype(c.passes.size())) << c.name;
        expectPasses(got, c.passes, minute, c.name);
        for (auto const &p : got) {
            EXPECT_EQ(p.syncEvents, c.autoSync) << c.name;
            EXPECT_EQ(p.rxOffset, 2900) << c.name;
            EXPECT_EQ(p.low, c.filter ? 1000 : 0) << c.name;
            EXPECT_EQ(p.high, c.filter ? 2000 : 5000) << c.name;
        }
    }
}

// Transmitting, the post-transmit delay (4 s for Slow) and a running pass hold passes back; the
// windows enqueued meanwhile stay queued and go with the next pass.
TEST(DecodeSchedule, PausesKeepTheQueue)
{
    struct Case
    {
        char const *name;
        int submode;
        std::function<void(UI_Constructor &, ReceiveFixture &)> pause, resume;
        int heldBlocks; // blocks without a pass after block 4
        int size;       // of the window the first pass decodes
    };
    const std::vector<Case> cases = {
        {"transmitting", 0, [](UI_Constructor &w, ReceiveFixture &) { w.m_transmitting = true; },
         [](UI_Constructor &w, ReceiveFixture &) { w.m_transmitting = false; }, 3, 12384},
        {"2 s after a transmission", 0, [](UI_Constructor &w, ReceiveFixture &r) { w.m_lastTxStopTime = r.utc(); },
         [](UI_Constructor &, ReceiveFixture &) {}, 6, 12384},
        {"4 s after a transmission in Slow", 4,
         [](UI_Constructor &w, ReceiveFixture &r) { w.m_lastTxStopTime = r.utc(); },
         [](UI_Constructor &, ReceiveFixture &) {}, 14, 12384},
    };
    for (auto const &c : cases) {
        ReceiveFixture r;
        auto &w = r.start();
        w.setSubmode(c.submode);
        w.ui->actionModeMultiDecoder->setChecked(false);
        feed(r, 3);
        c.pause(w, r);
        feed(r, 1 + c.heldBlocks); // block 4 makes the window ready
        EXPECT_EQ(r.passes.count(), 0) << c.name;
        EXPECT_EQ(w.m_decodeQueue.size(), 1) << c.name;
        c.resume(w, r);
        feed(r, 1);
        ASSERT_EQ(r.passes.count(), 1) << c.name;
        EXPECT_EQ(r.passes.records().first().sizes[std::size_t(c.submode == 4 ? 3 : 0)], c.size) << c.name;
        EXPECT_TRUE(w.m_decodeQueue.isEmpty()) << c.name;
    }

    // Monitoring off: nothing is enqueued, nothing starts; the same k twice does nothing either.
    ReceiveFixture r;
    auto &w = r.start();
    w.m_monitoring = false;
    feed(r, 8);
    EXPECT_EQ(r.passes.count(), 0);
    EXPECT_TRUE(w.m_decodeQueue.isEmpty());
    w.m_monitoring = true;
    w.decode(ringPosition(r.now)); // the stream has not advanced
    EXPECT_TRUE(w.m_decodeQueue.isEmpty());
}

// ALL.TXT: the header line heads the first line and the first line of a new UTC day, however
// often the multi-decoded period starts fall within a day; the new day's first pass has no
// decodes and its header still comes.
TEST(DecodeSchedule, ReceiveLogHeaderOnlyOnADateChange)
{
    ReceiveFixture r{QDateTime{QDate{2024, 3, 1}, QTime{23, 59, 0}, Qt::UTC}.toMSecsSinceEpoch()};
    auto &w = r.start();
    w.ui->actionModeMultiDecoder->setChecked(true);
    const QString path = QDir{w.m_config->writeable_data_dir()}.absoluteFilePath(QStringLiteral("ALL.TXT"));
    const qint64 atStart = QFileInfo{path}.size(); // the frequency entry of the rig's first report
    int station = 0;
    auto heartbeats = [&](int n) {
        for (int i = 0; i < n; ++i, ++station) {
            const auto f = qvtest::framesOf(QStringLiteral("K1A") + QChar(char16_t(u'A' + station)), "FN03", "",
                                            "@HB HEARTBEAT FN03", 8);
            r.passes.plant({{f.first().first, f.first().second, 8, 1500.f + 60 * (station % 10)}});
        }
    };
    heartbeats(12); // the old day's passes
    feed(r, 232);   // to 23:59:59.9
    ASSERT_GT(r.passes.count(), 40);
    const int oldDay = r.passes.count();
    r.passes.plant({}); // nothing is heard in the first seconds of the new day
    feed(r, 20);        // to 00:00:05
    ASSERT_GT(r.passes.count(), oldDay + 2);
    heartbeats(3);
    feed(r, 20);
    QFile file{path};
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.seek(atStart));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList headers;
    for (auto const &l : lines)
        if (l.endsWith(QLatin1String("MHz  ZEL")))
            headers << l;
    ASSERT_EQ(headers.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(headers[0].startsWith(QLatin1String("2024-03-01 23:59"))) << headers[0].toStdString();
    EXPECT_TRUE(headers[1].startsWith(QLatin1String("2024-03-02 00:00"))) << headers[1].toStdString();
    EXPECT_EQ(lines.first(), headers[0]);
    // The new day's header is followed by the new day's lines only.
    const qsizetype second = lines.indexOf(headers[1]);
    ASSERT_GT(second, 1);
    EXPECT_TRUE(lines[second - 1].startsWith(QLatin1String("2024-03-01 ")));
    ASSERT_LT(second + 1, lines.size());
    EXPECT_TRUE(lines[second + 1].startsWith(QLatin1String("2024-03-02 ")));
}

// A clock stepped back an hour neither stops decoding (the last pass start and transmit stop now
// lie in the future) nor turns the next heartbeat into a duplicate; the frame cache drops entries
// from the future.
TEST(DecodeSchedule, ClockSteppedBackAnHour)
{
    ReceiveFixture r;
    auto &w = r.start();
    w.ui->actionModeMultiDecoder->setChecked(true);
    const auto hb = qvtest::framesOf("VE3HB", "FN03", "", "@HB HEARTBEAT FN03", 8).first();
    r.passes.plant({{hb.first, hb.second, 8, 1500.f}});
    feed(r, 4);
    ASSERT_EQ(r.passes.count(), 1);
    ASSERT_EQ(w.m_bandActivity.value(1500).size(), 1);
    w.m_lastTxStopTime = r.utc(); // a transmission ended just before the step
    r.advance(-3600 * 1000);
    r.passes.plant({{hb.first, hb.second, 8, 1500.f}});
    feed(r, 12);
    ASSERT_GE(r.passes.count(), 2);
    EXPECT_LT(r.passes.records().at(1).startedMs, r.now.load());
    EXPECT_EQ(w.m_bandActivity.value(1500).size(), 2) << "the repeated heartbeat was taken for a duplicate";
    int heartbeats = 0;
    for (auto const &c : w.m_rxCommandQueue)
        heartbeats += c.cmd == QLatin1String(" HEARTBEAT");
    EXPECT_EQ(heartbeats, 2);
    for (auto const &[key, time] : w.m_frameCache)
        EXPECT_LE(time.toMSecsSinceEpoch(), r.now.load()) << key.frame.toStdString();
}

// A pass that never reports its end: the busy mark stays (one worker), a warning in
// "decoder.zel" once a minute from 61 s on and a status-bar message, and the status label does
// not claim "Decoding" for ever.
TEST(DecodeSchedule, HungDecoderIsReportedOnceAMinute)
{
    ReceiveFixture r;
    auto &w = r.start();
    w.ui->actionModeMultiDecoder->setChecked(true);
    qvtest::LogCapture log;
    r.passes.hold(true);
    feed(r, 3);
    r.advance(kBlockMs);
    w.decode(ringPosition(r.now));
    ASSERT_TRUE(w.m_decoderBusy);
    ASSERT_TRUE(qvtest::waitFor([&r] { return r.passes.count() == 1; }));
    auto warnings = [&log] {
        return log.count(QStringLiteral("has not finished its pass"), "decoder.zel", QtWarningMsg);
    };
    auto blocksFor = [&](qint64 ms) {
        for (qint64 t = 0; t < ms; t += kBlockMs) {
            r.advance(kBlockMs);
            w.decode(ringPosition(r.now));
        }
    };
    blocksFor(59000);
    EXPECT_EQ(warnings(), 0);
    EXPECT_EQ(w.m_txStatusLabel.text(), "Decoding");
    blocksFor(3000);
    EXPECT_EQ(warnings(), 1);
    EXPECT_TRUE(w.statusBar()->currentMessage().startsWith("Decoder not responding"))
        << w.statusBar()->currentMessage().toStdString();
    EXPECT_EQ(w.m_txStatusLabel.text(), "Decoder stalled");
    blocksFor(50000);
    EXPECT_EQ(warnings(), 1);
    blocksFor(12000);
    EXPECT_EQ(warnings(), 2);
    EXPECT_TRUE(w.m_decoderBusy);
    EXPECT_EQ(r.passes.count(), 1); // never a second pass beside the hung one

    r.passes.hold(false);
    ASSERT_TRUE(qvtest::waitFor([&w] { return !w.m_decoderBusy; }));
    w.guiUpdate();
    EXPECT_NE(w.m_txStatusLabel.text(), "Decoder stalled");
}
