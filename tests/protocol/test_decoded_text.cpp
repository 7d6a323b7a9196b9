/*
 * Checks how DecodedText turns a packed 12-character frame into a frame kind, callsigns, message
 * wording and a decode line. The wording tests pack a text with Varicode, hand the frame with its
 * frame bits and submode to the constructor, and compare the results down to leading and trailing
 * blanks. Further tests give it frames that do not unpack, a decoder event, and plain values that
 * only exercise the column layout. The tests share no state, so their order does not matter.
 */
#include "DecodedText.h"
#include "Varicode.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {
// The default sender is why the expected wordings below open with "0A9XYZ: ".
QString directed(const char *text, const char *mycall = "0A9XYZ")
{
    return Varicode::packDirectedMessage(text, mycall, nullptr, nullptr, nullptr, nullptr, nullptr);
}
} // namespace

TEST(DecodedText, HeartbeatAndCqWording)
{
    DecodedText cq(Varicode::packHeartbeatMessage("CQ CQ CQ FN20", "Q1ABC", nullptr), 3, 0);
    EXPECT_EQ(cq.frameType(), Varicode::FrameHeartbeat);
    EXPECT_TRUE(cq.isHeartbeat());
    EXPECT_TRUE(cq.isAlt());
    EXPECT_EQ(cq.extra(), "FN20");
    EXPECT_EQ(cq.compound(), "Q1ABC");
    EXPECT_EQ(cq.message(), "Q1ABC: @ALLCALL CQ CQ CQ FN20 ");

    DecodedText hb(Varicode::packHeartbeatMessage("@HB HEARTBEAT", "VE3/Q1ABC", nullptr), 3, 1);
    EXPECT_TRUE(hb.isHeartbeat());
    EXPECT_FALSE(hb.isAlt());
    // The wording is text, blank, grid, blank. With no grid both blanks remain, so the two at the
    // end are intended.
    EXPECT_EQ(hb.message(), "VE3/Q1ABC: @HB HEARTBEAT  ");
    EXPECT_TRUE(hb.directed().isEmpty());
}

TEST(DecodedText, CompoundWording)
{
    DecodedText grid(Varicode::packCompoundMessage("`VE3/Q1ABC FN20", nullptr), 1, 0);
    EXPECT_EQ(grid.frameType(), Varicode::FrameCompound);
    EXPECT_EQ(grid.compound(), "VE3/Q1ABC");
    // The grid keeps its leading blank in extra() and is left out of message(), whereas the
    // command of the next frame appears in both.
    EXPECT_EQ(grid.extra(), " FN20");
    EXPECT_EQ(grid.message(), "VE3/Q1ABC: ");
    EXPECT_FALSE(grid.isHeartbeat());

    DecodedText cmd(Varicode::packCompoundMessage("`VE3/Q1ABC SNR -10", nullptr), 0, 0);
    EXPECT_EQ(cmd.frameType(), Varicode::FrameCompoundDirected);
    EXPECT_EQ(cmd.message(), "VE3/Q1ABC SNR -10 ");
    // This kind of frame does not name its sender, so the placeholder takes entry 0. Target,
    // command and number thus keep the positions they have in a directed frame.
    EXPECT_EQ(cmd.directed(), QStringList({"<....>", "VE3/Q1ABC", " SNR", "-10"}));
    EXPECT_EQ(cmd.extra(), " SNR -10");
}

TEST(DecodedText, DirectedWording)
{
    DecodedText snr(directed("Q1ABC SNR -12"), 3, 0);
    EXPECT_EQ(snr.frameType(), Varicode::FrameDirected);
    EXPECT_EQ(snr.directed(), QStringList({"0A9XYZ", "Q1ABC", " SNR", "-12"}));
    EXPECT_EQ(snr.message(), "0A9XYZ: Q1ABC SNR -12 ");
    EXPECT_TRUE(snr.isDirectedMessage());

    DecodedText ack(directed("Q1ABC ACK"), 3, 0);
    // With no number the list ends after the command, so entry 3 exists only for commands that
    // carry one.
    EXPECT_EQ(ack.directed().size(), 3);
    EXPECT_EQ(ack.message(), "0A9XYZ: Q1ABC ACK ");
    // Entry 0 is the whole message with its trailing blank; the single words start at entry 1.
    EXPECT_EQ(ack.messageWords(), QStringList({"0A9XYZ: Q1ABC ACK ", "0A9XYZ:", "Q1ABC", "ACK"}));
}

TEST(DecodedText, DataAndFastData)
{
    const QString data = Varicode::packDataMessage("HELLO WORLD", nullptr);
    DecodedText d(data, 2, 0);
    EXPECT_EQ(d.frameType(), Varicode::FrameData);
    EXPECT_EQ(d.message(), "HELLO WORLD");

    int n = 0;
    const QString fast = Varicode::packFastDataMessage("HELLO WORLD", &n);
    // Bit 4 makes the frame read as fast data; without it the same characters would be tried as
    // the other kinds. The packer may take only part of the text, so the check compares the first
    // n characters.
    DecodedText f(fast, 4 | 2, 1);
    EXPECT_EQ(f.frameType(), Varicode::FrameData);
    EXPECT_EQ(f.message(), QString("HELLO WORLD").left(n));

    // A frame whose data holds no text falls through the structured kinds and stays unknown.
    QList<bool> empty{true, false, false};
    while (empty.size() < 72)
        empty.append(true);
    // The 72 bits are split as the packer wants them: the first 64 as one integer, the last 8 as a
    // byte.
    const QString hollow =
        Varicode::pack72bits(Varicode::bitsToInt(empty.mid(0, 64)), quint8(Varicode::bitsToInt(empty.mid(64))));
    DecodedText h(hollow, 0, 0);
    EXPECT_EQ(h.frameType(), Varicode::FrameUnknown);
    EXPECT_EQ(h.message(), hollow);

    // A fast-data frame that does not read as fast data stays unknown, even when its text
    // would read as a structured frame: a 0 and then 71 ones holds no fast data but reads as
    // a directed frame without the fast-data bit.
    QList<bool> zeroOnes(72, true);
    zeroOnes[0] = false;
    const QString noFast =
        Varicode::pack72bits(Varicode::bitsToInt(zeroOnes.mid(0, 64)), quint8(Varicode::bitsToInt(zeroOnes.mid(64))));
    ASSERT_TRUE(Varicode::unpackFastDataMessage(noFast).isEmpty());
    DecodedText t(noFast, 4, 1);
    EXPECT_EQ(t.frameType(), Varicode::FrameUnknown);
    EXPECT_EQ(t.message(), noFast);
    EXPECT_TRUE(t.directed().isEmpty());
    // The same frame without bit 4, to prove that the bit and not the content made it unknown
    // above.
    EXPECT_EQ(DecodedText(noFast, 0, 1).frameType(), Varicode::FrameDirected);
}

TEST(DecodedText, FramesThatAreNotUnpacked)
{
    const QString hb = Varicode::packHeartbeatMessage("CQ", "Q1ABC", nullptr);
    DecodedText shortFrame(hb.left(11), 3, 0);
    EXPECT_EQ(shortFrame.frameType(), Varicode::FrameUnknown);
    EXPECT_EQ(shortFrame.message(), hb.left(11));
    // Replaces character 6 by a blank, so the length is still 12 and only the blank inside can
    // cause the rejection.
    DecodedText blank(hb.left(6) + " " + hb.mid(7), 3, 0);
    EXPECT_EQ(blank.frameType(), Varicode::FrameUnknown);
    EXPECT_TRUE(blank.compound().isEmpty());

    // Surrounding white space: unpacked from the trimmed text, the frame kept as given.
    DecodedText padded(" " + hb + "\n", 3, 0);
    EXPECT_TRUE(padded.isHeartbeat());
    EXPECT_EQ(padded.frame(), " " + hb + "\n");
}

TEST(DecodedText, FromDecoderEvent)
{
    ZEL::Event::Decoded e;
    e.utc = 123456;
    e.snr = -15;
    e.dt = 0.3f;
    // The offset is cut to a whole number, not rounded: 1500.9 gives 1500.
    e.frequency = 1500.9f;
    e.data = directed("Q1ABC ACK").toStdString();
    e.type = 3;
    // Exactly on the limit, which still counts as good; 0.1699 below is the nearest case under it.
    e.quality = 0.17f;
    e.submode = 0;
    DecodedText d(e);
    EXPECT_FALSE(d.isLowConfidence());
    EXPECT_EQ(d.frequencyOffset(), 1500);
    EXPECT_EQ(d.snr(), -15);
    EXPECT_EQ(d.time(), 123456);
    EXPECT_EQ(d.bits(), 3);
    EXPECT_EQ(d.message(), "0A9XYZ: Q1ABC ACK ");
    EXPECT_EQ(d.string(), QString("12:34:56-15  0.3 1500 A  %1         3   ").arg(QString::fromStdString(e.data)));

    e.quality = 0.1699f;
    EXPECT_TRUE(DecodedText(e).isLowConfidence());
    // A comparison with NaN is false, so a missing quality value must not come out as low
    // confidence.
    e.quality = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(DecodedText(e).isLowConfidence());
}

TEST(DecodedText, DecodeLineColumns)
{
    struct Case
    {
        int submode;
        char letter;
    };
    // The letter is 'A' plus the submode, for example 4 gives E and 8 gives I. Numbers between or
    // outside the five known submodes give '~'.
    for (const Case &c : {Case{0, 'A'}, Case{1, 'B'}, Case{2, 'C'}, Case{4, 'E'}, Case{8, 'I'}, Case{3, '~'},
                          Case{5, '~'}, Case{6, '~'}, Case{7, '~'}, Case{-1, '~'}, Case{9, '~'}, Case{16, '~'}}) {
        // The frame is made of place markers on purpose: a line built by chained arg() calls would
        // replace them with later values. The expected text is joined with + for the same reason.
        // The time 10203 has to gain a leading zero, and 5.7 is cut to 5.
        DecodedText d("%1%2%3%4%5%6", 7, c.submode, false, 10203, 50, 5.7f, -1.24f);
        EXPECT_EQ(d.string(), QString("01:02:03  5 -1.2   50 ") + QChar(c.letter) + "  %1%2%3%4%5%6         7   ")
            << c.submode;
    }
    // Values wider than their columns push the rest to the right and are never cut off, so the
    // columns only line up for ordinary values.
    DecodedText wide("ABCDEFGHIJKL", 1, 0, false, 0, 12345, -125.0f, 123.44f);
    EXPECT_EQ(wide.string(), "00:00:00-125 123.4 12345 A  ABCDEFGHIJKL         1   ");
}
