/*
 * Tests the way from a typed message to the list of frames that are sent, each paired with its
 * frame bits. The helpers pack a text with buildMessageFrames and read the frames back through
 * DecodedText, so the checks are on kinds, bits and wording instead of packed characters. The
 * cases cover the prefixes put in front of a text, checksums, compound callsigns and the order of
 * frame kinds. The last two run the preview thread against the direct call and put random text
 * through the framing.
 */
#include "BuildMessageFramesThread.h"
#include "DecodedText.h"
#include "Varicode.h"

#include <QSignalSpy>

#include <gtest/gtest.h>
#include <random>

namespace {
using Frames = QList<QPair<QString, int>>;

// The defaults stand for a plain station with nothing selected and no forced identification, so
// each test names only what it varies.
Frames build(const QString &text, const QString &selected = {}, bool identify = false, bool dataOnly = false,
             int submode = Varicode::Normal, const QString &station = "Q1ABC", Varicode::MessageInfo *info = nullptr)
{
    return Varicode::buildMessageFrames(station, "FN20", selected, text, identify, dataOnly, submode, info);
}

QList<int> bitsOf(const Frames &frames)
{
    QList<int> bits;
    for (const auto &f : frames)
        bits << f.second;
    return bits;
}

// The bits have to go along with the frame, since bit 4 decides whether it is read as fast data.
QList<int> kindsOf(const Frames &frames, int submode = Varicode::Normal)
{
    QList<int> kinds;
    for (const auto &f : frames)
        kinds << DecodedText(f.first, f.second, submode).frameType();
    return kinds;
}

// Joins the wordings without a separator, because the frames carry their own blanks.
QString preview(const Frames &frames, int submode = Varicode::Normal)
{
    QString text;
    for (const auto &f : frames)
        text += DecodedText(f.first, f.second, submode).message();
    return text;
}

// Leaves out callsign and command frames, so a test can check the free text, including any
// checksum, without the header wording.
QString dataText(const Frames &frames, int submode = Varicode::Normal)
{
    QString text;
    for (const auto &f : frames) {
        DecodedText d(f.first, f.second, submode);
        if (d.frameType() == Varicode::FrameData)
            text += d.message();
    }
    return text;
}
} // namespace

TEST(MessageFraming, EmptyTextAndSelectedCallsign)
{
    EXPECT_TRUE(build("").isEmpty());
    // A selected callsign alone is enough for a message: one directed frame that is both first (1)
    // and last (2), hence bits 3.
    const Frames f = build("", "0A9XYZ");
    ASSERT_EQ(f.size(), 1);
    EXPECT_EQ(f[0].second, 3);
    DecodedText d(f[0].first, f[0].second, 0);
    EXPECT_EQ(d.frameType(), Varicode::FrameDirected);
    // Entry 1 is the target. value() gives an empty string when the list is too short, so a wrong
    // frame kind fails the check and does not crash.
    EXPECT_EQ(d.directed().value(1), "0A9XYZ");
}

TEST(MessageFraming, OwnCallsignInFrontIsDropped)
{
    // The callsign is dropped with the colon or blanks after it, and the frames are then identical
    // to those of the bare text.
    EXPECT_EQ(build("Q1ABC: HELLO"), build("HELLO"));
    EXPECT_EQ(build("Q1ABC   HELLO"), build("HELLO"));
    EXPECT_EQ(preview(build("Q1ABC: HELLO")), "HELLO");
}

TEST(MessageFraming, SelectedCallsignPrefix)
{
    // Openings that get no prefix.
    for (const QString &text :
         {QString("CQ CQ CQ FN20"), QString("@ALLCALL SNR?"), QString("HB FN20"), QString("`VE3/Q1ABC FN20")}) {
        const Frames f = build(text, "0A9XYZ");
        ASSERT_FALSE(f.isEmpty()) << text.toStdString();
        // Frames without directed parts give an empty string here, which passes as well; only the
        // selected callsign as target would fail.
        EXPECT_NE(DecodedText(f[0].first, f[0].second, 0).directed().value(1), "0A9XYZ") << text.toStdString();
    }
    // With data only the selected callsign has no effect at all.
    EXPECT_EQ(build("HELLO", "0A9XYZ", false, true), build("HELLO", {}, false, true));

    // A callsign of 4 or more characters in front is kept.
    Frames f = build("K1ABC SNR?", "0A9XYZ");
    EXPECT_EQ(DecodedText(f[0].first, f[0].second, 0).directed().value(1), "K1ABC");
    // A 3-character one gets the selected callsign in front.
    f = build("K1A SNR?", "0A9XYZ");
    EXPECT_EQ(DecodedText(f[0].first, f[0].second, 0).directed().value(1), "0A9XYZ");
    // So does plain text, without a second blank.
    f = build(" HELLO", "0A9XYZ");
    EXPECT_EQ(DecodedText(f[0].first, f[0].second, 0).directed().value(1), "0A9XYZ");
    EXPECT_EQ(dataText(f), "HELLO");
}

// Bit 1 marks the first frame, bit 2 the last, and bit 4 is set for every submode but Normal. A
// single frame thus has 3 or 7; three frames have 1, 0, 2 or 5, 4, 6.
TEST(MessageFraming, FrameBits)
{
    EXPECT_EQ(bitsOf(build("HI", {}, false, true, Varicode::Normal)), QList<int>({3}));
    for (int sm : {Varicode::Fast, Varicode::Turbo, Varicode::Slow, Varicode::Ultra})
        EXPECT_EQ(bitsOf(build("HI", {}, false, true, sm)), QList<int>({7})) << sm;

    // Find a text of exactly three frames in each family.
    for (int sm : {Varicode::Normal, Varicode::Fast}) {
        QString text;
        Frames f;
        // The number of words that fill three frames depends on the compression, so the text grows
        // one word at a time until it fits. The limit of 39 words ends the search if the count
        // never becomes three.
        for (int words = 1; words < 40; ++words) {
            text += "WORD ";
            f = build(text.trimmed(), {}, false, true, sm);
            if (f.size() == 3)
                break;
        }
        ASSERT_EQ(f.size(), 3);
        EXPECT_EQ(bitsOf(f), sm == Varicode::Normal ? QList<int>({1, 0, 2}) : QList<int>({5, 4, 6}));
        EXPECT_EQ(dataText(f, sm), text.trimmed());
    }
}

TEST(MessageFraming, ForcedIdentification)
{
    EXPECT_EQ(preview(build("HELLO WORLD", {}, true)), "Q1ABC: HELLO WORLD");
    // The station's callsign already occurs in the text, so nothing is added in front.
    EXPECT_EQ(preview(build("HELLO Q1ABC", {}, true)), "HELLO Q1ABC");
    EXPECT_EQ(preview(build("HELLO WORLD", {}, false)), "HELLO WORLD");
    EXPECT_EQ(preview(build("HELLO WORLD", {}, true, true)), "HELLO WORLD"); // data only: no identification
}

TEST(MessageFraming, ChecksummedCommandWithText)
{
    Varicode::MessageInfo info;
    const Frames f = build("0A9XYZ MSG   HELLO WORLD", {}, false, false, Varicode::Normal, "Q1ABC", &info);
    ASSERT_GE(f.size(), 2);
    EXPECT_EQ(kindsOf(f).first(), Varicode::FrameDirected);
    // The additional blanks after MSG are not part of the text: the checksum is taken over "HELLO
    // WORLD" and follows it after one blank.
    EXPECT_EQ(dataText(f), "HELLO WORLD " + Varicode::checksum16("HELLO WORLD"));
    EXPECT_EQ(info.to, "0A9XYZ");
    // The command keeps its leading blank, as does the number " -12" further down.
    EXPECT_EQ(info.cmd, " MSG");
    EXPECT_EQ(info.num, "");

    // To the APRS gateway no checksum is added.
    for (const QString &cmd : {QString(" MSG "), QString(" MSG TO:")}) {
        const Frames a = build("@APRSIS" + cmd + "Q9XY HELLO");
        ASSERT_GE(a.size(), 2);
        EXPECT_EQ(dataText(a), "Q9XY HELLO") << cmd.toStdString();
        // The same text to an ordinary callsign does get a checksum, which shows that the target
        // and not the command makes the difference.
        EXPECT_EQ(dataText(build("0A9XYZ" + cmd + "Q9XY HELLO")), "Q9XY HELLO " + Varicode::checksum16("Q9XY HELLO"));
    }
    // A report carries no checksum and leaves the rest as data.
    const Frames s = build("0A9XYZ SNR -12 THANKS", {}, false, false, Varicode::Normal, "Q1ABC", &info);
    EXPECT_EQ(info.num, " -12");
    EXPECT_EQ(dataText(s), "THANKS");
}

TEST(MessageFraming, CompoundStationSendsTwoCompoundFrames)
{
    // The full callsigns need a frame each: the first carries the station and its grid, the second
    // the target and the command. The plain target goes into the second frame too, since the
    // station alone is enough to switch to this form.
    Frames f = build("0A9XYZ SNR?", {}, false, false, Varicode::Normal, "VE3/Q1ABC");
    ASSERT_EQ(f.size(), 2);
    EXPECT_EQ(kindsOf(f), QList<int>({Varicode::FrameCompound, Varicode::FrameCompoundDirected}));
    EXPECT_EQ(bitsOf(f), QList<int>({1, 2}));
    DecodedText station(f[0].first, f[0].second, 0);
    EXPECT_EQ(station.compound(), "VE3/Q1ABC");
    EXPECT_EQ(station.extra(), " FN20");
    DecodedText target(f[1].first, f[1].second, 0);
    EXPECT_EQ(target.compound(), "0A9XYZ");
    EXPECT_EQ(target.extra(), " SNR?");

    // A compound target from a plain station: the same two frames.
    f = build("VE3/0A9XYZ ACK");
    EXPECT_EQ(kindsOf(f), QList<int>({Varicode::FrameCompound, Varicode::FrameCompoundDirected}));
    EXPECT_EQ(DecodedText(f[1].first, f[1].second, 0).compound(), "VE3/0A9XYZ");
}

TEST(MessageFraming, KindOrderAcrossPasses)
{
    // After a directed frame everything is data, even a heartbeat text.
    Frames f = build("0A9XYZ HB");
    EXPECT_EQ(kindsOf(f), QList<int>({Varicode::FrameDirected, Varicode::FrameData}));
    EXPECT_EQ(dataText(f), "HB");
    // After a heartbeat the next pass may be any kind.
    f = build("CQ`VE3/0A9XYZ");
    EXPECT_EQ(kindsOf(f), QList<int>({Varicode::FrameHeartbeat, Varicode::FrameCompound}));
    // Nothing can be packed.
    EXPECT_TRUE(build("\t\t").isEmpty());
    EXPECT_TRUE(build("\t\t", {}, false, true).isEmpty());
}

TEST(MessageFraming, PreviewThread)
{
    BuildMessageFramesThread first("Q1ABC", "FN20", "", "HELLO WORLD HOW ARE YOU TODAY", false, false, 0);
    BuildMessageFramesThread second("Q1ABC", "FN20", "0A9XYZ", "SNR?", false, false, 1);
    // Generations grow in order of construction, even for a thread that is never started, so a
    // receiver can tell the newer request.
    EXPECT_GT(second.generation(), first.generation());

    QSignalSpy spy(&first, &BuildMessageFramesThread::resultReady);
    first.start();
    // The result may arrive before wait() begins to listen. It then sees no further signal and
    // returns false, and the count decides.
    ASSERT_TRUE(spy.wait(10000) || spy.count() == 1);
    // Joins the thread before it goes out of scope, as destroying a running QThread aborts the
    // program.
    first.wait();
    ASSERT_EQ(spy.count(), 1);
    const Frames frames = build("HELLO WORLD HOW ARE YOU TODAY");
    EXPECT_EQ(spy.at(0).at(0).toString(), preview(frames));
    EXPECT_EQ(spy.at(0).at(1).toInt(), frames.size());
    EXPECT_EQ(spy.at(0).at(0).toString(), "HELLO WORLD HOW ARE YOU TODAY");
}

TEST(MessageFraming, RandomTextNeverBreaksTheFraming)
{
    std::mt19937 rng(1108);
    const QString chars =
        QString::fromUtf8("ABCDEFGHIJKLMNOPQRSTUVWXYZabcxyz0123456789 /@?>:`,.'!-+\t\u00c0\u00c9\u00d6\u00df\u20ac");
    std::uniform_int_distribution<int> pick(0, int(chars.size()) - 1);
    std::uniform_int_distribution<int> len(0, 60);
    // Includes a group call and an empty string, neither of which is a station callsign, to see
    // that the framing holds with them too.
    const QString stations[] = {"Q1ABC", "VE3/Q1ABC", "@ALLCALL", ""};
    const QString selected[] = {"", "0A9XYZ", "VE3/0A9XYZ", "@HB"};
    for (int i = 0; i < 400; ++i) {
        QString text;
        for (int n = len(rng); n > 0; --n)
            text += chars.at(pick(rng));
        const int submode = (i % 2) ? Varicode::Normal : Varicode::Turbo;
        Varicode::MessageInfo info;
        // The settings come from the counter: i = 6 gives station @ALLCALL, selected 0A9XYZ,
        // identify true, dataOnly false and submode Turbo.
        const Frames f = Varicode::buildMessageFrames(stations[i % 4], "FN20", selected[(i / 4) % 4], text, i % 3 == 0,
                                                      i % 5 == 0, submode, &info);
        // An empty list is a valid result, since some texts hold nothing that can be packed.
        // Otherwise each frame has 12 characters, and the first and last marks sit on exactly the
        // first and last frame, or both on a single one.
        for (qsizetype k = 0; k < f.size(); ++k) {
            ASSERT_EQ(f[k].first.size(), 12) << text.toStdString();
            EXPECT_EQ((f[k].second & 1) != 0, k == 0);
            EXPECT_EQ((f[k].second & 2) != 0, k == f.size() - 1);
            (void)DecodedText(f[k].first, f[k].second, submode).messageWords();
        }
    }
}
