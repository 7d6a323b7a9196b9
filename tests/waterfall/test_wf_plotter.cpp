// The waterfall plotter: colour rules, frequency picks, period lines, history, scale and markers.
#include "CPlotter.h"
#include "qt_wait.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {
// Entry i is the grey with red, green and blue all i, so a pixel read back from the waterfall
// gives the colour index it was drawn with, and the tests can compare it with QColor(c, c, c).
QList<QColor> greyRamp()
{
    QList<QColor> c;
    for (int i = 0; i < 256; ++i)
        c.append(QColor(i, i, i));
    return c;
}

// A plot that has been shown and has its images at the requested size. Drawing before that point
// leaves no trace, so a test must assert built before it uses plot.
struct ShownPlot
{
    explicit ShownPlot(int w = 1000, int h = 300, int percent = 0)
    {
        // The spectrum share is set before the plot is sized and shown, so the first images are
        // already split between waterfall and spectrum as asked.
        plot.setPercent2D(percent);
        plot.resize(w, h);
        plot.show();
        // The images are built from the event loop, not inside show(), hence the wait of up to 3
        // seconds; on a timeout built stays false. The image width is compared with the widget's
        // logical width, so this holds at a device pixel ratio of 1.
        built = qvtest::waitFor(
            [this, w, h] {
                return plot.waterfallImage().width() == w && plot.spectrumTop() + plot.spectrumHeight() == h;
            },
            3000);
    }
    CPlotter plot;
    bool built = false;
};

CPlotter::Row rowOf(float v)
{
    CPlotter::Row r;
    r.fill(v);
    return r;
}
} // namespace

// The index is value times scale plus offset, cut to a whole number (2.9 gives 2) and held within
// 0 to 254. Values that are not finite give 0, even plus infinity, while a huge finite value such
// as 1e30 gives 254. With scale 2, the value 10 gives 25 at offset 5, and at offset -30 the sum of
// -10 is raised to 0.
TEST(PlotterColour, IndexRules)
{
    float const nan = std::numeric_limits<float>::quiet_NaN();
    float const inf = std::numeric_limits<float>::infinity();
    struct
    {
        float v;
        int expected;
    } const cases[] = {{nan, 0},  {-5, 0},  {0, 0},       {1, 1},      {253, 253}, {254, 254}, {300, 254},
                       {-inf, 0}, {inf, 0}, {1e30f, 254}, {-1e30f, 0}, {2.9f, 2},  {-0.5f, 0}};
    for (auto const &c : cases)
        EXPECT_EQ(CPlotter::colourIndex(c.v, 1.0f, 0), c.expected) << c.v;
    EXPECT_EQ(CPlotter::colourIndex(10, 2.0f, 5), 25);
    EXPECT_EQ(CPlotter::colourIndex(10, 2.0f, -30), 0);
}

TEST(PlotterColour, WaterfallScaleFormula)
{
    CPlotter plot;
    // The defaults give 10 * sqrt(2 / 15), about 3.6515.
    EXPECT_NEAR(plot.waterfallScale(), 3.651484f, 1e-5f);
    plot.setWaterfallAvg(5);
    plot.setBinsPerPixel(3);
    plot.setPlotGain(20);
    // The bins per pixel and the average multiply under the root, 3 * 5 = 15, so the root is 1
    // here. A gain of 20 adds the factor 10^0.3, which makes the scale about 19.95.
    EXPECT_NEAR(plot.waterfallScale(), 10.0f * std::sqrt(15.0f / 15.0f) * std::pow(10.0f, 0.3f), 1e-4f);
    EXPECT_NEAR(plot.hzPerPixel(), 3 * 0.732421875f, 1e-6f);
    // Zero bins per pixel would make hzPerPixel() zero, and frequencies are divided by it to find
    // a column; the setter raises it to 1.
    plot.setBinsPerPixel(0);
    EXPECT_EQ(plot.binsPerPixel(), 1);
}

TEST(PlotterInput, WheelAndClickPickFrequencies)
{
    CPlotter plot;
    plot.resize(800, 200);
    QSignalSpy spy{&plot, &CPlotter::changeFreq};
    // Sets the starting offset, sends one wheel turn straight to the plot and returns the
    // frequency it asked for, or -1 if no signal came. takeLast() empties the spy again, so that
    // one turn's signal is not taken for the next one's.
    auto wheel = [&](int offset, int delta, Qt::KeyboardModifiers mods) {
        plot.setFreq(offset);
        QWheelEvent e{
            QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase, false};
        QCoreApplication::sendEvent(&plot, &e);
        return spy.isEmpty() ? -1 : spy.takeLast().at(0).toInt();
    };
    EXPECT_EQ(wheel(1500, 120, Qt::ControlModifier), 1501);
    EXPECT_EQ(wheel(1500, -120, Qt::ControlModifier), 1499);
    // Without Ctrl the offset is first cut to a multiple of ten and then moved by ten: 1503
    // becomes 1500, then 1510 upwards or 1490 downwards.
    EXPECT_EQ(wheel(1503, 120, Qt::NoModifier), 1510);
    EXPECT_EQ(wheel(1503, -120, Qt::NoModifier), 1490);
    // The -1 also shows that setFreq() emits nothing and that the turns before sent one signal
    // each, as a leftover would be returned here.
    EXPECT_EQ(wheel(1503, 0, Qt::NoModifier), -1);
    EXPECT_EQ(plot.freq(), 1503); // the plotter's own offset moves only when set

    plot.setStartFreq(500);
    plot.show();
    ASSERT_TRUE(qvtest::waitFor([&] { return !plot.waterfallImage().isNull(); }));
    QTest::mouseMove(&plot, QPoint(200, 50));
    // Neither moving the mouse nor releasing the right button may pick a frequency; only the left
    // release below does.
    QTest::mouseRelease(&plot, Qt::RightButton, Qt::NoModifier, QPoint(200, 50));
    EXPECT_TRUE(spy.isEmpty());
    QTest::mouseRelease(&plot, Qt::LeftButton, Qt::NoModifier, QPoint(200, 50));
    ASSERT_EQ(spy.size(), 1);
    // Column 200 at 2 bins per pixel lies 292.96875 Hz above the start of 500 Hz; the sum
    // 792.96875 is sent cut to 792.
    EXPECT_EQ(spy.at(0).at(0).toInt(), int(200 * 2 * 0.732421875f + 500));
    EXPECT_EQ(int(plot.freqFromX(200)), 792);
    EXPECT_EQ(plot.xFromFreq(792.96875f), 200);
    // Frequencies off the plot are held at its ends: below the start gives 0, above the range
    // gives the width, 800, which is one past the last column.
    EXPECT_EQ(plot.xFromFreq(100), 0);
    EXPECT_EQ(plot.xFromFreq(9000), 800);
}

// The plot is never shown here, so it has no images. Each call must then return without harm, and
// the row must not be put in the history either, or it would turn up at the first rebuild.
TEST(PlotterRows, NothingDrawnOrKeptBeforeFirstRebuild)
{
    CPlotter plot;
    plot.setColors(greyRamp());
    plot.drawData(rowOf(100), WF::Sink::Row);
    plot.drawLine("12:00:00");
    plot.replot();
    EXPECT_TRUE(plot.waterfallImage().isNull());
    EXPECT_EQ(plot.historySize(), 0u);
}

TEST(PlotterRows, RowsColourAndScroll)
{
    ShownPlot s{600, 200};
    ASSERT_TRUE(s.built);
    auto &plot = s.plot;
    plot.setColors(greyRamp());
    plot.setPlotGain(0);
    CPlotter::Row row = rowOf(10);
    row[100] = 60; // a signal column
    row[101] = std::numeric_limits<float>::quiet_NaN();
    plot.drawData(row, WF::Sink::Row);
    // Each new row enters at the top and pushes the others down, so the row with the signal is now
    // at y = 1 and this one at y = 0.
    plot.drawData(rowOf(0), WF::Sink::Row);
    auto const &img = plot.waterfallImage();
    // At gain 0 the scale is about 3.65, so the 60 gets index 219 and the 10 around it gets 36.
    int const expected = CPlotter::colourIndex(60, plot.waterfallScale(), 0);
    EXPECT_EQ(QColor(img.pixel(100, 1)), QColor(expected, expected, expected));
    EXPECT_EQ(QColor(img.pixel(101, 1)), QColor(0, 0, 0));
    int const floor = CPlotter::colourIndex(10, plot.waterfallScale(), 0);
    EXPECT_EQ(QColor(img.pixel(50, 1)), QColor(floor, floor, floor));
    EXPECT_EQ(QColor(img.pixel(100, 0)), QColor(0, 0, 0));
    // Only two rows were drawn, yet the history already has one entry for each image row.
    EXPECT_EQ(plot.historySize(), std::size_t(img.height()));

    // Fewer colours than indices: rows beyond the list draw black.
    plot.setColors({QColor(255, 0, 0)});
    // The pixel is read without waiting: a changed colour list redraws the history at once, unlike
    // a changed gain. Index 36 lies past the single colour given.
    EXPECT_EQ(QColor(plot.waterfallImage().pixel(50, 1)), QColor(0, 0, 0));
    // Gain changes gather on the replot timer, and an unchanged gain starts nothing.
    plot.setColors(greyRamp());
    plot.setPlotGain(0);
    for (auto *t : plot.findChildren<QTimer *>())
        EXPECT_FALSE(t->isActive());
    plot.drawHorizontalLine(Qt::red, 0, 0); // a replot would erase it
    plot.setColors(greyRamp());             // equal list: no replot
    EXPECT_EQ(QColor(plot.waterfallImage().pixel(5, 0)), QColor(255, 0, 0));
    plot.setPlotGain(10);
    // The new scale applies at once but the picture follows with the timer, hence the wait. Gain
    // 10 lifts the index of 60 from 219 to the top value 254, so the old picture cannot pass the
    // check.
    float const scale = plot.waterfallScale();
    ASSERT_TRUE(qvtest::waitFor([&] {
        int const c = CPlotter::colourIndex(60, scale, 0);
        return QColor(plot.waterfallImage().pixel(100, 1)) == QColor(c, c, c);
    }));
}

// A period line takes a row of its own and scrolls with the data. Its text stands in the newer
// rows above it, so it can be painted live only after as many rows as the text is high have
// followed.
TEST(PlotterRows, PeriodLinesAndTheirTexts)
{
    ShownPlot s{600, 200};
    ASSERT_TRUE(s.built);
    auto &plot = s.plot;
    plot.setColors(greyRamp());
    plot.drawLine("12:00:00");
    EXPECT_EQ(QColor(plot.waterfallImage().pixel(300, 0)), QColor(0, 255, 0));
    constexpr int gap = 8; // less than a text height
    for (int i = 0; i < gap; ++i)
        plot.drawData(rowOf(0), WF::Sink::Row);
    plot.drawLine("12:00:15"); // before the first text had room: only the second is painted live
    EXPECT_EQ(plot.timestampText(), "12:00:15");
    int const textRows = QFontMetrics{plot.font()}.height();
    // If the text fitted into the gap, the first text would be painted before the second line
    // came, and the case tested here would not arise.
    ASSERT_GT(textRows, gap + 2);
    for (int i = 0; i < textRows; ++i)
        plot.drawData(rowOf(0), WF::Sink::Row);
    // Tells whether rows from up to, but not including, to hold a text. The data rows are black
    // and the lines green, so white comes only from text, which stands at the left; column 300
    // stays free for checking the lines.
    auto whiteIn = [&](int from, int to) {
        auto const &img = plot.waterfallImage();
        for (int y = from; y < to; ++y)
            for (int x = 0; x < 120; ++x)
                if (QColor(img.pixel(x, y)) == QColor(255, 255, 255))
                    return true;
        return false;
    };
    int const secondLine = textRows;
    // Below the second line come the 8 data rows drawn between the two lines, then the first line
    // itself.
    int const firstLine = secondLine + gap + 1;
    EXPECT_EQ(QColor(plot.waterfallImage().pixel(300, secondLine)), QColor(0, 255, 0));
    EXPECT_EQ(QColor(plot.waterfallImage().pixel(300, firstLine)), QColor(0, 255, 0));
    EXPECT_TRUE(whiteIn(0, secondLine));
    EXPECT_FALSE(whiteIn(secondLine + 1, firstLine));
    plot.replot(); // the history keeps both lines with their texts
    EXPECT_EQ(QColor(plot.waterfallImage().pixel(300, secondLine)), QColor(0, 255, 0));
    EXPECT_EQ(QColor(plot.waterfallImage().pixel(300, firstLine)), QColor(0, 255, 0));
    EXPECT_TRUE(whiteIn(0, secondLine));
    EXPECT_TRUE(whiteIn(secondLine + 1, firstLine));
}

TEST(PlotterRows, ShrinkDropsOldestRows)
{
    ShownPlot s{400, 300};
    ASSERT_TRUE(s.built);
    auto &plot = s.plot;
    plot.setColors(greyRamp());
    int const tall = plot.waterfallImage().height();
    // Fills the whole image, so the bright rows, drawn first, end up at its bottom, where
    // shrinking cuts.
    for (int i = 0; i < tall; ++i)
        plot.drawData(rowOf(i < 10 ? 200 : 20), WF::Sink::Row); // the 10 oldest rows are bright
    plot.resize(400, 120);
    ASSERT_TRUE(qvtest::waitFor([&] { return plot.waterfallImage().height() < tall; }));
    EXPECT_EQ(plot.historySize(), std::size_t(plot.waterfallImage().height()));
    plot.resize(400, 300);
    // The images follow a resize late, so each size must be waited for; otherwise both resizes
    // could merge into one rebuild and no row would be dropped.
    ASSERT_TRUE(qvtest::waitFor([&] { return plot.waterfallImage().height() == tall; }));
    auto const &img = plot.waterfallImage();
    EXPECT_EQ(QColor(img.pixel(10, tall - 5)), QColor(0, 0, 0)); // black below the rows kept
    int const dim = CPlotter::colourIndex(20, plot.waterfallScale(), 0);
    EXPECT_EQ(QColor(img.pixel(10, 5)), QColor(dim, dim, dim));
}

// Widened, the plot paints the part it did not have before as the waterfall's black (the scale's
// white above it) until it has rebuilt its images at the new size: nothing of what lies behind
// it (a yellow background here) shows through.
TEST(PlotterRows, WidenedPlotPaintsTheNewPartAtOnce)
{
    QWidget behind;
    QPalette yellow = behind.palette();
    yellow.setColor(QPalette::Window, Qt::yellow);
    behind.setPalette(yellow);
    behind.setAutoFillBackground(true);
    behind.resize(800, 400);
    // The parent owns the plot and deletes it.
    auto *plot = new CPlotter{&behind};
    plot->setGeometry(0, 0, 300, 200);
    behind.show();
    // Images of the old size must exist first, since the test is about painting a larger plot from
    // them.
    ASSERT_TRUE(qvtest::waitFor([&] { return plot->waterfallImage().width() == 300; }));
    plot->setColors(greyRamp());
    plot->resize(700, 300); // the images follow after a short delay: grabbed before that
    QImage const shown = plot->grab().toImage();
    // One point to the right of the old area, one below it and one beyond both.
    for (QPoint const p : {QPoint{500, 100}, QPoint{100, 250}, QPoint{650, 280}})
        EXPECT_EQ(QColor(shown.pixel(p)), QColor(Qt::black)) << p.x() << "," << p.y();
    EXPECT_EQ(QColor(shown.pixel(500, 10)), QColor(Qt::white));
}

TEST(PlotterScale, LabelStepsAndSpectrumGeometry)
{
    // The argument is the span shown in Hz. The steps are 1, 2 or 5 times a power of ten and leave
    // about 6 to 11 of them across the plot: 3000 Hz at 500 gives 6, and 300 pixels, 219.7 Hz, at
    // 20 gives 11.
    EXPECT_EQ(CPlotter::labelStep(2048 * 2 * 0.732421875f), 500);
    EXPECT_EQ(CPlotter::labelStep(1000 * 0.732421875f), 100);
    EXPECT_EQ(CPlotter::labelStep(300 * 0.732421875f), 20);
    EXPECT_EQ(CPlotter::labelStep(1500), 200);
    EXPECT_EQ(CPlotter::labelStep(400), 50);
    EXPECT_EQ(CPlotter::labelStep(90), 10);

    ShownPlot none{500, 200, 0};
    ASSERT_TRUE(none.built);
    EXPECT_FALSE(none.plot.spectrumVisible());
    EXPECT_FALSE(none.plot.shouldDrawSpectrum(WF::Sink::Row | WF::Sink::Block));
    ShownPlot part{500, 230, 40};
    ASSERT_TRUE(part.built);
    // The share is taken from the height less 30 rows: 40 percent of 200 is 80. The spectrum sits
    // at the bottom, so it starts at 230 - 80 = 150, where the waterfall image ends.
    EXPECT_EQ(part.plot.spectrumHeight(), 80);
    EXPECT_EQ(part.plot.spectrumTop(), 150);
    EXPECT_EQ(part.plot.waterfallImage().height(), 150);
    EXPECT_TRUE(part.plot.shouldDrawSpectrum(WF::Sink::Row));
    EXPECT_FALSE(part.plot.shouldDrawSpectrum(WF::Sink::Block));
    // The kind decides which sink redraws the spectrum: the default one follows rows, the
    // cumulative one follows blocks.
    part.plot.setSpectrumKind(WF::Spectrum::Cumulative);
    EXPECT_TRUE(part.plot.shouldDrawSpectrum(WF::Sink::Block));
    EXPECT_FALSE(part.plot.shouldDrawSpectrum(WF::Sink::Row));
}

// The scale's labels show whole: a tick too near the plot's right end for its label keeps no
// label (it was cut by the end), the ticks before it keep theirs. Plots ending a few pixels past a
// tick at each label step.
TEST(PlotterScale, NoLabelCutAtTheRightEnd)
{
    for (int const hz : {1400, 3000, 800}) {
        SCOPED_TRACE(hz);
        int const bins = hz == 3000 ? 4 : hz == 800 ? 1 : 2;
        // The plot's width depends on its Hz per pixel, so an unshown plot supplies that before
        // the real one is made.
        CPlotter probe;
        probe.setBinsPerPixel(bins);
        int const w = int(float(hz) / probe.hzPerPixel()) + 4;
        ShownPlot s{w, 120};
        ASSERT_TRUE(s.built);
        s.plot.setBinsPerPixel(bins);
        QImage const shot = s.plot.grab().toImage();
        // Counts dark pixels in rows 2 to 16, the band of the label digits, for columns x0 up to
        // but not including x1.
        auto inkIn = [&](int x0, int x1) {
            int ink = 0;
            for (int y = 2; y < 17; ++y)
                for (int x = x0; x < x1; ++x)
                    ink += shot.pixelColor(x, y).red() < 128 ? 1 : 0;
            return ink;
        };
        int const tick = s.plot.xFromFreq(float(hz));
        EXPECT_EQ(inkIn(tick - 2, w - 1), 0) << "a label cut at the end, plot " << w << " px";
        // The range is wide enough to take in the tick before the last. For 1400 Hz the plot is
        // 959 pixels wide and the range runs from 707 to 943, with the 1200 Hz tick at 819.
        EXPECT_GT(inkIn(8 * w / 10 - 60, tick - 12), 0) << "the labels before it";
    }
}

// Both ends of the range, 10.13 and 10.15, count as inside.
TEST(PlotterScale, ThirtyMetreMark)
{
    CPlotter plot;
    for (auto [dial, in] :
         {std::pair{10.13f, true}, {10.1387f, true}, {10.15f, true}, {10.16f, false}, {10.12f, false}}) {
        plot.setDialFreq(dial);
        EXPECT_EQ(plot.in30MBand(), in) << dial;
    }
}

TEST(PlotterOverlays, FilterEdgesOpacityAndMarker)
{
    ShownPlot s{2048, 200};
    ASSERT_TRUE(s.built);
    auto &plot = s.plot;
    // Centre and width, so the edges lie at 1000 and 2000 Hz. At 2 bins per pixel these are
    // columns 682.67 and 1365.33, rounded to 683 and 1365.
    plot.setFilter(1500, 1000);
    plot.setFilterEnabled(true);
    EXPECT_EQ(plot.xFromFreq(1000), 683);
    EXPECT_EQ(plot.xFromFreq(2000), 1365);
    plot.setFreq(1000);
    // Opacity is held within 0 to 255. Black shading of that alpha over the white scale leaves 255
    // - alpha, so 127 gives 128. The yellow edges stay at full strength even at opacity 0, and the
    // left one is drawn one column outside the passband.
    for (auto [opacity, alpha] : {std::pair{300, 255}, {-4, 0}, {127, 127}}) {
        plot.setFilterOpacity(opacity);
        QImage const shot = plot.grab().toImage();
        QColor const inside = shot.pixelColor(600, 100);
        EXPECT_NEAR(inside.red(), (255 - alpha) * 0 + 0, 1); // black waterfall stays black
        QColor const scaleLeft = shot.pixelColor(300, 5);    // white scale under the left overlay
        EXPECT_NEAR(scaleLeft.red(), 255 - alpha, 2) << opacity;
        EXPECT_EQ(shot.pixelColor(682, 100), QColor(255, 255, 0)) << "left edge";
        EXPECT_EQ(shot.pixelColor(1365, 100), QColor(255, 255, 0)) << "right edge";
        EXPECT_EQ(shot.pixelColor(1000, 5), QColor(255, 255, 255)) << "passband scale";
    }
    // Normal (50 Hz) at 2 bins per pixel: the offset marker is 34 pixels wide, red framed.
    QImage const shot = plot.grab().toImage();
    // The marker starts at the offset and extends upwards only: 50 Hz is 34.13 pixels, so it
    // covers columns 683 to 716, and x0 + 34 is the first one outside.
    int const x0 = plot.xFromFreq(1000);
    EXPECT_EQ(shot.pixelColor(x0 + 1, 120), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(x0 + 32, 120), QColor(255, 0, 0));
    EXPECT_NE(shot.pixelColor(x0 + 34, 120), QColor(255, 0, 0));
    EXPECT_EQ(int(50 / plot.hzPerPixel() + 0.5f), 34);
}

TEST(PlotterOverlays, DecodeBracketAndHorizontalLine)
{
    ShownPlot s{600, 200};
    ASSERT_TRUE(s.built);
    auto &plot = s.plot;
    // A width of 0 means to the right end of the image, so column 599 is red while column 99,
    // before the start, is untouched.
    plot.drawHorizontalLine(Qt::red, 100, 0);
    auto const &img = plot.waterfallImage();
    EXPECT_EQ(QColor(img.pixel(99, 0)), QColor(0, 0, 0));
    EXPECT_EQ(QColor(img.pixel(100, 0)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(img.pixel(599, 0)), QColor(255, 0, 0));
    // The frequencies are given high first: the bracket must come out the same in either order,
    // with an upright at each end and a bar joining them at y = 4.
    plot.drawDecodeLine(Qt::cyan, 400, 300);
    int const lo = plot.xFromFreq(300), hi = plot.xFromFreq(400);
    EXPECT_EQ(QColor(img.pixel(lo, 8)), QColor(0, 255, 255));
    EXPECT_EQ(QColor(img.pixel(hi, 8)), QColor(0, 255, 255));
    EXPECT_EQ(QColor(img.pixel((lo + hi) / 2, 4)), QColor(0, 255, 255));
    plot.replot(); // marks are not in the history
    EXPECT_EQ(QColor(plot.waterfallImage().pixel(100, 0)), QColor(0, 0, 0));
}
