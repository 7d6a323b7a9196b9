#pragma once
// The transmit attenuation slider: a standard slider painted with a narrow rounded groove, a
// coloured part below the handle, ticks at both edges and a green handle that shows the value
// in dB (value / -10). The three pictures are drawn once per size and kept in the pixmap cache.
#include <QPixmap>
#include <QSize>
#include <QSlider>

class AttenuationSlider final : public QSlider
{
public:
    using QSlider::QSlider;

    // Vertical pixel position of a slider value over the height less 20.
    int yValue(int value) const;

    // The picture from the application's pixmap cache under
    // "attenuation_slider_<name>(<width>,<height>)", made with `maker` on a miss.
    static QPixmap cachedPixmap(QSize, char const *name, QPixmap (*maker)(QSize));
    // A transparent pixmap at the application's device-pixel ratio; null below 1 x 1.
    static QPixmap makePixmap(QSize);
    static QPixmap makeGroovePixmap(QSize);
    static QPixmap makeActivePixmap(QSize);
    static QPixmap makeHandlePixmap(QSize);

protected:
    void paintEvent(QPaintEvent *) override;
};
