// Decoding back end of the (174,87) frame code.
#include "zelcore/decoder/ldpc.hpp"

#include "zelcore/decoder/ldpc_kernels.hpp"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <numeric>
#include <vector>

namespace zelcore::decoder {

using data::kBitChecks;
using data::kCheckNodes;

std::uint8_t word_for(char c) { return kWordTable[static_cast<unsigned char>(c)]; }

bool parity_bit(std::uint64_t row, std::uint64_t column)
{
    const std::uint64_t i = row * 87 + column;
    return (kParityMatrix[i / 64] >> (i % 64)) & 1u;
}

std::uint16_t crc12(const unsigned char *data, std::uint64_t size)
{
    return crc12_remainder(data, size) ^ kFrameChecksumKey;
}

namespace {

void pack_message(MessageBits const &message, unsigned char (&bytes)[11])
{
    std::fill(std::begin(bytes), std::end(bytes), 0);
    for (int k = 0; k < kMessageBits; ++k)
        if (message[k])
            bytes[k / 8] |= static_cast<unsigned char>(0x80u >> (k % 8));
}

} // namespace

bool crc_ok(MessageBits const &message)
{
    unsigned char bytes[11];
    pack_message(message, bytes);
    unsigned received = 0;
    for (int k = 75; k < 87; ++k)
        received = (received << 1) | (message[k] ? 1u : 0u);
    // Clear bits 75..87: the low 5 bits of byte 9 and all of byte 10.
    bytes[9] &= 0xE0;
    bytes[10] = 0;
    return crc12(bytes, sizeof bytes) == received;
}

std::string decode_message(MessageBits const &message)
{
    if (!crc_ok(message))
        return {};
    std::string text(12, ' ');
    for (int n = 0; n < 12; ++n) {
        unsigned v = 0;
        for (int j = 0; j < 6; ++j)
            v = (v << 1) | (message[6 * n + j] ? 1u : 0u);
        text[n] = kFrameAlphabet[v];
    }
    return text;
}

namespace {

constexpr float kDamping = 0.9f;
using kernels::kTanhLimit;
// A run ends once its count of unsatisfied checks has gone this many iterations without a new
// low, with or without the early stop: such a run circles a trapping set. (The 150-iteration
// runs spent two thirds of their time so, and in all the bench's runs the frames that a
// stalled run still reached were decoded by another try.)
constexpr int kStallIterations = 40;

// The 522 edges of the parity-check matrix, slot-major: the checks ranked by degree (7, 6, 5;
// matrix order within a degree), then edge slot_start[k] + r is the k-th edge (in the matrix's
// order) of the check of rank r. Each check's slots 0-4 are 87 in a row, slot 5 the first 83
// checks, slot 6 the first 4, so that a check's products run down its slots and 87 checks' at a
// time. Per edge its codeword position and the index of its check message among the position's
// three (3 * position + slot) in the [174][3] message array.
constexpr int kEdges = 3 * kCodewordBits;
constexpr int kMaxDegree = 7;
// Edge arrays are padded to whole blocks of the widest tanh; the padding stays 0.
constexpr int kPaddedEdges = (kEdges + 7) / 8 * 8;

struct EdgeTables
{
    std::int16_t slot_start[kMaxDegree + 1] = {};
    std::int16_t slot_checks[kMaxDegree] = {}; // checks of degree above k
    std::int16_t position[kEdges] = {};
    std::int16_t message[kEdges] = {};
};

EdgeTables const &edges()
{
    static const EdgeTables t = [] {
        EdgeTables s{};
        int rank[87];
        for (int c = 0; c < 87; ++c)
            rank[c] = c;
        std::stable_sort(rank, rank + 87, [](int x, int y) { return kCheckNodes[x][0] > kCheckNodes[y][0]; });
        int e = 0;
        for (int k = 0; k < kMaxDegree; ++k) {
            s.slot_start[k] = static_cast<std::int16_t>(e);
            for (int r = 0; r < 87 && kCheckNodes[rank[r]][0] > k; ++r, ++e) {
                const int c = rank[r];
                const int b = kCheckNodes[c][k + 1];
                const int slot = kBitChecks[b][0] == c ? 0 : (kBitChecks[b][1] == c ? 1 : 2);
                s.position[e] = static_cast<std::int16_t>(b);
                s.message[e] = static_cast<std::int16_t>(3 * b + slot);
            }
            s.slot_checks[k] = static_cast<std::int16_t>(e - s.slot_start[k]);
        }
        s.slot_start[kMaxDegree] = static_cast<std::int16_t>(e);
        return s;
    }();
    return t;
}

// Each edge's check-to-variable atanh: of the product of the tanh (th, by edge) of its check's
// other edges, limited to +-kTanhLimit. A check's products are taken as one check at a time
// would take them, the edges before each one up its slots, then times those after it down
// them; all checks go a slot at a time, and the atanh of all edges in one block.
void check_atanh(const float *th, float *at)
{
    EdgeTables const &edge = edges();
    alignas(32) float arg[kPaddedEdges];
    alignas(32) float run[88];
    std::fill(run, run + 88, 1.0f);
    for (int k = 0; k < kMaxDegree; ++k) {
        const int e0 = edge.slot_start[k];
        for (int r = 0; r < edge.slot_checks[k]; ++r) {
            arg[e0 + r] = run[r];
            run[r] *= th[e0 + r];
        }
    }
    std::fill(run, run + 88, 1.0f);
    for (int k = kMaxDegree - 1; k >= 0; --k) {
        const int e0 = edge.slot_start[k];
        for (int r = 0; r < edge.slot_checks[k]; ++r) {
            arg[e0 + r] = -std::clamp(arg[e0 + r] * run[r], -kTanhLimit, kTanhLimit);
            run[r] *= th[e0 + r];
        }
    }
    kernels::atanh_block(arg, at, kEdges);
}

// Replaces the working LLRs of each data symbol's three positions by what its eight label
// metrics say given the other two positions' check messages, less the position's own messages.
void apply_symbol_metrics(SymbolMetrics const &apriori, float const (&toc)[174][3], float scale, float (&work)[174])
{
    for (int i = 0; i < kDataSymbols; ++i) {
        float s[3];
        for (int j = 0; j < 3; ++j) {
            const int b = 3 * i + j;
            s[j] = scale * (toc[b][0] + toc[b][1] + toc[b][2]);
        }
        float t[8];
        float top = -FLT_MAX;
        for (int v = 0; v < 8; ++v) {
            t[v] = apriori[8 * i + v] + ((v & 4) ? s[0] : 0.0f) + ((v & 2) ? s[1] : 0.0f) + ((v & 1) ? s[2] : 0.0f);
            top = std::max(top, t[v]);
        }
        float e[8];
        for (int v = 0; v < 8; ++v)
            e[v] = std::exp(t[v] - top);
        for (int j = 0; j < 3; ++j) {
            float a = 0.0f;
            float z = 0.0f;
            for (int v = 0; v < 8; ++v)
                ((v >> (2 - j)) & 1 ? a : z) += e[v];
            const float l = std::log((a + 1e-30f) / (z + 1e-30f)) - s[j];
            work[3 * i + j] = std::clamp(l, -20.0f, 20.0f);
        }
    }
}

} // namespace

int belief_propagation(Llr const &llr, MessageBits &message, CodewordBits &codeword, int max_iterations,
                       bool early_stop, const SymbolMetrics *apriori)
{
    if (max_iterations < 0)
        return -1;

    float work[174];
    std::copy(llr.begin(), llr.end(), work);
    float toc[174][3] = {};
    float *const messages = &toc[0][0];
    alignas(32) float tov[kPaddedEdges] = {};
    alignas(32) float th[kPaddedEdges];
    alignas(32) float half[kPaddedEdges] = {}; // the tanh arguments per edge
    alignas(32) float at[kPaddedEdges];
    float zn[174];
    EdgeTables const &edge = edges();

    int previous = 0;
    int no_progress = 0;
    int fewest = kEdges, since_fewest = 0;
    for (int it = 0; it <= max_iterations; ++it) {
        if (apriori && it > 0)
            apply_symbol_metrics(*apriori, toc, 1.0f, work);

        for (int b = 0; b < kCodewordBits; ++b) {
            zn[b] = work[b] + toc[b][0] + toc[b][1] + toc[b][2];
            codeword[b] = zn[b] > 0.0f ? 1 : 0;
        }

        int parity[87] = {};
        for (int k = 0; k < kMaxDegree; ++k)
            for (int r = 0; r < edge.slot_checks[k]; ++r)
                parity[r] ^= codeword[edge.position[edge.slot_start[k] + r]];
        int failed = 0;
        for (int r = 0; r < 87; ++r)
            failed += parity[r];

        if (failed == 0) {
            std::copy(codeword.begin() + kMessageBits, codeword.end(), message.begin());
            int disagreements = 0;
            for (int b = 0; b < kCodewordBits; ++b)
                if ((2 * codeword[b] - 1) * llr[b] < 0.0f)
                    ++disagreements;
            return disagreements;
        }

        if (failed < fewest) {
            fewest = failed;
            since_fewest = 0;
        } else if (++since_fewest >= kStallIterations) {
            return -1;
        }

        // The early stop: a run whose count of unsatisfied checks has not fallen for five
        // iterations ends, from iteration 10 on with 16 or more left, and at once with 20 or more
        // (a run that far from a codeword by then practically never converges; about half the
        // runs of a busy minute end so, most at iteration 5 instead of 10).
        if (it > 0) {
            no_progress = failed < previous ? 0 : no_progress + 1;
            if (early_stop && no_progress >= 5 && ((it >= 10 && failed >= 16) || failed >= 20))
                return -1;
        }
        previous = failed;

        for (int e = 0; e < kEdges; ++e) {
            const float x = zn[edge.position[e]] - messages[edge.message[e]];
            tov[e] = kDamping * x + (1.0f - kDamping) * tov[e];
            half[e] = -tov[e] / 2.0f;
        }
        kernels::tanh_block(half, th, kPaddedEdges);

        check_atanh(th, at);
        for (int e = 0; e < kEdges; ++e) {
            float &t = messages[edge.message[e]];
            t = kDamping * (2.0f * at[e]) + (1.0f - kDamping) * t;
        }
    }
    return -1;
}

void refine_reliabilities(Llr const &llr, int passes, float scale, Llr &out, const SymbolMetrics *apriori)
{
    float work[174];
    std::copy(llr.begin(), llr.end(), work);
    float toc[174][3] = {};
    float *const messages = &toc[0][0];
    alignas(32) float th[kPaddedEdges];
    alignas(32) float half[kPaddedEdges] = {};
    alignas(32) float at[kPaddedEdges];
    EdgeTables const &edge = edges();

    for (int pass = 0; pass < passes; ++pass) {
        if (apriori && pass > 0)
            apply_symbol_metrics(*apriori, toc, scale, work);

        for (int e = 0; e < kEdges; ++e) {
            const int b = edge.position[e];
            const int own = edge.message[e] - 3 * b;
            float others = 0.0f;
            for (int m = 0; m < 3; ++m)
                if (m != own)
                    others += toc[b][m];
            const float x = scale * others + work[b];
            half[e] = -x / 2.0f;
        }
        kernels::tanh_block(half, th, kPaddedEdges);

        check_atanh(th, at);
        for (int e = 0; e < kEdges; ++e)
            messages[edge.message[e]] = 2.0f * at[e];
    }

    for (int b = 0; b < kCodewordBits; ++b)
        out[b] = work[b] + scale * (toc[b][0] + toc[b][1] + toc[b][2]);
}

// ---------------------------------------------------------------------------------------------
// Ordered-statistics decoding

namespace {

struct Word
{
    std::uint64_t w[3] = {0, 0, 0};

    bool bit(int b) const { return (w[b / 64] >> (b % 64)) & 1u; }
    void set(int b) { w[b / 64] |= std::uint64_t{1} << (b % 64); }
    Word &operator^=(Word const &o)
    {
        w[0] ^= o.w[0];
        w[1] ^= o.w[1];
        w[2] ^= o.w[2];
        return *this;
    }
    friend Word operator^(Word a, Word const &b) { return a ^= b; }
    friend bool operator==(Word const &a, Word const &b)
    {
        return a.w[0] == b.w[0] && a.w[1] == b.w[1] && a.w[2] == b.w[2];
    }
};

using Generator = std::array<Word, kMessageBits>;

// Row i: the codeword of the message whose only 1 is m[i].
Generator build_generator()
{
    Generator g{};
    for (int i = 0; i < kMessageBits; ++i) {
        for (int j = 0; j < kMessageBits; ++j)
            if (parity_bit(static_cast<std::uint64_t>(j), static_cast<std::uint64_t>(i)))
                g[i].set(j);
        g[i].set(kMessageBits + i);
    }
    return g;
}

Generator const &generator()
{
    static const Generator g = build_generator(); // thread-safe one-time construction
    return g;
}

// Tracks the best and second-best candidates.
class Judge
{
public:
    Judge(Word const &hard, float const (&mag)[174], Word const &first) : hard_(hard), mag_(mag)
    {
        best_word_ = first;
        best_ = distance(first);
    }

    float distance(Word const &c) const
    {
        float d = 0.0f;
        for (int i = 0; i < 3; ++i) {
            std::uint64_t diff = c.w[i] ^ hard_.w[i];
            while (diff) {
                const int b = std::countr_zero(diff);
                d += mag_[64 * i + b];
                diff &= diff - 1;
            }
        }
        return d;
    }

    // From here on judge() first bounds a word's distance from below by byte tables of the
    // magnitudes (sums in double) and skips the exact sum where the bound alone shows that the
    // word changes neither the best nor the second: the float sum in bit order of at most 174
    // terms is at least (1 - 1.1e-5) times the true sum. Not used with a magnitude that is not
    // finite, nor for limits so small that rounding below the normal range could matter.
    void use_bound()
    {
        for (int b = 0; b < kCodewordBits; ++b)
            if (!std::isfinite(mag_[b]))
                return;
        for (int t = 0; t < kBoundBytes; ++t) {
            double *row = bound_table_[t];
            row[0] = 0.0;
            for (int v = 1; v < 256; ++v) {
                const int low = std::countr_zero(static_cast<unsigned>(v));
                const int b = 8 * t + low;
                row[v] = row[v & (v - 1)] + (b < kCodewordBits ? static_cast<double>(mag_[b]) : 0.0);
            }
        }
        bounded_ = true;
    }

    void judge(Word const &c)
    {
        if (c == best_word_)
            return;
        if (bounded_) {
            // A word at least as far as both the best and the second changes neither.
            const float limit = std::max(best_, second_);
            if (limit > 1e-30f && lower_bound(c) * (1.0 - 1e-4) >= static_cast<double>(limit))
                return;
        }
        const float d = distance(c);
        if (d < best_) {
            second_ = best_;
            best_ = d;
            best_word_ = c;
        } else if (d < second_) {
            second_ = d;
        }
    }

    Word const &best_word() const { return best_word_; }
    float best() const { return best_; }
    float second() const { return second_; }

private:
    static constexpr int kBoundBytes = (kCodewordBits + 7) / 8;

    double lower_bound(Word const &c) const
    {
        double d = 0.0;
        for (int i = 0; i < 3; ++i) {
            const std::uint64_t diff = c.w[i] ^ hard_.w[i];
            for (int j = 0; j < 8 && 8 * i + j < kBoundBytes; ++j)
                d += bound_table_[8 * i + j][(diff >> (8 * j)) & 0xFF];
        }
        return d;
    }

    Word const &hard_;
    float const (&mag_)[174];
    bool bounded_ = false;
    double bound_table_[kBoundBytes][256];
    Word best_word_;
    float best_ = 0.0f;
    float second_ = FLT_MAX;
};

// Set bits of a word without a library call (the baseline instruction set has no popcount).
inline int bit_count(std::uint64_t x)
{
    x -= (x >> 1) & 0x5555555555555555ull;
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

constexpr int kSignaturePositions = 43;
constexpr int kTripleMaxBits = 7;
constexpr int kPairKeys = 65536;

} // namespace

int ordered_statistics_decode(Llr const &llr, MessageBits &message, CodewordBits &codeword, int order,
                              float *best_distance, bool extended, float *second_distance, const Llr *reliabilities)
{
    Llr const &rel = reliabilities ? *reliabilities : llr;

    // A NaN reliability sorts as 0, so that the order stays a strict weak ordering.
    float key[174];
    for (int b = 0; b < kCodewordBits; ++b)
        key[b] = std::isnan(rel[b]) ? 0.0f : std::fabs(rel[b]);
    std::array<int, kCodewordBits> sorted;
    std::iota(sorted.begin(), sorted.end(), 0);
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) { return key[a] > key[b]; });

    Word hard_rel;
    Word hard;
    float mag[174];
    for (int b = 0; b < kCodewordBits; ++b) {
        if (rel[b] > 0.0f)
            hard_rel.set(b);
        if (llr[b] > 0.0f)
            hard.set(b);
        mag[b] = std::fabs(llr[b]);
    }

    Generator g = generator();
    std::array<int, kMessageBits> pivot{};
    std::array<bool, kCodewordBits> is_pivot{};
    int k = 0;
    for (int idx = 0; idx < kCodewordBits && k < kMessageBits; ++idx) {
        const int c = sorted[idx];
        int r = k;
        while (r < kMessageBits && !g[r].bit(c))
            ++r;
        if (r == kMessageBits)
            continue;
        std::swap(g[r], g[k]);
        for (int other = 0; other < kMessageBits; ++other)
            if (other != k && g[other].bit(c))
                g[other] ^= g[k];
        pivot[k] = c;
        is_pivot[c] = true;
        ++k;
    }
    if (k < kMessageBits)
        return -1;

    Word c0;
    for (int r = 0; r < kMessageBits; ++r)
        if (hard_rel.bit(pivot[r]))
            c0 ^= g[r];

    Judge judge(hard, mag, c0);
    if (order >= 2)
        judge.use_bound();

    if (order >= 1) {
        for (int m = 0; m < kMessageBits; ++m) {
            const Word cm = c0 ^ g[m];
            judge.judge(cm);
            if (order >= 2)
                for (int n = m + 1; n < kMessageBits; ++n)
                    judge.judge(cm ^ g[n]);
        }
    }

    if (order == 2 && extended) {
        // Signatures over the most reliable non-pivot positions.
        std::array<int, kSignaturePositions> positions{};
        int found = 0;
        for (int idx = 0; idx < kCodewordBits && found < kSignaturePositions; ++idx)
            if (!is_pivot[sorted[idx]])
                positions[found++] = sorted[idx];

        std::array<std::uint64_t, kMessageBits> sig{};
        std::uint64_t s0 = 0;
        for (int t = 0; t < found; ++t) {
            const int b = positions[t];
            for (int r = 0; r < kMessageBits; ++r)
                if (g[r].bit(b))
                    sig[r] |= std::uint64_t{1} << t;
            if (c0.bit(b) != hard_rel.bit(b))
                s0 |= std::uint64_t{1} << t;
        }

        for (int a = 0; a < kMessageBits; ++a) {
            const std::uint64_t sa = s0 ^ sig[a];
            for (int b = a + 1; b < kMessageBits; ++b) {
                const std::uint64_t sab = sa ^ sig[b];
                for (int c = b + 1; c < kMessageBits; ++c)
                    if (bit_count(sab ^ sig[c]) <= kTripleMaxBits)
                        judge.judge(c0 ^ g[a] ^ g[b] ^ g[c]);
            }
        }

        if (!reliabilities) {
            // File every pair under the low 16 bits of its signature, by counting sort.
            constexpr int kPairs = kMessageBits * (kMessageBits - 1) / 2;
            std::vector<std::uint32_t> start(kPairKeys + 1, 0);
            for (int a = 0; a < kMessageBits; ++a)
                for (int b = a + 1; b < kMessageBits; ++b)
                    ++start[((sig[a] ^ sig[b]) & 0xFFFF) + 1];
            for (int key = 0; key < kPairKeys; ++key)
                start[key + 1] += start[key];
            std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
            std::vector<std::uint16_t> pairs(kPairs); // a * 256 + b
            for (int a = 0; a < kMessageBits; ++a)
                for (int b = a + 1; b < kMessageBits; ++b)
                    pairs[next[(sig[a] ^ sig[b]) & 0xFFFF]++] = static_cast<std::uint16_t>(a << 8 | b);

            for (int gi = 0; gi < kMessageBits; ++gi) {
                for (int hi = gi + 1; hi < kMessageBits; ++hi) {
                    const unsigned key = static_cast<unsigned>((sig[gi] ^ sig[hi] ^ s0) & 0xFFFF);
                    const Word cgh = c0 ^ g[gi] ^ g[hi];
                    for (int probe = -1; probe < 16; ++probe) {
                        const unsigned pk = probe < 0 ? key : key ^ (1u << probe);
                        for (std::uint32_t i = start[pk]; i < start[pk + 1]; ++i) {
                            const int p = pairs[i] >> 8;
                            const int q = pairs[i] & 0xFF;
                            if (p > hi)
                                judge.judge(cgh ^ g[p] ^ g[q]);
                        }
                    }
                }
            }
        }
    }

    Word const &best = judge.best_word();
    for (int b = 0; b < kCodewordBits; ++b)
        codeword[b] = best.bit(b) ? 1 : 0;
    std::copy(codeword.begin() + kMessageBits, codeword.end(), message.begin());
    if (best_distance)
        *best_distance = judge.best();
    if (second_distance)
        *second_distance = judge.second();
    const Word diff = best ^ hard;
    return std::popcount(diff.w[0]) + std::popcount(diff.w[1]) + std::popcount(diff.w[2]);
}

} // namespace zelcore::decoder
