#pragma once
// The exhaustive search of directed hints. A directed frame between two known callsigns leaves
// twelve bits open (the command, its number and the last-frame flag); its checksum and parity
// bits follow from them, so every codeword bit is a fixed bit of the pattern plus a parity of
// those twelve. All 4,096 frames of a pattern are then scored at once on the symbol powers: each
// data symbol's tone metric, expanded over its three tone bits, lands on the open-bit parities
// of those bits, and one Walsh-Hadamard transform gives every frame's summed metric.
#include "zelcore/channel/records.hpp"
#include "zelcore/decoder/costas.hpp"
#include "zelcore/decoder/ldpc.hpp"
#include "zelcore/legacy_encode.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zelcore::detail {

class DirectedSearch
{
public:
    static constexpr int kFree = 12;
    static constexpr int kSpace = 1 << kFree;
    // Message bits a pattern with both callsigns leaves open: command, number, last-frame flag.
    static constexpr std::array<int, kFree> kFreeBits = {59, 60, 61, 62, 63, 66, 67, 68, 69, 70, 71, 73};

    struct Best
    {
        int pattern = -1;          // index into the patterns given to `prepare`
        int config = 0;            // the open bits, bit j for kFreeBits[j]
        float score = 0.0f;        // the best frame's metric in noise standard deviations above its mean
        float second = 0.0f;       // the same for the best other frame
        float fit = 0.0f;          // the best frame's summed shares over the summed largest shares
        float data_share = 0.0f;   // mean share of the best frame's tones in the data symbols
        float costas_share = 0.0f; // mean share of the Costas tones
    };

    // Sets the checksum bits 75..86 of a message whose bits 0..74 are set, and its codeword, by
    // the frame encoder.
    static void encode(MessageBits &m, CodewordBits &cw)
    {
        char text[13] = {};
        for (int c = 0; c < 12; ++c) {
            int v = 0;
            for (int b = 0; b < 6; ++b)
                v = 2 * v + (m[6 * c + b] != 0);
            text[c] = decoder::kFrameAlphabet[static_cast<std::size_t>(v)];
        }
        const int type = 4 * (m[72] != 0) + 2 * (m[73] != 0) + (m[74] != 0);
        std::array<int, 79> tones{};
        legacy_encode(type, *protocol::costas(protocol::kCostasNormal), text, tones.data());
        for (int k = 0; k < 58; ++k)
            for (int b = 0; b < 3; ++b)
                cw[3 * k + b] = static_cast<std::int8_t>((tones[data_symbol(k)] >> (2 - b)) & 1);
        for (int i = 75; i < 87; ++i)
            m[i] = cw[87 + i];
    }

    // Takes the directed patterns that fix every bit but the open ones; the others are left to
    // the a-priori pass.
    void prepare(std::vector<Pattern> const &patterns)
    {
        bases_.clear();
        indices_.clear();
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            Pattern const &p = patterns[i];
            bool closed = p[0] == 0 && p[1] == 1 && p[2] == 1;
            for (int b = 0; b < 75 && closed; ++b)
                closed = is_free(b) ? p[b] < 0 : p[b] >= 0;
            if (!closed)
                continue;
            MessageBits m{};
            CodewordBits cw{};
            frame_of(p, 0, m, cw);
            bases_.push_back(cw);
            indices_.push_back(static_cast<int>(i));
        }
    }

    bool empty() const { return bases_.empty(); }
    void clear()
    {
        bases_.clear();
        indices_.clear();
    }

    // The best frame of all prepared patterns for the attempt's symbol powers. Each symbol's
    // metric is its tone powers as shares of their mean, so that noise scores 1 a symbol on
    // average and no single loud symbol outweighs the rest.
    Best search(Attempt const &a, protocol::CostasArrays const &costas) const
    {
        Best best;
        Tables const &t = tables();
        float share[58][8];
        int symbols = 0;
        float largest = 0.0f;
        for (int k = 0; k < 58; ++k) {
            float sum = 0.0f;
            for (int v = 0; v < 8; ++v) {
                share[k][v] = a.data_mag[v][k] * a.data_mag[v][k];
                sum += share[k][v];
            }
            if (!(sum > 0.0f)) {
                std::fill(std::begin(share[k]), std::end(share[k]), 0.0f);
                continue;
            }
            ++symbols;
            float top = 0.0f;
            for (float &x : share[k]) {
                x *= 8.0f / sum;
                top = std::max(top, x);
            }
            largest += top;
        }
        if (symbols == 0 || bases_.empty())
            return best;

        // Walsh coefficients of each symbol's metric over its tone bits: coefficient s (1..7)
        // multiplies the parity of the tone bits in s.
        float walsh[58][8];
        for (int k = 0; k < 58; ++k)
            for (int s = 1; s < 8; ++s) {
                float c = 0.0f;
                for (int v = 0; v < 8; ++v)
                    c += (__builtin_popcount(static_cast<unsigned>(s & v)) & 1) ? -share[k][v] : share[k][v];
                walsh[k][s] = c / 8.0f;
            }

        float top = -1e30f, runner = -1e30f;
        std::array<float, kSpace> y{};
        for (std::size_t p = 0; p < bases_.size(); ++p) {
            CodewordBits const &base = bases_[p];
            y.fill(0.0f);
            for (int k = 0; k < 58; ++k)
                for (int s = 1; s < 8; ++s) {
                    // Tone bit 4 is codeword bit 3k, 2 is 3k+1, 1 is 3k+2.
                    unsigned mask = 0;
                    int sign = 0;
                    for (int b = 0; b < 3; ++b)
                        if (s & (4 >> b)) {
                            mask ^= t.gen[3 * k + b];
                            sign ^= base[3 * k + b];
                        }
                    y[mask] += sign ? -walsh[k][s] : walsh[k][s];
                }
            transform(y);
            for (int u : t.valid) {
                const float score = y[static_cast<std::size_t>(u)];
                if (score > top) {
                    runner = top;
                    top = score;
                    best.pattern = indices_[p];
                    best.config = u;
                } else if (score > runner) {
                    runner = score;
                }
            }
        }
        // A noise symbol's share of any one tone is 8 Beta(1, 7), of variance 7/9; the
        // transform leaves out the mean of 1 a symbol.
        const float sigma = std::sqrt(static_cast<float>(symbols) * 7.0f / 9.0f);
        best.score = top / sigma;
        best.second = runner / sigma;
        const float captured = static_cast<float>(symbols) + top;
        best.fit = captured / largest;
        best.data_share = captured / static_cast<float>(symbols);

        float costas_sum = 0.0f;
        int costas_symbols = 0;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 7; ++i) {
                const int n = 36 * j + i;
                float sum = 0.0f;
                for (int v = 0; v < 8; ++v)
                    sum += a.tone_mag[v][n] * a.tone_mag[v][n];
                if (!(sum > 0.0f))
                    continue;
                const float m = a.tone_mag[costas[j][i]][n];
                costas_sum += 8.0f * m * m / sum;
                ++costas_symbols;
            }
        best.costas_share = costas_symbols ? costas_sum / static_cast<float>(costas_symbols) : 0.0f;
        return best;
    }

    // The frame bits and codeword of pattern `p` with the open bits `config`.
    static void frame_of(Pattern const &p, int config, MessageBits &m, CodewordBits &cw)
    {
        m.fill(0);
        for (int b = 0; b < 75; ++b)
            m[b] = static_cast<std::int8_t>(p[b] > 0 ? 1 : 0);
        for (int j = 0; j < kFree; ++j)
            m[kFreeBits[j]] = static_cast<std::int8_t>((config >> j) & 1);
        encode(m, cw);
    }

private:
    struct Tables
    {
        std::array<unsigned, 174> gen{}; // per codeword bit, the open bits whose parity it adds
        std::vector<int> valid;          // the open bits of frames the checks can take
    };

    static bool is_free(int b) { return std::find(kFreeBits.begin(), kFreeBits.end(), b) != kFreeBits.end(); }

    static Tables const &tables()
    {
        static const Tables t = [] {
            Tables r;
            MessageBits m{};
            CodewordBits zero{};
            encode(m, zero);
            for (int j = 0; j < kFree; ++j) {
                MessageBits e{};
                e[static_cast<std::size_t>(kFreeBits[j])] = 1;
                CodewordBits cw{};
                encode(e, cw);
                for (int i = 0; i < 174; ++i)
                    if (cw[i] != zero[i])
                        r.gen[i] |= 1u << j;
            }
            // Only the two SNR commands (25 and 29) carry a number.
            for (int u = 0; u < kSpace; ++u) {
                int command = 0;
                for (int j = 0; j < 5; ++j)
                    command = (command << 1) | ((u >> j) & 1);
                const int number = (u >> 5) & 63;
                if (command == 25 || command == 29 || number == 0)
                    r.valid.push_back(u);
            }
            return r;
        }();
        return t;
    }

    static void transform(std::array<float, kSpace> &y)
    {
        for (std::size_t h = 1; h < y.size(); h *= 2)
            for (std::size_t i = 0; i < y.size(); i += 2 * h)
                for (std::size_t j = i; j < i + h; ++j) {
                    const float a = y[j], b = y[j + h];
                    y[j] = a + b;
                    y[j + h] = a - b;
                }
    }

    std::vector<CodewordBits> bases_;
    std::vector<int> indices_;
};

} // namespace zelcore::detail
