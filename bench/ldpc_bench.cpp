// Frame error rate of the LDPC back end against noise, per-call cost of its stages and the
// cost of encoding one frame.
#include "DriftingDateTime.h"
#include "ZELDecoder.h"
#include "ZELEncoder.h"
#include "support/ldpc_frames.hpp"
#include "zelcore/decoder/costas.hpp"
#include "zelcore/decoder/ldpc.hpp"
#include "zelcore/legacy_encode.hpp"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

namespace zd = zelcore::decoder;
using Clock = std::chrono::steady_clock;

namespace {

using ldpctest::codeword_of;
using ldpctest::noisy_llr;
using ldpctest::random_frame;

// Counts as success only if belief propagation returns zero or more and the decoded text equals
// the frame that was sent. The comparison replaces a separate CRC test.
bool bp_only(zd::Llr const &llr, std::string const &frame)
{
    zd::MessageBits m{};
    zd::CodewordBits cw{};
    return zd::belief_propagation(llr, m, cw, 60, true, nullptr) >= 0 && zd::decode_message(m) == frame;
}

// The channel decoders' order: BP, OSD order 2, refinement, extended OSD on refined values.
bool cascade(zd::Llr const &llr, std::string const &frame)
{
    // The first stage whose result passes the CRC decides. If its text differs from the sent frame
    // the answer is false, and later stages are not tried, so a wrong frame with a matching CRC
    // counts as a frame error.
    zd::MessageBits m{};
    zd::CodewordBits cw{};
    if (zd::belief_propagation(llr, m, cw, 60, true, nullptr) >= 0 && zd::crc_ok(m))
        return zd::decode_message(m) == frame;
    if (zd::ordered_statistics_decode(llr, m, cw, 2, nullptr, false, nullptr, nullptr) >= 0 && zd::crc_ok(m))
        return zd::decode_message(m) == frame;
    // Refinement starts again from the original llr, not from the output of the failed stages. The
    // last attempt receives both the original and the refined values.
    zd::Llr refined{};
    zd::refine_reliabilities(llr, 3, 0.6f, refined, nullptr);
    if (zd::ordered_statistics_decode(llr, m, cw, 2, nullptr, true, nullptr, &refined) >= 0 && zd::crc_ok(m))
        return zd::decode_message(m) == frame;
    return false;
}

// Mean over the whole loop, with the index passed to f so that it can cycle through prepared
// inputs. calls must be above zero.
template <typename F>
double micros_per_call(int calls, F &&f)
{
    const auto t0 = Clock::now();
    for (int i = 0; i < calls; ++i)
        f(i);
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / calls;
}

// Writes to a volatile cannot be optimised away, so feeding results into it keeps the compiler
// from dropping the measured work.
volatile int g_sink = 0;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::mt19937 rng(1);

    std::printf("Frame error rate, BPSK over Gaussian noise (LLR = 2y/sigma^2), 400 frames per row\n");
    std::printf("%8s %10s %12s %12s\n", "sigma", "Eb/N0 dB", "FER BP", "FER cascade");
    // The printed dB value falls as sigma grows: 0.60 gives 4.44 dB and 1.00 gives 0 dB.
    for (float sigma : {0.60f, 0.70f, 0.75f, 0.80f, 0.85f, 0.90f, 0.95f, 1.00f}) {
        // The rates move in steps of 1/400, so the smallest one above zero that a row can show is
        // 0.0025.
        const int frames = 400;
        int bp_fail = 0, cascade_fail = 0;
        for (int n = 0; n < frames; ++n) {
            const std::string frame = random_frame(rng);
            // Both decoders get the same noisy values, so a difference between the two columns
            // comes from the decoding and not from the noise drawn.
            const auto llr = noisy_llr(codeword_of(frame, n & 7), sigma, rng);
            bp_fail += !bp_only(llr, frame);
            cascade_fail += !cascade(llr, frame);
        }
        // Rate 1/2 with unit symbol energy: Eb/N0 = 1 / sigma^2.
        std::printf("%8.2f %10.2f %12.4f %12.4f\n", sigma, -20.0 * std::log10(sigma), double(bp_fail) / frames,
                    double(cascade_fail) / frames);
    }

    // Per-call costs on noisy inputs that BP cannot decode, so that it runs all 61 tests.
    std::vector<zd::Llr> inputs;
    // The 64 inputs are made before any timing, which keeps frame and noise generation out of the
    // figures. Sigma 1.3 is well above the largest value in the table.
    for (int n = 0; n < 64; ++n)
        inputs.push_back(noisy_llr(codeword_of(random_frame(rng), 3), 1.3f, rng));
    // Shared output buffers for the decoder calls below; their contents are not looked at.
    zd::MessageBits m{};
    zd::CodewordBits cw{};
    std::printf("\nPer call (noisy inputs)\n");
    std::printf("  belief_propagation, 60 iterations, no early stop: %9.1f us\n", micros_per_call(2000, [&](int i) {
                    g_sink = g_sink + zd::belief_propagation(inputs[i % 64], m, cw, 60, false, nullptr);
                }));
    std::printf("  refine_reliabilities, 3 passes:                    %9.1f us\n", micros_per_call(5000, [&](int i) {
                    zd::Llr out{};
                    zd::refine_reliabilities(inputs[i % 64], 3, 0.6f, out, nullptr);
                    g_sink = g_sink + out[0] > 0;
                }));
    std::printf("  ordered_statistics_decode, order 2:                %9.1f us\n", micros_per_call(500, [&](int i) {
                    g_sink = g_sink +
                             zd::ordered_statistics_decode(inputs[i % 64], m, cw, 2, nullptr, false, nullptr, nullptr);
                }));
    std::printf("  ordered_statistics_decode, order 2 extended:       %9.1f us\n", micros_per_call(200, [&](int i) {
                    g_sink = g_sink +
                             zd::ordered_statistics_decode(inputs[i % 64], m, cw, 2, nullptr, true, nullptr, nullptr);
                }));
    // Refined ahead of time, so the next figure covers the statistics decoder alone. In cascade()
    // the cost of refine_reliabilities comes on top.
    std::vector<zd::Llr> refined(64);
    for (int i = 0; i < 64; ++i)
        zd::refine_reliabilities(inputs[i], 3, 0.6f, refined[i], nullptr);
    std::printf("  ... extended with refined reliabilities:           %9.1f us\n", micros_per_call(200, [&](int i) {
                    g_sink = g_sink + zd::ordered_statistics_decode(inputs[i % 64], m, cw, 2, nullptr, true, nullptr,
                                                                    &refined[i % 64]);
                }));

    std::vector<std::string> frames;
    // 256 is a power of two, so i & 255 in the loops below walks through all frames and wraps.
    // Changing the number means changing the mask.
    for (int n = 0; n < 256; ++n)
        frames.push_back(random_frame(rng));
    // Both encoders write into this one array; reading a single tone into g_sink afterwards makes
    // use of the result.
    int tones[79];
    std::printf("\nFrame encoding\n");
    std::printf("  ZEL::encode per frame:             %9.2f us\n", micros_per_call(100000, [&](int i) {
                    ZEL::encode(i & 7, ZEL::Costas::array[i & 1], frames[i & 255].c_str(), tones);
                    g_sink = g_sink + tones[40];
                }));
    std::printf("  zelcore::legacy_encode per frame:  %9.2f us\n", micros_per_call(100000, [&](int i) {
                    zelcore::legacy_encode(i & 7, ZEL::Costas::array[i & 1], frames[i & 255].c_str(), tones);
                    g_sink = g_sink + tones[40];
                }));

    // GUI-thread side of a decode request: the buffer copy and the wake-up. The pass is a no-op,
    // and each request waits for the previous pass, as the decode scheduler does.
    DriftingDateTimeSingleton::getSingleton();
    // Atomic because the pass adds to it on the decoder's worker thread while this thread polls
    // it.
    std::atomic<int> passes{0};
    // Installed before the decoder starts, so no request reaches a real decode pass. The lambda
    // holds passes by reference, so the hook must not be called once that variable is gone.
    ZEL::Decoder::setDecodePassForTesting([&](zelcore::DecodeState const &, zelcore::events::Callback) {
        ++passes;
        return std::int64_t{0};
    });
    {
        // The inner block destroys the decoder before the hook is taken away below.
        ZEL::Decoder decoder;
        decoder.start(QThread::NormalPriority);
        const int requests = 300;
        double sum = 0.0, worst = 0.0;
        for (int i = 0; i < requests; ++i) {
            const auto a = Clock::now();
            decoder.decode();
            // Read before the wait, so the sample holds only what the calling thread spends inside
            // decode().
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - a).count();
            sum += us;
            worst = std::max(worst, us);
            // Request i is finished when passes reaches i + 1; request 0, for example, waits for
            // the count to become 1. This keeps requests from piling up, and the waiting time is
            // not counted.
            while (passes < i + 1)
                std::this_thread::yield();
        }
        decoder.quit();
        std::printf("\nDecoder::decode() on the GUI thread (copies %zu bytes, wakes the worker)\n", sizeof(dec_data_t));
        std::printf("  mean %9.1f us, worst %9.1f us per call\n", sum / requests, worst);
    }
    // Passing an empty function removes the hook, so nothing keeps a reference to passes after
    // main returns.
    ZEL::Decoder::setDecodePassForTesting({});
    return 0;
}
