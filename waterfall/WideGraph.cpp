/*
 * Builds waterfall rows from incoming spectra, draws them on a timer, and ties the control panel
 * to the plotter and the settings. dataSink sums spectra under rowLock_ and turns a full average
 * into row_; drawTick passes that row and the pending flags to the plotter under the same lock,
 * then rearms the timer. User changes reach the plotter through the on_ slots, while the filter
 * setters mirror a value into the widgets with signals blocked before telling the plotter. The
 * settings must be read before the palette is loaded, because they supply its name.
 */
#include "WideGraph.h"

#include "CPlotter.h"
#include "DriftingDateTime.h"
#include "EventFilter.h"
#include "LayoutState.h"
#include "ZELMessageBox.h"
#include "ui_WideGraph.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QSplitter>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {
// Keeps a control page that scrolls only up and down as wide as its contents ask, the scroll bar
// and frame included; the contents' width changes with the fonts and styles applied after the
// page was built (the application's font rule among them).
class PageWidth : public QObject
{
public:
    // Parented to the area, so it lives as long as the area does. The area must already have its
    // widget, whose events are watched.
    explicit PageWidth(QScrollArea *area) : QObject{area}, area_{area}
    {
        area->widget()->installEventFilter(this);
        fit();
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The contents receive a LayoutRequest when their layout has to be redone, for example
        // after a font change. Returning false lets the widget handle the event as usual.
        if (event->type() == QEvent::LayoutRequest)
            fit();
        return false;
    }

private:
    void fit()
    {
        // The scroll bar is counted even while it is hidden, so its appearance does not cover the
        // controls: contents of 200, a bar of 15 and a frame of 1 give 217.
        int const width = area_->widget()->minimumSizeHint().width() + area_->verticalScrollBar()->sizeHint().width() +
                          2 * area_->frameWidth();
        if (area_->minimumWidth() != width)
            area_->setMinimumWidth(width);
    }
    QScrollArea *area_;
};

// Messages below warning level, such as the debug line in onDriftChanged, stay silent unless
// logging rules enable them.
Q_LOGGING_CATEGORY(widegraphLog, "widegraph.zel", QtWarningMsg)

constexpr int kFilterWidths[] = {25, 50, 75, 100, 250, 500, 750, 1000, 1500, 2000};
} // namespace

namespace WF {
QString const &userDefinedPaletteName()
{
    // Translated once, at the first call, so a translator installed later does not change it. The
    // same text is the list entry, the stored setting and the value compared against, so those
    // uses must keep going through this function.
    static QString const name = QObject::tr("User Defined");
    return name;
}
} // namespace WF

WideGraph::WideGraph(QSettings *settings, QWidget *parent)
    : QWidget{parent}, ui_{new Ui_WideGraph}, settings_{settings}, paletteFolder_{WF::builtInPaletteFolder()}
{
    // Needed before readSettings, which reads stored values of the registered types.
    WF::registerMetaTypes();
    ui_->setupUi(this);
    plot_ = ui_->widePlot;
    plot_->installEventFilter(this); // a held span follows the plot's width
    setMaximumHeight(880);
    ui_->splitter->setChildrenCollapsible(false);
    ui_->splitter->setCollapsible(ui_->splitter->indexOf(ui_->controls_widget), false);
    // The control pages scroll up and down only: each page is at least as wide as its contents,
    // so no control is cut at the side whatever the splitter leaves the panel.
    for (QScrollArea *area : {ui_->controlTabScrollArea, ui_->displayTabScrollArea, ui_->timingTabScrollArea}) {
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        new PageWidth{area};
    }

    // Escape puts the centre back to 1500 and the width back to 2000, the same values readSettings
    // falls back to.
    ui_->filterCenterSpinBox->installEventFilter(new EventFilter::EscapeKeyPress{this, [this](QKeyEvent *) {
                                                                                     setFilterCenter(1500);
                                                                                     return true;
                                                                                 }});
    ui_->filterWidthSpinBox->installEventFilter(new EventFilter::EscapeKeyPress{this, [this](QKeyEvent *) {
                                                                                    setFilterWidth(2000);
                                                                                    return true;
                                                                                }});

    // A dial drives its spin box with signals on, so the box's own slots run. The box writes back
    // to the dial with the dial's signals blocked, which keeps the pair equal without a loop.
    connect(ui_->filterCenterDial, &QDial::valueChanged, ui_->filterCenterSpinBox, &QSpinBox::setValue);
    connect(ui_->filterWidthDial, &QDial::valueChanged, ui_->filterWidthSpinBox, &QSpinBox::setValue);
    connect(ui_->filterCenterSpinBox, &QSpinBox::valueChanged, this, [this](int v) {
        QSignalBlocker block{ui_->filterCenterDial};
        ui_->filterCenterDial->setValue(v);
    });
    connect(ui_->filterWidthSpinBox, &QSpinBox::valueChanged, this, [this](int v) {
        QSignalBlocker block{ui_->filterWidthDial};
        ui_->filterWidthDial->setValue(v);
    });

    plot_->setCursor(Qt::CrossCursor);
    plot_->setMaximumSize(2048, 800);
    plot_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(plot_, &QWidget::customContextMenuRequested, this, &WideGraph::showContextMenu);
    connect(plot_, &CPlotter::changeFreq, this, &WideGraph::changeFreq);

    // Order matters: readSettings supplies paletteName_, which fillPaletteList selects in the box
    // and readPalette loads.
    readSettings();
    fillPaletteList();
    readPalette();

    drawTimer_.setParent(this);
    connect(&drawTimer_, &QTimer::timeout, this, &WideGraph::drawTick);
    drawTimer_.setTimerType(Qt::PreciseTimer);
    // Single shot, because drawTick works out a new interval after each pass and starts the timer
    // again itself.
    drawTimer_.setSingleShot(true);
    drawTimer_.start(100);
}

WideGraph::~WideGraph() = default;

// ---- settings ------------------------------------------------------------------------------

void WideGraph::readSettings()
{
    QSettings &s = *settings_;
    s.beginGroup(QStringLiteral("WideGraph"));
    LayoutState::restoreGeometry(this, s.value(QStringLiteral("geometry")).toByteArray(), widegraphLog(),
                                 QStringLiteral("WideGraph/geometry"));
    plot_->setPlotZero(s.value(QStringLiteral("PlotZero"), 0).toInt());
    plot_->setPlotGain(s.value(QStringLiteral("PlotGain"), 0).toInt());
    plot_->setPlot2dGain(s.value(QStringLiteral("Plot2dGain"), 0).toInt());
    plot_->setPlot2dZero(s.value(QStringLiteral("Plot2dZero"), 0).toInt());
    plot_->setFlatten(s.value(QStringLiteral("Flatten"), true).toBool());
    // Recorded here because the defaults used below make a missing scale look the same as a stored
    // one.
    scaleStored_ = s.contains(QStringLiteral("BinsPerPixel")) || s.contains(QStringLiteral("StartFreq"));
    plot_->setBinsPerPixel(s.value(QStringLiteral("BinsPerPixel"), 2).toInt());
    plot_->setPercent2D(s.value(QStringLiteral("Percent2D"), 0).toInt());
    // The controls are filled from the plotter's getters rather than from the stored values, so
    // they start from what the plotter holds.
    ui_->zeroSlider->setValue(plot_->plotZero());
    ui_->gainSlider->setValue(plot_->plotGain());
    ui_->gain2dSlider->setValue(plot_->plot2dGain());
    ui_->zero2dSlider->setValue(plot_->plot2dZero());
    ui_->cbFlatten->setChecked(plot_->flatten());
    ui_->bppSpinBox->setValue(plot_->binsPerPixel());
    ui_->sbPercent2dPlot->setValue(plot_->percent2D());
    smoothing_ = s.value(QStringLiteral("SmoothYellow"), 1).toInt();
    ui_->smoSpinBox->setValue(smoothing_);
    waterfallAvg_ = s.value(QStringLiteral("WaterfallAvg"), 1).toInt();
    ui_->waterfallAvgSpinBox->setValue(waterfallAvg_);
    // The spin box may show the starting value unchanged for a stored value below its range,
    // so the average is taken from it.
    waterfallAvg_ = ui_->waterfallAvgSpinBox->value();
    plot_->setWaterfallAvg(waterfallAvg_);
    auto const kind =
        s.value(QStringLiteral("WaterfallSpectrum"), QVariant::fromValue(WF::Spectrum::Current)).value<WF::Spectrum>();
    plot_->setSpectrumKind(kind);
    // These indexes mirror the cases in on_spec2dComboBox_currentIndexChanged, and the two must
    // change together. A stored number outside the three kinds matches no case and leaves the box
    // as it was.
    switch (kind) {
    case WF::Spectrum::Current:
        ui_->spec2dComboBox->setCurrentIndex(0);
        break;
    case WF::Spectrum::Cumulative:
        ui_->spec2dComboBox->setCurrentIndex(1);
        break;
    case WF::Spectrum::LinearAvg:
        ui_->spec2dComboBox->setCurrentIndex(2);
        break;
    }
    plot_->setStartFreq(s.value(QStringLiteral("StartFreq"), 500).toInt());
    ui_->centerSpinBox->setValue(s.value(QStringLiteral("CenterOffset"), 1500).toInt());
    ui_->fStartSpinBox->setValue(plot_->startFreq());
    paletteName_ = s.value(QStringLiteral("WaterfallPalette"), QStringLiteral("Default")).toString();
    // Without a stored list the user palette is empty, which interpolate turns into black to
    // white.
    userPalette_ = WF::Palette{s.value(QStringLiteral("UserPalette"), QVariant::fromValue(WF::Palette::Colours{}))
                                   .value<WF::Palette::Colours>()};
    ui_->controls_widget->setVisible(!s.value(QStringLiteral("HideControls"), false).toBool());
    ui_->fpsSpinBox->setValue(s.value(QStringLiteral("WaterfallFPS"), 4).toInt());
    ui_->decodeAttemptCheckBox->setChecked(s.value(QStringLiteral("DisplayDecodeAttempts"), false).toBool());
    ui_->autoDriftAutoStopCheckBox->setChecked(s.value(QStringLiteral("StopAutoSyncOnDecode"), true).toBool());
    ui_->autoDriftStopSpinBox->setValue(s.value(QStringLiteral("StopAutoSyncAfter"), 1).toInt());
    LayoutState::restoreSplitterState(ui_->splitter, s.value(QStringLiteral("SplitState")).toByteArray(),
                                      widegraphLog(), QStringLiteral("WideGraph/SplitState"));
    // The filter values go through the setters, so the member, the widgets and the plotter are set
    // together.
    setFilterCenter(s.value(QStringLiteral("FilterCenter"), 1500).toInt());
    setFilterWidth(s.value(QStringLiteral("FilterWidth"), 2000).toInt());
    setFilterOpacityPercent(s.value(QStringLiteral("FilterOpacityPercent"), 50).toInt());
    setFilterEnabled(s.value(QStringLiteral("FilterEnabled"), true).toBool());
    s.endGroup();
}

void WideGraph::saveSettings()
{
    // Group and key names must match those in readSettings; a key changed on one side only would
    // fall back to its default at the next start.
    QSettings &s = *settings_;
    s.beginGroup(QStringLiteral("WideGraph"));
    s.setValue(QStringLiteral("geometry"), saveGeometry());
    s.setValue(QStringLiteral("PlotZero"), plot_->plotZero());
    s.setValue(QStringLiteral("PlotGain"), plot_->plotGain());
    s.setValue(QStringLiteral("Plot2dGain"), plot_->plot2dGain());
    s.setValue(QStringLiteral("Plot2dZero"), plot_->plot2dZero());
    s.setValue(QStringLiteral("SmoothYellow"), ui_->smoSpinBox->value());
    s.setValue(QStringLiteral("Percent2D"), plot_->percent2D());
    s.setValue(QStringLiteral("WaterfallAvg"), ui_->waterfallAvgSpinBox->value());
    s.setValue(QStringLiteral("WaterfallSpectrum"), QVariant::fromValue(plot_->spectrumKind()));
    s.setValue(QStringLiteral("BinsPerPixel"), plot_->binsPerPixel());
    s.setValue(QStringLiteral("StartFreq"), plot_->startFreq());
    s.setValue(QStringLiteral("WaterfallPalette"), paletteName_);
    s.setValue(QStringLiteral("UserPalette"), QVariant::fromValue(userPalette_.colours()));
    s.setValue(QStringLiteral("Flatten"), plot_->flatten() ? 1 : 0);
    s.setValue(QStringLiteral("HideControls"), ui_->controls_widget->isHidden());
    s.setValue(QStringLiteral("CenterOffset"), ui_->centerSpinBox->value());
    s.setValue(QStringLiteral("FilterCenter"), filterCenter_);
    s.setValue(QStringLiteral("FilterWidth"), filterWidth_);
    s.setValue(QStringLiteral("FilterEnabled"), filterEnabled_);
    // No member holds the opacity percentage, so the spin box is its store.
    s.setValue(QStringLiteral("FilterOpacityPercent"), ui_->filterOpacitySpinBox->value());
    s.setValue(QStringLiteral("SplitState"), ui_->splitter->saveState());
    s.setValue(QStringLiteral("WaterfallFPS"), ui_->fpsSpinBox->value());
    s.setValue(QStringLiteral("DisplayDecodeAttempts"), ui_->decodeAttemptCheckBox->isChecked());
    s.setValue(QStringLiteral("StopAutoSyncOnDecode"), ui_->autoDriftAutoStopCheckBox->isChecked());
    s.setValue(QStringLiteral("StopAutoSyncAfter"), ui_->autoDriftStopSpinBox->value());
    s.endGroup();
}

// ---- palettes ------------------------------------------------------------------------------

void WideGraph::fillPaletteList()
{
    auto *box = ui_->paletteComboBox;
    // Called once from the constructor: entries are only appended, so a second call would list
    // each palette twice.
    auto const entries = paletteFolder_.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::DirsFirst | QDir::Name);
    for (auto const &entry : entries) {
        box->addItem(entry.completeBaseName());
        // The base name is what the settings store, and readPalette adds ".pal" to it again.
        // Setting the index in code does not emit activated, so no palette is loaded from here.
        if (entry.completeBaseName() == paletteName_)
            box->setCurrentIndex(box->count() - 1);
    }
    box->addItem(WF::userDefinedPaletteName());
    if (paletteName_ == WF::userDefinedPaletteName())
        box->setCurrentIndex(box->count() - 1);
}

void WideGraph::readPalette()
{
    // Loading and interpolating finish before setColors is called, so if either throws, the
    // plotter keeps its present colours and the user gets a warning.
    try {
        if (paletteName_ == WF::userDefinedPaletteName())
            plot_->setColors(userPalette_.interpolate());
        else
            plot_->setColors(
                WF::Palette{paletteFolder_.absoluteFilePath(paletteName_ + QStringLiteral(".pal"))}.interpolate());
    } catch (std::exception const &e) {
        ZELMessageBox::warning_message(this, tr("Read Palette"), QString::fromLocal8Bit(e.what()));
    }
}

void WideGraph::on_paletteComboBox_activated(int index)
{
    paletteName_ = ui_->paletteComboBox->itemText(index);
    readPalette();
}

void WideGraph::on_adjust_palette_push_button_clicked(bool)
{
    try {
        // Edits the user palette whichever palette is showing, and an accepted edit switches to
        // it. The explicit readPalette is needed because setCurrentText does not emit activated.
        if (userPalette_.design()) {
            paletteName_ = WF::userDefinedPaletteName();
            ui_->paletteComboBox->setCurrentText(paletteName_);
            readPalette();
        }
    } catch (std::exception const &e) {
        ZELMessageBox::warning_message(this, tr("Read Palette"), QString::fromLocal8Bit(e.what()));
    }
}

// ---- spectra and drawing -------------------------------------------------------------------

void WideGraph::dataSink(std::array<float, kBins> const &s, float binWidth)
{
    // Held for the whole call, so drawTick finds a row together with its matching flags, and row()
    // cannot copy a half-filled one.
    QMutexLocker lock{&rowLock_};
    // The first spectrum of an average overwrites the old sum, which is why resetting the count
    // alone is enough to start afresh.
    if (spectraSummed_ == 0)
        spectrumSum_ = s;
    else
        for (int i = 0; i < kBins; ++i)
            spectrumSum_[std::size_t(i)] += s[std::size_t(i)];
    // Flags collect until drawTick clears them: Block after each spectrum, Row only once an
    // average is complete.
    pendingFlags_ |= WF::Sink::Block;
    ++spectraSummed_;
    // The average can be lowered while a sum is running. Going from 5 to 2 with three spectra
    // summed ends the row at the fourth, and dividing by n, here 4, keeps the mean right.
    if (spectraSummed_ >= waterfallAvg_) {
        int const b = std::max(1, plot_->binsPerPixel());
        int const n = spectraSummed_;
        float const df = binWidth;
        // Number of pixels that cover 5000 Hz. With bins of 0.732 Hz, b = 4 gives 1706, while b =
        // 2 gives 3413, which is cut to the 2048 entries of the row. A bin width of zero gives no
        // pixels, and the bound is applied before the cast because converting an out-of-range
        // float to int is undefined.
        float const quotient = 5000.0f / (float(b) * df);
        int const pixels =
            std::isfinite(quotient) && quotient > 0 ? std::min(2048, int(std::min(quotient, 2048.0f))) : 0;
        // The added half rounds to the nearest bin: 500 Hz at 0.732 Hz per bin is 682.67, so i0 is
        // 683. The value is clamped before the cast for the same reason as above.
        float const start = float(plot_->startFreq()) / df + 0.5f;
        int const i0 = std::isfinite(start) ? int(std::clamp(start, -1.0e7f, 1.0e7f)) : 0;
        for (int j = 0; j < pixels; ++j) {
            int const first = i0 + j * b;
            // Pixels whose bins lie outside the spectrum show nothing.
            if (first < 0 || first + b > kBins) {
                row_[std::size_t(j)] = std::numeric_limits<float>::quiet_NaN();
                continue;
            }
            // p sums the mean power of b neighbouring bins and is scaled by b once more before the
            // conversion to decibels. Two bins of mean power 1 give p = 2 and a value of 10
            // log10(4), about 6.02.
            float p = 0;
            for (int k = 0; k < b; ++k)
                p += spectrumSum_[std::size_t(first + k)] / float(n);
            row_[std::size_t(j)] = 10.0f * std::log10(float(b) * p);
        }
        spectraSummed_ = 0;
        pendingFlags_ |= WF::Sink::Row;
    }
}

std::array<float, 2048> WideGraph::row() const
{
    // The caller gets a copy made under the lock and needs no locking of its own.
    QMutexLocker lock{&rowLock_};
    return row_;
}

void WideGraph::drawTick()
{
    int const f = ui_->fpsSpinBox->value();
    qreal const r = devicePixelRatioF();
    int const a = waterfallAvg_;
    // Measures the time spent in this pass, which drawInterval subtracts to keep the rate steady.
    QElapsedTimer elapsed;
    elapsed.start();
    if (!paused_) {
        QMutexLocker lock{&rowLock_};
        QDateTime const now = DriftingDateTime::currentDateTimeUtc();
        // Seconds since the current period began, counted from midnight UTC; the lower limit of 1
        // avoids a division by zero.
        int const s = (now.time().msecsSinceStartOfDay() / 1000) % std::max(1, period_);
        // A drop in this number marks a new period: with 15 seconds, going from 14 to 0 draws the
        // time line. Comparing with the previous value also catches a late tick that misses second
        // 0.
        if (s < lastSecondInPeriod_)
            plot_->drawLine(now.toString(QString::fromLatin1(timeFormat_)) + bandSuffix_);
        lastSecondInPeriod_ = s;
        auto const copy = row_;
        plot_->drawData(copy, pendingFlags_);
        // Cleared once drawn, so a tick without new spectra passes no flags.
        pendingFlags_ = {};
    }
    // Rearmed while paused as well, so resuming needs nothing but the flag.
    drawTimer_.start(int(drawInterval(a, r, f, elapsed.elapsed())));
}

qint64 WideGraph::drawInterval(int average, qreal devicePixelRatio, int fps, qint64 elapsedMs)
{
    // Average 1, ratio 1 and 4 frames per second give 250 ms, and 12 ms spent drawing leaves 238.
    // The clamp rules out a zero rate, and a pass that took longer than its interval is followed
    // by the next at once.
    qint64 const interval = qint64(average * (1000.0 / (devicePixelRatio * std::clamp(fps, 1, 100)))) - elapsedMs;
    return std::max<qint64>(0, interval);
}

void WideGraph::drawDecodeLine(QColor const &colour, int from, int to) { plot_->drawDecodeLine(colour, from, to); }

void WideGraph::drawHorizontalLine(QColor const &colour, int x, int width)
{
    plot_->drawHorizontalLine(colour, x, width);
}

void WideGraph::setTransmitting(bool on)
{
    // Draws the red line only on the change from receiving to transmitting, so repeated calls with
    // true add nothing.
    if (on && !transmitting_)
        plot_->drawHorizontalLine(Qt::red, 0, 0);
    transmitting_ = on;
}

// Stops the drawing only. dataSink goes on filling row_ and collecting flags, so the newest row is
// drawn on resuming.
void WideGraph::setPaused(bool paused) { paused_ = paused; }

// ---- offset, display and period ------------------------------------------------------------

int WideGraph::freq() const { return plot_->freq(); }

int WideGraph::centerFreq() const { return ui_->centerSpinBox->value(); }

int WideGraph::nStartFreq() const { return plot_->startFreq(); }

void WideGraph::showSpan(int lowHz, int highHz)
{
    // Kept after it is applied, so the same span can be fitted again when the plot is resized.
    heldSpan_ = {lowHz, highHz};
    applyHeldSpan();
}

void WideGraph::applyHeldSpan()
{
    int const width = plot_->width();
    // Before the plot has a width there is nothing to fit; the span stays held and the resize
    // filter applies it later. An empty or reversed span is ignored.
    if (!heldSpan_ || width <= 0 || heldSpan_->second <= heldSpan_->first)
        return;
    // The start moves by the spin box's own steps; the bins per pixel are the fewest that reach
    // the upper edge from there.
    applyingSpan_ = true;
    // setValue runs the valueChanged slots at once, and applyingSpan_ stops them from dropping
    // heldSpan_, which is still needed below.
    ui_->fStartSpinBox->setValue(heldSpan_->first);
    // Read back because the box may have adjusted the value to its range.
    int const start = ui_->fStartSpinBox->value();
    double const hzPerBin = CPlotter::kBinWidth;
    // For 500 to 2500 Hz on 1000 pixels at, say, 0.75 Hz per bin, 2000 / 750 is 2.67, which rounds
    // up to 3. Rounding down would cut off the upper edge.
    int const bins = int(std::ceil((heldSpan_->second - start) / (width * hzPerBin)));
    ui_->bppSpinBox->setValue(std::max(1, bins));
    applyingSpan_ = false;
}

bool WideGraph::eventFilter(QObject *watched, QEvent *event)
{
    // The plot already has its new width when the resize event is delivered, and the event still
    // goes on to the plot.
    if (watched == plot_ && event->type() == QEvent::Resize)
        applyHeldSpan();
    return QWidget::eventFilter(watched, event);
}

void WideGraph::setFreq(int value)
{
    emit setXIT(value);
    plot_->setFreq(value);
    // Comes after the plotter has the value, so on_offsetSpinBox_valueChanged finds the two equal
    // and returns without a second setXIT or a changeFreq.
    ui_->offsetSpinBox->setValue(value);
}

void WideGraph::on_offsetSpinBox_valueChanged(int value)
{
    // Ends the round trip started by setFreq. When the box itself is the source the values differ,
    // and changeFreq then reports the new offset.
    if (value == plot_->freq())
        return;
    emit setXIT(value);
    plot_->setFreq(value);
    ui_->offsetSpinBox->setValue(value);
    emit changeFreq(value);
}

// Sends the distance from the centre setting: an offset of 1800 with a centre of 1500 gives 300.
void WideGraph::on_qsyPushButton_clicked() { emit qsy(plot_->freq() - ui_->centerSpinBox->value()); }

void WideGraph::on_waterfallAvgSpinBox_valueChanged(int value)
{
    waterfallAvg_ = value;
    plot_->setWaterfallAvg(value);
}

void WideGraph::on_bppSpinBox_valueChanged(int value)
{
    if (!applyingSpan_)
        heldSpan_.reset(); // the operator's own scale from now on
    plot_->setBinsPerPixel(value);
}

void WideGraph::on_spec2dComboBox_currentIndexChanged(int index)
{
    // Switched off first, so that smoothing can be set only while the LinearAvg trace is chosen.
    ui_->smoSpinBox->setEnabled(false);
    switch (index) {
    case 0:
        plot_->setSpectrumKind(WF::Spectrum::Current);
        break;
    case 1:
        plot_->setSpectrumKind(WF::Spectrum::Cumulative);
        break;
    case 2:
        plot_->setSpectrumKind(WF::Spectrum::LinearAvg);
        ui_->smoSpinBox->setEnabled(true);
        break;
    default:
        break;
    }
}

void WideGraph::on_fStartSpinBox_valueChanged(int value)
{
    // As with the bins per pixel, a change that does not come from applyHeldSpan ends the held
    // span.
    if (!applyingSpan_)
        heldSpan_.reset();
    plot_->setStartFreq(value);
}
void WideGraph::on_cbFlatten_toggled(bool on) { plot_->setFlatten(on); }
void WideGraph::on_gainSlider_valueChanged(int value) { plot_->setPlotGain(value); }
void WideGraph::on_zeroSlider_valueChanged(int value) { plot_->setPlotZero(value); }
void WideGraph::on_gain2dSlider_valueChanged(int value) { plot_->setPlot2dGain(value); }
void WideGraph::on_zero2dSlider_valueChanged(int value) { plot_->setPlot2dZero(value); }
void WideGraph::on_smoSpinBox_valueChanged(int value) { smoothing_ = value; }
void WideGraph::on_sbPercent2dPlot_valueChanged(int value) { plot_->setPercent2D(value); }

void WideGraph::setDialFreq(float mhz) { plot_->setDialFreq(mhz); }

void WideGraph::setPeriod(int seconds)
{
    period_ = seconds;
    // Periods shorter than a minute need seconds in the label to tell neighbouring time lines
    // apart.
    timeFormat_ = seconds < 60 ? TIME_FORMAT_SECS : TIME_FORMAT_MINS;
}

void WideGraph::setSubMode(int submode) { plot_->setSubMode(submode); }

void WideGraph::setBand(QString const &band) { bandSuffix_ = QStringLiteral("    ") + band; }

bool WideGraph::shouldDisplayDecodeAttempts() const { return ui_->decodeAttemptCheckBox->isChecked(); }

// ---- filter --------------------------------------------------------------------------------

int WideGraph::filterMinimum() const { return std::clamp(filterCenter_ - filterWidth_ / 2, 0, 5000); }

// Both edges use the integer half of the width, so 25 around 1500 runs from 1488 to 1512. A filter
// reaching past 0 or 5000 is cut there: 500 around 100 runs from 0 to 350.
int WideGraph::filterMaximum() const { return std::clamp(filterCenter_ + filterWidth_ / 2, 0, 5000); }

void WideGraph::setFilterCenter(int centre)
{
    filterCenter_ = centre;
    {
        // Without the blockers, setting either widget would call back into this method through the
        // valueChanged slots.
        QSignalBlocker a{ui_->filterCenterSpinBox}, b{ui_->filterCenterDial};
        ui_->filterCenterSpinBox->setValue(centre);
        ui_->filterCenterDial->setValue(centre);
    }
    plot_->setFilter(filterCenter_, filterWidth_);
}

void WideGraph::setFilterWidth(int width)
{
    filterWidth_ = width;
    {
        QSignalBlocker a{ui_->filterWidthSpinBox}, b{ui_->filterWidthDial};
        ui_->filterWidthSpinBox->setValue(width);
        ui_->filterWidthDial->setValue(width);
    }
    plot_->setFilter(filterCenter_, filterWidth_);
}

void WideGraph::setFilterOpacityPercent(int percent)
{
    {
        // Blocked because this box's valueChanged slot calls this method.
        QSignalBlocker block{ui_->filterOpacitySpinBox};
        ui_->filterOpacitySpinBox->setValue(percent);
    }
    // The fraction is dropped: 50 percent becomes 127 and 100 percent becomes 255.
    plot_->setFilterOpacity(int(percent / 100.0 * 255));
}

void WideGraph::setFilterEnabled(bool enabled)
{
    filterEnabled_ = enabled;
    // The opacity box is not in this list and stays usable while the filter is off.
    for (QWidget *w : {static_cast<QWidget *>(ui_->filterCenterSyncButton),
                       static_cast<QWidget *>(ui_->filterCenterSpinBox), static_cast<QWidget *>(ui_->filterCenterDial),
                       static_cast<QWidget *>(ui_->filterWidthSpinBox), static_cast<QWidget *>(ui_->filterWidthDial)})
        w->setEnabled(enabled);
    {
        QSignalBlocker block{ui_->filterCheckBox};
        ui_->filterCheckBox->setChecked(enabled);
    }
    plot_->setFilterEnabled(enabled);
}

void WideGraph::setFilterMinimumBandwidth(int bandwidth)
{
    filterMinimumWidth_ = bandwidth;
    {
        // Raising a minimum can push a widget's value up, and the blockers keep that from arriving
        // as a user change; setFilterWidth below settles the value.
        QSignalBlocker a{ui_->filterWidthSpinBox}, b{ui_->filterWidthDial};
        ui_->filterWidthSpinBox->setMinimum(bandwidth);
        ui_->filterWidthDial->setMinimum(bandwidth);
    }
    // Widens a filter that is now too narrow, for example 25 to 50, and keeps one that is wide
    // enough. Lowering the minimum later does not narrow it again.
    setFilterWidth(std::max(bandwidth, filterWidth_));
}

void WideGraph::on_filterCenterSpinBox_valueChanged(int value)
{
    // While the box has the focus, a value being typed passes through 1, 15 and 150 on its way to
    // 1500, so it is applied only when editing finishes. Changes from the dial or the context menu
    // are applied at once.
    if (!ui_->filterCenterSpinBox->hasFocus())
        setFilterCenter(value);
}

void WideGraph::on_filterCenterSpinBox_editingFinished() { setFilterCenter(ui_->filterCenterSpinBox->value()); }

void WideGraph::on_filterWidthSpinBox_valueChanged(int value)
{
    if (!ui_->filterWidthSpinBox->hasFocus())
        setFilterWidth(value);
}

void WideGraph::on_filterWidthSpinBox_editingFinished() { setFilterWidth(ui_->filterWidthSpinBox->value()); }

void WideGraph::on_filterCenterSyncButton_clicked() { setFilterCenter(ui_->offsetSpinBox->value()); }

void WideGraph::on_filterCheckBox_toggled(bool on) { setFilterEnabled(on); }

void WideGraph::on_filterOpacitySpinBox_valueChanged(int value) { setFilterOpacityPercent(value); }

void WideGraph::showContextMenu(QPoint const &p)
{
    int const f = int(plot_->freqFromX(p.x()));
    // popup returns before a choice is made, so the menu lives on the heap and deletes itself on
    // closing. The actions capture the frequency by value for the same reason.
    auto *menu = new QMenu{this};
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(tr("Set &Offset to %1 Hz").arg(f)), &QAction::triggered, this,
            [this, f] { ui_->offsetSpinBox->setValue(f); });
    menu->addSeparator();
    if (filterEnabled_)
        connect(menu->addAction(tr("&Disable Filter")), &QAction::triggered, this,
                [this] { ui_->filterCheckBox->setChecked(false); });
    connect(menu->addAction(tr("Set Filter &Center to %1 Hz").arg(f)), &QAction::triggered, this, [this, f] {
        // Choosing a centre or a width also turns the filter on. Both go through the widgets,
        // whose slots pass the change on.
        ui_->filterCenterSpinBox->setValue(f);
        ui_->filterCheckBox->setChecked(true);
    });
    auto *widths = menu->addMenu(tr("Set Filter &Width to..."));
    for (int width : kFilterWidths) {
        // Widths below the minimum are left out, since the spin box would not accept them.
        if (width < filterMinimumWidth_)
            continue;
        connect(widths->addAction(tr("%1 Hz").arg(width)), &QAction::triggered, this, [this, width] {
            ui_->filterWidthSpinBox->setValue(width);
            ui_->filterCheckBox->setChecked(true);
        });
    }
    menu->popup(plot_->mapToGlobal(p));
}

// ---- controls pane and keys ----------------------------------------------------------------

void WideGraph::setControlsVisible(bool visible, bool showControlTab)
{
    // Besides saving work, this keeps a second hide from storing the sizes of an already hidden
    // pane.
    if (controlsVisible() == visible)
        return;
    if (visible) {
        if (splitterSizes_.isEmpty()) {
            int const w = ui_->splitter->width();
            // Only the ratio counts, because the splitter scales the sizes to its own width: 1000
            // and 250 in a width of 1000 become roughly 800 and 200.
            splitterSizes_ = {w, w / 4};
        }
        ui_->splitter->setSizes(splitterSizes_);
        if (showControlTab)
            ui_->tabWidget->setCurrentWidget(ui_->controlTab);
    } else {
        // Must be read before the pane is hidden, because a hidden pane reports a size of 0.
        splitterSizes_ = ui_->splitter->sizes();
    }
    ui_->controls_widget->setVisible(visible);
}

// isHidden reflects the pane's own state. isVisible would also be false while the whole window is
// not shown, and saveSettings would then store the pane as hidden.
bool WideGraph::controlsVisible() const { return !ui_->controls_widget->isHidden(); }

void WideGraph::setTimeControlsVisible(bool visible)
{
    // Passing false keeps the control tab from being selected, as the timing tab is chosen next.
    // That happens on hiding as well.
    setControlsVisible(visible, false);
    ui_->tabWidget->setCurrentWidget(ui_->timingTab);
}

bool WideGraph::timeControlsVisible() const
{
    return controlsVisible() && ui_->tabWidget->currentWidget() == ui_->timingTab;
}

void WideGraph::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F11:
        emit f11f12(11);
        break;
    case Qt::Key_F12:
        emit f11f12(12);
        break;
    default:
        // Other keys are left for the parent widget to handle.
        event->ignore();
        break;
    }
}

void WideGraph::closeEvent(QCloseEvent *event)
{
    saveSettings();
    QWidget::closeEvent(event);
}

// ---- clock drift ---------------------------------------------------------------------------

void WideGraph::onDriftChanged(qint64 drift_ms)
{
    qint64 const system = DriftingDateTime::systemMSecsSinceEpoch();
    qCDebug(widegraphLog) << "Incoming new drift milliseconds:" << drift_ms
                          << ", computer clock time:" << QDateTime::fromMSecsSinceEpoch(system, Qt::UTC)
                          << ", drifted time:"
                          << QDateTime::fromMSecsSinceEpoch(system + DriftingDateTimeSingleton::getSingleton()->drift(),
                                                            Qt::UTC);
    // The drift arrives as 64 bits and is limited to what the int spin box can take.
    if (ui_->driftSpinBox->value() != drift_ms)
        ui_->driftSpinBox->setValue(int(std::clamp<qint64>(drift_ms, INT_MIN, INT_MAX)));
}

void WideGraph::on_driftSpinBox_valueChanged(int value)
{
    // A value that came from the clock already equals its drift, so showing it does not request it
    // again.
    if (value != DriftingDateTimeSingleton::getSingleton()->drift())
        emit want_new_drift(value);
}

int WideGraph::systemSecond() const
{
    // Uses the computer's undrifted clock, because the buttons below request a complete new drift
    // and not a change to the present one.
    return QDateTime::fromMSecsSinceEpoch(DriftingDateTime::systemMSecsSinceEpoch(), Qt::UTC).time().second();
}

void WideGraph::on_driftSyncMinuteButton_clicked()
{
    int const s = systemSecond();
    // Moves the drifted clock to the nearest full minute: second 20 gives -20000 ms and second 45
    // gives 15000 ms.
    emit want_new_drift(s < 30 ? -s * 1000 : (60 - s) * 1000);
}

void WideGraph::on_driftSyncButton_clicked()
{
    int const s = systemSecond();
    int const P = std::max(1, period_);
    // Moves the drifted clock to the start of the next period. With 15 seconds, second 20 gives
    // 10000 ms; exactly on a boundary the result is a whole period, 15000 ms.
    emit want_new_drift(qint64(P - (s % P)) * 1000);
}

void WideGraph::on_driftSyncEndButton_clicked()
{
    int const s = systemSecond();
    int const P = std::max(1, period_);
    // Aims two seconds before the next period starts: second 20 with a period of 15 gives 8000 ms.
    emit want_new_drift(qint64(P - (s % P) - 2) * 1000);
}

void WideGraph::on_driftSyncResetButton_clicked() { emit want_new_drift(0); }

void WideGraph::on_autoDriftButton_toggled(bool checked)
{
    QString label = ui_->autoDriftButton->text();
    int const paren = label.indexOf(QLatin1Char('('));
    // Anything from an opening bracket on is cut from the label before Start and Stop are swapped.
    if (paren >= 0)
        label = label.left(paren);
    label = label.trimmed();
    if (checked) {
        driftDecodesLeft_ = ui_->autoDriftStopSpinBox->value();
        label.replace(QStringLiteral("Start"), QStringLiteral("Stop"));
    } else {
        driftDecodesLeft_ = 0;
        label.replace(QStringLiteral("Stop"), QStringLiteral("Start"));
    }
    ui_->autoDriftButton->setText(label);
    // Locked while running, so the number shown remains the one the countdown started from.
    ui_->autoDriftStopSpinBox->setEnabled(!checked);
}

void WideGraph::notifyDriftedSignalsDecoded(int n)
{
    // One batch may exceed what is left, for example 1 minus 3 gives -2, hence the test for zero
    // or less. Unchecking the button runs its toggled slot, which resets the count and the label.
    driftDecodesLeft_ -= n;
    if (ui_->autoDriftAutoStopCheckBox->isChecked() && driftDecodesLeft_ <= 0)
        ui_->autoDriftButton->setChecked(false);
}

bool WideGraph::isAutoSyncEnabled() const
{
    // The count matters only while the auto-stop box is ticked. Ticking it after the count is used
    // up ends the sync immediately.
    return ui_->autoDriftButton->isChecked() && (!ui_->autoDriftAutoStopCheckBox->isChecked() || driftDecodesLeft_ > 0);
}

bool WideGraph::shouldAutoSyncSubmode(int submode) const
{
    // Submodes other than 0 and 4 take no part, even while the sync is running.
    return (submode == 0 || submode == 4) && isAutoSyncEnabled();
}
