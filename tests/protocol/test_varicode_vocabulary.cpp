/*
 * Checks the word lists, number ranges and patterns that messages are built from. It reads them
 * partly through the application's tables and partly through the constants of the shared core, so
 * a change on either side that shifts an agreed number shows up here. Sizes are pinned next to
 * sample entries, which means that adding a command, a group or a code word requires updating the
 * counts as well. The Huffman test goes further and proves properties of the table as a whole.
 */
#include "Varicode.h"
#include "VaricodeTables.h"
#include "zelcore/protocol/varicode_tables.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace T = VaricodeTables;
namespace shared = zelcore::protocol::varicode::tables;

TEST(VaricodeVocabulary, Constants)
{
    // This is 37 * 36 * 10 * 27 * 27 * 27, the number of ordinary callsigns. Named entries are
    // numbered above it, so raising it would collide with them.
    EXPECT_EQ(shared::nbasecall, 262177560u);
    EXPECT_EQ(shared::nbasegrid, 32400);
    EXPECT_EQ(shared::nusergrid, 32410);
    EXPECT_EQ(shared::nmaxgrid, 32767);
    // Three base-41 digits reach 68921 values, enough for 16 bits.
    EXPECT_EQ(T::alphabet.size(), 41);
    EXPECT_EQ(T::alphabet72.size(), 67);
    EXPECT_EQ(T::alphanumeric, QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ /@"));
}

TEST(VaricodeVocabulary, CqAndHeartbeatTexts)
{
    EXPECT_EQ(Varicode::cqString(0), "CQ CQ CQ");
    EXPECT_EQ(Varicode::cqString(7), "CQ");
    // Valid indexes are 0 to 7; one step outside on either side gives an empty text.
    EXPECT_EQ(Varicode::cqString(8), "");
    EXPECT_EQ(Varicode::cqString(-1), "");
    EXPECT_EQ(Varicode::hbString(3), "HB");
    EXPECT_EQ(Varicode::hbString(8), "");

    EXPECT_TRUE(Varicode::startsWithCQ("CQ DX FN20"));
    // This is a plain, case-sensitive prefix test, so no word boundary is needed after CQ.
    EXPECT_TRUE(Varicode::startsWithCQ("CQX"));
    EXPECT_FALSE(Varicode::startsWithCQ("cq dx fn20"));
    EXPECT_FALSE(Varicode::startsWithCQ(""));
    EXPECT_TRUE(Varicode::startsWithHB("HB FN20"));
    EXPECT_FALSE(Varicode::startsWithHB("HEARTBEAT"));
}

TEST(VaricodeVocabulary, DirectedCommands)
{
    const auto &dc = T::directedCmds();
    // 38 texts share the 32 numbers from 0 to 31, so going from text to number and back may return
    // a different spelling.
    EXPECT_EQ(dc.size(), 38);
    EXPECT_EQ(dc.value(" QUERY MSGS?"), 12);
    EXPECT_EQ(dc.value(" QUERY MSGS"), 12);
    EXPECT_EQ(dc.value("?"), 0);
    // Number to text takes the first key in key order.
    EXPECT_EQ(T::commandName(12), " QUERY MSGS");
    // A space sorts before a question mark, so " SNR?" wins over "?" for number 0.
    EXPECT_EQ(T::commandName(0), " SNR?");
    EXPECT_EQ(T::commandName(31), " ");
    EXPECT_EQ(T::commandName(32), "");
    // Every number 0..31 has a text.
    for (int n = 0; n <= 31; ++n)
        EXPECT_FALSE(T::commandName(n).isEmpty()) << n;

    // The default of -7 would show if 15 were missing, so a 0 proves that the entry exists and
    // holds 0.
    EXPECT_EQ(T::checksumCmds().value(15, -7), 0);
    EXPECT_EQ(Varicode::isCommandChecksumed(" GRID"), 0);
    EXPECT_TRUE(Varicode::isCommandAllowed(" SNR"));
    EXPECT_TRUE(Varicode::isSNRCommand(" SNR"));
    EXPECT_FALSE(Varicode::isCommandAutoreply(" SNR"));
    EXPECT_EQ(Varicode::isCommandChecksumed(" SNR"), 0);
    EXPECT_EQ(T::allowedCmds().size(), 33);
    EXPECT_EQ(T::autoreplyCmds().size(), 13);
    EXPECT_EQ(T::bufferedCmds().size(), 8);
}

TEST(VaricodeVocabulary, BaseCalls)
{
    const auto &bc = T::baseCalls();
    EXPECT_EQ(bc.size(), 54);
    EXPECT_EQ(bc.value("<....>"), 262177561u);
    EXPECT_EQ(bc.value("@ALLCALL"), 262177562u);
    // The last entry is nbasecall + 54 and <....> is nbasecall + 1, which matches the 54 entries.
    EXPECT_EQ(bc.value("@QRO"), 262177614u);
    for (auto it = bc.constBegin(); it != bc.constEnd(); ++it) {
        EXPECT_GT(it.value(), shared::nbasecall);
        EXPECT_LT(it.value(), 1u << 28);
    }
}

TEST(VaricodeVocabulary, HuffmanCodeIsPrefixFreeAndComplete)
{
    const auto huff = Varicode::defaultHuffTable();
    ASSERT_EQ(huff.size(), 44);
    double kraft = 0;
    QMap<int, int> lengths;
    for (auto it = huff.constBegin(); it != huff.constEnd(); ++it) {
        // Each code word of n bits takes up 1/2^n of all bit sequences. The shares add up to 1/4 +
        // 1/8 + 2/16 + 6/32 + 9/64 + 19/128 + 6/256 = 1, so no further word can be added without
        // breaking the prefix rule.
        kraft += std::ldexp(1.0, -int(it.value().size()));
        lengths[int(it.value().size())]++;
        // The inner loop starts from the beginning again, so every pair is tested in both
        // directions.
        for (auto jt = huff.constBegin(); jt != huff.constEnd(); ++jt)
            if (it != jt) {
                EXPECT_FALSE(jt.value().startsWith(it.value())) << it.key().toStdString() << jt.key().toStdString();
            }
    }
    // Exact comparison of doubles works because sums of these small powers of two are not rounded.
    EXPECT_EQ(kraft, 1.0);
    const QMap<int, int> expected{{2, 1}, {3, 1}, {4, 2}, {5, 6}, {6, 9}, {7, 19}, {8, 6}};
    EXPECT_EQ(lengths, expected);

    // Any 8 bits begin with exactly one code word.
    for (int v = 0; v < 256; ++v) {
        // No code word is longer than 8 bits, so padding to 8 digits covers every possible
        // beginning.
        const QString bits = QString::number(v, 2).rightJustified(8, '0');
        int n = 0;
        for (const auto &code : huff)
            n += bits.startsWith(code);
        EXPECT_EQ(n, 1) << bits.toStdString();
    }
    // "0000" begins no code word but begins those of R, Y, 3 and 5.
    QStringList prefixed;
    for (auto it = huff.constBegin(); it != huff.constEnd(); ++it) {
        EXPECT_FALSE(QString("0000").startsWith(it.value()));
        if (it.value().startsWith("0000"))
            prefixed << it.key();
    }
    EXPECT_EQ(prefixed, QStringList({"3", "5", "R", "Y"}));
}

TEST(VaricodeVocabulary, MessageExpressionsCompile)
{
    EXPECT_TRUE(T::directedRe().isValid()) << T::directedRe().errorString().toStdString();
    EXPECT_TRUE(T::heartbeatRe().isValid()) << T::heartbeatRe().errorString().toStdString();
    EXPECT_TRUE(T::compoundRe().isValid()) << T::compoundRe().errorString().toStdString();

    auto hb = T::heartbeatRe().match("@HB HEARTBEAT FN20");
    ASSERT_TRUE(hb.hasMatch());
    EXPECT_EQ(hb.captured("type"), "HEARTBEAT");
    EXPECT_EQ(hb.captured("grid"), "FN20");
    EXPECT_FALSE(T::heartbeatRe().match("HEARTBEAT SNR").hasMatch());

    auto d = T::directedRe().match("Q1ABC SNR -12");
    ASSERT_TRUE(d.hasMatch());
    EXPECT_EQ(d.captured("callsign"), "Q1ABC");
    // The leading space belongs to the captured command, as it does in the command table's key "
    // SNR"; trimming it would make the lookup miss.
    EXPECT_EQ(d.captured("cmd"), " SNR");
    EXPECT_EQ(d.captured("num"), " -12");

    auto c = T::compoundRe().match("`VE3/Q1ABC FN20");
    ASSERT_TRUE(c.hasMatch());
    EXPECT_EQ(c.captured("callsign"), "VE3/Q1ABC");
    // Here the grid keeps its leading space, unlike the one captured by the heartbeat pattern,
    // while the backtick stays out of the callsign.
    EXPECT_EQ(c.captured("grid"), " FN20");
}
