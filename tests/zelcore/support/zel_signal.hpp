#pragma once
// Test signals for the channel decoders: a continuous-phase 8-FSK transmitter model at
// 12000 samples/s written into a 60-second ring (or at another rate into any buffer, as the
// sound card delivers it), seeded white Gaussian noise, and conversion to the int16 ring of a
// decode request. Independent of the decoder's own waveform code.
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace zeltest {

inline constexpr int kRate = 12000;
inline constexpr int kRing = 720000;

struct Fsk
{
    std::array<int, 79> tones{};
    int nsps = 1920;         // samples per symbol, at `rate`
    double frequency = 1000; // Hz of tone 0 at the frame start
    double amplitude = 1000; // peak amplitude of the real tone
    double start = 0;        // fractional ring sample of the frame's first symbol start
    double phase = 0;        // initial phase, radians
    double drift = 0;        // Hz per second, linear over the frame
    int rate = kRate;        // samples per second of `ring`
    int first_symbol = 0;    // the symbols before it are not sent (a frame keyed late)
};

// Adds the real signal cos(phase(t)) * amplitude to `ring` (wrapping at its size: 720000
// doubles for a decode ring). The phase is integrated analytically, so fractional start times
// and symbol boundaries are exact and the phase runs on across symbol boundaries.
inline void add_fsk(std::vector<double> &ring, Fsk const &s)
{
    const double rate = static_cast<double>(s.rate);
    const long size = static_cast<long>(ring.size());
    const double T = static_cast<double>(s.nsps) / rate; // symbol duration
    const double spacing = rate / s.nsps;
    const double two_pi = 2.0 * M_PI;
    const long first = static_cast<long>(std::ceil(s.start));
    const long last = static_cast<long>(std::floor(s.start + 79.0 * s.nsps));
    // Phase at the start of each symbol, from the tones alone (carrier added below).
    std::array<double, 80> sym_phase{};
    for (int k = 0; k < 79; ++k)
        sym_phase[k + 1] = sym_phase[k] + two_pi * spacing * s.tones[k] * T;
    for (long n = first; n < last; ++n) {
        const double t = (static_cast<double>(n) - s.start) / rate;
        int k = static_cast<int>(t / T);
        if (k < s.first_symbol || k > 78)
            continue;
        const double tk = t - k * T;
        const double carrier = two_pi * (s.frequency * t + 0.5 * s.drift * t * t);
        const double ph = s.phase + carrier + sym_phase[k] + two_pi * spacing * s.tones[k] * tk;
        const long idx = ((n % size) + size) % size;
        ring[static_cast<std::size_t>(idx)] += s.amplitude * std::cos(ph);
    }
}

// Amplitude of a real tone whose power over the noise power in 2500 Hz is `snr_db`, for white
// noise of standard deviation `sigma` at `rate` samples/s.
inline double amplitude_for_snr(double snr_db, double sigma, int rate = kRate)
{
    return sigma * std::sqrt(2.0 * std::pow(10.0, snr_db / 10.0) * 2500.0 / (rate / 2.0));
}

// Adds noise to `count` samples from `from` on, wrapping at the buffer's size.
inline void add_noise(std::vector<double> &ring, double sigma, std::uint64_t seed, long from = 0, long count = kRing)
{
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> g(0.0, sigma);
    const long size = static_cast<long>(ring.size());
    for (long i = 0; i < count; ++i) {
        const long idx = (((from + i) % size) + size) % size;
        ring[static_cast<std::size_t>(idx)] += g(rng);
    }
}

// Rounds to int16; throws when a sample would clip.
inline std::vector<std::int16_t> to_int16(std::vector<double> const &ring)
{
    std::vector<std::int16_t> out(ring.size());
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const double v = std::round(ring[i]);
        if (v > 32767.0 || v < -32768.0)
            throw std::runtime_error("test signal clips");
        out[i] = static_cast<std::int16_t>(v);
    }
    return out;
}

// Random 12-character frame text from the frame alphabet.
inline std::string random_text(std::mt19937_64 &rng)
{
    static const char *alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-+";
    std::uniform_int_distribution<int> d(0, 63);
    std::string s;
    for (int i = 0; i < 12; ++i)
        s.push_back(alphabet[d(rng)]);
    return s;
}

// The 87 frame bits carried by tones 43..71 (three bits per tone, most significant first).
inline std::array<std::int8_t, 87> frame_bits(std::array<int, 79> const &tones)
{
    std::array<std::int8_t, 87> bits{};
    for (int m = 0; m < 29; ++m)
        for (int b = 0; b < 3; ++b)
            bits[3 * m + b] = static_cast<std::int8_t>((tones[43 + m] >> (2 - b)) & 1);
    return bits;
}

} // namespace zeltest
