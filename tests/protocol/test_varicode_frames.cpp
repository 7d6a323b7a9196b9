/*
 * Checks the 72-bit frames that carry heartbeats, compound callsigns, directed commands and free
 * text, from typed text to frame and back. It does so for two codecs, the Qt one in Varicode and
 * the standard C++ one in the core namespace, and compares them on random frames and on typed
 * texts. Where their results differ, the tests pin both forms or even them out before comparing.
 * Small helpers turn a frame into its bits and back, so that tests can look at single flags or
 * build frames that the packers would not produce. One test installs hooks in the core, which are
 * shared state, and must remove them before it ends.
 */
#include "LEXPAK.h"
#include "Varicode.h"
#include "VaricodeTables.h"
#include "zelcore/protocol/varicode.hpp"

#include <gtest/gtest.h>
#include <random>

namespace core = zelcore::protocol::varicode;

namespace {
// Lays a frame out as 72 bits, the 64-bit value first and the 8-bit remainder after it, so that an
// index here is the bit's position in the frame.
QList<bool> payload(const QString &frame)
{
    quint8 rem = 0;
    const quint64 v = Varicode::unpack72bits(frame, &rem);
    QList<bool> bits = Varicode::intToBits(v, 64);
    bits.append(Varicode::intToBits(rem, 8));
    return bits;
}

// The reverse of payload(). It expects 72 bits, split again into 64 and 8.
QString frameOf(const QList<bool> &bits)
{
    return Varicode::pack72bits(Varicode::bitsToInt(bits.mid(0, 64)), quint8(Varicode::bitsToInt(bits.mid(64, 8))));
}

// Builds a directed frame by hand, so that field values no typed text would give can be tested.
QString directedFrame(quint32 s, quint32 r, int code, int num, bool sp = false, bool rp = false)
{
    // From the top: 3 bits of kind, 28 of sender, 28 of recipient and 5 of command code, together
    // 64. Kind 3 is a directed frame.
    const quint64 value = (quint64(3) << 61) | (quint64(s) << 33) | (quint64(r) << 5) | quint64(code & 31);
    // The last byte holds the sender's portable flag in bit 7, the recipient's in bit 6 and the
    // number below them, so num must stay under 64.
    return Varicode::pack72bits(value, quint8(num | (sp ? 128 : 0) | (rp ? 64 : 0)));
}

// Brings the application's result into the core's type. Empty parts are kept, so a difference in
// the number of parts still shows.
std::vector<std::string> toStd(const QStringList &l)
{
    std::vector<std::string> v;
    for (const auto &s : l)
        v.push_back(s.toStdString());
    return v;
}

// The packed numbers of "Q1ABC" and "0A9XYZ", as packCallsign() gives them.
const quint32 kQ1ABC = 260228972;
const quint32 k0A9XYZ = 2162887;
} // namespace

TEST(VaricodeFrames, HeartbeatAndCq)
{
    // consumed counts the characters used, leading blanks included, so the caller knows where the
    // rest of the text starts. extra is the variant of the call: a plain "CQ" gives 7 and "CQ DX"
    // gives 1.
    struct Case
    {
        const char *text;
        int consumed;
        bool cq;
        quint8 extra;
        const char *grid;
    };
    // An incomplete grid is left unread: "CQ FN2" consumes just the two characters of "CQ". In "
    // CQ QRP JO65 HELLO" the count is 2 blanks plus 11 characters, and "HELLO" stays for the next
    // frame.
    const Case cases[] = {
        {"CQ CQ CQ FN20", 13, true, 0, "FN20"},
        {"CQ", 2, true, 7, ""},
        {"CQ DX", 5, true, 1, ""},
        {"@HB HEARTBEAT FN20", 18, false, 0, "FN20"},
        {"HB", 2, false, 0, ""},
        {"CQ FN2", 2, true, 7, ""},
        {"  CQ QRP JO65 HELLO", 13, true, 2, "JO65"},
        {"@ALLCALL CQ FD", 14, true, 5, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        int n = -1;
        const QString frame = Varicode::packHeartbeatMessage(c.text, "Q1ABC", &n);
        ASSERT_EQ(frame.size(), 12);
        EXPECT_EQ(n, c.consumed);
        // These start at values that no row expects, so an output the unpacker fails to write is
        // noticed.
        quint8 kind = 9, extra = 9;
        bool cq = !c.cq;
        const QStringList list = Varicode::unpackHeartbeatMessage(frame, &kind, &cq, &extra);
        // The callsign comes first, the second part is empty for this kind of frame, and the grid
        // is last, empty when none was sent.
        EXPECT_EQ(list, QStringList({"Q1ABC", "", QString::fromLatin1(c.grid)}));
        EXPECT_EQ(kind, Varicode::FrameHeartbeat);
        EXPECT_EQ(cq, c.cq);
        EXPECT_EQ(extra, c.extra);
        // Reading the same frame as a compound frame exposes the raw 16-bit number, in which bit
        // 15 marks a CQ and the lower 15 bits hold the grid.
        quint16 number = 0;
        Varicode::unpackCompoundFrame(frame, nullptr, &number, nullptr);
        if (std::string(c.text) == "CQ") {
            // Without a grid the lower bits are 32767, and with the CQ bit that makes 32768 +
            // 32767 = 65535.
            EXPECT_EQ(number, 65535);
        }
        if (std::string(c.text) == "CQ CQ CQ FN20") {
            EXPECT_EQ(number, 0x8000 | 22990);
        }
    }
    int n = -1;
    // "HEARTBEAT SNR" is a command with a report and must not be taken for a heartbeat. A refusal
    // gives an empty frame and sets the count to 0. Lower-case "cq" is refused as well.
    EXPECT_TRUE(Varicode::packHeartbeatMessage("HEARTBEAT SNR -10", "Q1ABC", &n).isEmpty());
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(Varicode::packHeartbeatMessage("CQ FN20", "", &n).isEmpty());
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(Varicode::packHeartbeatMessage("cq", "Q1ABC", &n).isEmpty());
}

TEST(VaricodeFrames, CompoundMessages)
{
    int n = -1;
    // The accent at the front marks a compound message and is counted: 1 + 9 + 5 = 15 characters.
    QString frame = Varicode::packCompoundMessage("`VE3/Q1ABC FN20", &n);
    EXPECT_EQ(n, 15);
    quint8 kind = 0, extra = 9;
    quint16 number = 0;
    Varicode::unpackCompoundFrame(frame, &kind, &number, &extra);
    EXPECT_EQ(kind, Varicode::FrameCompound);
    EXPECT_EQ(number, 22990);
    EXPECT_EQ(extra, 0);
    // A grid comes back with a blank in front, like a command, so that the parts can simply be
    // joined.
    EXPECT_EQ(Varicode::unpackCompoundMessage(frame, &kind, nullptr), QStringList({"VE3/Q1ABC", "", " FN20"}));

    frame = Varicode::packCompoundMessage("`VE3/Q1ABC SNR -10", &n);
    EXPECT_EQ(n, 18);
    Varicode::unpackCompoundFrame(frame, &kind, &number, nullptr);
    EXPECT_EQ(kind, Varicode::FrameCompoundDirected);
    // Numbers from nusergrid on carry a command byte instead of a grid. The report -10 is packed
    // as -10 + 31 = 21.
    EXPECT_EQ(number, Varicode::nusergrid + Varicode::packCmd(25, 21, nullptr));
    EXPECT_EQ(Varicode::unpackCompoundMessage(frame, nullptr, nullptr), QStringList({"VE3/Q1ABC", "", " SNR", "-10"}));

    // A grid and a usable command: the grid is consumed but not sent.
    frame = Varicode::packCompoundMessage("`VE3/Q1ABC FN20 SNR -10", &n);
    EXPECT_EQ(n, 23);
    EXPECT_EQ(Varicode::unpackCompoundMessage(frame, nullptr, nullptr), QStringList({"VE3/Q1ABC", "", " SNR", "-10"}));

    frame = Varicode::packCompoundMessage("`0A9XYZ/P", &n);
    EXPECT_EQ(n, 9);
    EXPECT_EQ(Varicode::unpackCompoundMessage(frame, nullptr, nullptr), QStringList({"0A9XYZ/P", ""}));

    // Without the accent the text is not a compound message, however well the rest fits.
    EXPECT_TRUE(Varicode::packCompoundMessage("VE3/Q1ABC FN20", &n).isEmpty());
    EXPECT_EQ(n, 0);

    // Numbers that are neither grid nor command, and a command byte without a name.
    for (quint16 odd : {quint16(32405), quint16(32767)})
        EXPECT_EQ(
            Varicode::unpackCompoundMessage(Varicode::packCompoundFrame("VE3/Q1ABC", 1, odd, 0), nullptr, nullptr),
            QStringList({"VE3/Q1ABC", ""}));
    // Byte 40 has no command name. The application keeps an empty third part for it and the core
    // leaves that part out, a difference the random comparison further down has to even out.
    const QString unnamed = Varicode::packCompoundFrame("VE3/Q1ABC", 2, Varicode::nusergrid + 40, 0);
    EXPECT_EQ(Varicode::unpackCompoundMessage(unnamed, nullptr, nullptr), QStringList({"VE3/Q1ABC", "", ""}));
    EXPECT_EQ(toStd(Varicode::unpackCompoundMessage(unnamed, nullptr, nullptr)).size(), 3u);
    EXPECT_EQ(core::unpack_compound_message(unnamed.toStdString(), nullptr, nullptr, nullptr),
              (std::vector<std::string>{"VE3/Q1ABC", ""}));

    // Kinds other than compound are refused.
    EXPECT_TRUE(Varicode::packCompoundFrame("Q1ABC", Varicode::FrameDirected, 0, 0).isEmpty());
    EXPECT_TRUE(Varicode::packCompoundFrame("Q1ABC", Varicode::FrameData, 0, 0).isEmpty());
    EXPECT_TRUE(Varicode::packCompoundFrame("0000000000", 1, 0, 0).isEmpty()); // packs to 0
    // A packed value of 0 is what gets refused above. An empty callsign does not pack to 0, so it
    // still gives a frame.
    EXPECT_FALSE(Varicode::packCompoundFrame("", 1, 0, 0).isEmpty());
}

TEST(VaricodeFrames, DirectedMessages)
{
    int n = -1;
    QString to, cmd, num;
    bool toCompound = true;
    // The outputs report the recipient, the command and the number as typed, so the number keeps
    // its blank here, while the unpacked frame gives "-12" without it.
    QString frame = Varicode::packDirectedMessage("Q1ABC SNR -12", "0A9XYZ", &to, &toCompound, &cmd, &num, &n);
    ASSERT_EQ(frame.size(), 12);
    EXPECT_EQ(n, 13);
    EXPECT_EQ(to, "Q1ABC");
    EXPECT_FALSE(toCompound);
    EXPECT_EQ(cmd, " SNR");
    EXPECT_EQ(num, " -12");
    quint8 kind = 0;
    EXPECT_EQ(Varicode::unpackDirectedMessage(frame, &kind), QStringList({"0A9XYZ", "Q1ABC", " SNR", "-12"}));
    EXPECT_EQ(kind, Varicode::FrameDirected);

    // At most two digits, 0 to 31, after SNR.
    frame = Varicode::packDirectedMessage("Q1ABC SNR 45", "0A9XYZ", nullptr, nullptr, nullptr, nullptr, &n);
    // The count stops after "Q1ABC SNR 4". The 5 would make the number too large, so it stays in
    // the text and the frame carries 4.
    EXPECT_EQ(n, 11);
    EXPECT_EQ(Varicode::unpackDirectedMessage(frame, nullptr).value(3), "+04");
    frame = Varicode::packDirectedMessage("Q1ABC SNR -31", "0A9XYZ", nullptr, nullptr, nullptr, nullptr, &n);
    // -31 is accepted as typed but limited to -30, the lowest value the number field can hold.
    EXPECT_EQ(Varicode::unpackDirectedMessage(frame, nullptr).value(3), "-30");

    // Free text after a callsign announces itself with the blank command.
    frame = Varicode::packDirectedMessage("Q1ABC HELLO", "0A9XYZ/P", nullptr, nullptr, &cmd, nullptr, &n);
    // The callsign and its blank are consumed, which leaves "HELLO" for the data frames that
    // follow.
    EXPECT_EQ(n, 6);
    EXPECT_EQ(cmd, " ");
    // The sender's "/P" survives as a flag in the last byte, so this callsign needs no
    // placeholder.
    EXPECT_EQ(Varicode::unpackDirectedMessage(frame, nullptr), QStringList({"0A9XYZ/P", "Q1ABC", " "}));
    EXPECT_EQ(core::unpack_directed_message(frame.toStdString(), nullptr),
              (std::vector<std::string>{"0A9XYZ/P", "Q1ABC", "  "}));

    // A compound station or recipient travels as the placeholder.
    frame = Varicode::packDirectedMessage("VE3/Q1ABC?", "0A9XYZ", &to, &toCompound, &cmd, nullptr, &n);
    EXPECT_EQ(to, "VE3/Q1ABC");
    EXPECT_TRUE(toCompound);
    EXPECT_EQ(cmd, "?");
    // The frame cannot name a compound recipient, which is why toCompound tells the caller. "?"
    // shares its code with " SNR?" and comes back under that name.
    EXPECT_EQ(Varicode::unpackDirectedMessage(frame, nullptr), QStringList({"0A9XYZ", "<....>", " SNR?"}));
    frame = Varicode::packDirectedMessage("Q1ABC ACK", "VE3/0A9XYZ", nullptr, nullptr, nullptr, nullptr, &n);
    EXPECT_EQ(Varicode::unpackDirectedMessage(frame, nullptr), QStringList({"<....>", "Q1ABC", " ACK"}));

    // Refusals.
    EXPECT_TRUE(Varicode::packDirectedMessage("Q1ABC SNR?", "Q1ABC", nullptr, nullptr, nullptr, nullptr, &n).isEmpty());
    // A message to the station's own callsign is refused, and the count goes back to 0 so that the
    // caller does not skip any text.
    EXPECT_EQ(n, 0);
    // A callsign with nothing after it is no directed message. "ABC" has no digit and "q1abc" is
    // in lower case, so neither is accepted as a recipient.
    EXPECT_TRUE(Varicode::packDirectedMessage("Q1ABC", "0A9XYZ", nullptr, nullptr, nullptr, nullptr, &n).isEmpty());
    EXPECT_TRUE(Varicode::packDirectedMessage("ABC SNR?", "0A9XYZ", nullptr, nullptr, nullptr, nullptr, &n).isEmpty());
    EXPECT_TRUE(
        Varicode::packDirectedMessage("q1abc SNR?", "0A9XYZ", nullptr, nullptr, nullptr, nullptr, &n).isEmpty());

    // Number fields: 0 gives three parts, 63 with a plain command the text 32.
    EXPECT_EQ(Varicode::unpackDirectedMessage(directedFrame(kQ1ABC, k0A9XYZ, 9, 0), nullptr).size(), 3);
    // 63 - 31 = 32, one more than packNum() produces, so such a frame has to be built by hand.
    EXPECT_EQ(Varicode::unpackDirectedMessage(directedFrame(kQ1ABC, k0A9XYZ, 9, 63), nullptr),
              QStringList({"Q1ABC", "0A9XYZ", " MSG", "32"}));
    // With both portable flags set, each callsign gets its own "/P". Number 1 reads as 1 - 31 =
    // -30.
    EXPECT_EQ(Varicode::unpackDirectedMessage(directedFrame(kQ1ABC, k0A9XYZ, 9, 1, true, true), nullptr),
              QStringList({"Q1ABC/P", "0A9XYZ/P", " MSG", "-30"}));
    // Code 31: one blank in the application, two in the core.
    const QString f31 = directedFrame(kQ1ABC, k0A9XYZ, 31, 0);
    EXPECT_EQ(Varicode::unpackDirectedMessage(f31, nullptr), QStringList({"Q1ABC", "0A9XYZ", " "}));
    EXPECT_EQ(core::unpack_directed_message(f31.toStdString(), nullptr),
              (std::vector<std::string>{"Q1ABC", "0A9XYZ", "  "}));
}

TEST(VaricodeFrames, DataFrames)
{
    int n = -1;
    // A tie goes to LEXPAK.
    QString frame = Varicode::packDataMessage("HI", &n);
    EXPECT_EQ(n, 2);
    // Bit 0 marks a data frame, and bit 1 is set for LEXPAK and clear for Huffman.
    EXPECT_TRUE(payload(frame).at(1));
    EXPECT_EQ(Varicode::unpackDataMessage(frame), "HI");

    // A character without a Huffman code, even beyond this frame, forces LEXPAK.
    const QString longText = "EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE,";
    EXPECT_TRUE(VaricodeTables::packHuffMessage(longText, {true, false}, &n).isEmpty());
    EXPECT_EQ(n, 0);
    // The comma lies beyond what one frame can hold, yet it still decides the choice, so the whole
    // text is looked at and not just the part that fits.
    frame = Varicode::packDataMessage(longText, &n);
    EXPECT_TRUE(payload(frame).at(1));

    // Codes filling exactly 71 bits leave a single 0 in bit 71.
    const QString e23(23, QChar('E'));
    frame = VaricodeTables::packHuffMessage(e23, {true, false}, &n);
    EXPECT_EQ(n, 23);
    const QList<bool> bits = payload(frame);
    EXPECT_FALSE(bits.at(71));
    EXPECT_EQ(Varicode::unpackDataMessage(frame), e23);
    frame = Varicode::packDataMessage(e23 + "E", &n);
    // A 24th letter would need bits up to 74 and does not fit.
    EXPECT_EQ(n, 23); // Huffman wins and the 24th letter waits for the next frame
    EXPECT_EQ(Varicode::unpackDataMessage(frame), e23);

    // A long text gives the frame of its head, whatever follows within the code's characters.
    const QString head = "ETAOIN SHRDLU ETAOIN SHRDLU ETAOIN SHRDLU";
    // The counts are compared as well as the frames, because a wrong count would lose or repeat
    // text in the next frame.
    int nLong = 0, nHead = 0;
    EXPECT_EQ(VaricodeTables::packHuffMessage(head + QString(300, QChar('E')), {true, false}, &nLong),
              VaricodeTables::packHuffMessage(head, {true, false}, &nHead));
    EXPECT_EQ(nLong, nHead);
    EXPECT_EQ(Varicode::unpackDataMessage(VaricodeTables::packHuffMessage(head, {true, false}, nullptr)),
              head.left(nHead));

    // Lower-case text goes out upper-cased through Huffman.
    frame = VaricodeTables::packHuffMessage("cq dx", {true, false}, &n);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(Varicode::unpackDataMessage(frame), "CQ DX");

    // A payload after the flag of a single 0 then 1s holds no text, in both codecs.
    QList<bool> empty{true, false, false};
    while (empty.size() < 72)
        empty.append(true);
    EXPECT_EQ(Varicode::unpackDataMessage(frameOf(empty)), "");
    EXPECT_EQ(core::unpack_data_message(frameOf(empty).toStdString()), "");

    // 72 ones: fast data hands all 72 bits on, data the 70 after the flag.
    const QList<bool> ones(72, true);
    EXPECT_EQ(Varicode::unpackFastDataMessage(frameOf(ones)), LEXPAK::decompress(ones));
    EXPECT_EQ(Varicode::unpackDataMessage(frameOf(ones)), LEXPAK::decompress(ones.mid(2)));

    // Fast data round trip.
    frame = Varicode::packFastDataMessage("HELLO WORLD", &n);
    EXPECT_GT(n, 0);
    // The frame may hold just the start of the text, so the comparison goes by the reported count.
    EXPECT_EQ(Varicode::unpackFastDataMessage(frame), QString("HELLO WORLD").left(n));
}

TEST(VaricodeFrames, ShortFramesAndBlanksReadAsNothing)
{
    // One good frame is cut to eleven characters and another copy gets a blank in the middle, so
    // each refusal below is due to that single change.
    const QString good = Varicode::packHeartbeatMessage("CQ", "Q1ABC", nullptr);
    const QString eleven = good.left(11);
    const QString blank = good.left(5) + " " + good.mid(6);
    for (const QString &f : {eleven, blank}) {
        EXPECT_TRUE(Varicode::unpackHeartbeatMessage(f, nullptr, nullptr, nullptr).isEmpty());
        EXPECT_TRUE(Varicode::unpackCompoundFrame(f, nullptr, nullptr, nullptr).isEmpty());
        EXPECT_TRUE(Varicode::unpackCompoundMessage(f, nullptr, nullptr).isEmpty());
        EXPECT_TRUE(Varicode::unpackDirectedMessage(f, nullptr).isEmpty());
        EXPECT_TRUE(Varicode::unpackDataMessage(f).isEmpty());
        EXPECT_TRUE(Varicode::unpackFastDataMessage(f).isEmpty());
    }
    // Characters after the twelfth are ignored, so a longer text reads like the frame at its
    // start.
    EXPECT_EQ(Varicode::unpackHeartbeatMessage(good + "XYZ", nullptr, nullptr, nullptr).value(0), "Q1ABC");

    // A frame character outside the 64 payload digits: the application reads it, the core not.
    const QString slash = good.left(11) + "/";
    EXPECT_FALSE(Varicode::unpackCompoundFrame(slash, nullptr, nullptr, nullptr).isEmpty());
    EXPECT_TRUE(core::unpack_compound_frame(slash.toStdString(), nullptr, nullptr, nullptr).empty());
    EXPECT_TRUE(core::unpack_heartbeat_message(slash.toStdString(), nullptr, nullptr, nullptr).empty());
}

TEST(VaricodeFrames, CoreUnpackersMatchTheApplicationOnValidFrames)
{
    // The fixed seed keeps the run repeatable, and most checks print the frame so that a failing
    // one can be tried alone.
    std::mt19937_64 rng(1107);
    int counts[4] = {};
    for (int i = 0; i < 20000; ++i) {
        // All 72 bits are random, so field values that no packer would write are covered too.
        const QString frame = Varicode::pack72bits(rng(), quint8(rng()));
        const std::string f = frame.toStdString();

        quint8 ak = 0, ax = 0;
        unsigned char ck = 0, cx = 0;
        bool acq = false, ccq = false;
        const auto ahb = Varicode::unpackHeartbeatMessage(frame, &ak, &acq, &ax);
        const auto chb = core::unpack_heartbeat_message(f, &ck, &ccq, &cx);
        ASSERT_EQ(toStd(ahb), chb) << f;
        // The outputs are compared only for frames that were accepted, since a refused frame need
        // not set them.
        if (!chb.empty()) {
            ++counts[0];
            ASSERT_EQ(ak, ck);
            ASSERT_EQ(acq, ccq);
            ASSERT_EQ(ax, cx);
        }

        quint16 an = 0;
        unsigned short cn = 0;
        // Here the kind, number and extra value are passed just to exercise the output paths. The
        // callsign list is what gets compared.
        ASSERT_EQ(toStd(Varicode::unpackCompoundFrame(frame, &ak, &an, &ax)),
                  core::unpack_compound_frame(f, &ck, &cn, &cx));

        // The copy is not const because the known differences are evened out in it before the
        // comparison.
        auto acm = toStd(Varicode::unpackCompoundMessage(frame, &ak, &ax));
        const auto ccm = core::unpack_compound_message(f, &ck, &cn, &cx);
        // All three conditions are needed: an empty third part that the core also reported would
        // be a real result and must stay.
        if (acm.size() == 3 && acm[2].empty() && ccm.size() == 2)
            acm.pop_back(); // a command byte without a name
        for (auto &part : acm)
            if (part == " ")
                part = "  "; // code 31
        ASSERT_EQ(acm, ccm) << f;
        counts[1] += !ccm.empty();

        auto adm = toStd(Varicode::unpackDirectedMessage(frame, &ak));
        const auto cdm = core::unpack_directed_message(f, &ck);
        // In a directed frame the command is the third part, so the single blank of code 31 is
        // looked for there alone.
        if (adm.size() >= 3 && adm[2] == " ")
            adm[2] = "  ";
        // The core leaves out empty parts, so they are removed from the application's list. This
        // step must follow the blank check above, which relies on the original positions.
        adm.erase(std::remove(adm.begin(), adm.end(), std::string()), adm.end());
        ASSERT_EQ(adm, cdm) << f;
        counts[2] += !cdm.empty();

        const QList<bool> bits = payload(frame);
        // LEXPAK frames are left out here; the first two bits 1 and 0 select the Huffman ones.
        if (bits.at(0) && !bits.at(1)) { // Huffman text: the same text
            ASSERT_EQ(Varicode::unpackDataMessage(frame).toStdString(), core::unpack_data_message(f)) << f;
            ++counts[3];
        }
    }
    // A given three-bit kind comes up in about 20000 / 8 = 2500 frames, so 500 leaves ample room.
    // Without this check the loop could pass even if both codecs refused every frame.
    for (int c : counts)
        EXPECT_GT(c, 500);
}

// Packs the same typed texts with both codecs and expects identical frames, then pins the places
// where the core's parser accepts more or reports differently.
TEST(VaricodeFrames, CorePackSideMatchesTheApplication)
{
    struct Hb
    {
        const char *text;
        int appConsumed;
    };
    // The application consumes each of these texts whole, so the two counts happen to agree here.
    // With text left over they would differ, because the core counts that too.
    for (const Hb &c :
         {Hb{"CQ CQ CQ FN20", 13}, Hb{"CQ", 2}, Hb{"CQ DX", 5}, Hb{"@HB HEARTBEAT FN20", 18}, Hb{"HB", 2}}) {
        int an = 0, cn = 0;
        const QString a = Varicode::packHeartbeatMessage(c.text, "Q1ABC", &an);
        const std::string b = core::pack_heartbeat_message(c.text, "Q1ABC", &cn);
        EXPECT_EQ(a.toStdString(), b) << c.text;
        EXPECT_EQ(an, c.appConsumed);
        EXPECT_EQ(cn, int(std::string(c.text).size())); // the core reports the whole text
    }
    // The core's parser ignores case, knows "HB ALT" and takes only upper-case "CQ" as a CQ.
    bool cq = true;
    EXPECT_FALSE(
        core::unpack_heartbeat_message(core::pack_heartbeat_message("cq dx", "Q1ABC", nullptr), nullptr, &cq, nullptr)
            .empty());
    // Lower-case "cq dx" still gives a readable frame, but it is marked as a heartbeat and not as
    // a CQ. The variable starts as true so that the change is visible.
    EXPECT_FALSE(cq);
    EXPECT_FALSE(core::pack_heartbeat_message("HB ALT FN20", "Q1ABC", nullptr).empty());
    EXPECT_TRUE(Varicode::packHeartbeatMessage("HB ALT FN20", "Q1ABC", nullptr).size() == 12); // reads "HB" only
    EXPECT_TRUE(core::pack_heartbeat_message("HEARTBEAT SNR -10", "Q1ABC", nullptr).empty());
    EXPECT_TRUE(core::pack_heartbeat_message("CQ", "", nullptr).empty());

    // The last text has leading blanks and a two-word command, which tests that both parsers count
    // and split them alike.
    for (const char *text : {"`VE3/Q1ABC FN20", "`VE3/Q1ABC SNR -10", "`0A9XYZ/P", "  `VE3/Q1ABC HEARTBEAT SNR 5"}) {
        int an = 0, cn = 0;
        const QString a = Varicode::packCompoundMessage(text, &an);
        EXPECT_EQ(a.toStdString(), core::pack_compound_message(text, &cn)) << text;
        EXPECT_EQ(an, cn) << text;
    }

    // The texts cover a report, a number cut short, a plain command, free text, a compound
    // recipient and a command that follows the callsign without a blank.
    for (const char *text :
         {"Q1ABC SNR -12", "Q1ABC SNR 45", "Q1ABC ACK", "Q1ABC HELLO", "VE3/Q1ABC?", "@ALLCALL>HI"}) {
        int an = 0, cn = 0;
        QString aTo, aCmd, aNum;
        std::string cTo, cCmd, cNum;
        bool aComp = false, cComp = false;
        const QString a = Varicode::packDirectedMessage(text, "0A9XYZ", &aTo, &aComp, &aCmd, &aNum, &an);
        const std::string c = core::pack_directed_message(text, "0A9XYZ", &cTo, &cComp, &cCmd, &cNum, &cn);
        EXPECT_EQ(a.toStdString(), c) << text;
        EXPECT_EQ(an, cn) << text;
        // The side outputs are compared as well as the frame, since a compound recipient is
        // visible only there.
        EXPECT_EQ(aTo.toStdString(), cTo) << text;
        EXPECT_EQ(aComp, cComp) << text;
        EXPECT_EQ(aCmd.toStdString(), cCmd) << text;
        EXPECT_EQ(aNum.toStdString(), cNum) << text;
    }
    EXPECT_TRUE(
        core::pack_directed_message("Q1ABC SNR?", "Q1ABC", nullptr, nullptr, nullptr, nullptr, nullptr).empty());

    // The comma in the second text has no Huffman code and forces LEXPAK, while the row of E's
    // goes to Huffman and overflows one frame, so both branches are compared.
    for (const char *text : {"HELLO WORLD", "TNX FOR THE QSO, 73", "EEEEEEEEEEEEEEEEEEEEEEEE"}) {
        int an = 0, cn = 0;
        EXPECT_EQ(Varicode::packDataMessage(text, &an).toStdString(), core::pack_data_message(text, &cn)) << text;
        EXPECT_EQ(an, cn);
        EXPECT_EQ(Varicode::packFastDataMessage(text, &an).toStdString(), core::pack_fast_data_message(text, &cn));
        EXPECT_EQ(an, cn);
    }
    // The core upper-cases data text first.
    EXPECT_EQ(core::pack_data_message("hello", nullptr), Varicode::packDataMessage("HELLO", nullptr).toStdString());
}

// Each core pack function tries its own parser first and turns to an installed hook only when the
// parser refuses the text. The test follows one text down each path, then calls the parsers
// directly.
TEST(VaricodeFrames, CorePackSideFallsBackToTheInstalledHooks)
{
    int calls = 0;
    core::Backend hooks;
    // The hook holds a reference to calls, a local variable, so it must be taken out again before
    // this test returns.
    hooks.pack_heartbeat_message = [&calls](const std::string &, const std::string &, int *n) {
        ++calls;
        *n = 3;
        return std::string("HOOKHOOKHOOK");
    };
    core::set_backend(hooks);
    int n = 0;
    // "XYZ" is no heartbeat to the parser, so the frame and the count both come from the hook
    // unchanged.
    EXPECT_EQ(core::pack_heartbeat_message("XYZ", "Q1ABC", &n), "HOOKHOOKHOOK");
    EXPECT_EQ(n, 3);
    EXPECT_FALSE(core::pack_heartbeat_message("CQ", "Q1ABC", &n).empty());
    EXPECT_EQ(calls, 1); // a text the parser accepts never reaches the hook
    EXPECT_TRUE(core::pack_compound_message("no accent", &n).empty()); // no hook installed for it
    EXPECT_EQ(n, 0);
    // Installing an empty set clears the hooks for the tests that follow. The same text then gives
    // an empty frame.
    core::set_backend({});
    EXPECT_TRUE(core::pack_heartbeat_message("XYZ", "Q1ABC", &n).empty());

    core::detail::ParsedMessage m;
    ASSERT_TRUE(core::detail::parse_heartbeat("  @hb heartbeat   fn20 junk", &m));
    // The parser keeps the text as typed, in lower case here, and ignores extra blanks and
    // whatever follows the grid.
    EXPECT_EQ(m.type, "heartbeat");
    EXPECT_EQ(m.grid, "fn20");
    EXPECT_FALSE(core::detail::parse_heartbeat("HEARTBEAT SNR", &m));
    ASSERT_TRUE(core::detail::parse_compound(" `VE3/Q1ABC fn20 SNR -1", &m));
    EXPECT_EQ(m.callsign, "VE3/Q1ABC");
    // The command keeps its leading blank, which is part of the name in the command table, and it
    // is found even behind a grid.
    EXPECT_EQ(m.command, " SNR");
    ASSERT_TRUE(core::detail::parse_directed("Q1ABC query msgs?", &m));
    EXPECT_EQ(m.command, " query msgs?");
    // A directed text must start with the callsign itself, while the heartbeat and compound
    // parsers above skip leading blanks.
    EXPECT_FALSE(core::detail::parse_directed(" Q1ABC SNR?", &m));
}
