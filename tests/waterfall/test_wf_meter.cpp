// The signal meter: label, bar, colours and the decay of the peak arrow.
#include "SignalMeter.h"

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
