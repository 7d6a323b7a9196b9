// Decoder events and multi-frame message buffers in the real window on a fake clock: frames of
// the real message framing reported by planted passes of the real decoder thread, then the
// activity chain as the tick runs it. Duplicates, band rows, heartbeats and CQs, second message
// buffers, "<....>" senders, the 200-record rows, the auto-sync drift, the receive log and the
// KIVORA decode; missing-frame marks, compound callsigns, checksums, stalled and partial messages.
#include "support/receive_fixture.h"
#include "udp_listener.h"
#include "ui_mainwindow.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>

#include <gtest/gtest.h>

using qvtest::Heard;
using qvtest::ReceiveFixture;

namespace {

QList<Heard> heard(QList<QPair<QString, int>> const &frames, int submode, float frequency, float dt = 0.f)
{
    QList<Heard> out;
    for (auto const &f : frames)
        out.append({f.first, f.second, submode, frequency, dt});
    return out;
}

QStringList texts(QList<UI_Constructor::ActivityDetail> const &list)
{
    QStringList out;
    for (auto const &a : list)
        out << a.text;
    return out;
}

} // namespace

// The same frame in the same submode within half a period is dropped; afterwards it counts
// again and renews the cache time; in another submode it never is a duplicate.
TEST(DecoderEvents, DuplicatesWithinHalfAPeriod)
{
    ReceiveFixture r;
    auto &w = r.start();
    const auto f = qvtest::framesOf("VE3HB", "FN03", "", "@HB HEARTBEAT FN03", 0).first();
    struct Step
    {
        qint64 afterMs;
        int submode;
        int rowSize; // records at 1500 after the step
    };
    // clang-format off
    const Step steps[] = {
        {0, 0, 1},
        {7000, 0, 1},   // 7 s: a duplicate
        {1000, 0, 2},   // 8 s after the first: accepted, the cache time renewed
        {7900, 0, 2},   // 7.9 s after the renewal: whole seconds 7
        {0, 1, 3},      // the same text in Fast
        {100, 1, 3},
    };
    // clang-format on
    for (auto const &s : steps) {
        r.advance(s.afterMs);
        ASSERT_TRUE(r.receive({{f.first, f.second, s.submode, 1500.f}}));
        EXPECT_EQ(w.m_bandActivity.value(1500).size(), s.rowSize) << s.afterMs;
    }
    EXPECT_EQ(w.m_rxCommandQueue.size(), 3);
}

// A frame at an offset without a row takes over the lowest row within the receive threshold,
// not the nearest; one row at most moves. (Rows 10 Hz apart come from a restored state: a
// frame heard there would have taken the other row over.)
TEST(DecoderEvents, SnappingTakesTheLowestRow)
{
    ReceiveFixture r;
    auto &w = r.start();
    UI_Constructor::ActivityDetail low, high;
    low.text = "LOW";
    low.offset = 992;
    high.text = "HIGH";
    high.offset = 1002;
    w.m_bandActivity.insert(992, {low});
    w.m_bandActivity.insert(1002, {high});
    const auto c = qvtest::framesOf("K1AC", "FN03", "", "@HB HEARTBEAT FN03", 0).first();
    ASSERT_TRUE(r.receive({{c.first, c.second, 0, 1000.9f}}));
    EXPECT_EQ(w.m_bandActivity.keys(), (QList<int>{1000, 1002}));
    EXPECT_EQ(texts(w.m_bandActivity.value(1000)), (QStringList{"LOW", "K1AC: @HB HEARTBEAT FN03 "}));
    EXPECT_EQ(texts(w.m_bandActivity.value(1002)), QStringList{"HIGH"});
}

// Heartbeats and CQs become commands to "@HB" and "@ALLCALL"; neither opens a buffer.
TEST(DecoderEvents, HeartbeatAndCqCommands)
{
    ReceiveFixture r;
    auto &w = r.start();
    const auto hb = qvtest::framesOf("VE3HB", "FN03", "", "@HB HEARTBEAT FN03", 1).first();
    const auto cq = qvtest::framesOf("JA1CQ", "PM95", "", "CQ", 2).first();
    r.set(r.now + 4321);
    ASSERT_TRUE(r.receive({{hb.first, hb.second, 1, 1500.3f, 0.2f, -7}, {cq.first, cq.second, 2, 2000.f, 0.1f, -3}}));
    ASSERT_EQ(w.m_rxCommandQueue.size(), 2);
    auto const &h = w.m_rxCommandQueue.at(0);
    EXPECT_EQ(h.from, "VE3HB");
    EXPECT_EQ(h.to, "@HB");
    EXPECT_EQ(h.cmd, " HEARTBEAT");
    EXPECT_EQ(h.grid, "FN03");
    EXPECT_TRUE(h.text.isEmpty());
    EXPECT_EQ(h.offset, 1500);
    EXPECT_EQ(h.snr, -7);
    EXPECT_EQ(h.submode, 1);
    EXPECT_FLOAT_EQ(h.tdrift, 0.2f);
    EXPECT_EQ(h.utcTimestamp, r.utc());
    auto const &c = w.m_rxCommandQueue.at(1);
    EXPECT_EQ(c.from, "JA1CQ");
    EXPECT_EQ(c.to, "@ALLCALL");
    EXPECT_EQ(c.cmd, " CQ");
    EXPECT_EQ(c.text, "JA1CQ: @ALLCALL CQ  ");
    EXPECT_TRUE(w.m_messageBuffers.isEmpty());
    EXPECT_EQ(w.m_rxActivityQueue.size(), 2);
}

// The receive log holds every accepted frame once; the KIVORA listener gets each decode.
TEST(DecoderEvents, ReceiveLogAndKivoraDecode)
{
    qvtest::UdpListener kivora;
    ReceiveFixture r;
    r.window.setKey("Configuration/KIVORProtocolEnabled", true);
    r.window.setKey("Configuration/KIVORServer", "127.0.0.1");
    r.window.setKey("Configuration/KIVORServerPort", kivora.port());
    auto &w = r.start();
    ASSERT_NE(w.m_kivorMapper, nullptr);
    QFile log{QDir{w.m_config->writeable_data_dir()}.absoluteFilePath("ALL.TXT")};
    qint64 const atStart = log.size(); // the frequency entry of the rig's first report
    const auto q = qvtest::framesOf("DL1Q", "JO62", "W2DEF", "W2DEF SNR?", 0).first();
    ASSERT_TRUE(r.receive({{q.first, q.second, 0, 1234.f, 0.3f, -12}}));
    ASSERT_TRUE(r.receive({{q.first, q.second, 0, 1234.f, 0.3f, -12}})); // a duplicate: not logged
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    ASSERT_TRUE(log.seek(atStart));
    const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2); // the header and the frame
    EXPECT_TRUE(lines[1].startsWith("2024-03-01 ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(" 1234 A ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" DL1Q: W2DEF SNR? ")) << lines[1].toStdString();
    ASSERT_TRUE(qvtest::waitFor([&] {
        for (auto const &d : kivora.datagrams())
            if (d.data().contains("DL1Q: W2DEF SNR?"))
                return true;
        return false;
    }));
}

// Each line of the directed-message log is the message as it was heard, once: a CQ's own words
// and a heartbeat's grid included, nothing of either repeated.
TEST(DecoderEvents, DirectedLogLinesAreTheMessagesAsHeard)
{
    ReceiveFixture r;
    auto &w = r.start();
    QFile log{QDir{w.m_config->writeable_data_dir()}.absoluteFilePath("DIRECTED.TXT")};
    QString const eot = w.m_config->eot();
    struct Case
    {
        char const *call;
        char const *grid;
        char const *text;
        char const *line; // the logged message, before the end mark of a last frame
    };
    // clang-format off
    Case const cases[] = {
        {"K2UXB", "EM12", "CQ CQ CQ EM12", "K2UXB: @ALLCALL CQ CQ CQ EM12"},
        {"JA1CQ", "PM95", "CQ DX PM95",    "JA1CQ: @ALLCALL CQ DX PM95"},
        {"W1UXA", "FN42", "@HB HEARTBEAT FN42", "W1UXA: @HB HEARTBEAT FN42"},
        {"DL1Q",  "JO62", "W2DEF SNR?",    "DL1Q: W2DEF SNR?"},
    };
    // clang-format on
    int offset = 800;
    for (Case const &c : cases) {
        SCOPED_TRACE(c.text);
        auto const frames = qvtest::framesOf(c.call, c.grid, "", c.text, 0);
        ASSERT_EQ(frames.size(), 1);
        qint64 const before = log.exists() ? log.size() : 0;
        offset += 200;
        r.advance(15000);
        ASSERT_TRUE(r.receive({{frames[0].first, frames[0].second, 0, float(offset)}}));
        r.chain();
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        ASSERT_TRUE(log.seek(before));
        QStringList const lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
        log.close();
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        QStringList const fields = lines[0].split('\t');
        ASSERT_EQ(fields.size(), 5) << lines[0].toStdString();
        EXPECT_EQ(fields[2], QString::number(offset));
        QString const line = QString::fromLatin1(c.line);
        QString const expected = (frames[0].second & 2) ? QStringLiteral("%1 %2 ").arg(line, eot) : line;
        EXPECT_EQ(fields[4].toStdString(), expected.toStdString());
    }
}

// A first frame from another station where a message is being received opens a buffer at
// offset + 100000 and leaves the first intact; the second station's data go there. From the
// same station (a portable suffix only) a first frame clears and reopens the buffer.
TEST(DecoderEvents, SecondStationOpensASecondBuffer)
{
    ReceiveFixture r;
    auto &w = r.start();
    const auto a = heard(qvtest::framesOf("K1ABC", "FN42", "W2DEF", "W2DEF MSG HELLO THERE HOW ARE YOU", 0), 0, 1000.f);
    const auto b = heard(qvtest::framesOf("N3XYZ", "EM12", "W2DEF", "W2DEF MSG QUICK NOTE FROM NX", 1), 1, 1006.f);
    ASSERT_TRUE(r.receive({a[0]}));
    r.advance(15000);
    ASSERT_TRUE(r.receive({a[1]}));
    r.advance(15000);
    ASSERT_TRUE(r.receive({b[0]}));
    ASSERT_EQ(w.m_messageBuffers.keys(), (QList<int>{1000, 101006}));
    EXPECT_EQ(w.m_messageBuffers.value(1000).cmd.from, "K1ABC");
    EXPECT_EQ(w.m_messageBuffers.value(1000).msgs.size(), 1);
    EXPECT_EQ(w.m_messageBuffers.value(101006).cmd.from, "N3XYZ");
    EXPECT_TRUE(w.m_rxActivityQueue.last().hasMessageBufferKey);
    EXPECT_EQ(w.m_rxActivityQueue.last().messageBufferKey, 101006);
    for (int i = 1; i < b.size(); ++i) {
        r.advance(10000);
        ASSERT_TRUE(r.receive({b[i]}));
    }
    EXPECT_EQ(w.m_messageBuffers.value(101006).msgs.size(), b.size() - 1);
    EXPECT_EQ(w.m_messageBuffers.value(1000).msgs.size(), 1);
    // The same station again, portable: its first frame clears and reopens the buffer at 1000.
    const auto again = heard(qvtest::framesOf("K1ABC/P", "FN42", "W2DEF", "W2DEF MSG ANOTHER ONE", 0), 0, 1000.f);
    ASSERT_TRUE(again.first().frame != a.first().frame);
    r.advance(15000);
    ASSERT_TRUE(r.receive({again.first()}));
    EXPECT_TRUE(w.m_messageBuffers.value(1000).msgs.isEmpty());
    EXPECT_EQ(Radio::base_callsign(w.m_messageBuffers.value(1000).cmd.from), "K1ABC");
    EXPECT_TRUE(w.m_messageBuffers.contains(101006));
}

// A directed frame with "<....>" for its sender is band activity, but neither a command nor call
// activity: it waits as the command of the buffer at its offset, where the compound frame of the
// sender fills it in.
TEST(DecoderEvents, UnnamedSenderWaitsForItsCompoundFrame)
{
    ReceiveFixture r;
    auto &w = r.start();
    const auto frames = heard(qvtest::framesOf("VE3/K1ABC", "FN42", "W2DEF", "W2DEF SNR?", 0), 0, 1200.f);
    ASSERT_EQ(frames.size(), 2);
    ASSERT_TRUE(r.receive({frames[1]})); // the directed frame alone
    EXPECT_EQ(w.m_bandActivity.value(1200).size(), 1);
    EXPECT_TRUE(w.m_rxCommandQueue.isEmpty());
    EXPECT_TRUE(w.m_callActivity.isEmpty());
    ASSERT_TRUE(w.m_messageBuffers.contains(1200));
    EXPECT_EQ(w.m_messageBuffers.value(1200).cmd.from, "<....>");
    w.m_messageBuffers.clear();

    ASSERT_TRUE(r.receive({frames[0]}));
    r.advance(15000);
    ASSERT_TRUE(r.receive({frames[1]}));
    r.chain();
    ASSERT_EQ(w.m_standIns.commands.size(), 1);
    auto const &c = w.m_standIns.commands.first();
    EXPECT_EQ(c.from, "VE3/K1ABC");
    EXPECT_EQ(c.to, "W2DEF");
    EXPECT_EQ(c.cmd, " SNR?");
    EXPECT_TRUE(c.isCompound);
    EXPECT_EQ(c.utcTimestamp, r.utc().addSecs(-15)); // the earlier of the two frames
    EXPECT_TRUE(w.m_messageBuffers.isEmpty());
}

TEST(DecoderEvents, RowsKeepTheLast200)
{
    ReceiveFixture r;
    auto &w = r.start();
    QList<Heard> many;
    for (int i = 0; i < 205; ++i) {
        const auto f = qvtest::framesOf(QStringLiteral("K%1A").arg(i % 10) + QChar(char16_t(u'A' + i / 10)), "FN03", "",
                                        "@HB HEARTBEAT FN03", 0)
                           .first();
        many.append({f.first, f.second, 0, 1500.f});
    }
    ASSERT_TRUE(r.receive(many));
    const auto row = w.m_bandActivity.value(1500);
    ASSERT_EQ(row.size(), 200);
    EXPECT_TRUE(row.first().text.startsWith("K5AA:")) << row.first().text.toStdString();
    EXPECT_EQ(w.m_rxActivityQueue.size(), 205);
}

// Auto-synced Normal: a frame's start to the nearest period boundary, averaged after the pass
// into the clock drift; the frame carries the drift then current as its time drift.
TEST(DecoderEvents, AutoSyncMovesTheDrift)
{
    ReceiveFixture r;
    auto &w = r.start();
    ASSERT_TRUE(qvtest::setAutoSync(w, true));
    w.ui->actionModeMultiDecoder->setChecked(false);
    const auto f = qvtest::framesOf("K1ABC", "FN42", "", "HELLO WORLD", 0).first();
    // The sliding window after block 4 starts at 552384 (46.032 s into the minute): a frame sent
    // 300 ms after its period start at 45 s (plus the 0.5 s delay) lies 45.8 - 46.032 s from the
    // window's start; the core reports that less the delay.
    r.passes.plant({{f.first, f.second, 0, 1000.f, 45.8f - 46.032f - 0.5f}});
    for (int i = 0; i < 4; ++i) {
        r.advance(258);
        w.decode(int((r.now % 60000) * 12));
        ASSERT_TRUE(qvtest::waitFor([&w] { return !w.m_decoderBusy; }));
    }
    ASSERT_EQ(r.passes.count(), 1);
    EXPECT_EQ(r.passes.records().first().starts[0], 552384);
    EXPECT_NEAR(double(DriftingDateTimeSingleton::getSingleton()->drift()), -300.0, 2.0);
    EXPECT_EQ(w.m_driftCount, 2);
    EXPECT_FLOAT_EQ(w.m_bandActivity.value(1000).first().tdrift, 0.f); // the drift before the pass
    EXPECT_TRUE(w.m_driftQueue.isEmpty());
}
