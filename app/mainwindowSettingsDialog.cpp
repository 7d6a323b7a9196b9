// The hand-off to the settings dialog and back, the fonts and the pill colours.
#include "Detector.h"
#include "PillColorScheme.h"
#include "PillRenderer.h"
#include "Radio.h"
#include "UI_Constructor.h"
#include "qt_helpers.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

void UI_Constructor::openSettings(int tab)
{
    m_config->select_tab(tab);

    // The receive area keeps the operator's reading position across the dialog.
    auto *scroll = ui->textEditRX->verticalScrollBar();
    bool const atEnd = scroll->value() == scroll->maximum();
    int const position = scroll->value();

    auto const callsign = m_config->my_callsign();
    auto const grid = m_config->my_grid();
    bool const spotting = m_config->spot_to_reporting_networks();

    // A rig tried in the dialog reports to the window; Cancel puts back what it had before.
    recordDial();
    bool const accepted = m_config->exec() == QDialog::Accepted;
    m_dialRecord.reset();
    if (accepted) {
        auto const newCallsign = m_config->my_callsign();
        if (newCallsign != callsign)
            m_baseCall = Radio::base_callsign(newCallsign);
        if (newCallsign != callsign || m_config->my_grid() != grid)
            statusUpdate();
        m_opCall = m_config->opCall(); // the next logged contact carries it

        // Spotting follows the rig: it is set up once the rig is back online.
        m_config->transceiver_online();

        enable_DXCC_entity(m_config->DXCC());

        prepareApi();
        prepareSpotting();
        if (spotting && !m_config->spot_to_reporting_networks())
            emit pskReporterSendReport(true);

        if (m_config->restart_audio_input() && !m_config->audio_input_device().isNull())
            emit startAudioInputStream(m_config->audio_input_device(), m_audioInputFrames, m_detector,
                                       m_config->audio_input_channel());
        if (m_config->restart_audio_output() && !m_config->audio_output_device().isNull())
            emit initializeAudioOutputStream(m_config->audio_output_device(),
                                             m_config->audio_output_channel() == AudioDevice::Mono ? 1u : 2u,
                                             static_cast<unsigned>(m_audioOutputBufferMs));
        if (m_config->restart_notification_audio_output() && !m_config->notification_audio_output_device().isNull())
            emit initializeNotificationAudioOutputStream(m_config->notification_audio_output_device(),
                                                         static_cast<unsigned>(m_audioOutputBufferMs));

        displayDialFrequency();
        displayActivity(true);
        m_lastTxLabel.clear();

        setupZEL();
        setXIT(m_freq);
    }

    // After the window has handled the changes, so text added meanwhile does not move the view.
    QTimer::singleShot(0, this, [this, atEnd, position] {
        auto *bar = ui->textEditRX->verticalScrollBar();
        bar->setValue(atEnd ? bar->maximum() : position);
    });
}

void UI_Constructor::initialize_fonts()
{
    set_application_font(m_config->text_font());
    setTextEditFont(ui->textEditRX, m_config->rx_text_font());
    setTextEditFont(ui->extFreeTextMsgEdit, m_config->tx_text_font());
    displayActivity(true);
}

void UI_Constructor::set_application_font(QFont const &font)
{
    QApplication::setFont(font);
    // Each change appends one rule; the last one in the sheet wins. A rule already last (a window
    // built again in the same process) is not appended again: setting the sheet re-polishes every
    // widget of the application.
    QString const rule = QStringLiteral("* {") + font_as_stylesheet(font) + QStringLiteral("}");
    if (!qApp->styleSheet().endsWith(rule))
        qApp->setStyleSheet(qApp->styleSheet() + rule);
    for (auto *widget : QApplication::topLevelWidgets())
        widget->updateGeometry();
}

void UI_Constructor::applyPillSettings()
{
    auto *pills = ui->extFreeTextMsgEdit->pillRenderer();
    if (!pills)
        return;
    pills->setPillColors(PillColorScheme{m_config->color_pill_recipient_bg(), m_config->color_pill_recipient_fg(),
                                         m_config->color_pill_command_bg(), m_config->color_pill_command_fg(),
                                         m_config->color_pill_group_bg(), m_config->color_pill_group_fg(),
                                         m_config->color_pill_sender_bg(), m_config->color_pill_sender_fg()});
    pills->setEnabled(m_config->pills_enabled());
}
