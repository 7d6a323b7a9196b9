// End-to-end sensitivity and speed of the channel decoders, measured through legacy_decode
// with decode requests built as the application builds them.
//
// Signals: frames from the protocol packers (heartbeat, directed, compound, data), tones from
// ZEL::encode, synthesised as continuous-phase 8-FSK at 12 kHz with random phase, random
// audio frequency and fractional time offsets; white Gaussian noise; SNR in 2500 Hz.
//
// Usage: channel_bench [--quick] [--seed N] [--submode normal|fast|turbo|slow|ultra]
//                      [--false-periods N] [--frames N] [--no-sweeps] [--hints]
// With --hints every frame is a directed frame from one of 32 heard stations to this station,
// and the decode requests carry the own and heard callsigns as the hint memory fills them;
// --hints-elsewhere directs the same frames to another station, so that any frame decoded as
// one to this station is false.
// Further measurements instead of the sensitivity runs:
//   --false-hints      noise-only periods (--false-periods N, --threads N up to 8) with the own
//                      callsign, 32 unrelated heard callsigns and 150 unrelated heard frames
//   --false-plain      the same noise-only periods without hints
//   --weak-strong N    N Normal periods with a 0 dB and a -18 dB signal 10 to 20 Hz apart
//   --capacity         Normal periods with 5, 10, 20 and 40 signals at -10 and -18 dB
//   --minute N         N minutes of the application's decode schedule of all five submodes at
//                      once (every window it hands over, hints on, --minute-signals frames per
//                      period and submode): decoder CPU time as a share of one core
//   --timing P         decode time per period, one thread: P periods of the submode (--submode,
//                      default all) with --timing-signals K frames each (default 10 in Normal,
//                      the sensitivity runs' count otherwise) at --timing-db DB above the 50 %
//                      point (default 3), decoded with hints off and then the same periods with
//                      hints on (own callsign, the senders' 32 callsigns, 150 unrelated heard
//                      frames); p50/p90 of wall and thread CPU time
//   --late             late and early frames: decode rate per start offset from -1.0 s to the
//                      latest start whose frame lies wholly inside the application's decode
//                      window, 6 dB above the 50 % point (--late-db DB above it instead;
//                      --late-periods N periods per offset)
//   --cut              frames keyed late, their leading symbols cut away: decode rate and 50 %
//                      point per number of symbols cut (--late-periods N periods per point)
// --snr-lo/--snr-hi DB set the sensitivity points relative to the expected 50 % point.
// --sweep-db DB runs the impairment sweeps at DB instead of 1.5 dB above the measured 50 %
// point (to compare builds whose 50 % points differ).
// --app-window decodes, in every run, the window the application hands the decoder for a period
// instead of the whole period (see app_window).
// --dump prints every decode (`decode ...` lines, --minute's too) so that two builds can be compared
// line for line.
#include "protocol/Varicode.h"
#include "protocol/ZELEncoder.h"
#include "protocol/ZELSubmode.h"
#include "support/zel_signal.hpp"
#include "zelcore/legacy_decoder.hpp"
#include "zelcore/protocol/varicode.hpp"

#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

using namespace zeltest;

namespace {

struct Mode
{
    const char *name;
    int submode, index, nsps, period;
    double delay;
    int costas;
    int per_buffer; // sigs per buffer in the sensitivity runs
    double target;  // expected 50 % point, dB
    double ref50;   // the measured 50 % point (hints off) the late-frame sweep is referred to
};

const Mode kModes[] = {
    {"NORMAL", 0, 0, 1920, 15, 0.5, 0, 10, -21, -20.7}, {"FAST", 1, 1, 1200, 10, 0.2, 1, 8, -19, -18.7},
    {"TURBO", 2, 2, 600, 6, 0.1, 1, 4, -16, -15.5},     {"SLOW", 4, 3, 3840, 30, 0.5, 1, 12, -24, -23.6},
    {"ULTRA", 8, 4, 384, 4, 0.1, 1, 3, -14, -13.4},
};

// The samples, from the period start, of the last window the application hands the decoder for
// a period (decode scheduling: audio arrives in blocks of 3096 samples). Turbo and Ultra get one
// window of samplesNeeded per period. The others get a window from the period start over all
// samples so far at the first block with at least samplesForSymbols - 18000 samples, then at
// every block at least 12000 samples after the previous one (four blocks, 12384 samples), while
// inside the period; the last of these depends on where the blocks fall, and the smallest last
// window over all block phases is the one every period is sure to get.
int app_window(Mode const &m)
{
    if (m.submode == 2 || m.submode == 8)
        return ZEL::Submode::samplesNeeded(m.submode);
    constexpr int kBlock = 3096;
    const int period = ZEL::Submode::samplesPerPeriod(m.submode);
    const int first = ZEL::Submode::samplesForSymbols(m.submode) - 18000;
    int smallest = period;
    for (int phase = 0; phase < kBlock; ++phase) {
        int ready = first + ((phase - first) % kBlock + kBlock) % kBlock; // first block end >= first
        int last = ready;
        for (;;) {
            int next = last + 12000;
            next += ((phase - next) % kBlock + kBlock) % kBlock;
            if (next >= period)
                break;
            last = next;
        }
        smallest = std::min(smallest, last);
    }
    return smallest;
}

// Latest start (s from the nominal frame start) at which a frame lies wholly inside the window.
double latest_start(Mode const &m) { return static_cast<double>(app_window(m) - 79 * m.nsps) / kRate - m.delay; }

struct Frame
{
    std::string text;
    int type;
};

// A pool of frames made by the protocol packers.
class FramePool
{
public:
    explicit FramePool(std::uint64_t seed, bool hinted = false, bool elsewhere = false)
        : rng_(seed), hinted_(hinted), to_(elsewhere ? kElsewhere : kOwn)
    {
        if (hinted_)
            while (roster_.size() < 32) {
                const QString c = call();
                if (!roster_.contains(c) && c != kOwn)
                    roster_.append(c);
            }
    }

    static constexpr const char *kOwn = "W2XYZ";
    static constexpr const char *kElsewhere = "K9QQQ";
    QStringList const &roster() const { return roster_; }

    Frame next()
    {
        if (hinted_) {
            static const char *cmds[] = {" SNR -12", " HEARTBEAT SNR -5", " ACK", " SNR -20", " HEARING?"};
            for (;;) {
                QString to, cmd, num;
                bool tc = false;
                int n = 0;
                const QString f = Varicode::packDirectedMessage(
                    QString(to_) + cmds[rng_() % 5], roster_[static_cast<int>(rng_() % 32)], &to, &tc, &cmd, &num, &n);
                if (f.size() == 12)
                    return Frame{f.toStdString(), 3};
            }
        }
        for (;;) {
            const int kind = static_cast<int>(rng_() % 4);
            QString f;
            int type = 3; // single-frame message: first and last
            int n = 0;
            switch (kind) {
            case 0:
                f = Varicode::packHeartbeatMessage(QString("@HB HEARTBEAT ") + grid(), call(), &n);
                break;
            case 1: {
                static const char *cmds[] = {" SNR -12", " HEARING?", " GRID?", " ACK", " SNR?", " HEARTBEAT SNR -5"};
                QString to, cmd, num;
                bool tc = false;
                f = Varicode::packDirectedMessage(call() + cmds[rng_() % 6], call(), &to, &tc, &cmd, &num, &n);
                break;
            }
            case 2:
                f = Varicode::packCompoundFrame(QString("VE3/") + call(), 1, static_cast<quint16>(rng_() % 32400), 0);
                break;
            default:
                f = Varicode::packDataMessage(words(), &n);
                type = static_cast<int>(rng_() % 4);
                break;
            }
            if (f.size() == 12)
                return Frame{f.toStdString(), type};
        }
    }

private:
    QString call()
    {
        static const char *pre[] = {"K", "W", "N", "G", "DL", "F", "VK", "JA", "PY", "EA"};
        QString c = pre[rng_() % 10];
        c += QChar('0' + static_cast<int>(rng_() % 10));
        const int len = 2 + static_cast<int>(rng_() % 2);
        for (int i = 0; i < len; ++i)
            c += QChar('A' + static_cast<int>(rng_() % 26));
        return c;
    }
    QString grid()
    {
        QString g;
        g += QChar('A' + static_cast<int>(rng_() % 18));
        g += QChar('A' + static_cast<int>(rng_() % 18));
        g += QChar('0' + static_cast<int>(rng_() % 10));
        g += QChar('0' + static_cast<int>(rng_() % 10));
        return g;
    }
    QString words()
    {
        static const char *w[] = {"HELLO",  "THE",     "BAND", "IS",      "OPEN",   "TODAY", "NICE",
                                  "SIGNAL", "WEATHER", "RAIN", "ANTENNA", "DIPOLE", "GOOD",  "DX",
                                  "THANKS", "FOR",     "QSO",  "SEE",     "YOU",    "AGAIN"};
        QString s;
        const int n = 3 + static_cast<int>(rng_() % 4);
        for (int i = 0; i < n; ++i) {
            if (i)
                s += ' ';
            s += w[rng_() % 20];
        }
        return s;
    }
    std::mt19937_64 rng_;
    bool hinted_ = false;
    const char *to_;
    QStringList roster_;
};

// The request fields that the hint memory fills: own callsign and the heard stations.
struct Hints
{
    bool on = false;
    std::uint32_t own = 0;
    std::vector<std::uint32_t> calls;
    float call_dt = NAN;             // the heard stations' known time offset, NaN when unknown
    std::vector<std::string> frames; // heard frames
};

Hints g_hints;
bool g_show_false = false; // print every false decode
bool g_dump = false;       // print every decode
bool g_app_window = false; // decode the application's window instead of the whole period

struct Signal
{
    Frame frame;
    double frequency;
    double dt; // s from the nominal frame start
    double snr;
    int cut = 0; // leading symbols not sent
};

struct Outcome
{
    int sent = 0, correct = 0, misplaced = 0, false_decodes = 0;
    std::vector<double> bias;   // reported - true, correct decodes
    std::vector<double> ms;     // decode time per period
    std::vector<double> cpu_ms; // decoding thread's CPU time per period
};

struct Impairment
{
    double drift = 0;   // Hz over the frame
    double second = -1; // frequency offset of an overlapping second signal (Hz); <0 none
};

double thread_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Builds one period holding `sigs`, decodes it through legacy_decode and scores it.
void run_period(Mode const &m, std::vector<Signal> const &sigs, std::uint64_t seed, bool wrap, Outcome &out,
                Impairment const &imp = {}, std::vector<char> *which = nullptr)
{
    const int nmax = m.period * kRate;
    const long start = wrap ? kRing - nmax / 3 : 240000;
    std::vector<double> ring(kRing, 0.0);
    const double sigma = 300.0;
    add_noise(ring, sigma, seed, start, nmax);
    std::mt19937_64 rng(seed ^ 0x5bd1e995ull);
    std::uniform_real_distribution<double> phase(0.0, 2 * M_PI);
    const double frame_seconds = 79.0 * m.nsps / kRate;
    for (auto const &s : sigs) {
        Fsk f;
        ZEL::encode(s.frame.type, ZEL::Costas::array[m.costas], s.frame.text.c_str(), f.tones.data());
        f.nsps = m.nsps;
        f.frequency = s.frequency;
        f.amplitude = amplitude_for_snr(s.snr, sigma);
        f.start = static_cast<double>(start) + (m.delay + s.dt) * kRate;
        f.phase = phase(rng);
        f.drift = imp.drift / frame_seconds;
        f.first_symbol = s.cut;
        add_fsk(ring, f);
    }

    zelcore::DecodeState st;
    st.samples = to_int16(ring);
    st.utc = 120000;
    st.frequency = 1500;
    st.low_frequency = 0;
    st.high_frequency = 5000;
    st.sync_events = false;
    st.starts[m.index] = static_cast<int>(start);
    st.sizes[m.index] = g_app_window ? app_window(m) : nmax;
    st.nsubmodes = 1 << m.index;
    st.deep = false;
    if (g_hints.on) {
        st.my_call = g_hints.own;
        st.heard_calls = g_hints.calls;
        st.heard_call_dts.assign(g_hints.calls.size(), g_hints.call_dt);
        st.heard_call_masks.assign(g_hints.calls.size(), 0x117u);
        st.heard_frames = g_hints.frames;
    }

    std::vector<zelcore::events::Decoded> got;
    const double c0 = thread_seconds();
    auto t0 = std::chrono::steady_clock::now();
    zelcore::legacy_decode(st, [&](zelcore::events::Variant const &v) {
        if (auto d = std::get_if<zelcore::events::Decoded>(&v))
            got.push_back(*d);
    });
    auto t1 = std::chrono::steady_clock::now();
    out.cpu_ms.push_back(1000.0 * (thread_seconds() - c0));
    out.ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    if (g_dump)
        for (auto const &d : got)
            std::printf("decode submode=%s seed=%llu text=%s type=%d freq=%a dt=%a snr=%d quality=%a\n", m.name,
                        static_cast<unsigned long long>(seed), d.data.c_str(), d.type, static_cast<double>(d.frequency),
                        static_cast<double>(d.dt), static_cast<int>(d.snr), static_cast<double>(d.quality));

    const double spacing = static_cast<double>(kRate) / m.nsps;
    std::vector<char> matched(sigs.size(), 0);
    for (auto const &d : got) {
        bool ok = false, text_known = false;
        for (std::size_t i = 0; i < sigs.size(); ++i) {
            auto const &s = sigs[i];
            if (d.data != s.frame.text || d.type != s.frame.type)
                continue;
            text_known = true;
            if (std::fabs(d.frequency - s.frequency) <= spacing / 2 && std::fabs(d.dt - s.dt) <= 0.1 && !matched[i]) {
                matched[i] = 1;
                ok = true;
                out.bias.push_back(d.snr - s.snr);
                break;
            }
        }
        if (ok)
            ++out.correct;
        else if (text_known)
            ++out.misplaced;
        else {
            ++out.false_decodes;
            if (g_show_false || g_dump)
                std::printf(
                    "false_decode submode=%s text=%s type=%d freq=%.1f dt=%.2f snr=%d heard_frame=%d seed=%llu\n",
                    m.name, d.data.c_str(), d.type, static_cast<double>(d.frequency), static_cast<double>(d.dt),
                    static_cast<int>(d.snr),
                    static_cast<int>(std::find(g_hints.frames.begin(), g_hints.frames.end(), d.data) !=
                                     g_hints.frames.end()),
                    static_cast<unsigned long long>(seed));
        }
    }
    out.sent += static_cast<int>(sigs.size());
    if (which)
        *which = matched;
}

// Signals spread over 200..2400 Hz, spaced by more than two bandwidths.
std::vector<Signal> layout(Mode const &m, FramePool &pool, std::mt19937_64 &rng, int count, double snr, double dt_lo,
                           double dt_hi)
{
    const double bw = 8.0 * kRate / m.nsps;
    const double slot = 2200.0 / count;
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<Signal> v;
    for (int i = 0; i < count; ++i) {
        const double room = std::max(0.0, slot - bw - 10.0);
        Signal s;
        // Frames within a buffer are distinct: a repeat is reported once by design.
        do
            s.frame = pool.next();
        while (std::any_of(v.begin(), v.end(), [&](Signal const &o) {
            return o.frame.text == s.frame.text && o.frame.type == s.frame.type;
        }));
        s.frequency = 200.0 + slot * i + room * u(rng) + 0.37;
        s.dt = dt_lo + (dt_hi - dt_lo) * u(rng);
        s.snr = snr;
        v.push_back(s);
    }
    return v;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5));
    return v[i];
}

double mean(std::vector<double> const &v)
{
    if (v.empty())
        return NAN;
    double s = 0;
    for (double x : v)
        s += x;
    return s / v.size();
}

// SNR at which the rate curve crosses `level`, by linear interpolation.
double crossing(std::vector<std::pair<double, double>> const &curve, double level)
{
    for (std::size_t i = 1; i < curve.size(); ++i) {
        const auto [s0, r0] = curve[i - 1];
        const auto [s1, r1] = curve[i];
        if (r0 < level && r1 >= level)
            return s0 + (level - r0) / (r1 - r0) * (s1 - s0);
    }
    if (!curve.empty() && curve.front().second >= level)
        return curve.front().first;
    return NAN;
}

struct Options
{
    bool quick = false;
    std::uint64_t seed = 1;
    int frames = 100; // frames per SNR point
    int false_periods = 1000;
    bool sweeps = true;
    bool hints = false;
    bool hints_elsewhere = false; // the hinted frames go to another station
    std::string only;
    bool false_hints = false; // noise-only periods with unrelated hints
    bool false_plain = false; // the same periods without hints
    int weak_strong = 0;      // trials of a weak signal beside a strong one
    bool capacity = false;    // busy Normal periods
    int minute = 0;           // minutes of the decode schedule of all five submodes
    int minute_signals = 3;   // frames per period and submode in them
    int threads = 8;
    int timing = 0;         // periods of the per-period timing
    int timing_signals = 0; // frames in each (0: the submode's default)
    double timing_db = 3.0; // dB above the 50 % point
    bool late = false;      // late and early frames
    int late_periods = 8;   // periods per start offset
    double late_db = 6.0;   // dB above the reference 50 % point
    bool cut = false;       // frames keyed late, their leading symbols cut away
    double snr_lo = NAN;    // sensitivity points from the expected 50 % point plus this...
    double snr_hi = NAN;    // ...to plus this (default -6..+5, quick -3..+2)
    double sweep_db = NAN;  // SNR of the sweeps (default 1.5 dB above the 50 % point, rounded)
};

std::uint32_t pack_call(QString const &c)
{
    bool portable = false;
    const std::uint32_t v = zelcore::protocol::varicode::pack_callsign(c.toStdString(), &portable);
    return v | (portable ? (1u << 28) : 0u);
}

void bench_mode(Mode const &m, Options const &o)
{
    FramePool pool(o.seed * 7919 + m.submode, o.hints, o.hints_elsewhere);
    g_hints = Hints{};
    if (o.hints) {
        g_hints.on = true;
        g_hints.own = pack_call(FramePool::kOwn);
        for (auto const &c : pool.roster())
            g_hints.calls.push_back(pack_call(c));
        g_hints.call_dt = 0.0f; // the senders transmit around the nominal start
    }
    std::mt19937_64 rng(o.seed * 104729 + m.submode);
    std::uint64_t seed = o.seed * 1000003ull + m.submode * 100000ull;
    bool wrap = false;

    // Warm-up: builds the decoder object and its plans outside the timed periods.
    {
        Outcome w;
        auto t0 = std::chrono::steady_clock::now();
        run_period(m, {}, seed++, false, w);
        auto t1 = std::chrono::steady_clock::now();
        std::printf("info submode=%s cold_ms=%.0f\n", m.name,
                    std::chrono::duration<double, std::milli>(t1 - t0).count());
    }

    // Decode rate against SNR.
    std::vector<std::pair<double, double>> curve;
    Outcome all;
    const double lo = m.target + (std::isnan(o.snr_lo) ? (o.quick ? -3 : -6) : o.snr_lo);
    const double hi = m.target + (std::isnan(o.snr_hi) ? (o.quick ? 2 : 5) : o.snr_hi);
    for (double snr = lo; snr <= hi + 1e-9; snr += 1.0) {
        Outcome out;
        while (out.sent < o.frames) {
            run_period(m, layout(m, pool, rng, m.per_buffer, snr, -0.25, 0.25), seed++, wrap, out);
            wrap = !wrap;
        }
        const double rate = static_cast<double>(out.correct) / out.sent;
        curve.emplace_back(snr, rate);
        std::printf("rate submode=%s snr=%.0f decoded=%d/%d rate=%.2f misplaced=%d false=%d ms_p50=%.0f\n", m.name, snr,
                    out.correct, out.sent, rate, out.misplaced, out.false_decodes, percentile(out.ms, 0.5));
        std::fflush(stdout);
        all.bias.insert(all.bias.end(), out.bias.begin(), out.bias.end());
        all.false_decodes += out.false_decodes;
        all.misplaced += out.misplaced;
    }
    const double snr50 = crossing(curve, 0.5);
    const double snr90 = crossing(curve, 0.9);

    // Busy periods near threshold + 3 dB for the timing figure.
    Outcome busy;
    const int busy_count = m.submode == 0 ? 10 : m.per_buffer;
    for (int i = 0; i < (o.quick ? 3 : 20); ++i) {
        run_period(m, layout(m, pool, rng, busy_count, std::isnan(snr50) ? m.target + 3 : snr50 + 3, -0.25, 0.25),
                   seed++, wrap, busy);
        wrap = !wrap;
    }

    // Noise-only periods.
    Outcome noise;
    for (int i = 0; i < o.false_periods; ++i) {
        run_period(m, {}, seed++, wrap, noise);
        wrap = !wrap;
    }
    std::printf("info submode=%s noise_only_periods=%d false=%d noise_ms_p50=%.0f busy_signals=%d busy_decoded=%d/%d\n",
                m.name, o.false_periods, noise.false_decodes, percentile(noise.ms, 0.5), busy_count, busy.correct,
                busy.sent);

    if (o.sweeps) {
        // Near the 50 % point, so that impairments show.
        const double fixed =
            std::isnan(o.sweep_db) ? std::round((std::isnan(snr50) ? m.target : snr50) + 1.5) : o.sweep_db;
        const int n = o.quick ? 1 : 4;
        const double dt_step = o.quick ? 0.75 : 0.25;
        for (double dt = -1.0; dt <= 2.5 + 1e-9; dt += dt_step) {
            Outcome out;
            for (int i = 0; i < n; ++i)
                run_period(m, layout(m, pool, rng, m.per_buffer, fixed, dt, dt), seed++, (wrap = !wrap), out);
            std::printf("sweep submode=%s kind=dt snr=%.1f value=%.2f decoded=%d/%d false=%d\n", m.name, fixed, dt,
                        out.correct, out.sent, out.false_decodes);
        }
        for (double drift : o.quick ? std::vector<double>{0.0, 2.0} : std::vector<double>{0.0, 0.5, 1.0, 2.0, 4.0}) {
            Outcome out;
            for (int i = 0; i < n; ++i)
                run_period(m, layout(m, pool, rng, m.per_buffer, fixed, -0.25, 0.25), seed++, (wrap = !wrap), out,
                           Impairment{drift, -1});
            std::printf("sweep submode=%s kind=drift snr=%.1f value=%.1f decoded=%d/%d false=%d\n", m.name, fixed,
                        drift, out.correct, out.sent, out.false_decodes);
        }
        // Two sigs of equal SNR overlapping in frequency, by separation in bandwidths.
        const double bw = 8.0 * kRate / m.nsps;
        for (double sep : o.quick ? std::vector<double>{0.5, 1.0} : std::vector<double>{0.25, 0.5, 0.75, 1.0, 1.5}) {
            Outcome out;
            for (int i = 0; i < (o.quick ? 1 : 12); ++i) {
                std::vector<Signal> pair(2);
                std::uniform_real_distribution<double> u(0.0, 1.0);
                pair[0] = Signal{pool.next(), 800.0 + 400.0 * u(rng), -0.2 + 0.4 * u(rng), fixed};
                pair[1] = Signal{pool.next(), pair[0].frequency + sep * bw, -0.2 + 0.4 * u(rng), fixed};
                while (pair[1].frame.text == pair[0].frame.text)
                    pair[1].frame = pool.next();
                run_period(m, pair, seed++, (wrap = !wrap), out);
            }
            std::printf("sweep submode=%s kind=overlap snr=%.1f value=%.2f decoded=%d/%d false=%d\n", m.name, fixed,
                        sep, out.correct, out.sent, out.false_decodes);
        }
    }

    std::printf("result submode=%s hints=%s snr50=%.1f snr90=%.1f false=%d/%d snr_bias=%.1f ms_p50=%.0f ms_p95=%.0f\n",
                m.name, o.hints ? "on" : "off", snr50, snr90, noise.false_decodes, o.false_periods, mean(all.bias),
                percentile(busy.ms, 0.5), percentile(busy.ms, 0.95));
    if (all.false_decodes || all.misplaced)
        std::printf("info submode=%s false_with_signals=%d misplaced=%d\n", m.name, all.false_decodes, all.misplaced);
    std::fflush(stdout);
}

// ---- Decode time per period ---------------------------------------------------------------------

// The same periods decoded with hints off and on, on this thread; the hinted frames are directed
// to the own callsign from the 32 heard stations, so that the hints can help as on the air.
void period_timing(Mode const &m, Options const &o)
{
    const int count = o.timing_signals > 0 ? o.timing_signals : (m.submode == 0 ? 10 : m.per_buffer);
    const double snr = m.ref50 + o.timing_db;
    FramePool pool(o.seed * 7919 + 33 + m.submode, true);
    std::mt19937_64 rng(o.seed * 104729 + 33 + m.submode);
    const std::uint64_t seed0 = o.seed * 6000011ull + m.submode * 100000ull;
    std::vector<std::vector<Signal>> periods;
    for (int i = 0; i < o.timing; ++i)
        periods.push_back(layout(m, pool, rng, count, snr, -0.25, 0.25));

    Hints on;
    on.on = true;
    on.own = pack_call(FramePool::kOwn);
    for (auto const &c : pool.roster())
        on.calls.push_back(pack_call(c));
    FramePool heard(o.seed * 7919 + 34 + m.submode);
    while (on.frames.size() < 150) {
        const Frame f = heard.next();
        if (std::find(on.frames.begin(), on.frames.end(), f.text) == on.frames.end())
            on.frames.push_back(f.text);
    }

    double p50[2] = {0, 0};
    for (int h = 0; h < 2; ++h) {
        g_hints = h ? on : Hints{};
        Outcome warm;
        run_period(m, {}, seed0 + 99999, false, warm); // builds the decoder outside the timed periods
        Outcome out;
        for (int i = 0; i < o.timing; ++i)
            run_period(m, periods[static_cast<std::size_t>(i)], seed0 + static_cast<std::uint64_t>(i), (i & 1) != 0,
                       out);
        p50[h] = percentile(out.cpu_ms, 0.5);
        std::printf("timing submode=%s hints=%s signals=%d snr=%.1f periods=%d decoded=%d/%d false=%d "
                    "cpu_ms_p50=%.0f cpu_ms_p90=%.0f wall_ms_p50=%.0f wall_ms_p90=%.0f\n",
                    m.name, h ? "on" : "off", count, snr, o.timing, out.correct, out.sent, out.false_decodes,
                    percentile(out.cpu_ms, 0.5), percentile(out.cpu_ms, 0.9), percentile(out.ms, 0.5),
                    percentile(out.ms, 0.9));
        std::fflush(stdout);
    }
    std::printf("timing_result submode=%s signals=%d cpu_ms_p50_off=%.0f cpu_ms_p50_on=%.0f on_over_off=%.2f\n", m.name,
                count, p50[0], p50[1], p50[0] > 0 ? p50[1] / p50[0] : 0.0);
    std::fflush(stdout);
    g_hints = Hints{};
}

// ---- Late and early frames ----------------------------------------------------------------------

// While it lives, every run decodes the window the application decodes, without hints.
struct AppWindowRuns
{
    const bool saved = g_app_window;
    AppWindowRuns()
    {
        g_hints = Hints{};
        g_app_window = true;
    }
    ~AppWindowRuns() { g_app_window = saved; }
};

// Decode rate per start offset, 0.1 s apart from -1.0 s to the latest start inside the
// application's window (the last offset exactly that), 6 dB (--late-db) above the reference 50 %
// point, in the window the application decodes.
void late_frames(Mode const &m, Options const &o)
{
    FramePool pool(o.seed * 7919 + 55 + m.submode);
    std::mt19937_64 rng(o.seed * 104729 + 55 + m.submode);
    std::uint64_t seed = o.seed * 5000011ull + m.submode * 100000ull;
    const AppWindowRuns runs;
    const double snr = m.ref50 + o.late_db;
    const double latest = latest_start(m);
    std::vector<double> offsets;
    for (int i = 0; - 1.0 + 0.1 * i < latest - 1e-6; ++i)
        offsets.push_back(-1.0 + 0.1 * i);
    offsets.push_back(latest);
    std::printf("late_window submode=%s window=%d samples (%.3f s) frame=%.3f s latest_start=%.3f s snr=%.1f\n", m.name,
                app_window(m), app_window(m) / double(kRate), 79.0 * m.nsps / kRate, latest, snr);
    double worst = 1.0, worst_dt = 0.0;
    int total_false = 0;
    for (double dt : offsets) {
        Outcome out;
        for (int i = 0; i < o.late_periods; ++i)
            run_period(m, layout(m, pool, rng, m.per_buffer, snr, dt, dt), seed++, (i & 1) != 0, out);
        const double rate = static_cast<double>(out.correct) / out.sent;
        if (rate < worst) {
            worst = rate;
            worst_dt = dt;
        }
        total_false += out.false_decodes;
        std::printf("late submode=%s snr=%.1f dt=%.3f decoded=%d/%d rate=%.3f misplaced=%d false=%d\n", m.name, snr, dt,
                    out.correct, out.sent, rate, out.misplaced, out.false_decodes);
        std::fflush(stdout);
    }
    std::printf("late_result submode=%s snr=%.1f range=-1.000..%.3f s lowest_rate=%.3f at_dt=%.3f false=%d\n", m.name,
                snr, latest, worst, worst_dt, total_false);
    std::fflush(stdout);
}

// Frames keyed late in their period: the modulator cuts away the symbols already due and sends
// the rest on time. Per number of leading symbols cut: the decode rate from 1 dB below to 3 dB
// above the reference 50 % point and at 6 dB above it, the 50 % point, and its shift beside the
// share of the frame's energy lost and of its data symbols' energy, in the window the
// application decodes.
void cut_frames(Mode const &m, Options const &o)
{
    FramePool pool(o.seed * 7919 + 77 + m.submode);
    std::mt19937_64 rng(o.seed * 104729 + 77 + m.submode);
    std::uint64_t seed = o.seed * 7000027ull + m.submode * 100000ull;
    const AppWindowRuns runs;
    double base50 = NAN;
    for (int cut : {0, 7, 10, 13, 17, 20}) {
        std::printf("cut submode=%s symbols=%d", m.name, cut);
        std::vector<std::pair<double, double>> curve;
        for (double db : {-1.0, 0.0, 1.0, 2.0, 3.0, 6.0}) {
            Outcome out;
            for (int i = 0; i < o.late_periods; ++i) {
                auto sigs = layout(m, pool, rng, m.per_buffer, m.ref50 + db, -0.25, 0.25);
                for (auto &s : sigs)
                    s.cut = cut;
                run_period(m, sigs, seed++, (i & 1) != 0, out);
            }
            const double rate = static_cast<double>(out.correct) / out.sent;
            curve.emplace_back(m.ref50 + db, rate);
            std::printf(" %+.0f:%.3f", db, rate);
            if (out.false_decodes + out.misplaced)
                std::printf("(false %d)", out.false_decodes + out.misplaced);
        }
        const double snr50 = crossing(curve, 0.5);
        if (cut == 0)
            base50 = snr50;
        const int data_cut = std::max(0, cut - 7);
        std::printf(" snr50=%.2f shift=%.2f energy_loss=%.2f data_energy_loss=%.2f\n", snr50, snr50 - base50,
                    10.0 * std::log10(79.0 / (79.0 - cut)), 10.0 * std::log10(58.0 / (58.0 - data_cut)));
        std::fflush(stdout);
    }
}

// ---- Hinted false decodes, weak under strong, capacity ------------------------------------------

// Own callsign, 32 heard callsigns and 150 heard frames that no simulated signal carries.
void set_unrelated_hints(std::uint64_t seed)
{
    g_hints = Hints{};
    g_hints.on = true;
    g_hints.own = pack_call(FramePool::kOwn);
    FramePool roster(seed ^ 0x9e3779b97f4a7c15ull, true);
    for (auto const &c : roster.roster())
        g_hints.calls.push_back(pack_call(c));
    FramePool frames(seed ^ 0xc2b2ae3d27d4eb4full);
    while (g_hints.frames.size() < 150) {
        const Frame f = frames.next();
        if (std::find(g_hints.frames.begin(), g_hints.frames.end(), f.text) == g_hints.frames.end())
            g_hints.frames.push_back(f.text);
    }
}

// Noise-only periods decoded on `threads` threads (each with its own channel decoders).
Outcome noise_periods(Mode const &m, int periods, int threads, std::uint64_t seed0)
{
    std::vector<Outcome> outs(static_cast<std::size_t>(threads));
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (int i; (i = next++) < periods;)
                run_period(m, {}, seed0 + static_cast<std::uint64_t>(i), (i & 1) != 0,
                           outs[static_cast<std::size_t>(t)]);
        });
    for (auto &th : pool)
        th.join();
    Outcome all;
    for (auto const &o : outs) {
        all.false_decodes += o.false_decodes;
        all.ms.insert(all.ms.end(), o.ms.begin(), o.ms.end());
    }
    return all;
}

void false_with_hints(Mode const &m, Options const &o, bool hints = true)
{
    if (hints)
        set_unrelated_hints(o.seed * 31 + m.submode);
    else
        g_hints = Hints{};
    g_show_false = true;
    const auto t0 = std::chrono::steady_clock::now();
    const Outcome noise = noise_periods(m, o.false_periods, o.threads, o.seed * 2000003ull + m.submode * 1000000ull);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("false_hints submode=%s hints=%s heard_calls=%zu heard_frames=%zu periods=%d false=%d threads=%d "
                "seed=%llu noise_ms_p50=%.0f wall_s=%.0f\n",
                m.name, hints ? "on" : "off", g_hints.calls.size(), g_hints.frames.size(), o.false_periods,
                noise.false_decodes, o.threads, static_cast<unsigned long long>(o.seed), percentile(noise.ms, 0.5), s);
    std::fflush(stdout);
    g_hints = Hints{};
    g_show_false = false;
}

// A 0 dB Normal signal and a -18 dB one 10 to 20 Hz away from it; the weak one alone in the same
// noise for comparison.
void weak_under_strong(Options const &o)
{
    Mode const &m = kModes[0];
    g_hints = Hints{};
    FramePool pool(o.seed * 7919 + 77);
    std::mt19937_64 rng(o.seed * 104729 + 77);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::uint64_t seed = o.seed * 3000017ull + 77;
    int strong_ok = 0, weak_ok = 0, weak_alone_ok = 0, false_pair = 0, false_alone = 0;
    std::vector<double> ms;
    for (int i = 0; i < o.weak_strong; ++i) {
        Signal strong{pool.next(), 600.0 + 1200.0 * u(rng) + 0.37, -0.25 + 0.5 * u(rng), 0.0};
        Signal weak{pool.next(), 0, -0.25 + 0.5 * u(rng), -18.0};
        while (weak.frame.text == strong.frame.text)
            weak.frame = pool.next();
        const double sep = 10.0 + 10.0 * u(rng);
        weak.frequency = strong.frequency + (rng() & 1 ? sep : -sep);
        Outcome pair, alone;
        std::vector<char> which;
        const bool wrap = (i & 1) != 0;
        run_period(m, {strong, weak}, seed, wrap, pair, {}, &which);
        strong_ok += which[0];
        weak_ok += which[1];
        false_pair += pair.false_decodes + pair.misplaced;
        ms.push_back(pair.ms.back());
        run_period(m, {weak}, seed, wrap, alone);
        weak_alone_ok += alone.correct;
        false_alone += alone.false_decodes + alone.misplaced;
        ++seed;
    }
    std::printf("weak_under_strong submode=%s strong_snr=0 weak_snr=-18 separation_hz=10..20 trials=%d "
                "strong_decoded=%d/%d weak_decoded=%d/%d weak_alone_decoded=%d/%d false=%d false_alone=%d "
                "ms_p50=%.0f seed=%llu\n",
                m.name, o.weak_strong, strong_ok, o.weak_strong, weak_ok, o.weak_strong, weak_alone_ok, o.weak_strong,
                false_pair, false_alone, percentile(ms, 0.5), static_cast<unsigned long long>(o.seed));
    std::fflush(stdout);
}

// Decoded fraction and decode time of Normal periods holding 5, 10, 20 and 40 signals.
void capacity_curve(Options const &o)
{
    Mode const &m = kModes[0];
    g_hints = Hints{};
    FramePool pool(o.seed * 7919 + 99);
    std::mt19937_64 rng(o.seed * 104729 + 99);
    std::uint64_t seed = o.seed * 4000037ull + 99;
    Outcome warm;
    run_period(m, {}, seed++, false, warm); // builds the decoder outside the timed periods
    for (double snr : {-10.0, -18.0})
        for (int n : {5, 10, 20, 40}) {
            Outcome out;
            const int periods = o.quick ? 1 : std::max(8, 200 / n);
            for (int i = 0; i < periods; ++i)
                run_period(m, layout(m, pool, rng, n, snr, -0.25, 0.25), seed++, (i & 1) != 0, out);
            std::printf("capacity submode=%s snr=%.0f signals=%d periods=%d decoded=%d/%d fraction=%.3f false=%d "
                        "misplaced=%d ms_p50=%.0f ms_p95=%.0f ms_max=%.0f seed=%llu\n",
                        m.name, snr, n, periods, out.correct, out.sent, static_cast<double>(out.correct) / out.sent,
                        out.false_decodes, out.misplaced, percentile(out.ms, 0.5), percentile(out.ms, 0.95),
                        percentile(out.ms, 1.0), static_cast<unsigned long long>(o.seed));
            std::fflush(stdout);
        }
}

// One decode window of the schedule.
struct Window
{
    int mode; // index into kModes
    int start, size;
};

// The windows the decode scheduler hands over while the ring position advances by 3096-sample
// blocks through `minutes` minutes: all five submodes on, no auto-sync, every window decoded.
std::vector<Window> schedule(int minutes)
{
    constexpr int kBlock = 3096;
    std::vector<Window> out;
    std::vector<long> last_enqueue(5, -1), last_full(5, -1);
    for (long k = kBlock; k <= static_cast<long>(minutes) * kRing; k += kBlock) {
        for (int i = 0; i < 5; ++i) {
            Mode const &m = kModes[i];
            const long frames = ZEL::Submode::samplesPerPeriod(m.submode);
            const bool short_window = m.submode == 2 || m.submode == 8;
            const long needed =
                short_window ? ZEL::Submode::samplesNeeded(m.submode) : ZEL::Submode::samplesForSymbols(m.submode);
            const long cycle_start = k / frames * frames;
            const long ready = k - cycle_start;
            if (last_enqueue[i] < 0)
                last_enqueue[i] = cycle_start;
            const long increment = k - last_enqueue[i];
            const int start = static_cast<int>(cycle_start % kRing);
            if (!short_window || ready < needed) {
                if (increment >= 12000 && (ready < 18000 || ready >= needed - 18000)) {
                    out.push_back(Window{i, start, static_cast<int>(ready)});
                    last_enqueue[i] = k;
                }
            } else if (last_full[i] != cycle_start) {
                out.push_back(Window{i, start, static_cast<int>(needed)});
                last_full[i] = cycle_start;
                last_enqueue[i] = k;
            }
        }
    }
    return out;
}

// Decoder CPU time of the schedule over rings holding noise and, in every period of every
// submode, a few frames at -12 dB; hints on.
void minute_load(Options const &o)
{
    set_unrelated_hints(o.seed * 17);
    const double sigma = 300.0;
    std::vector<double> seconds(5, 0.0);
    std::vector<int> windows(5, 0), decoded(5, 0);
    for (int minute = 0; minute < o.minute; ++minute) {
        std::vector<double> ring(kRing, 0.0);
        add_noise(ring, sigma, o.seed * 7777 + static_cast<std::uint64_t>(minute));
        std::mt19937_64 rng(o.seed * 31337 + static_cast<std::uint64_t>(minute));
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int i = 0; i < 5; ++i) {
            Mode const &m = kModes[i];
            FramePool pool(o.seed * 101 + static_cast<std::uint64_t>(minute * 5 + i));
            const int frames = m.period * kRate;
            for (int p = 0; p < kRing / frames; ++p)
                for (int n = 0; n < o.minute_signals; ++n) {
                    Fsk f;
                    const Frame fr = pool.next();
                    ZEL::encode(fr.type, ZEL::Costas::array[m.costas], fr.text.c_str(), f.tones.data());
                    f.nsps = m.nsps;
                    f.frequency = 300.0 + 2000.0 * u(rng) + 400.0 * i;
                    f.amplitude = amplitude_for_snr(-12.0, sigma);
                    f.start = static_cast<double>(p) * frames + (m.delay + 0.4 * u(rng) - 0.2) * kRate;
                    f.phase = 6.28 * u(rng);
                    add_fsk(ring, f);
                }
        }
        zelcore::DecodeState st;
        st.samples = to_int16(ring);
        st.utc = 120000;
        st.frequency = 1500;
        st.low_frequency = 0;
        st.high_frequency = 5000;
        st.my_call = g_hints.own;
        st.heard_calls = g_hints.calls;
        st.heard_call_dts.assign(g_hints.calls.size(), NAN);
        st.heard_call_masks.assign(g_hints.calls.size(), 0x117u);
        st.heard_frames = g_hints.frames;
        for (Window const &w : schedule(1)) {
            Mode const &m = kModes[w.mode];
            st.starts.fill(0);
            st.sizes.fill(0);
            st.starts[m.index] = w.start;
            st.sizes[m.index] = w.size;
            st.nsubmodes = 1 << m.index;
            int n = 0;
            const double t0 = thread_seconds();
            std::vector<zelcore::events::Decoded> got;
            zelcore::legacy_decode(st, [&](zelcore::events::Variant const &v) {
                if (auto d = std::get_if<zelcore::events::Decoded>(&v)) {
                    ++n;
                    if (g_dump)
                        got.push_back(*d);
                }
            });
            seconds[w.mode] += thread_seconds() - t0;
            for (auto const &d : got)
                std::printf("decode submode=%s minute=%d start=%d size=%d text=%s type=%d freq=%a dt=%a snr=%d "
                            "quality=%a\n",
                            m.name, minute, w.start, w.size, d.data.c_str(), d.type, static_cast<double>(d.frequency),
                            static_cast<double>(d.dt), static_cast<int>(d.snr), static_cast<double>(d.quality));
            ++windows[w.mode];
            decoded[w.mode] += n;
        }
    }
    double total = 0.0;
    for (int i = 0; i < 5; ++i) {
        total += seconds[i];
        std::printf("minute submode=%s windows_per_minute=%.1f decodes_per_minute=%.1f cpu_s_per_minute=%.2f\n",
                    kModes[i].name, windows[i] / double(o.minute), decoded[i] / double(o.minute),
                    seconds[i] / o.minute);
    }
    std::printf(
        "minute_result minutes=%d signals_per_period=%d hints=on cpu_s_per_minute=%.2f share_of_one_core=%.1f%%\n",
        o.minute, o.minute_signals, total / o.minute, 100.0 * total / (60.0 * o.minute));
    std::fflush(stdout);
    g_hints = Hints{};
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "missing value after %s\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--quick")
            o.quick = true;
        else if (a == "--seed")
            o.seed = std::stoull(value());
        else if (a == "--frames")
            o.frames = std::stoi(value());
        else if (a == "--false-periods")
            o.false_periods = std::stoi(value());
        else if (a == "--no-sweeps")
            o.sweeps = false;
        else if (a == "--hints")
            o.hints = true;
        else if (a == "--hints-elsewhere")
            o.hints = o.hints_elsewhere = true;
        else if (a == "--submode")
            o.only = value();
        else if (a == "--false-hints")
            o.false_hints = true;
        else if (a == "--false-plain")
            o.false_plain = true;
        else if (a == "--weak-strong")
            o.weak_strong = std::stoi(value());
        else if (a == "--capacity")
            o.capacity = true;
        else if (a == "--minute")
            o.minute = std::stoi(value());
        else if (a == "--minute-signals")
            o.minute_signals = std::stoi(value());
        else if (a == "--dump")
            g_dump = true;
        else if (a == "--app-window")
            g_app_window = true;
        else if (a == "--timing")
            o.timing = std::stoi(value());
        else if (a == "--timing-signals")
            o.timing_signals = std::stoi(value());
        else if (a == "--timing-db")
            o.timing_db = std::stod(value());
        else if (a == "--late")
            o.late = true;
        else if (a == "--late-periods")
            o.late_periods = std::stoi(value());
        else if (a == "--cut")
            o.cut = true;
        else if (a == "--late-db")
            o.late_db = std::stod(value());
        else if (a == "--snr-lo")
            o.snr_lo = std::stod(value());
        else if (a == "--snr-hi")
            o.snr_hi = std::stod(value());
        else if (a == "--sweep-db")
            o.sweep_db = std::stod(value());
        else if (a == "--threads")
            o.threads = std::clamp(std::stoi(value()), 1, 8);
        else {
            std::fprintf(
                stderr,
                "usage: %s [--quick] [--seed N] [--submode NAME] [--frames N] [--false-periods N] [--no-sweeps] "
                "[--hints] [--hints-elsewhere] [--false-hints] [--false-plain] [--threads N] [--weak-strong N] "
                "[--capacity] [--dump] "
                "[--app-window] [--late] [--late-periods N] [--late-db DB] [--cut] [--snr-lo DB] [--snr-hi DB] "
                "[--sweep-db DB] "
                "[--minute N] "
                "[--minute-signals N] [--timing P] [--timing-signals K] [--timing-db DB]\n",
                argv[0]);
            return 2;
        }
    }
    if (o.quick) {
        o.frames = std::min(o.frames, 6);
        o.false_periods = std::min(o.false_periods, 3);
    }
    if (o.weak_strong > 0)
        weak_under_strong(o);
    if (o.capacity)
        capacity_curve(o);
    if (o.minute > 0)
        minute_load(o);
    const bool extra_only = o.weak_strong > 0 || o.capacity || o.minute > 0;
    for (auto const &m : kModes) {
        if (extra_only && !o.false_hints && !o.false_plain)
            break;
        std::string lower = m.name;
        for (char &c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!o.only.empty() && o.only != lower)
            continue;
        if (o.false_hints || o.false_plain) {
            if (o.false_hints)
                false_with_hints(m, o);
            if (o.false_plain)
                false_with_hints(m, o, false);
        } else {
            if (o.timing > 0)
                period_timing(m, o);
            else if (o.late)
                late_frames(m, o);
            else if (o.cut)
                cut_frames(m, o);
            else
                bench_mode(m, o);
        }
    }
    return 0;
}
