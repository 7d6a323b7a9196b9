#pragma once
// The waterfall window: the plot with its controls pane (Control, Display and Timing tabs).
// It averages the spectra of the spectrum step into waterfall rows, draws on its own timer,
// keeps the audio offset, the passband filter, the display settings and the clock-drift
// controls, and stores them in the settings group "WideGraph".
#include "WFPalette.h"
#include "WFTypes.h"

#include <QDir>
#include <QList>
#include <QMutex>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <utility>

class QSettings;
class CPlotter;
class Ui_WideGraph;

namespace WF {
// Name of the user's own palette in the palette list and in the settings.
QString const &userDefinedPaletteName();
} // namespace WF

class WideGraph : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kBins = 6827;
    static constexpr char const *TIME_FORMAT_SECS = "hh:mm:ss";
    static constexpr char const *TIME_FORMAT_MINS = "hh:mm";

    explicit WideGraph(QSettings *settings, QWidget *parent = nullptr);
    ~WideGraph() override;

    // One power spectrum per audio block, from the spectrum step.
    void dataSink(std::array<float, kBins> const &s, float binWidth);
    void drawDecodeLine(QColor const &colour, int from, int to);
    void drawHorizontalLine(QColor const &colour, int x, int width);

    int freq() const;
    int centerFreq() const;
    void setFreq(int);
    int nStartFreq() const;
    // Sets the start and the bins per pixel so that the plot shows at least lowHz to highHz (the
    // start rounded to the start control's steps), and again whenever the plot's width changes,
    // until the operator sets the start or the bins per pixel.
    void showSpan(int lowHz, int highHz);
    // Whether the settings held a frequency scale (start or bins per pixel) when the window was
    // built.
    bool scaleStored() const { return scaleStored_; }
    int filterMinimum() const;
    int filterMaximum() const;
    bool filterEnabled() const { return filterEnabled_; }
    int filterCenter() const { return filterCenter_; }
    int filterWidth() const { return filterWidth_; }
    void setFilterCenter(int);
    void setFilterWidth(int);
    void setFilterOpacityPercent(int);
    void setFilterEnabled(bool);
    void setFilterMinimumBandwidth(int);
    void setPeriod(int seconds);
    void setSubMode(int);
    void setBand(QString const &band);
    int smoothYellow() const { return smoothing_; }
    bool shouldDisplayDecodeAttempts() const;
    bool isAutoSyncEnabled() const;
    bool shouldAutoSyncSubmode(int submode) const;
    void saveSettings();

    // Set by the main window while it transmits; a transmission start is marked on the waterfall.
    void setTransmitting(bool);
    bool isTransmitting() const { return transmitting_; }

    bool isPaused() const { return paused_; }
    QString timeFormat() const { return QString::fromLatin1(timeFormat_); }
    int waterfallAverage() const { return waterfallAvg_; }
    QString paletteName() const { return paletteName_; }
    WF::Palette const &userPalette() const { return userPalette_; }
    int driftDecodesLeft() const { return driftDecodesLeft_; }
    // Milliseconds to the next draw tick: avg * 1000 / (dpr * fps) less the time the tick took.
    static qint64 drawInterval(int average, qreal devicePixelRatio, int fps, qint64 elapsedMs);
    // The last complete waterfall row.
    std::array<float, 2048> row() const;

signals:
    void changeFreq(int);
    void f11f12(int);
    void setXIT(int);
    void qsy(int);
    void want_new_drift(qint64);

public slots:
    void setDialFreq(float);
    void setTimeControlsVisible(bool);
    bool timeControlsVisible() const;
    void setControlsVisible(bool visible, bool showControlTab = true);
    bool controlsVisible() const;
    void onDriftChanged(qint64 drift_ms);
    void setPaused(bool paused);
    void notifyDriftedSignalsDecoded(int);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *) override;
    void closeEvent(QCloseEvent *) override;

private slots:
    void on_qsyPushButton_clicked();
    void on_offsetSpinBox_valueChanged(int);
    void on_waterfallAvgSpinBox_valueChanged(int);
    void on_bppSpinBox_valueChanged(int);
    void on_spec2dComboBox_currentIndexChanged(int);
    void on_fStartSpinBox_valueChanged(int);
    void on_paletteComboBox_activated(int);
    void on_cbFlatten_toggled(bool);
    void on_adjust_palette_push_button_clicked(bool);
    void on_gainSlider_valueChanged(int);
    void on_zeroSlider_valueChanged(int);
    void on_gain2dSlider_valueChanged(int);
    void on_zero2dSlider_valueChanged(int);
    void on_smoSpinBox_valueChanged(int);
    void on_sbPercent2dPlot_valueChanged(int);
    void on_filterCenterSpinBox_valueChanged(int);
    void on_filterCenterSpinBox_editingFinished();
    void on_filterWidthSpinBox_valueChanged(int);
    void on_filterWidthSpinBox_editingFinished();
    void on_filterCenterSyncButton_clicked();
    void on_filterCheckBox_toggled(bool);
    void on_filterOpacitySpinBox_valueChanged(int);
    void on_autoDriftButton_toggled(bool checked);
    void on_driftSpinBox_valueChanged(int);
    void on_driftSyncButton_clicked();
    void on_driftSyncEndButton_clicked();
    void on_driftSyncMinuteButton_clicked();
    void on_driftSyncResetButton_clicked();
    void drawTick();
    void showContextMenu(QPoint const &p);

private:
    void readSettings();
    void fillPaletteList();
    void readPalette();
    int systemSecond() const;

    std::unique_ptr<Ui_WideGraph> ui_;
    CPlotter *plot_;
    QSettings *settings_;
    int waterfallAvg_ = 1;
    int spectraSummed_ = 0;
    std::array<float, kBins> spectrumSum_{};
    std::array<float, 2048> row_{};
    WF::Sinks pendingFlags_;
    mutable QMutex rowLock_;
    int filterCenter_ = 1500;
    int filterWidth_ = 120;
    int filterMinimumWidth_ = 120;
    bool filterEnabled_ = false;
    int smoothing_ = 1;
    int period_ = 15;
    char const *timeFormat_ = TIME_FORMAT_SECS;
    int lastSecondInPeriod_ = 0;
    QString bandSuffix_;
    bool paused_ = false;
    QTimer drawTimer_;
    QDir paletteFolder_;
    QString paletteName_;
    WF::Palette userPalette_;
    QList<int> splitterSizes_;
    int driftDecodesLeft_ = 0;
    bool transmitting_ = false;
    bool scaleStored_ = false;
    std::optional<std::pair<int, int>> heldSpan_;
    bool applyingSpan_ = false;
    void applyHeldSpan();
};
