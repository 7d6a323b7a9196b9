// The attenuation slider painted for real: screenshots at two sizes and values, pixel probes of
// the handle and the coloured part below it, the picture cache and the degenerate sizes.
#include "AttenuationSlider.h"
#include "artifacts.h"

#include <QImage>
#include <QPixmapCache>

#include <gtest/gtest.h>

namespace {
// The main form's settings for the slider.
void configure(AttenuationSlider &s, int value)
{
    s.setOrientation(Qt::Vertical);
    s.setMaximum(450);
    s.setTickInterval(50);
    s.setTickPosition(QSlider::TicksBothSides);
    s.setInvertedAppearance(true);
    s.setInvertedControls(true);
    QFont font = s.font();
    font.setPointSize(10);
    s.setFont(font);
    s.setValue(value);
}

bool greenish(QColor c) { return c.green() > 150 && c.red() < 100 && c.blue() < 140; }
bool blueish(QColor c) { return c.blue() > 200 && c.red() < 80; }
bool greyish(QColor c) { return std::abs(c.red() - c.blue()) < 20 && c.red() > 150; }

bool cached(QString const &name, QSize size)
{
    QPixmap p;
    return QPixmapCache::find(
        QStringLiteral("attenuation_slider_%1(%2,%3)").arg(name).arg(size.width()).arg(size.height()), &p);
}

int dark_pixels(QImage const &image, QRect const &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 80)
                ++n;
    return n;
}
} // namespace

TEST(AttenuationSlider, PaintsGrooveActivePartHandleAndNumber)
{
    struct Case
    {
        char const *name;
        QSize size;
        int value;
    };
    Case const cases[] = {{"attenuation_slider_tall_100", {60, 300}, 100},
                          {"attenuation_slider_short_300", {60, 150}, 300}};
    QImage handles[2];
    int i = 0;
    for (auto const &c : cases) {
        AttenuationSlider slider;
        configure(slider, c.value);
        slider.resize(c.size);
        auto const path = qvtest::saveScreenshot(&slider, c.name);
        // Probes are given in logical pixels; the saved picture has the screen's pixel ratio.
        QImage const saved = QImage{path}.convertToFormat(QImage::Format_RGB32);
        QImage const image = saved.scaled(c.size, Qt::IgnoreAspectRatio, Qt::FastTransformation);

        int const top = slider.yValue(c.value);
        EXPECT_NEAR(top, c.value * (c.size.height() - 20) / 450., 1.) << c.name;
        QRect const handle{(c.size.width() - 40) / 2, top, 40, 20};
        int const middle = c.size.width() / 2;
        // Handle: green at its left part, dark text in its middle.
        EXPECT_TRUE(greenish(image.pixelColor(handle.left() + 4, handle.center().y()))) << c.name;
        EXPECT_GT(dark_pixels(image, handle.adjusted(10, 4, -10, -4)), 10) << c.name;
        // Coloured part from the handle's bottom down to the end of the groove; grey above.
        EXPECT_TRUE(blueish(image.pixelColor(middle - 1, handle.bottom() + 8))) << c.name;
        EXPECT_TRUE(blueish(image.pixelColor(middle - 1, c.size.height() - 14))) << c.name;
        if (top > 20) {
            EXPECT_TRUE(greyish(image.pixelColor(middle - 1, top - 6))) << c.name;
        }
        // Ticks at both edges, on the tick values.
        int const tick_y = slider.yValue(250) + 10;
        EXPECT_LT(qGray(image.pixel(3, tick_y)), 80) << c.name;
        EXPECT_LT(qGray(image.pixel(c.size.width() - 4, tick_y)), 80) << c.name;
        handles[i++] = image.copy(handle.adjusted(8, 3, -8, -3));
    }
    EXPECT_NE(handles[0], handles[1]); // "-10" and "-30"
}

TEST(AttenuationSlider, PictureCacheAndDegenerateSizes)
{
    QPixmapCache::clear();
    AttenuationSlider slider;
    configure(slider, 100);
    slider.resize(60, 200);
    slider.grab();
    EXPECT_TRUE(cached("groove", {10, 180}));
    EXPECT_TRUE(cached("active", {10, 180}));
    EXPECT_TRUE(cached("handle", {40, 20}));
    slider.resize(60, 260);
    slider.grab();
    EXPECT_TRUE(cached("groove", {10, 240})); // new pictures under new keys
    EXPECT_TRUE(cached("groove", {10, 180})); // the old ones stay until the cache evicts them

    // Below 21 pixels of height the groove and active pictures are null; painting still works.
    EXPECT_TRUE(AttenuationSlider::makeGroovePixmap({10, 0}).isNull());
    EXPECT_TRUE(AttenuationSlider::makeActivePixmap({10, -1}).isNull());
    EXPECT_FALSE(AttenuationSlider::makeGroovePixmap({10, 1}).isNull());
    EXPECT_TRUE(AttenuationSlider::makePixmap({0, 5}).isNull());
    slider.resize(60, 20);
    EXPECT_FALSE(slider.grab().isNull());

    // A tick interval of 0 draws no ticks (and does not hang).
    slider.resize(60, 200);
    slider.setTickInterval(0);
    QImage const image = slider.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(qGray(image.pixel(3, slider.yValue(250) + 10)), 150);
}
