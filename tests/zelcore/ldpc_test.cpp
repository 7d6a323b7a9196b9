// LDPC back end: code tables, checksum, belief propagation, refinement, ordered-statistics
// decoding, and the core frame encoder.
#include "support/ldpc_frames.hpp"
#include "zelcore/decoder/costas.hpp"
#include "zelcore/decoder/ldpc.hpp"
#include "zelcore/decoder/ldpc_kernels.hpp"
#include "zelcore/legacy_encode.hpp"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace zd = zelcore::decoder;
namespace zp = zelcore::protocol;

namespace {

using ldpctest::codeword_of;
using ldpctest::noisy_llr;
using ldpctest::random_frame;

std::uint64_t fnv1a(const void *data, std::size_t size, std::uint64_t h = 0xcbf29ce484222325ull)
{
    auto p = static_cast<const unsigned char *>(data);
    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

zd::MessageBits message_of(zd::CodewordBits const &cw)
{
    zd::MessageBits m{};
    std::copy(cw.begin() + 87, cw.end(), m.begin());
    return m;
}

zd::Llr ideal_llr(zd::CodewordBits const &cw, float magnitude)
{
    zd::Llr l{};
    for (int b = 0; b < 174; ++b)
        l[b] = cw[b] ? magnitude : -magnitude;
    return l;
}

int failed_checks(zd::CodewordBits const &cw)
{
    int failed = 0;
    for (auto const &row : zd::data::kCheckNodes) {
        int ones = 0;
        for (int k = 1; k <= row[0]; ++k)
            ones += cw[row[k]];
        failed += ones & 1;
    }
    return failed;
}

// --- tables ------------------------------------------------------------------------------------

TEST(LdpcTables, ChecksumsPinTheTranscription)
{
    EXPECT_EQ(fnv1a(zd::kParityMatrix.data(), sizeof zd::kParityMatrix), 0xb41c874c68dbd9fcull);
    EXPECT_EQ(fnv1a(zd::data::kCheckNodes.data(), sizeof zd::data::kCheckNodes), 0x987d5925ae374842ull);
    EXPECT_EQ(zd::kParityMatrix[118] >> (7569 % 64), 0u) << "bits after the last row are zero";
    // Spot values of the first and last parity rows (23bba8..., 3f231f...).
    EXPECT_FALSE(zd::parity_bit(0, 0));
    EXPECT_FALSE(zd::parity_bit(0, 1));
    EXPECT_TRUE(zd::parity_bit(0, 2));
    EXPECT_FALSE(zd::parity_bit(86, 0));
    EXPECT_TRUE(zd::parity_bit(86, 2));
}

TEST(LdpcTables, ParityCheckMatrixMatchesTheGenerator)
{
    // Every check position lies in exactly 3 checks; kBitChecks is the transpose.
    std::array<int, 174> count{};
    int sizes[8] = {};
    for (int c = 0; c < 87; ++c) {
        auto const &row = zd::data::kCheckNodes[c];
        ++sizes[row[0]];
        for (int k = 1; k <= row[0]; ++k) {
            ++count[row[k]];
            if (k > 1) {
                EXPECT_LT(row[k - 1], row[k]);
            }
            auto const &checks = zd::data::kBitChecks[row[k]];
            EXPECT_TRUE(std::find(checks.begin(), checks.end(), c) != checks.end());
        }
        for (int k = row[0] + 1; k < 8; ++k)
            EXPECT_EQ(row[k], 0);
    }
    EXPECT_TRUE(std::all_of(count.begin(), count.end(), [](int n) { return n == 3; }));
    EXPECT_EQ(sizes[5], 4);
    EXPECT_EQ(sizes[6], 79);
    EXPECT_EQ(sizes[7], 4);
    // The two transcribed tables describe the same code: every encoded frame satisfies H.
    std::mt19937 rng(1);
    for (int n = 0; n < 300; ++n)
        ASSERT_EQ(failed_checks(codeword_of(random_frame(rng), n & 7)), 0);
    // And each of the 87 unit messages (without checksum) does too.
    for (int i = 0; i < 87; ++i) {
        zd::CodewordBits cw{};
        cw[87 + i] = 1;
        for (int k = 0; k < 87; ++k)
            cw[k] = zd::parity_bit(k, i) ? 1 : 0;
        ASSERT_EQ(failed_checks(cw), 0) << i;
    }
}

TEST(LdpcTables, WordTable)
{
    EXPECT_EQ(zd::word_for('0'), 0);
    EXPECT_EQ(zd::word_for('A'), 10);
    EXPECT_EQ(zd::word_for('a'), 36);
    EXPECT_EQ(zd::word_for('-'), 62);
    EXPECT_EQ(zd::word_for('+'), 63);
    int valid = 0;
    for (int b = 0; b < 256; ++b)
        if (zd::word_for(static_cast<char>(b)) != 255)
            ++valid;
    EXPECT_EQ(valid, 64);
    for (char c : {' ', '/', '?', '@', '\0', static_cast<char>(0x80), static_cast<char>(0xFF)})
        EXPECT_EQ(zd::word_for(c), 255) << int(static_cast<unsigned char>(c));
}

// --- checksum ----------------------------------------------------------------------------------

TEST(LdpcChecksum, Crc12)
{
    EXPECT_EQ(zd::crc12(nullptr, 0), zd::kFrameChecksumKey);
    const unsigned char zeros[11] = {};
    EXPECT_EQ(zd::crc12(zeros, 11), zd::kFrameChecksumKey);
    // One bit at the end of the buffer: the remainder is the bit itself shifted in.
    const unsigned char one[2] = {0x00, 0x01};
    EXPECT_EQ(zd::crc12(one, 2), 0x001 ^ zd::kFrameChecksumKey);
    // x^12 reduces to the polynomial.
    const unsigned char x12[2] = {0x10, 0x00};
    EXPECT_EQ(zd::crc12(x12, 2), 0xC06 ^ zd::kFrameChecksumKey);
}

TEST(LdpcChecksum, CheckAndText)
{
    zd::MessageBits zero{};
    EXPECT_FALSE(zd::crc_ok(zero));
    EXPECT_EQ(zd::decode_message(zero), "");

    const zd::MessageBits m0 = message_of(codeword_of("000000000000", 0));
    EXPECT_TRUE(zd::crc_ok(m0));
    EXPECT_EQ(zd::decode_message(m0), "000000000000");

    std::mt19937 rng(2);
    for (int n = 0; n < 200; ++n) {
        const std::string frame = random_frame(rng);
        zd::MessageBits m = message_of(codeword_of(frame, n & 7));
        ASSERT_TRUE(zd::crc_ok(m));
        ASSERT_EQ(zd::decode_message(m), frame);
        // Any non-zero entry counts as 1.
        zd::MessageBits loud = m;
        for (auto &v : loud)
            v = v ? static_cast<std::int8_t>(-5) : 0;
        ASSERT_EQ(zd::decode_message(loud), frame);
        // Any single flipped bit fails the check.
        const int b = static_cast<int>(rng() % 87);
        m[b] ^= 1;
        ASSERT_FALSE(zd::crc_ok(m)) << b;
        ASSERT_EQ(zd::decode_message(m), "");
    }
}

// --- core encoder ------------------------------------------------------------------------------

TEST(LegacyEncode, TypeBitsAndCostas)
{
    int a[79], b[79];
    zelcore::legacy_encode(11, *zp::costas(zp::kCostasOther), "HB0123456789", a);
    zelcore::legacy_encode(3, *zp::costas(zp::kCostasOther), "HB0123456789", b);
    EXPECT_TRUE(std::equal(a, a + 79, b));
    EXPECT_EQ(a[67], 3);
    const int other[7] = {0, 6, 2, 3, 5, 4, 1};
    EXPECT_TRUE(std::equal(other, other + 7, a));
}

TEST(LegacyEncode, BlankThrowsAndLeavesTones)
{
    int tones[79];
    std::fill(tones, tones + 79, 9);
    try {
        zelcore::legacy_encode(1, *zp::costas(zp::kCostasNormal), "ABCDEF GHIJK", tones);
        ADD_FAILURE() << "no exception";
    } catch (std::runtime_error const &e) {
        EXPECT_STREQ(e.what(), "Invalid character in message");
    }
    EXPECT_TRUE(std::all_of(tones, tones + 79, [](int t) { return t == 9; }));
}

// --- belief propagation ------------------------------------------------------------------------

TEST(BeliefPropagation, ValidSignsDecodeAtOnce)
{
    const auto cw = codeword_of("CQCQCQK1ABC0", 3);
    const auto llr = ideal_llr(cw, 2.0f);
    zd::MessageBits m{};
    zd::CodewordBits out{};
    EXPECT_EQ(zd::belief_propagation(llr, m, out, 0, false, nullptr), 0);
    EXPECT_EQ(out, cw);
    EXPECT_EQ(m, message_of(cw));
}

TEST(BeliefPropagation, IterationLimits)
{
    const auto cw = codeword_of("K1ABCdeFG123", 1);
    auto llr = ideal_llr(cw, 4.0f);
    llr[100] = -llr[100] / 4.0f; // one weakly wrong bit
    zd::MessageBits m{};
    m.fill(7);
    zd::CodewordBits out{};
    // No iteration beyond the input's own hard decisions: fails, message untouched.
    EXPECT_EQ(zd::belief_propagation(llr, m, out, 0, false, nullptr), -1);
    EXPECT_TRUE(std::all_of(m.begin(), m.end(), [](std::int8_t v) { return v == 7; }));
    EXPECT_EQ(out[100], 1 - cw[100]) << "codeword holds the last tested hard decisions";
    EXPECT_EQ(zd::belief_propagation(llr, m, out, -1, false, nullptr), -1);
    // One more iteration fixes it; the wrong input bit counts as one disagreement.
    EXPECT_EQ(zd::belief_propagation(llr, m, out, 60, true, nullptr), 1);
    EXPECT_EQ(out, cw);
    EXPECT_EQ(zd::decode_message(m), "K1ABCdeFG123");
}

TEST(BeliefPropagation, ZeroInputIsNoDisagreement)
{
    const auto cw = codeword_of("ZERO0LLR0000", 0);
    auto llr = ideal_llr(cw, 1.0f);
    int b = 87;
    while (!cw[b])
        ++b;
    llr[b] = 0.0f; // hard decision 0, codeword has 1
    zd::MessageBits m{};
    zd::CodewordBits out{};
    EXPECT_EQ(zd::belief_propagation(llr, m, out, 60, false, nullptr), 0);
    EXPECT_EQ(out, cw);
    // Ordered statistics counts it: the hard decision of 0 is 0.
    float best = -1.0f;
    EXPECT_EQ(zd::ordered_statistics_decode(llr, m, out, 0, &best, false, nullptr, nullptr), 1);
    EXPECT_EQ(out, cw);
    EXPECT_EQ(best, 0.0f);
}

TEST(BeliefPropagation, EarlyStopEndsAtTheFirstAllowedIteration)
{
    // The failed-check count of iteration k is that of a run limited to k iterations. From the
    // counts follows where the early stop must end the run; its final hard decisions must be
    // those of that iteration.
    std::mt19937 rng(3);
    int distinguishable = 0;
    int before_ten = 0; // runs that end before iteration 10, 20 or more checks unsatisfied
    for (int n = 0; n < 12; ++n) {
        // A frame on a channel too noisy for it: the decisions keep moving for a while.
        const zd::Llr llr = noisy_llr(codeword_of(random_frame(rng), 0), 1.1f, rng);
        zd::MessageBits m{};
        std::vector<zd::CodewordBits> at(62);
        std::vector<int> failed(62);
        bool decodes = false;
        for (int k = 0; k <= 61 && !decodes; ++k) {
            decodes = zd::belief_propagation(llr, m, at[k], k, false, nullptr) >= 0;
            failed[k] = failed_checks(at[k]);
        }
        if (decodes)
            continue;
        int expected = -1, no_progress = 0, fewest = failed[0], since_fewest = 0;
        for (int it = 1; it <= 60 && expected < 0; ++it) {
            no_progress = failed[it] < failed[it - 1] ? 0 : no_progress + 1;
            since_fewest = failed[it] < fewest ? 0 : since_fewest + 1;
            fewest = std::min(fewest, failed[it]);
            if (since_fewest >= 40 || (no_progress >= 5 && ((it >= 10 && failed[it] >= 16) || failed[it] >= 20)))
                expected = it;
        }
        zd::CodewordBits early{};
        EXPECT_EQ(zd::belief_propagation(llr, m, early, 60, true, nullptr), -1);
        EXPECT_EQ(early, at[expected < 0 ? 60 : expected]) << "input " << n << ", stop " << expected;
        if (expected > 0 && (at[expected] != at[expected - 1] || at[expected] != at[expected + 1]))
            ++distinguishable;
        if (expected > 0 && expected < 10)
            ++before_ten;
    }
    EXPECT_GE(distinguishable, 1);
    EXPECT_GE(before_ten, 1);
}

TEST(BeliefPropagation, RunEndsFortyIterationsAfterItsFewestFailedChecks)
{
    // A run limited to k iterations is the first k iterations of a longer one, so the counts of
    // runs limited to 0, 1, 2, ... iterations show where the count last reached a new low. From
    // 40 iterations after that on, a longer limit must give the same final decisions.
    std::mt19937 rng(11);
    int stalled = 0;
    for (int n = 0; n < 40 && stalled < 2; ++n) {
        const zd::Llr llr = noisy_llr(codeword_of(random_frame(rng), 0), 0.9f, rng);
        zd::MessageBits m{};
        std::vector<zd::CodewordBits> at(91);
        int fewest = 1000, since = 0, stall = -1;
        bool decodes = false;
        for (int k = 0; k <= 90 && !decodes; ++k) {
            decodes = zd::belief_propagation(llr, m, at[k], k, false, nullptr) >= 0;
            const int failed = failed_checks(at[k]);
            since = failed < fewest ? 0 : since + 1;
            fewest = std::min(fewest, failed);
            if (since == 40 && stall < 0)
                stall = k;
        }
        if (decodes || stall < 0 || at[stall] == at[stall - 1])
            continue; // the decisions must still be moving where the run ends
        ++stalled;
        for (int k = stall + 1; k <= 90; ++k)
            EXPECT_EQ(at[k], at[stall]) << "input " << n << ", limit " << k << ", end " << stall;
        zd::CodewordBits longest{};
        EXPECT_EQ(zd::belief_propagation(llr, m, longest, 150, false, nullptr), -1);
        EXPECT_EQ(longest, at[stall]);
    }
    EXPECT_EQ(stalled, 2);
}

TEST(BeliefPropagation, SaturatedInputStopsEarly)
{
    // Hard decisions that never change leave the count constant: with 20 or more checks
    // unsatisfied the run stops at iteration 5, below that at iteration 10.
    std::mt19937 rng(3);
    zd::Llr llr{};
    for (auto &v : llr)
        v = (rng() & 1) ? 100.0f : -100.0f;
    zd::MessageBits m{};
    zd::CodewordBits early{}, full{};
    EXPECT_EQ(zd::belief_propagation(llr, m, early, 60, true, nullptr), -1);
    EXPECT_EQ(zd::belief_propagation(llr, m, full, 60, false, nullptr), -1);
    EXPECT_GE(failed_checks(early), 16);
}

TEST(BeliefPropagation, SymbolMetricsCarryTheFrame)
{
    // Input LLRs say nothing; the a-priori symbol metrics of the data symbols carry the frame.
    const auto cw = codeword_of("APRIORI01234", 2);
    zd::SymbolMetrics apriori{};
    for (int i = 0; i < 58; ++i) {
        const int label = 4 * cw[3 * i] + 2 * cw[3 * i + 1] + cw[3 * i + 2];
        for (int v = 0; v < 8; ++v)
            apriori[8 * i + v] = v == label ? 6.0f : 0.0f;
    }
    std::mt19937 rng(8);
    zd::Llr llr{};
    for (auto &v : llr)
        v = (rng() & 1) ? 0.01f : -0.01f;
    zd::MessageBits m{};
    zd::CodewordBits out{};
    ASSERT_GT(failed_checks([&] {
                  zd::CodewordBits h{};
                  for (int b = 0; b < 174; ++b)
                      h[b] = llr[b] > 0 ? 1 : 0;
                  return h;
              }()),
              0);
    EXPECT_GE(zd::belief_propagation(llr, m, out, 30, false, &apriori), 0);
    EXPECT_EQ(zd::decode_message(m), "APRIORI01234");
    // Without them the same input does not give the frame.
    m = {};
    zd::belief_propagation(llr, m, out, 30, false, nullptr);
    EXPECT_NE(zd::decode_message(m), "APRIORI01234");
}

// --- message kernels ---------------------------------------------------------------------------

// The kernels return constants where the full formula's result is known; every float of those
// ranges must give exactly what the formula gives, or decodes would change.
TEST(LdpcKernels, ShortcutsGiveTheFormulasValues)
{
    namespace zk = zd::kernels;
    auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (float sign : {1.0f, -1.0f}) {
        long checked = 0;
        for (float y = zk::kTanhSaturation; y <= 15.0f; y = std::nextafter(y, 16.0f), ++checked) {
            const float v = sign * y;
            ASSERT_TRUE(same(zk::fast_tanh(v), zk::tanh_formula(v))) << v;
        }
        EXPECT_GT(checked, 5'000'000);
        // Past the formula's own clamp.
        for (float y = 15.0f; std::isfinite(y); y *= 1.5f)
            ASSERT_TRUE(same(zk::fast_tanh(sign * y), zk::tanh_formula(sign * y))) << sign * y;
        const float inf = sign * std::numeric_limits<float>::infinity();
        EXPECT_TRUE(same(zk::fast_tanh(inf), zk::tanh_formula(inf)));
    }
    EXPECT_TRUE(std::isnan(zk::fast_tanh(std::numeric_limits<float>::quiet_NaN())));

    auto const &limit = zk::atanh_at_limit();
    for (float z : {zk::kTanhLimit, -zk::kTanhLimit, 0.5f, -0.25f, 0.0f})
        EXPECT_TRUE(same(zk::fast_atanh(z, limit), zk::atanh_formula(z))) << z;
}

// The lane tanh picks one of several reduction and reconstruction paths per lane; each
// result must carry exactly fast_tanh's bits. A stride over every float below saturation, and
// every float around each point where the path changes.
TEST(LdpcKernels, BlockTanhGivesFastTanhsBits)
{
    namespace zk = zd::kernels;
    auto from_bits = [](std::uint32_t u) {
        float f;
        std::memcpy(&f, &u, sizeof f);
        return f;
    };
    auto bits_of = [](float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    std::vector<float> in;
    for (std::uint32_t u = 0; u <= bits_of(zk::kTanhSaturation) + 1000; u += 251)
        in.push_back(from_bits(u));
    // Edges in expm1's argument 2y: 2^-25, 0.5 ln2, 1.5 ln2, 27 ln2, and every (k + 1/2) ln2 up
    // to the saturation, where the reduction's k steps.
    std::vector<float> edges = {from_bits(0x33000000) / 2, from_bits(0x3eb17218) / 2, from_bits(0x3F851592) / 2,
                                from_bits(0x4195b844) / 2, zk::kTanhSaturation};
    for (int k = 0; k <= 28; ++k)
        edges.push_back(static_cast<float>((k + 0.5) * std::log(2.0) / 2.0));
    for (float e : edges)
        for (std::uint32_t u = bits_of(e) - 4096; u <= bits_of(e) + 4096; ++u)
            in.push_back(from_bits(u));
    const std::size_t positive = in.size();
    for (std::size_t i = 0; i < positive; ++i)
        in.push_back(-in[i]);
    for (float v : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 20.0f, -1e30f})
        in.push_back(v);
    // A block with a NaN among ordinary values, and a length that leaves a tail.
    for (float v : {0.3f, std::numeric_limits<float>::quiet_NaN(), -0.7f, 2.0f, 0.1f, -0.2f, 0.9f})
        in.push_back(v);

    struct Width
    {
        const char *name;
        void (*run)(const float *, float *, int);
    };
    std::vector<Width> widths = {{"dispatched", zk::tanh_block}, {"four lanes", zk::tanh_block_narrow}};
    if (zk::wide_lanes())
        widths.push_back({"eight lanes", zk::tanh_block_wide});
    for (Width const &w : widths) {
        SCOPED_TRACE(w.name);
        std::vector<float> out(in.size());
        w.run(in.data(), out.data(), static_cast<int>(in.size()));
        for (std::size_t i = 0; i < in.size(); ++i) {
            const float want = zk::fast_tanh(in[i]);
            if (std::isnan(want))
                ASSERT_TRUE(std::isnan(out[i])) << i;
            else
                ASSERT_EQ(bits_of(out[i]), bits_of(want)) << "y=" << in[i];
        }
    }
}

// The lane atanh computes the library's log itself; each result must carry exactly
// fast_atanh's bits. A stride over every float of the check messages' range |z| <= kTanhLimit
// (all 16 table intervals of the log at every exponent), and values off the ordinary path among
// ordinary ones: 0 (log 1), +-1 (infinite), beyond 1 (negative), NaN, and a tail.
TEST(LdpcKernels, BlockAtanhGivesFastAtanhsBits)
{
    namespace zk = zd::kernels;
    auto bits_of = [](float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    std::vector<float> in;
    for (std::uint32_t u = 0; u <= bits_of(zk::kTanhLimit); u += 97) {
        float f;
        std::memcpy(&f, &u, sizeof f);
        in.push_back(f);
        in.push_back(-f);
    }
    in.push_back(zk::kTanhLimit);
    in.push_back(-zk::kTanhLimit);
    for (float v : {0.3f, 0.0f, -0.7f, 1.0f, 0.1f, -1.0f, 1.5f, -0.2f, std::numeric_limits<float>::quiet_NaN(), 0.9f})
        in.push_back(v);
    struct Kind
    {
        const char *name;
        void (*run)(const float *, float *, int);
    };
    std::vector<Kind> kinds = {{"dispatched", zk::atanh_block}};
    // The lanes by themselves too, wherever the processor has them: should the library's log
    // change, the probe turns them off and this says so.
    if (zk::fused_lanes())
        kinds.push_back({"fused lanes", zk::atanh_block_fused});
    auto const &limit = zk::atanh_at_limit();
    for (Kind const &k : kinds) {
        SCOPED_TRACE(k.name);
        std::vector<float> out(in.size());
        k.run(in.data(), out.data(), static_cast<int>(in.size()));
        for (std::size_t i = 0; i < in.size(); ++i) {
            const float want = zk::fast_atanh(in[i], limit);
            if (std::isnan(want))
                ASSERT_TRUE(std::isnan(out[i])) << i;
            else
                ASSERT_EQ(bits_of(out[i]), bits_of(want)) << "z=" << in[i];
        }
    }
    EXPECT_EQ(zk::atanh_lanes(), zk::fused_lanes());
}

// --- refinement --------------------------------------------------------------------------------

TEST(RefineReliabilities, PassesAndDirection)
{
    const auto cw = codeword_of("REFINE000000", 0);
    const auto llr = ideal_llr(cw, 1.0f);
    zd::Llr out{};
    zd::refine_reliabilities(llr, 0, 0.6f, out, nullptr);
    EXPECT_EQ(out, llr);
    zd::refine_reliabilities(llr, 3, 0.6f, out, nullptr);
    for (int b = 0; b < 174; ++b) {
        // A clean codeword only gains confidence.
        EXPECT_GT(out[b] * llr[b], llr[b] * llr[b]) << b;
    }
}

// --- ordered statistics ------------------------------------------------------------------------

TEST(OrderedStatistics, OrderZeroOnAValidWord)
{
    const auto cw = codeword_of("OSD0VALID000", 5);
    const auto llr = ideal_llr(cw, 1.5f);
    zd::MessageBits m{};
    zd::CodewordBits out{};
    float best = -1.0f, second = 0.0f;
    EXPECT_EQ(zd::ordered_statistics_decode(llr, m, out, 0, &best, false, &second, nullptr), 0);
    EXPECT_EQ(out, cw);
    EXPECT_EQ(best, 0.0f);
    EXPECT_EQ(second, FLT_MAX);
    EXPECT_EQ(zd::decode_message(m), "OSD0VALID000");
    // Order 2 finds the same and a real second distance.
    EXPECT_EQ(zd::ordered_statistics_decode(llr, m, out, 2, &best, true, &second, nullptr), 0);
    EXPECT_EQ(out, cw);
    EXPECT_GT(second, best);
    EXPECT_LT(second, FLT_MAX);
}

TEST(OrderedStatistics, TiesKeepTheFirstCandidate)
{
    // Reliabilities pin the base codeword; zero LLRs make every candidate's distance 0.
    const auto cw = codeword_of("TIES00000000", 1);
    const auto rel = ideal_llr(cw, 1.0f);
    zd::Llr llr{};
    zd::MessageBits m{};
    zd::CodewordBits out{};
    float best = -1.0f, second = -1.0f;
    const int weight = static_cast<int>(std::count(cw.begin(), cw.end(), 1));
    for (bool extended : {false, true}) {
        EXPECT_EQ(zd::ordered_statistics_decode(llr, m, out, 2, &best, extended, &second, &rel), weight);
        EXPECT_EQ(out, cw);
        EXPECT_EQ(best, 0.0f);
        EXPECT_EQ(second, 0.0f);
    }
}

// Order 2 searches a superset of order 1, and order 1 of order 0, so neither the best nor the
// second distance may grow with the order; the best distance is the float sum, in position order,
// of the magnitudes where the best word leaves the hard decisions. Magnitudes from tiny to huge.
TEST(OrderedStatistics, HigherOrdersNeverEndFarther)
{
    std::mt19937 rng(11);
    for (float scale : {1e-30f, 1e-3f, 1.0f, 1e4f, 1e30f}) {
        for (float sigma : {0.5f, 0.9f, 3.0f}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << " sigma " << sigma);
            zd::Llr llr = noisy_llr(codeword_of(random_frame(rng), 3), sigma, rng);
            for (float &v : llr)
                v *= scale;
            float best[3], second[3];
            for (int order = 0; order <= 2; ++order) {
                zd::MessageBits m{};
                zd::CodewordBits out{};
                const int r =
                    zd::ordered_statistics_decode(llr, m, out, order, &best[order], false, &second[order], nullptr);
                ASSERT_GE(r, 0);
                float d = 0.0f;
                int differ = 0;
                for (int b = 0; b < 174; ++b)
                    if ((out[b] != 0) != (llr[b] > 0.0f)) {
                        d += std::fabs(llr[b]);
                        ++differ;
                    }
                EXPECT_EQ(d, best[order]) << "order " << order;
                EXPECT_EQ(differ, r) << "order " << order;
                EXPECT_LE(best[order], second[order]) << "order " << order;
                if (order > 0) {
                    EXPECT_LE(best[order], best[order - 1]) << "order " << order;
                    EXPECT_LE(second[order], second[order - 1]) << "order " << order;
                }
            }
            // The extended search adds candidates to the plain order-2 search.
            zd::MessageBits m{};
            zd::CodewordBits out{};
            float ext_best = 0.0f, ext_second = 0.0f;
            zd::ordered_statistics_decode(llr, m, out, 2, &ext_best, true, &ext_second, nullptr);
            EXPECT_LE(ext_best, best[2]);
            EXPECT_LE(ext_second, second[2]);
        }
    }
}

// --- the full cascade --------------------------------------------------------------------------

struct CascadeResult
{
    std::string text;
    int errors = -1;
};

// The channel decoders' order: BP, OSD order 2, refinement, extended OSD on refined values.
CascadeResult cascade(zd::Llr const &llr)
{
    zd::MessageBits m{};
    zd::CodewordBits cw{};
    int n = zd::belief_propagation(llr, m, cw, 60, true, nullptr);
    if (n >= 0 && zd::crc_ok(m))
        return {zd::decode_message(m), n};
    n = zd::ordered_statistics_decode(llr, m, cw, 2, nullptr, false, nullptr, nullptr);
    if (n >= 0 && zd::crc_ok(m))
        return {zd::decode_message(m), n};
    zd::Llr refined{};
    zd::refine_reliabilities(llr, 3, 0.6f, refined, nullptr);
    n = zd::ordered_statistics_decode(llr, m, cw, 2, nullptr, true, nullptr, &refined);
    if (n >= 0 && zd::crc_ok(m))
        return {zd::decode_message(m), n};
    return {};
}

TEST(LdpcCascade, NoisyFramesDecodeBack)
{
    struct Row
    {
        float sigma;
        int min_percent;
    };
    // sigma 0.6 is an easy channel, 0.8 a hard one for this code.
    const Row rows[] = {{0.6f, 100}, {0.75f, 90}, {0.8f, 70}};
    std::mt19937 rng(5);
    for (auto const &row : rows) {
        SCOPED_TRACE(row.sigma);
        const int frames = 60;
        int ok = 0;
        for (int n = 0; n < frames; ++n) {
            const std::string frame = random_frame(rng);
            const auto cw = codeword_of(frame, static_cast<int>(rng() % 8));
            const auto result = cascade(noisy_llr(cw, row.sigma, rng));
            if (result.text.empty())
                continue;
            ASSERT_EQ(result.text, frame) << "undetected wrong decode";
            ASSERT_GE(result.errors, 0);
            ++ok;
        }
        EXPECT_GE(ok * 100, row.min_percent * frames) << ok << " of " << frames;
    }
}

TEST(LdpcCascade, BeatsBeliefPropagationAlone)
{
    // On a hard channel the OSD stages recover frames that BP gives up on.
    std::mt19937 rng(4);
    int bp_ok = 0, cascade_ok = 0;
    const int frames = 80;
    for (int n = 0; n < frames; ++n) {
        const std::string frame = random_frame(rng);
        const auto llr = noisy_llr(codeword_of(frame, 3), 0.85f, rng);
        zd::MessageBits m{};
        zd::CodewordBits out{};
        if (zd::belief_propagation(llr, m, out, 60, true, nullptr) >= 0 && zd::decode_message(m) == frame)
            ++bp_ok;
        if (cascade(llr).text == frame)
            ++cascade_ok;
    }
    EXPECT_GT(cascade_ok, bp_ok + frames / 20) << "BP " << bp_ok << ", cascade " << cascade_ok;
}

// Garbage from the air: arbitrary soft bits must never crash or corrupt memory.
TEST(LdpcCascade, GarbageSoftBits)
{
    std::mt19937 rng(6);
    std::uniform_real_distribution<float> wide(-50.0f, 50.0f);
    const float specials[] = {0.0f,
                              -0.0f,
                              FLT_MAX,
                              -FLT_MAX,
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(),
                              FLT_MIN,
                              1e-40f};
    for (int n = 0; n < 12; ++n) {
        zd::Llr llr{};
        for (auto &v : llr)
            v = wide(rng);
        if (n % 3 == 1)
            for (auto &v : llr)
                v = specials[rng() % std::size(specials)];
        if (n % 3 == 2)
            for (int k = 0; k < 20; ++k)
                llr[rng() % 174] = specials[rng() % std::size(specials)];
        zd::MessageBits m{};
        zd::CodewordBits cw{};
        zd::SymbolMetrics apriori{};
        for (auto &v : apriori)
            v = (n % 2) ? wide(rng) : specials[rng() % std::size(specials)];
        const int r1 = zd::belief_propagation(llr, m, cw, 20, n % 2 == 0, (n % 4 == 0) ? &apriori : nullptr);
        EXPECT_GE(r1, -1);
        EXPECT_LE(r1, 174);
        EXPECT_TRUE(std::all_of(cw.begin(), cw.end(), [](std::int8_t v) { return v == 0 || v == 1; }));
        zd::Llr refined{};
        zd::refine_reliabilities(llr, 3, 0.6f, refined, (n % 4 == 1) ? &apriori : nullptr);
        float best = 0.0f, second = 0.0f;
        const int r2 = zd::ordered_statistics_decode(llr, m, cw, 2, &best, true, &second, &refined);
        EXPECT_GE(r2, 0);
        EXPECT_LE(r2, 174);
        EXPECT_EQ(failed_checks(cw), 0) << "always a codeword";
        const int r3 = zd::ordered_statistics_decode(llr, m, cw, 2, &best, n % 2 == 0, &second, nullptr);
        EXPECT_GE(r3, 0);
        const std::string text = zd::decode_message(m);
        EXPECT_TRUE(text.empty() || text.size() == 12);
    }
}

} // namespace
