// The compose box's display: the send button's state, the frame preview and the typing
// statistics, and the transmit display.
#include "BuildMessageFramesThread.h"
#include "Configuration.h"
#include "LEXPAK_checker.h"
#include "MessageLength.h"
#include "TransmitTextEdit.h"
#include "UI_Constructor.h"
#include "qt_helpers.h"
#include "ui_mainwindow.h"

void UI_Constructor::currentTextChanged()
{
    QString const text = ui->extFreeTextMsgEdit->toPlainText();
    m_textDirty = text != m_lastComposeText;
    m_lastComposeText = text;
    updateButtonDisplay();
    updateTextDisplay();
}

void UI_Constructor::updateTextDisplay()
{
    bool const canSend = ui->monitorTxButton->isChecked() && !m_transmitting && m_txFrameCount <= 0 &&
                         !ui->extFreeTextMsgEdit->toPlainText().isEmpty();
    ui->startTxButton->setEnabled(canSend);

    if (m_textDirty) {
        // Restarted by every change: the frames are built once typing pauses.
        m_refreshTextTimer.stop();
        m_refreshTextTimer.setSingleShot(true);
        m_refreshTextTimer.start(100);
        m_textDirty = false;
    }
}

void UI_Constructor::refreshTextDisplay()
{
    qCDebug(mainwindow_zel) << "refreshing text display...";
    QString const text = ui->extFreeTextMsgEdit->toPlainText();
    QString const selected = callsignSelected(false);
    QString const call = m_config->my_callsign();
    QString grid = m_config->my_grid();
    if (grid.length() > 4)
        grid = grid.left(4);
    bool const forceIdentify = !m_config->avoid_forced_identify();

    // Builds may finish out of order: only the latest request's result is shown, so that an older,
    // slower build cannot put back the timing and statistics of a text no longer in the box.
    int const sequence = ++m_previewSequence;
    auto *thread = new BuildMessageFramesThread(call, grid, selected, text, forceIdentify, false, m_nSubMode);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(
        thread, &BuildMessageFramesThread::resultReady, this,
        [this, text, sequence](QString const &frames, int count) {
            if (sequence != m_previewSequence)
                return;
            m_lastComposeText = text;
            m_composeFrameCount = count;
            m_textDirty = false;
            updateTextWordCheckerDisplay();
            updateTextStatsDisplay(frames, m_composeFrameCount);
            updateTxButtonDisplay();
        },
        Qt::QueuedConnection);
    m_previewThreads.removeAll(nullptr); // those that have ended and deleted themselves
    // The older builds are of a text no longer in the box: they stop at their next frame.
    for (QPointer<QThread> const &older : std::as_const(m_previewThreads))
        older->requestInterruption();
    m_previewThreads.append(thread);
    thread->start(QThread::InheritPriority);
}

void UI_Constructor::waitForFramePreviews()
{
    // Closing does not wait for a build to finish: each one is stopped, and ends at its next
    // frame.
    for (QPointer<QThread> const &thread : std::as_const(m_previewThreads))
        if (thread)
            thread->requestInterruption();
    for (QPointer<QThread> const &thread : std::as_const(m_previewThreads)) {
        if (thread) {
            thread->wait();
            delete thread.data(); // its pending self-deletion goes with it
        }
    }
    m_previewThreads.clear();
}

void UI_Constructor::updateTextStatsDisplay(QString text, int frames)
{
    if (frames <= 0) {
        m_textStatsLabel.hide();
        m_textStatsLabel.clear();
        return;
    }
    double const minutes = frames / (60.0 / m_TRperiod); // time on the air
    auto const words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
    double const wpm = words / minutes;
    double const cpm = text.size() / minutes;
    m_textStatsLabel.setText(QStringLiteral("%1wpm / %2cpm").arg(wpm, 0, 'f', 1).arg(cpm, 0, 'f', 1));
    m_textStatsLabel.show();
}

void UI_Constructor::updateTextWordCheckerDisplay()
{
    // The words of what the box formats: all of them, or of a text longer than can be sent, those
    // of the part that can be sent.
    if (m_config->spellcheck())
        LEXPAKChecker::checkRange(ui->extFreeTextMsgEdit, 0, composeFormattedEnd(ui->extFreeTextMsgEdit->document()));
}

void UI_Constructor::putBackComposeText(QString const &text)
{
    // A draft put back comes back whole, also one longer than can be sent (saved before the limit,
    // or edited by hand): the box shows what lies past the limit as too long, the status bar says
    // why and Send refuses it, so the operator can cut it down.
    auto *compose = ui->extFreeTextMsgEdit;
    compose->setPlainText(text);
    qsizetype const length = compose->toPlainText().size();
    if (!ZEL::messageLengthFits(length))
        showStatusMessage(ZEL::messageTooLongText(length));
}

void UI_Constructor::displayTransmit()
{
    // Every tick: re-polish only on a change.
    for (QWidget *button : {static_cast<QWidget *>(ui->startTxButton), static_cast<QWidget *>(ui->monitorTxButton)})
        if (button->property("transmitting") != QVariant(m_transmitting))
            update_dynamic_property(button, "transmitting", m_transmitting);
}
