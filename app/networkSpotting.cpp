// Spotting heard stations to the spot server, PSK Reporter, APRS-IS and local API clients: the
// clients' set-up from the settings, the drain of the spot queue once the dial has settled, the
// directed commands for the spot server and APRS-IS, and the block list over all of them.
#include "APRSISClient.h"
#include "DriftingDateTime.h"
#include "Locator.h"
#include "Radio.h"
#include "UI_Constructor.h"
#include "Varicode.h"
#include "ui_mainwindow.h"

#include <QLocale>
#include <QStatusBar>

namespace {
// The block list holds plain callsigns: a portable or prefixed form is withheld as well.
bool blocked(QSet<QString> const &blockList, QString const &callsign)
{
    return blockList.contains(callsign) || blockList.contains(Radio::base_callsign(callsign));
}
} // namespace

void UI_Constructor::prepareSpotting()
{
    bool const spotting = m_config->spot_to_reporting_networks();
    if (spotting) {
        bool const aprs = m_config->spot_to_aprs() || m_config->spot_to_aprs_relay();
        spotSetLocal();
        pskSetLocal();
        if (aprs) {
            aprsSetLocal();
            emit aprsClientSetSkipPercent(0.25f);
            emit aprsClientSetServer(m_config->aprs_server_name(), m_config->aprs_server_port());
        }
        bool const relay = aprs && m_config->spot_to_aprs_relay();
        emit aprsClientSetIncomingRelayEnabled(relay);
        emit aprsClientSetPaused(!aprs);
    } else {
        emit aprsClientSetPaused(true);
        emit aprsClientSetIncomingRelayEnabled(false);
    }
    // No click signal: the slot does not run again.
    ui->spotButton->setChecked(spotting);
}

void UI_Constructor::on_spotButton_clicked(bool checked)
{
    m_config->set_spot_to_reporting_networks(checked);
    prepareApi();
    prepareSpotting();
}

bool UI_Constructor::spotBlocked(QString const &callsign) const
{
    return blocked(m_config->spot_blacklist(), callsign);
}

void UI_Constructor::processSpots()
{
    if (!m_config->spot_to_reporting_networks()) {
        m_spotQueue.clear(); // heard while spotting was off: never spotted later
        return;
    }
    if (m_spotQueue.isEmpty())
        return;
    qint64 const now = DriftingDateTime::currentMSecsSinceEpoch() / 1000;
    if (now - m_lastDialChange <= qint64(m_TRperiod) * 4 / 5)
        return; // the dial has not settled yet: the queue waits

    auto const blockList = m_config->spot_blacklist();
    bool const api = m_config->udpEnabled() || m_config->tcpEnabled();
    auto const queue = std::exchange(m_spotQueue, {});
    for (auto const &d : queue) {
        if (d.call.isEmpty() || blocked(blockList, d.call))
            continue;
        qCDebug(mainwindow_zel) << "spotting call to reporting networks" << d.call << d.snr << d.dial << d.offset;
        // What spotReport and pskLogReport do, their checks made once above for the whole queue
        // (the block list is a set built from the settings' list on each read).
        QString const grid = qv::reportableLocator(d.grid);
        emit spotClientEnqueueSpot(d.call, grid, d.submode, d.dial, d.offset, d.snr);
        emit pskReporterAddRemoteStation(d.call, grid, Radio::Frequency(qint64(d.dial) + d.offset),
                                         QStringLiteral("ZEL"), d.snr, d.utcTimestamp);
        if (api)
            sendNetworkMessage(QStringLiteral("RX.SPOT"), QString{},
                               {{QStringLiteral("_ID"), -1},
                                {QStringLiteral("FREQ"), d.dial + d.offset},
                                {QStringLiteral("DIAL"), d.dial},
                                {QStringLiteral("OFFSET"), d.offset},
                                {QStringLiteral("CALL"), d.call},
                                {QStringLiteral("SNR"), d.snr},
                                {QStringLiteral("GRID"), grid}});
    }
}

void UI_Constructor::spotSetLocal()
{
    emit spotClientSetLocalStation(m_config->my_callsign(), m_config->my_grid(),
                                   replaceMacros(m_config->my_info(), buildMacroValues(), true));
}

void UI_Constructor::pskSetLocal()
{
    emit pskReporterSetLocalStation(m_config->my_callsign(), m_config->my_grid(),
                                    replaceMacros(m_config->my_info(), buildMacroValues(), true));
}

void UI_Constructor::aprsSetLocal()
{
    // The login names this station in its APRS form; with no callsign nothing logs in. The
    // passcode is never logged.
    QString const call = APRSISClient::aprsCallsign(m_config->my_callsign());
    QString const passcode = call.isEmpty() ? QString{} : QString::number(APRSISClient::hashCallsign(call));
    emit aprsClientSetLocalStation(call, passcode);
}

void UI_Constructor::spotReport(int submode, int dial, int offset, int snr, QString const &callsign,
                                QString const &grid)
{
    if (!m_config->spot_to_reporting_networks() || spotBlocked(callsign))
        return;
    emit spotClientEnqueueSpot(callsign, qv::reportableLocator(grid), submode, dial, offset, snr);
}

void UI_Constructor::pskLogReport(QString const &mode, int dial, int offset, int snr, QString const &callsign,
                                  QString const &grid, QDateTime const &time)
{
    if (!m_config->spot_to_reporting_networks() || spotBlocked(callsign))
        return;
    emit pskReporterAddRemoteStation(callsign, qv::reportableLocator(grid), Radio::Frequency(qint64(dial) + offset),
                                     mode, snr, time);
}

void UI_Constructor::spotCmd(CommandDetail const &cmd)
{
    if (!m_config->spot_to_reporting_networks() || spotBlocked(cmd.from))
        return;
    QString command = cmd.cmd;
    if (!command.trimmed().isEmpty())
        command = Varicode::lstrip(command);
    emit spotClientEnqueueCmd(command, cmd.from, cmd.to, cmd.relayPath, cmd.text, qv::reportableLocator(cmd.grid),
                              cmd.extra, cmd.submode, cmd.dial, cmd.offset, cmd.snr);
}

void UI_Constructor::spotAprsGrid(int dial, int offset, int snr, QString callsign, QString grid)
{
    if (!m_config->spot_to_reporting_networks() || !m_config->spot_to_aprs())
        return;
    if (spotBlocked(callsign) || grid.length() < 4 || !qv::isMaidenheadLocator(grid))
        return;
    QString comment = QStringLiteral("%1MHz %2dB")
                          .arg(Radio::frequency_MHz_string(Radio::Frequency(qint64(dial) + offset), QLocale{}),
                               Varicode::formatSNR(snr));
    if (callsign.contains(QLatin1Char('/')))
        comment = QStringLiteral("%1 %2").arg(callsign, comment);
    emit aprsClientEnqueueSpot(APRSISClient::aprsCallsign(m_config->my_callsign()),
                               APRSISClient::aprsCallsign(callsign), grid, comment);
}

void UI_Constructor::spotAprsCmd(CommandDetail const &cmd)
{
    if (!m_config->spot_to_reporting_networks() || !m_config->spot_to_aprs())
        return;
    if (spotBlocked(cmd.from) || cmd.cmd != QLatin1String(" CMD"))
        return;
    qCDebug(mainwindow_zel) << "APRSISClient Enqueueing Third Party Text" << cmd.from << cmd.text;
    emit aprsClientEnqueueThirdParty(APRSISClient::aprsCallsign(m_config->my_callsign()),
                                     APRSISClient::aprsCallsign(cmd.from), cmd.text);
}

void UI_Constructor::pskReporterError(QString const &message)
{
    qCDebug(mainwindow_zel) << "PSK Reporter Error:" << message;
    statusBar()->showMessage(tr("Spotting to PSK Reporter unavailable"), 5000);
}
