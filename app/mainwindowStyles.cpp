// The status bar, the offset slider in the top bar, and the normal and high-contrast looks of the
// top bar.
#include "MultiSettings.h"
#include "Styles.h"
#include "UI_Constructor.h"
#include "ui_mainwindow.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStatusBar>

namespace {
// clang-format off
QString const N1 = QStringLiteral("QFrame#frame { background-color: #DDEEFF; }QLabel#currentFreq { color: #39FF14; background-color: black; border-radius:4px; padding:0px 8px;  font-family: Consolas, 'Courier New', monospace; font-size: 20pt; font-weight: bold; min-width: 200px; min-height: 40px;}");
QString const N2 = QStringLiteral("QPushButton {    background-color: #000000;    color: #39FF14;    font-size: 12pt;    border:0px solid;    border-radius:2px;}QPushButton:pressed {    background-color: #222;}");
QString const N3 = QStringLiteral("QLabel {    border-radius:4px;    font-size: 14pt;    line-height:14pt;    font-family: Consolas, 'Courier New', monospace;    font-weight: bold;    background-color: black;    color : #39FF14;}");
// Unlike the other light grey button looks, this one sets no text colour, so the text keeps the
// colour it gets from elsewhere.
QString const N4 = QStringLiteral("QPushButton {    background-color:lightgray;    padding:0.25em 0.25em; font-weight:normal;    border-style:solid;    border-width:0px;    border-radius:4px;}QPushButton:checked {    background-color:#6699ff;}");
// Differs from N7 only in the colour of the checked state, green here and blue there.
QString const N5 = QStringLiteral("QPushButton {    background-color:lightgray;    color:black;    padding:0.25em 0.25em; font-weight:normal;    border-style:solid;    border-width:0px;    border-radius:4px;}QPushButton:checked {    background-color:#22FF22;    color:black;}");
// The transmitting rule must stay last. A checked button that is also transmitting matches both
// rules with equal weight, and the later one wins, so red replaces green.
QString const N6 = QStringLiteral("QPushButton {    background-color:lightgray;    color:black;    padding:0.25em 0.25em; font-weight:normal;    border-style:solid;    border-width:0px;    border-radius:4px;}QPushButton:checked {    background-color:#22FF22;    color:black;}QPushButton[transmitting=\"true\"] {    background-color:#FF2222;    color:black;}");
QString const N7 = QStringLiteral("QPushButton {    background-color:lightgray;    color:black;    padding:0.25em 0.25em; font-weight:normal;    border-style:solid;    border-width:0px;    border-radius:4px;}QPushButton:checked {    background-color:#6699ff;    color:black;}");
// Checked and unchecked look the same, so a click on the mode button does not change its colour.
QString const N8 = QStringLiteral("QPushButton {    padding:0.25em 0.25em; font-weight:bold;    border-style:solid;    border-width:0px;    border-radius:4px;    background-color:#6699ff;    color:black;}QPushButton:checked {    background-color:#6699ff;    color:black;}");
QString const callsignNormal = QStringLiteral("QLabel {    font-size: 12pt;    line-height:12pt;    color : black;}");
// clang-format on

QString statusStyle() { return makeStyle(QStringLiteral("#6699ff"), QStringLiteral("#000000")); }

// The width is only a minimum, so a longer text can still widen the label. The height of 18
// matches the progress bar in the same row.
void place(QLabel &label, int width, QString const &style)
{
    label.setAlignment(Qt::AlignCenter);
    label.setMinimumSize(width, 18);
    label.setStyleSheet(style);
}
} // namespace

// Only 0, 1, 2, 4 and 8 have a name of their own; any other value, 3 for example, gives the plain
// "ZEL".
QString UI_Constructor::submodeStatusName() const
{
    switch (m_nSubMode) {
    case 0:
        return QStringLiteral("ZEL Normal");
    case 1:
        return QStringLiteral("ZEL Fast");
    case 2:
        return QStringLiteral("ZEL 40 wpm");
    case 4:
        return QStringLiteral("ZEL Slow");
    case 8:
        return QStringLiteral("ZEL 60 wpm");
    default:
        return QStringLiteral("ZEL");
    }
}

// Reads the state from the menu action and keeps no copy, so it has to be called again after each
// change of that action.
void UI_Constructor::updateAutoReplyLabel()
{
    m_autoReplyLabel.setText(tr("Auto Reply: %1").arg(ui->actionModeAutoreply->isChecked() ? tr("On") : tr("Off")));
}

void UI_Constructor::updateDialFrequencyLabel()
{
    // Shows the sum of dial and offset: a dial of 14078000 with an offset of 1500 is shown as
    // 14079500, formatted in MHz for the default locale.
    m_dialFrequencyLabel.setText(
        tr("Freq: %1").arg(Radio::pretty_frequency_MHz_string(dialFrequency() + m_freq, QLocale{})));
}

// The labels and the progress bar are members of the window. Adding them makes them children of
// the bar, but they must not be deleted through it; as members they are destroyed before the base
// class deletes its remaining children.
void UI_Constructor::createStatusBar()
{
    auto *bar = statusBar();
    place(m_txStatusLabel, 150, txStatusLabelStyle(Initial));
    bar->addWidget(&m_txStatusLabel);
    place(m_configurationLabel, 110, statusStyle());
    bar->addWidget(&m_configurationLabel);
    // Called directly with the name in force now, so that the label does not have to wait for the
    // next change of configuration.
    onConfigurationNameChanged(m_multiSettings->configuration_name());
    place(m_lastTxLabel, 150, statusStyle());
    bar->addWidget(&m_lastTxLabel);
    place(m_modeLabel, 80, statusStyle());
    m_modeLabel.setText(submodeStatusName());
    bar->addWidget(&m_modeLabel);
    place(m_dialFrequencyLabel, 110, statusStyle());
    updateDialFrequencyLabel();
    bar->addWidget(&m_dialFrequencyLabel);
    place(m_autoReplyLabel, 110, statusStyle());
    updateAutoReplyLabel();
    bar->addWidget(&m_autoReplyLabel);
    m_periodProgressBar.setMinimumSize(100, 18);
    m_periodProgressBar.setStyleSheet(periodProgressStyle());
    // Shows value and maximum as plain numbers, for example 5/15, instead of a percentage.
    m_periodProgressBar.setFormat(QStringLiteral("%v/%m"));
    // Permanent widgets sit at the right end and stay visible while a temporary message is shown.
    bar->addPermanentWidget(&m_periodProgressBar);
    place(m_textStatsLabel, 120, statusStyle());
    bar->addPermanentWidget(&m_textStatsLabel);
}

// Only empties the label of the last transmission; the widgets themselves are set up by
// createStatusBar().
void UI_Constructor::setup_status_bar() { m_lastTxLabel.clear(); }

// The message stays for 5000 ms and hides the labels added with addWidget() during that time.
void UI_Constructor::showStatusMessage(QString const &message) { statusBar()->showMessage(message, 5000); }

// Puts the slider in the exact place of the form's offset label. The label is only hidden, not
// deleted, so the pointer in ui stays valid.
void UI_Constructor::placeOffsetSlider()
{
    m_offsetSlider = new Styles::OffsetSliderWidget;
    // The cast gives null if the parent's layout is not a box layout; the slider then gets its
    // parent from the fallback below.
    if (auto *box = qobject_cast<QBoxLayout *>(ui->labDialFreqOffset->parentWidget()->layout())) {
        int const index = box->indexOf(ui->labDialFreqOffset);
        // The index is -1 if the label is not directly in this layout, for example in a nested
        // one.
        if (index >= 0) {
            // Removing a widget from a layout neither hides nor deletes it, so without the hide()
            // it would remain visible at its old position.
            box->removeWidget(ui->labDialFreqOffset);
            ui->labDialFreqOffset->hide();
            box->insertWidget(index, m_offsetSlider, 0);
        }
    }
    // Reached when neither branch above has inserted the slider; it then has an owner but no place
    // in a layout.
    if (!m_offsetSlider->parent())
        m_offsetSlider->setParent(ui->frame); // never left without an owner
    m_offsetSlider->onOffsetChanged = [this](int value) { changeFreq(value); };
    m_offsetSlider->setHighContrast(m_config->high_contrast());
}

// Can be called again at every change of contrast, since each call replaces the whole style sheet
// of a widget. The order matters: styles first, then the button widths, then the window width that
// follows from them.
void UI_Constructor::applyTopBarStyle()
{
    bool const high = m_config->high_contrast();
    ui->frame->setStyleSheet(high ? HighContrast::logFrameStyle() : N1);
    ui->logWidget->setStyleSheet(high ? QStringLiteral("QFrame#logWidget { background-color: #000000; }")
                                      : QStringLiteral("QFrame#logWidget { background-color: #DDEEFF; }"));
    ui->dialFreqUpButton->setStyleSheet(high ? HighContrast::dialFreqUpDownButtonStyle(true) : N2);
    ui->dialFreqDownButton->setStyleSheet(high ? HighContrast::dialFreqUpDownButtonStyle(false) : N2);
    ui->labCallsign->setStyleSheet(high ? HighContrast::bigLabelStyle() : callsignNormal);
    ui->labUTC->setStyleSheet(high ? HighContrast::bigLabelStyle() : N3);
    ui->buttonGrid->setStyleSheet(high ? HighContrast::buttonStyle(QStringLiteral("#6699ff"), false) : N4);
    ui->monitorButton->setStyleSheet(high ? HighContrast::buttonStyle(QStringLiteral("#22FF22"), false) : N5);
    // The only button that passes true here; its normal look is N6, the one with the transmitting
    // rule.
    ui->monitorTxButton->setStyleSheet(high ? HighContrast::buttonStyle(QStringLiteral("#22FF22"), true) : N6);
    ui->spotButton->setStyleSheet(high ? HighContrast::buttonStyle(QStringLiteral("#6699ff"), false) : N7);
    ui->logQSOButton->setStyleSheet(high ? HighContrast::buttonStyle(QStringLiteral("#6699ff"), false) : N7);
    ui->tuneButton->setStyleSheet(high ? HighContrast::buttonStyle(QStringLiteral("#6699ff"), false) : N7);
    ui->modeButton->setStyleSheet(high ? HighContrast::buttonStyle(QString{}, false) : N8);
    if (!high) {
        for (QPushButton *button : {ui->monitorButton, ui->monitorTxButton, ui->tuneButton, ui->spotButton})
            resetPushButtonToggleText(button);
    }
    // Needs the new style sheets in place, because font and padding enter into the size hints it
    // measures.
    fitTopBarButtons();
    // The slider exists only after placeOffsetSlider(), so a call before that skips it.
    if (m_offsetSlider)
        m_offsetSlider->setHighContrast(high);
    // The high-contrast top bar needs more room than the form's width: widen the window rather
    // than clip the clock and the mode buttons.
    if (high && centralWidget()) {
        // Measured after the buttons have their new minimum widths, which count towards it. A
        // window 1000 wide that needs 1180 grows to 1180; a wider one is left alone, and going
        // back to the normal look does not shrink it.
        int const needed = centralWidget()->minimumSizeHint().width();
        if (width() < needed)
            resize(needed, height());
    }
}

void UI_Constructor::fitTopBarButtons()
{
    bool const high = m_config->high_contrast();
    struct Fit
    {
        QPushButton *button;
        int floor;
    };
    // Each number is the least width for its button in high contrast. With a floor of 73, a hint
    // of 60 gives 73 and a hint of 90 gives 90.
    for (auto const &[button, floor] :
         {Fit{ui->monitorButton, 73}, Fit{ui->spotButton, 73}, Fit{ui->monitorTxButton, 71}, Fit{ui->logQSOButton, 71},
          Fit{ui->modeButton, 268}, Fit{ui->tuneButton, 268}}) {
        // Clears the minimum left by an earlier call, so that the normal look returns to the
        // widths of the layout.
        button->setMinimumWidth(0);
        if (high)
            button->setMinimumWidth(std::max(button->sizeHint().width(), floor));
    }
}
