// The air between two test stations: mono 32-bit float samples in on standard input (one
// station's transmit audio), the same out on standard output (the other station's receive
// audio), with
//   - the signal brought to the level that gives the set SNR against the noise, SNR meaning
//     signal power over the noise power in 2500 Hz (the benchmarks' definition),
//   - seeded white Gaussian noise always present, also while nothing is sent,
//   - a fixed audio-frequency shift (Hilbert transform and complex mixing),
//   - a fixed time offset (the signal is delayed; the noise is not).
// SIGUSR1 drops the signal (the noise stays) for --drop seconds of audio from then on, a fade
// on the path. Typical use: parec ... | zel_channel --snr -10 | pacat ...
//
// The channel keeps time like the air: it writes one block per 10 ms of the wall clock from the
// first input on. Input that is late (a stalled recorder) is covered by noise, and what arrives
// after its time is dropped; a writer that falls behind (a stalled player) skips the blocks whose
// time has passed instead of sending them late. So a busy machine can cut a piece out of a
// transmission, as a fade would, but never delays all that follows it. Each cut into a
// transmission is reported on standard error.
//
// Usage: zel_channel [--rate HZ] [--snr DB] [--shift HZ] [--delay S] [--seed N]
//                    [--noise-rms R] [--drop S]
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<int> dropRequests{0};

void onDrop(int) { dropRequests.fetch_add(1); }

struct Options
{
    double rate = 12000;
    double snr = -10;
    double shift = 0;
    double delay = 0;
    unsigned long long seed = 1;
    double noiseRms = 0.08;
    double drop = 5;
};

bool parse(int argc, char **argv, Options &o)
{
    for (int i = 1; i < argc; ++i) {
        std::string const a = argv[i];
        if (i + 1 >= argc)
            return false;
        char *end = nullptr;
        double const v = std::strtod(argv[++i], &end);
        if (end == argv[i] || *end != '\0')
            return false;
        if (a == "--rate")
            o.rate = v;
        else if (a == "--snr")
            o.snr = v;
        else if (a == "--shift")
            o.shift = v;
        else if (a == "--delay")
            o.delay = v;
        else if (a == "--seed")
            o.seed = static_cast<unsigned long long>(v);
        else if (a == "--noise-rms")
            o.noiseRms = v;
        else if (a == "--drop")
            o.drop = v;
        else
            return false;
    }
    return o.rate >= 8000 && o.noiseRms > 0 && o.delay >= 0 && o.drop >= 0;
}

// A windowed FIR Hilbert transformer of odd length: its output is the quadrature of the input
// delayed by (taps - 1) / 2 samples.
std::vector<double> hilbertTaps(int taps)
{
    std::vector<double> h(std::size_t(taps), 0.0);
    int const mid = taps / 2;
    for (int n = 0; n < taps; ++n) {
        int const k = n - mid;
        if (k % 2 == 0)
            continue;
        double const window = 0.54 - 0.46 * std::cos(2 * M_PI * n / (taps - 1));
        h[std::size_t(n)] = 2.0 / (M_PI * k) * window;
    }
    return h;
}

} // namespace

namespace {

// A block of the channel's signal, before the noise, and whether it holds any signal.
struct Block
{
    std::vector<float> signal;
    bool carries = false;
};

// The blocks from the reader to the writer; the end of the input closes it.
class Blocks
{
public:
    void push(Block b)
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(b));
        started_ = true;
        ready_.notify_all();
    }
    void close()
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        ready_.notify_all();
    }
    // Waits for the first block; false if the input ended without one.
    bool waitForFirst()
    {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return started_ || closed_; });
        return started_;
    }
    bool pop(Block &b)
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty())
            return false;
        b = std::move(queue_.front());
        queue_.pop_front();
        return true;
    }
    std::size_t size()
    {
        std::lock_guard lock(mutex_);
        return queue_.size();
    }
    bool frontCarries()
    {
        std::lock_guard lock(mutex_);
        return !queue_.empty() && queue_.front().carries;
    }
    bool ended()
    {
        std::lock_guard lock(mutex_);
        return closed_ && queue_.empty();
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Block> queue_;
    bool started_ = false, closed_ = false;
};

[[noreturn]] void finish()
{
    std::fflush(stdout);
    std::_Exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: zel_channel [--rate HZ] [--snr DB] [--shift HZ] [--delay S] [--seed N] "
                             "[--noise-rms R] [--drop S]\n");
        return 2;
    }
    std::signal(SIGUSR1, onDrop);
    std::signal(SIGPIPE, SIG_IGN);

    int const block = int(o.rate / 100); // 10 ms
    Blocks blocks;

    // The reader: the transmit audio brought to its level, shifted and delayed, one block at a time.
    std::thread([&o, &blocks, block] {
        // Sine amplitude whose power over the noise power in 2500 Hz is the SNR.
        double const noiseIn2500 = o.noiseRms * o.noiseRms * 2500.0 / (o.rate / 2);
        double const amplitude = std::sqrt(2.0 * noiseIn2500 * std::pow(10.0, o.snr / 10));
        // Below this block level the input counts as silence (a null sink gives exact zeros).
        constexpr double kSilence = 1e-5;

        constexpr int kTaps = 511;
        auto const h = hilbertTaps(kTaps);
        std::vector<double> history(kTaps, 0.0); // the last kTaps normalised input samples, circular
        std::size_t head = 0;
        double phase = 0;
        double const step = 2 * M_PI * o.shift / o.rate;
        std::deque<float> delayed(std::size_t(std::llround(o.delay * o.rate)), 0.0f);

        std::vector<float> in(static_cast<std::size_t>(block));
        long long read = 0, dropUntil = -1;
        int dropsSeen = 0;
        for (;;) {
            std::size_t got = 0;
            while (got < in.size()) {
                std::size_t const n = std::fread(in.data() + got, sizeof(float), in.size() - got, stdin);
                if (n == 0) {
                    blocks.close(); // the transmit side ended
                    return;
                }
                got += n;
            }
            if (int const asked = dropRequests.load(); asked != dropsSeen) {
                dropsSeen = asked;
                dropUntil = read + std::llround(o.drop * o.rate);
                std::fprintf(stderr, "zel_channel: signal dropped for %.1f s\n", o.drop);
            }
            double energy = 0;
            for (float v : in)
                energy += double(v) * v;
            double const rms = std::sqrt(energy / block);
            // A constant-envelope tone of amplitude a has an RMS of a / sqrt(2).
            double const gain = rms > kSilence ? amplitude / (rms * std::sqrt(2.0)) : 0.0;
            Block out{std::vector<float>(in.size()), false};
            for (int i = 0; i < block; ++i) {
                history[head] = in[std::size_t(i)] * gain;
                // quadrature of the sample (kTaps - 1) / 2 back, and that sample itself
                double q = 0;
                for (int k = 0; k < kTaps; ++k)
                    q += h[std::size_t(k)] * history[(head + kTaps - std::size_t(k)) % kTaps];
                double const re = history[(head + kTaps - kTaps / 2) % kTaps];
                head = (head + 1) % kTaps;
                double const shifted = re * std::cos(phase) - q * std::sin(phase);
                phase = std::fmod(phase + step, 2 * M_PI);
                delayed.push_back(float(shifted));
                float signal = delayed.front();
                delayed.pop_front();
                if (read + i < dropUntil)
                    signal = 0;
                out.signal[std::size_t(i)] = signal;
                out.carries = out.carries || signal != 0;
            }
            read += block;
            blocks.push(std::move(out));
        }
    }).detach();

    // The writer: a block per 10 ms of the wall clock, noise always added.
    using Clock = std::chrono::steady_clock;
    auto const tick = std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(10));
    // More queued than this is input past its time (the writer covered it with noise): silence is
    // dropped past the first bound, and a transmission too past the second.
    constexpr std::size_t kMostSilenceQueued = 1, kMostQueued = 10;
    // Further behind than this, the player has run dry: its blocks are skipped, not sent late.
    constexpr long long kMostBehind = 6;

    std::mt19937_64 rng{o.seed};
    std::normal_distribution<double> noise{0.0, o.noiseRms};
    std::vector<float> out(static_cast<std::size_t>(block));
    if (!blocks.waitForFirst())
        finish();
    auto const start = Clock::now();
    long long due = 0; // blocks written or skipped since the start
    bool inTransmission = false;
    long long covered = 0; // blocks of the current transmission covered by noise
    auto report = [](char const *what, long long blocks) {
        if (blocks > 0)
            std::fprintf(stderr, "zel_channel: %lld ms of a transmission %s\n", blocks * 10, what);
    };
    for (;;) {
        long long const behind = (Clock::now() - start) / tick - due;
        if (behind > kMostBehind) {
            long long cut = 0;
            Block b;
            for (long long k = 0; k < behind && blocks.pop(b); ++k)
                cut += b.carries;
            due += behind;
            report("skipped: the player fell behind", cut);
        }
        Block b;
        bool const have = blocks.pop(b);
        if (!have && blocks.ended())
            finish();
        if (!have && inTransmission) {
            ++covered;
        } else if (have) {
            report("covered by noise: the input was late", covered);
            covered = 0;
            inTransmission = b.carries;
        }
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = float((have ? b.signal[i] : 0.0f) + noise(rng));
        if (std::fwrite(out.data(), sizeof(float), out.size(), stdout) != out.size())
            finish(); // the receive side ended
        std::fflush(stdout);
        ++due;
        long long late = 0;
        for (Block d; blocks.size() > kMostQueued || (blocks.size() > kMostSilenceQueued && !blocks.frontCarries());) {
            blocks.pop(d);
            late += d.carries;
        }
        report("dropped: it arrived after its time", late);
        std::this_thread::sleep_until(start + tick * due);
    }
}
