// The submode set-up, tuning and the output attenuation memory.
#include "ActivityState.h"
#include "FrequencyList.h"
#include "LogBook.h"
#include "Modes.h"
#include "UI_Constructor.h"
#include "WideGraph.h"
#include "ZELSubmode.h"
#include "itone.h"
#include "ui_mainwindow.h"

#include <QSlider>

#include <utility>

void UI_Constructor::setSubmode(int submode)
{
    if (!activity_state::isKnownSubmode(submode))
        submode = Varicode::Normal; // a stored number that names no submode
    m_nSubMode = submode;
    // Every action is set: before the exclusive group exists (the settings are read first) the
    // form's checked Normal would otherwise stay on beside the stored one, and the set-up below
    // takes the first checked action.
    std::pair<QAction *, int> const actions[] = {{ui->actionModeZELNormal, Varicode::Normal},
                                                 {ui->actionModeZELFast, Varicode::Fast},
                                                 {ui->actionModeZELTurbo, Varicode::Turbo},
                                                 {ui->actionModeZELSlow, Varicode::Slow},
                                                 {ui->actionModeZELUltra, Varicode::Ultra}};
    for (auto const &[action, value] : actions)
        action->setChecked(value == submode);
    setupZEL();
    emit submodeChanged(Varicode::intToSubmode(submode));
}

void UI_Constructor::setupZEL()
{
    // The submode follows the checked action; none checked is Normal.
    std::pair<QAction *, int> const actions[] = {{ui->actionModeZELNormal, Varicode::Normal},
                                                 {ui->actionModeZELFast, Varicode::Fast},
                                                 {ui->actionModeZELTurbo, Varicode::Turbo},
                                                 {ui->actionModeZELSlow, Varicode::Slow},
                                                 {ui->actionModeZELUltra, Varicode::Ultra}};
    m_nSubMode = Varicode::Normal;
    for (auto const &[action, submode] : actions) {
        if (action->isChecked()) {
            m_nSubMode = submode;
            break;
        }
    }
    bool const heartbeatCapable =
        m_nSubMode == Varicode::Normal || m_nSubMode == Varicode::Fast || m_nSubMode == Varicode::Slow;
    prepareHeartbeatMode(heartbeatCapable && ui->actionModeZELHB->isChecked());
    updateModeButtonText();
    if (m_wideGraph) {
        m_wideGraph->setSubMode(m_nSubMode);
        m_wideGraph->setFilterMinimumBandwidth(ZEL::Submode::bandwidth(m_nSubMode) +
                                               2 * ZEL::Submode::rxThreshold(m_nSubMode));
    }
    enable_DXCC_entity(true);
    m_config->frequencies()->filter(m_config->region(), Modes::ZEL);
    m_FFTSize = 3096;
    emit FFTSize(m_FFTSize);
    m_lastTxLabel.clear();
    m_TRperiod = ZEL::Submode::period(m_nSubMode);
    if (m_wideGraph)
        m_wideGraph->setPeriod(m_TRperiod);
    // The detector's period is not written here: it lives on the audio thread and stays at 60 s.
    m_modeLabel.setText(submodeStatusName());
    updateTextDisplay();
    refreshTextDisplay();
    statusUpdate();
}

void UI_Constructor::enable_DXCC_entity(bool)
{
    reloadLogBook();
    updateGeometry();
}

void UI_Constructor::band_changed()
{
    if (!m_config->pwrBandTxMemory() || m_tuning)
        return;
    if (m_txPowerMemory.contains(m_currentBand))
        ui->outAttenuation->setValue(m_txPowerMemory.value(m_currentBand).toInt());
    else
        m_txPowerMemory[m_currentBand] = ui->outAttenuation->value();
}

void UI_Constructor::releaseTuneButton()
{
    if (m_tuneButtonDown) {
        m_tuneButtonDown = false;
        if (m_tuning)
            m_tuneTimer.start(250);
        emit tune(false);
    }
}

void UI_Constructor::stop_tuning()
{
    m_tuneATUTimer.stop();
    releaseTuneButton();
    ui->tuneButton->setChecked(false);
    m_tuning = false;
}

void UI_Constructor::stopTuneATU() { releaseTuneButton(); }

void UI_Constructor::end_tuning()
{
    m_tuneATUTimer.stop();
    haltKeepingDraft(); // the tone ends; a draft typed meanwhile stays
    if (!m_config->pwrBandTuneMemory() && !m_config->pwrBandTxMemory())
        return;
    m_tunePowerMemory[m_currentBand] = ui->outAttenuation->value();
    // A band without a remembered sending attenuation keeps the slider where the tune left it:
    // going to 0 would send at full drive.
    if (!m_txPowerMemory.contains(m_currentBand))
        return;
    m_storeAttenuationChanges = false;
    ui->outAttenuation->setValue(m_txPowerMemory.value(m_currentBand).toInt());
    m_storeAttenuationChanges = true;
}

void UI_Constructor::on_tuneButton_clicked(bool down)
{
    if (down == m_tuneButtonDown)
        return;
    m_tuneButtonDown = down;
    if (down && !m_tuning && m_config->pwrBandTuneMemory()) {
        m_txPowerMemory[m_currentBand] = ui->outAttenuation->value();
        if (m_tunePowerMemory.contains(m_currentBand)) {
            m_storeAttenuationChanges = false;
            ui->outAttenuation->setValue(m_tunePowerMemory.value(m_currentBand).toInt());
            m_storeAttenuationChanges = true;
        }
    }
    if (m_tuning) {
        m_tuneTimer.start(250);
    } else {
        itone[0] = 0;
        on_monitorButton_clicked(true);
        m_tuning = true; // the next tick opens the window and keys the rig
    }
    emit tune(down);
}

void UI_Constructor::on_tuneButton_toggled(bool) { resetPushButtonToggleText(ui->tuneButton); }

void UI_Constructor::on_outAttenuation_valueChanged(int value)
{
    if (m_storeAttenuationChanges) {
        if (!m_tuning && m_config->pwrBandTxMemory())
            m_txPowerMemory[m_currentBand] = value;
        if (m_tuning && m_config->pwrBandTuneMemory())
            m_tunePowerMemory[m_currentBand] = value;
    }
    emit outAttenuationChanged(value / 10.0);
}
