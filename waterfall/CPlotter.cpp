/*
 * Shows incoming spectrum rows as a scrolling waterfall under a frequency scale, with an optional
 * spectrum trace below, and turns mouse input into frequency requests. Scale, waterfall, spectrum,
 * filter overlays and markers are each kept as a cached image; setters store a value and rebuild
 * the images that depend on it, and paintEvent merely stacks them. drawData and drawLine push new
 * content in at the top of the waterfall and also record it in history_, from which replot can
 * rebuild the picture after a change of colours, gain or size. resize creates the images and must
 * have run before rows are accepted. Clicks and the wheel emit changeFreq and leave offset_ to
 * setFreq.
 */
#include "CPlotter.h"

#include "SpectrumData.h"
#include "ZELSubmode.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
// Parking value for timestampCountdown_: drawData subtracts one per row, so from here more than
// two billion rows pass before a label would fall due.
constexpr int kNoCountdown = 2147483647;
QColor const kGreyBar{149, 165, 166};
QColor const kYellowBar{241, 196, 15};
QColor const kGreenBar{46, 204, 113};
QColor const kOrangeBar{230, 126, 34};

// The square cap extends a line by half the pen width past both ends, which is why the bars in
// drawMetrics are drawn inset from their true limits.
QPen barPen(QColor const &colour) { return QPen{colour, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin}; }
} // namespace

CPlotter::CPlotter(QWidget *parent) : QWidget{parent}
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events only while a button is held, and hoverX_ would not
    // follow the pointer.
    setMouseTracking(true);
    // The timers are members and children at once. Members are destroyed before the QWidget base
    // deletes its children and leave the parent's list then, so they are not deleted twice.
    replotTimer_.setParent(this);
    replotTimer_.setSingleShot(true);
    // start() on a running timer begins the interval anew, so a burst of changes leads to one
    // replot, 100 ms after the last of them.
    replotTimer_.setInterval(100);
    connect(&replotTimer_, &QTimer::timeout, this, &CPlotter::replot);
    resizeTimer_.setParent(this);
    resizeTimer_.setSingleShot(true);
    resizeTimer_.setInterval(100);
    // Selects the overload without arguments, which rebuilds the images, as opposed to QWidget's,
    // which set the widget's size.
    connect(&resizeTimer_, &QTimer::timeout, this, qOverload<>(&CPlotter::resize));
}

CPlotter::~CPlotter() = default;

QSize CPlotter::sizeHint() const { return {180, 180}; }
QSize CPlotter::minimumSizeHint() const { return {50, 50}; }

// ---- settings ------------------------------------------------------------------------------

void CPlotter::setBinsPerPixel(int value)
{
    // At least one bin per pixel: hzPerPixel_ is derived from this and is a divisor in xFromFreq,
    // drawMetrics and drawDials.
    value = std::max(1, value);
    if (value == binsPerPixel_)
        return;
    binsPerPixel_ = value;
    // Must be set before the draw calls below, which all convert through it. Rows in the history
    // hold one value per pixel column, so they cannot be spread anew for another width.
    hzPerPixel_ = float(value) * kBinWidth;
    computeWaterfallScale();
    drawMetrics();
    drawFilter();
    drawDials();
    update();
}

void CPlotter::setStartFreq(int value)
{
    if (value == startFreq_)
        return;
    // The marker images need no rebuild here: their width depends on hzPerPixel_, and their
    // position is worked out at paint time.
    startFreq_ = value;
    drawMetrics();
    drawFilter();
    update();
}

void CPlotter::setFreq(int value)
{
    if (value == offset_)
        return;
    offset_ = value;
    drawMetrics();
    update();
}

void CPlotter::setDialFreq(float value)
{
    if (value == dialFreq_)
        return;
    // In MHz. It matters to the scale alone, where it decides whether and where the WSPR bar
    // appears.
    dialFreq_ = value;
    drawMetrics();
    update();
}

void CPlotter::setSubMode(int value)
{
    if (value == subMode_)
        return;
    subMode_ = value;
    drawDials();
    update();
}

void CPlotter::setFilter(int centre, int width)
{
    if (centre == filterCenter_ && width == filterWidth_)
        return;
    filterCenter_ = centre;
    filterWidth_ = width;
    drawFilter();
    update();
}

void CPlotter::setFilterEnabled(bool value)
{
    if (value == filterEnabled_)
        return;
    filterEnabled_ = value;
    drawFilter();
    update();
}

void CPlotter::setFilterOpacity(int value)
{
    if (value == filterOpacity_)
        return;
    filterOpacity_ = value;
    drawFilter();
    update();
}

void CPlotter::setPercent2D(int value)
{
    if (value == percent2D_)
        return;
    percent2D_ = value;
    // The split between waterfall and spectrum moves, so all images are rebuilt at once, without
    // waiting for resizeTimer_.
    resize();
    update();
}

void CPlotter::setPlotGain(int value)
{
    if (value == wfGain_)
        return;
    wfGain_ = value;
    computeWaterfallScale();
    // New rows use the new scale immediately; the rows already shown are recoloured when the timer
    // fires.
    replotTimer_.start();
}

void CPlotter::setPlotZero(int value)
{
    if (value == wfZero_)
        return;
    wfZero_ = value;
    replotTimer_.start();
}

void CPlotter::setWaterfallAvg(int value)
{
    if (value == waterfallAvg_)
        return;
    waterfallAvg_ = value;
    // Rows on screen keep their colours until the next replot, which paints the whole history with
    // the new scale.
    computeWaterfallScale();
}

void CPlotter::setColors(QList<QColor> const &colours)
{
    if (colours == colours_)
        return;
    colours_ = colours;
    // A copy of the palette as plain QRgb values, so that rowColour does no QColor conversion per
    // pixel.
    rgb_.clear();
    rgb_.reserve(colours_.size());
    for (auto const &c : colours_)
        rgb_.append(c.rgb());
    replot();
}

void CPlotter::setSpectrumKind(WF::Spectrum kind) { spectrumKind_ = kind; }

void CPlotter::setPlot2dGain(int value)
{
    specGain_ = value;
    // The new scale shows with the next trace; the spectrum image on screen is not redrawn here.
    computeSpectrumScale();
}

void CPlotter::setPlot2dZero(int value)
{
    specZero_ = value;
    computeSpectrumScale();
}

// Affects rows still to come: drawData stores rows in the history after flattening, so a replot
// does not undo or add it.
void CPlotter::setFlatten(bool on) { flattener_(on); }

void CPlotter::computeWaterfallScale()
{
    // Example: 5 averages of 3 bins make the root 1, so gain 0 gives a scale of 10. Four times as
    // many bins double it, and so do about 20 more steps of gain.
    wfScale_ =
        10.0f * std::sqrt(float(waterfallAvg_ * binsPerPixel_) / 15.0f) * std::pow(10.0f, 0.015f * float(wfGain_));
}

void CPlotter::computeSpectrumScale()
{
    // Gain and zero are relative to a height of 70 pixels, so the trace keeps its proportions when
    // the area is resized. With a height of 140, gain 0 and zero 10, unit is 2, the scale 2 pixels
    // per unit and the zero line at 126 - 20 = 106. Call again whenever spectrumHeight_ changes.
    float const unit = float(spectrumHeight_) / 70.0f;
    specScale_ = std::pow(10.0f, 0.02f * float(specGain_)) * unit;
    specZeroLine_ = 0.9f * float(spectrumHeight_) - unit * float(specZero_);
}

// ---- geometry and queries ------------------------------------------------------------------

int CPlotter::xFromFreq(float f) const
{
    // Rounds to the nearest column: with a start of 500 and 2 Hz per pixel, 1100 Hz gives 300.5
    // and so column 300.
    float const x = (f - float(startFreq_)) / hzPerPixel_ + 0.5f;
    // Written as a negation so that NaN ends here too. Both bounds are tested as floats, because
    // converting an out-of-range float to int is undefined.
    if (!(x > 0.0f))
        return 0;
    if (x >= float(w_))
        return w_;
    return std::clamp(int(x), 0, w_);
}

float CPlotter::freqFromX(int x) const { return float(x) * hzPerPixel_ + float(startFreq_); }

bool CPlotter::shouldDrawSpectrum(WF::Sinks flags) const
{
    if (spectrumBackground_.isNull())
        return false;
    // The current spectrum is drawn from the row itself, the other kinds from specData, hence the
    // different flags.
    if (spectrumKind_ == WF::Spectrum::Current)
        return flags.testFlag(WF::Sink::Row);
    return flags.testFlag(WF::Sink::Block);
}

bool CPlotter::in30MBand() const { return dialFreq_ >= 10.13f && dialFreq_ <= 10.15f; }

int CPlotter::colourIndex(float value, float scale, int zero)
{
    if (!std::isfinite(value))
        return 0;
    // Clamp before converting: an out-of-range float to int conversion is undefined.
    float const product = std::clamp(value * scale, -1.0e6f, 1.0e6f);
    if (std::isnan(product))
        return 0;
    // The result lies in 0 to 254. With scale 10 and zero 20, a value of 6 gives 80, while 30
    // gives 320 and is cut to 254.
    int const c = int(product) + zero;
    if (c > 253)
        return 254;
    if (c < 1)
        return 0;
    return c;
}

int CPlotter::labelStep(float span)
{
    // The comparisons are strict: a span of exactly 1000 Hz still gets steps of 100, and 1001 Hz
    // gets 200.
    if (span > 2500)
        return 500;
    if (span > 1000)
        return 200;
    if (span > 500)
        return 100;
    if (span > 250)
        return 50;
    if (span > 100)
        return 20;
    return 10;
}

QRgb CPlotter::rowColour(float value) const
{
    int const index = colourIndex(value, wfScale_, wfZero_);
    // An empty or short palette yields black for the indices it lacks; 255 colours cover them all.
    return index < rgb_.size() ? rgb_[index] : qRgb(0, 0, 0);
}

QPixmap CPlotter::makePixmap(int w, int h) const
{
    // An empty area gives a null pixmap, on which painting is not possible, so callers test
    // isNull() first.
    if (w <= 0 || h <= 0)
        return {};
    qreal const d = devicePixelRatioF();
    // w and h are logical pixels, the storage is in device pixels: a width of 100 at ratio 1.5
    // makes 150. The content is undefined until the caller fills it.
    QPixmap pixmap{int(std::lround(w * d)), int(std::lround(h * d))};
    pixmap.setDevicePixelRatio(d);
    return pixmap;
}

// ---- rows and lines ------------------------------------------------------------------------

void CPlotter::scrollWaterfall()
{
    int const rows = waterfall_.height();
    if (rows > 1) {
        auto const bpl = std::size_t(waterfall_.bytesPerLine());
        uchar *bits = waterfall_.bits();
        // Source and destination overlap, so memcpy would not do. The bottom row is lost, and row
        // 0 keeps its old content until the caller overwrites it.
        std::memmove(bits + bpl, bits, bpl * std::size_t(rows - 1));
    }
}

void CPlotter::paintRow(Row const &row, int deviceRow)
{
    qreal const d = waterfall_.devicePixelRatio();
    int const deviceWidth = waterfall_.width();
    int const n = std::min(w_, kRowLength);
    auto *line = reinterpret_cast<QRgb *>(waterfall_.scanLine(deviceRow));
    if (d == 1.0) {
        for (int x = 0; x < std::min(n, deviceWidth); ++x)
            line[x] = rowColour(row[std::size_t(x)]);
        return;
    }
    for (int x = 0; x < n; ++x) {
        QRgb const c = rowColour(row[std::size_t(x)]);
        // Neighbouring columns share a rounded bound, so there are no gaps or overlaps. At ratio
        // 1.5, column 0 covers device columns 0 and 1, and column 1 covers device column 2.
        int const from = int(std::lround(x * d));
        int const to = std::min(deviceWidth, int(std::lround((x + 1) * d)));
        for (int dx = from; dx < to; ++dx)
            line[dx] = c;
    }
}

void CPlotter::drawData(Row row, WF::Sinks flags)
{
    if (waterfall_.isNull())
        return;
    int const n = std::min(w_, kRowLength);
    scrollWaterfall();
    // Works in place on this function's own copy of the row; the waterfall, the trace and the
    // history below all get the flattened values.
    flattener_(row.data(), std::size_t(n));
    paintRow(row, 0);
    // The label of a line can be painted only once enough rows have come in above it. With a text
    // height of 16 at ratio 1, it is drawn with the 16th row, when the line has moved down to row
    // 16 and the text fits in rows 0 to 15.
    if (--timestampCountdown_ <= 0) {
        timestampCountdown_ = kNoCountdown;
        QPainter painter{&waterfall_};
        painter.setFont(font());
        painter.setPen(Qt::white);
        painter.drawText(5, painter.fontMetrics().ascent(), timestampText_);
    }
    if (shouldDrawSpectrum(flags))
        drawSpectrum(row, n);
    if (history_.capacity() > 0)
        history_.push_front(row);
    update();
}

void CPlotter::drawSpectrum(Row const &row, int n)
{
    spectrum_ = spectrumBackground_.copy();
    trace_.clear();
    trace_.reserve(w_);
    QColor colour;
    switch (spectrumKind_) {
    case WF::Spectrum::Current: {
        colour = Qt::green;
        // The lowest finite value of the row becomes the base of the trace and lands on
        // specZeroLine_. If no value is finite, no point is added and the bare background remains.
        float m = std::numeric_limits<float>::infinity();
        for (int x = 0; x < n; ++x)
            if (std::isfinite(row[std::size_t(x)]))
                m = std::min(m, row[std::size_t(x)]);
        for (int x = 0; x < n; ++x) {
            float const v = row[std::size_t(x)];
            if (std::isfinite(v))
                trace_.append(QPointF(x, specZeroLine_ - (v - m) * specScale_));
        }
        break;
    }
    case WF::Spectrum::Cumulative:
    case WF::Spectrum::LinearAvg: {
        bool const cumulative = spectrumKind_ == WF::Spectrum::Cumulative;
        colour = cumulative ? QColor{Qt::cyan} : QColor{Qt::yellow};
        float const *bins = cumulative ? specData.cumulative : specData.linear_avg;
        int const i0 = int(float(startFreq_) / kBinWidth + 0.5f);
        for (int x = 0; x < w_; ++x) {
            int const first = i0 + x * binsPerPixel_;
            // The trace ends at the last column whose bins all exist.
            if (first < 0 || first + binsPerPixel_ > kSpecDataBins)
                break;
            float s = 0;
            for (int k = 0; k < binsPerPixel_; ++k)
                s += bins[first + k];
            // Decibels of the mean plus 30, so a mean of 0.001 lies on the zero line. A sum of
            // zero gives minus infinity, which the test below leaves out.
            float const v =
                cumulative ? 10.0f * std::log10(s / float(binsPerPixel_)) + 30.0f : s / float(binsPerPixel_);
            if (std::isfinite(v))
                trace_.append(QPointF(x, specZeroLine_ - v * specScale_));
        }
        break;
    }
    default:
        break;
    }
    // rdp_ thins the points and returns the end of those it keeps; the rest is cut off.
    trace_.erase(rdp_(trace_, 2.0), trace_.end());
    if (trace_.size() < 2)
        return;
    QPainter painter{&spectrum_};
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour);
    // Pieces of up to seven points, each starting at the last point of the one before, so the
    // trace stays unbroken. Ten points are drawn as 0 to 6 and 6 to 9.
    for (qsizetype start = 0; start + 1 < trace_.size(); start += 6) {
        qsizetype const count = std::min<qsizetype>(7, trace_.size() - start);
        painter.drawPolyline(trace_.constData() + start, int(count));
    }
}

void CPlotter::drawLine(QString const &text)
{
    if (waterfall_.isNull())
        return;
    scrollWaterfall();
    auto *line = reinterpret_cast<QRgb *>(waterfall_.scanLine(0));
    std::fill(line, line + waterfall_.width(), qRgb(0, 255, 0));
    timestampText_ = text;
    // Counted in device rows, since each new row scrolls the image by one of them. A second line
    // before the label is due replaces the pending text, though the history keeps both.
    timestampCountdown_ = int(devicePixelRatioF() * QFontMetrics{font()}.height());
    if (history_.capacity() > 0)
        history_.push_front(LineEntry{text});
    update();
}

void CPlotter::replot()
{
    if (waterfall_.isNull())
        return;
    waterfall_.fill(Qt::black);
    qreal const d = waterfall_.devicePixelRatio();
    QPainter painter{&waterfall_};
    painter.setFont(font());
    int const descent = painter.fontMetrics().descent();
    int k = 0;
    // Runs from the newest entry at the top to the oldest, one entry per device row. An entry that
    // is neither a row nor a line leaves the black fill.
    for (auto const &entry : history_) {
        if (k >= waterfall_.height())
            break;
        if (auto const *row = std::get_if<Row>(&entry)) {
            paintRow(*row, k);
        } else if (auto const *line = std::get_if<LineEntry>(&entry)) {
            painter.setPen(Qt::white);
            // The painter uses logical pixels, k counts device rows. The text stands above its
            // line, over newer rows that this loop has already painted; in the opposite order they
            // would cover it.
            painter.drawText(5, int(k / d - descent), line->text);
            auto *bits = reinterpret_cast<QRgb *>(waterfall_.scanLine(k));
            std::fill(bits, bits + waterfall_.width(), qRgb(0, 255, 0));
        }
        ++k;
    }
    painter.end();
    update();
}

void CPlotter::resize()
{
    if (!size().isValid())
        return;
    w_ = width();
    int const H = height();
    // With 400 pixels below the scale and 30 percent, the spectrum gets 120.
    spectrumHeight_ = int((H - kScaleHeight) * percent2D_ / 100.0);
    spectrumTop_ = H - spectrumHeight_;
    qreal const d = devicePixelRatioF();
    scale_ = makePixmap(w_, kScaleHeight);
    if (!scale_.isNull())
        scale_.fill(Qt::white);
    if (w_ > 0 && spectrumTop_ > 0) {
        waterfall_ = QImage{int(std::lround(w_ * d)), int(std::lround(spectrumTop_ * d)), QImage::Format_RGB32};
        waterfall_.setDevicePixelRatio(d);
        waterfall_.fill(Qt::black);
    } else {
        waterfall_ = QImage{};
    }
    spectrumBackground_ = makePixmap(w_, spectrumHeight_);
    if (!spectrumBackground_.isNull())
        spectrumBackground_.fill(Qt::black);
    auto const rows = std::size_t(std::max(0, waterfall_.height()));
    if (rows > history_.capacity())
        history_.set_capacity(rows);
    // One entry per device row of the waterfall. Shrinking drops entries at the back, which are
    // the oldest; growing appends default ones there.
    history_.resize(rows);
    computeSpectrumScale();
    drawDials();
    drawFilter();
    drawMetrics();
    // Has to follow drawMetrics, which paints gradient and grid into the background. The trace
    // itself is gone until the next drawSpectrum.
    spectrum_ = spectrumBackground_.isNull() ? QPixmap{} : spectrumBackground_.copy();
    replot();
}

// ---- painting and input --------------------------------------------------------------------

void CPlotter::paintEvent(QPaintEvent *)
{
    QPainter painter{this};
    // What the images do not cover yet (widened, they follow after a short delay) shows as an
    // empty scale over an empty waterfall, never as what lies behind the plot.
    painter.fillRect(rect(), Qt::black);
    painter.fillRect(QRect{0, 0, width(), kScaleHeight}, Qt::white);
    if (!scale_.isNull())
        painter.drawPixmap(0, 0, scale_);
    if (!waterfall_.isNull())
        painter.drawImage(0, kScaleHeight, waterfall_);
    // Painted after the waterfall, whose image is spectrumTop_ high but starts below the scale, so
    // its lowest part reaches under the spectrum.
    if (!spectrum_.isNull())
        painter.drawPixmap(0, spectrumTop_, spectrum_);
    if (!offsetMarker_.isNull())
        painter.drawPixmap(xFromFreq(float(offset_)), kScaleHeight, offsetMarker_);
    if (hoverX_ >= 0 && !hoverMarker_.isNull())
        painter.drawPixmap(hoverX_, kScaleHeight, hoverMarker_);
    // drawFilter returns early when the filter is off and leaves the old overlays in place; this
    // test keeps them from showing.
    if (filterEnabled_ && filterWidth_ > 0) {
        if (!leftFilter_.isNull())
            painter.drawPixmap(0, 0, leftFilter_);
        if (!rightFilter_.isNull())
            painter.drawPixmap(w_ - int(std::lround(rightFilter_.width() / rightFilter_.devicePixelRatio())), 0,
                               rightFilter_);
    }
}

void CPlotter::resizeEvent(QResizeEvent *) { resizeTimer_.start(); }

void CPlotter::mouseMoveEvent(QMouseEvent *event)
{
    hoverX_ = std::clamp(int(event->position().x()), 0, w_);
    update();
    QWidget::mouseMoveEvent(event);
    QToolTip::showText(event->globalPosition().toPoint(),
                       QString::number(int(float(hoverX_) * hzPerPixel_ + float(startFreq_))));
}

void CPlotter::leaveEvent(QEvent *event)
{
    // Outside the range that mouseMoveEvent sets; paintEvent takes it as no pointer and omits the
    // hover marker.
    hoverX_ = -1;
    QWidget::leaveEvent(event);
}

void CPlotter::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Uses the column of the last move, so the frequency is the one shown in the tooltip.
        emit changeFreq(int(float(hoverX_) * hzPerPixel_ + float(startFreq_)));
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CPlotter::wheelEvent(QWheelEvent *event)
{
    int const dy = event->angleDelta().y();
    // The direction alone counts, not the distance. A purely horizontal turn gives 0 and goes to
    // the base class.
    int const s = (dy > 0) - (dy < 0);
    if (s == 0) {
        QWidget::wheelEvent(event);
        return;
    }
    // Control moves by 1 Hz, otherwise the result falls on a multiple of 10: from 1234, up gives
    // 1240 and down 1220.
    int const f = event->modifiers() & Qt::ControlModifier ? offset_ + s : offset_ - (offset_ % 10) + 10 * s;
    emit changeFreq(f);
}

// ---- scale, grid, overlays and markers ------------------------------------------------------

void CPlotter::drawMetrics()
{
    if (scale_.isNull())
        return;
    int const w = w_;
    float const span = float(w) * hzPerPixel_;
    int const step = labelStep(span);
    // The number of steps rounded up, plus one: 1500 Hz in steps of 200 is 7.5 and gives 9, 1400
    // Hz is 7 and gives 8.
    int const n = int(span / float(step) + 1.9999f);
    float const p = float(step) / hzPerPixel_;
    // The start rounded up to a multiple of the step: 550 with step 200 gives 749 - 149 = 600,
    // while 600 stays 600.
    int const first = (startFreq_ + step - 1) - (startFreq_ + step - 1) % step;
    {
        QPainter painter{&scale_};
        scale_.fill(Qt::white);
        painter.setPen(Qt::black);
        painter.drawRect(QRect{QPoint{0, 0}, QPoint{w - 1, kScaleHeight - 1}});
        // Keeps the small ticks at round values: 50 Hz apart for a step of 200, 100 Hz for a step
        // of 500.
        int const divisions = step == 200 ? 4 : 5;
        if (n != 1) {
            for (int i = 0; i < n - 1; ++i) {
                float const x = (float(i) + float(first - startFreq_) / float(step)) * p;
                int const xi = int(x);
                painter.drawLine(xi, 18, xi, 30);
                for (int j = 1; j < divisions; ++j) {
                    int const xj = int(float(j) * p / float(divisions) + x);
                    painter.drawLine(xj, 22, xj, 30);
                }
                // No label under the timestamp at the left, nor one the plot's right end would cut.
                QString const label = QString::number(i * step + first);
                if (xi > 70 && xi + painter.fontMetrics().horizontalAdvance(label) / 2 + 1 < w - 1)
                    painter.drawText(QRect{xi - int(p / 2), 0, int(p), 20}, Qt::AlignCenter, label);
            }
        }
        auto bar = [&](float lo, float hi) {
            int const x0 = xFromFreq(lo);
            int const x1 = xFromFreq(hi);
            if (x1 > 0 && x0 <= w) {
                painter.drawLine(x0 + 1, 26, x1 - 2, 26);
                painter.drawLine(x0 + 1, 28, x1 - 2, 28);
            }
            return std::pair{x0, x1};
        };
        // From the widest range to the narrowest, as each bar is painted over the one before and
        // would otherwise hide it.
        painter.setPen(barPen(kGreyBar));
        bar(0, 4000);
        painter.setPen(barPen(kYellowBar));
        bar(500, 3000);
        painter.setPen(barPen(kGreenBar));
        bar(1000, 2500);
        if (in30MBand()) {
            // Audio offset in Hz of 10.1401 MHz from the dial: at a dial of 10.1387 it is about
            // 1400, so the bar runs from there to 1600.
            float const D = (10.1401f - dialFreq_) * 1000000.0f;
            QFont bold = painter.font();
            bold.setPointSize(10);
            bold.setWeight(QFont::Bold);
            painter.setFont(bold);
            painter.setPen(barPen(kOrangeBar));
            auto const [x0, x1] = bar(D, D + 200);
            painter.drawText(QRect{QPoint{x0, 0}, QPoint{x1 - 1, 24}}, Qt::AlignBottom | Qt::AlignHCenter,
                             QStringLiteral("WSPR"));
        }
    }
    if (spectrumBackground_.isNull())
        return;
    int const h2 = spectrumHeight_;
    QPainter painter{&spectrumBackground_};
    QLinearGradient gradient{0, 0, 0, double(h2)};
    gradient.setColorAt(0, QColor{0, 0, 128});
    gradient.setColorAt(1, Qt::black);
    spectrumBackground_.fill(Qt::black);
    painter.setBrush(gradient);
    painter.drawRect(QRect{QPoint{0, 0}, QPoint{w - 1, h2 - 1}});
    painter.setPen(QPen{QColor{128, 128, 128}, 1, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin});
    float const start_over_step = float(startFreq_) / float(step);
    float const f = start_over_step - std::floor(start_over_step);
    for (int i = 1; i < n; ++i) {
        // Shifts the grid by the part of a step that lies before the start, to meet the ticks of
        // the scale. Start 550, step 200 and p = 100 give f = 0.75, so the first line is at 100 -
        // 75 = 25, like the tick for 600 Hz.
        int const x = int(float(i) * p) - int(f * p + 0.5f);
        if (x >= 0 && x <= w)
            painter.drawLine(x, 0, x, h2);
    }
    for (int k = 1; k <= 6; ++k) {
        int const y = k * h2 / 7;
        painter.drawLine(0, y, w, y);
    }
}

void CPlotter::drawFilter()
{
    if (!filterEnabled_ || filterWidth_ <= 0 || width() < 1 || height() < 1)
        return;
    QColor const overlay{0, 0, 0, std::clamp(filterOpacity_, 0, 255)};
    int const H = height();
    int const xl = xFromFreq(float(filterCenter_) - float(filterWidth_) * 0.5f);
    int const xh = xFromFreq(float(filterCenter_) + float(filterWidth_) * 0.5f);
    // An edge at or beyond the plot's border leaves no width, so the overlay becomes a null pixmap
    // and paintEvent skips it.
    auto make = [&](int w, int edge) {
        QPixmap pixmap = makePixmap(w, H);
        if (pixmap.isNull())
            return pixmap;
        pixmap.fill(overlay);
        QPainter painter{&pixmap};
        painter.setPen(Qt::yellow);
        painter.drawLine(edge, 1, edge, H);
        return pixmap;
    };
    // The yellow edge sits on the overlay's border column next to the passband.
    leftFilter_ = make(xl, xl - 1);
    rightFilter_ = make(width() - xh, 0);
}

void CPlotter::drawDials()
{
    int const H = height();
    if (H < 31)
        return;
    // The width of the signal in pixels at the current zoom, so a change of submode or of bins per
    // pixel needs new markers.
    int const wm = int(float(ZEL::Submode::bandwidth(subMode_)) / hzPerPixel_ + 0.5f);
    auto make = [&](QColor const &pen, QBrush const &brush) {
        QPixmap pixmap = makePixmap(wm, H - kScaleHeight);
        if (pixmap.isNull())
            return pixmap;
        pixmap.fill(Qt::transparent);
        QPainter painter{&pixmap};
        painter.setPen(QPen{pen, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin});
        painter.setBrush(brush);
        // The two-pixel pen is centred on the outline, so an inset of one pixel keeps it whole
        // within the pixmap's width.
        painter.drawRect(QRect{QPoint{1, 1}, QPoint{wm - 2, H - 32}});
        return pixmap;
    };
    offsetMarker_ = make(Qt::red, QBrush{QColor{255, 255, 255, 75}, Qt::Dense4Pattern});
    hoverMarker_ = make(Qt::white, Qt::NoBrush);
}

void CPlotter::drawDecodeLine(QColor const &colour, int from, int to)
{
    if (waterfall_.isNull())
        return;
    int const xa = xFromFreq(float(from));
    int const xb = xFromFreq(float(to));
    int const lo = std::min(xa, xb);
    int const hi = std::max(xa, xb);
    // Drawn into the top rows of the image, so the mark scrolls down with them. It is not in
    // history_, and the next replot removes it.
    QPainter painter{&waterfall_};
    painter.setPen(colour);
    painter.drawLine(lo, 4, hi, 4);
    painter.drawLine(lo, 0, lo, 9);
    painter.drawLine(hi, 0, hi, 9);
}

void CPlotter::drawHorizontalLine(QColor const &colour, int x, int width)
{
    if (waterfall_.isNull())
        return;
    QPainter painter{&waterfall_};
    painter.setPen(colour);
    // A width of zero or less means up to the right end of the plot. Like the decode mark, this
    // line is lost on a replot.
    painter.drawLine(x, 0, width > 0 ? x + width : w_, 0);
}
