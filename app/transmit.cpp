// The road of one outgoing message: the pre-send checks, frames built from the compose box (with
// typeahead), the frame queue, the per-tick transmit window with PTT and the hand-over of the
// tones to the modulator, the end of each frame and the release of PTT, tuning and the 30 m
// guard band.
#include "DecodedText.h"
#include "DriftingDateTime.h"
#include "MessageLength.h"
#include "Modulator.h"
#include "NoticeQueue.h"
#include "SignalMeter.h"
#include "TransmitDecisions.h"
#include "TransmitTextEdit.h"
#include "TxLoop.h"
#include "UI_Constructor.h"
#include "Varicode.h"
#include "WideGraph.h"
#include "ZELEncoder.h"
#include "ZELMessageBox.h"
#include "ZELSubmode.h"
#include "itone.h"
#include "qt_helpers.h"
#include "ui_mainwindow.h"

#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTextCursor>

#include <algorithm>
#include <cstring>
#include <exception>

namespace {
// The frame being encoded (28 characters and a zero) and its first 12 characters padded to 22.
char message[29];
char msgsent[23];
int msgibits = 0;

qint64 nowMs() { return DriftingDateTime::currentMSecsSinceEpoch(); }
} // namespace

// ---- Checks -------------------------------------------------------------------------------------

bool UI_Constructor::ensureCanTransmit() { return ui->monitorTxButton->isChecked(); }

bool UI_Constructor::ensureCallsignSet(bool alert)
{
    QString const call = m_config->my_callsign().trimmed();
    QString const grid = m_config->my_grid().trimmed();
    if (!call.isEmpty() && !grid.isEmpty())
        return true;
    if (!alert) {
        openSettings(0);
        return false;
    }
    // The settings open once the operator has read the box; other boxes of a start show meanwhile.
    notices().post(QMessageBox::Warning,
                   call.isEmpty() ? tr("Please enter your callsign in the settings.")
                                  : tr("Please enter your grid locator in the settings."),
                   {}, {}, [this] { openSettings(0); });
    return false;
}

bool UI_Constructor::ensureNotIdle()
{
    int const limit = m_config->watchdog();
    if (limit == 0 || m_idleMinutes < limit)
        return true;
    tx_watchdog(true);
    return false;
}

bool UI_Constructor::ensureKeyNotStuck(QString const &text) { return !qv::tx::isKeyStuck(text); }

bool UI_Constructor::ensureMessageFits(QString const &text)
{
    if (ZEL::messageLengthFits(text.size()))
        return true;
    // Refused as a paste past the limit is, with the reason in the status bar; the text stays for
    // the operator to cut down, so the send button is released without the stop that empties it.
    showStatusMessage(ZEL::messageTooLongText(text.size()));
    QSignalBlocker const quiet(ui->startTxButton);
    ui->startTxButton->setChecked(false);
    return false;
}

bool UI_Constructor::ensureCreateMessageReady(QString const &text)
{
    if (text.isEmpty() || !ensureMessageFits(text))
        return false;
    if (!ensureCanTransmit() || !ensureCallsignSet(true)) {
        on_stopTxButton_clicked();
        return false;
    }
    if (!ensureNotIdle()) {
        on_stopTxButton_clicked();
        return false;
    }
    if (!ensureKeyNotStuck(text)) {
        on_stopTxButton_clicked();
        ZELMessageBox::warning_message(this, tr("Message Not Sent"),
                                       tr("It appears you may have a stuck key (more than 5 repeated characters). "
                                          "Please check your keyboard and try again."));
        return false;
    }
    return true;
}

bool UI_Constructor::isMessageQueuedForTransmit() const { return m_txFrameCount > 0 || m_transmitting; }

bool UI_Constructor::isInDecodeDelayThreshold(int ms) const
{
    return qv::tx::isInDecodeDelayThreshold(m_lastTxStopTime, DriftingDateTime::currentDateTimeUtc(), ms);
}

// ---- Frames -------------------------------------------------------------------------------------

QString UI_Constructor::createMessage(QString const &text, bool *pDisableTypeahead)
{
    return createMessageTransmitQueue(replaceMacros(text, buildMacroValues(), false), true, false, pDisableTypeahead);
}

QString UI_Constructor::appendMessage(QString const &text, bool isData, bool *pDisableTypeahead)
{
    return createMessageTransmitQueue(replaceMacros(text, buildMacroValues(), false), false, isData, pDisableTypeahead);
}

QString UI_Constructor::createMessageTransmitQueue(QString const &text, bool reset, bool isData,
                                                   bool *pDisableTypeahead)
{
    if (reset)
        resetMessageTransmitQueue();
    qv::tx::FrameRequest request;
    request.myCall = m_config->my_callsign();
    request.myGrid = m_config->my_grid();
    request.selectedCall = callsignSelected(false);
    request.text = text;
    request.forceIdentify = !m_config->avoid_forced_identify();
    request.forceData = isData && m_txFramesSent > 0;
    request.submode = m_nSubMode;
    auto const built = qv::tx::buildFrames(request);
    if (pDisableTypeahead)
        *pDisableTypeahead = built.checksummed;
    m_txFrameQueue.append(built.frames);
    m_txFrameCount += int(built.frames.size());
    return built.received;
}

void UI_Constructor::resetMessageTransmitQueue()
{
    m_txFrameCount = 0;
    m_txFramesSent = 0;
    m_txFrameQueue.clear();
    m_txTextSent = QString();
    m_txComposed = QString();
    m_txComposedShown = QString();
}

QPair<QString, int> UI_Constructor::popMessageFrame()
{
    if (m_txFrameQueue.isEmpty())
        return {QString(), 0};
    return m_txFrameQueue.takeFirst();
}

bool UI_Constructor::prepareNextMessageFrame()
{
    int const previousBits = m_currentFrameBits;
    m_currentFrameBits = 0;
    bool checksummed = false;
    auto *compose = ui->extFreeTextMsgEdit;

    QString const text = compose->toPlainText();
    // A halt that keeps the draft has no next frame: the box holds the operator's draft, not text
    // typed ahead.
    if (!m_haltKeepsDraft && compose->isTextDirty() && !text.isEmpty()) {
        compose->setReadOnly(true);
        QString const unsent = text.mid(compose->charsSent());
        qCDebug(mainwindow_zel) << "text dirty for typeahead" << compose->sentText() << unsent;
        bool const continues = !(previousBits & 2);
        // The operator's own text of what the box holds once rebuilt: of a new message the box's,
        // text typed ahead continues the message or, after its last frame, starts a new line.
        QString const composed = m_txFramesSent == 0 ? text
                                 : continues         ? composedText()
                                                     : m_txComposed + QLatin1Char('\n') + unsent;
        m_txFrameQueue.clear();
        m_txFrameCount = 0;
        QString replacement = appendMessage(unsent, continues, &checksummed);
        if (!continues) {
            m_txTextSent += QLatin1Char('\n');
            replacement.prepend(QLatin1Char('\n'));
        }
        qCDebug(mainwindow_zel) << "unsent replaced to" << replacement;
        compose->setReadOnly(checksummed);
        compose->replaceUnsentText(replacement, true);
        compose->setTextDirty(false);
        m_txComposed = composed;
        m_txComposedShown = compose->toPlainText();
    }

    if (!m_txFrameQueue.isEmpty()) {
        auto const [frame, builtBits] = popMessageFrame();
        int const bits = qv::tx::takenFrameBits(builtBits, m_txFramesSent, m_txFrameQueue.isEmpty());
        if (!frame.isEmpty()) {
            DecodedText const dt(frame, bits, m_nSubMode);
            m_txTextSent += dt.message();
            compose->setCharsSent(int(m_txTextSent.size()));
            ++m_txFramesSent;
            keepPreviousMessage(m_txTextSent);
            qCDebug(mainwindow_zel) << "total sent:" << m_txFramesSent << m_txTextSent;
            QDateTime const now = DriftingDateTime::currentDateTimeUtc();
            // A message's first frame starts a line of its own, also when it is its only frame: a
            // halted message leaves its line open at this offset.
            bool const firstFrame = m_txFramesSent == 1;
            if (!m_txFrameQueue.isEmpty())
                displayTextForFreq(dt.message(), m_freq, now, true, firstFrame, false);
            else
                displayTextForFreq(QStringLiteral("%1 %2 ").arg(dt.message(), m_config->eot()), m_freq, now, true,
                                   firstFrame, true);
            m_currentFrame = frame;
            m_currentFrameBits = bits;
            updateTxButtonDisplay();
            return true;
        }
    }
    m_currentFrame = QString();
    updateTxButtonDisplay();
    return false;
}

// ---- Compose box --------------------------------------------------------------------------------

bool UI_Constructor::addMessageText(QString text, bool clear, bool selectFirstPlaceholder)
{
    if (isMessageQueuedForTransmit())
        return false;
    auto *compose = ui->extFreeTextMsgEdit;
    {
        // Refused whole when the message would grow past what can be sent, as a paste is.
        QTextCursor over = compose->textCursor();
        if (clear)
            over.select(QTextCursor::Document);
        int const at = over.selectionStart();
        QString const plain = compose->toPlainText();
        bool const spaced = !clear && at > 0 && at <= plain.size() && !plain.at(at - 1).isSpace();
        if (!compose->admitsInsertion(over, spaced ? QLatin1Char(' ') + text : text))
            return false;
    }
    if (clear)
        compose->clear();
    QTextCursor c = compose->textCursor();
    c.removeSelectedText();
    int const pos = c.position();
    QString const plain = compose->toPlainText();
    if (pos > 0 && pos <= plain.size() && !plain.at(pos - 1).isSpace())
        c.insertText(QStringLiteral(" "));
    c.insertText(text);
    compose->setTextCursor(c);
    if (selectFirstPlaceholder) {
        static QRegularExpression const placeholder{QStringLiteral("(\\[[^\\]]+\\])")};
        auto const match = placeholder.match(compose->toPlainText());
        if (match.hasMatch()) {
            QTextCursor s = compose->textCursor();
            s.setPosition(int(match.capturedStart(1)));
            s.setPosition(int(match.capturedEnd(1)), QTextCursor::KeepAnchor);
            compose->setTextCursor(s);
        }
    }
    compose->setFocus();
    return true;
}

void UI_Constructor::prependMessageText(QString const &text)
{
    if (isMessageQueuedForTransmit())
        return;
    QTextCursor c(ui->extFreeTextMsgEdit->document());
    c.movePosition(QTextCursor::Start);
    if (ui->extFreeTextMsgEdit->admitsInsertion(c, text))
        c.insertText(text);
}

QString UI_Constructor::composedText() const
{
    auto const *compose = ui->extFreeTextMsgEdit;
    QString const box = compose->toPlainText();
    if (m_txFrameCount <= 0 || m_txComposedShown.isNull())
        return box; // a draft, the operator's as it stands
    if (box == m_txComposedShown)
        return m_txComposed;
    // Typed after the message's last frame was taken: the next build puts it on a line of its own.
    if (m_currentFrameBits & 2)
        return m_txComposed + QLatin1Char('\n') + box.mid(compose->charsSent());
    // Typed ahead since the build: the box's unsent part takes the place of the end of the
    // operator's text that the box showed unsent then, when the build gave that end back as it
    // was (plain text does); else what was added after the box's text.
    qsizetype const sent = std::min<qsizetype>(compose->charsSent(), m_txComposedShown.size());
    QStringView const shownUnsent = QStringView{m_txComposedShown}.mid(sent);
    if (m_txComposed.endsWith(shownUnsent))
        return m_txComposed.chopped(shownUnsent.size()) + box.mid(sent);
    if (box.startsWith(m_txComposedShown))
        return m_txComposed + box.mid(m_txComposedShown.size());
    return box;
}

void UI_Constructor::keepPreviousMessage(QString const &sent)
{
    m_previousMessage = sent;
    m_previousComposedOf = sent;
    m_previousComposed = composedText();
}

QString UI_Constructor::previousMessageToRestore() const
{
    // Sending the form it went out in again would add the station's callsign or checksum once
    // more, and take it past the length that can be sent.
    return m_previousMessage == m_previousComposedOf ? m_previousComposed : m_previousMessage;
}

void UI_Constructor::resetMessage()
{
    resetMessageUI();
    resetMessageTransmitQueue();
}

void UI_Constructor::resetMessageUI()
{
    m_currentFrame = QString();
    m_currentFrameBits = 0;
    auto *compose = ui->extFreeTextMsgEdit;
    if (!m_haltKeepsDraft)
        compose->clear();
    compose->setReadOnly(false);
    update_dynamic_property(compose, "transmitting", false);
    if (ui->startTxButton->isChecked())
        ui->startTxButton->setChecked(false);
}

// ---- Starting and stopping ----------------------------------------------------------------------

void UI_Constructor::toggleTx(bool start)
{
    if (ui->startTxButton->isChecked() == start)
        return;
    qCDebug(mainwindow_zel) << "toggleTx(" << start << ") setting the TX button.";
    ui->startTxButton->setChecked(start);
}

void UI_Constructor::on_startTxButton_toggled(bool down)
{
    if (down) {
        startTx();
        return;
    }
    resetMessage();
    on_stopTxButton_clicked();
    stopTx();
}

void UI_Constructor::startTx()
{
    QString const text = ui->extFreeTextMsgEdit->toPlainText();
    if (!ensureCreateMessageReady(text) || !prepareNextMessageFrame())
        return;
    m_qsoStartTime = QDateTime();
    m_unstartedWindows = 0;
    if (m_transmitting)
        m_encodeNow = true;
    if (!m_autoTx)
        auto_tx_mode(true);
    update_dynamic_property(ui->extFreeTextMsgEdit, "transmitting", true);
    updateTxButtonDisplay();
}

void UI_Constructor::on_stopTxButton_clicked()
{
    // A halt keeps what the operator has not yet seen go out: the whole message comes back with
    // "Restore Previous Message", as the operator wrote it. One that keeps the draft empties
    // nothing, and a draft never sent is no message for an "AGN?" to send again.
    auto *compose = ui->extFreeTextMsgEdit;
    QString const composed = compose->toPlainText();
    if (!m_haltKeepsDraft && composed.size() > compose->charsSent() && !composed.trimmed().isEmpty())
        keepPreviousMessage(composed);
    if (m_tuning)
        stop_tuning();
    if (m_autoTx)
        auto_tx_mode(false);
    m_txEnabled = false;
    resetMessage();
    if (m_cancelLoopsOnStop) {
        m_hbLoop->onLoopCancel();
        m_cqLoop->onLoopCancel();
    }
    // Every halt ends a frame that is still on the air (the send button may not have been down).
    if (m_transmitting)
        stopTx();
}

void UI_Constructor::haltTransmission(QString const &reason)
{
    qCWarning(mainwindow_zel) << reason;
    writeNoticeTextToUI(DriftingDateTime::currentDateTimeUtc(), reason);
    bool const cancel = m_cancelLoopsOnStop;
    m_cancelLoopsOnStop = true;
    on_stopTxButton_clicked();
    m_cancelLoopsOnStop = cancel;
}

void UI_Constructor::haltKeepingDraft()
{
    // A message of the compose box on its way is halted as the Halt button halts it.
    if (m_txFrameCount > 0) {
        on_stopTxButton_clicked();
        return;
    }
    // Otherwise the box holds the operator's draft: the Halt runs whole but leaves the draft as
    // it is.
    QScopedValueRollback const keep(m_haltKeepsDraft, true);
    on_stopTxButton_clicked();
}

void UI_Constructor::stopTx()
{
    bool const closingEdge = m_stoppingAtClosingEdge;
    m_stoppingAtClosingEdge = false;
    bool const completed = closingEdge && m_frameStarted && !m_tuning && (m_currentFrameBits & 2);

    // 1: at the closing edge the output plays out the frame's tail; every other stop ends the
    // tones at once.
    emit endTransmitMessage(!closingEdge && m_transmitting);

    // 2
    if (!m_txMessageText.isEmpty() && m_txMessageText != QLatin1String("TUNE"))
        m_lastTxLabel.setText(tr("Last Tx: ") + DecodedText(m_txMessageText, m_txMessageBits, m_nSubMode).message());

    // 3
    endFrameWindow();

    // 5
    if (completed)
        emit txMessageSent(m_txTextSent);
    if (!prepareNextMessageFrame()) {
        auto *compose = ui->extFreeTextMsgEdit;
        if (!m_haltKeepsDraft)
            compose->clear();
        compose->setReadOnly(false);
        update_dynamic_property(compose, "transmitting", false);
        bool const cancel = m_cancelLoopsOnStop;
        m_cancelLoopsOnStop = false;
        on_stopTxButton_clicked();
        m_cancelLoopsOnStop = cancel;
        tryRestoreFreqOffset();
    }

    // 6 to 8
    releaseAfterFrame();
}

void UI_Constructor::endFrameWindow()
{
    m_txWindowOpen = 0;
    m_txWindowSubmode = -1;
    m_txEnabled = false;
    m_pttRequested = false;
    m_transmitting = false;
    m_frameStarted = false;
    m_lastTxStopTime = DriftingDateTime::currentDateTimeUtc();
    if (!m_idleTimedOut) {
        m_txStatusLabel.setText(QString());
        m_txStatusLabel.setStyleSheet(QString());
    }
}

void UI_Constructor::releaseAfterFrame()
{
    m_pttReleaseTimer.start(200);
    ui->monitorButton->setChecked(true);
    if (m_wideGraph)
        m_wideGraph->setPaused(false);
    if (!m_monitoring) {
        emit resumeAudioInputStream();
        m_monitoring = true;
    }
    statusUpdate();
}

void UI_Constructor::stopTx2()
{
    qCDebug(mainwindow_zel) << "stopTx2 frames left" << m_txFrameCount;
    if (qv::tx::keepsPttAfterFrame(m_tuning, m_config->hold_ptt(), m_txFrameCount))
        return;
    emitPTT(false);
}

void UI_Constructor::TxAgain() { auto_tx_mode(true); }

void UI_Constructor::auto_tx_mode(bool on)
{
    qCDebug(mainwindow_zel) << "auto_tx_mode(" << on << ")";
    m_autoTx = on;
    statusUpdate();
    if (on) {
        prepareSending(nowMs());
    } else {
        bool const cancel = m_cancelLoopsOnStop;
        m_cancelLoopsOnStop = false;
        on_stopTxButton_clicked();
        m_cancelLoopsOnStop = cancel;
    }
    qCDebug(mainwindow_zel) << "auto_tx_mode(" << on << ") completed.";
}

// ---- The transmit window ------------------------------------------------------------------------

// A frame keeps the timing of the submode its window opened in: a speed change while it is on
// the air would otherwise hold the rig keyed, and the receiver deaf, until the new speed's window
// closes.
int UI_Constructor::txWindowSubmode() const
{
    return m_txWindowOpen != 0 && m_txWindowSubmode >= 0 ? m_txWindowSubmode : m_nSubMode;
}

void UI_Constructor::prepareSending(qint64 nowMs)
{
    double const lead = qv::tx::boundedTxDelay(m_txDelay);
    qv::tx::WindowPosition const pos = qv::tx::windowPosition(nowMs, txWindowSubmode(), lead);

    // 3: nothing to send
    if (m_currentFrame.trimmed().isEmpty() && !m_tuning) {
        m_cancelLoopsOnStop = false;
        on_stopTxButton_clicked();
        m_cancelLoopsOnStop = true;
    }

    // 4, 5: the opening edge
    float const limit = qv::tx::lateStartLimit(txWindowSubmode(), lead);
    if (qv::tx::opensWindow(m_txWindowOpen != 0, m_tuning, !m_currentFrame.trimmed().isEmpty(), pos, limit)) {
        m_txWindowOpen = 1;
        m_txWindowSubmode = m_nSubMode;
        m_pttRequested = true;
        m_frameStarted = false;
        // PTT still keyed from the last frame (its release is pending), or released but not yet
        // reported off: no edge may come (the rig's report of the release can be lost behind the
        // new keying), so the next report with PTT on confirms.
        m_pttLevelConfirms = m_pttReleaseTimer.isActive() || m_rigState.ptt;
        m_pttReleaseTimer.stop();
        if (m_config->is_transceiver_online() &&
            ((m_transmitting && m_config->tx_qsy_allowed()) || (!m_transmitting && m_monitoring))) {
            if (m_config->split_mode())
                m_config->transceiver_tx_frequency(m_freqTxNominal);
            m_config->transceiver_frequency(m_freqNominal);
        }
        setXIT(m_freq);
        emitPTT(true);
    }

    // 6: outside the window
    if (qv::tx::outsideWindow(pos, m_tuning))
        m_txEnabled = false;

    bool const opening = m_txWindowOpen == 1 && m_txWindowOpenBefore == 0;

    // 7: the tones
    if (opening || m_encodeNow) {
        if (!encodeCurrentFrame())
            return;
        if (m_encodeNow && !opening) // the opening edge logs its frame below
            write_transmit_entry(QStringLiteral("ALL.TXT"));
        m_encodeNow = false;
    }

    // 8: start of sending
    if (opening) {
        // The edge is taken once: sending switched on runs this step at once, and the tick that
        // follows must not encode and log the same frame again.
        m_txWindowOpenBefore = m_txWindowOpen;
        if (!m_tuning)
            write_transmit_entry(QStringLiteral("ALL.TXT"));
        m_lastTxStartTime = DriftingDateTime::currentDateTimeUtc();
        m_transmitting = true;
        ui->signal_meter_widget->setValue(0, 0);
        if (m_monitoring) {
            ui->monitorButton->setChecked(false);
            if (m_wideGraph)
                m_wideGraph->setPaused(true);
            emit suspendAudioInputStream();
            m_monitoring = false;
            statusUpdate();
        }
        m_txEnabled = true;
        updateTxButtonDisplay();
        statusUpdate();
    }

    // 9: the closing edge
    if (qv::tx::closesWindow(m_txEnabled, m_txEnabledBefore, m_txWindowOpen != 0)) {
        if (m_frameStarted || m_tuning) {
            m_stoppingAtClosingEdge = true;
            stopTx();
            return;
        }
        missedFrameWindow();
    }
}

bool UI_Constructor::encodeCurrentFrame()
{
    QByteArray const local = m_currentFrame.toLocal8Bit().left(28);
    std::memset(message, ' ', 28);
    std::memcpy(message, local.constData(), std::size_t(local.size()));
    message[28] = 0;
    if (m_tuning) {
        itone[0] = 0;
        m_txMessageText = QStringLiteral("TUNE");
        return true;
    }
    try {
        auto const &costas = ZEL::Costas::array[std::size_t(ZEL::Submode::costas(txWindowSubmode()))];
        ZEL::encode(m_currentFrameBits, costas, message, itone);
    } catch (std::exception const &e) {
        haltTransmission(tr("Transmission stopped: the frame \"%1\" cannot be encoded (%2).")
                             .arg(m_currentFrame, QString::fromLocal8Bit(e.what())));
        return false;
    }
    qCDebug(mainwindow_zel) << "-> msg:" << message;
    qCDebug(mainwindow_zel) << "-> bit:" << m_currentFrameBits;
    for (int i = 0; i < qv::kFrameTones; ++i)
        if (i < 7 || i >= qv::kFrameTones - 7)
            qCDebug(mainwindow_zel) << "-> tone" << i << "=" << itone[i];
    std::memcpy(msgsent, message, 12);
    std::memset(msgsent + 12, ' ', 10);
    msgsent[22] = 0;
    msgibits = m_currentFrameBits;
    m_txMessageText = QString::fromLatin1(msgsent).trimmed();
    m_txMessageBits = msgibits;
    emitTones();
    return true;
}

void UI_Constructor::missedFrameWindow()
{
    // The modulator never started in this window: the frame stays current and opens again at the
    // next boundary; after two such windows the message stops.
    ++m_unstartedWindows;
    qCWarning(mainwindow_zel) << "frame" << m_currentFrame << "did not start in its window" << m_unstartedWindows;
    emit endTransmitMessage(true);
    endFrameWindow();
    releaseAfterFrame();
    if (m_unstartedWindows >= qv::tx::kUnstartedWindowLimit) {
        m_unstartedWindows = 0;
        haltTransmission(tr("Transmission stopped: the rig did not confirm PTT."));
    }
}

void UI_Constructor::confirmPtt(bool previousPtt, bool reportedPtt)
{
    if (!m_pttRequested || m_txWindowOpen == 0)
        return;
    if (!qv::tx::pttConfirms(m_config->hold_ptt() || m_pttLevelConfirms, previousPtt, reportedPtt))
        return;
    m_pttRequested = false;
    transmit();
}

void UI_Constructor::transmit()
{
    if (!m_modulator || m_modulator->state() != Modulator::Idle) {
        qCDebug(mainwindow_zel) << "Not asking the modulator to emit audio as modulator isn't idle.";
        return;
    }
    if (!qv::tx::modulatorMayStart(nowMs(), txWindowSubmode(), qv::tx::boundedTxDelay(m_txDelay), m_tuning)) {
        qCDebug(mainwindow_zel) << "Not asking the modulator to emit audio: a whole frame no longer fits this period.";
        return;
    }
    qCDebug(mainwindow_zel) << "Asking the modulator to emit audio.";
    m_frameStarted = true;
    m_unstartedWindows = 0;
    emit sendMessage(double(m_freq + m_XIT), txWindowSubmode(), qv::tx::boundedTxDelay(m_txDelay), m_soundOutput,
                     m_config->audio_output_channel());
    ui->signal_meter_widget->setValue(0, 0);
}

void UI_Constructor::emitPTT(bool on)
{
    qCDebug(mainwindow_zel) << "Setting PTT to" << (on ? "on" : "off");
    m_config->transceiver_ptt(on);
    sendNetworkMessage(QStringLiteral("RIG.PTT"), on ? QStringLiteral("on") : QStringLiteral("off"),
                       {{QStringLiteral("_ID"), -1},
                        {QStringLiteral("PTT"), on},
                        {QStringLiteral("UTC"), DriftingDateTime::currentMSecsSinceEpoch()}});
}

void UI_Constructor::emitTones()
{
    if (!canSendNetworkMessage())
        return;
    QVariantList tones;
    for (int i = 0; i < qv::kFrameTones; ++i)
        tones << itone[i];
    sendNetworkMessage(QStringLiteral("TX.FRAME"), QString(),
                       {{QStringLiteral("_ID"), -1}, {QStringLiteral("TONES"), tones}});
}

void UI_Constructor::refuseToSendIn30mWSPRBand()
{
    qint64 const f = qint64(dialFrequency()) + m_freq;
    if (!qv::tx::inWsprGuardBand(f))
        return;
    qCWarning(mainwindow_zel) << "QRG" << f
                              << "found to be in WSPR guard band 10139.9 - 10140.32 kHz where this programm will not "
                                 "transmit, so  canceling all transmissions.";
    if (m_autoTx)
        auto_tx_mode(false);
    if (m_hbLoop->isActive())
        m_hbLoop->onLoopCancel();
    if (m_cqLoop->isActive())
        m_cqLoop->onLoopCancel();
    if (Radio::Frequency(f) != m_wsprWarnedFrequency) {
        m_wsprWarnedFrequency = Radio::Frequency(f);
        QTimer::singleShot(0, this, [this] {
            ZELMessageBox::warning_message(this, tr("WSPR Guard Band"),
                                           tr("Please choose another Tx frequency. The app will not knowingly "
                                              "transmit another mode in the WSPR sub-band on 30m."));
        });
    }
}

QDateTime UI_Constructor::nextTransmitCycle() const
{
    return qv::tx::nextTransmitCycle(DriftingDateTime::currentDateTimeUtc(), m_TRperiod);
}

void UI_Constructor::transmitDisplay(bool) {}
