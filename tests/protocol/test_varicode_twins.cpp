// The application codec and the decoder core's codec against each other, and both against
// random and garbage input.
#include "Varicode.h"
#include "zelcore/protocol/varicode.hpp"

#include <gtest/gtest.h>
#include <random>

namespace core = zelcore::protocol::varicode;

namespace {
// Lengths run from 0 to maxLen inclusive, so empty texts do occur. The character set must not be
// empty, because size() - 1 would wrap round. The standard leaves the algorithm of
// uniform_int_distribution open, so one seed may yield different texts on different standard
// libraries.
std::string randomText(std::mt19937 &rng, std::string_view chars, std::size_t maxLen)
{
    std::uniform_int_distribution<std::size_t> len(0, maxLen);
    std::uniform_int_distribution<std::size_t> pick(0, chars.size() - 1);
    std::string s(len(rng), ' ');
    for (char &c : s)
        c = chars[pick(rng)];
    return s;
}

std::string randomBytes(std::mt19937 &rng, std::size_t maxLen)
{
    std::uniform_int_distribution<std::size_t> len(0, maxLen);
    // Zero is left out, so c_str() on the result reaches its full length. The distribution is over
    // int because the standard does not allow char types there.
    std::uniform_int_distribution<int> byte(1, 255);
    std::string s(len(rng), ' ');
    for (char &c : s)
        c = static_cast<char>(byte(rng));
    return s;
}

// Latin-1 turns each byte into exactly one QChar, so lengths and positions in both codecs' inputs
// stay equal even for bytes above 127.
QString q(const std::string &s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

constexpr std::string_view kCallChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/@";
constexpr std::string_view kFrameChars = zelcore::protocol::varicode::tables::kFrameAlphabet;
} // namespace

TEST(VaricodeTwins, CallsignTestsAgreeExceptForGroups)
{
    std::mt19937 rng(11);
    std::vector<std::string> texts = {"Q1ABC",          "Q1ABC/P", "Q1ABC/M",  "VE3/0A9XYZ", "DX/0A9XYZ", "/Q1ABC",
                                      "@GROUPX",        "FN20",    "@ALLCALL", "<....>",     "ABC",       "Q1",
                                      "VE3/0A9XYZ/QRP", "@ZEL/X",  "@",        "@@A1",       "A/B/C/D",   "AB/CDE/FGH",
                                      "ABCDEFGHIJK",    "0A9XYZ",  "@DX/NA"};
    for (int i = 0; i < 30000; ++i)
        texts.push_back(randomText(rng, kCallChars, 12));
    // ASSERT ends the test at the first mismatch and prints the text, which keeps 30000 random
    // cases from flooding the log.
    for (const auto &t : texts) {
        bool appCompound = false, coreCompound = false;
        const bool appValid = Varicode::isValidCallsign(q(t), &appCompound);
        const bool coreValid = core::is_valid_callsign(t, &coreCompound);
        ASSERT_EQ(appValid, coreValid) << t;
        ASSERT_EQ(appCompound, coreCompound) << t;

        // Names from the base call table that begin with @ are where the two compound tests part:
        // the application says yes, the core no. A group name outside the table, such as @GROUPX,
        // takes the other branch and must agree.
        const bool isGroupEntry = core::tables::base_calls().count(t) && t[0] == '@';
        if (isGroupEntry) {
            EXPECT_TRUE(Varicode::isCompoundCallsign(q(t))) << t;
            EXPECT_FALSE(core::is_compound_callsign(t)) << t;
        } else {
            ASSERT_EQ(Varicode::isCompoundCallsign(q(t)), core::is_compound_callsign(t)) << t;
        }
    }
}

TEST(VaricodeTwins, CallsignPackingAgreesOnUpperCaseTrimmedText)
{
    std::mt19937 rng(12);
    std::vector<std::string> texts = {"Q1ABC", "Q1ABC/P", "3DA0XYZ", "3XY1AB", "@ALLCALL", "A1", "Z9", "0A9XYZ"};
    for (int i = 0; i < 30000; ++i)
        texts.push_back(randomText(rng, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/", 8));
    for (const auto &t : texts) {
        bool appP = false, coreP = false;
        const quint32 a = Varicode::packCallsign(q(t), &appP);
        const std::uint32_t c = core::pack_callsign(t, &coreP);
        if (t == "/P") // the core needs 3 characters before it strips the suffix
            continue;
        ASSERT_EQ(a, c) << t;
        ASSERT_EQ(appP, coreP) << t;
        // Zero means the text could not be packed, so there is nothing to unpack. For other
        // results the portable flag from packing has to be handed to the unpacker, since the
        // number itself does not carry the /P.
        if (a) {
            // Packed callsigns have to fit in 28 bits, table entries such as @ALLCALL included.
            ASSERT_LT(a, 1u << 28);
            ASSERT_EQ(Varicode::unpackCallsign(a, appP), q(core::unpack_callsign(c, coreP))) << t;
        }
    }
    // Differences on texts callers never pass.
    EXPECT_EQ(Varicode::packCallsign("q1abc", nullptr), 260228972u);
    EXPECT_EQ(core::pack_callsign("q1abc", nullptr), 0u);
    // The application trims and upper-cases first, so it reaches the number of Q1ABC. Padded to "
    // Q1ABC", with places of 37, 36, 10, 27, 27 and 27 choices, that is 36, 26, 1, 0, 1, 2: 36 *
    // 36 + 26 = 1322, then 13221, 356967, 9638110 and finally 260228972.
    EXPECT_EQ(Varicode::packCallsign("Q1ABC ", nullptr), 260228972u);
    EXPECT_EQ(core::pack_callsign("Q1ABC ", nullptr), 0u);
    bool appP = false, coreP = false;
    Varicode::packCallsign("/P", &appP);
    core::pack_callsign("/P", &coreP);
    EXPECT_TRUE(appP);
    EXPECT_FALSE(coreP);
}

TEST(VaricodeTwins, UnpackersAgreeOnEveryNumber)
{
    std::mt19937_64 rng(13);
    for (int i = 0; i < 20000; ++i) {
        // The mask keeps 28 bits, so the draw also covers numbers above the ordinary callsigns,
        // where both unpackers must still agree.
        const auto call = static_cast<std::uint32_t>(rng() & ((1u << 28) - 1));
        const bool portable = rng() & 1;
        ASSERT_EQ(Varicode::unpackCallsign(call, portable), q(core::unpack_callsign(call, portable))) << call;
        // The modulo keeps the number below 678255573605376, which fits in 50 bits; nothing from
        // there up is compared.
        const std::uint64_t compound = rng() % (39ull * 17391168553984ull);
        ASSERT_EQ(Varicode::unpackAlphaNumeric50(compound), q(core::unpack_alphanumeric50(compound)));
        // The cast keeps the low 16 bits, so values above the largest grid number, 32767, are
        // drawn too.
        const auto grid = static_cast<std::uint16_t>(rng());
        ASSERT_EQ(Varicode::unpackGrid(grid), q(core::unpack_grid(grid))) << grid;
        // There are just 256 byte values, so 20000 draws hit each about 78 times on average.
        const auto cmd = static_cast<std::uint8_t>(rng());
        quint8 an = 0;
        std::uint8_t cn = 0;
        ASSERT_EQ(Varicode::unpackCmd(cmd, &an), core::unpack_cmd(cmd, &cn)) << int(cmd);
        ASSERT_EQ(an, cn);
    }
    // The packing side is small enough to run through completely: 32 commands times 64 numbers,
    // 2048 pairs, with the flag compared as well as the byte.
    for (int c = 0; c < 32; ++c)
        for (int r = 0; r < 64; ++r) {
            bool ar = false, cr = false;
            ASSERT_EQ(Varicode::packCmd(quint8(c), quint8(r), &ar),
                      core::pack_cmd(std::uint8_t(c), std::uint8_t(r), &cr));
            ASSERT_EQ(ar, cr);
        }
}

TEST(VaricodeTwins, FieldPackersAgree)
{
    std::mt19937 rng(14);
    for (int i = 0; i < 20000; ++i) {
        // Lower-case letters, the hyphen and lengths up to 14 are there to make both packers deal
        // with characters and sizes that do not fit the field.
        const std::string t = randomText(rng, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 /@abc-", 14);
        ASSERT_EQ(Varicode::packAlphaNumeric50(q(t)), core::pack_alphanumeric50(t)) << t;
        const std::string g = randomText(rng, "ABCDEFGHIJKLMNOPQR0123456789", 6);
        ASSERT_EQ(Varicode::packGrid(q(g)), core::pack_grid(g)) << g;
        const std::string b = randomBytes(rng, 40);
        ASSERT_EQ(Varicode::checksum16(q(b)), q(core::checksum16(b)));
        ASSERT_EQ(Varicode::checksum32(q(b)), q(core::checksum32(b)));
    }
    // Running to 70 on both sides crosses the limits at -60 and 60, beyond which the text is
    // empty.
    for (int snr = -70; snr <= 70; ++snr)
        ASSERT_EQ(Varicode::formatSNR(snr), q(core::detail::format_snr(snr))) << snr;
    // Only lengths are compared here; the order of the bits is pinned in BitLists. 300 in width 8
    // needs nine bits, and 1 << 40 needs 41.
    for (quint64 v : {0ull, 1ull, 299ull, 300ull, 1ull << 40})
        for (int w : {0, 4, 8, 64})
            ASSERT_EQ(Varicode::intToBits(v, w).size(), qsizetype(core::int_to_bits(v, w).size()));
}

TEST(VaricodeTwins, CommandPredicatesDifferOnlyInTheSpaceRule)
{
    // The loop walks the core's table, so a command known to the application alone would not be
    // visited.
    for (const auto &c : core::tables::kDirectedCommands) {
        const QString t = q(c.text);
        EXPECT_EQ(Varicode::isCommandAllowed(t), core::is_command_allowed(c.text)) << c.text;
        EXPECT_EQ(Varicode::isCommandAutoreply(t), core::is_command_autoreply(c.text)) << c.text;
        EXPECT_EQ(Varicode::isCommandChecksumed(t), core::is_command_checksummed(c.text)) << c.text;
        EXPECT_EQ(Varicode::isSNRCommand(t), core::is_snr_command(c.text)) << c.text;
        const bool inSet = core::is_command_buffered(c.text);
        // The application also counts a command as buffered when it has a space anywhere. The
        // leading space of " SNR?" is enough, although that command is not in the set.
        EXPECT_EQ(Varicode::isCommandBuffered(t), inSet || c.text.find(' ') != std::string::npos) << c.text;
    }
    EXPECT_TRUE(Varicode::isCommandBuffered(" SNR?"));
    EXPECT_FALSE(core::is_command_buffered(" SNR?"));
    // Group permission differs as well: the application refuses @APRSIS and the core accepts it.
    EXPECT_FALSE(Varicode::isGroupAllowed("@APRSIS"));
    EXPECT_TRUE(core::is_group_allowed("@APRSIS"));
}

TEST(VaricodeTwins, PayloadUnpackersOnGarbage)
{
    std::mt19937 rng(15);
    for (int i = 0; i < 20000; ++i) {
        const std::string frame = randomText(rng, kFrameChars, 14);
        quint8 ar = 0;
        std::uint8_t cr = 0;
        const quint64 a = Varicode::unpack72bits(q(frame), &ar);
        const std::uint64_t c = core::unpack72bits(frame, &cr);
        ASSERT_EQ(a, c) << frame;
        ASSERT_EQ(ar, cr) << frame;
        // Twelve characters make a full payload and the rest is ignored, so repacking must return
        // the first twelve exactly. Shorter frames give zero in both codecs and cannot be
        // restored.
        if (frame.size() >= 12) {
            ASSERT_EQ(Varicode::pack72bits(a, ar), q(frame.substr(0, 12)));
        }

        // Garbage: any bytes, any length. The application reads junk characters; the core
        // rejects them. Neither may read outside the text.
        const std::string junk = randomBytes(rng, 16);
        // The results below are thrown away: these calls pass by returning. A read past the end
        // may go unnoticed in an ordinary build, so this part tells most under an address
        // sanitizer.
        const QString qj = q(junk);
        (void)Varicode::unpack72bits(qj, &ar);
        (void)Varicode::unpack72bits(QString::fromUtf8(junk.c_str()), nullptr);
        (void)Varicode::unpack16bits(qj);
        (void)Varicode::unpack32bits(qj);
        (void)Varicode::unpack64bits(qj);
        (void)Varicode::unpack5bits(qj);
        (void)Varicode::unpack6bits(qj);
        (void)Varicode::unescape(qj);
        // Starting from 1 shows that a failed call clears the value itself rather than leaving it
        // alone.
        std::uint64_t cv = 1;
        if (!core::detail::try_unpack72bits(junk, &cv, &cr)) {
            ASSERT_EQ(cv, 0u);
            ASSERT_EQ(cr, 0);
        }
        (void)core::unpack16bits(junk);
        (void)core::unpack32bits(junk);
        (void)core::unpack64bits(junk);
        (void)core::unescape(junk);
        (void)core::escape(junk);
        // The core's unpack5bits throws std::out_of_range on an empty text, which would end the
        // test.
        if (!junk.empty())
            (void)core::unpack5bits(junk);
        (void)core::huff_decode(core::tables::kHuffman, core::str_to_bits(junk));

        // Callsign and grid extraction and the validity tests on any text.
        (void)Varicode::parseCallsigns(qj);
        (void)Varicode::parseGrids(qj);
        (void)Varicode::isValidCallsign(qj, nullptr);
        (void)Varicode::packCallsign(qj, nullptr);
        (void)Varicode::packGrid(qj);
        (void)Varicode::packAlphaNumeric50(qj);
        (void)Varicode::packNum(qj, nullptr);
        (void)core::is_valid_callsign(junk, nullptr);
        (void)core::pack_callsign(junk, nullptr);
        (void)core::pack_grid(junk);
        (void)core::pack_alphanumeric50(junk);
        (void)core::pack_num(junk, nullptr);
        std::string cmd;
        std::size_t end = 0;
        (void)core::detail::match_command(junk, 0, cmd, end);
    }
}

TEST(VaricodeTwins, CoreFrameUnpackersOnRandomAndGarbageFrames)
{
    std::mt19937 rng(16);
    int readable = 0;
    for (int i = 0; i < 20000; ++i) {
        // Odd rounds draw from the payload digits and even rounds draw arbitrary bytes, so
        // readable and rejected frames both turn up.
        const std::string frame = (i % 2) ? randomText(rng, kFrameChars, 13) : randomBytes(rng, 13);
        unsigned char kind = 0, extra = 0;
        unsigned short number = 0;
        bool cq = false;
        const auto hb = core::unpack_heartbeat_message(frame, &kind, &cq, &extra);
        const auto cf = core::unpack_compound_frame(frame, &kind, &number, &extra);
        const auto cm = core::unpack_compound_message(frame, &kind, &number, &extra);
        const auto dm = core::unpack_directed_message(frame, &kind);
        const auto data = core::unpack_data_message(frame);
        const auto fast = core::unpack_fast_data_message(frame);
        // Only the first twelve characters count. find_first_not_of returns npos when nothing is
        // wrong, and npos, the largest size_t, also passes the >= 12 test; a bad thirteenth
        // character does no harm.
        const bool valid = frame.size() >= 12 && frame.find_first_not_of(kFrameChars) >= 12;
        if (!valid) {
            ASSERT_TRUE(hb.empty() && cf.empty() && cm.empty() && dm.empty() && data.empty() && fast.empty()) << frame;
            continue;
        }
        // The kind bits let at most one structured unpacker answer, and data excludes them all.
        const int structured = int(!hb.empty()) + int(!cm.empty()) + int(!dm.empty());
        ASSERT_LE(structured, 1) << frame;
        if (!data.empty()) {
            ASSERT_EQ(structured, 0) << frame;
        }
        readable += structured + int(!data.empty());
    }
    // Guards against a loop that passes because nothing was readable. About 10000 frames use
    // payload digits, and 2 of the 14 possible lengths are long enough, so some 1430 are valid and
    // more than 1000 of them must decode.
    EXPECT_GT(readable, 1000);
}

TEST(VaricodeTwins, ListedDifferencesSideBySide)
{
    // Report numbers: the application clamps to -30..31 plus 31, the core maps -31..31 to 33..95.
    bool aok = false, cok = false;
    EXPECT_EQ(Varicode::packNum("31", &aok), 62);
    EXPECT_EQ(core::pack_num("31", &cok), 95);
    // -31 is clamped to -30 and gives 1, with no sign to the caller that it changed. The core adds
    // 64 instead, so -31 gives 33.
    EXPECT_EQ(Varicode::packNum("-31", &aok), 1);
    EXPECT_EQ(core::pack_num("-31", &cok), 33);
    EXPECT_EQ(Varicode::packNum("32", &aok), 62);
    EXPECT_TRUE(aok);
    EXPECT_EQ(core::pack_num("32", &cok), 0);
    EXPECT_FALSE(cok);
    // The core's text-style twin follows the application except on trailing characters.
    EXPECT_EQ(core::detail::pack_num_qtstyle("-12", &cok), Varicode::packNum("-12", &aok));
    // The application reads no number at all and returns the code of zero, 0 + 31, with the flag
    // false. The core's variant takes the leading 5, giving 5 + 31 = 36 and true.
    EXPECT_EQ(Varicode::packNum("5x", &aok), 31);
    EXPECT_FALSE(aok);
    EXPECT_EQ(core::detail::pack_num_qtstyle("5x", &cok), 36);
    EXPECT_TRUE(cok);

    // Wider base-41 numbers: first and last group against consecutive groups.
    EXPECT_EQ(Varicode::unpack32bits("FCXSMH"), core::unpack32bits("FCXSMH"));
    // The application skips the three characters in the middle, while the core reads the first six
    // and ignores the tail.
    EXPECT_EQ(Varicode::unpack32bits("FCX000SMH"), 0x648CBB73u);
    EXPECT_EQ(core::unpack32bits("FCXSMH000"), 0x648CBB73u);
    // With three characters the first and last group are the same one, so 0x58E9 lands in both
    // halves. The core finds the text too short and gives 0.
    EXPECT_EQ(Varicode::unpack32bits("DM6"), (0x58E9u << 16) | 0x58E9u);
    EXPECT_EQ(core::unpack32bits("DM6"), 0u);
    EXPECT_EQ(Varicode::unpack5bits(""), 0xFF);
    EXPECT_THROW(core::unpack5bits(""), std::out_of_range);

    // Power above the table, escapes and white space.
    EXPECT_EQ(mwattsToDbm(2000000), 0);
    // Above the highest step the core stays at 60 dBm, where the application falls back to 0.
    EXPECT_EQ(core::detail::mwatts_to_dbm(2000000), 60);
    EXPECT_EQ(Varicode::escape(QString::fromLatin1("\xE9")), "\\U00e9");
    EXPECT_EQ(core::escape("\xC3\xA9"), "\\U00c3\\U00a9"); // per byte
    EXPECT_EQ(Varicode::rstrip(QString("AB") + QChar(0xA0)), "AB");
    // The core does not treat the byte 0xA0 as white space; the application strips the no-break
    // space.
    EXPECT_EQ(core::rstrip("AB\xA0"), "AB\xA0");

    // Unpacking of a frame with a character outside the payload digits.
    EXPECT_EQ(Varicode::unpack72bits("0000000000/0", nullptr), 16u);
    // One foreign character makes the core reject the whole frame, so the result is 0 and not a
    // partly decoded number.
    EXPECT_EQ(core::unpack72bits("0000000000/0", nullptr), 0u);

    // Callsigns: groups count as compound only in the application.
    EXPECT_TRUE(Varicode::isCompoundCallsign("@ALLCALL"));
    EXPECT_FALSE(core::is_compound_callsign("@ALLCALL"));
    EXPECT_TRUE(Varicode::isCompoundCallsign("@GROUPX"));
    EXPECT_TRUE(core::is_compound_callsign("@GROUPX"));
}
