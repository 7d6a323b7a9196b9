// The waterfall window: form, row assembly, draw ticks, filter, offset, palettes, keys,
// transmitting mark, drift controls and the settings group "WideGraph".
#include "CPlotter.h"
#include "DriftingDateTime.h"
#include "WideGraph.h"
#include "qt_wait.h"
#include "wf_test_support.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <gtest/gtest.h>

namespace {
// Width of one spectrum bin in Hz: 12000 / 16384 = 0.732421875, rounded.
constexpr float kDf = 0.7324219f;

// Runs each test on a settings file of its own and a clock that stands still until the test moves
// it, so that period lines and drift values come out the same on every run.
class WideGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The drift lives in a process-wide singleton, so a value left by another test would shift
        // the times seen here.
        DriftingDateTimeSingleton::getSingleton()->setDriftInner(0);
        setClock(wftest::utcMs(12, 0, 7));
        settings = std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    }
    // The installed clock captures this fixture and reads its member, so it has to be taken out
    // before the fixture is destroyed.
    void TearDown() override { DriftingDateTime::setSystemClockForTesting({}); }

    void setClock(qint64 ms)
    {
        now = ms;
        DriftingDateTime::setSystemClockForTesting([this] { return now; });
    }
    // The window reads the stored settings while it is built, so a test has to write its settings
    // before calling this. The result must not outlive the fixture's settings object, to which it
    // is given a plain pointer.
    std::unique_ptr<WideGraph> make()
    {
        auto wg = std::make_unique<WideGraph>(settings.get());
        return wg;
    }
    // Records a failure and returns null when the name or the type does not match. EXPECT is used
    // because the ASSERT macros can only leave a function that returns void.
    template <typename T>
    static T *child(WideGraph &wg, char const *name)
    {
        auto *c = wg.findChild<T *>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static CPlotter *plot(WideGraph &wg) { return wg.findChild<CPlotter *>("widePlot"); }
    // Reaches drawTick by name through the meta-object, so renaming it breaks the tests at run
    // time and not at compile time. The direct connection finishes the tick before returning, and
    // the caller can check its effect at once.
    static void tick(WideGraph &wg) { QMetaObject::invokeMethod(&wg, "drawTick", Qt::DirectConnection); }

    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    qint64 now = 0;
};

// With the same level in every bin, the expected row value depends only on how many bins and how
// many spectra were summed, not on the position.
std::array<float, WideGraph::kBins> flat(float v)
{
    std::array<float, WideGraph::kBins> s;
    s.fill(v);
    return s;
}
} // namespace

TEST_F(WideGraphTest, FormControlsRangesAndTexts)
{
    auto wg = make();
    struct Spin
    {
        char const *name;
        int min, max, step;
        QString prefix, suffix;
    } const spins[] = {
        {"offsetSpinBox", 0, 5000, 1, "Offset: ", " Hz"},
        {"centerSpinBox", 500, 5000, 1, "Center: ", " Hz"},
        {"filterCenterSpinBox", 120, 4880, 1, "Center: ", " Hz"},
        {"filterWidthSpinBox", 120, 5000, 1, "Width: ", " Hz"},
        {"fStartSpinBox", 0, 5000, 100, "Start: ", " Hz"},
        {"bppSpinBox", 1, 1000, 1, "Bins Per Pixel: ", ""},
        {"fpsSpinBox", 1, 100, 1, "Scroll Speed: ", " fps"},
        {"waterfallAvgSpinBox", 1, 50, 1, "Avg N: ", ""},
        {"smoSpinBox", 1, 7, 1, "Smooth:  ", ""},
        {"sbPercent2dPlot", 0, 100, 5, "", " %"},
        {"filterOpacitySpinBox", 0, 100, 1, "", "%"},
        {"driftSpinBox", -30000, 30000, 100, "Time Drift: ", " ms"},
        {"autoDriftStopSpinBox", 1, 1024, 1, "", " decode(s)"},
    };
    // Setting a range limits later values silently, so a changed minimum or maximum would also
    // change which stored settings survive loading.
    for (auto const &s : spins) {
        auto *box = child<QSpinBox>(*wg, s.name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->minimum(), s.min) << s.name;
        EXPECT_EQ(box->maximum(), s.max) << s.name;
        EXPECT_EQ(box->singleStep(), s.step) << s.name;
        EXPECT_EQ(box->prefix(), s.prefix) << s.name;
        EXPECT_EQ(box->suffix(), s.suffix) << s.name;
    }
    for (auto const *name : {"gainSlider", "zeroSlider", "gain2dSlider", "zero2dSlider"}) {
        auto *slider = child<QSlider>(*wg, name);
        EXPECT_EQ(slider->minimum(), -50);
        EXPECT_EQ(slider->maximum(), 50);
    }
    EXPECT_EQ(child<QDial>(*wg, "filterCenterDial")->maximum(), 4880);
    EXPECT_EQ(child<QDial>(*wg, "filterWidthDial")->maximum(), 5000);
    auto *spec = child<QComboBox>(*wg, "spec2dComboBox");
    EXPECT_EQ(spec->count(), 3);
    EXPECT_EQ(spec->itemText(2), "Linear Avg");
    auto *tabs = child<QTabWidget>(*wg, "tabWidget");
    EXPECT_EQ(tabs->tabText(0), "Control");
    EXPECT_EQ(tabs->tabText(1), "Display");
    EXPECT_EQ(tabs->tabText(2), "Timing");
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(child<QPushButton>(*wg, "driftSyncButton")->text(), "Set Time Drift to Now (TX Start)");
    EXPECT_TRUE(child<QPushButton>(*wg, "autoDriftButton")->isCheckable());
    EXPECT_TRUE(child<QCheckBox>(*wg, "autoDriftAutoStopCheckBox")->isChecked());
    EXPECT_EQ(child<QSpinBox>(*wg, "offsetSpinBox")->value(), 1500);
    EXPECT_EQ(child<QSplitter>(*wg, "splitter")->handleWidth(), 6);
    EXPECT_EQ(wg->maximumHeight(), 880);
    EXPECT_EQ(plot(*wg)->maximumSize(), QSize(2048, 800));
    EXPECT_EQ(wg->windowTitle(), "Dialog");
}

TEST_F(WideGraphTest, RowsAverageAndCoverTheSpectrum)
{
    auto wg = make();
    auto *p = plot(*wg);
    p->setStartFreq(500);
    p->setBinsPerPixel(1);
    wg->dataSink(flat(2.0f), kDf);
    // With one bin per pixel and no averaging, a pixel is the plain level in dB: 10 * log10(2) =
    // 3.01.
    EXPECT_NEAR(wg->row()[0], 10 * std::log10(2.0f), 1e-4);

    child<QSpinBox>(*wg, "waterfallAvgSpinBox")->setValue(5);
    // While a sum of five is being gathered the last finished row stays in place, so the value is
    // still the 3.01 dB from before.
    for (int i = 0; i < 4; ++i) {
        wg->dataSink(flat(float(10 * (i + 1))), kDf);
        EXPECT_NEAR(wg->row()[0], 10 * std::log10(2.0f), 1e-4) << "no row yet";
    }
    wg->dataSink(flat(50.0f), kDf); // (10+20+30+40+50) / 5
    EXPECT_NEAR(wg->row()[0], 10 * std::log10(30.0f), 1e-4);
    for (int i = 0; i < 3; ++i)
        wg->dataSink(flat(30.0f), kDf);
    // Three spectra of 30 are already summed, 90 in all, when the limit drops to 2. The next one
    // completes the row as the fourth, and the divisor is the count really summed: (90 + 70) / 4 =
    // 40, not 160 / 2.
    child<QSpinBox>(*wg, "waterfallAvgSpinBox")->setValue(2); // fewer than already summed
    wg->dataSink(flat(70.0f), kDf);
    EXPECT_NEAR(wg->row()[0], 10 * std::log10((90.0f + 70.0f) / 4), 1e-4);
    child<QSpinBox>(*wg, "waterfallAvgSpinBox")->setValue(1);

    // Pixels per bins-per-pixel; the rest of the row keeps its values.
    struct
    {
        int bpp, pixels;
    } const cases[] = {{1, 2048}, {2, 2048}, {3, 2048}, {4, 1706}, {5, 1365}};
    // Three bins per pixel need 6144 bins for 2048 pixels and fill the row. At 4 the spectrum is
    // used up after 1706 pixels (6824 bins), and at 5 after 1365 (6825 bins).
    for (auto const &c : cases) {
        p->setStartFreq(0);
        p->setBinsPerPixel(1);
        // Written at one bin per pixel to reach the whole row, so that pixels left alone by the
        // next call can be told by their 0 dB.
        wg->dataSink(flat(1.0f), kDf); // every pixel 0 dB
        p->setBinsPerPixel(c.bpp);
        wg->dataSink(flat(100.0f), kDf);
        auto const row = wg->row();
        // The bins of a pixel are summed and the sum is multiplied by their number once more,
        // hence the square: 3 bins of 100 give 9 * 100 = 900, or 29.5 dB.
        float const expected = 10 * std::log10(float(c.bpp * c.bpp) * 100.0f);
        EXPECT_NEAR(row[std::size_t(c.pixels - 1)], expected, 1e-3) << c.bpp;
        if (c.pixels < 2048) {
            EXPECT_NEAR(row[std::size_t(c.pixels)], 0.0f, 1e-6) << c.bpp;
        }
    }
    // Bins past the end of the spectrum: 3 bins per pixel from 600 Hz.
    p->setStartFreq(600);
    // At 3 bins per pixel the row is not shortened, but the start offset pushes its end past the
    // last bin. Unlike the shortened rows above, the pixels there become NaN instead of keeping
    // old values.
    p->setBinsPerPixel(3);
    wg->dataSink(flat(1.0f), kDf);
    auto const row = wg->row();
    // 600 / 0.7324219 is about 819.2, which rounds to bin 819. With 6827 bins, (6827 - 819) / 3 =
    // 2002 whole pixels remain, so 2001 is the last finite one and 2002 the first NaN.
    int const i0 = int(600 / kDf + 0.5f);
    int const lastFull = (WideGraph::kBins - i0) / 3 - 1;
    EXPECT_TRUE(std::isfinite(row[std::size_t(lastFull)]));
    EXPECT_TRUE(std::isnan(row[std::size_t(lastFull + 1)]));
    EXPECT_TRUE(std::isnan(row[2047]));
    // Silence gives minus infinity, drawn like NaN.
    wg->dataSink(flat(0.0f), kDf);
    EXPECT_TRUE(std::isinf(wg->row()[0]));
    EXPECT_EQ(CPlotter::colourIndex(wg->row()[0], p->waterfallScale(), 40), 0);
}

// The interval is avg * 1000 / (fps * dpr), less the time already spent. Five spectra at 10 fps
// give 500 ms, and a pixel ratio of 2 halves 250 to 125. The frame rate is limited to 1 to 100, so
// 0 gives 1000 ms and 400 gives 10 ms. The result stops at zero: 10 - 50 becomes 0 and not a
// negative timer interval.
TEST_F(WideGraphTest, DrawIntervals)
{
    struct
    {
        int avg;
        qreal dpr;
        int fps;
        qint64 elapsed, expected;
    } const cases[] = {{1, 1.0, 4, 0, 250},  {1, 1.0, 4, 12, 238}, {1, 1.0, 0, 0, 1000}, {1, 1.0, 400, 0, 10},
                       {5, 1.0, 10, 0, 500}, {1, 2.0, 4, 0, 125},  {1, 1.0, 100, 50, 0}};
    for (auto const &c : cases)
        EXPECT_EQ(WideGraph::drawInterval(c.avg, c.dpr, c.fps, c.elapsed), c.expected) << c.avg << " " << c.fps;
    auto wg = make();
    tick(*wg);
    // The draw timer is recognised by its kind: a direct child that is single-shot and precise. A
    // second timer of that kind in the window would make this search ambiguous.
    QTimer *timer = nullptr;
    for (auto *t : wg->findChildren<QTimer *>(Qt::FindDirectChildrenOnly))
        if (t->isSingleShot() && t->timerType() == Qt::PreciseTimer)
            timer = t;
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    // The time taken by the tick itself is subtracted from 250 ms, so the test allows a range
    // instead of one exact value.
    EXPECT_LE(timer->interval(), 250); // 4 frames per second by default
    EXPECT_GE(timer->interval(), 200);
}

// A line is drawn when the second within the period is lower than at the tick before. Comparing
// this way instead of waiting for second 0 still finds the new period when a tick comes late.
TEST_F(WideGraphTest, PeriodLinesFollowTheClock)
{
    setClock(wftest::utcMs(12, 0, 7));
    auto wg = make();
    auto *p = plot(*wg);
    wg->resize(1200, 300);
    wg->show();
    // The ticks need a waterfall image to draw on, and that exists only once the shown plot has
    // been laid out.
    ASSERT_TRUE(qvtest::waitFor([&] { return !p->waterfallImage().isNull(); }));
    tick(*wg);
    EXPECT_TRUE(p->timestampText().isEmpty()); // first ticks draw no line
    wg->setBand("20m");
    // 16 mod 15 = 1 is below the 7 of the first tick, so a new period has begun. The label shows
    // the time of the tick, 12:00:16, not the period's nominal start.
    setClock(wftest::utcMs(12, 0, 16, 300));
    tick(*wg);
    EXPECT_EQ(p->timestampText(), "12:00:16    20m");
    wg->setPaused(true);
    setClock(wftest::utcMs(12, 0, 20));
    tick(*wg);
    // This tick falls on second 0 of a period. If a paused tick were remembered, the one after
    // resuming would compare 0 with 0 and the line would be lost.
    setClock(wftest::utcMs(12, 0, 30));
    tick(*wg); // paused: nothing drawn
    EXPECT_EQ(p->timestampText(), "12:00:16    20m");
    wg->setPaused(false);
    tick(*wg); // second 0 of the period is below the one seen last (1)
    EXPECT_EQ(p->timestampText(), "12:00:30    20m");
    wg->setPeriod(60);
    EXPECT_EQ(wg->timeFormat(), "hh:mm");
    // The last second seen was 0. A tick at 59 has to come first, as 2 is not below 0 and the tick
    // at 12:01:02 would draw nothing without it.
    setClock(wftest::utcMs(12, 0, 59));
    tick(*wg);
    setClock(wftest::utcMs(12, 1, 2));
    tick(*wg);
    EXPECT_EQ(p->timestampText(), "12:01    20m");
}

// The limits are centre minus and plus half the width, held within 0 to 5000. 100 with 2000 gives
// -900, raised to 0, and 1100; 4900 with 400 gives 4700 and 5100, lowered to 5000. The half is a
// whole number, so a width of 121 spans only 120 Hz, 1440 to 1560.
TEST_F(WideGraphTest, FilterLimitsAndControls)
{
    auto wg = make();
    struct
    {
        int centre, width, lo, hi;
    } const cases[] = {{100, 2000, 0, 1100}, {4900, 400, 4700, 5000}, {1500, 121, 1440, 1560}};
    for (auto const &c : cases) {
        wg->setFilterCenter(c.centre);
        wg->setFilterWidth(c.width);
        EXPECT_EQ(wg->filterMinimum(), c.lo);
        EXPECT_EQ(wg->filterMaximum(), c.hi);
    }
    // The window keeps a centre below the range of its controls, while the box and the dial show
    // their minimum of 120. The limited value must not flow back from them into the filter.
    wg->setFilterCenter(50);
    EXPECT_EQ(wg->filterCenter(), 50);
    EXPECT_EQ(child<QSpinBox>(*wg, "filterCenterSpinBox")->value(), 120);
    EXPECT_EQ(child<QDial>(*wg, "filterCenterDial")->value(), 120);
    EXPECT_EQ(wg->filterMinimum(), 0);
    wg->setFilterWidth(2000);
    // Raising the minimum above the current width widens the filter along with it, from 2000 to
    // 2500.
    wg->setFilterMinimumBandwidth(2500);
    EXPECT_EQ(wg->filterWidth(), 2500);
    EXPECT_EQ(child<QSpinBox>(*wg, "filterWidthSpinBox")->minimum(), 2500);
    // Lowered again for the Escape check further down: a box with a minimum of 2500 could not go
    // back to the default width of 2000.
    wg->setFilterMinimumBandwidth(50);

    wg->setFilterEnabled(false);
    EXPECT_FALSE(child<QSpinBox>(*wg, "filterCenterSpinBox")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(*wg, "filterCheckBox")->isChecked());
    // Ticking the box has to reach both the window's own state and the plot that draws the filter.
    child<QCheckBox>(*wg, "filterCheckBox")->setChecked(true);
    EXPECT_TRUE(wg->filterEnabled());
    EXPECT_TRUE(plot(*wg)->filterEnabled());

    // Escape in the spin boxes restores the defaults.
    wg->show();
    auto *centre = child<QSpinBox>(*wg, "filterCenterSpinBox");
    centre->setFocus();
    QTest::keyClick(centre, Qt::Key_Escape);
    EXPECT_EQ(wg->filterCenter(), 1500);
    auto *width = child<QSpinBox>(*wg, "filterWidthSpinBox");
    width->setFocus();
    // A digit is typed first, so the reset is also tried while the box is being edited.
    QTest::keyClicks(width, "9");
    QTest::keyClick(width, Qt::Key_Escape);
    EXPECT_EQ(wg->filterWidth(), 2000);
    // The dial drives the spin box and the filter.
    child<QDial>(*wg, "filterCenterDial")->setValue(1000);
    EXPECT_EQ(wg->filterCenter(), 1000);
}

TEST_F(WideGraphTest, ContextMenuOffersOffsetAndFilterItems)
{
    auto wg = make();
    wg->setFilterMinimumBandwidth(80);
    wg->setFilterEnabled(true);
    auto *p = plot(*wg);
    p->setStartFreq(0);
    p->setBinsPerPixel(2);
    // Emitting the signal stands in for a right click at x = 1000. The handler has to open the
    // menu without blocking, as the checks below run only after this call returns.
    emit p->customContextMenuRequested(QPoint(1000, 40));
    // Only direct children are searched: the width submenu belongs to the menu itself and would
    // otherwise be counted too.
    auto menus = wg->findChildren<QMenu *>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(menus.size(), 1);
    QStringList texts;
    for (auto *a : menus[0]->actions())
        texts << a->text();
    // The frequency under the pointer is cut to whole Hz, and the same number has to appear in the
    // labels and be set by the actions.
    int const f = int(p->freqFromX(1000));
    // The empty text is the separator. It counts as an action, so the indices used below are 0 for
    // the offset, 2 for disabling and 3 for the centre.
    EXPECT_EQ(texts, (QStringList{QString("Set &Offset to %1 Hz").arg(f), "", "&Disable Filter",
                                  QString("Set Filter &Center to %1 Hz").arg(f), "Set Filter &Width to..."}));
    QStringList widths;
    for (auto *a : menus[0]->actions().last()->menu()->actions())
        widths << a->text();
    EXPECT_EQ(widths, (QStringList{"100 Hz", "250 Hz", "500 Hz", "750 Hz", "1000 Hz", "1500 Hz", "2000 Hz"}));
    menus[0]->actions().last()->menu()->actions()[1]->trigger();
    EXPECT_EQ(wg->filterWidth(), 250);
    menus[0]->actions()[2]->trigger(); // disable
    EXPECT_FALSE(wg->filterEnabled());
    // Choosing a centre switches the filter back on, which is why it was disabled just before.
    menus[0]->actions()[3]->trigger(); // centre there, filter back on
    EXPECT_EQ(wg->filterCenter(), f);
    EXPECT_TRUE(wg->filterEnabled());
    QSignalSpy change{wg.get(), &WideGraph::changeFreq};
    menus[0]->actions()[0]->trigger();
    EXPECT_EQ(wg->freq(), f);
    EXPECT_EQ(change.size(), 1);
    menus[0]->close();
}

TEST_F(WideGraphTest, OffsetSignalsAndKeys)
{
    auto wg = make();
    QSignalSpy xit{wg.get(), &WideGraph::setXIT};
    QSignalSpy change{wg.get(), &WideGraph::changeFreq};
    // A frequency set by the program emits setXIT, even when the value is unchanged, but not
    // changeFreq. Only a change made through the controls emits both, so a caller that sets the
    // frequency in answer to changeFreq does not get its own change back.
    wg->setFreq(1200);
    EXPECT_EQ(xit.size(), 1);
    EXPECT_EQ(change.size(), 0);
    wg->setFreq(1200);
    EXPECT_EQ(xit.size(), 2); // always
    auto *offset = child<QSpinBox>(*wg, "offsetSpinBox");
    EXPECT_EQ(offset->value(), 1200);
    offset->setValue(1300);
    EXPECT_EQ(xit.size(), 3);
    ASSERT_EQ(change.size(), 1);
    EXPECT_EQ(change.at(0).at(0).toInt(), 1300);
    EXPECT_EQ(wg->freq(), 1300);
    // The plot's own picks are relayed.
    emit plot(*wg)->changeFreq(777);
    EXPECT_EQ(change.last().at(0).toInt(), 777);
    QSignalSpy qsy{wg.get(), &WideGraph::qsy};
    child<QSpinBox>(*wg, "centerSpinBox")->setValue(1500);
    child<QPushButton>(*wg, "qsyPushButton")->click();
    // The request is the offset minus the centre: 1300 - 1500 = -200. The relayed 777 has not
    // altered the offset held by the window.
    EXPECT_EQ(qsy.at(0).at(0).toInt(), -200);

    QSignalSpy keys{wg.get(), &WideGraph::f11f12};
    QTest::keyClick(wg.get(), Qt::Key_F11);
    QTest::keyClick(wg.get(), Qt::Key_F12);
    // An ordinary key must not emit the signal, so the count stays at two.
    QTest::keyClick(wg.get(), Qt::Key_A);
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys.at(0).at(0).toInt(), 11);
    EXPECT_EQ(keys.at(1).at(0).toInt(), 12);
}

TEST_F(WideGraphTest, ControlsPaneAndTimingTab)
{
    auto wg = make();
    wg->resize(1200, 300);
    wg->show();
    auto *tabs = child<QTabWidget>(*wg, "tabWidget");
    EXPECT_TRUE(wg->controlsVisible());
    wg->setTimeControlsVisible(true);
    EXPECT_TRUE(wg->timeControlsVisible());
    // Hiding the whole pane also makes the timing controls count as hidden, although their tab was
    // the chosen one.
    wg->setControlsVisible(false);
    EXPECT_FALSE(wg->controlsVisible());
    EXPECT_FALSE(wg->timeControlsVisible());
    // Showing the pane again goes back to the first tab instead of the Timing tab that was open
    // when it was hidden.
    wg->setControlsVisible(true);
    EXPECT_EQ(tabs->currentIndex(), 0);
    wg->setControlsVisible(false);
    wg->setControlsVisible(true, false);
    EXPECT_EQ(tabs->currentIndex(), 0);
}

// Smoothing applies to the linear average alone, so its box is enabled for that kind and disabled
// again as soon as another is chosen.
TEST_F(WideGraphTest, SpectrumKindAndSmoothing)
{
    auto wg = make();
    auto *kind = child<QComboBox>(*wg, "spec2dComboBox");
    auto *smo = child<QSpinBox>(*wg, "smoSpinBox");
    EXPECT_FALSE(smo->isEnabled());
    kind->setCurrentIndex(2);
    EXPECT_EQ(plot(*wg)->spectrumKind(), WF::Spectrum::LinearAvg);
    EXPECT_TRUE(smo->isEnabled());
    smo->setValue(4);
    EXPECT_EQ(wg->smoothYellow(), 4);
    kind->setCurrentIndex(1);
    EXPECT_EQ(plot(*wg)->spectrumKind(), WF::Spectrum::Cumulative);
    EXPECT_FALSE(smo->isEnabled());
}

TEST_F(WideGraphTest, TransmissionStartIsMarked)
{
    auto wg = make();
    auto *p = plot(*wg);
    wg->resize(1200, 300);
    wg->show();
    ASSERT_TRUE(qvtest::waitFor([&] { return !p->waterfallImage().isNull(); }));
    // Repainting leaves the top row black, so any red found there afterwards comes from the mark.
    p->replot();
    EXPECT_FALSE(wg->isTransmitting());
    wg->setTransmitting(true);
    EXPECT_TRUE(wg->isTransmitting());
    EXPECT_EQ(QColor(p->waterfallImage().pixel(10, 0)), QColor(255, 0, 0));
    p->replot();
    // The mark belongs to the change from receiving to transmitting. Repeating the state would
    // otherwise paint a red line at each call.
    wg->setTransmitting(true); // still the same transmission: no new mark
    EXPECT_EQ(QColor(p->waterfallImage().pixel(10, 0)), QColor(0, 0, 0));
    wg->setTransmitting(false);
    EXPECT_FALSE(wg->isTransmitting());
}

// Changes every control away from its default, saves by closing, and then builds a second window
// from the same settings. Values left at their defaults would come back right even if they were
// never stored.
TEST_F(WideGraphTest, SettingsDefaultsAndRoundTrip)
{
    {
        auto wg = make();
        auto *p = plot(*wg);
        EXPECT_TRUE(p->flatten()); // absent means on
        EXPECT_EQ(p->binsPerPixel(), 2);
        EXPECT_EQ(p->startFreq(), 500);
        EXPECT_EQ(child<QSpinBox>(*wg, "fpsSpinBox")->value(), 4);
        EXPECT_EQ(wg->filterCenter(), 1500);
        EXPECT_EQ(wg->filterWidth(), 2000);
        EXPECT_TRUE(wg->filterEnabled());
        EXPECT_EQ(p->filterOpacity(), 127);
        EXPECT_EQ(wg->paletteName(), "Default");
        EXPECT_EQ(child<QComboBox>(*wg, "paletteComboBox")->currentText(), "Default");
        EXPECT_EQ(
            child<QComboBox>(*wg, "paletteComboBox")->itemText(child<QComboBox>(*wg, "paletteComboBox")->count() - 1),
            WF::userDefinedPaletteName());
        EXPECT_EQ(p->colors().size(), 256);

        child<QSlider>(*wg, "gainSlider")->setValue(12);
        child<QSlider>(*wg, "zeroSlider")->setValue(-7);
        child<QSlider>(*wg, "gain2dSlider")->setValue(3);
        child<QSlider>(*wg, "zero2dSlider")->setValue(-4);
        child<QCheckBox>(*wg, "cbFlatten")->setChecked(false);
        child<QSpinBox>(*wg, "bppSpinBox")->setValue(3);
        child<QSpinBox>(*wg, "sbPercent2dPlot")->setValue(25);
        child<QComboBox>(*wg, "spec2dComboBox")->setCurrentIndex(2);
        child<QSpinBox>(*wg, "smoSpinBox")->setValue(5);
        child<QSpinBox>(*wg, "waterfallAvgSpinBox")->setValue(3);
        child<QSpinBox>(*wg, "fStartSpinBox")->setValue(300);
        child<QSpinBox>(*wg, "centerSpinBox")->setValue(1700);
        child<QSpinBox>(*wg, "fpsSpinBox")->setValue(9);
        child<QCheckBox>(*wg, "decodeAttemptCheckBox")->setChecked(true);
        child<QCheckBox>(*wg, "autoDriftAutoStopCheckBox")->setChecked(false);
        child<QSpinBox>(*wg, "autoDriftStopSpinBox")->setValue(17);
        wg->setFilterCenter(50); // kept as set, shown limited
        wg->setFilterWidth(900);
        wg->setFilterOpacityPercent(80);
        wg->setFilterEnabled(false);
        auto *palettes = child<QComboBox>(*wg, "paletteComboBox");
        palettes->setCurrentText("Grayscale");
        // Choosing an entry in code does not emit activated, which Qt reserves for the user's
        // choice, so the slot is called by name.
        QMetaObject::invokeMethod(wg.get(), "on_paletteComboBox_activated", Qt::DirectConnection,
                                  Q_ARG(int, palettes->currentIndex()));
        EXPECT_EQ(p->colors(), WF::Palette{":/Palettes/Grayscale.pal"}.interpolate());
        wg->close(); // closing saves
        // Writes the pending settings out now, because the file is read directly while the
        // settings object is still alive.
        settings->sync();
    }
    QFile file{dir.filePath("settings.ini")};
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray const text = file.readAll();
    // Checks the text on disk, since that form has to stay readable for files already written. The
    // flag is stored as a number, and the custom types are stored with their type names, so
    // renaming a type would make old values unreadable.
    EXPECT_TRUE(text.contains("[WideGraph]"));
    EXPECT_TRUE(text.contains("Flatten=0"));
    EXPECT_TRUE(text.contains("WaterfallSpectrum=@Variant(")) << text.constData();
    EXPECT_TRUE(text.contains("Spectrum\\0")) << text.constData();
    EXPECT_TRUE(text.contains("Colours\\0")) << text.constData();

    auto wg = make();
    auto *p = plot(*wg);
    EXPECT_EQ(p->plotGain(), 12);
    EXPECT_EQ(p->plotZero(), -7);
    EXPECT_EQ(p->plot2dGain(), 3);
    EXPECT_EQ(p->plot2dZero(), -4);
    EXPECT_FALSE(p->flatten());
    EXPECT_FALSE(child<QCheckBox>(*wg, "cbFlatten")->isChecked());
    EXPECT_EQ(p->binsPerPixel(), 3);
    EXPECT_EQ(p->percent2D(), 25);
    EXPECT_EQ(p->spectrumKind(), WF::Spectrum::LinearAvg);
    EXPECT_EQ(child<QComboBox>(*wg, "spec2dComboBox")->currentIndex(), 2);
    EXPECT_EQ(wg->smoothYellow(), 5);
    EXPECT_EQ(wg->waterfallAverage(), 3);
    EXPECT_EQ(p->startFreq(), 300);
    EXPECT_EQ(wg->centerFreq(), 1700);
    EXPECT_EQ(child<QSpinBox>(*wg, "fpsSpinBox")->value(), 9);
    EXPECT_TRUE(wg->shouldDisplayDecodeAttempts());
    EXPECT_FALSE(child<QCheckBox>(*wg, "autoDriftAutoStopCheckBox")->isChecked());
    EXPECT_EQ(child<QSpinBox>(*wg, "autoDriftStopSpinBox")->value(), 17);
    // The centre is stored as it was set. Saving the spin box's value instead would turn 50 into
    // 120.
    EXPECT_EQ(wg->filterCenter(), 50);
    EXPECT_EQ(wg->filterWidth(), 900);
    EXPECT_EQ(child<QSpinBox>(*wg, "filterOpacitySpinBox")->value(), 80);
    // Percent is turned into an alpha value: 80 * 255 / 100 = 204.
    EXPECT_EQ(p->filterOpacity(), 204);
    EXPECT_FALSE(wg->filterEnabled());
    EXPECT_EQ(wg->paletteName(), "Grayscale");
    EXPECT_EQ(child<QComboBox>(*wg, "paletteComboBox")->currentText(), "Grayscale");
    EXPECT_EQ(p->colors(), WF::Palette{":/Palettes/Grayscale.pal"}.interpolate());
}

// Settings that live in a control are cut to its range: 0 becomes 1, 9 becomes 7 and 500 becomes
// 100. The filter centre is kept outside its control, so 6000 survives and only the limits derived
// from it are held within the band: 6000 + 1000 is cut to 5000.
TEST_F(WideGraphTest, OutOfRangeSettingsAreLimitedByTheControls)
{
    settings->beginGroup("WideGraph");
    settings->setValue("WaterfallAvg", 0);
    settings->setValue("SmoothYellow", 9);
    settings->setValue("WaterfallFPS", 500);
    settings->setValue("FilterCenter", 6000);
    settings->endGroup();
    auto wg = make();
    EXPECT_EQ(wg->waterfallAverage(), 1);
    EXPECT_GT(plot(*wg)->waterfallScale(), 0.0f);
    EXPECT_EQ(wg->smoothYellow(), 7);
    EXPECT_EQ(child<QSpinBox>(*wg, "fpsSpinBox")->value(), 100);
    EXPECT_EQ(wg->filterCenter(), 6000); // kept as given, shown limited
    EXPECT_EQ(child<QSpinBox>(*wg, "filterCenterSpinBox")->value(), 4880);
    EXPECT_EQ(wg->filterMaximum(), 5000);
}

// The combo box has no entry for kind 7 and stays at index 0. Loading must not copy that index
// back, or the stored kind would be lost.
TEST_F(WideGraphTest, UnknownStoredSpectrumKindStaysInThePlot)
{
    settings->beginGroup("WideGraph");
    settings->setValue("WaterfallSpectrum", QVariant::fromValue(WF::Spectrum(7)));
    // Gives the spectrum pane a share of the height, so that it becomes visible and drawData
    // reaches the code that builds the trace.
    settings->setValue("Percent2D", 30);
    settings->endGroup();
    auto wg = make();
    auto *p = plot(*wg);
    EXPECT_EQ(quint32(p->spectrumKind()), 7u);
    EXPECT_EQ(child<QComboBox>(*wg, "spec2dComboBox")->currentIndex(), 0);
    wg->resize(1200, 300);
    wg->show();
    ASSERT_TRUE(qvtest::waitFor([&] { return p->spectrumVisible(); }));
    p->drawData(CPlotter::Row{}, WF::Sink::Block | WF::Sink::Row);
    EXPECT_TRUE(p->trace().isEmpty()); // no points for an unknown kind
}

TEST_F(WideGraphTest, UserPaletteAndMissingPalette)
{
    {
        settings->beginGroup("WideGraph");
        settings->setValue("WaterfallPalette", WF::userDefinedPaletteName());
        // Two colours are enough for a palette. The plot gets the interpolated list, whose first
        // entry is still the first colour given.
        settings->setValue("UserPalette",
                           QVariant::fromValue(WF::Palette::Colours{QColor(10, 0, 0), QColor(0, 0, 200)}));
        settings->endGroup();
        auto wg = make();
        EXPECT_EQ(child<QComboBox>(*wg, "paletteComboBox")->currentText(), WF::userDefinedPaletteName());
        EXPECT_EQ(plot(*wg)->colors()[0], QColor(10, 0, 0));
        EXPECT_EQ(wg->userPalette().colours().size(), 2);
    }
    settings->beginGroup("WideGraph");
    settings->setValue("WaterfallPalette", "NoSuchPalette");
    settings->endGroup();
    QString shown;
    // Has to be arranged before the window is built: the message box opens during construction and
    // would wait there for an answer.
    wftest::whenModal([&](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            shown = box->text() + "|" + box->informativeText();
            box->accept();
        }
    });
    auto wg = make();
    EXPECT_TRUE(shown.startsWith("Read Palette|Error opening waterfall palette file")) << shown.toStdString();
    // The combo box falls back to its first entry, but no palette is loaded in place of the
    // missing one. This plot is new and had no colours, so its list stays empty.
    EXPECT_EQ(child<QComboBox>(*wg, "paletteComboBox")->currentIndex(), 0);
    EXPECT_TRUE(plot(*wg)->colors().isEmpty()); // the plot keeps what it had
}

// Damaged stored palette settings (as the fuzzer made them): the window opens, the damage is
// reported once in the "Read Palette" box, and answering it is all it takes.
TEST_F(WideGraphTest, DamagedStoredPaletteIsReportedOnce)
{
    struct
    {
        char const *lines;
        // Message boxes expected. A palette name that cannot be opened gives one; a damaged user
        // palette gives none, whether or not it is the palette in use.
        int boxes;
    } const cases[] = {
        {"WaterfallPalette=Default~\n", 1},
        {"WaterfallPalette=DefaulMing(for ISO10646)m=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\tSpectrum\\0\\0\\0\\0\\0)\n", 1},
        {"WaterfallPalette=../../Default\n", 1},
        {"WaterfallPalette=\n", 1},
        {"WaterfallPalette=User Defined\nUserPalette=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\bColours\\0\\0\\0\\0\\0)\n", 0},
        {"WaterfallPalette=User Defined\nUserPalette=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\bCot\n", 0},
        {"WaterfallPalette=Default\nUserPalette=@Variant("
         "\\0\\0\\0\\x7f\\0\\0\\0\\bColoursQAbstractScrollArea\\0\\0\\4\\5\\0)\n",
         0},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.lines);
        // The old object has to go before the file is rewritten, as its pending values could be
        // written over the new text, and a fresh one has to read the file again.
        settings.reset();
        {
            QFile file{dir.filePath("settings.ini")};
            ASSERT_TRUE(file.open(QFile::WriteOnly | QFile::Truncate));
            file.write(QByteArray{"[WideGraph]\n"} + c.lines);
        }
        settings = std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
        QStringList shown;
        // The timer repeats, so each box that opens is answered and recorded. A second box then
        // shows up as a wrong count instead of leaving the test hanging.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shown << box->text() + "|" + box->informativeText();
                box->accept();
            }
        });
        // Started before the window is built, because the box runs its own event loop inside the
        // constructor and only a running timer can close it.
        answer.start(5);
        auto wg = make();
        wg->show();
        ASSERT_TRUE(qvtest::waitFor([&] { return wg->isVisible(); }));
        // Rendering the window makes the plot paint with whatever colours it was left with, which
        // may be none.
        EXPECT_FALSE(wg->grab().isNull());
        EXPECT_EQ(shown.size(), c.boxes) << shown.join("\n").toStdString();
        for (auto const &text : shown)
            EXPECT_TRUE(text.startsWith("Read Palette|Error opening waterfall palette file")) << text.toStdString();
    }
}

// With a period of 15, the start button asks for 15 - s mod 15 seconds, so 7 gives 8 and a full
// boundary gives 15, not 0. The end button asks for 13 - s mod 15, which makes 14 give -1. The
// minute button goes to the nearer minute: 29 gives -29 and 30 gives +30.
TEST_F(WideGraphTest, DriftSyncButtons)
{
    auto wg = make();
    wg->setPeriod(15);
    QSignalSpy spy{wg.get(), &WideGraph::want_new_drift};
    struct
    {
        char const *button;
        int second;
        qint64 drift;
    } const cases[] = {
        {"driftSyncButton", 7, 8000},         {"driftSyncButton", 0, 15000},     {"driftSyncButton", 15, 15000},
        {"driftSyncEndButton", 13, 0},        {"driftSyncEndButton", 14, -1000}, {"driftSyncMinuteButton", 29, -29000},
        {"driftSyncMinuteButton", 30, 30000}, {"driftSyncMinuteButton", 0, 0},   {"driftSyncResetButton", 42, 0},
    };
    // With the drift included, second 7 would read as 12 and the first case would ask for 3000
    // instead of 8000.
    DriftingDateTimeSingleton::getSingleton()->setDriftInner(5000); // the buttons ignore the drift
    for (auto const &c : cases) {
        // The 750 ms show that fractions are dropped: at 7.750 s the request is still 8000, not
        // 7250.
        setClock(wftest::utcMs(12, 3, c.second, 750));
        spy.clear();
        child<QPushButton>(*wg, c.button)->click();
        ASSERT_EQ(spy.size(), 1) << c.button;
        EXPECT_EQ(spy.at(0).at(0).toLongLong(), c.drift) << c.button << " at " << c.second;
    }
    // The singleton outlives this test, so its drift is put back.
    DriftingDateTimeSingleton::getSingleton()->setDriftInner(0);
}

TEST_F(WideGraphTest, DriftSpinBoxShowsAndRequests)
{
    auto wg = make();
    auto *spin = child<QSpinBox>(*wg, "driftSpinBox");
    QSignalSpy spy{wg.get(), &WideGraph::want_new_drift};
    auto *clock = DriftingDateTimeSingleton::getSingleton();
    // The clock is changed before the window is told, the order in which a real change arrives.
    // The box compares its new value with the clock, and asking again for a drift already in force
    // would go round in a loop.
    clock->setDriftInner(1200);
    wg->onDriftChanged(1200);
    EXPECT_EQ(spin->value(), 1200);
    EXPECT_TRUE(spy.isEmpty()); // equals the clock's drift: nothing asked
    wg->onDriftChanged(1200);
    EXPECT_TRUE(spy.isEmpty());
    clock->setDriftInner(40000); // set elsewhere beyond the range
    wg->onDriftChanged(40000);
    // The box cannot show 40000 and stops at 30000. That differs from the clock, so it asks for
    // 30000 and brings the clock back to what is displayed.
    EXPECT_EQ(spin->value(), 30000);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.at(0).at(0).toLongLong(), 30000);
    // Nothing is connected to the request here, so the test applies it itself before the next
    // change.
    clock->setDriftInner(30000);
    spin->setValue(-500);
    EXPECT_EQ(spy.last().at(0).toLongLong(), -500);
    clock->setDriftInner(0);
}

TEST_F(WideGraphTest, AutomaticDriftStopsAfterDecodes)
{
    auto wg = make();
    auto *button = child<QPushButton>(*wg, "autoDriftButton");
    auto *count = child<QSpinBox>(*wg, "autoDriftStopSpinBox");
    auto *stop = child<QCheckBox>(*wg, "autoDriftAutoStopCheckBox");
    EXPECT_FALSE(wg->isAutoSyncEnabled());
    // Set before starting, as the box is disabled while the automatic drift runs.
    count->setValue(3);
    button->setChecked(true);
    EXPECT_EQ(button->text(), "Stop Automatic Time Drift");
    EXPECT_FALSE(count->isEnabled());
    EXPECT_TRUE(wg->isAutoSyncEnabled());
    // Only submodes 0 and 4 take part, and only while the button is on: after the stop, submode 0
    // is refused as well.
    for (int submode : {0, 4})
        EXPECT_TRUE(wg->shouldAutoSyncSubmode(submode));
    for (int submode : {1, 2, 8})
        EXPECT_FALSE(wg->shouldAutoSyncSubmode(submode));
    // Two of the three decodes leave one to go, so the button stays down; the next one brings the
    // count to zero and releases it.
    wg->notifyDriftedSignalsDecoded(2);
    EXPECT_TRUE(button->isChecked());
    wg->notifyDriftedSignalsDecoded(1);
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(button->text(), "Start Automatic Time Drift");
    EXPECT_TRUE(count->isEnabled());
    EXPECT_FALSE(wg->shouldAutoSyncSubmode(0));

    button->setChecked(true);
    // Five decodes at once overshoot the three asked for. The stop has to react to a count at or
    // below zero, not to zero alone.
    wg->notifyDriftedSignalsDecoded(5);
    EXPECT_FALSE(button->isChecked());

    stop->setChecked(false); // no stop condition: stays on
    button->setChecked(true);
    wg->notifyDriftedSignalsDecoded(50);
    EXPECT_TRUE(button->isChecked());
    EXPECT_TRUE(wg->isAutoSyncEnabled());
    button->setChecked(false);
    // Switching off by hand clears the remaining count and frees the box, just as the automatic
    // stop does.
    EXPECT_EQ(wg->driftDecodesLeft(), 0);
    EXPECT_TRUE(count->isEnabled());
}
