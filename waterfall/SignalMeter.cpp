/*
 * Shows a level reading as a bar, a peak arrow and a number. The outer widget passes each reading
 * on to the bar and the label, while the scale is drawn without any data. The bar keeps a short
 * ring of readings, derives the peak from it and asks for a repaint only when something visible
 * may have changed.
 */
#include "SignalMeter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPolygon>
#include <QVBoxLayout>

#include <algorithm>

SignalMeter::SignalMeter(QWidget *parent) : QWidget{parent}
{
    scale_ = new Scale{this};
    meter_ = new Meter{this};
    value_ = new QLabel{this};
    scale_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
    meter_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    int const half = scale_->fontMetrics().height() / 2;
    // The scale insets its axis by half a text line at both ends; equal margins here make the
    // bar's 0 and 100 line up with the outer ticks.
    meter_->setContentsMargins(0, half, 0, half);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *outer = new QVBoxLayout{this};
    outer->setSpacing(8);
    auto *bars = new QHBoxLayout;
    bars->setContentsMargins(9, 0, 9, 0);
    bars->setSpacing(0);
    bars->addWidget(scale_);
    bars->addWidget(meter_);
    outer->addLayout(bars);
    auto *reading = new QHBoxLayout;
    reading->setSpacing(4);
    reading->addWidget(value_);
    reading->addWidget(new QLabel{QStringLiteral("dB"), this});
    outer->addLayout(reading);
}

void SignalMeter::setValue(float value, float valueMax)
{
    // The bar truncates and the label rounds: 37.9 draws as 37 but reads 38. The label also shows
    // values outside 0..100, which the bar clamps.
    meter_->setValue(int(value), int(valueMax));
    value_->setText(QString::number(double(value), 'f', 0));
}

// ---- scale ---------------------------------------------------------------------------------

SignalMeter::Scale::Scale(QWidget *parent) : QWidget{parent} {}

QSize SignalMeter::Scale::minimumSizeHint() const
{
    QFontMetrics const metrics{font()};
    // The 6 pixels match the gap that paintEvent() leaves between a label and the right edge.
    return {metrics.horizontalAdvance(QStringLiteral("00+")) + 6, 10 * metrics.height()};
}

QSize SignalMeter::Scale::sizeHint() const { return minimumSizeHint(); }

void SignalMeter::Scale::paintEvent(QPaintEvent *)
{
    QPainter painter{this};
    painter.setPen(Qt::white);
    QRect const r = contentsRect();
    QFontMetrics const metrics{font()};
    int const h = metrics.height();
    int const D = r.bottom() - r.top() + 1;
    painter.drawLine(r.right(), r.top() + h / 2, r.right(), r.bottom() - h / 2);
    // Labels 90, 70, ... 10; squeezed below a line per label, every second or fourth one, so that
    // none is drawn over another.
    int every = 2;
    // Labels lie every * (D - h) / 10 pixels apart and need h. With h = 16 and D = 80, 2 * 64 =
    // 128 is below 160, so every becomes 4 and 90, 50 and 10 remain. The limit of 8 ends the loop
    // when D is no larger than h.
    while (every < 8 && every * (D - h) < 10 * h)
        every *= 2;
    for (int k = 0; k <= 10; ++k) {
        int const y = r.top() + h / 2 + (k * (D - h)) / 10;
        painter.drawLine(r.right() - 4, y, r.right(), y);
        if (k % 2 == 1 && (k - 1) % every == 0) {
            QString const label = QString::number(100 - 10 * k);
            painter.drawText(r.right() - 6 - metrics.horizontalAdvance(label), y + h / 4, label);
        }
    }
}

// ---- bar -----------------------------------------------------------------------------------

SignalMeter::Meter::Meter(QWidget *parent) : QWidget{parent} {}

QSize SignalMeter::Meter::sizeHint() const { return {10, 100}; }

bool SignalMeter::Meter::setValue(int value, int valueMax)
{
    value = std::clamp(value, 0, 100);
    int const old_value = this->value();
    int const old_peak = peak_;
    int const old_max = max_;
    // value() is 0 for an empty history, so a first reading of 0 would look unchanged; this still
    // gets it painted.
    bool const first = history_.empty() && !painted_;
    history_.push_back(value);
    // Searched anew each time because the ring may just have dropped the old peak: a lone spike
    // lasts for its own reading and the nine after it.
    peak_ = *std::max_element(history_.begin(), history_.end());
    max_ = valueMax;
    painted_ = true;
    if (first || value != old_value || peak_ != old_peak || max_ != old_max) {
        update();
        return true;
    }
    return false;
}

QColor SignalMeter::Meter::barColour() const
{
    // Tested first, so a high maximum gives red whatever the peak is. Unlike the readings, max_ is
    // not clamped.
    if (max_ >= 86)
        return Qt::red;
    if (peak_ > 14)
        return Qt::green;
    return Qt::yellow;
}

void SignalMeter::Meter::paintEvent(QPaintEvent *)
{
    QPainter painter{this};
    QRect const r = contentsRect();
    int const D = r.bottom() - r.top() + 1;
    painter.setPen(Qt::NoPen);
    painter.setBrush(barColour());
    // With rows 0..199 and a value of 25, top is -50 + 200 = 150, which fills 50 rows. A value of
    // 0 gives bottom + 1, a rectangle of height 0.
    int const top = int(value() / -100.0 * D + (r.bottom() + 1));
    painter.drawRect(QRect{QPoint{r.left(), top}, QPoint{r.right(), r.bottom()}});
    if (peak_ != 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::white);
        QPoint const tip{r.left(), int(peak_ / -100.0 * D + (r.bottom() + 1))};
        int const W = r.width();
        QPolygon triangle;
        triangle << tip + QPoint{W, -4} << tip + QPoint{W, 4} << tip;
        painter.drawPolygon(triangle);
    }
}
