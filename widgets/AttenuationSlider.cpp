/*
 * Paints a slider as a vertical groove, a coloured part below the handle, tick marks and a handle
 * that carries the value as text. Each repaint takes its geometry from yValue and its three
 * pictures from cachedPixmap, which calls a maker only when the application-wide pixmap cache has
 * no entry. The makers all start from makePixmap and draw in logical pixels.
 */
#include "AttenuationSlider.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>

namespace {
QColor const grooveColor{192, 192, 192};
QColor const outlineColor{0, 0, 0, 160};
QColor const activeColor{10, 129, 254};
QColor const handleStartColor{0, 255, 0};
QColor const handleStopColor{39, 174, 96};
QColor const contrastColor{255, 255, 255, 30};

// A painter on a fresh picture: antialiased, translated by half a pixel.
void prepare(QPainter &p)
{
    // The half-pixel shift centres one-pixel outlines on pixels, so antialiasing does not smear
    // them over two.
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(.5, .5);
}

QPixmap makeGrooveLike(QSize size, QColor const &from, QColor const &to, bool inner_outline)
{
    auto pixmap = AttenuationSlider::makePixmap(size);
    // An empty size gives a null pixmap, on which a painter cannot be opened.
    if (pixmap.isNull())
        return pixmap;
    auto const w = size.width(), h = size.height();
    QPainter p{&pixmap};
    prepare(p);
    QLinearGradient gradient{0, (h - 1) / 2., w - 1., (h - 1) / 2.};
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    p.setPen(outlineColor);
    p.setBrush(gradient);
    p.drawRoundedRect(QRectF(1, 1, w - 3, h - 3), 1, 1);
    if (inner_outline) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QColor{Qt::darkGray});
        p.drawRoundedRect(QRectF(2, 2, w - 5, h - 5), 1, 1);
    }
    return pixmap;
}
} // namespace

int AttenuationSlider::yValue(int value) const
{
    // Gives the top edge of the 20-pixel handle, hence the shortened span. With height 120, range
    // 0 to 100 and normal appearance, value 100 gives 0 and value 30 gives 70.
    return QStyle::sliderPositionFromValue(minimum(), maximum(), value, height() - 20, !invertedAppearance());
}

QPixmap AttenuationSlider::cachedPixmap(QSize size, char const *name, QPixmap (*maker)(QSize))
{
    // The key holds only name and size, so each maker needs its own name.
    auto const key =
        QStringLiteral("attenuation_slider_%1(%2,%3)").arg(QLatin1String(name)).arg(size.width()).arg(size.height());
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = maker(size);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

QPixmap AttenuationSlider::makePixmap(QSize size)
{
    if (size.width() < 1 || size.height() < 1)
        return {};
    auto const ratio = qApp->devicePixelRatio();
    // Allocates device pixels but is drawn on in logical ones: 40 x 20 at ratio 1.5 becomes 60 x
    // 30.
    QPixmap pixmap{QSize{qRound(size.width() * ratio), qRound(size.height() * ratio)}};
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPixmap AttenuationSlider::makeGroovePixmap(QSize size)
{
    return makeGrooveLike(size, grooveColor.darker(110), grooveColor.lighter(110), false);
}

QPixmap AttenuationSlider::makeActivePixmap(QSize size)
{
    return makeGrooveLike(size, activeColor, activeColor.lighter(130), true);
}

QPixmap AttenuationSlider::makeHandlePixmap(QSize size)
{
    auto pixmap = makePixmap(size);
    if (pixmap.isNull())
        return pixmap;
    auto const w = size.width(), h = size.height();
    QPainter p{&pixmap};
    prepare(p);
    QLinearGradient gradient{(w - 1) / 2., 2., (w - 1) / 2., h - 3.};
    gradient.setColorAt(0, handleStartColor);
    gradient.setColorAt(1, handleStopColor);
    // shadow
    p.setPen(Qt::NoPen);
    p.setBrush(QColor{0, 0, 0, 40});
    p.drawRect(QRect{QPoint{0, 3}, QPoint{w - 2, h - 5}});
    p.setPen(outlineColor);
    p.setBrush(gradient);
    p.drawRoundedRect(QRectF(1, 1, w - 3, h - 3), 2, 2);
    p.setBrush(Qt::NoBrush);
    p.setPen(contrastColor);
    p.drawRoundedRect(QRectF(2, 2, w - 5, h - 5), 2, 2);
    p.setPen(QColor{0, 0, 0, 10});
    p.drawLine(3, h - 2, w - 5, h - 2);
    p.drawLine(w - 2, h - 6, w - 2, 5);
    p.drawLine(w - 4, h - 3, w - 2, h - 5);
    return pixmap;
}

void AttenuationSlider::paintEvent(QPaintEvent *)
{
    auto const W = width(), H = height();
    QRect const handle{(W - 40) / 2, yValue(sliderPosition()), 40, 20};
    QPainter p{this};
    p.setPen(Qt::black);
    QSize const groove_size{10, H - 20};
    auto const groove_left = (W - 10) / 2;
    p.drawPixmap(groove_left, 10, cachedPixmap(groove_size, "groove", &makeGroovePixmap));

    p.save();
    // The full-length picture is clipped, not scaled, so its outline stays put as the handle
    // moves. The clip starts at the handle's last row, which the handle later covers.
    p.setClipRect(QRect{QPoint{groove_left, handle.top() + 19}, QPoint{groove_left + 10, H - 10}});
    p.drawPixmap(groove_left, 10, cachedPixmap(groove_size, "active", &makeActivePixmap));
    // Lifts the clip, which would otherwise cut off the ticks and the handle.
    p.restore();

    // An interval of 0 or less would never reach the maximum: no ticks then.
    if (tickInterval() > 0) {
        for (int v = minimum(); v <= maximum(); v += tickInterval()) {
            // Adding half the handle height lines the tick up with the handle's middle.
            auto const y = yValue(v) + 10;
            if (tickPosition() & TicksLeft)
                p.drawLine(0, y, 8, y);
            if (tickPosition() & TicksRight)
                p.drawLine(W - 1, y, W - 9, y);
            if (v > maximum() - tickInterval())
                break; // no overflow past the maximum
        }
    }

    // Drawn after the groove and ticks so that it lies on top of them.
    p.drawPixmap(handle.topLeft(), cachedPixmap(QSize{40, 20}, "handle", &makeHandlePixmap));
    // The value counts tenths and is shown negated: 125 reads -12.5.
    p.drawText(handle, Qt::AlignCenter, QString::number(value() / -10., 'g', 6));
}
