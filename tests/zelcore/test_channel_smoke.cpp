// End-to-end decodes of synthetic periods through the channel decoders.
#include "support/channel_harness.hpp"
#include "zelcore/legacy_decoder.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace zeltest;
namespace zd = zelcore::detail;

namespace {

// Index of the decode matching `s` in time and frequency, or -1.
int find_decode(std::vector<zelcore::events::Decoded> const &got, Sent const &s, double spacing)
{
    for (std::size_t i = 0; i < got.size(); ++i) {
        const auto &d = got[i];
        // Text and type must match exactly, while frequency and time have a tolerance. With a
        // spacing of 6.25 the frequency may be off by 3.125 Hz; a spacing below 2 still leaves 1
        // Hz. The first match wins, so a duplicate decode doesn't show here and callers must
        // compare the list size as well.
        if (d.data == s.text && d.type == s.type &&
            std::fabs(d.frequency - s.frequency) <= std::max(1.0, spacing / 2) && std::fabs(d.dt - s.dt) <= 0.1)
            return static_cast<int>(i);
    }
    return -1;
}

// Start and size are read from `st` at `m.index`, so the state must already be filled for this
// submode; otherwise the decoder looks at the wrong part of the ring.
template <class Decoder>
void decode_period_of(Decoder &dec, zelcore::DecodeState const &st, SubmodeInfo const &m, Recorder &rec)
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
        // The jitter moves each carrier by at most 18.5 Hz, so neighbours stay at least 163 Hz
        // apart and no decode can match two signals. Start times stay within 0.15 s of nominal. A
        // braced list is evaluated left to right, which fixes the order of the draws from `rng`.
        Sent s{readable_text(rng, 0), 0, 300.0 + 200.0 * i + 37.0 * jitter(rng) + 0.4, 0.3 * jitter(rng)};
        add_frame(ring, kNormal, period_start, s, amplitude_for_snr(-10, sigma), phase(rng));
        sent.push_back(s);
    }
    auto st = make_state(to_int16(ring), kNormal, period_start);
    auto dec = std::make_unique<zd::NormalDecoder>();
    Recorder rec;
    decode_period_of(*dec, st, kNormal, rec);
    int found = 0;
    for (auto const &s : sent) {
        const int i = find_decode(rec.decoded, s, 6.25);
        EXPECT_GE(i, 0) << s.text << " at " << s.frequency;
        if (i >= 0)
            ++found;
    }
    EXPECT_EQ(found, 10);
    // Finding all ten isn't enough: an eleventh entry would be a duplicate or a false decode, and
    // only the size shows it.
    EXPECT_EQ(rec.decoded.size(), 10u);
}

namespace {

template <class Decoder>
std::vector<zelcore::events::Decoded> decode_ring(std::vector<double> const &ring, SubmodeInfo const &m,
                                                  long period_start, bool deep = false)
{
    auto st = make_state(to_int16(ring), m, static_cast<int>(period_start));
    st.deep = deep;
    // There is one decoder per `Decoder` type and thread, kept between calls and between tests in
    // the same process. Whatever a decoder retains from one period is therefore present in the
    // next; `decode_window` builds a new one instead.
    static thread_local std::unique_ptr<Decoder> dec;
    if (!dec)
        dec = std::make_unique<Decoder>();
    Recorder rec;
    decode_period_of(*dec, st, m, rec);
    return rec.decoded;
}

template <class Decoder>
void clean_frame_decodes(SubmodeInfo const &m)
{
    std::mt19937_64 rng(1000 + m.submode);
    for (int type : {0, 3, 5}) {
        std::vector<double> ring(kRing, 0.0);
        add_noise(ring, 100, 11 + type);
        Sent s{readable_text(rng, type), type, 1187.3, 0.07};
        add_frame(ring, m, 240000, s, amplitude_for_snr(0, 100), 1.0);
        auto got = decode_ring<Decoder>(ring, m, 240000);
        // `got[0]` is read below, so an empty result must stop here. The ASSERT returns from this
        // helper only: the remaining types of this submode are skipped, but the test goes on with
        // the next submode.
        ASSERT_EQ(got.size(), 1u) << "submode " << m.submode << " type " << type;
        EXPECT_GE(find_decode(got, s, 12000.0 / m.nsps), 0) << "submode " << m.submode;
        EXPECT_EQ(got[0].submode, m.submode);
        EXPECT_EQ(got[0].utc, 120000);
    }
}

} // namespace

TEST(ChannelSmoke, EachSubmodeDecodesACleanFrame)
{
    clean_frame_decodes<zd::NormalDecoder>(kNormal);
    clean_frame_decodes<zd::FastDecoder>(kFast);
    clean_frame_decodes<zd::TurboDecoder>(kTurbo);
    clean_frame_decodes<zd::SlowDecoder>(kSlow);
    clean_frame_decodes<zd::UltraDecoder>(kUltra);
}

TEST(ChannelSmoke, NoiseOnlyPeriodsDecodeNothing)
{
    // The tag carries the decoder type as an ordinary argument, so the lambda can deduce it and
    // recover it through `::type`.
    auto run = [](auto tag, SubmodeInfo const &m, int periods) {
        using Decoder = typename decltype(tag)::type;
        for (int p = 0; p < periods; ++p) {
            std::vector<double> ring(kRing, 0.0);
            // Every submode and period gets its own noise: Slow's second period, for example, uses
            // seed 5000 + 400 + 1 = 5401. The same ring is then decoded plain and deep, so a false
            // decode seen in only one of the two comes from the depth and not from other noise.
            add_noise(ring, 300, 5000 + 100 * m.submode + p);
            for (bool deep : {false, true}) {
                auto got = decode_ring<Decoder>(ring, m, 100000 * p, deep);
                EXPECT_TRUE(got.empty()) << "submode " << m.submode << " period " << p << " deep " << deep << ": "
                                         << (got.empty() ? "" : got[0].data);
            }
        }
    };
    run(std::type_identity<zd::NormalDecoder>{}, kNormal, 4);
    run(std::type_identity<zd::FastDecoder>{}, kFast, 4);
    run(std::type_identity<zd::TurboDecoder>{}, kTurbo, 4);
    run(std::type_identity<zd::SlowDecoder>{}, kSlow, 2);
    run(std::type_identity<zd::UltraDecoder>{}, kUltra, 4);
}

namespace {

// Decodes the first `window` samples of the period at `start` with a new decoder of `m`.
std::vector<zelcore::events::Decoded> decode_window(std::vector<double> const &ring, SubmodeInfo const &m, int start,
                                                    int window)
{
    auto st = make_state(to_int16(ring), m, start);
    // `make_state` has already set a size for this submode. It is replaced so that the state and
    // the `window` argument passed to `decode_period` agree.
    st.sizes[m.index] = window;
    Recorder rec;
    auto cb = rec.callback();
    auto run = [&](auto &dec) { dec.decode_period(st, cb, start, window); };
    switch (m.submode) {
    case 0:
        // The temporary pointer lives until the end of the full expression, so the decoder
        // outlasts the call that uses it.
        run(*std::make_unique<zd::NormalDecoder>());
        break;
    case 1:
        run(*std::make_unique<zd::FastDecoder>());
        break;
    case 2:
        run(*std::make_unique<zd::TurboDecoder>());
        break;
    case 4:
        run(*std::make_unique<zd::SlowDecoder>());
        break;
    // Ultra, submode 8, lands here, and so would any number without a case of its own. A new
    // submode needs its own case or it is decoded as Ultra.
    default:
        run(*std::make_unique<zd::UltraDecoder>());
        break;
    }
    return rec.decoded;
}

} // namespace

TEST(ChannelSmoke, LateAndEarlyFramesInsideTheDecodeWindowDecode)
{
    // Frames 6 dB above the 50 % point that start up to the latest start whose frame still lies
    // wholly inside the window the application decodes (Turbo and Ultra: samplesNeeded; the
    // others: the last window a period is sure to get), or in a whole period, or a second early.
    struct Case
    {
        SubmodeInfo m;
        int window; // samples from the period start
        double dt;  // s from the nominal start
        double snr;
    };
    // A longer window allows a later start. Slow's grows from 347616 to 360000 samples, 12384 more
    // or 1.032 s at 12000 a second, and its start moves by 1.02 s, from 3.18 to 4.2. Changing a
    // window therefore means working out `dt` again.
    const Case cases[] = {
        {kNormal, 170832, 1.09, -14.7}, {kFast, 113952, 1.39, -12.7}, {kTurbo, 54600, 0.49, -9.5},
        {kTurbo, 54600, -1.0, -9.5},    {kSlow, 347616, 3.18, -17.6}, {kSlow, 360000, 4.2, -17.6},
        {kUltra, 37536, 0.49, -7.4},    {kUltra, 48000, 1.3, -7.4},   {kUltra, 37536, -1.0, -7.4},
    };
    // One generator runs through all the cases, so inserting or reordering a case changes the
    // texts of those after it.
    std::mt19937_64 rng(31);
    for (Case const &c : cases) {
        std::vector<double> ring(kRing, 0.0);
        add_noise(ring, 300, 77 + c.m.submode);
        Sent s{readable_text(rng, 3), 3, 1311.7, c.dt};
        add_frame(ring, c.m, 120000, s, amplitude_for_snr(c.snr, 300), 0.7);
        auto got = decode_window(ring, c.m, 120000, c.window);
        // EXPECT is enough here, since `find_decode` returns -1 for an empty list and the
        // remaining cases still run.
        EXPECT_EQ(got.size(), 1u) << "submode " << c.m.submode << " dt " << c.dt;
        EXPECT_GE(find_decode(got, s, 12000.0 / c.m.nsps), 0) << "submode " << c.m.submode << " dt " << c.dt;
    }
}

TEST(ChannelSmoke, FramesKeyedLateWithTheirFirstSymbolsCutDecode)
{
    // A frame keyed late in its period goes out without the symbols already due, the first
    // Costas array among them; the rest is on time. 20 symbols is more than the transmit rules
    // ever cut. Such a frame, 5 dB above the 50 % point, is found by its other two arrays and
    // decodes at its nominal start, in the window the application decodes.
    struct Case
    {
        SubmodeInfo m;
        int window;
        double snr;
    };
    const Case cases[] = {
        {kNormal, 170832, -15.7}, {kFast, 113952, -13.7}, {kTurbo, 54600, -10.5},
        {kSlow, 347616, -18.6},   {kUltra, 37536, -8.4},
    };
    std::mt19937_64 rng(47);
    for (Case const &c : cases)
        for (int cut : {7, 13, 20})
            for (double dt : {0.0, 0.2}) {
                std::vector<double> ring(kRing, 0.0);
                // The seed leaves `dt` out, so both start times of a given submode and cut are
                // tried against identical noise.
                add_noise(ring, 300, 91 + 10 * c.m.submode + cut);
                Sent s{readable_text(rng, 3), 3, 1062.4, dt};
                // `s.dt` remains the nominal start of the whole frame, not the time of the first
                // symbol sent. The 0.1 s tolerance in `find_decode` thus checks that the decoder
                // reports the frame's start even though its beginning is absent.
                add_frame(ring, c.m, 120000, s, amplitude_for_snr(c.snr, 300), 2.1, 0, cut);
                auto got = decode_window(ring, c.m, 120000, c.window);
                EXPECT_EQ(got.size(), 1u) << "submode " << c.m.submode << " cut " << cut << " dt " << dt;
                EXPECT_GE(find_decode(got, s, 12000.0 / c.m.nsps), 0)
                    << "submode " << c.m.submode << " cut " << cut << " dt " << dt;
            }
}

TEST(ChannelSmoke, OnePassOverAllFiveSubmodesThroughTheDecodeDriver)
{
    std::mt19937_64 rng(555);
    std::vector<double> ring(kRing, 0.0);
    add_noise(ring, 100, 99);
    struct Slot
    {
        SubmodeInfo m;
        long start;
        double freq;
    };
    const Slot slots[] = {{kNormal, 600000, 700.0},
                          {kFast, 630000, 1150.0},
                          {kTurbo, 700000, 1600.0},
                          {kSlow, 360000, 400.0},
                          {kUltra, 715000, 2400.0}};
    std::vector<std::pair<int, Sent>> sent;
    // The state is filled by hand because it must hold a start and a size for five submodes at
    // once, each pointing at its own stretch of the one ring.
    zelcore::DecodeState st;
    for (auto const &s : slots) {
        Sent f{readable_text(rng, 3), 3, s.freq, 0.1};
        add_frame(ring, s.m, s.start, f, amplitude_for_snr(5, 100), 0.5);
        sent.emplace_back(s.m.submode, f);
        st.starts[s.m.index] = static_cast<int>(s.start);
        st.sizes[s.m.index] = s.m.period * kRate;
    }
    // The conversion has to follow the loop: samples taken earlier would lack the frames added
    // later.
    st.samples = to_int16(ring);
    st.utc = 101530;
    st.frequency = 1500;
    st.low_frequency = 0;
    st.high_frequency = 5000;
    st.nsubmodes = 0x1F;
    st.sync_events = true;
    std::vector<zelcore::events::Variant> events;
    const auto total = zelcore::legacy_decode(st, [&](zelcore::events::Variant const &v) { events.push_back(v); });
    EXPECT_EQ(total, 5);
    // `front()` and `back()` are undefined on an empty vector, so this has to stop the test.
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(std::holds_alternative<zelcore::events::DecodeStarted>(events.front()));
    EXPECT_TRUE(std::holds_alternative<zelcore::events::DecodeFinished>(events.back()));
    std::vector<int> order;
    for (auto const &v : events)
        if (auto d = std::get_if<zelcore::events::Decoded>(&v)) {
            order.push_back(d->submode);
            bool ok = false;
            // Submode numbers are unique among the slots, so the outer loop merely supplies the
            // `nsps` belonging to the decode. The limit 6000 / nsps is half the tone spacing, as
            // in `find_decode` but without its 1 Hz floor.
            for (auto const &s : slots)
                for (auto const &[sub, f] : sent)
                    ok |= sub == d->submode && s.m.submode == sub && f.text == d->data &&
                          std::fabs(f.frequency - d->frequency) <= 6000.0 / s.m.nsps && std::fabs(f.dt - d->dt) < 0.1;
            EXPECT_TRUE(ok) << d->submode << " " << d->data << " " << d->frequency << " " << d->dt;
        }
    // The slots are listed as 0, 1, 2, 4, 8 and their starts follow neither direction, so this
    // order can come only from the driver. Exact equality also rules out a submode that decodes
    // twice.
    EXPECT_EQ(order, (std::vector<int>{8, 4, 2, 1, 0}));
}

#include "zelcore/protocol/varicode.hpp"

TEST(ChannelSmoke, HeardCallsignsHelpWeakDirectedFramesDecode)
{
    // Weak directed frames from heard stations to this station: the a-priori patterns of the
    // own and heard callsigns decode clearly more of them than the plain ladder does.
    const char *calls[] = {"K1ABC", "G4DEF", "JA1GHI", "DL2JKL", "F5MNO", "VK3PQR", "PY2STU", "EA4VWX"};
    bool portable = false;
    const std::uint32_t own = zelcore::protocol::varicode::pack_callsign("W2XYZ", &portable);
    std::vector<std::uint32_t> heard;
    for (auto c : calls)
        heard.push_back(zelcore::protocol::varicode::pack_callsign(c, &portable));
    int plain = 0, hinted = 0;
    std::mt19937_64 rng(8);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int period = 0; period < 3; ++period) {
        std::vector<double> ring(kRing, 0.0);
        add_noise(ring, 300, 900 + period);
        std::vector<Sent> sent;
        // `heard[i]` isn't bounds-checked, so this count must not exceed the number of entries in
        // `calls`. Carriers lie at least 150 Hz apart, and three periods of eight frames give the
        // 24 in the printed line.
        for (int i = 0; i < 8; ++i) {
            Sent s{directed_text(heard[i], own, 25, static_cast<int>(rng() % 60)), 3, 300.0 + 250.0 * i + 100 * u(rng),
                   0.4 * u(rng) - 0.2};
            add_frame(ring, kNormal, 0, s, amplitude_for_snr(-21.5, 300), 6.0 * u(rng));
            sent.push_back(s);
        }
        // Both passes see the same samples, so the difference in their counts is due to the hints.
        // The state is built anew each time, which keeps the callsigns out of the plain pass.
        for (bool hints : {false, true}) {
            auto st = make_state(to_int16(ring), kNormal, 0);
            if (hints) {
                st.my_call = own;
                st.heard_calls = heard;
            }
            static auto dec = std::make_unique<zd::NormalDecoder>();
            Recorder rec;
            decode_period_of(*dec, st, kNormal, rec);
            int n = 0;
            for (auto const &s : sent)
                n += find_decode(rec.decoded, s, 6.25) >= 0;
            // `n` counts the frames found, so any surplus in the list is a decode of something
            // that was not sent, or a repeat.
            EXPECT_EQ(rec.decoded.size(), static_cast<std::size_t>(n)) << "false decodes";
            (hints ? hinted : plain) += n;
        }
    }
    std::printf("directed frames at -21.5 dB: %d/24 plain, %d/24 with hints\n", plain, hinted);
    // With 24 frames in total this can hold only while `plain` is at most 20. A stronger signal
    // that lifts the plain count above that makes the test fail however good the hints are.
    EXPECT_GE(hinted, plain + 4);
}
