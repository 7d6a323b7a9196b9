// The glue between the rig's reports and the window: dial frequency, band, audio offset, the rig
// failure box, sound errors, and band hopping.
#include "Detector.h"
#include "DriftingDateTime.h"
#include "Styles.h"
#include "UI_Constructor.h"
#include "WideGraph.h"
#include "qt_helpers.h"
#include "ui_mainwindow.h"

#include <QLocale>
#include <QSlider>

void UI_Constructor::setXIT(int) {}

void UI_Constructor::qsy(int) {}

void UI_Constructor::changeFreq(int offset)
{
    if (isMessageQueuedForTransmit() && !m_config->tx_qsy_allowed())
        return;
    setFreq(std::max(0, offset));
}

void UI_Constructor::f11f12(int) {}

bool UI_Constructor::tryRestoreFreqOffset() { return false; }

void UI_Constructor::setRig(Radio::Frequency dial)
{
    if (dial != 0) {
        m_freqNominal = dial;
        // Signed: an XIT above the dial leaves the transmit dial where it was instead of wrapping.
        qint64 const tx = qint64(dial) - m_XIT;
        if (tx > 0)
            m_freqTxNominal = Radio::Frequency(tx);
    }
    if (m_transmitting && !m_config->tx_qsy_allowed())
        return;
    if ((m_monitoring || m_transmitting) && m_config->transceiver_online()) {
        if (m_config->split_mode())
            m_config->transceiver_tx_frequency(m_freqTxNominal);
        m_config->transceiver_frequency(m_freqNominal);
    }
}

Radio::Frequency UI_Constructor::dialFrequency() const
{
    bool const split = m_rigState.split == Transceiver::TransceiverState::on;
    return split && m_rigState.ptt ? m_rigState.tx_frequency : m_rigState.rx_frequency;
}

bool UI_Constructor::rigOpen() { return m_config->transceiver_online(); }

void UI_Constructor::handle_transceiver_update(Transceiver::TransceiverState const &state)
{
    qCDebug(mainwindow_zel) << "UI_Constructor::handle_transceiver_update:" << state;
    bool const wasOnline = m_rigState.online;
    confirmPtt(m_rigState.ptt, state.ptt);
    m_rigState = state;
    if (m_freqNominal == 0)
        m_freqNominal = state.rx_frequency;
    if (!wasOnline && state.online) {
        on_monitorButton_clicked(!m_config->monitor_off_at_startup());
        on_monitorTxButton_toggled(!m_config->transmit_off_at_startup());
    }
    updateCurrentBand();
    displayDialFrequency();
    update_dynamic_property(ui->readFreq, "state", QStringLiteral("ok"));
    ui->readFreq->setEnabled(false);
    ui->readFreq->setText(state.split == Transceiver::TransceiverState::on ? QStringLiteral("CAT/S")
                                                                           : QStringLiteral("CAT"));
}

void UI_Constructor::handle_transceiver_failure(QString const &reason)
{
    update_dynamic_property(ui->readFreq, "state", QStringLiteral("error"));
    ui->readFreq->setEnabled(true);
    on_stopTxButton_clicked();
    rigFailure(reason);
}

void UI_Constructor::rigFailure(QString const &) {}

void UI_Constructor::updateCurrentBand() {}

void UI_Constructor::monitor(bool) {}

void UI_Constructor::displayDialFrequency()
{
    auto const dial = dialFrequency();
    ui->currentFreq->setText(dial ? Radio::pretty_frequency_MHz_string(dial, QLocale{}) : QStringLiteral("14.078 000"));
    updateDialFrequencyLabel();
}

void UI_Constructor::setFreq(int offset)
{
    m_freq = offset;
    if (m_wideGraph)
        m_wideGraph->setFreq(offset);
    if (m_offsetSlider)
        m_offsetSlider->slider->setValue(offset); // its label follows; the same value comes back unchanged
    emit transmitFrequency(m_freq + m_XIT);
    statusUpdate();
    updateDialFrequencyLabel();
}

void UI_Constructor::onDriftChanged(qint64)
{
    if (m_detector)
        m_detector->resetBufferPosition(); // under the detector's own lock
}

void UI_Constructor::setDrift(int milliseconds) { DriftingDateTimeSingleton::getSingleton()->setDrift(milliseconds); }

void UI_Constructor::showSoundInError(QString const &error)
{
    ZELMessageBox::critical_message(this, tr("Error in Sound Input"), error);
}

void UI_Constructor::showSoundOutError(QString const &error)
{
    ZELMessageBox::critical_message(this, tr("Error in Sound Output"), error);
}

void UI_Constructor::tryBandHop() {}

void UI_Constructor::manualBandHop(StationList::Station const &) {}

void UI_Constructor::on_readFreq_clicked() {}

void UI_Constructor::on_dialFreqDownButton_clicked() {}

void UI_Constructor::on_dialFreqUpButton_clicked() {}
