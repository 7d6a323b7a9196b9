/*
 * Declares a widget that takes settings through its setters, spectrum rows through drawData() and
 * text through drawLine(), and keeps the images it shows between paint events. Rows and text lines
 * share one ring, history_, so their order relative to each other is preserved. Scale, waterfall,
 * spectrum and markers have separate images, which lets one be redrawn without the others. The
 * inline getters read the members directly, and changeFreq() is the signal by which the widget
 * reports outwards.
 */
#pragma once
// The drawing surface of the waterfall window: frequency scale, scrolling waterfall (newest row
// at the top) and a spectrum trace below it.
#include "Flatten.h"
#include "RDP.h"
#include "WFTypes.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPolygonF>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <boost/circular_buffer.hpp>
#include <variant>

class CPlotter : public QWidget
{
    Q_OBJECT
public:
    // The quotient is exactly 0.732421875 Hz, the same bin grid as SpecData uses, so bin 2048 lies
    // at 1500 Hz.
    static constexpr float kBinWidth = 12000.0f / 16384.0f; // Hz per bin of the spectrum
    static constexpr int kScaleHeight = 30;
    static constexpr int kRowLength = 2048;
    using Row = std::array<float, kRowLength>;

    explicit CPlotter(QWidget *parent = nullptr);
    ~CPlotter() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Display settings; the first group returns at once when the value is unchanged.
    void setBinsPerPixel(int);
    void setStartFreq(int);
    void setFreq(int);
    void setDialFreq(float);
    void setSubMode(int);
    void setFilter(int centre, int width);
    void setFilterEnabled(bool);
    void setFilterOpacity(int);
    void setPercent2D(int);
    void setPlotGain(int);
    void setPlotZero(int);
    void setWaterfallAvg(int);
    void setColors(QList<QColor> const &);
    void setSpectrumKind(WF::Spectrum);
    void setPlot2dGain(int);
    void setPlot2dZero(int);
    void setFlatten(bool);

    int freq() const { return offset_; }
    int startFreq() const { return startFreq_; }
    int binsPerPixel() const { return binsPerPixel_; }
    int percent2D() const { return percent2D_; }
    int plotGain() const { return wfGain_; }
    int plotZero() const { return wfZero_; }
    int plot2dGain() const { return specGain_; }
    int plot2dZero() const { return specZero_; }
    WF::Spectrum spectrumKind() const { return spectrumKind_; }
    bool flatten() const { return flattener_.isOn(); }
    int subMode() const { return subMode_; }
    float dialFreq() const { return dialFreq_; }
    bool filterEnabled() const { return filterEnabled_; }
    int filterCenter() const { return filterCenter_; }
    int filterWidth() const { return filterWidth_; }
    int filterOpacity() const { return filterOpacity_; }
    int waterfallAvg() const { return waterfallAvg_; }
    float hzPerPixel() const { return hzPerPixel_; }
    float waterfallScale() const { return wfScale_; }
    // Refers to the member itself; a caller that wants to keep the palette unaffected by later
    // changes must copy it.
    QList<QColor> const &colors() const { return colours_; }
    std::size_t historySize() const { return history_.size(); }
    int spectrumTop() const { return spectrumTop_; }
    int spectrumHeight() const { return spectrumHeight_; }
    // A null background pixmap stands for a hidden spectrum, so no separate flag has to be kept in
    // step with it.
    bool spectrumVisible() const { return !spectrumBackground_.isNull(); }
    QImage const &waterfallImage() const { return waterfall_; }
    // Points of the last spectrum trace drawn (after simplification).
    QPolygonF const &trace() const { return trace_; }
    // Text of the last period line.
    QString const &timestampText() const { return timestampText_; }

    // The row comes by value, so working on it in place, as Flatten does, cannot alter the
    // caller's array.
    void drawData(Row row, WF::Sinks flags);
    void drawLine(QString const &text);
    void drawDecodeLine(QColor const &colour, int from, int to);
    void drawHorizontalLine(QColor const &colour, int x, int width);
    void replot();
    using QWidget::resize;
    // Declaring this overload hides the resize functions of QWidget; the using line above brings
    // them back, and without it resize(w, h) on a CPlotter would not compile.
    void resize();

    int xFromFreq(float f) const;
    float freqFromX(int x) const;
    bool shouldDrawSpectrum(WF::Sinks flags) const;
    bool in30MBand() const;

    // Palette index 0..254 of a value for a given scale and zero.
    static int colourIndex(float value, float scale, int zero);
    // Spacing of the frequency labels for a span in Hz.
    static int labelStep(float spanHz);

signals:
    void changeFreq(int);

protected:
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void wheelEvent(QWheelEvent *) override;
    void leaveEvent(QEvent *) override;
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    // The variant stores its content in place, so every history entry takes room for a full row,
    // 2048 * 4 = 8192 bytes, even when it holds a short text or nothing (monostate).
    struct LineEntry
    {
        QString text;
    };
    using Entry = std::variant<std::monostate, LineEntry, Row>;

    void drawMetrics();
    void drawFilter();
    void drawDials();
    void computeWaterfallScale();
    void computeSpectrumScale();
    QRgb rowColour(float value) const;
    void scrollWaterfall();
    void paintRow(Row const &row, int deviceRow);
    void drawSpectrum(Row const &row, int n);
    QPixmap makePixmap(int w, int h) const;

    float dialFreq_ = 0;
    int subMode_ = 0;
    int filterCenter_ = 0;
    int filterWidth_ = 0;
    int filterOpacity_ = 127;
    int percent2D_ = 0;
    int binsPerPixel_ = 2;
    int waterfallAvg_ = 1;
    int hoverX_ = -1;
    int timestampCountdown_ = 2147483647;
    int startFreq_ = 0;
    int offset_ = 0;
    int w_ = 0;
    int spectrumTop_ = 0;
    int spectrumHeight_ = 0;
    bool filterEnabled_ = false;
    // Goes with binsPerPixel_: the two defaults agree, as 2 * 0.732421875 = 1.46484375 Hz per
    // column.
    float hzPerPixel_ = 2 * kBinWidth;
    // Keeps its scratch vectors between calls, so one instance must not be used by two calls at
    // the same time.
    RDP rdp_;
    int wfGain_ = 0;
    int wfZero_ = 0;
    float wfScale_ = 3.651484f;
    int specGain_ = 0;
    int specZero_ = 0;
    float specScale_ = 0;
    float specZeroLine_ = 0;
    QList<QColor> colours_;
    QList<QRgb> rgb_;
    // A default-constructed circular_buffer has capacity 0 and drops whatever is pushed, so a
    // capacity must be set before it can keep entries.
    boost::circular_buffer<Entry> history_;
    QPolygonF trace_;
    // Holds the on/off state itself, which flatten() asks for; while off, no working storage is
    // allocated.
    Flatten flattener_{false};
    WF::Spectrum spectrumKind_ = WF::Spectrum::Current;
    QTimer replotTimer_;
    QTimer resizeTimer_;
    QPixmap scale_;
    QImage waterfall_;
    QPixmap spectrumBackground_;
    QPixmap spectrum_;
    QPixmap leftFilter_;
    QPixmap rightFilter_;
    QPixmap offsetMarker_;
    QPixmap hoverMarker_;
    QString timestampText_;
};
