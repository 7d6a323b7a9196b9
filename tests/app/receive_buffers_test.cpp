// Multi-frame messages in the real window on a fake clock: frames of the real message framing
// through planted passes, and the activity chain run at every period start as the tick runs it.
// Missing-frame marks, checksums right and wrong, compound callsigns, and partial messages: a
// last frame never sent, a first frame never heard, and how a buffer may end.
#include "support/receive_fixture.h"
#include "ui_mainwindow.h"

#include <QTextEdit>

#include <gtest/gtest.h>

using qvtest::Heard;
using qvtest::ReceiveFixture;

namespace {

constexpr qint64 kNormalMs = 15000;

QList<Heard> heard(QList<QPair<QString, int>> const &frames, int submode, float frequency)
{
    QList<Heard> out;
    for (auto const &f : frames)
        out.append({f.first, f.second, submode, frequency});
    return out;
}

// A's checksummed message to me, four Normal frames.
QList<Heard> messageToMe(float frequency = 1000.f)
{
    return heard(qvtest::framesOf("K1ABC", "FN42", "W2DEF", "W2DEF MSG HELLO THERE HOW ARE YOU TODAY MY FRIEND", 0), 0,
                 frequency);
}

QString mfi(UI_Constructor &w) { return w.m_config->mfi(); }

// Receives one frame per Normal period, the chain running after each as the tick would.
void receivePeriods(ReceiveFixture &r, QList<Heard> const &frames)
{
    for (auto const &f : frames) {
        ASSERT_TRUE(r.receive({f}));
        r.chain();
        r.advance(kNormalMs);
    }
}

QString rxText(UI_Constructor &w) { return w.ui->textEditRX->toPlainText(); }

} // namespace

TEST(MessageBuffers, ChecksumRightQueuesTheTextWithoutIt)
{
    ReceiveFixture r;
    auto &w = r.start();
    const auto frames = messageToMe();
    ASSERT_EQ(frames.size(), 4);
    receivePeriods(r, frames);
    ASSERT_EQ(w.m_standIns.commands.size(), 1);
    auto const &c = w.m_standIns.commands.first();
    EXPECT_EQ(c.from, "K1ABC");
    EXPECT_EQ(c.to, "W2DEF");
    EXPECT_EQ(c.cmd, " MSG");
    EXPECT_EQ(c.text, "HELLO THERE HOW ARE YOU TODAY MY FRIEND");
    EXPECT_TRUE(c.isBuffered);
    EXPECT_TRUE(c.bits & 2);
    EXPECT_EQ(c.messageBufferKey, 0);
    EXPECT_TRUE(w.m_messageBuffers.isEmpty());
}

TEST(MessageBuffers, ChecksumWrongQueuesNothing)
{
    ReceiveFixture r;
    auto &w = r.start();
    auto frames = messageToMe();
    // The last frame (the checksum) of another text of the same length.
    const auto other = heard(
        qvtest::framesOf("K1ABC", "FN42", "W2DEF", "W2DEF MSG HELLO THERE HOW ARE YOU TODAY MY FRIENT", 0), 0, 1000.f);
    ASSERT_NE(other.last().frame, frames.last().frame);
    frames.last() = other.last();
    receivePeriods(r, frames);
    EXPECT_TRUE(w.m_standIns.commands.isEmpty());
    EXPECT_TRUE(w.m_messageBuffers.isEmpty());
    EXPECT_EQ(w.m_bandActivity.value(1000).size(), 4); // the frames stay shown
}

// Two "<....>" need two compound records; with two, the first is the sender and the second the
// recipient, the sender's grid comes along.
TEST(MessageBuffers, TwoUnnamedCallsignsNeedTwoCompoundRecords)
{
    ReceiveFixture r;
    auto &w = r.start();
    UI_Constructor::MessageBuffer b;
    b.cmd.from = "<....>";
    b.cmd.to = "<....>";
    b.cmd.cmd = " SNR?";
    b.cmd.bits = 2;
    b.cmd.utcTimestamp = r.utc();
    UI_Constructor::CallDetail sender, recipient;
    sender.call = "VE3/K1ABC";
    sender.grid = "FN42";
    sender.utcTimestamp = r.utc().addSecs(-15);
    recipient.call = "W2DEF/P";
    recipient.grid = "EM00";
    recipient.utcTimestamp = r.utc().addSecs(-5);
    b.compound = {sender};
    w.m_messageBuffers.insert(1200, b);
    w.processCompoundActivity();
    EXPECT_TRUE(w.m_rxCommandQueue.isEmpty());
    ASSERT_TRUE(w.m_messageBuffers.contains(1200));
    w.m_messageBuffers[1200].compound.append(recipient);
    w.processCompoundActivity();
    ASSERT_EQ(w.m_rxCommandQueue.size(), 1);
    auto const &c = w.m_rxCommandQueue.first();
    EXPECT_EQ(c.from, "VE3/K1ABC");
    EXPECT_EQ(c.to, "W2DEF/P");
    EXPECT_EQ(c.grid, "FN42");
    EXPECT_TRUE(c.isCompound);
    EXPECT_EQ(c.utcTimestamp, sender.utcTimestamp);
    EXPECT_TRUE(w.m_messageBuffers.isEmpty());
}

// A compound sender's buffered message: its callsign is filled in before the last frame; the
// command goes when the data end, checked.
TEST(MessageBuffers, CompoundSenderOfABufferedMessage)
{
    ReceiveFixture r;
    auto &w = r.start();
    const auto frames = heard(qvtest::framesOf("VE3/K1ABC", "FN42", "W2DEF", "W2DEF MSG HELLO", 0), 0, 1300.f);
    ASSERT_EQ(frames.size(), 3);
    receivePeriods(r, frames.mid(0, 2));
    ASSERT_TRUE(w.m_messageBuffers.contains(1300));
    EXPECT_EQ(w.m_messageBuffers.value(1300).cmd.from, "VE3/K1ABC");
    EXPECT_TRUE(w.m_standIns.commands.isEmpty());
    receivePeriods(r, frames.mid(2));
    ASSERT_EQ(w.m_standIns.commands.size(), 1);
    EXPECT_EQ(w.m_standIns.commands.first().from, "VE3/K1ABC");
    EXPECT_EQ(w.m_standIns.commands.first().text, "HELLO");
    EXPECT_TRUE(w.m_standIns.commands.first().isCompound);
}

// An offset that falls silent mid-message gets one missing-frame mark 1.5 periods after its last
// frame (23 s in Normal), into band activity, the receive queue and the buffer.
TEST(MessageBuffers, MissingFrameMarkAt23SecondsOnce)
{
    ReceiveFixture r;
    auto &w = r.start();
    const auto frames = messageToMe();
    ASSERT_TRUE(r.receive({frames[0]}));
    r.chain();
    r.advance(22000);
    r.chain();
    EXPECT_EQ(w.m_bandActivity.value(1000).size(), 1);
    r.advance(1000);
    r.chain();
    ASSERT_EQ(w.m_bandActivity.value(1000).size(), 2);
    EXPECT_EQ(w.m_bandActivity.value(1000).last().text, mfi(w));
    EXPECT_EQ(w.m_bandActivity.value(1000).last().utcTimestamp, w.m_bandActivity.value(1000).first().utcTimestamp);
    EXPECT_EQ(w.m_messageBuffers.value(1000).msgs.size(), 1);
    EXPECT_EQ(w.m_rxActivityQueue.size(), 1);
    r.advance(1000);
    r.chain();
    EXPECT_EQ(w.m_bandActivity.value(1000).size(), 2);
    EXPECT_TRUE(w.m_rxActivityQueue.isEmpty());
    // The mark closes nothing but shows on the message's line.
    EXPECT_TRUE(rxText(w).contains("K1ABC: W2DEF MSG " + mfi(w))) << rxText(w).toStdString();
}

// The last frame never comes: band and receive lines end in the mark 1.5 periods on; the buffer
// completes at the first chain pass 61 to 90 s after its last frame, fails its check (the text
// has no checksum) and queues nothing; its frames stay shown. Without a pass in that window the
// buffer is dropped at 91 s.
TEST(MessageBuffers, PartialMessageWithoutItsLastFrame)
{
    struct Case
    {
        const char *name;
        std::vector<qint64> chainAfterMs; // chain passes after the last frame
        qint64 goneAtMs;                  // the pass at which the buffer is gone
    };
    const Case cases[] = {
        {"a pass every period", {15000, 30000, 45000, 60000, 75000, 90000}, 75000},
        {"no pass from 61 to 90 s", {15000, 30000, 60000, 95000}, 95000},
    };
    for (auto const &c : cases) {
        ReceiveFixture r;
        auto &w = r.start();
        const auto frames = messageToMe();
        receivePeriods(r, frames.mid(0, 3)); // the checksum frame never comes
        r.advance(-kNormalMs);
        const qint64 last = r.now;
        for (qint64 at : c.chainAfterMs) {
            r.set(last + at);
            r.chain();
            EXPECT_EQ(w.m_messageBuffers.contains(1000), at < c.goneAtMs) << c.name << " at " << at;
        }
        EXPECT_TRUE(w.m_standIns.commands.isEmpty()) << c.name;
        const auto row = w.m_bandActivity.value(1000);
        ASSERT_EQ(row.size(), 4) << c.name;
        EXPECT_EQ(row.last().text, mfi(w)) << c.name;
        const QString text = rxText(w);
        EXPECT_TRUE(text.contains("K1ABC: W2DEF MSG HELLO THERE HOW ARE YOU TODAY MY FRIEND " + mfi(w)))
            << c.name << ": " << text.toStdString();
    }
}

// The first frame is never heard: the data frames are band activity (and receive text when near
// the own offset); no buffer opens, so nothing is queued.
TEST(MessageBuffers, PartialMessageWithoutItsFirstFrame)
{
    for (bool near : {false, true}) {
        ReceiveFixture r;
        auto &w = r.start();
        if (near)
            w.m_freq = 1005;
        const auto frames = messageToMe();
        receivePeriods(r, frames.mid(1));
        EXPECT_TRUE(w.m_messageBuffers.isEmpty()) << near;
        EXPECT_EQ(w.m_bandActivity.value(1000).size(), 3) << near;
        EXPECT_TRUE(w.m_standIns.commands.isEmpty()) << near;
        EXPECT_EQ(rxText(w).contains("HELLO THERE HOW ARE"), near) << rxText(w).toStdString();
    }
}

// A buffer ends only by completion, a failed check, a new first frame at its place, or 91 s of
// silence: a command whose data never come waits (its missing-frame mark carries the old time)
// until 91 s; a new first frame of the same station replaces the message.
TEST(MessageBuffers, HowABufferEnds)
{
    ReceiveFixture r;
    auto &w = r.start();
    const auto frames = messageToMe();
    ASSERT_TRUE(r.receive({frames[0]}));
    const qint64 first = r.now;
    for (qint64 at : {15000, 60000}) {
        r.set(first + at);
        r.chain();
        EXPECT_TRUE(w.m_messageBuffers.contains(1000)) << at;
    }
    r.set(first + 91000);
    r.chain();
    EXPECT_FALSE(w.m_messageBuffers.contains(1000));
    EXPECT_TRUE(w.m_standIns.commands.isEmpty());

    ASSERT_TRUE(r.receive({frames[0]}));
    r.advance(kNormalMs);
    ASSERT_TRUE(r.receive({frames[1]}));
    const auto other = heard(qvtest::framesOf("K1ABC", "FN42", "W2DEF", "W2DEF MSG SECOND MESSAGE", 0), 0, 1003.f);
    r.advance(kNormalMs);
    ASSERT_TRUE(r.receive({other[0]}));
    ASSERT_EQ(w.m_messageBuffers.keys(), QList<int>{1003});
    EXPECT_TRUE(w.m_messageBuffers.value(1003).msgs.isEmpty());
    receivePeriods(r, other.mid(1));
    ASSERT_EQ(w.m_standIns.commands.size(), 1);
    EXPECT_EQ(w.m_standIns.commands.first().text, "SECOND MESSAGE");
}

TEST(MessageBuffers, LookupsNearAnOffset)
{
    ReceiveFixture r;
    auto &w = r.start();
    UI_Constructor::MessageBuffer b;
    b.cmd.to = "W2DEF";
    b.cmd.utcTimestamp = r.utc();
    w.m_messageBuffers.insert(1500, b);
    int previous = -1;
    EXPECT_TRUE(w.hasExistingMessageBuffer(0, 1500, true, &previous));
    EXPECT_EQ(previous, 1500);
    EXPECT_TRUE(w.hasExistingMessageBuffer(0, 1504, true, &previous));
    EXPECT_EQ(previous, 1500);
    EXPECT_EQ(w.m_messageBuffers.keys(), QList<int>{1504});
    EXPECT_FALSE(w.hasExistingMessageBuffer(0, 1515, false, nullptr));
    EXPECT_FALSE(w.hasExistingMessageBuffer(3, 1504, false, nullptr)); // a damaged submode
    int key = -1;
    EXPECT_TRUE(w.hasExistingMessageBufferToMe(&key));
    EXPECT_EQ(key, 1504);
    w.m_messageBuffers[1504].cmd.to = "K1ABC";
    EXPECT_FALSE(w.hasExistingMessageBufferToMe(&key));
}
