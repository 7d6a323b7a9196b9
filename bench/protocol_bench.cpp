// Prints the cost per call, in nanoseconds, of the submode look-ups, the clock's drift, and
// the callsign packer, validity test and extraction.
#include "DriftingDateTime.h"
#include "Varicode.h"
#include "ZELSubmode.h"
#include "zelcore/protocol/varicode.hpp"

#include <QCoreApplication>

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace {
// Runs each function under test in a counted loop through measure, which prints one line per
// function; there are no targets to pass or fail. The inputs are built before the loops and picked
// by the loop counter, so a call mostly pays for the function itself. Results are summed in g_sink
// and printed last, which keeps the compiler from removing calls whose results nobody uses.
std::uint64_t g_sink = 0;

// The result of fn is cast to an unsigned 64-bit number, so a negative one merely wraps in the
// sum. The label is printed before returning and may live in the caller's buffer; iterations must
// not be zero.
template <typename Fn>
void measure(const char *label, long iterations, Fn &&fn)
{
    for (long i = 0; i < iterations / 10 + 1; ++i) // warm up
        g_sink += static_cast<std::uint64_t>(fn(i));
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < iterations; ++i)
        g_sink += static_cast<std::uint64_t>(fn(i));
    const auto stop = std::chrono::steady_clock::now();
    const double ns = std::chrono::duration<double, std::nano>(stop - start).count() / double(iterations);
    std::printf("%-48s %12.1f ns/call  (%ld calls)\n", label, ns, iterations);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Submode ids used by the look-ups below; i % 5 is an index into this table, not an id, so 3
    // is never passed.
    static const int kIds[5] = {0, 1, 2, 4, 8};

    measure("ZEL::Submode::period", 50'000'000, [](long i) { return ZEL::Submode::period(kIds[i % 5]); });
    measure("ZEL::Submode::samplesPerPeriod", 50'000'000,
            [](long i) { return ZEL::Submode::samplesPerPeriod(kIds[i % 5]); });
    // The cast drops any fraction, which does no harm because the value only feeds the sum.
    measure("ZEL::Submode::toneSpacing", 50'000'000,
            [](long i) { return long(ZEL::Submode::toneSpacing(kIds[i % 5])); });
    // The second argument runs through 0 to 719,999 and starts again, so the result cannot be
    // worked out once for a constant input.
    measure("ZEL::Submode::computeCycleForDecode", 50'000'000,
            [](long i) { return ZEL::Submode::computeCycleForDecode(kIds[i % 5], int(i % 720000)); });
    measure("ZEL::Submode::computeAltCycleForDecode", 50'000'000,
            [](long i) { return ZEL::Submode::computeAltCycleForDecode(kIds[i % 5], int(i % 720000), 6000); });
    measure("ZEL::Submode::name", 2'000'000, [](long i) { return ZEL::Submode::name(kIds[i % 5]).size(); });

    auto *clock = DriftingDateTimeSingleton::getSingleton();
    // Set before the two clock measurements so that they run with a drift other than zero.
    clock->setDriftInner(125);
    measure("DriftingDateTimeSingleton::drift", 50'000'000, [clock](long) { return clock->drift(); });
    measure("DriftingDateTime::currentMSecsSinceEpoch", 10'000'000,
            [](long) { return DriftingDateTime::currentMSecsSinceEpoch(); });

    // A plain call, one with a suffix, a group name and one with a prefix, taken in turn, so the
    // figure is an average over these forms.
    const QString calls[4] = {"Q1ABC", "0A9XYZ/P", "@ALLCALL", "VE3/0A9XYZ"};
    measure("Varicode::packCallsign", 2'000'000, [&calls](long i) {
        bool portable = false;
        return Varicode::packCallsign(calls[i % 4], &portable);
    });
    measure("Varicode::isValidCallsign", 2'000'000, [&calls](long i) {
        bool compound = false;
        return int(Varicode::isValidCallsign(calls[i % 4], &compound)) + int(compound);
    });

    // The same four texts as std::string, so the core's figures can be set beside the Qt ones
    // without a conversion in the loop.
    const std::string coreCalls[4] = {"Q1ABC", "0A9XYZ/P", "@ALLCALL", "VE3/0A9XYZ"};
    measure("zelcore pack_callsign", 5'000'000, [&coreCalls](long i) {
        bool portable = false;
        return zelcore::protocol::varicode::pack_callsign(coreCalls[i % 4], &portable);
    });
    measure("zelcore is_compound_callsign", 5'000'000,
            [&coreCalls](long i) { return int(zelcore::protocol::varicode::is_compound_callsign(coreCalls[i % 4])); });

    const QString line = QStringLiteral("@ALLCALL Q1ABC: SNR? -12 DE VE3/0A9XYZ FN20 QSL 73 TNX QSO  0A9XYZ/P  "
                                        "RR73 HW CPY? JO65 K1AB/M QRZ??");
    // The real length is printed so that the time per call can be related to it.
    std::printf("parseCallsigns line: %lld characters\n", static_cast<long long>(line.size()));
    measure("Varicode::parseCallsigns (100-character line)", 200'000,
            [&line](long) { return Varicode::parseCallsigns(line).size(); });

    // Message framing, as the compose preview runs it on every change.
    const QString words = QStringLiteral("TNX FOR THE NICE QSO DE Q1ABC HOPE TO HEAR YOU AGAIN SOON 73 ");
    // The 61-character phrase is repeated until long enough and then cut: 200 characters take four
    // copies, 244, less the last 44.
    for (int length : {50, 200, 500}) {
        QString text;
        while (text.size() < length)
            text += words;
        text.truncate(length);
        char label[64];
        std::snprintf(label, sizeof label, "Varicode::buildMessageFrames (%d characters)", length);
        // The longest text gets 200 timed calls after 21 for warm-up, the others 1,000 after 101,
        // to keep the run short.
        measure(label, length == 500 ? 200 : 1000, [&text](long) {
            return Varicode::buildMessageFrames("Q1ABC", "FN20", "0A9XYZ", text, false, false, 0).size();
        });
    }

    std::printf("(checksum of results: %llu)\n", static_cast<unsigned long long>(g_sink));
    return 0;
}
