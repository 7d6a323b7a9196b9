// LEXPAK word compression, decoder-core twin, and the built-in dictionary.
#include "zelcore/protocol/lexpak.hpp"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace lx = zelcore::protocol::lexpak;

namespace {

std::vector<bool> bits(std::string const &text)
{
    std::vector<bool> out;
    for (char c : text)
        if (c == '0' || c == '1')
            out.push_back(c == '1');
    return out;
}

std::string str(std::vector<bool> const &b)
{
    std::string s;
    for (bool v : b)
        s += v ? '1' : '0';
    return s;
}

std::string word(unsigned i) { return std::string(lx::LEXPAK_MAP[i].text, lx::LEXPAK_MAP[i].length); }

unsigned indexOf(std::string const &w)
{
    unsigned i = 0;
    EXPECT_TRUE(lx::exists(w, &i)) << w;
    return i;
}

std::vector<bool> join(lx::CompressedText const &pairs, std::size_t count)
{
    std::vector<bool> out;
    for (std::size_t k = 0; k < count; ++k)
        out.insert(out.end(), pairs[k].first.begin(), pairs[k].first.end());
    return out;
}

std::string keptBytes(std::string const &text)
{
    std::string out;
    for (char c : text)
        if (lx::detail::in_charset(static_cast<unsigned char>(c)))
            out += c;
    return out;
}

// Checks what the data-frame packer relies on: after every code word, the counts so far cover a
// prefix of the text whose coverable bytes are exactly what the code words so far expand to.
void expectTruePrefixes(std::string const &text)
{
    lx::CompressedText const pairs = lx::compress(text);
    std::size_t sum = 0;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        sum += pairs[k].second;
        ASSERT_LE(sum, text.size());
        ASSERT_EQ(lx::decompress(join(pairs, k + 1)), keptBytes(text.substr(0, sum)))
            << "after code word " << k << " of \"" << text << "\"";
    }
    EXPECT_EQ(sum, keptBytes(text).empty() ? 0 : text.size()) << text;
}

} // namespace

// First in this file so that the threads race for the first-use construction of the tables.
TEST(LexpakCore, ConcurrentUseIsConsistent)
{
    std::string const message = "CQ CQ DE Q1ABC Q1ABC FN20  HELLO WORLD 73 QRZOOBLAX";
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 rng(t);
            for (int n = 0; n < 400; ++n) {
                unsigned const i = rng() % lx::LEXPAK_SIZE;
                bool found = false;
                if (lx::lookup(std::string(lx::LEXPAK_MAP[i].text), &found) != i || !found)
                    ++failures;
                auto const pairs = lx::compress(message);
                if (lx::decompress(join(pairs, pairs.size())) != message)
                    ++failures;
            }
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(LexpakCore, DictionaryHasTheRequiredShape)
{
    ASSERT_EQ(lx::LEXPAK_MAP.size(), 262144u);
    std::set<std::string> words;
    std::set<unsigned char> singles, starters;
    std::size_t longest = 0;
    for (unsigned i = 0; i < lx::LEXPAK_SIZE; ++i) {
        lx::Entry const &e = lx::LEXPAK_MAP[i];
        ASSERT_EQ(e.index, i);
        ASSERT_EQ(std::strlen(e.text), e.length) << i;
        ASSERT_GE(e.length, 1u);
        ASSERT_LE(e.length, 26u);
        std::string const w = word(i);
        for (unsigned char c : w) {
            ASSERT_TRUE(lx::detail::in_charset(c)) << i;
            if (w.size() > 1) {
                ASSERT_TRUE(c != ' ' && c != '\n' && c != 0x1A) << i;
            }
        }
        if (i < 70) {
            ASSERT_EQ(e.length, 1u) << i;
        }
        if (e.length == 1)
            singles.insert(w[0]);
        else
            starters.insert(w[0]);
        longest = std::max<std::size_t>(longest, e.length);
        words.insert(w);
    }
    EXPECT_EQ(words.size(), 262144u);
    EXPECT_EQ(singles.size(), 103u);
    EXPECT_EQ(std::string(starters.begin(), starters.end()), "'-.123456789:<=@ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(lx::detail::max_word_length(), longest);
    EXPECT_EQ(lx::LEXPAK_MAP[0].text, std::string("E"));
    EXPECT_LT(indexOf(" "), 70u);
    EXPECT_LT(indexOf("@ALLCALL"), 1000u);
    EXPECT_LT(indexOf("73"), 637u);
}

TEST(LexpakCore, EveryWordRoundTripsAndIsFound)
{
    // Streams of 1024 code words, every other one with its separator flag.
    std::size_t previousBits = 0;
    for (unsigned first = 0; first < lx::LEXPAK_SIZE; first += 1024) {
        std::vector<bool> stream;
        std::string expected;
        for (unsigned i = first; i < first + 1024; ++i) {
            bool const flag = i % 2;
            std::vector<bool> const code = lx::codeword(i, flag, 4, 7, 9);
            ASSERT_GE(code.size(), previousBits) << i;
            previousBits = code.size();
            stream.insert(stream.end(), code.begin(), code.end());
            expected += word(i);
            if (flag)
                expected += ' ';
            unsigned idx = 0;
            ASSERT_TRUE(lx::exists(lx::LEXPAK_MAP[i].text, &idx)) << i;
            ASSERT_EQ(idx, i);
        }
        ASSERT_EQ(lx::decompress(stream), expected) << "words from " << first;
    }
    EXPECT_EQ(previousBits, 25u);
}

TEST(LexpakCore, CodeWordsMatchTheDenseCode)
{
    struct Case
    {
        unsigned index;
        bool flag;
        char const *expected;
    };
    for (Case const &c : std::vector<Case>{
             {0, false, "00000"},
             {6, true, "01101"},
             {7, false, "0111 00000"},
             {69, true, "1111 01101"},
             {70, false, "0111 0111 00000"},
             {636, false, "1111 1111 01100"},
             {637, false, "0111 0111 0111 00000"},
             {5740, false, "0111 0111 0111 0111 00000"},
             {51667, false, "0111 0111 0111 0111 0111 00000"},
             {262143, true, "1011 1100 1001 1000 1111 00001"},
         }) {
        EXPECT_EQ(str(lx::detail::build_code(c.index, c.flag)), str(bits(c.expected))) << c.index;
        // Width and digit counts are ignored by the core.
        EXPECT_EQ(lx::codeword(c.index, c.flag, 8, 3, 5), lx::detail::build_code(c.index, c.flag));
    }
}

TEST(LexpakCore, CompressCountsEdgeCases)
{
    using Piece = std::tuple<std::string, bool, unsigned>; // word, flag, count
    struct Case
    {
        std::string text;
        std::vector<Piece> expected;
    };
    std::vector<Case> const cases = {
        {"", {}},
        {"E T", {{"E", true, 2}, {"T", false, 1}}},
        {"E  T", {{"E", true, 2}, {" ", false, 1}, {"T", false, 1}}},
        {" ", {{" ", false, 1}}},
        {" E", {{" ", false, 1}, {"E", false, 1}}},
        {"E ", {{"E", true, 2}}},
        {"E   ", {{"E", true, 2}, {" ", false, 1}, {" ", false, 1}}},
        {"HELLO WORLD", {{"HELLO", true, 6}, {"WORLD", false, 5}}},
        // Bytes outside the character set are dropped and counted with the next code word, or
        // with the last one at the end of the text.
        {"\tE", {{"E", false, 2}}},
        {"E\t", {{"E", false, 2}}},
        {"HELLO\t WORLD", {{"HELLO", true, 7}, {"WORLD", false, 5}}},
        {"HELLO \t WORLD", {{"HELLO", true, 6}, {" ", false, 2}, {"WORLD", false, 5}}},
        {"HEL\x7FLO", {{"HELLO", false, 6}}},
        {"\t\x7F", {}},
        {"hello", {}},
    };
    for (Case const &c : cases) {
        lx::CompressedText const pairs = lx::compress(c.text);
        ASSERT_EQ(pairs.size(), c.expected.size()) << c.text;
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            auto const &[w, flag, count] = c.expected[k];
            EXPECT_EQ(pairs[k].first, lx::detail::build_code(indexOf(w), flag)) << c.text << " piece " << k;
            EXPECT_EQ(pairs[k].second, count) << c.text << " piece " << k;
        }
        expectTruePrefixes(c.text);
    }
}

TEST(LexpakCore, LongAndUnknownWordsAreCoveredPiecewise)
{
    std::string const longWord = "ABCDEFGHIJKLMNOPQRSTUVWXYZA";
    auto const pairs = lx::compress(longWord);
    EXPECT_GE(pairs.size(), 2u);
    expectTruePrefixes(longWord);
    expectTruePrefixes("QRZOOBLAX ZORKTASTIC DE Q1ABC/P");

    // A word that is not in the dictionary is covered by its longest dictionary prefix first.
    std::string const text = "HELLOQXZ";
    unsigned const hello = indexOf("HELLO");
    EXPECT_EQ(lx::compress(text).front().first, lx::detail::build_code(hello, false));
    EXPECT_EQ(lx::compress(text).front().second, 5u);
}

TEST(LexpakCore, LookupAndExists)
{
    bool found = true;
    EXPECT_EQ(lx::lookup(std::string(), &found), 0u);
    EXPECT_FALSE(found);
    found = true;
    EXPECT_EQ(lx::lookup(static_cast<char const *>(nullptr), &found), 0u);
    EXPECT_FALSE(found);
    EXPECT_EQ(lx::lookup("", nullptr), 0u);

    unsigned const hello = indexOf("HELLO");
    unsigned idx = 99;
    EXPECT_TRUE(lx::exists("HELLO", &idx));
    EXPECT_EQ(idx, hello);
    EXPECT_FALSE(lx::exists("HELLOQXZ", &idx));
    EXPECT_EQ(idx, hello);
    EXPECT_EQ(lx::lookup("HELLOQXZ", &found), hello);
    EXPECT_TRUE(found);
    idx = 99;
    EXPECT_FALSE(lx::exists("HELLO", &idx));
    EXPECT_EQ(idx, 0u);
    EXPECT_FALSE(lx::exists("hello", &idx));
    EXPECT_EQ(idx, 0u);
    // The string form stops at a NUL byte, which no word contains.
    EXPECT_EQ(lx::lookup(std::string("HELLO\0X", 7), &found), hello);
    EXPECT_FALSE(lx::exists(std::string("HELLO\0X", 7), nullptr));
    EXPECT_TRUE(lx::exists(" ", nullptr));
    EXPECT_FALSE(lx::exists("  ", nullptr));
}

TEST(LexpakCore, DecompressMalformedBits)
{
    std::string const e = "00000"; // index 0, "E"
    std::string const t = "00010"; // index 1, "T"
    std::string const tooBig = str(lx::detail::build_code(262144, false));
    std::string const last = str(lx::detail::build_code(465009, false));
    ASSERT_EQ(tooBig.size(), 25u);
    struct Case
    {
        std::string bits;
        std::string expected;
    };
    std::vector<Case> const cases = {
        {"", ""},
        {"000", ""},
        {"0000", "E"}, // a stopper in the last 4 bits, without its flag bit
        {"00001", "E "},
        {e + "01", "E"},       // bits left over that make no digit
        {"00001 0111", ""},    // a lone continuer after a complete code word
        {e + "0111 0111", ""}, // the digits end before a stopper
        {e + tooBig + t, "E"}, // an index beyond the dictionary ends the walk
        {e + last, "E"},
        {e + e + t + e, "EETE"},
        {e + "0111 0111 0111 0111 0111 0111 0111 0111 00000", ""}, // eight continuers
        {e + "1111 1111 1111 1111 1111 1111 00000", ""},           // running value too large
        {"1111 01101" + t, word(69) + " T"},
    };
    for (Case const &c : cases)
        EXPECT_EQ(lx::decompress(bits(c.bits)), c.expected) << c.bits;
}

TEST(LexpakCore, RandomBitsNeverBreakTheExpander)
{
    std::mt19937 rng(1234);
    for (int n = 0; n < 20000; ++n) {
        std::vector<bool> b(rng() % 160);
        for (std::size_t i = 0; i < b.size(); ++i)
            b[i] = rng() & 1u;
        std::string const out = lx::decompress(b);
        for (unsigned char c : out)
            ASSERT_TRUE(lx::detail::in_charset(c));
        ASSERT_LE(out.size(), b.size() / 4 * 27);
    }
}

TEST(LexpakCore, RandomTextsKeepTruePrefixCounts)
{
    std::mt19937 rng(99);
    std::string const pool = "E TAOINS  HELLO\t\x7F"
                             "abc@<>-.:'0123456789\n\x1A\xC0\xD7\xFF";
    for (int n = 0; n < 3000; ++n) {
        std::string text;
        std::size_t const len = rng() % 40;
        for (std::size_t i = 0; i < len; ++i)
            text += (rng() % 4 == 0) ? static_cast<char>(rng() % 256) : pool[rng() % pool.size()];
        expectTruePrefixes(text);
        if (HasFatalFailure())
            return;
    }
}
