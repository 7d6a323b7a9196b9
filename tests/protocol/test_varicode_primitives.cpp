/*
 * Pins the basic Varicode conversions to literal results: 72-bit frame text, CRCs and their
 * base-41 checksums, Huffman codes, bit lists, trimming, escaping and power units. Several
 * conversions are also fed back through their inverse. The tests share no state, but their numbers
 * are linked: the CRCs of "abc" return as checksum text and again as base-41 digits, so when those
 * fail together the CRC test is the one to read first.
 */
#include "Varicode.h"
#include "zelcore/protocol/crc.hpp"

#include <gtest/gtest.h>
#include <random>

namespace {
// strToBits is itself checked in BitLists, so a change to it also moves the expected values of the
// Huffman test.
QList<bool> bits(const char *s) { return Varicode::strToBits(QString::fromLatin1(s)); }
} // namespace

TEST(VaricodePrimitives, Pack72Examples)
{
    struct Case
    {
        quint64 value;
        quint8 rem;
        const char *text;
    };
    // Ten characters carry the upper 60 bits of the value. The eleventh holds its low four bits
    // followed by the top two of the remainder, and the twelfth holds the other six. Value 1
    // therefore shows as 1 << 2 = 4 in the eleventh place.
    const Case cases[] = {
        {0, 0, "000000000000"},
        {~0ull, 255, "++++++++++++"},
        {1, 0, "000000000040"},
        {0, 1, "000000000001"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Varicode::pack72bits(c.value, c.rem), QString::fromLatin1(c.text));
        // The preset differs from all four expected remainders, so a call that left it unwritten
        // would fail, even where 0 is expected.
        quint8 rem = 0xAA;
        EXPECT_EQ(Varicode::unpack72bits(QString::fromLatin1(c.text), &rem), c.value);
        EXPECT_EQ(rem, c.rem);
    }
}

TEST(VaricodePrimitives, Pack72RoundTripsRandomPayloads)
{
    std::mt19937_64 rng(72);
    for (int i = 0; i < 20000; ++i) {
        const quint64 v = rng();
        const quint8 r = quint8(rng());
        const QString text = Varicode::pack72bits(v, r);
        ASSERT_EQ(text.size(), 12);
        quint8 back = 0;
        ASSERT_EQ(Varicode::unpack72bits(text, &back), v);
        ASSERT_EQ(back, r);
    }
}

TEST(VaricodePrimitives, Unpack72ReadsOddCharactersAndIgnoresTail)
{
    quint8 rem = 9;
    // The result is what -1 shifted left by 58 gives: the top six bits set. In the next text, /
    // lies past the 64 digits, and an index of 64 to 66 shifted right by 2 gives 16.
    EXPECT_EQ(Varicode::unpack72bits("#00000000000", &rem), 0xFC00000000000000ull);
    EXPECT_EQ(rem, 0);
    EXPECT_EQ(Varicode::unpack72bits("0000000000/0", &rem), 16u);
    EXPECT_EQ(Varicode::unpack72bits("000000000040EXTRA", nullptr), 1u);
    // Too short a text gives 0 and remainder 0 instead of reading past its end.
    rem = 9;
    EXPECT_EQ(Varicode::unpack72bits("00000000004", &rem), 0u);
    EXPECT_EQ(rem, 0);
    EXPECT_EQ(Varicode::unpack72bits("", nullptr), 0u);
}

TEST(VaricodePrimitives, CrcCheckValues)
{
    // The array also holds the terminating zero byte; the length 9 keeps it out of the CRC.
    const char check[] = "123456789";
    EXPECT_EQ(zelcore::protocol::crc::kermit16(check, 9), 0x2189);
    EXPECT_EQ(zelcore::protocol::crc::bzip2_32(check, 9), 0xFC891918u);
    EXPECT_EQ(zelcore::protocol::crc::kermit16("abc", 3), 0x58E9);
    EXPECT_EQ(zelcore::protocol::crc::bzip2_32("abc", 3), 0x648CBB73u);
}

TEST(VaricodePrimitives, Checksums)
{
    EXPECT_EQ(Varicode::checksum16("abc"), "DM6");
    EXPECT_EQ(Varicode::checksum32("abc"), "FCXSMH");
    EXPECT_EQ(Varicode::checksum16(""), "000");
    EXPECT_EQ(Varicode::checksum32(""), "000000");
    EXPECT_TRUE(Varicode::checksum16Valid("DM6", "abc"));
    // The comparison is exact: lower case, a missing digit or a trailing space makes a checksum
    // invalid.
    EXPECT_FALSE(Varicode::checksum16Valid("dm6", "abc"));
    EXPECT_FALSE(Varicode::checksum16Valid("DM", "abc"));
    EXPECT_TRUE(Varicode::checksum32Valid("FCXSMH", "abc"));
    EXPECT_FALSE(Varicode::checksum32Valid("FCXSMH ", "abc"));

    // Latin-1 letters checksum over their Latin-1 byte on every platform.
    const QString latin = QString::fromUtf8("CAF\u00c9 \u00d1");
    // One byte per letter, six in all. In UTF-8 the two accented letters would take two bytes each
    // and the CRCs would differ.
    const QByteArray bytes("CAF\xC9 \xD1");
    EXPECT_EQ(Varicode::checksum16(latin),
              Varicode::pack16bits(zelcore::protocol::crc::kermit16(bytes.constData(), std::size_t(bytes.size()))));
    EXPECT_EQ(Varicode::checksum32(latin),
              Varicode::pack32bits(zelcore::protocol::crc::bzip2_32(bytes.constData(), std::size_t(bytes.size()))));
}

TEST(VaricodePrimitives, Base41Packings)
{
    // Digits run from high to low: 0x58E9 = 22761 = 13 * 1681 + 22 * 41 + 6, which reads D, M, 6.
    EXPECT_EQ(Varicode::pack16bits(0x58E9), "DM6");
    EXPECT_EQ(Varicode::unpack16bits("DM6"), 0x58E9);
    EXPECT_EQ(Varicode::pack16bits(65535), ".?H");
    EXPECT_EQ(Varicode::unpack16bits("???"), 0); // 68920 is out of range
    EXPECT_EQ(Varicode::unpack16bits("DM"), 0);  // too short
    // The two 16-bit halves are packed separately, high half first: 0x648C gives FCX and 0xBB73
    // gives SMH.
    EXPECT_EQ(Varicode::pack32bits(0x648CBB73u), "FCXSMH");
    EXPECT_EQ(Varicode::unpack32bits("FCXSMH"), 0x648CBB73u);
    EXPECT_EQ(Varicode::pack64bits(0x0123456789ABCDEFull).size(), 12);
    for (quint64 v : {0ull, 1ull, 0x0123456789ABCDEFull, ~0ull})
        EXPECT_EQ(Varicode::unpack64bits(Varicode::pack64bits(v)), v);
    // Packing wraps: 33 mod 32 and 42 mod 41 are both 1. Unpacking sets no five-bit limit, so Z
    // gives 35, and 0xFF marks a missing or unknown character.
    EXPECT_EQ(Varicode::pack5bits(33), "1");
    EXPECT_EQ(Varicode::pack6bits(42), "1");
    EXPECT_EQ(Varicode::unpack5bits("Z"), 35);
    EXPECT_EQ(Varicode::unpack6bits("a"), 0xFF);
    EXPECT_EQ(Varicode::unpack5bits(""), 0xFF);
}

TEST(VaricodePrimitives, Huffman)
{
    const auto huff = Varicode::defaultHuffTable();
    const auto enc = Varicode::huffEncode(huff, "E e");
    // The lower-case e has no code and is dropped without a placeholder, so three characters give
    // two pairs.
    ASSERT_EQ(enc.size(), 2);
    EXPECT_EQ(enc[0].first, 1);
    EXPECT_EQ(enc[0].second, bits("100"));
    EXPECT_EQ(enc[1].second, bits("01"));

    // The last bit completes no code word and is discarded.
    EXPECT_EQ(Varicode::huffDecode(huff, bits("1001")), "E");
    EXPECT_EQ(Varicode::huffDecode(huff, {}), "");

    const QString text = "HELLO WORLD 73 DE Q1ABC/P?!\"";
    QList<bool> all;
    for (const auto &p : Varicode::huffEncode(huff, text))
        all.append(p.second);
    EXPECT_EQ(Varicode::huffDecode(huff, all), text);
    EXPECT_EQ(Varicode::huffValidChars(huff).size(), 44);
    EXPECT_TRUE(Varicode::huffValidChars(huff).contains(" "));
}

TEST(VaricodePrimitives, BitLists)
{
    EXPECT_EQ(Varicode::intToBits(5, 8), bits("00000101"));
    EXPECT_TRUE(Varicode::intToBits(0, 0).isEmpty());
    // The width is a minimum, not a limit: 300 needs nine bits and keeps them all.
    EXPECT_EQ(Varicode::intToBits(300, 4), bits("100101100"));
    EXPECT_EQ(Varicode::intToBits(3, -2), bits("11"));
    // With more than 64 bits the earliest ones are shifted out at the top.
    EXPECT_EQ(Varicode::bitsToInt(QList<bool>(65, true)), ~0ull);
    EXPECT_EQ(Varicode::bitsToInt(QList<bool>{false}), 0u);
    EXPECT_EQ(Varicode::bitsToInt(QList<bool>{}), 0u);
    const QList<bool> b = bits("0110101");
    EXPECT_EQ(Varicode::bitsToInt(b.constBegin() + 1, 3), 6u);
    EXPECT_EQ(Varicode::bitsToInt(b.constBegin(), 0), 0u);
    EXPECT_EQ(Varicode::bitsToInt(b.constBegin(), -3), 0u);
    EXPECT_EQ(Varicode::bitsToStr(b), "0110101");
    EXPECT_EQ(Varicode::strToBits("1x1"), (QList<bool>{true, false, true}));
    // Only a byte equal to 1 becomes true here; the 2 gives false.
    char raw[] = {1, 0, 2, 1};
    EXPECT_EQ(Varicode::bytesToBits(raw, 4), (QList<bool>{true, false, false, true}));
    QList<QList<bool>> lists{{true}, {}, {false, true}};
    EXPECT_EQ(Varicode::bitsListToBits(lists), (QList<bool>{true, false, true}));
}

TEST(VaricodePrimitives, TextOperations)
{
    EXPECT_EQ(Varicode::rstrip(QString("AB ") + QChar(0x00A0)), "AB");
    EXPECT_EQ(Varicode::rstrip("   "), "");
    EXPECT_EQ(Varicode::rstrip("AB"), "AB");
    EXPECT_EQ(Varicode::lstrip(QString(QChar(0x2003)) + "\t AB "), "AB ");
    EXPECT_EQ(Varicode::lstrip(""), "");

    struct Snr
    {
        int v;
        const char *text;
    };
    for (const Snr &s : {Snr{5, "+05"}, Snr{0, "+00"}, Snr{-5, "-05"}, Snr{-9, "-09"}, Snr{-60, "-60"}, Snr{60, "+60"},
                         Snr{-61, ""}, Snr{61, ""}, Snr{-12, "-12"}})
        EXPECT_EQ(Varicode::formatSNR(s.v), QString::fromLatin1(s.text)) << s.v;

    EXPECT_EQ(Varicode::escape(QString::fromUtf8("caf\u00e9")), "caf\\U00e9");
    EXPECT_EQ(Varicode::escape(QString::fromUtf8("\U0001F600")), "\\Ud83d\\Ude00");
    EXPECT_EQ(Varicode::unescape("caf\\U00e9 U+00C9 u+0041x"), QString::fromUtf8("caf\u00e9 \u00c9 Ax"));
    // B is also a hexadecimal digit, so this holds only if unescape stops after four digits.
    EXPECT_EQ(Varicode::unescape(Varicode::escape(QString::fromUtf8("\u00c0B\u00d6"))),
              QString::fromUtf8("\u00c0B\u00d6"));
}

TEST(VaricodePrimitives, PowerConversions)
{
    EXPECT_EQ(dbmTomwatts(-3), 1);
    // 11 dBm is about 12.6 mW and gives the next step up, 20. In the other direction 3 mW likewise
    // goes up, to 7 dBm (5 mW).
    EXPECT_EQ(dbmTomwatts(11), 20);
    EXPECT_EQ(dbmTomwatts(37), 5000);
    EXPECT_EQ(dbmTomwatts(61), 1000000);
    EXPECT_EQ(mwattsToDbm(1), 0);
    EXPECT_EQ(mwattsToDbm(0), 0);
    EXPECT_EQ(mwattsToDbm(3), 7);
    EXPECT_EQ(mwattsToDbm(1000000), 60);
    EXPECT_EQ(mwattsToDbm(2000000), 0);
}
