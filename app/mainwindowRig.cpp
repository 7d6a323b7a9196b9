// The glue between the rig's reports and the window: dial frequency, band, audio offset, the rig
// failure box, sound errors, and band hopping.
#include "Bands.h"
#include "Detector.h"
#include "DriftingDateTime.h"
#include "KIVORMessageMapper.h"
#include "NoticeQueue.h"
#include "SelfDestructMessageBox.h"
#include "Styles.h"
#include "TransmitTextEdit.h"
#include "UI_Constructor.h"
#include "WideGraph.h"
#include "buffer_rules.h"
#include "qt_helpers.h"
#include "ui_mainwindow.h"

#include <QCursor>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <algorithm>

namespace {
// Dial arithmetic is signed: a step below 0 Hz or an offset above the dial must not wrap round to
// an enormous unsigned frequency. A result of 0 or below is no frequency.
bool positiveSum(Radio::Frequency base, qint64 delta, Radio::Frequency *out)
{
    qint64 const sum = qint64(base) + delta;
    if (sum <= 0)
        return false;
    *out = Radio::Frequency(sum);
    return true;
}
} // namespace

void UI_Constructor::setXIT(int offset)
{
    if (m_transmitting && !m_config->tx_qsy_allowed()) {
        qCWarning(mainwindow_zel) << "Ignoring change of audio freq to" << offset << "as currently transmitting.";
        return;
    }
    m_XIT = m_config->split_mode() ? 1500 + offset % 500 - offset : 0;
    if ((m_monitoring || m_transmitting) && m_config->is_transceiver_online() && m_config->split_mode()) {
        positiveSum(m_freqNominal, -qint64(m_XIT), &m_freqTxNominal);
        qCDebug(mainwindow_zel) << "For incoming AF" << offset << "setting tx HF to" << m_freqTxNominal
                                << "and new AF to" << offset + m_XIT;
        m_config->transceiver_tx_frequency(m_freqTxNominal);
    }
    emit transmitFrequency(offset + m_XIT);
}

void UI_Constructor::pushDialToRig()
{
    if (m_transmitting && !m_config->tx_qsy_allowed())
        return;
    if (m_freqNominal == 0)
        return; // no dial known yet: nothing to tell the rig
    if ((m_monitoring || m_transmitting) && m_config->transceiver_online()) {
        if (m_config->split_mode())
            m_config->transceiver_tx_frequency(m_freqTxNominal);
        m_config->transceiver_frequency(m_freqNominal);
    }
}

void UI_Constructor::setDialMembers(Radio::Frequency dial)
{
    if (dial == 0)
        return;
    m_freqNominal = dial;
    positiveSum(dial, -qint64(m_XIT), &m_freqTxNominal);
}

void UI_Constructor::qsy(int hzDelta)
{
    Radio::Frequency moved = 0;
    if (positiveSum(m_freqNominal, hzDelta, &moved))
        setDialMembers(moved);
    pushDialToRig();

    int const centre = m_wideGraph ? m_wideGraph->centerFreq() : m_freq;
    if (!isMessageQueuedForTransmit() || m_config->tx_qsy_allowed()) {
        m_freq = std::max(centre, 0);
        if (m_wideGraph)
            m_wideGraph->setFreq(m_freq);
        emit transmitFrequency(m_freq + m_XIT);
        statusUpdate();
        displayDialFrequency();
    }

    // Everything heard keeps its radio frequency, so its audio offset moves the other way.
    BandActivity band;
    for (auto it = m_bandActivity.cbegin(); it != m_bandActivity.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        auto list = it.value();
        list.last().offset -= hzDelta;
        band.insert(it.key() - hzDelta, list);
    }
    m_bandActivity = band;
    for (auto &call : m_callActivity)
        call.offset -= hzDelta;
    // A message being received moves too, or its next frames would open a new buffer.
    QMap<int, MessageBuffer> buffers;
    for (auto it = m_messageBuffers.cbegin(); it != m_messageBuffers.cend(); ++it) {
        auto buffer = it.value();
        if (buffer.freq >= 0)
            buffer.freq -= float(hzDelta);
        buffer.cmd.offset -= hzDelta;
        if (buffer.cmd.messageBufferKey >= qv::rx::kSecondBufferKey)
            buffer.cmd.messageBufferKey -= hzDelta;
        buffers.insert(it.key() - hzDelta, buffer);
    }
    m_messageBuffers = buffers;
    displayBandActivity();
    displayCallActivity();
}

void UI_Constructor::changeFreq(int offset)
{
    if (isMessageQueuedForTransmit() && !m_config->tx_qsy_allowed())
        return;
    m_freq = std::max(0, offset);
    if (m_wideGraph)
        m_wideGraph->setFreq(m_freq);
    emit transmitFrequency(m_freq + m_XIT);
    statusUpdate();
    displayDialFrequency();
}

void UI_Constructor::f11f12(int key)
{
    if (key != 11 && key != 12)
        return;
    setFreq(m_freq + (key == 11 ? -1 : 1));
}

bool UI_Constructor::tryRestoreFreqOffset()
{
    if (m_pendingOffsetRestore == 0)
        return false;
    int const offset = m_pendingOffsetRestore;
    m_pendingOffsetRestore = 0;
    if (isMessageQueuedForTransmit() && !m_config->tx_qsy_allowed())
        return true;
    changeFreq(offset);
    return true;
}

void UI_Constructor::setRig(Radio::Frequency dial)
{
    setDialMembers(dial);
    pushDialToRig();
}

Radio::Frequency UI_Constructor::dialFrequency() const
{
    bool const split = m_rigState.split == Transceiver::TransceiverState::on;
    return split && m_rigState.ptt ? m_rigState.tx_frequency : m_rigState.rx_frequency;
}

bool UI_Constructor::rigOpen()
{
    update_dynamic_property(ui->readFreq, "state", QStringLiteral("warning"));
    ui->readFreq->setText(QStringLiteral("CAT"));
    ui->readFreq->setEnabled(true);
    bool const online = m_config->transceiver_online();
    m_config->sync_transceiver(true, true);
    return online;
}

void UI_Constructor::on_readFreq_clicked()
{
    if (m_transmitting)
        return;
    if (m_config->transceiver_online())
        m_config->sync_transceiver(true, true);
}

void UI_Constructor::on_dialFreqUpButton_clicked()
{
    Radio::Frequency dial = 0;
    if (positiveSum(m_freqNominal, 250, &dial))
        setRig(dial);
}

void UI_Constructor::on_dialFreqDownButton_clicked()
{
    // Down from below 250 Hz (0 before the first report) changes nothing.
    Radio::Frequency dial = 0;
    if (positiveSum(m_freqNominal, -250, &dial))
        setRig(dial);
}

void UI_Constructor::handle_transceiver_update(Transceiver::TransceiverState const &state)
{
    qCDebug(mainwindow_zel) << "UI_Constructor::handle_transceiver_update:" << state;
    bool const wasOnline = m_rigState.online;
    Radio::Frequency const previousRx = m_rigState.rx_frequency;
    // The first report after the start: when monitoring is about to move the rig to the dial last
    // used, the report of that dial takes up the band. Otherwise this report must: a rig that
    // already sits on its dial reports changes only, so the next report may come late or never.
    bool const firstReport = !ui->readFreq->property("state").isValid();
    bool const startMovesDial = !m_config->monitor_off_at_startup() && m_config->monitor_last_used() &&
                                m_dialFrequencySetting != 0 && m_dialFrequencySetting != state.rx_frequency;
    confirmPtt(m_rigState.ptt, state.ptt);
    m_rigState = state;
    if (m_freqNominal == 0)
        m_freqNominal = state.rx_frequency;
    if (!wasOnline && state.online) {
        on_monitorButton_clicked(!m_config->monitor_off_at_startup());
        on_monitorTxButton_toggled(!m_config->transmit_off_at_startup());
    }
    bool const split = state.split == Transceiver::TransceiverState::on;
    if (state.rx_frequency != previousRx || split != m_splitActive) {
        m_splitActive = split;
        if (state.ptt) {
            m_freqTxNominal = split ? state.tx_frequency : state.rx_frequency;
        } else {
            Radio::Frequency const frequency = state.rx_frequency;
            Radio::Frequency const old = m_freqNominal;
            m_freqNominal = frequency;
            if (old != frequency)
                m_freqTxNominal = frequency;
            if (m_monitoring)
                m_dialFrequencySetting = frequency;
            if (frequency != m_lastLoggedDialFrequency)
                handleDialChange(frequency);
        }
    }
    updateCurrentBand();
    displayDialFrequency();
    update_dynamic_property(ui->readFreq, "state", QStringLiteral("ok"));
    ui->readFreq->setEnabled(false);
    ui->readFreq->setText(split ? QStringLiteral("CAT/S") : QStringLiteral("CAT"));
    if (firstReport && state.online && !startMovesDial)
        updateCurrentBand();
}

void UI_Constructor::handleDialChange(Radio::Frequency frequency)
{
    m_lastLoggedDialFrequency = frequency;
    m_lastDialChange = DriftingDateTime::currentMSecsSinceEpoch() / 1000;
    if (m_freqNominal != m_lastBandHopFrequency)
        m_bandHopCheckDue = false;
    if (frequency <= 29999999)
        write_frequency_entry(QStringLiteral("ALL.TXT"));
    if (m_config->spot_to_reporting_networks()) {
        spotSetLocal();
        pskSetLocal();
        if (m_config->spot_to_aprs() || m_config->spot_to_aprs_relay())
            aprsSetLocal();
    }
    statusUpdate();
    if (m_wideGraph)
        m_wideGraph->setDialFreq(float(m_freqNominal / 1e6));
}

void UI_Constructor::handle_transceiver_failure(QString const &reason)
{
    update_dynamic_property(ui->readFreq, "state", QStringLiteral("error"));
    ui->readFreq->setEnabled(true);
    haltKeepingDraft(); // a draft the operator is typing is no transmission to stop
    rigFailure(reason);
}

void UI_Constructor::rigFailure(QString const &detail)
{
    if (m_retryRigSilently) {
        m_retryRigSilently = false;
        QTimer::singleShot(0, this, [this] { rigOpen(); });
        return;
    }
    m_rigErrorMessageBox->setDetailedText(detail);
    int const answer = m_rigErrorMessageBox->exec();
    if (m_rigErrorMessageBox->clickedButton() == m_configurationsButton) {
        ui->menuConfig->exec(QCursor::pos());
    } else if (answer == QMessageBox::Cancel) {
        QTimer::singleShot(0, this, [this] { close(); });
    } else if (answer == QMessageBox::Retry) {
        QTimer::singleShot(0, this, [this] { rigOpen(); });
    } else if (answer == QMessageBox::Ok) {
        QTimer::singleShot(0, this, [this] { openSettings(1); }); // the Radio page
    }
    m_retryRigSilently = true;
}

namespace {
// A per-band cache as recorded, but for the entry of the recorded band: that one was written as
// the window left the band, with what it had heard there meanwhile.
template <typename Cache>
void putBackOtherBands(Cache &cache, Cache recorded, QString const &band)
{
    if (auto const it = cache.constFind(band); it != cache.cend())
        recorded.insert(band, *it);
    cache = std::move(recorded);
}
} // namespace

void UI_Constructor::recordDial()
{
    m_dialRecord = DialRecord{.nominal = m_freqNominal,
                              .txNominal = m_freqTxNominal,
                              .setting = m_dialFrequencySetting,
                              .band = m_currentBand,
                              .bandActivityByBand = m_bandActivityByBand,
                              .callActivityByBand = m_callActivityByBand,
                              .rxTextByBand = m_rxTextByBand,
                              .hearingGraphByBand = m_hearingGraphByBand,
                              .heardByGraphByBand = m_heardByGraphByBand,
                              .txPowerMemory = m_txPowerMemory};
}

void UI_Constructor::handle_transceiver_restored(bool opening)
{
    // What the window has was read from a rig tried in the settings dialog and closed again: no
    // dial is shown until the rig now open reports, and the indicator shows that rig being opened,
    // or none open (a click opens it). Having been online, the rig does not run the start-up
    // switches again when it reports.
    update_dynamic_property(ui->readFreq, "state", opening ? QStringLiteral("warning") : QStringLiteral("error"));
    ui->readFreq->setText(QStringLiteral("CAT"));
    ui->readFreq->setEnabled(true);
    bool const online = m_rigState.online;
    m_rigState = Transceiver::TransceiverState{};
    m_rigState.online = online;
    m_splitActive = false;
    if (m_dialRecord) {
        // The window's own dial goes back to the record taken as the dialog opened: nothing saved
        // or tuned later comes from the tried rig, nor does any band it took the window to.
        auto const &record = *m_dialRecord;
        m_freqNominal = record.nominal;
        m_freqTxNominal = record.txNominal;
        m_dialFrequencySetting = record.setting;
        // The dial last announced (receive log, spotting, waterfall) was the tried rig's: the
        // next report announces its own.
        m_lastLoggedDialFrequency = 0;
        if (m_wideGraph)
            m_wideGraph->setDialFreq(float(m_freqNominal / 1e6));
        putBackOtherBands(m_bandActivityByBand, record.bandActivityByBand, record.band);
        putBackOtherBands(m_callActivityByBand, record.callActivityByBand, record.band);
        putBackOtherBands(m_rxTextByBand, record.rxTextByBand, record.band);
        putBackOtherBands(m_hearingGraphByBand, record.hearingGraphByBand, record.band);
        putBackOtherBands(m_heardByGraphByBand, record.heardByGraphByBand, record.band);
        m_txPowerMemory = record.txPowerMemory;
        if (record.band != m_currentBand) {
            clearActivity(true); // what was heard on the tried rig's band is not kept
            enterBand(record.band);
        }
        requestScreenStateSave();
    }
    displayDialFrequency();
}

void UI_Constructor::updateCurrentBand()
{
    if (!ui->readFreq->property("state").isValid())
        return;
    QString const band = m_config->bands()->find(dialFrequency());
    if (band == m_currentBand)
        return;
    cacheActivity(m_currentBand);
    if (m_config->reset_activity() || !m_currentBand.isEmpty() || m_screenStateRestored)
        clearActivity(true); // the band's own clear keeps the typed or sending message
    enterBand(band);
}

void UI_Constructor::enterBand(QString const &band)
{
    if (m_wideGraph)
        m_wideGraph->setBand(band);
    qCDebug(mainwindow_zel) << "setting band" << band;

    if (m_kivorMapper && m_config->kivor_protocol_enabled()) {
        QString const selected = callsignSelected(false);
        QString const grid =
            selected.isEmpty() || !m_callActivity.contains(selected) ? QString() : m_callActivity.value(selected).grid;
        m_kivorMapper->sendStatusUpdate(dialFrequency(), quint64(std::max(m_freq, 0)), QStringLiteral("ZEL"), selected,
                                        m_config->my_callsign(), m_config->my_grid(), grid, true, m_transmitting,
                                        m_monitoring || m_decoderBusy, m_transmitting ? m_txMessageText : QString());
    }
    bool const kivorOnApiPort = m_config->kivor_protocol_enabled() &&
                                m_config->kivor_server_port() == m_config->udp_server_port() &&
                                m_config->kivor_server_name() == m_config->udp_server_name();
    if (!kivorOnApiPort) {
        quint64 const offset = quint64(std::max(m_freq, 0));
        sendNetworkMessage(QStringLiteral("RIG.FREQ"), QString(),
                           {{QStringLiteral("_ID"), -1},
                            {QStringLiteral("BAND"), band},
                            {QStringLiteral("FREQ"), quint64(dialFrequency()) + offset},
                            {QStringLiteral("DIAL"), quint64(dialFrequency())},
                            {QStringLiteral("OFFSET"), offset}});
    }
    m_currentBand = band;
    band_changed();
    restoreActivity(m_currentBand);
    if (!m_restoredOutgoingText.isEmpty()) {
        restoreOutgoingText();
        m_restoredOutgoingText.clear();
    }
    requestScreenStateSave();
}

void UI_Constructor::monitor(bool on)
{
    ui->monitorButton->setChecked(on);
    if (m_wideGraph)
        m_wideGraph->setPaused(!on);
    if (!on)
        emit suspendAudioInputStream();
    else if (!m_monitoring)
        emit resumeAudioInputStream();
    m_monitoring = on;
    statusUpdate();
}

void UI_Constructor::displayDialFrequency()
{
    auto const dial = dialFrequency();
    ui->currentFreq->setText(Radio::pretty_frequency_MHz_string(dial, QLocale{}));
    int const shift = m_transmitting && m_splitActive ? m_XIT : 0;
    if (m_offsetSlider)
        m_offsetSlider->slider->setValue(m_freq + shift);
    m_dialFrequencyLabel.setText(
        tr("Freq: %1").arg(Radio::pretty_frequency_MHz_string(qint64(dial) + m_freq + shift, QLocale{})));
}

void UI_Constructor::setFreq(int offset)
{
    m_freq = offset;
    if (m_wideGraph)
        m_wideGraph->setFreq(offset);
    if (m_offsetSlider)
        m_offsetSlider->slider->setValue(offset); // shown only: the slider hands back the operator's moves alone
    emit transmitFrequency(m_freq + m_XIT);
    statusUpdate();
    updateDialFrequencyLabel();
}

void UI_Constructor::onDriftChanged(qint64)
{
    qCDebug(mainwindow_zel) << "Processing drift change.";
    if (m_detector)
        m_detector->resetBufferPosition(); // under the detector's own lock
}

void UI_Constructor::setDrift(int milliseconds) { DriftingDateTimeSingleton::getSingleton()->setDrift(milliseconds); }

void UI_Constructor::showSoundInError(QString const &error)
{
    notices().post(QMessageBox::Critical, tr("Error in Sound Input"), error);
}

void UI_Constructor::showSoundOutError(QString const &error)
{
    notices().post(QMessageBox::Critical, tr("Error in Sound Output"), error);
}

NoticeQueue &UI_Constructor::notices()
{
    if (!m_notices)
        m_notices = new NoticeQueue{this};
    return *m_notices;
}

// ---- Band hopping ----

namespace {
// Whether a schedule row applies at `now` (all on 2000-01-01 UTC; only the time of day counts).
bool hopRowMatches(StationList::Station const &row, QDateTime const &now)
{
    QDateTime const dayStart{QDate{2000, 1, 1}, QTime{0, 0}, Qt::UTC};
    QDateTime const dayEnd{QDate{2000, 1, 1}, QTime{23, 59, 59, 999}, Qt::UTC};
    if (row.switch_at_ <= now && now <= row.switch_until_)
        return true;
    return row.switch_until_ < row.switch_at_ &&
           ((row.switch_at_ <= now && now <= dayEnd) || (dayStart <= now && now <= row.switch_until_));
}
} // namespace

std::optional<StationList::Station> UI_Constructor::bandHopCandidate() const
{
    auto rows = m_config->stations()->station_list();
    std::stable_sort(rows.begin(), rows.end(), [](auto const &a, auto const &b) {
        if (a.switch_at_ != b.switch_at_)
            return a.switch_at_ < b.switch_at_;
        return a.switch_until_ < b.switch_until_;
    });
    QDateTime now = DriftingDateTime::currentDateTimeUtc();
    now.setDate(QDate{2000, 1, 1});
    std::optional<StationList::Station> candidate;
    for (auto const &row : rows)
        if (hopRowMatches(row, now))
            candidate = row;
    return candidate;
}

void UI_Constructor::tryBandHop()
{
    if (!m_config->auto_switch_bands() || m_transmitting || m_txFrameCount >= 1)
        return;
    auto const candidate = bandHopCandidate();
    if (!candidate)
        return;
    Radio::Frequency const frequency = candidate->frequency_;
    if (frequency == dialFrequency() || (!m_bandHopCheckDue && frequency == m_lastBandHopFrequency))
        return;
    m_bandHopCheckDue = false;
    m_lastBandHopFrequency = frequency;
    auto *box = new SelfDestructMessageBox(
        30, tr("Scheduled Frequency Change"),
        tr("A scheduled frequency change has arrived. The rig frequency will be changed to %1 MHz in %2 second(s).")
            .arg(Radio::frequency_MHz_string(frequency)),
        QMessageBox::Information, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, true, this);
    connect(box, &QMessageBox::finished, this, [this, box, frequency](int result) {
        if (result == QMessageBox::Ok) {
            m_bandHopCheckDue = true;
            setRig(frequency);
        }
        box->deleteLater();
    });
    box->show();
}

void UI_Constructor::manualBandHop(StationList::Station const &station)
{
    if (isMessageQueuedForTransmit())
        return;
    m_bandHopCheckDue = true;
    m_lastBandHopFrequency = station.frequency_;
    setDialMembers(station.frequency_);
    if (m_monitoring && m_freqNominal != 0 && m_config->transceiver_online()) {
        if (m_config->split_mode())
            m_config->transceiver_tx_frequency(m_freqTxNominal);
        m_config->transceiver_frequency(m_freqNominal);
    }
}
