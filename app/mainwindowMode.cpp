// Button and mode captions, the submode set-up, tuning and the output attenuation memory.
#include "ActivityState.h"
#include "UI_Constructor.h"
#include "WideGraph.h"
#include "ZELSubmode.h"
#include "itone.h"
#include "ui_mainwindow.h"

void UI_Constructor::updateButtonDisplay() {}

void UI_Constructor::updateTxButtonDisplay() {}

void UI_Constructor::updateHBButtonDisplay() {}

void UI_Constructor::updateCQButtonDisplay() {}

void UI_Constructor::updateModeButtonText() {}

void UI_Constructor::resetPushButtonToggleText(QPushButton *) {}

void UI_Constructor::setSubmode(int submode)
{
    if (!activity_state::isKnownSubmode(submode))
        submode = Varicode::Normal; // a stored number that names no submode
    m_nSubMode = submode;
    QAction *const actions[] = {ui->actionModeZELNormal,
                                ui->actionModeZELFast,
                                ui->actionModeZELTurbo,
                                nullptr,
                                ui->actionModeZELSlow,
                                nullptr,
                                nullptr,
                                nullptr,
                                ui->actionModeZELUltra};
    if (QAction *action = actions[submode])
        action->setChecked(true);
    m_modeLabel.setText(submodeStatusName());
    emit submodeChanged(Varicode::intToSubmode(submode));
}

void UI_Constructor::setupZEL()
{
    m_TRperiod = ZEL::Submode::period(m_nSubMode);
    m_FFTSize = 3096;
    emit FFTSize(m_FFTSize);
    if (m_wideGraph) {
        m_wideGraph->setSubMode(m_nSubMode);
        m_wideGraph->setPeriod(m_TRperiod);
    }
    m_modeLabel.setText(submodeStatusName());
    reloadLogBook();
    updateGeometry();
}

void UI_Constructor::enable_DXCC_entity(bool)
{
    reloadLogBook();
    updateGeometry();
}

void UI_Constructor::band_changed() {}

void UI_Constructor::stop_tuning() {}

void UI_Constructor::stopTuneATU() {}

void UI_Constructor::end_tuning() {}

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

void UI_Constructor::on_tuneButton_toggled(bool) {}

void UI_Constructor::on_outAttenuation_valueChanged(int value) { emit outAttenuationChanged(value / 10.0); }
