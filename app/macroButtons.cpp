// The message buttons of the transmit row: reply, SNR, info and status texts into the compose box,
// and the menu of saved messages.
#include "DriftingDateTime.h"
#include "TransmitDecisions.h"
#include "UI_Constructor.h"
#include "Varicode.h"
#include "ui_mainwindow.h"

#include <QMenu>

// Every button that composes text hands it to addMessageText, and only if that succeeds and the
// settings allow directed transmission does toggleTx(true) start sending. Reply and SNR need a
// selected station and put its callsign first; info and status need only a configured text that is
// not empty. If a condition fails, the slot returns and the compose box stays as it was. The click
// slots of the CQ and HB buttons do nothing.
void UI_Constructor::on_cqMacroButton_clicked() {}

void UI_Constructor::on_hbMacroButton_clicked() {}

void UI_Constructor::on_macrosMacroButton_pressed()
{
    // One menu, kept by the button, emptied and filled afresh at every press.
    QMenu *menu = ui->macrosMacroButton->menu();
    if (!menu)
        menu = new QMenu(ui->macrosMacroButton);
    // Without this, each press would add the saved messages again below those of the last one.
    menu->clear();
    buildSavedMessagesMenu(menu);
    ui->macrosMacroButton->setMenu(menu);
    ui->macrosMacroButton->showMenu();
}

void UI_Constructor::on_replyMacroButton_clicked()
{
    QString const call = callsignSelected(false);
    if (call.isEmpty())
        return;
    // Both values go into one arg call, so a "%1" inside the reply text is not taken for a place
    // marker.
    if (addMessageText(
            QStringLiteral("%1 %2").arg(call, replaceMacros(m_config->reply_message(), buildMacroValues(), true)),
            false, false) &&
        m_config->transmit_directed())
        toggleTx(true);
}

void UI_Constructor::on_snrMacroButton_clicked()
{
    QString const call = callsignSelected(false);
    if (call.isEmpty())
        return;
    // constFind adds no entry for an unknown station. An unknown station, or one whose record is
    // too old for the callsign aging setting, gets no report.
    auto const heard = m_callActivity.constFind(call);
    if (heard == m_callActivity.constEnd() ||
        !qv::tx::recordFresh(m_config->callsign_aging(), heard->utcTimestamp, DriftingDateTime::currentDateTimeUtc()))
        return;
    if (addMessageText(QStringLiteral("%1 SNR %2").arg(call, Varicode::formatSNR(heard->snr)), false, false) &&
        m_config->transmit_directed())
        toggleTx(true);
}

void UI_Constructor::on_infoMacroButton_clicked()
{
    QString const info = m_config->my_info();
    if (info.isEmpty())
        return;
    if (addMessageText(QStringLiteral("INFO %1").arg(replaceMacros(info, buildMacroValues(), true)), false, false) &&
        m_config->transmit_directed())
        toggleTx(true);
}

void UI_Constructor::on_statusMacroButton_clicked()
{
    QString const status = m_config->my_status();
    if (status.isEmpty())
        return;
    if (addMessageText(QStringLiteral("STATUS %1").arg(replaceMacros(status, buildMacroValues(), true)), false,
                       false) &&
        m_config->transmit_directed())
        toggleTx(true);
}
