// The construction steps that make the window's objects, move the workers to their threads, wire
// them and start them. Every worker is moved before any connection is made and before any thread
// starts, so each connection to a worker is queued.
#include "Detector.h"
#include "DriftingDateTime.h"
#include "EventFilter.h"
#include "Modulator.h"
#include "MultiSettings.h"
#include "NotificationAudio.h"
#include "SoundInput.h"
#include "UI_Constructor.h"
#include "WideGraph.h"
#include "ui_mainwindow.h"

#include <QActionGroup>
#include <QBoxLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenuBar>
#include <QTableWidget>
#include <QTextEdit>

// Makes the audio objects, moves them off the window's thread, wires signals to slots and starts
// the threads. Requests leave the window as signals such as sendMessage or startAudioInputStream
// and run in the worker's thread; errors and written frames come back the same way. The connect
// steps use m_config, m_wideGraph, m_decoder and m_multiSettings at once, so those objects must
// exist before their step runs. The remaining steps put the waterfall into its layout and give the
// form its filters, menus, palettes and first transmit times.
void UI_Constructor::createAudioObjects()
{
    m_detector = new Detector(12000, 60);
    m_FFTSize = 3456;
    // The workers are made without a parent because QObject::moveToThread refuses an object that
    // has one. Nothing in the widget tree frees them; the deleteLater connections in connectAudio
    // do.
    m_soundInput = new SoundInput;
    m_modulator = new Modulator;
    m_soundOutput = new SoundOutput;
    m_notificationAudio = new NotificationAudio;
}

void UI_Constructor::moveWorkersToThreads()
{
    // These four share one thread, so their slots run one after another and never at the same
    // time. A slot that blocks in one of them holds up the other three.
    m_soundOutput->moveToThread(&m_audioThread);
    m_modulator->moveToThread(&m_audioThread);
    m_soundInput->moveToThread(&m_audioThread);
    m_detector->moveToThread(&m_audioThread);
    // Notifications have a thread of their own: a slow device call there does not delay the slots
    // of the four audio workers.
    m_notificationAudio->moveToThread(&m_notificationThread);
}

// Every call into a worker goes through a signal here rather than a direct method call, because
// the workers live in other threads. Arguments are therefore copied into the queued event, and the
// slot runs some time after the emit has returned.
void UI_Constructor::connectAudio()
{
    connect(this, &UI_Constructor::initializeAudioOutputStream, m_soundOutput, &SoundOutput::setFormat);
    connect(m_soundOutput, &SoundOutput::error, this, &UI_Constructor::showSoundOutError);
    // One error has two receivers: the window tells the operator, and the settings store marks the
    // output device as no longer valid. The input device is handled the same way below.
    connect(m_soundOutput, &SoundOutput::error, m_config.get(), &Configuration::invalidate_audio_output_device);
    connect(this, &UI_Constructor::outAttenuationChanged, m_soundOutput, &SoundOutput::setAttenuation);
    // The deletion is tied to the end of the worker's own thread. Qt still carries out deferred
    // deletions while a thread finishes, so the object is destroyed where it lived and not while
    // one of its slots may be running.
    connect(&m_audioThread, &QThread::finished, m_soundOutput, &QObject::deleteLater);

    connect(this, &UI_Constructor::initializeNotificationAudioOutputStream, m_notificationAudio,
            &NotificationAudio::setDevice);
    // The settings store does not reach the notification worker itself: its test request goes to
    // the window's tryNotify, while playNotification is what carries a sound to the worker's
    // thread.
    connect(m_config.get(), &Configuration::test_notify, this, &UI_Constructor::tryNotify);
    connect(this, &UI_Constructor::playNotification, m_notificationAudio, &NotificationAudio::play);
    connect(&m_notificationThread, &QThread::finished, m_notificationAudio, &QObject::deleteLater);

    connect(this, &UI_Constructor::transmitFrequency, m_modulator, &Modulator::setAudioFrequency);
    connect(this, &UI_Constructor::endTransmitMessage, m_modulator, &Modulator::stop);
    connect(this, &UI_Constructor::tune, m_modulator, &Modulator::tune);
    connect(this, &UI_Constructor::sendMessage, m_modulator, &Modulator::start);
    connect(&m_audioThread, &QThread::finished, m_modulator, &QObject::deleteLater);

    connect(this, &UI_Constructor::startAudioInputStream, m_soundInput, &SoundInput::start);
    connect(this, &UI_Constructor::suspendAudioInputStream, m_soundInput, &SoundInput::suspend);
    connect(this, &UI_Constructor::resumeAudioInputStream, m_soundInput, &SoundInput::resume);
    // The window's finished signal stops the input stream and, through two further connections,
    // closes the window and the waterfall. The stop is queued to the audio thread, so the window's
    // close can run before the input has stopped.
    connect(this, &UI_Constructor::finished, m_soundInput, &SoundInput::stop);
    connect(m_soundInput, &SoundInput::error, this, &UI_Constructor::showSoundInError);
    connect(m_soundInput, &SoundInput::error, m_config.get(), &Configuration::invalidate_audio_input_device);
    connect(&m_audioThread, &QThread::finished, m_soundInput, &QObject::deleteLater);

    connect(this, &UI_Constructor::finished, this, &QWidget::close);
    connect(this, &UI_Constructor::FFTSize, m_detector, &Detector::setBlockSize);
    // This is the way back from the audio thread: the detector reports written frames and dataSink
    // runs in the window's thread, where it may touch widgets.
    connect(m_detector, &Detector::framesWritten, this, &UI_Constructor::dataSink);
    connect(&m_audioThread, &QThread::finished, m_detector, &QObject::deleteLater);
}

void UI_Constructor::connectWaterfall()
{
    connect(m_wideGraph, &WideGraph::f11f12, this, &UI_Constructor::f11f12);
    connect(m_wideGraph, &WideGraph::setXIT, this, &UI_Constructor::setXIT);
    connect(this, &UI_Constructor::finished, m_wideGraph, &QWidget::close);
}

void UI_Constructor::connectDecoder()
{
    connect(m_decoder.get(), &ZEL::Decoder::decodeEvent, this, &UI_Constructor::processDecodeEvent);
}

void UI_Constructor::connectSettingsHandlers()
{
    auto *config = m_config.get();
    // The settings store is both sender and context for these handlers, so they run in its thread
    // and their connections end with it. They call methods of the window through the captured
    // this.
    connect(config, &Configuration::gui_text_font_changed, config,
            [this](QFont const &font) { set_application_font(font); });
    connect(config, &Configuration::table_font_changed, config, [this] { onTableFontChanged(); });
    connect(config, &Configuration::rx_text_font_changed, config, [this] { onRxTextFontChanged(); });
    connect(config, &Configuration::compose_text_font_changed, config, [this] { onComposeTextFontChanged(); });
    connect(config, &Configuration::colors_changed, config, [this] { refreshColors(); });
}

void UI_Constructor::connectRig()
{
    auto *config = m_config.get();
    connect(config, &Configuration::transceiver_update, this, &UI_Constructor::handle_transceiver_update);
    connect(config, &Configuration::transceiver_failure, this, &UI_Constructor::handle_transceiver_failure);
    connect(config, &Configuration::transceiver_restored, this, &UI_Constructor::handle_transceiver_restored);
    connectNetworkSettings();
    connect(config, &Configuration::kivor_protocol_enabled_changed, this,
            [this](bool on) { onKivorProtocolEnabledChanged(on); });
    // The handler only raises a flag, so a changed schedule does not move the rig from inside the
    // settings signal. Switching automatic band changes on raises it too; switching them off
    // leaves the flag as it is.
    connect(config, &Configuration::band_schedule_changed, this, [this] { m_bandHopCheckDue = true; });
    connect(config, &Configuration::auto_switch_bands_changed, this, [this](bool on) {
        if (on)
            m_bandHopCheckDue = true;
    });
    connect(config, &Configuration::manual_band_hop_requested, this, &UI_Constructor::manualBandHop);
    connect(config, &Configuration::enumerating_audio_devices, config,
            [this] { showStatusMessage(tr("Enumerating audio devices")); });
    // The window, not the settings store, is the context: the store outlives this window.
    connect(
        m_multiSettings, &MultiSettings::configurationNameChanged, this,
        [this](QString const &name) { onConfigurationNameChanged(name); }, Qt::DirectConnection);
    // Direct, like the connection above: the handler has finished by the time the emit returns, so
    // whoever renames or deletes a configuration goes on only after the window has dealt with it.
    connect(m_multiSettings, &MultiSettings::configurationRenamed, this,
            &UI_Constructor::screenStateConfigurationRenamed, Qt::DirectConnection);
    connect(m_multiSettings, &MultiSettings::configurationDeleted, this,
            &UI_Constructor::screenStateConfigurationDeleted, Qt::DirectConnection);
}

void UI_Constructor::connectTimers()
{
    // A precise timer keeps to the millisecond where it can; Qt's default coarse type may be off
    // by five percent, which is 5 ms on this 100 ms tick.
    m_guiTimer.setTimerType(Qt::PreciseTimer);
    // Single-shot, so a slow guiUpdate cannot have ticks pile up behind it. The start below gives
    // just one tick; each further one needs the timer to be started again.
    m_guiTimer.setSingleShot(true);
    connect(&m_guiTimer, &QTimer::timeout, this, &UI_Constructor::guiUpdate);
    m_guiTimer.start(100);
    m_pttReleaseTimer.setTimerType(Qt::PreciseTimer);
    m_pttReleaseTimer.setSingleShot(true);
    connect(&m_pttReleaseTimer, &QTimer::timeout, this, &UI_Constructor::stopTx2);
    // This timer and the three below are only prepared here. Each fires once per start, and
    // starting one that is already running begins its wait anew.
    m_logQSOTimer.setSingleShot(true);
    connect(&m_logQSOTimer, &QTimer::timeout, this, &UI_Constructor::on_logQSOButton_clicked);
    m_tuneTimer.setSingleShot(true);
    connect(&m_tuneTimer, &QTimer::timeout, this, &UI_Constructor::end_tuning);
    m_tuneATUTimer.setSingleShot(true);
    connect(&m_tuneATUTimer, &QTimer::timeout, this, &UI_Constructor::stopTuneATU);
    m_repeatTimer.setSingleShot(true);
    connect(&m_repeatTimer, &QTimer::timeout, this, &UI_Constructor::TxAgain);
}

void UI_Constructor::connectClockAndWaterfallOffsets()
{
    auto *clock = DriftingDateTimeSingleton::getSingleton();
    connect(m_wideGraph, &WideGraph::changeFreq, this, &UI_Constructor::changeFreq);
    connect(m_wideGraph, &WideGraph::qsy, this, &UI_Constructor::qsy);
    // A drift asked for in the waterfall is not applied there. It goes to the clock, and the
    // clock's driftChanged then tells both the window and the waterfall, so both show the value
    // the clock really took, whoever set it.
    connect(m_wideGraph, &WideGraph::want_new_drift, clock, &DriftingDateTimeSingleton::setDrift);
    connect(clock, &DriftingDateTimeSingleton::driftChanged, this, &UI_Constructor::onDriftChanged);
    connect(clock, &DriftingDateTimeSingleton::driftChanged, m_wideGraph, &WideGraph::onDriftChanged);
}

void UI_Constructor::connectTables()
{
    // The selection models are wired, not the tables, so the tables must have their final models
    // by now. Both tables share one handler, which has to find out for itself where the selection
    // changed.
    connect(ui->tableWidgetRXAll->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &UI_Constructor::tableSelectionChanged);
    connect(ui->tableWidgetCalls->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &UI_Constructor::tableSelectionChanged);
}

void UI_Constructor::startWorkerThreads()
{
    // Each priority is held as a plain number and cast here, so it must be one of the
    // QThread::Priority values.
    m_networkThread.start(static_cast<QThread::Priority>(m_networkThreadPriority));
    m_audioThread.start(static_cast<QThread::Priority>(m_audioThreadPriority));
    m_notificationThread.start(static_cast<QThread::Priority>(m_notificationThreadPriority));
    // Set once the three threads have been started and before the decoder is.
    m_threadsStarted = true;
    m_decoder->start(static_cast<QThread::Priority>(m_decoderThreadPriority));
}

void UI_Constructor::startAudio()
{
    // The emits only post requests to the workers' threads. If a thread's event loop is not
    // running yet, the request waits in its queue and is served when the loop starts. The detector
    // is handed over as the receiver of the input samples.
    emit startAudioInputStream(m_config->audio_input_device(), m_audioInputFrames, m_detector,
                               m_config->audio_input_channel());
    // Mono opens one channel; every other channel choice opens two.
    emit initializeAudioOutputStream(m_config->audio_output_device(),
                                     m_config->audio_output_channel() == AudioDevice::Mono ? 1u : 2u,
                                     static_cast<unsigned>(m_audioOutputBufferMs));
    emit initializeNotificationAudioOutputStream(m_config->notification_audio_output_device(),
                                                 static_cast<unsigned>(m_audioOutputBufferMs));
}

void UI_Constructor::placeWaterfall()
{
    // The indexes build on each other: the gap takes place 1, the waterfall 2 and the second gap
    // 3, and whatever stood at place 1 moves behind them.
    ui->horizontalLayoutBand->insertSpacing(1, 6);
    // The layout's parent widget becomes the owner, so the smart pointer must let go or the
    // waterfall would be deleted twice. m_wideGraph still points to it. Stretch 1 gives it the
    // spare width.
    ui->horizontalLayoutBand->insertWidget(2, m_wideGraphOwner.release(), 1);
    ui->horizontalLayoutBand->insertSpacing(3, 8);
}

void UI_Constructor::finishFormSetup()
{
    // 36: menu-bar entries that are disabled go.
    for (QAction *action : ui->menuBar->actions())
        if (!action->isEnabled())
            ui->menuBar->removeAction(action);

    // 37, 38: start-up toggles and the exclusive submode group.
    ui->actionModeAutoreply->setChecked(m_config->autoreply_on_at_startup());
    ui->spotButton->setChecked(m_config->spot_to_reporting_networks());
    m_submodeActions = new QActionGroup(this);
    for (QAction *action : {ui->actionModeZELNormal, ui->actionModeZELFast, ui->actionModeZELTurbo,
                            ui->actionModeZELSlow, ui->actionModeZELUltra})
        m_submodeActions->addAction(action);
    // Exclusive: checking one speed unchecks the one checked before, so at most one of the five is
    // on.
    m_submodeActions->setExclusive(true);

    // 39, 40: the mode button, monitor and heartbeat controls, compose and receive filters.
    ui->modeButton->installEventFilter(
        new EventFilter::MouseButtonPress(this, [this](QMouseEvent *event) { return onModeButtonPressed(event); }));
    prepareMonitorControls();
    // Heartbeat mode starts on only if its menu entry is checked and the current speed can send
    // heartbeats.
    prepareHeartbeatMode(canCurrentModeSendHeartbeat() && ui->actionModeZELHB->isChecked());
    ui->extFreeTextMsgEdit->installEventFilter(
        new EventFilter::EnterKeyPress(this, [this](QKeyEvent *event) { return onComposeEnterKey(event); }));
    // In a scrolling text widget mouse events arrive at the viewport, so the filter sits there.
    // Key events go to the widget itself, which is why the compose filter above is on the edit.
    ui->textEditRX->viewport()->installEventFilter(new EventFilter::MouseButtonDblClick(
        this, [this](QMouseEvent *event) { return onReceiveTextDoubleClicked(event); }));

    // 41: context menus and view actions; headers neither clickable nor highlighted.
    connectContextMenus();
    for (QTableWidget *table : {ui->tableWidgetRXAll, ui->tableWidgetCalls}) {
        table->horizontalHeader()->setSectionsClickable(false);
        table->horizontalHeader()->setHighlightSections(false);
    }
    connectInboxViews();
    connectTables();

    // 42: a selection keeps its colour when the table loses focus.
    for (QTableWidget *table : {ui->tableWidgetRXAll, ui->tableWidgetCalls}) {
        QPalette palette = table->palette();
        // Only the inactive highlight is replaced, with the table's own active one. The palette is
        // a copy and has no effect until it is set back.
        palette.setBrush(QPalette::Inactive, QPalette::Highlight,
                         QBrush{palette.color(QPalette::Active, QPalette::Highlight)});
        table->setPalette(palette);
    }

    // 43: transmit times; the mode buttons' cursors and grid columns; the dial buttons.
    auto const now = DriftingDateTime::currentDateTimeUtc();
    // The last start is placed five minutes back and the last stop half a period before the next
    // cycle. With a 30 second period and a next cycle at 12:00:30, the stop time is 12:00:15.
    m_lastTxStartTime = now.addSecs(-300);
    m_lastTxStopTime = nextTransmitCycle().addSecs(-(m_TRperiod / 2));
    for (QWidget *child : ui->buttonGrid->findChildren<QWidget *>())
        if (child->objectName().contains(QStringLiteral("Button")))
            child->setCursor(Qt::PointingHandCursor);
    // An equal minimum width and equal stretch keep the three columns the same width as the window
    // grows.
    for (int column = 0; column < 3; ++column) {
        ui->gridLayout_8->setColumnMinimumWidth(column, 75);
        ui->gridLayout_8->setColumnStretch(column, 1);
    }
    ui->dialFreqUpButton->setFixedSize(30, 24);
    ui->dialFreqDownButton->setFixedSize(30, 24);
}
