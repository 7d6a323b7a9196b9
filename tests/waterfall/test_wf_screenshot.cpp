// The waterfall window fed with synthetic spectra: screenshots kept as test artefacts, with
// pixel checks of a signal column, the offset marker, the filter shading and the trace.
#include "CPlotter.h"
#include "DriftingDateTime.h"
#include "WideGraph.h"
#include "qt_wait.h"
#include "wf_test_support.h"

#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {
constexpr float kDf = 0.7324219f;

// One block's spectrum: exponential noise over a receiver passband hump, a steady carrier,
// an 8-tone signal hopping every few blocks, and a weak carrier.
std::array<float, WideGraph::kBins> syntheticSpectrum(std::mt19937 &rng, int block)
{
    std::exponential_distribution<float> noise{1.0f};
    std::array<float, WideGraph::kBins> s;
    for (int j = 0; j < WideGraph::kBins; ++j) {
        float const f = j * kDf;
        float const hump = 0.3f + 1.2f * std::exp(-std::pow((f - 1600.0f) / 1300.0f, 2.0f));
        s[std::size_t(j)] = 40.0f * hump * noise(rng);
    }
    auto put = [&](float hz, float power) {
        int const j = int(hz / kDf + 0.5f);
        for (int d = -1; d <= 1; ++d)
            s[std::size_t(j + d)] += power * (d == 0 ? 1.0f : 0.3f);
    };
    put(1200.0f, 400000.0f);
    put(700.0f, 400000.0f); // outside the passband: shaded
    static int const tones[] = {3, 1, 4, 1, 5, 0, 2, 6, 5, 3, 5, 7, 0, 2, 4, 6};
    if ((block / 40) % 2 == 0)
        put(1500.0f + 6.25f * tones[(block / 2) % 16], 150000.0f);
    put(1750.0f, 8000.0f);
    return s;
}
} // namespace

TEST(WaterfallScreenshot, SignalsMarkersAndFilter)
{
    DriftingDateTimeSingleton::getSingleton()->setDriftInner(0);
    qint64 now = wftest::utcMs(14, 30, 2);
    DriftingDateTime::setSystemClockForTesting([&now] { return now; });
    QTemporaryDir dir;
    QSettings settings{dir.filePath("s.ini"), QSettings::IniFormat};
    settings.beginGroup("WideGraph");
    settings.setValue("StartFreq", 200);
    settings.setValue("BinsPerPixel", 2);
    settings.setValue("Percent2D", 25);
    settings.setValue("FilterCenter", 1500);
    settings.setValue("FilterWidth", 1000);
    settings.setValue("FilterEnabled", true);
    settings.setValue("FilterOpacityPercent", 60);
    settings.endGroup();
    WideGraph wg{&settings};
    auto *plot = wg.findChild<CPlotter *>("widePlot");
    wg.resize(1600, 420);
    wg.show();
    ASSERT_TRUE(qvtest::waitFor([&] { return !plot->waterfallImage().isNull() && plot->width() > 1000; }))
        << plot->width() << " of " << wg.width();
    ASSERT_TRUE(qvtest::waitFor(
        [&] { return plot->waterfallImage().width() == int(std::lround(plot->width() * plot->devicePixelRatioF())); }));
    wg.setPeriod(15);
    wg.setBand("40m");
    wg.setSubMode(0);
    wg.setFreq(1500);
    wg.setDialFreq(10.1387f);                              // 30 m: the marked segment lies at about 1400 to 1600 Hz
    wg.findChild<QSpinBox *>("fpsSpinBox")->setValue(100); // keep the window's own ticks from pacing the test
    wg.setPaused(true);                                    // the test draws the ticks itself

    std::mt19937 rng{11};
    int const rows = plot->waterfallImage().height() + 20;
    wg.setPaused(false);
    for (int block = 0; block < rows; ++block) {
        now += 250; // one row per quarter second: a period line every 60 rows
        wg.dataSink(syntheticSpectrum(rng, block), kDf);
        if (block == rows - 70)
            wg.setTransmitting(true);
        if (block == rows - 40)
            wg.setTransmitting(false);
        if (block == rows - 20)
            wg.drawDecodeLine(Qt::cyan, 1490, 1550);
        QMetaObject::invokeMethod(&wg, "drawTick", Qt::DirectConnection);
    }
    wg.setPaused(true);
    DriftingDateTime::setSystemClockForTesting({});

    QImage const window = wg.grab().toImage();
    QImage const shot = plot->grab().toImage();
    QString const folder = wftest::artifactFolder();
    ASSERT_TRUE(window.save(folder + "/waterfall_window.png"));
    ASSERT_TRUE(shot.save(folder + "/waterfall_plot.png"));

    // Pixels in logical coordinates, also when the screen scales (QT_SCALE_FACTOR).
    qreal const d = shot.devicePixelRatio();
    auto px = [&](int x, int y) { return shot.pixelColor(int(std::lround(x * d)), int(std::lround(y * d))); };
    int const top = CPlotter::kScaleHeight;
    int const bottom = plot->spectrumTop();
    auto brightness = [&](int x) {
        double sum = 0;
        for (int y = top + 20; y < bottom - 5; ++y) {
            QColor const c = px(x, y);
            sum += c.red() + c.green();
        }
        return sum / (bottom - top - 25);
    };
    // Signal column in the palette's top colours (yellow/red); quiet columns stay dark blue.
    int const carrier = plot->xFromFreq(1200);
    int const quiet = plot->xFromFreq(1300);
    // A pixel column sums the bins from its left edge, so the carrier lands within a pixel of x.
    EXPECT_GT(std::max({brightness(carrier - 1), brightness(carrier), brightness(carrier + 1)}), 300.0)
        << "carrier column";
    EXPECT_LT(brightness(quiet), 150.0) << "quiet column";
    QColor const floor = px(quiet, top + 60);
    EXPECT_GE(floor.blue(), floor.red());

    // Offset marker: red frame from the offset to offset + 50 Hz.
    int const marker = plot->xFromFreq(1500);
    EXPECT_EQ(px(marker + 1, top + 100), QColor(255, 0, 0));
    EXPECT_EQ(px(marker + 32, top + 100), QColor(255, 0, 0));
    // Filter: yellow edges at 1000 and 2000 Hz, the scale outside the passband shaded.
    EXPECT_EQ(px(plot->xFromFreq(1000) - 1, top + 50), QColor(255, 255, 0));
    EXPECT_EQ(px(plot->xFromFreq(2000), top + 50), QColor(255, 255, 0));
    EXPECT_LT(px(plot->xFromFreq(650), 3).red(), 120);
    EXPECT_EQ(px(plot->xFromFreq(1200), 3), QColor(255, 255, 255));
    // The 30 m segment bar (orange) on the scale.
    EXPECT_EQ(px(plot->xFromFreq(1450), 26), QColor(230, 126, 34));
    EXPECT_NE(px(plot->xFromFreq(1300), 26), QColor(230, 126, 34));
    // The current-spectrum trace (green) shows in the spectrum part.
    int green = 0;
    for (int y = bottom; y < plot->height(); ++y)
        for (int x = plot->xFromFreq(1050); x < plot->xFromFreq(1950); ++x) {
            QColor const c = px(x, y);
            green += c.green() > 150 && c.red() < 100;
        }
    EXPECT_GT(green, 100);
}
