// LEXPAK word compression, application codec, compared with the decoder-core twin where the
// two share the on-air format.
#include "LEXPAK.h"
#include "Varicode.h"
#include "zelcore/protocol/lexpak.hpp"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <tuple>
#include <vector>

namespace core = zelcore::protocol::lexpak;

namespace {

// Characters other than '0' and '1' are skipped, so expected codes can be grouped with blanks:
// "0111 00000" is nine bits.
QList<bool> bits(char const *text)
{
    QList<bool> out;
    for (char const *p = text; *p; ++p)
        if (*p == '0' || *p == '1')
            out.append(*p == '1');
    return out;
}

std::vector<bool> toStd(QList<bool> const &b) { return std::vector<bool>(b.begin(), b.end()); }

// Latin-1 gives one QChar per byte, so lengths in the table and in QString agree.
QString word(unsigned i) { return QString::fromLatin1(LEXPAK::map[i].text, LEXPAK::map[i].length); }

// A word missing from the dictionary fails the test, but the caller still goes on with whatever
// index exists() left.
unsigned indexOf(QString const &w)
{
    unsigned i = 0;
    EXPECT_TRUE(LEXPAK::exists(w, &i)) << w.toStdString();
    return i;
}

// Concatenates the first count code words, as if sending had stopped there; count must not exceed
// pairs.size().
QList<bool> join(LEXPAK::Compressed const &pairs, qsizetype count)
{
    QList<bool> out;
    for (qsizetype k = 0; k < count; ++k)
        out += pairs[k].first;
    return out;
}

// What the expansion of a text's code words gives: the text with the characters that no word
// covers left out and every character beyond Latin-1 read as "?".
QString sendable(QString const &text)
{
    QString out;
    for (QChar c : text) {
        // This test must come before the cast, which keeps only the low byte: U+20AC would
        // otherwise be looked up as 0xAC.
        if (c.unicode() > 0xFF)
            out += QLatin1Char('?');
        else if (core::detail::in_charset(static_cast<unsigned char>(c.unicode())))
            out += c;
    }
    return out;
}

// Checks that a message may be cut after any code word: the words so far must expand to exactly
// the characters their counts claim. For "E T" the counts are 2 and 1, so the first word alone
// must give "E ".
void expectTruePrefixes(QString const &text)
{
    LEXPAK::Compressed const pairs = LEXPAK::compress(text);
    qsizetype sum = 0;
    for (qsizetype k = 0; k < pairs.size(); ++k) {
        sum += pairs[k].second;
        // left() returns the whole text when asked for too much, so a count that is too high would
        // go unnoticed without this check.
        ASSERT_LE(sum, text.size());
        ASSERT_EQ(LEXPAK::decompress(join(pairs, k + 1)), sendable(text.left(sum)))
            << "after code word " << k << " of \"" << text.toStdString() << "\"";
    }
    // The counts cover the whole text, dropped characters included. If nothing can be sent there
    // is no code word to carry a count, and the sum stays 0.
    EXPECT_EQ(sum, sendable(text).isEmpty() ? 0 : text.size()) << text.toStdString();
}

} // namespace

// First in this file, so that the threads also race for the first-use construction of the
// tables, and all of them insert into the lookup cache at the same time.
TEST(Lexpak, ConcurrentLookupsAndCompressionAgree)
{
    std::vector<QString> messages;
    for (int m = 0; m < 64; ++m) {
        QString text;
        // The multipliers scatter the words over the table without a random generator. The tail
        // added below differs per message, for example "Q2ABC ZORK12X" for m = 12.
        for (int w = 0; w < 12; ++w)
            text += word((m * 7919u + w * 104729u) % core::LEXPAK_SIZE) + QLatin1Char(' ');
        messages.push_back(text + QStringLiteral("Q%1ABC ZORK%2X").arg(m % 10).arg(m));
    }
    // Threads only count mismatches; the single assertion runs after all of them have been joined.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop changes it while threads run. The objects
        // captured by reference outlive the threads thanks to the join below.
        threads.emplace_back([&, t] {
            std::mt19937 rng(t);
            for (int n = 0; n < 300; ++n) {
                QString const &text = messages[rng() % messages.size()];
                LEXPAK::Compressed const pairs = LEXPAK::compress(text);
                if (LEXPAK::decompress(join(pairs, pairs.size())) != text)
                    ++failures;
                unsigned const i = rng() % core::LEXPAK_SIZE;
                unsigned got = 0;
                // Finding the word is not enough: a mixed-up cache entry would show as a wrong
                // index.
                if (!LEXPAK::exists(word(i), &got) || got != i)
                    ++failures;
            }
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(Lexpak, TablesAreConsistent)
{
    ASSERT_EQ(LEXPAK::map.size(), 262144u);
    ASSERT_EQ(LEXPAK::list.size(), 262144u);
    ASSERT_EQ(LEXPAK::prefix.size(), 103u);
    EXPECT_EQ(LEXPAK::map.data(), core::LEXPAK_MAP.data()); // one copy serves both twins
    // Code words carry only an index, so an entry's position in map must equal its index field.
    for (unsigned i = 0; i < LEXPAK::map.size(); ++i)
        ASSERT_EQ(LEXPAK::map[i].index, i);

    std::size_t total = 0;
    // In a prefix entry the fields have another meaning: text is the first character, index the
    // position of the group's first word in list, and length the number of words in the group.
    for (LEXPAK::Entry const &group : LEXPAK::prefix) {
        ASSERT_EQ(std::strlen(group.text), 1u);
        unsigned char const c = static_cast<unsigned char>(group.text[0]);
        total += group.length;
        for (std::uint32_t p = group.index; p < group.index + group.length; ++p) {
            LEXPAK::Entry const &e = LEXPAK::list[p];
            ASSERT_EQ(static_cast<unsigned char>(e.text[0]), c);
            if (p > group.index) {
                // With this order a scan down the group meets the longest matching word first and
                // ends at the single character. std::string compares bytes as unsigned, which
                // matters for characters above 127.
                LEXPAK::Entry const &before = LEXPAK::list[p - 1];
                // Descending byte order: a word stands before its prefixes.
                ASSERT_GT(std::string(before.text), std::string(e.text)) << p;
            }
        }
        // The group's last word is the one-character word.
        EXPECT_EQ(LEXPAK::list[group.index + group.length - 1].length, 1u);
    }
    EXPECT_EQ(total, 262144u);
}

TEST(Lexpak, EveryWordRoundTripsLikeTheCore)
{
    // Streams of 1024 code words, every other one with its separator flag.
    for (unsigned first = 0; first < core::LEXPAK_SIZE; first += 1024) {
        QList<bool> stream;
        QString expected;
        for (unsigned i = first; i < first + 1024; ++i) {
            bool const flag = i % 2;
            QList<bool> const code = LEXPAK::codeword(i, flag, 4, 7, 9);
            // The two bit containers differ in type, hence std::equal; its four-iterator form also
            // fails when the lengths differ.
            std::vector<bool> const twin = core::detail::build_code(i, flag);
            ASSERT_TRUE(std::equal(code.begin(), code.end(), twin.begin(), twin.end())) << i;
            // Code words are joined without any marker between them, so the expansion also proves
            // that each one shows where it ends.
            stream += code;
            expected += word(i);
            if (flag)
                expected += QLatin1Char(' ');
            bool found = false;
            // Words that are prefixes of longer ones must still find themselves, not a neighbour
            // in the sorted list.
            ASSERT_EQ(LEXPAK::lookup(LEXPAK::map[i].text, &found), i);
            ASSERT_TRUE(found);
        }
        ASSERT_EQ(LEXPAK::decompress(stream), expected) << "words from " << first;
    }
    // The cached text form, for a sample.
    for (unsigned i = 0; i < core::LEXPAK_SIZE; i += 97)
        ASSERT_EQ(indexOf(word(i)), i);
}

// With width 4, s 7 and c 9, a four-bit group below 7 ends the code and is followed by the flag
// bit; groups from 7 to 15 continue it. For 69 with the flag, 1111 is 15 - 7 = 8, then 0110 is 6,
// and 7 + 8 * 7 + 6 = 69. Index 70 is therefore the first to need two continuing groups, and 637 =
// 7 + 63 + 567 the first to need three. A zero s or c gives an empty code.
TEST(Lexpak, CodewordWithOtherParameters)
{
    struct Case
    {
        unsigned index;
        bool flag;
        unsigned width, s, c;
        char const *expected;
    };
    for (Case const &c : std::vector<Case>{
             {0, false, 4, 7, 9, "00000"},
             {6, true, 4, 7, 9, "01101"},
             {7, false, 4, 7, 9, "0111 00000"},
             {69, true, 4, 7, 9, "1111 01101"},
             {70, false, 4, 7, 9, "0111 0111 00000"},
             {637, false, 4, 7, 9, "0111 0111 0111 00000"},
             {262143, true, 4, 7, 9, "1011 1100 1001 1000 1111 00001"},
             {5, false, 2, 3, 2, "11 100"},
             {2, true, 2, 3, 2, "101"},
             {0, false, 4, 0, 9, ""},
             {0, false, 4, 7, 0, ""},
         })
        EXPECT_EQ(LEXPAK::codeword(c.index, c.flag, c.width, c.s, c.c), bits(c.expected)) << c.index;
}

// One blank after a word is folded into that word's flag and counted with it, so "E T" gives
// counts 2 and 1. A further blank, or one at the start of the text, becomes a code word of its
// own.
TEST(Lexpak, CompressEdgeCases)
{
    using Piece = std::tuple<QString, bool, unsigned>; // word, flag, count
    struct Case
    {
        QString text;
        std::vector<Piece> expected;
    };
    QString const sp = QStringLiteral(" ");
    std::vector<Case> const cases = {
        {QString(), {}},
        {QStringLiteral("E T"), {{"E", true, 2}, {"T", false, 1}}},
        {QStringLiteral("E  T"), {{"E", true, 2}, {sp, false, 1}, {"T", false, 1}}},
        {sp, {{sp, false, 1}}},
        {QStringLiteral(" E"), {{sp, false, 1}, {"E", false, 1}}},
        {QStringLiteral("E "), {{"E", true, 2}}},
        {QStringLiteral("HELLO WORLD"), {{"HELLO", true, 6}, {"WORLD", false, 5}}},
        {QStringLiteral("@ALLCALL 73"), {{"@ALLCALL", true, 9}, {"73", false, 2}}},
        // Characters that no word covers are dropped and counted with the next code word, or
        // with the last one at the end of the text.
        {QStringLiteral("\tE"), {{"E", false, 2}}},
        {QStringLiteral("E\t"), {{"E", false, 2}}},
        {QStringLiteral("hello WORLD"), {{sp, false, 6}, {"WORLD", false, 5}}},
        {QStringLiteral("HELLO \t WORLD"), {{"HELLO", true, 6}, {sp, false, 2}, {"WORLD", false, 5}}},
        {QStringLiteral("HEL\u00e9LO"), {{"HELLO", false, 6}}},
        {QStringLiteral("\u00e9\u00e9"), {}},
        // A character beyond Latin-1 is sent as "?".
        {QStringLiteral("HI\u20ac"), {{"HI", false, 2}, {"?", false, 1}}},
    };
    for (Case const &c : cases) {
        LEXPAK::Compressed const pairs = LEXPAK::compress(c.text);
        // Fatal, because the loop below indexes pairs by the expected size.
        ASSERT_EQ(pairs.size(), static_cast<qsizetype>(c.expected.size())) << c.text.toStdString();
        for (std::size_t k = 0; k < c.expected.size(); ++k) {
            auto const &[w, flag, count] = c.expected[k];
            // Expected words are looked up by text, so the table above does not depend on
            // dictionary positions.
            EXPECT_EQ(pairs[k].first, LEXPAK::codeword(indexOf(w), flag, 4, 7, 9)) << c.text.toStdString() << " " << k;
            EXPECT_EQ(pairs[k].second, count) << c.text.toStdString() << " " << k;
        }
        expectTruePrefixes(c.text);
    }
    EXPECT_EQ(LEXPAK::compress(QStringLiteral("HELLO\u20ac W")), LEXPAK::compress(QStringLiteral("HELLO? W")));
    QString const longWord = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZA");
    // Only a lower bound is checked, since the exact split depends on which words the dictionary
    // holds.
    EXPECT_GE(LEXPAK::compress(longWord).size(), 2);
    expectTruePrefixes(longWord);
}

TEST(Lexpak, LongTextWithoutBlanksCompressesLikeTheCore)
{
    // 14 characters repeated 300 times make 4200 without a blank, so no separator ever limits the
    // text left to match.
    QString const text = QStringLiteral("QRZOOBLAXHELLO").repeated(300);
    LEXPAK::Compressed const app = LEXPAK::compress(text);
    core::CompressedText const twin = core::compress(text.toStdString());
    ASSERT_EQ(app.size(), static_cast<qsizetype>(twin.size()));
    for (std::size_t k = 0; k < twin.size(); ++k) {
        ASSERT_EQ(toStd(app[k].first), twin[k].first);
        ASSERT_EQ(app[k].second, twin[k].second);
    }
    EXPECT_EQ(LEXPAK::decompress(join(app, app.size())), text);
}

TEST(Lexpak, DecompressMalformedBitsDiffersFromTheCoreWhereIntended)
{
    // The five bits are a four-bit index and the flag: e is index 0, the word "E", and t is index
    // 1, the word "T", both without a separator.
    std::string const e = "00000";
    std::string const t = "00010";
    // build_code also accepts indices beyond the table, which codeword streams made from real
    // words would not contain.
    auto codeOf = [](unsigned i) {
        std::string s;
        for (bool b : core::detail::build_code(i, false))
            s += b ? '1' : '0';
        return s;
    };
    struct Case
    {
        std::string bits;
        QString app;
        std::string core;
    };
    // On a broken code the application keeps the text decoded so far, while the core discards
    // everything when a continuing group has no end or the run grows too long. Both accept a final
    // word whose flag bit is missing, ignore a short rest such as "01", and stop at an index
    // beyond the table: the T after index 262144 is not read.
    std::vector<Case> const cases = {
        {"", "", ""},
        {"000", "", ""},
        {"0000", "E", "E"},
        {"00001", "E ", "E "},
        {e + "01", "E", "E"},
        {"00001 0111", "E ", ""},
        {e + "0111 0111", "E", ""},
        {e + codeOf(262144) + t, "E", "E"},
        {e + codeOf(465009), "E", "E"},
        {e + "0111 0111 0111 0111 0111 0111 0111 0111 00000", "E", ""},
        {e + "1111 1111 1111 1111 1111 1111 00000", "E", ""},
        {"0000 1" + t, "E T", "E T"},
    };
    for (Case const &c : cases) {
        QList<bool> const b = bits(c.bits.c_str());
        EXPECT_EQ(LEXPAK::decompress(b), c.app) << c.bits;
        EXPECT_EQ(core::decompress(toStd(b)), c.core) << c.bits;
    }
}

TEST(Lexpak, LookupAndExists)
{
    // found starts with the opposite value, so a lookup that forgets to write it fails.
    bool found = true;
    EXPECT_EQ(LEXPAK::lookup(QString(), &found), 0u);
    EXPECT_FALSE(found);
    found = true;
    EXPECT_EQ(LEXPAK::lookup(static_cast<char const *>(nullptr), &found), 0u);
    EXPECT_FALSE(found);

    unsigned const hello = indexOf(QStringLiteral("HELLO"));
    // Even when exists() returns false it stores the index of the longest word that begins the
    // text, here HELLO; 99 shows that the value was written.
    unsigned idx = 99;
    EXPECT_FALSE(LEXPAK::exists(QStringLiteral("HELLOQXZ"), &idx));
    EXPECT_EQ(idx, hello);
    // Served from the cache the second time, with the same answer.
    EXPECT_FALSE(LEXPAK::exists(QStringLiteral("HELLOQXZ"), &idx));
    EXPECT_EQ(idx, hello);
    idx = 99;
    EXPECT_FALSE(LEXPAK::exists(QStringLiteral("\tHELLO"), &idx));
    // Index 0 is also the valid word "E", so only the return value tells a miss from a match.
    EXPECT_EQ(idx, 0u);
    EXPECT_FALSE(LEXPAK::exists(QStringLiteral("hello"), &idx));
    EXPECT_EQ(idx, 0u);
    // lookup() reports found for a prefix match, whereas exists() requires the whole text to be
    // one word.
    EXPECT_EQ(LEXPAK::lookup("HELLOQXZ", &found), hello);
    EXPECT_TRUE(found);
    EXPECT_FALSE(LEXPAK::exists(QStringLiteral("HELLO\u20ac")));
    EXPECT_EQ(LEXPAK::lookup(QStringLiteral("\u20ac")), indexOf(QStringLiteral("?")));
}

TEST(Lexpak, ExtendedChars)
{
    QString expected;
    for (int c = 0x21; c <= 0x26; ++c)
        expected += QChar(c);
    for (int c = 0x28; c <= 0x2C; ++c)
        expected += QChar(c);
    // The pieces follow the order of the expected string, in which the digit 0 and the blank stand
    // among punctuation.
    expected += QStringLiteral("/0;>?\\\n\x1a[ ]^_`{|}~\u00a1");
    for (int c = 0xBF; c <= 0xD6; ++c)
        expected += QChar(c);
    for (int c = 0xD8; c <= 0xDE; ++c)
        expected += QChar(c);
    ASSERT_EQ(expected.size(), 61);
    EXPECT_EQ(Varicode::extendedChars(), expected);
    // The second call must return the same 61 characters, not a list that has grown.
    EXPECT_EQ(Varicode::extendedChars(), expected);
    EXPECT_TRUE(Varicode::extendedChars().contains(QChar(0xC0)));
    EXPECT_FALSE(Varicode::extendedChars().contains(QChar(0xD7)));
    EXPECT_FALSE(Varicode::extendedChars().contains(QChar(0x7F)));
    EXPECT_FALSE(Varicode::extendedChars().contains(QLatin1Char('@')));
}

TEST(Lexpak, TwinsCompressAlikeAndKeepTruePrefixes)
{
    std::mt19937 rng(7);
    // The literal is split before "abc" because those letters are hex digits and would be read as
    // part of the \xff escape.
    char const pool[] = "E TAOINS  HELLO\t@<>-.:'0123456789\n\x1a\xc0\xd7\xff"
                        "abc";
    for (int n = 0; n < 3000; ++n) {
        QByteArray bytes;
        std::size_t const len = rng() % 40;
        // One byte in four is arbitrary and the rest come from the pool; sizeof minus 1 leaves out
        // its terminating nul.
        for (std::size_t i = 0; i < len; ++i)
            bytes += (rng() % 4 == 0) ? static_cast<char>(rng() % 256) : pool[rng() % (sizeof pool - 1)];
        // Latin-1 keeps one character per byte, so the character counts of both twins can be
        // compared directly.
        QString const text = QString::fromLatin1(bytes);
        LEXPAK::Compressed const app = LEXPAK::compress(text);
        core::CompressedText const twin = core::compress(bytes.toStdString());
        ASSERT_EQ(app.size(), static_cast<qsizetype>(twin.size()));
        for (std::size_t k = 0; k < twin.size(); ++k) {
            ASSERT_EQ(toStd(app[k].first), twin[k].first);
            ASSERT_EQ(app[k].second, twin[k].second);
        }
        expectTruePrefixes(text);
        // An ASSERT inside expectTruePrefixes leaves only that helper, so the test has to stop
        // itself here.
        if (HasFatalFailure())
            return;
    }
    expectTruePrefixes(QStringLiteral("Gr\u00fc\u00dfe \U0001F600 AUS K\u00d6LN \u20ac5"));
}

TEST(Lexpak, RandomBitsExpandAlikeUnlessTheCoreDiscards)
{
    std::mt19937 rng(4321);
    for (int n = 0; n < 20000; ++n) {
        QList<bool> b;
        std::size_t const len = rng() % 160;
        for (std::size_t i = 0; i < len; ++i)
            b.append(rng() & 1u);
        QString const app = LEXPAK::decompress(b);
        std::string const twin = core::decompress(toStd(b));
        // An empty result may mean that the core discarded text the application keeps, so the two
        // are compared only when the core returns something.
        if (!twin.empty()) {
            ASSERT_EQ(app, QString::fromLatin1(twin.data(), static_cast<qsizetype>(twin.size())));
        }
        // This holds for any input, including bits on which the two decoders differ.
        for (QChar c : app)
            ASSERT_TRUE(core::detail::in_charset(static_cast<unsigned char>(c.unicode())) && c.unicode() <= 0xFF);
    }
}
