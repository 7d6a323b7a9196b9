// End-to-end decodes of synthetic periods through the channel decoders.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "support/channel_harness.hpp"

using namespace zeltest;
namespace zd = zelcore::detail;

namespace {

// Index of the decode matching `s` in time and frequency, or -1.
int find_decode(std::vector<zelcore::events::Decoded> const& got, Sent const& s, double spacing)
{
    for (std::size_t i = 0; i < got.size(); ++i) {
        const auto& d = got[i];
        if (d.data == s.text && d.type == s.type && std::fabs(d.frequency - s.frequency) <= std::max(1.0, spacing / 2)
            && std::fabs(d.dt - s.dt) <= 0.1)
            return static_cast<int>(i);
    }
    return -1;
}

template <class Decoder>
void decode_period_of(Decoder& dec, zelcore::DecodeState const& st, SubmodeInfo const& m, Recorder& rec)
{
    auto cb = rec.callback();
    dec.decode_period(st, cb, st.starts[m.index], st.sizes[m.index]);
}

} // namespace

TEST(ChannelSmoke, TenSignalsInOneNormalPeriodAllDecode)
{
    std::mt19937_64 rng(20261221);
    const double sigma = 300;
    std::vector<double> ring(kRing, 0.0);
    const long period_start = 700000; // wraps round the ring's end
    add_noise(ring, sigma, 7);
    std::vector<Sent> sent;
    std::uniform_real_distribution<double> jitter(-0.5, 0.5);
    std::uniform_real_distribution<double> phase(0, 2 * M_PI);
    for (int i = 0; i < 10; ++i) {
        Sent s{readable_text(rng, 0), 0, 300.0 + 200.0 * i + 37.0 * jitter(rng) + 0.4, 0.3 * jitter(rng)};
        add_frame(ring, kNormal, period_start, s, amplitude_for_snr(-10, sigma), phase(rng));
        sent.push_back(s);
    }
    auto st = make_state(to_int16(ring), kNormal, period_start);
    auto dec = std::make_unique<zd::NormalDecoder>();
    Recorder rec;
    decode_period_of(*dec, st, kNormal, rec);
    int found = 0;
    for (auto const& s : sent) {
        const int i = find_decode(rec.decoded, s, 6.25);
        EXPECT_GE(i, 0) << s.text << " at " << s.frequency;
        if (i >= 0)
            ++found;
    }
    EXPECT_EQ(found, 10);
    EXPECT_EQ(rec.decoded.size(), 10u);
}
