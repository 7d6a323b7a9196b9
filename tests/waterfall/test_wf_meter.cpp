// The signal meter: label, bar, colours, the decay of the peak arrow and the scale's labels.
#include "SignalMeter.h"

#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

TEST(SignalMeter, LabelAndClampedBar)
{
    SignalMeter meter;
    struct
    {
        float value;
        QString label;
        int bar;
    } const cases[] = {{23.6f, "24", 23}, {-3.0f, "-3", 0}, {150.0f, "150", 100}, {0.0f, "0", 0}};
    for (auto const &c : cases) {
        meter.setValue(c.value, 0);
        EXPECT_EQ(meter.valueLabel()->text(), c.label);
        EXPECT_EQ(meter.meter()->value(), c.bar);
    }
}

TEST(SignalMeter, ColoursFollowPeakAndMaximum)
{
    SignalMeter::Meter m;
    m.setValue(5, 86);
    EXPECT_EQ(m.barColour(), QColor(Qt::red));
    SignalMeter::Meter g;
    g.setValue(20, 85);
    g.setValue(10, 85);
    EXPECT_EQ(g.peak(), 20);
    EXPECT_EQ(g.barColour(), QColor(Qt::green));
    SignalMeter::Meter y;
    for (int v : {14, 3, 14})
        y.setValue(v, 40);
    EXPECT_EQ(y.barColour(), QColor(Qt::yellow));
}

TEST(SignalMeter, PeakFallsBackAfterTenReadings)
{
    SignalMeter::Meter m;
    m.setValue(50, 60);
    for (int i = 0; i < 9; ++i) {
        m.setValue(0, 0);
        EXPECT_EQ(m.peak(), 50) << i;
    }
    m.setValue(0, 0);
    EXPECT_EQ(m.peak(), 0);
}

TEST(SignalMeter, RepaintOnlyOnChange)
{
    SignalMeter::Meter m;
    EXPECT_TRUE(m.setValue(0, 0)); // first reading always repaints
    EXPECT_FALSE(m.setValue(0, 0));
    EXPECT_TRUE(m.setValue(30, 0));
    EXPECT_TRUE(m.setValue(30, 5));
    EXPECT_FALSE(m.setValue(30, 5));
}

TEST(SignalMeter, ScaleSizeFollowsFont)
{
    SignalMeter meter;
    QFontMetrics const fm{meter.scale()->font()};
    EXPECT_EQ(meter.scale()->minimumSizeHint().height(), 10 * fm.height());
    EXPECT_EQ(meter.scale()->minimumSizeHint().width(), fm.horizontalAdvance("00+") + 6);
    EXPECT_EQ(meter.meter()->contentsMargins().top(), fm.height() / 2);
    EXPECT_EQ(meter.meter()->sizeHint(), QSize(10, 100));
}

// The scale's labels, drawn at its full height and squeezed (a short waterfall row): every label
// whole and none over another. A run of rows holding label pixels taller than a line would be two
// labels drawn into each other.
TEST(SignalMeter, ScaleLabelsNeverOverlap)
{
    SignalMeter meter;
    auto *scale = meter.scale();
    int const line = QFontMetrics{scale->font()}.height();
    for (int height : {10 * line, 4 * line, 2 * line}) {
        SCOPED_TRACE(height);
        scale->resize(scale->minimumSizeHint().width(), height);
        QImage image{scale->size(), QImage::Format_RGB32};
        image.fill(Qt::black);
        scale->render(&image, {}, {}, QWidget::RenderFlags{}); // no background: white text on black
        int const labelsRight = image.width() - 6;             // right of this: the ticks and the axis
        std::vector<int> runs;
        bool inRun = false;
        for (int y = 0; y < image.height(); ++y) {
            bool lit = false;
            for (int x = 0; x < labelsRight && !lit; ++x)
                lit = qGray(image.pixel(x, y)) > 128;
            if (lit && !inRun)
                runs.push_back(0);
            if (lit)
                ++runs.back();
            inRun = lit;
        }
        ASSERT_FALSE(runs.empty());
        for (int run : runs)
            EXPECT_LE(run, line);
        if (height == 10 * line) {
            EXPECT_EQ(runs.size(), 5u); // room for all: 90, 70, 50, 30, 10
        }
    }
}
