// The TCP server's line splitter: lines, pending data and the bound, against a reference model
// fed the same bytes in random cuts.
#include "ApiLineSplitter.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using Result = ApiLineSplitter::Result;

// Everything next() gives until it needs more data or refuses.
std::vector<std::string> drain(ApiLineSplitter &s, Result &last)
{
    std::vector<std::string> out;
    std::string line;
    // The result that ends the loop stays in last, so the caller learns whether the splitter wants
    // more data or has refused; it is never Line.
    while ((last = s.next(line)) == Result::Line)
        out.push_back(line);
    return out;
}

// The reference: the lines of the whole input up to the first one over the bound, and whether
// the bound was hit (by a complete line or by the unterminated rest).
std::pair<std::vector<std::string>, bool> reference(std::string const &input, std::size_t max)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t const lf = input.find('\n', start);
        // Without a line feed the rest of the input is measured: in "ab\nabcd" the second pass
        // starts at 3 and gets 7 - 3 = 4.
        std::size_t const len = (lf == std::string::npos ? input.size() : lf) - start;
        // Checked before the missing line feed is acted on, so an unterminated rest over the bound
        // counts as a hit too: with a bound of 4, "ab\nabcde" gives {"ab"} and true.
        if (len > max)
            return {lines, true};
        if (lf == std::string::npos)
            return {lines, false};
        lines.push_back(input.substr(start, len));
        start = lf + 1;
    }
}

} // namespace

TEST(ApiLineSplitter, LinesPendingAndTheBound)
{
    struct Case
    {
        std::vector<std::string> chunks;
        std::size_t max;
        std::vector<std::string> lines;
        Result last;
        // Bytes still held after the last drain; a refused splitter is expected to hold none.
        std::size_t pending;
    };
    // clang-format off
    Case const cases[] = {
        {{"a\nb\n"},               100, {"a", "b"},        Result::NeedMore, 0},
        {{"{\"x\"", ":1}\r", "\n"},100, {"{\"x\":1}\r"},   Result::NeedMore, 0},  // trimming is the reader's
        {{"abc"},                  100, {},                Result::NeedMore, 3},
        {{"\n\n", "\n"},           100, {"", "", ""},      Result::NeedMore, 0},
        {{"abcd\n"},               4,   {"abcd"},          Result::NeedMore, 0},
        {{"abcde\n", "ok\n"},      4,   {},                Result::TooLong,  0},
        {{"ab\nabcde"},            4,   {"ab"},            Result::TooLong,  0},
        {{"ab\nabcd"},             4,   {"ab"},            Result::NeedMore, 4},
        {{"ab\na", "b", "c", "d"}, 4,   {"ab"},            Result::NeedMore, 4},
        {{"ab\na", "bc", "de\n"},  4,   {"ab"},            Result::TooLong,  0},
        {{"x\n", std::string(10, 'y') + "\nz\n"}, 4, {"x"}, Result::TooLong, 0},
    };
    // clang-format on
    for (auto const &c : cases) {
        ApiLineSplitter s(c.max);
        std::vector<std::string> got;
        Result last = Result::NeedMore;
        // Draining after each chunk leaves just the unfinished line pending. Since last keeps the
        // final drain's result, a refusal has to outlive later chunks, as "ok\n" after "abcde\n"
        // shows.
        for (auto const &chunk : c.chunks) {
            s.feed(chunk);
            auto const part = drain(s, last);
            got.insert(got.end(), part.begin(), part.end());
        }
        EXPECT_EQ(got, c.lines) << c.chunks.front();
        EXPECT_EQ(last, c.last) << c.chunks.front();
        EXPECT_EQ(s.pending(), c.pending) << c.chunks.front();
        EXPECT_EQ(s.overflowed(), c.last == Result::TooLong);
        // Once refused, nothing more is taken.
        s.feed("more\n");
        std::string line;
        if (c.last == Result::TooLong) {
            EXPECT_EQ(s.next(line), Result::TooLong);
        }
    }
}

TEST(ApiLineSplitter, EndlessDataStaysWithinTheBound)
{
    ApiLineSplitter s;
    std::string const chunk(64 * 1024, 'x');
    std::string line;
    std::size_t most = 0;
    Result r = Result::NeedMore;
    for (int i = 0; i < 160 && r == Result::NeedMore; ++i) { // up to 10 MiB
        s.feed(chunk);
        // Measured between feed() and next(), so it catches what feed() alone lets in, not what
        // remains once next() has refused.
        most = std::max(most, s.pending());
        r = s.next(line);
    }
    EXPECT_EQ(r, Result::TooLong);
    // One byte past the bound is enough to tell that a line is too long.
    EXPECT_LE(most, ApiLineSplitter::kDefaultMaxLine + 1);
    // A huge single arrival is not kept whole either.
    ApiLineSplitter big;
    big.feed("ok\n" + std::string(8 << 20, 'y'));
    // 8 MiB arrive in one call; the allowance of 4 is the 3 bytes of "ok\n" plus the one byte over
    // the bound.
    EXPECT_LE(big.pending(), ApiLineSplitter::kDefaultMaxLine + 4);
    EXPECT_EQ(big.next(line), Result::Line);
    EXPECT_EQ(line, "ok");
    EXPECT_EQ(big.next(line), Result::TooLong);
}

TEST(ApiLineSplitterFuzz, RandomBytesAndCutsMatchTheReference)
{
    // Fixed, so a round named in a failure message comes out the same on the next run.
    unsigned const seed = 4242u;
    std::mt19937 rng(seed);
    for (int round = 0; round < 3000; ++round) {
        // Bounds of 1 to 64 meet lines of about 14 bytes on average, so both accepted and refused
        // inputs come up.
        std::size_t const max = round % 10 == 0 ? ApiLineSplitter::kDefaultMaxLine : 1 + rng() % 64;
        std::string input;
        std::size_t const length = rng() % (round % 10 == 0 ? 4096 : 400);
        for (std::size_t i = 0; i < length; ++i) {
            unsigned const pick = rng() % 16;
            input.push_back(pick == 0 ? '\n' : pick == 1 ? '\r' : pick == 2 ? '\0' : char(rng()));
        }
        auto const [expected, hitsBound] = reference(input, max);

        ApiLineSplitter s(max);
        std::vector<std::string> got;
        Result last = Result::NeedMore;
        std::size_t pos = 0;
        while (pos < input.size()) {
            std::size_t const n = std::min<std::size_t>(input.size() - pos, 1 + rng() % 80);
            s.feed(std::string_view(input).substr(pos, n));
            pos += n;
            // Draining after about a third of the cuts lets several complete lines pile up inside
            // the splitter.
            if (rng() % 3 == 0) {
                auto const part = drain(s, last);
                got.insert(got.end(), part.begin(), part.end());
            }
            ASSERT_LE(s.pending(), input.size()) << "seed " << seed << " round " << round;
        }
        // The last cut may have gone undrained, and an empty input was never fed; this drain
        // settles last in both cases.
        auto const part = drain(s, last);
        got.insert(got.end(), part.begin(), part.end());
        ASSERT_EQ(got, expected) << "seed " << seed << " round " << round;
        ASSERT_EQ(last == Result::TooLong, hitsBound) << "seed " << seed << " round " << round;
    }
}
