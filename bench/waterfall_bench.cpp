// Prints the cost of the spectrum step per detector block (3096 samples) and the cost of
// drawing one waterfall row at 2048 pixels, with the flattener and spectrum trace on and off.
#include "CPlotter.h"
#include "SignalMeter.h"
#include "SpectrumStep.h"
#include "WideGraph.h"
#include "dec_data.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

namespace {
// A tone of 1500 Hz, 8 samples per cycle at 12000 samples/s, over noise from a fixed seed, so each
// run analyses the same signal.
void fillBuffer(dec_data_t &d)
{
    std::mt19937 rng{3};
    std::normal_distribution<double> noise{0.0, 300.0};
    for (int i = 0; i < qv::kDecodeSamples; ++i)
        d.samples[i] = std::int16_t(std::lround(noise(rng) + 2000 * std::sin(2 * M_PI * 1500.0 * i / 12000.0)));
}

// A null wide graph also turns monitoring off, which leaves the bare spectrum work to be timed.
// The decode callback is empty, so no decoding gets into the figure.
double stepCost(dec_data_t &d, WideGraph *wg, SignalMeter *meter, int blocks)
{
    SpectrumStep step{d};
    step.setPeriodSeconds(15);
    step.setMonitoring(wg != nullptr);
    step.setWideGraph(wg);
    step.setSignalMeter(meter);
    step.setDecode([](int) {});
    step(3096);                  // first call
    for (int i = 2; i < 50; ++i) // warm-up
        step(3096 * i);
    QElapsedTimer t;
    t.start();
    qint64 k = 3096;
    for (int i = 0; i < blocks; ++i) {
        k += 3096;
        // k is a running sample position. The last multiple of 3096 within the limit is 231 * 3096
        // = 715176; the next would be 718272, so k returns to the first block as at the start of a
        // new period.
        if (k > 716904)
            k = 3096;
        step(k);
    }
    // Nanoseconds to microseconds per block: 100 ms for 2000 blocks gives 50 us.
    return double(t.nsecsElapsed()) / blocks / 1000.0;
}

double drawCost(bool flatten, int percent, int rows)
{
    CPlotter plot;
    plot.setPercent2D(percent);
    plot.resize(2048, 800);
    plot.show();
    QElapsedTimer wait;
    wait.start();
    // The image gets its size only while events are processed, so wait until it is 2048 wide.
    // After 3 s the measurement goes ahead regardless.
    while (plot.waterfallImage().width() != 2048 && wait.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QList<QColor> colours;
    for (int i = 0; i < 256; ++i)
        colours << QColor(i, 255 - i, i / 2);
    plot.setColors(colours);
    plot.setFlatten(flatten);
    std::mt19937 rng{5};
    std::uniform_real_distribution<float> noise{10.0f, 30.0f};
    CPlotter::Row row;
    for (auto &v : row)
        v = noise(rng);
    for (int i = 0; i < 100; ++i) // warm-up
        plot.drawData(row, WF::Sink::Block | WF::Sink::Row);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rows; ++i) {
        // Changes one value each time, so no two successive rows are identical.
        row[std::size_t(i % 2048)] += 1.0f;
        plot.drawData(row, WF::Sink::Block | WF::Sink::Row);
    }
    // The timed loop processes no events, so a repaint left to the event loop is not counted.
    return double(t.nsecsElapsed()) / rows / 1000.0;
}
} // namespace

int main(int argc, char **argv)
{
    // Has to happen before the QApplication is built, which is when the platform is chosen. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app{argc, argv};
    auto buffer = std::make_unique<dec_data_t>();
    fillBuffer(*buffer);
    constexpr int blocks = 2000;
    std::printf("spectrum step, per block of 3096 samples (about 3.9 blocks/s):\n");
    std::printf("  FFT, levels and averages only:        %8.1f us\n", stepCost(*buffer, nullptr, nullptr, blocks));
    // Declared before the settings and the graph, so the directory outlives both. The user's own
    // settings stay untouched.
    QTemporaryDir dir;
    QSettings settings{dir.filePath("bench.ini"), QSettings::IniFormat};
    WideGraph wg{&settings};
    SignalMeter meter;
    std::printf("  with meter and waterfall row assembly: %8.1f us\n", stepCost(*buffer, &wg, &meter, blocks));

    constexpr int rows = 2000;
    std::printf("waterfall draw, per row at 2048 px:\n");
    std::printf("  flattener off, no spectrum:            %8.1f us\n", drawCost(false, 0, rows));
    std::printf("  flattener on, no spectrum:             %8.1f us\n", drawCost(true, 0, rows));
    std::printf("  flattener on, spectrum trace (25 %%):   %8.1f us\n", drawCost(true, 25, rows));
    return 0;
}
