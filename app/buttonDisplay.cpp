// Button and mode captions: the heartbeat and CQ countdowns, the Send button's time, the directed
// command buttons' enabled states, the mode caption and the checked look of top-bar buttons.
#include "Configuration.h"
#include "DriftingDateTime.h"
#include "MessageLength.h"
#include "TxLoop.h"
#include "UI_Constructor.h"
#include "ZELSubmode.h"
#include "ui_mainwindow.h"

#include <QtMath>

namespace {
namespace State {
// A caption with a duration: "Send (45s)", "Send (1m)", "Send (1m 15s)", "Send (0s)".
QString timed(QStringView label, int seconds)
{
    int const m = seconds / 60;
    int const s = seconds % 60;
    if (m != 0 && s != 0)
        return QStringLiteral("%1 (%2m %3s)").arg(label).arg(m).arg(s);
    if (m != 0)
        return QStringLiteral("%1 (%2m)").arg(label).arg(m);
    return QStringLiteral("%1 (%2s)").arg(label).arg(s);
}
} // namespace State

// The loop's caption: the base alone when it is not running, else the seconds to its next
// transmission rounded to the nearest second, "now" once that is due.
QString loopCaption(QString const &base, TxLoop const &loop)
{
    if (!loop.isActive())
        return base;
    qint64 const ms = loop.nextActivity().toMSecsSinceEpoch() - DriftingDateTime::currentMSecsSinceEpoch();
    auto const secs = qRound64(ms / 1000.0);
    return secs <= 0 ? QStringLiteral("%1 (now)").arg(base) : QStringLiteral("%1 (%2)").arg(base).arg(secs);
}
} // namespace

void UI_Constructor::updateCQButtonDisplay() { ui->cqMacroButton->setText(loopCaption(tr("CQ"), *m_cqLoop)); }

void UI_Constructor::updateHBButtonDisplay()
{
    QString const base = presentlyWantHBReplies() ? tr("HB + ACK") : tr("HB");
    ui->hbMacroButton->setText(loopCaption(base, *m_hbLoop));
}

void UI_Constructor::updateTxButtonDisplay()
{
    QPushButton *const send = ui->startTxButton;
    if (m_tuning) {
        send->setText(tr("Tuning"));
        send->setEnabled(false);
        send->setFlat(true);
        return;
    }
    if (!m_transmitting && m_txFrameCount <= 0) {
        // No time for a text Send refuses: one longer than can be sent (a draft restored as saved).
        bool const timed = m_composeFrameCount > 0 && ZEL::messageLengthFits(m_lastComposeText.size());
        send->setText(timed ? State::timed(tr("Send"), m_composeFrameCount * m_TRperiod) : tr("Send"));
        send->setEnabled(ui->monitorTxButton->isChecked() && m_composeFrameCount > 0);
        send->setFlat(false);
        return;
    }
    // Counting down: the frames left in the queue, and the second reached within the period at
    // the next tick.
    int const left = int(m_txFrameQueue.size());
    int const into = int((m_lastClockSecond + 1) % m_TRperiod);
    if (m_transmitting)
        send->setText(State::timed(tr("Sending"), (left + 1) * m_TRperiod - into));
    else if (m_txFrameCount - left == 1) // only the first frame taken, its window not yet open
        send->setText(State::timed(tr("Ready"), (left + 1) * m_TRperiod));
    else
        send->setText(State::timed(tr("Ready"), (left + 2) * m_TRperiod - into));
    send->setEnabled(false);
    send->setFlat(true);
}

void UI_Constructor::updateButtonDisplay()
{
    bool const busy = m_transmitting || m_txFrameCount > 0;
    QString const selected = callsignSelected(false);
    bool const none = selected.isEmpty() || busy;

    // Enabling or disabling the repeat buttons must never stop their running loops.
    bool const hbCancels = std::exchange(m_hbButtonCancelsLoop, false);
    ui->hbMacroButton->setDisabled(busy);
    m_hbButtonCancelsLoop = hbCancels;
    bool const cqCancels = std::exchange(m_cqButtonCancelsLoop, false);
    ui->cqMacroButton->setDisabled(busy);
    m_cqButtonCancelsLoop = cqCancels;

    for (QWidget *button : {static_cast<QWidget *>(ui->replyMacroButton), static_cast<QWidget *>(ui->snrMacroButton),
                            static_cast<QWidget *>(ui->queryButton), static_cast<QWidget *>(ui->deselectButton)})
        button->setDisabled(none);
    ui->infoMacroButton->setDisabled(m_config->my_info().isEmpty() || busy);
    ui->statusMacroButton->setDisabled(m_config->my_status().isEmpty() || busy);
    ui->macrosMacroButton->setDisabled(busy);
    ui->queryButton->setText(selected.isEmpty() ? tr("Directed") : tr("Directed to %1").arg(selected));

    updateModeButtonText();
}

void UI_Constructor::updateModeButtonText()
{
    QString caption = ZEL::Submode::name(m_nSubMode);
    if (ui->actionModeMultiDecoder->isChecked())
        caption += QStringLiteral("+MULTI");
    if (ui->actionModeAutoreply->isChecked())
        caption += m_config->autoreply_confirmation() ? QStringLiteral("+AUTO+CONF") : QStringLiteral("+AUTO");
    if (ui->actionModeZELHB->isEnabled() && ui->actionModeZELHB->isChecked())
        caption += presentlyWantHBReplies() ? QStringLiteral("+HB+ACK") : QStringLiteral("+HB");
    ui->modeButton->setText(caption);
    fitTopBarButtons();
    m_modeLabel.setText(submodeStatusName());
}

void UI_Constructor::resetPushButtonToggleText(QPushButton *button)
{
    QString sheet = button->styleSheet();
    if (button->isChecked())
        sheet.replace(QStringLiteral("font-weight:normal;"), QStringLiteral("font-weight:bold;"));
    else
        sheet.replace(QStringLiteral("font-weight:bold;"), QStringLiteral("font-weight:normal;"));
    button->setStyleSheet(sheet);
}
