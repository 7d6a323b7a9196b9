#pragma once
// The main window: owner of every long-lived object of the running station (settings store,
// waterfall, audio chain, decoder, worker threads, network objects) and of the bookkeeping of what
// is heard and sent. One class, declared here whole; its member functions live in one source file
// per capability, named in the block that declares them. Everything runs on the GUI thread unless
// a signal is said to reach a worker.
//
// The members are public: the window's parts live in many files and the tests drive them
// directly. Objects of later subsystems are forward-declared and made by private construction
// steps in their owners' files; such a pointer is null until its step makes the object.

#include "ApiAsker.h"
#include "AprsInboundRelay.h"
#include "AudioDevice.h"
#include "Configuration.h"
#include "MainWindowRecords.h"
#include "Message.h"
#include "NetworkRequestHandler.h"
#include "QPriorityQueue.h"
#include "Radio.h"
#include "SoundOutput.h"
#include "StationData.h"
#include "StationList.h"
#include "Transceiver.h"
#include "TransmitDecisions.h"
#include "Varicode.h"
#include "ZELDecoder.h"
#include "ZELDecoderEvent.h"
#include "ZELMessageBox.h"
#include "activity_views.h"

#include <QAudioDevice>
#include <QByteArray>
#include <QCache>
#include <QDateTime>
#include <QDir>
#include <QFont>
#include <QHash>
#include <QItemSelection>
#include <QJsonObject>
#include <QLabel>
#include <QList>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMap>
#include <QMetaType>
#include <QPair>
#include <QPoint>
#include <QPointer>
#include <QProgressBar>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QTextBlock>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

class QAction;
class QActionGroup;
class QDockWidget;
class QMenu;
class QNetworkAccessManager;
class QPushButton;
class QSettings;
class QTableWidget;
class QTextEdit;
class Ui_UI_Constructor;

class APRSISClient;
class Detector;
class KIVORMessageClient;
class KIVORMessageMapper;
class ContactFanOut;
class LogBook;
class LogQSO;
class MessageClient;
class MessagePanel;
class NoticeQueue;
class MessageServer;
class Modulator;
class MultiSettings;
class NetworkAccessManager;
class NotificationAudio;
class PSKReporter;
class SelfDestructMessageBox;
class SpectrumStep;
class SoundInput;
class SpotClient;
class TCPClient;
class TextLogs;
class TxLoop;
class WideGraph;
namespace Styles {
class OffsetSliderWidget;
}
namespace activity_state {
struct Job;
class Writer;
enum class Outcome;
} // namespace activity_state

// "mainwindow.zel": every part of the main window logs here (warnings on by default).
QLoggingCategory const &mainwindow_zel();
// "decoder.zel": decode scheduling (warnings on by default).
QLoggingCategory const &decoder_zel();

// Owns an object of a class this header only declares: the owner's source file, where the class
// is complete, hands the object over together with its deleter.
template <typename T>
using OwnedBy = std::unique_ptr<T, void (*)(T *)>;

class UI_Constructor : public QMainWindow, public NetworkRequestHandler
{
    Q_OBJECT

public:
    // ---- Records (MainWindowRecords.h) ----
    using ActivityDetail = mainwindow::ActivityDetail;
    using CallDetail = mainwindow::CallDetail;
    using CommandDetail = mainwindow::CommandDetail;
    using MessageBuffer = mainwindow::MessageBuffer;
    using Callback = mainwindow::Callback;
    using PrioritizedMessage = mainwindow::PrioritizedMessage;
    using PendingConfirmation = mainwindow::PendingConfirmation;
    using DecodeParams = mainwindow::DecodeParams;
    using FrameCacheKey = mainwindow::FrameCacheKey;
    using CachedDirectedType = mainwindow::CachedDirectedType;
    using SortByReverse = mainwindow::SortByReverse;

    using BandActivity = QMap<int, QList<ActivityDetail>>;
    using CallActivity = QMap<QString, CallDetail>;
    using FrameQueue = QList<QPair<QString, int>>; // frame text and frame-type bits

    // ---- Shell: construction, destruction, overrides (UI_Constructor.cpp) ----

    // Builds the whole window (the order is that of its construction steps); throws
    // std::runtime_error "Fatal initialization exception" when the window was closed while a
    // start-up dialog ran inside the constructor, and lets the settings store's start-up failures
    // through. No thread is left running when it throws.
    UI_Constructor(QString const &programVersion, QDir const &tempDir, bool multiple, MultiSettings *settings,
                   QWidget *parent = nullptr);
    // Exports the FFT wisdom, stops the network, audio and notification threads and the decoder.
    ~UI_Constructor() override;

    bool eventFilter(QObject *object, QEvent *event) override; // mainwindowIdle.cpp
    void childEvent(QChildEvent *event) override;              // mainwindowIdle.cpp
    void keyPressEvent(QKeyEvent *event) override;             // mainwindowIdle.cpp
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override; // mainwindowSettings.cpp: the minimum size follows the layout

    // ---- The window on its screen (windowLayout.cpp) ----
    static constexpr QSize kLeastWindowSize{800, 400};
    // What the layout needs (at least kLeastWindowSize), within what the screen has room for.
    QSize leastWindowSize() const;
    // Whether the screen holds the central area and the docked inbox side by side; when it does
    // not, an inbox docked beside floats as a window of its own (true when it was floated).
    bool roomForInboxBeside() const;
    bool floatInboxWithoutRoom();
    // The screen's available area less the window's frame (a guess of it until it is known).
    QSize screenRoom() const;
    QPoint centredFramePosition() const;
    // A first start: a size for the screen that shows the tables' and the inbox's columns and
    // the waterfall's Control panel whole where there is room, centred; the waterfall's span.
    void applyFirstStartLayout();
    void centreOnKnownFrame();
    static constexpr int kFrameWatchTries = 40;
    void watchForFrame(int triesLeft); // centreOnKnownFrame until the frame is known, or no tries are left
    // A stored size or place the screen no longer holds is brought inside it.
    void fitToScreen();
    // The waterfall shows 0 to 3000 Hz at its present width.
    void showDefaultWaterfallSpan();

    QByteArray wisdomFileName() const;
    // Quits and waits for the worker threads and the decoder; deletes the workers of a thread
    // that never ran. Safe to call more than once.
    void stopWorkerThreads();
    // "Fatal initialization exception" when the window was closed during construction.
    void checkConstructionValid() const;

    // ---- Construction and connection steps (mainwindowConnections.cpp unless named) ----
    void createAudioObjects();
    void moveWorkersToThreads();
    void connectAudio();
    void connectWaterfall();
    void connectDecoder();
    void connectSettingsHandlers(); // fonts, colours, schedule, audio enumeration, configuration name
    void connectRig();
    void connectTimers();
    void connectClockAndWaterfallOffsets();
    void connectTables();
    void startWorkerThreads();
    void startAudio();
    void placeWaterfall();
    void finishFormSetup();
    void importWisdom();

    // ---- Signals (connections in Part order; receivers named) ----
Q_SIGNALS:
    void apiSetMaxConnections(int n);              // MessageServer::setMaxConnections
    void apiSetServer(QString host, quint16 port); // MessageServer::setServer
    void apiStartServer();                         // MessageServer::start
    void apiStopServer();                          // MessageServer::stop
    void apiSendMessage(Message const &message);   // MessageServer::send (queued): sent unasked
    // MessageServer::reply (queued): a request's answer, for the client that asked it
    void apiSendReply(Message const &message, ApiAsker const &asker);
    void aprsClientEnqueueSpot(QString by_call, QString from_call, QString grid, QString comment);
    void aprsClientEnqueueThirdParty(QString by_call, QString from_call, QString text);
    void aprsClientEnqueueAck(QString from_call, QString to_call, QString messageId);
    void aprsClientSetSkipPercent(float skipPercent);
    void aprsClientSetServer(QString host, quint16 port);
    void aprsClientSetLocalStation(QString mycall, QString passcode);
    void aprsClientSetPaused(bool paused);
    void aprsClientSetIncomingRelayEnabled(bool enabled);
    void aprsClientSendReports();
    void pskReporterSendReport(bool last);
    void pskReporterSetLocalStation(QString call, QString grid, QString antenna);
    void pskReporterAddRemoteStation(QString call, QString grid, Radio::Frequency frequency, QString mode, int snr,
                                     QDateTime time);
    void spotClientSetLocalStation(QString callsign, QString grid, QString info);
    void spotClientEnqueueCmd(QString cmd, QString from, QString to, QString path, QString text, QString grid,
                              QString extra, int submode, int dial, int offset, int snr);
    void spotClientEnqueueSpot(QString callsign, QString grid, int submode, int dial, int offset, int snr);
    void playNotification(QString const &name);                                   // NotificationAudio::play
    void initializeNotificationAudioOutputStream(QAudioDevice const &, unsigned); // NotificationAudio::setDevice
    void initializeAudioOutputStream(QAudioDevice const &, unsigned channels, unsigned msBuffered); // SoundOutput
    void startAudioInputStream(QAudioDevice const &, int framesPerBuffer, AudioDevice *sink,
                               AudioDevice::Channel); // SoundInput::start
    void suspendAudioInputStream();                   // SoundInput::suspend
    void resumeAudioInputStream();                    // SoundInput::resume
    void FFTSize(unsigned);                           // Detector::setBlockSize
    void finished();                                  // SoundInput::stop; close of window, waterfall, log dialog
    void transmitFrequency(double hz);                // Modulator::setAudioFrequency
    void endTransmitMessage(bool quick);              // Modulator::stop
    void tune(bool on);                               // Modulator::tune
    void sendMessage(double frequency, int submode, double txDelay, SoundOutput *stream,
                     AudioDevice::Channel channel); // Modulator::start
    void outAttenuationChanged(qreal dB);           // SoundOutput::setAttenuation
    void submodeChanged(Varicode::SubmodeType);     // TxLoop::onModeChange of both loops
    void messageAdded(int id);                      // MessagePanel::refresh
    // A message ran to its last frame (it was not halted), with the text sent so far; held
    // messages count as delivered on it.
    void txMessageSent(QString const &text);

    // ---- Slots the form connects by name (owner files named) ----
public Q_SLOTS:
    // mainwindowActions.cpp (main menus, mode actions, panes)
    void on_actionAbout_triggered();
    void on_actionBand_Activity_Line_Per_Message_triggered(bool checked);
    void on_actionCheck_for_Updates_triggered();
    void on_actionClear_All_Activity_triggered();
    void on_actionClear_Band_Activity_triggered();
    void on_actionClear_Call_Activity_triggered();
    void on_actionClear_RX_Activity_triggered();
    void on_actionCopyright_Notice_triggered();
    void on_actionEnable_Monitor_RX_toggled(bool checked);
    void on_actionEnable_Reporting_SPOT_toggled(bool checked);
    void on_actionEnable_Transmitter_TX_toggled(bool checked);
    void on_actionEnable_Tuning_Tone_TUNE_toggled(bool checked);
    void on_actionFocus_Band_Activity_Table_triggered();
    void on_actionFocus_Call_Activity_Table_triggered();
    void on_actionFocus_Message_Receive_Area_triggered();
    void on_actionFocus_Message_Reply_Area_triggered();
    void on_actionHeartbeatAcknowledgements_toggled(bool checked);
    void on_actionModeAutoreply_toggled(bool checked);
    void on_actionModeZELFast_triggered();
    void on_actionModeZELHB_toggled(bool checked);
    void on_actionModeZELNormal_triggered();
    void on_actionModeZELSlow_triggered();
    void on_actionModeZELTurbo_triggered();
    void on_actionModeZELUltra_triggered();
    void on_actionModeMultiDecoder_toggled(bool checked);
    void on_actionOpen_log_directory_triggered();
    void on_actionReset_Window_Sizes_triggered();
    void on_actionSetOffset_triggered();
    void on_actionSettings_triggered();
    void on_actionShow_Band_Activity_triggered(bool checked);
    void on_actionShow_Band_Heartbeats_and_ACKs_triggered(bool checked);
    void on_actionShow_Call_Activity_triggered(bool checked);
    void on_actionShow_Frequency_Clock_triggered(bool checked);
    void on_actionShow_Fullscreen_triggered(bool checked);
    void on_actionShow_Statusbar_triggered(bool checked);
    void on_actionShow_Waterfall_Controls_triggered(bool checked);
    void on_actionShow_Waterfall_Time_Drift_Controls_triggered(bool checked);
    void on_actionShow_Waterfall_triggered(bool checked);
    void on_actionUser_Guide_triggered();
    void on_menuControl_aboutToShow();
    void on_menuModeZEL_aboutToShow();
    void on_menuWindow_aboutToShow();
    void on_monitorButton_clicked(bool checked);
    void on_monitorButton_toggled(bool checked);
    void on_monitorTxButton_toggled(bool checked);
    void on_spotButton_clicked(bool checked); // networkSpotting.cpp
    void on_spotButton_toggled(bool checked);
    void on_tuneButton_clicked(bool checked);       // mainwindowMode.cpp
    void on_tuneButton_toggled(bool checked);       // mainwindowMode.cpp
    void on_outAttenuation_valueChanged(int value); // mainwindowMode.cpp
    void on_readFreq_clicked();                     // mainwindowRig.cpp
    void on_dialFreqDownButton_clicked();           // mainwindowRig.cpp
    void on_dialFreqUpButton_clicked();             // mainwindowRig.cpp
    // macroButtons.cpp (transmit-row buttons)
    void on_cqMacroButton_clicked();
    void on_cqMacroButton_toggled(bool checked); // repeatLoops.cpp
    void on_hbMacroButton_clicked();
    void on_hbMacroButton_toggled(bool checked); // repeatLoops.cpp
    void on_infoMacroButton_clicked();
    void on_macrosMacroButton_pressed();
    void on_queryButton_pressed(); // buildQueryMenu.cpp
    void on_replyMacroButton_clicked();
    void on_snrMacroButton_clicked();
    void on_statusMacroButton_clicked();
    void on_deselectButton_pressed(); // callsignSelection.cpp
    // transmit.cpp
    void on_startTxButton_toggled(bool checked);
    void on_stopTxButton_clicked();
    // callsignSelection.cpp
    void on_tableWidgetCalls_cellClicked(int row, int column);
    void on_tableWidgetCalls_cellDoubleClicked(int row, int column);
    void on_tableWidgetRXAll_cellClicked(int row, int column);
    void on_tableWidgetRXAll_cellDoubleClicked(int row, int column);
    // contactLogging.cpp
    void on_logQSOButton_clicked();
    void on_actionAdd_Log_Entry_triggered();
    void on_actionErase_ALL_TXT_triggered();
    void on_actionErase_quorvex_log_adi_triggered();

public:
    // ---- Callbacks and settings handlers of the constructor (mainwindowCallbacks.cpp) ----
    AprsInboundRelay *createAprsInboundRelay(); // the relay with the four callbacks, parent the window
    AprsInboundRelay::CallActivityInfo aprsCallLookup(QString const &callsign) const;
    void aprsNotice(QDateTime const &time, QString const &text);
    bool aprsTransmit(QString const &text); // false: not queued
    void aprsAck(QString const &from_call, QString const &to_call, QString const &messageId);
    void connectKivorHandlers(); // only when the KIVORA client exists
    void onKivorServerChanged(QString const &host);
    void onKivorServerPortChanged(quint16 port);
    void onKivorTTLChanged(int ttl);
    void onKivorInterfacesChanged(QStringList const &names);
    void onKivorProtocolEnabledChanged(bool on);
    void onTableFontChanged();
    void onRxTextFontChanged();
    void onComposeTextFontChanged();
    void refreshColors();
    void onConfigurationNameChanged(QString const &name);
    bool onComposeEnterKey(QKeyEvent *event);
    bool onDialFrequencyPressed(QMouseEvent *event);
    bool onCallsignPressed(QMouseEvent *event);
    bool onModeButtonPressed(QMouseEvent *event);
    bool onReceiveTextDoubleClicked(QMouseEvent *event);

    // ---- GUI tick (guiUpdate.cpp) ----
    void guiUpdate();
    void updateClockUI(QDateTime const &now);
    void updateCallsignLabel();
    void resetTimeDeltaAverage();

    // ---- Main window settings (mainwindowSettings.cpp) ----
    void readSettings();
    void writeSettings();
    void readCallActivitySettings();
    void writeCallActivitySettings();

    // ---- Activity state file (screenState.cpp) ----
    QString screenStatePath() const;
    void requestScreenStateSave();
    void saveScreenState();             // written before it returns (closing the window)
    void saveScreenStateInBackground(); // handed to the writer's thread (the tick)
    void screenStateSaved(activity_state::Outcome outcome, QString const &error);
    activity_state::Job screenStateJob();
    QString receiveTextHtml(); // textEditRX as HTML, made again only after a change
    void loadScreenState();
    // A configuration renamed or deleted from the menu: its entry moves with it or goes, at once.
    void screenStateConfigurationRenamed(QString const &from, QString const &to);
    void screenStateConfigurationDeleted(QString const &name);
    void rewriteScreenState(QJsonObject root);
    void restoreOutgoingText(); // the compose text of the file, into an empty compose box

    // ---- Status bar, top bar and styles (mainwindowStyles.cpp) ----
    void createStatusBar();
    void applyTopBarStyle();
    void fitTopBarButtons();
    void setup_status_bar();
    void placeOffsetSlider();
    QString submodeStatusName() const;
    void updateAutoReplyLabel();
    void updateDialFrequencyLabel();
    void showStatusMessage(QString const &message);

    // ---- The audio sink: spectrum for the waterfall, then decode scheduling (dataSink.cpp) ----
    void prepareSpectrumStep();
    void dataSink(qint64 frames);

    // ---- Decode scheduling (decodeSchedule.cpp) ----
    void decode(int k);
    bool decodeEnqueueReady(int k, int k0);
    bool decodeEnqueueReadyExperiment(int k, int k0);
    bool isDecodeReady(int submode, int k, int k0, int *start, int *next, int *windowStart, int *windowSize,
                       int *cycle);
    bool decodeProcessQueue(int *submode);
    void decodeStart();
    void decodeBusy(bool busy);
    void decodeDone();

    // ---- Decoder events (processDecodeEvent.cpp) ----
    void processDecodeEvent(ZEL::Event::Variant const &event);
    void postDecode(bool isNew, QString const &line);

    // ---- Multi-frame messages (processBufferedActivity.cpp) ----
    void processIdleActivity();
    void processCompoundActivity();
    void processBufferedActivity();
    bool hasExistingMessageBuffer(int submode, int offset, bool drift, int *pPrevOffset);
    bool hasExistingMessageBufferToMe(int *pOffset);
    bool hasClosedExistingMessageBuffer(int offset);
    QString lookupCallInCompoundCache(QString const &call);

    // ---- Received activity and receive text (processRxActivity.cpp) ----
    void processRxActivity();
    void processActivity(bool force);
    void displayTextForFreq(QString text, int freq, QDateTime date, bool isTx, bool isNewLine, bool isLast);
    int writeMessageTextToUI(QDateTime date, QString text, int freq, bool isTx, int block = -1);
    void writeNoticeTextToUI(QDateTime date, QString text);
    void rxFrameBlocksRemoved(int lastBlock, int count);

    // ---- Call activity and heartbeat rate limit (processHeartbeatRateLimit.cpp) ----
    void logCallActivity(CallDetail cd, bool spot = true);
    void logHeardGraph(QString from, QString to);
    void processHeartbeatRateLimit(QString const &callsign);
    QString hbBlockingPath() const;
    bool isMyCallIncluded(QString const &text) const;
    bool isAllCallIncluded(QString const &text) const;
    bool isGroupCallIncluded(QString const &text) const;

    // ---- Activity caches and clearing (activityCache.cpp) ----
    void cacheActivity(QString band);
    void restoreActivity(QString band);
    // `keepCompose`: the band glue clears by itself, so the compose box keeps what the operator
    // typed or is sending; the menu's clears empty and unlock it.
    void clearActivity(bool keepCompose = false);
    void clearBandActivity();
    void clearRXActivity(bool keepCompose = false);
    void clearCallActivity();

    // ---- Activity tables (displayBandActivity.cpp, displayCallActivity.cpp) ----
    void displayActivity(bool force);
    void requestActivityRedraw(); // both tables, by the tick's next once-a-second step
    void displayBandActivity();
    bool isDirectedOffset(int offset, bool *pIsAllCall);
    void markOffsetDirected(int offset, bool isAllCall);
    void clearOffsetDirected(int offset);
    void markOffsetRecent(int offset);
    bool isRecentOffset(int submode, int offset);
    bool isFreqOffsetFree(int offset, int bandwidth);
    int findFreeFreqOffset(int low, int high, int bandwidth);
    void displayCallActivity();
    // The group rows at the top of the call table (@ALLCALL unless avoided, then the groups in
    // order); sets the callsign column's header to the count of stations shown.
    struct GroupRow
    {
        QString call;
        bool allCall = false;
        QString icon; // "⚑" with messages waiting
        QString iconToolTip;
        QString toolTip;
        bool operator==(GroupRow const &) const = default;
    };
    QList<GroupRow> groupCallsignRows(QTableWidget *table);
    void createGroupCallsignTableRows(QTableWidget *table, QString const &selectedCall);
    QString generateCallDetail(QString const &call);
    // Installs what the views ask of the log and the geodesy (null: the default, knowing nothing).
    void setStationData(std::unique_ptr<StationData> data);

    // ---- Selection and table interaction (callsignSelection.cpp) ----
    QString callsignSelected(bool useInputText = false);
    void callsignSelectedChanged(QString old, QString selected);
    void clearCallsignSelected();
    void tableSelectionChanged(QItemSelection const &selected, QItemSelection const &deselected);

    // ---- Sample activity mode (sampleActivity.cpp) ----
    void initializeDummyData();
    void initializeGroupMessage();

    // ---- Context menus (mainwindowMenus.cpp) ----
    void connectContextMenus(); // construction step: the view context menus and fixed actions
    void buildEditMenu(QMenu *menu, QTextEdit *edit);
    void buildSuggestionsMenu(QMenu *menu, QTextEdit *edit, QPoint const &position);
    void buildSavedMessagesMenu(QMenu *menu);
    void buildRelayMenu(QMenu *menu);
    QAction *buildRelayAction(QString callsign);
    void buildHeartbeatMenu(QMenu *menu);
    void buildCQMenu(QMenu *menu);
    void buildRepeatMenu(QMenu *menu, QPushButton *button, bool isLowInterval, int *interval);
    void buildFrequencyMenu(QMenu *menu);
    void restoreMessage();
    void on_textEditRX_mouseDoubleClickEvent();
    // The right-click menus (positions in the clicked widget's coordinates) and the handlers of
    // their fixed actions.
    void showReceiveTextMenu(QPoint const &position);
    void showComposeMenu(QPoint const &position);
    void showBandActivityMenu(QPoint const &position);
    void showCallActivityMenu(QPoint const &position);
    void showHeaderMenu(QTableWidget *table, QPoint const &position);
    // The jump entries for an offset; with a record, also its speed and drift.
    void addJumpEntries(QMenu *menu, int offset, bool hasRecord, int submode, float tdrift);
    void confirmClearAll();
    void saveReceiveText();
    void removeSelectedActivity();
    void addStationOrGroup();
    void removeSelectedStation();
    void blockSelectedStation();
    void deselectCallsign();
    void setCustomFrequency();
    void chooseRepeatInterval(QAction *entry, QPushButton *button, int *interval);

    // ---- Column visibility and sort (mainwindowColumns.cpp) ----
    void buildColumnLabelMap();
    QString columnLabel(QString const &column) const;
    bool showColumn(QString const &tableKey, QString const &columnKey, bool default_ = true) const;
    void setShowColumn(QString const &tableKey, QString const &columnKey, bool value);
    void buildShowColumnsMenu(QMenu *menu, QString const &tableKey);
    QString getSortBy(QString const &key, QString const &defaultValue) const;
    SortByReverse getSortByReverse(QString const &key, QString const &defaultValue) const;
    void setSortBy(QString const &key, QString const &value);
    void buildSortByMenu(QMenu *menu, QString const &key, QString const &defaultValue,
                         QList<QPair<QString, QString>> const &values);
    void buildBandActivitySortByMenu(QMenu *menu);
    void buildCallActivitySortByMenu(QMenu *menu);

    // ---- Settings hand-off, fonts and pills (mainwindowSettingsDialog.cpp) ----
    void openSettings(int tab = 0);
    void initialize_fonts();
    void set_application_font(QFont const &font);
    void applyPillSettings();

    // ---- Main menus and mode options (mainwindowActions.cpp) ----
    void tryNotify(QString const &event_key);
    bool canCurrentModeSendHeartbeat() const;
    void prepareHeartbeatMode(bool enabled);
    void prepareMonitorControls();
    void checkStartupWarnings();
    void applyMenuSubmode(); // the Mode menu's submode actions
    void fillPaneSizes();    // remembered pane sizes still 0 from the current geometry
    void rememberTextPanes(QList<int> const &sizes);

    // ---- Buttons and mode display (buttonDisplay.cpp) ----
    void updateButtonDisplay();
    void updateTxButtonDisplay();
    void updateHBButtonDisplay();
    void updateCQButtonDisplay();
    void updateModeButtonText();
    void resetPushButtonToggleText(QPushButton *button);
    // ---- Submode set-up, tuning and output attenuation memory (mainwindowMode.cpp) ----
    void setSubmode(int submode);
    void setupZEL();
    void enable_DXCC_entity(bool on);
    void band_changed();
    void stop_tuning();
    void stopTuneATU();
    void end_tuning();

    // ---- Rig glue and band hopping (mainwindowRig.cpp) ----
    void setXIT(int offset);
    void qsy(int hzDelta);
    void changeFreq(int offset);
    void f11f12(int key);
    bool tryRestoreFreqOffset();
    void setRig(Radio::Frequency dial = 0);
    Radio::Frequency dialFrequency() const;
    bool rigOpen();
    void handle_transceiver_update(Transceiver::TransceiverState const &state);
    void handle_transceiver_failure(QString const &reason);
    void rigFailure(QString const &detail);
    void updateCurrentBand();
    void monitor(bool on);
    void displayDialFrequency();
    void recordDial(); // m_dialRecord, taken as the settings dialog opens
    void handle_transceiver_restored(bool opening);
    // Takes up `band`: the waterfall's band, the announcement of the dial shown, the band's power
    // memory and its cached activity.
    void enterBand(QString const &band);
    void setFreq(int offset);
    void onDriftChanged(qint64 driftMs);
    void setDrift(int milliseconds);
    // Shown as notices: the window and the settings dialog stay usable meanwhile.
    void showSoundInError(QString const &error);
    void showSoundOutError(QString const &error);
    void tryBandHop();
    void manualBandHop(StationList::Station const &station);

    // ---- Rig, timer and mode glue: helpers (mainwindowRig.cpp, mainwindowIdle.cpp, mainwindowMode.cpp) ----
    void pushDialToRig();                              // the rig push shared by setRig, qsy and the hop
    void setDialMembers(Radio::Frequency dial);        // both dial members; 0 (or a wrapped sum) changes nothing
    void handleDialChange(Radio::Frequency frequency); // a new receive frequency: logs, spots, waterfall
    std::optional<StationList::Station> bandHopCandidate() const; // the schedule row that applies now
    void releaseTuneButton();                                     // the release half of on_tuneButton_clicked(false)

    // ---- Minute timer, idle watchdog, window filter (mainwindowIdle.cpp) ----
    void on_the_minute();
    void incrementIdleTimer();
    void resetIdleTimer();
    void tx_watchdog(bool triggered);
    void add_child_to_event_filter(QObject *target);
    void remove_child_from_event_filter(QObject *target);

    // ---- Compose text display and statistics (mainwindowCompose.cpp) ----
    void currentTextChanged();
    void updateTextDisplay();
    void refreshTextDisplay();
    void updateTextStatsDisplay(QString text, int frames);
    void updateTextWordCheckerDisplay();
    void putBackComposeText(QString const &text);
    void displayTransmit();
    void waitForFramePreviews(); // at destruction

    // ---- Version check (checkVersion.cpp) ----
    void checkVersion(bool alertOnUpToDate);

    // ---- Outgoing message, frame queue and transmit window (transmit.cpp) ----
    bool ensureCallsignSet(bool alert = true);
    bool ensureCanTransmit();
    bool ensureNotIdle();
    bool ensureKeyNotStuck(QString const &text);
    bool ensureMessageFits(QString const &text);
    bool ensureCreateMessageReady(QString const &text);
    QString createMessage(QString const &text, bool *pDisableTypeahead);
    QString appendMessage(QString const &text, bool isData, bool *pDisableTypeahead);
    QString createMessageTransmitQueue(QString const &text, bool reset, bool isData, bool *pDisableTypeahead);
    void resetMessageTransmitQueue();
    QPair<QString, int> popMessageFrame();
    bool prepareNextMessageFrame();
    bool isMessageQueuedForTransmit() const;
    bool isInDecodeDelayThreshold(int ms) const;
    void prependMessageText(QString const &text);
    // False when nothing went in: a message is queued, or the text would make the message longer
    // than can be sent (the status bar says so).
    bool addMessageText(QString text, bool clear = false, bool selectFirstPlaceholder = false);
    void resetMessage();
    void resetMessageUI();
    // The compose text as the operator can send it again: while a message is on its way, the
    // operator's own text of it, not the form it goes out in. What a halt keeps, and the
    // activity state saves.
    QString composedText() const;
    void keepPreviousMessage(QString const &sent); // m_previousMessage, with the operator's text of it
    QString previousMessageToRestore() const;      // what "Restore Previous Message" puts back
    void toggleTx(bool start);
    void startTx();
    void stopTx();
    void stopTx2();
    void TxAgain();
    void prepareSending(qint64 nowMs);
    void refuseToSendIn30mWSPRBand();
    void emitPTT(bool on);
    void emitTones();
    void transmit();
    void transmitDisplay(bool transmitting);
    void auto_tx_mode(bool on);
    QDateTime nextTransmitCycle() const;
    void write_transmit_entry(QString const &fileName);
    // Halts, frame windows and PTT confirmation (transmit.cpp).
    void haltTransmission(QString const &reason);        // the stop operation with a notice; loops cancelled
    void haltKeepingDraft();                             // a halt that leaves a draft not being sent alone
    int txWindowSubmode() const;                         // the open window's submode, else the current one
    bool encodeCurrentFrame();                           // the tones of the current frame into itone
    void endFrameWindow();                               // the in-window flags cleared at a frame's end
    void releaseAfterFrame();                            // PTT release timer, monitoring back on, status
    void missedFrameWindow();                            // a window closed without the modulator starting
    void confirmPtt(bool previousPtt, bool reportedPtt); // from handle_transceiver_update

    // ---- Prioritised transmit queue and macros (txQueue.cpp) ----
    // False, with a warning, when the queue is full (kTxQueueLimit).
    bool enqueueMessage(int priority, QString message, int offset, Callback callback);
    void resetQueue();
    void processTxQueue();
    // As enqueueMessage; with markersMaySend false the marker words do not send it at once; with
    // alwaysSends it is sent once taken, also while automatic replies are off.
    bool enqueueTxMessage(int priority, QString message, int offset, Callback callback, bool markersMaySend,
                          bool alwaysSends = false);
    QMap<QString, QString> buildMacroValues() const;
    static QString since(QDateTime const &time);
    static QString replaceMacros(QString const &text, QMap<QString, QString> const &values, bool prune);

    // ---- Heartbeats, CQ calls and repeat loops (repeatLoops.cpp) ----
    void createRepeatLoops();
    void connectRepeatLoops();
    void setRepeatLoopTxDelay(qint64 ms);
    void completeRepeatLoopPlumbing();
    void sendHB();
    void sendCQ(bool repeat = false);
    void sendHeartbeatAck(QString const &toCallsign, int snr, QString const &extra);
    bool presentlyWantHBReplies() const;

    // ---- Directed commands (processCommandActivity.cpp) ----
    void processCommandActivity();

    // ---- Stored messages (commandStorage.cpp) ----
    int addCommandToStorage(QString type, CommandDetail command);
    int addCommandToMyInbox(CommandDetail command);
    int getNextMessageIdForCallsign(QString const &callsign);
    int getNextGroupMessageIdForCallsign(QString const &group, QString const &callsign);
    int getLookaheadMessageIdForCallsign(QString const &callsign, int afterId);
    int getLookaheadGroupMessageIdForCallsign(QString const &group, QString const &callsign, int afterId);
    int countUnreadForCallsign(QString const &callsign);
    int countGroupUnreadForCallsign(QString const &group, QString const &callsign);
    bool markMsgDelivered(int id, Message const &message);
    bool markGroupMsgDeliveredForCallsign(int id, QString const &callsign);
    bool hasMessageHistory(QString const &callsign);
    static QStringList parseRelayPathCallsigns(QString const &from, QString const &text);
    QString inboxPath() const;

    // ---- Inbox dock and counts (inboxDock.cpp) ----
    void ensureMessageDock();
    void widenMessageDock();  // shown by the operator: to the panel's size hint
    void connectInboxViews(); // construction step: messageAdded to the panel, the inbox action
    void refreshInboxCounts();

    // ---- Confirmation of automatic replies (confirmThenEnqueueMessage.cpp) ----
    // The timeout is in seconds; markersMaySend as for enqueueTxMessage.
    void confirmThenEnqueueMessage(int timeout, int priority, QString message, int offset, Callback callback,
                                   bool markersMaySend = true);

    // ---- Query menu (buildQueryMenu.cpp) ----
    void buildQueryMenu(QMenu *menu, QString callsign);

    // ---- Local API: objects and output (networkOutput.cpp) ----
    void createNetworkObjects();
    void moveNetworkObjectsToThread();
    void deleteUnstartedNetworkObjects(); // when construction fails before the network thread ran
    void setUdpApiPort(quint16 port);     // the UDP API client's port, when the client exists
    void connectNetwork();                // TCP API server, spotting objects, UDP API client
    void connectNetworkSettings();        // the UDP API address signals of the settings store
    bool canSendNetworkMessage() const;
    void sendNetworkMessage(QString const &type, QString const &value);
    void sendNetworkMessage(QString const &type, QString const &value, QVariantMap const &params);
    void udpNetworkMessage(Message const &message);
    void tcpNetworkMessage(Message const &message, ApiAsker const &asker);
    void prepareApi();
    void statusUpdate();
    void statusChanged();

    // ---- Local API: requests (networkMessage.cpp, networkStation.cpp, networkRxTx.cpp, networkInbox.cpp)
    void networkMessage(Message const &message) override; // a request that no TCP client asked
    // A request and who asked it over TCP (none: another way); its answer goes back with the asker.
    void networkMessage(Message const &message, ApiAsker const &asker);
    void sendFreeText(QString const &text) override; // a KIVORA logger's FreeText to send (networkKivor.cpp)

    // ---- Spotting and APRS-IS (networkSpotting.cpp) ----
    void prepareSpotting();
    void processSpots();
    void spotSetLocal();
    void pskSetLocal();
    void aprsSetLocal();
    void spotReport(int submode, int dial, int offset, int snr, QString const &callsign, QString const &grid);
    void spotCmd(CommandDetail const &cmd);
    void spotAprsGrid(int dial, int offset, int snr, QString callsign, QString grid);
    void spotAprsCmd(CommandDetail const &cmd);
    void pskLogReport(QString const &mode, int dial, int offset, int snr, QString const &callsign, QString const &grid,
                      QDateTime const &time);
    void pskReporterError(QString const &message);
    bool spotBlocked(QString const &callsign) const; // the block list: the callsign or its base callsign

    // ---- KIVORA protocol (networkKivor.cpp) ----
    void createKivorObjects(); // only when the protocol is on at start
    // The logged-contact fan-out's KIVORA step: QSOLogged, then the ADIF record; nothing unless
    // the client exists and the protocol is on.
    void kivorContactLogged(QDateTime const &time_off, QString const &call, QString const &grid,
                            Radio::Frequency dial_freq, QString const &mode, QString const &rpt_sent,
                            QString const &rpt_received, QString const &my_call, QString const &my_grid,
                            QByteArray const &ADIF);

    // ---- Contact logging and text logs (contactLogging.cpp) ----
    void createLogObjects(); // the log-contact dialog, the log book, the fan-out, the text logs
    void connectLogDialog();
    void reloadLogBook();      // at start, at each mode set-up and after the settings dialog
    void installStationData(); // the views' worked-before, call details and geodesy (stationData.cpp)
    void acceptQSO(QDateTime const &QSO_date_off, QString const &call, QString const &grid, Radio::Frequency dial_freq,
                   QString const &mode, QString const &submode, QString const &rpt_sent, QString const &rpt_received,
                   QString const &comments, QString const &name, QDateTime const &QSO_date_on,
                   QString const &operator_call, QString const &my_call, QString const &my_grid, QByteArray const &ADIF,
                   QVariantMap const &additionalFields);
    void writeAllTxt(QStringView line);
    void writeMsgTxt(QStringView text, int snr, int offset);
    void write_frequency_entry(QString const &fileName);

    // ================================ State ================================

    // Owned objects, in the order they are made.
    NetworkAccessManager *m_networkAccessManager = nullptr;
    std::unique_ptr<Ui_UI_Constructor> ui;
    std::unique_ptr<Configuration> m_config;
    std::unique_ptr<ZELMessageBox> m_rigErrorMessageBox;
    // Boxes that want no answer (start-up warnings, sound errors): one at a time, centred on the
    // window, not modal. Made on first use, owned by the window.
    NoticeQueue &notices();
    NoticeQueue *m_notices = nullptr;
    std::unique_ptr<WideGraph> m_wideGraphOwner; // until the waterfall joins the form
    QPointer<WideGraph> m_wideGraph;
    OwnedBy<LogQSO> m_logQSO{nullptr, nullptr};
    Detector *m_detector = nullptr;                   // audio thread
    SoundInput *m_soundInput = nullptr;               // audio thread
    Modulator *m_modulator = nullptr;                 // audio thread
    SoundOutput *m_soundOutput = nullptr;             // audio thread
    NotificationAudio *m_notificationAudio = nullptr; // notification thread
    OwnedBy<TxLoop> m_cqLoop{nullptr, nullptr};
    OwnedBy<TxLoop> m_hbLoop{nullptr, nullptr};
    QThread m_networkThread;
    QThread m_audioThread;
    QThread m_notificationThread;
    std::unique_ptr<ZEL::Decoder> m_decoder;
    bool m_threadsStarted = false;
    MessageClient *m_messageClient = nullptr;    // GUI thread, child of the window
    MessageServer *m_messageServer = nullptr;    // network thread
    KIVORMessageClient *m_kivorClient = nullptr; // only when the protocol was on at start
    KIVORMessageMapper *m_kivorMapper = nullptr;
    TCPClient *m_tcpClient = nullptr;
    PSKReporter *m_pskReporter = nullptr;                   // network thread
    SpotClient *m_spotClient = nullptr;                     // network thread
    APRSISClient *m_aprsClient = nullptr;                   // network thread
    AprsInboundRelay *m_aprsInboundRelay = nullptr;         // GUI thread, child of the window
    std::unique_ptr<AprsRelaySettings> m_aprsRelaySettings; // what the relay reads of the settings
    Styles::OffsetSliderWidget *m_offsetSlider = nullptr;
    QDockWidget *m_messageDock = nullptr;
    MessagePanel *m_messagePanel = nullptr;
    OwnedBy<LogBook> m_logBook{nullptr, nullptr};
    // What the views ask of the log and the geodesy; the logging side replaces the default.
    std::unique_ptr<StationData> m_stationData = std::make_unique<NoStationData>();
    QActionGroup *m_submodeActions = nullptr;
    OwnedBy<SpectrumStep> m_spectrumStep{nullptr, nullptr};
    OwnedBy<TextLogs> m_textLogs{nullptr, nullptr}; // its header-due flag heads the receive log

    // Timers (no parent, single-shot).
    QTimer m_guiTimer;
    // Called by the tick after each of its steps with the step's name, when set (timing figures).
    std::function<void(char const *)> m_tickStepDone;
    QTimer m_pttReleaseTimer;
    QTimer m_logQSOTimer; // never started
    QTimer m_tuneTimer;
    QTimer m_tuneATUTimer; // never started
    QTimer m_repeatTimer;  // never started
    QTimer m_minuteTimer;
    QTimer m_refreshTextTimer;

    // Status bar, in the order it shows them.
    QLabel m_txStatusLabel{QStringLiteral("Receiving")};
    QLabel m_configurationLabel;
    QLabel m_lastTxLabel;
    QLabel m_modeLabel;
    QLabel m_dialFrequencyLabel;
    QLabel m_autoReplyLabel;
    QProgressBar m_periodProgressBar;
    QLabel m_textStatsLabel;

    // Shell.
    bool m_valid = true;
    bool m_constructed = false; // the constructor has finished
    bool m_multiple = false;
    QString m_programVersion;
    MultiSettings *m_multiSettings = nullptr;
    QSettings *m_settings = nullptr;
    QPushButton *m_configurationsButton = nullptr;

    // Rig, frequencies and offsets.
    Transceiver::TransceiverState m_rigState;
    Radio::Frequency m_freqNominal = 0;
    Radio::Frequency m_freqTxNominal = 0;
    Radio::Frequency m_dialFrequencySetting = 14078000;
    Radio::Frequency m_lastBandHopFrequency = 0;
    Radio::Frequency m_lastLoggedDialFrequency = 0;
    int m_freq = 0; // audio offset, Hz
    int m_XIT = 0;
    int m_pendingOffsetRestore = 0; // 0: none
    QString m_currentBand;
    bool m_splitActive = false;
    qint64 m_lastDialChange = 0; // drift-corrected epoch seconds
    bool m_bandHopCheckDue = false;
    bool m_retryRigSilently = true;
    bool m_storeAttenuationChanges = true;
    QHash<QString, QVariant> m_txPowerMemory;
    QHash<QString, QVariant> m_tunePowerMemory;
    // The window's dial as the settings dialog found it, held while the dialog is open: a rig
    // tried there and cancelled leaves the window as it was (handle_transceiver_restored).
    struct DialRecord
    {
        Radio::Frequency nominal = 0;
        Radio::Frequency txNominal = 0;
        Radio::Frequency setting = 0;
        QString band;
        QMap<QString, BandActivity> bandActivityByBand;
        QMap<QString, CallActivity> callActivityByBand;
        QMap<QString, QString> rxTextByBand;
        QMap<QString, QMap<QString, QSet<QString>>> hearingGraphByBand;
        QMap<QString, QMap<QString, QSet<QString>>> heardByGraphByBand;
        QHash<QString, QVariant> txPowerMemory;
    };
    std::optional<DialRecord> m_dialRecord;
    Radio::Frequency m_wsprWarnedFrequency = 0;

    // Submode, period and tick.
    int m_nSubMode = 0;
    int m_TRperiod = 60;
    unsigned m_FFTSize = 3456;
    double m_txDelay = 0.; // s
    qint64 m_lastClockSecond = -1;
    bool m_activityProcessingRequested = false;
    bool m_activityDisplayRequested = false;

    // Decoding.
    bool m_decoderBusy = false;
    QDateTime m_lastDecodeStart;
    Radio::Frequency m_decodeDialFrequency = 0;
    int m_lastDecodePeriod = 999999;
    QList<DecodeParams> m_decodeQueue;
    QMap<int, int> m_lastEnqueuePosition;
    QMap<int, int> m_lastFullCycleStart;
    std::unordered_map<FrameCacheKey, QDateTime, FrameCacheKey::Hash> m_frameCache;
    int m_driftAverage = 0;
    int m_driftCount = 0;
    int m_decodeK0 = 0;           // the sample count of the previous audio block
    QDate m_lastDecodePeriodDate; // UTC date of the last pass's period start
    QDateTime m_lastHungWarning;  // plain UTC; when a pass that never ends was last reported
    int m_syncStart = 0;          // start sample of the pass's last SyncStart event
    QList<int> m_driftQueue;      // auto-sync measurements (ms) until the pass ends

    // What the receive road handed on to the command handler: the receive road's tests read it.
    struct StandInLog
    {
        QList<CommandDetail> commands; // handed to the command handler, in order (the last 1000)
    };
    StandInLog m_standIns;

    // ---- Activity views (displayBandActivity.cpp, displayCallActivity.cpp) ----
    // Redraws of the two tables since the window was made; tests see a redraw that changes nothing.
    struct RedrawCount
    {
        int band = 0;
        int call = 0;
    };
    RedrawCount m_viewRedraws;
    qv::views::ColumnFit m_bandColumnFit; // the tables' columns, sized when their contents changed
    qv::views::ColumnFit m_callColumnFit;
    qv::views::Memo<qint64, QString> m_bandTimeTexts; // UTC ms to the Age tool tip
    qv::views::Memo<qint64, QString> m_callTimeTexts;
    qv::views::Memo<QString, QSet<QString>> m_bandWords; // a line's words, for the highlights
    qv::views::Memo<QString, QString> m_bandToolTips;    // a line's tool tip for m_bandToolTipsEot
    QString m_bandToolTipsEot;
    qv::views::Memo<QString, QString> m_loggedDateTexts; // "yyyyMMdd" to the Worked Before tool tip
    // The rows each table shows, kept with what they were made from and made again only when that
    // changed; a redraw that would change nothing is skipped. Defined with their tables.
    struct BandRows;
    struct CallRows;
    std::shared_ptr<BandRows> m_bandRows;
    std::shared_ptr<CallRows> m_callRows;
    // The next redraws make every row afresh, as into emptied tables.
    void forgetActivityRows();

    // Receive bookkeeping.
    QList<ActivityDetail> m_rxActivityQueue;
    QList<CommandDetail> m_rxCommandQueue;
    BandActivity m_bandActivity;
    QMap<int, MessageBuffer> m_messageBuffers;
    CallActivity m_callActivity;
    QList<CallDetail> m_spotQueue;
    QMap<QString, QSet<QString>> m_hearingGraph;
    QMap<QString, QSet<QString>> m_heardByGraph;
    QMap<QString, QString> m_compoundCallCache;
    QMap<int, int> m_rxFrameBlocks;
    QMap<int, QDateTime> m_rxFrameBlockTimes;
    QSet<int> m_suppressedOffsets;
    QCache<QString, QDateTime> m_allcallReplyCache{100};
    QCache<int, CachedDirectedType> m_directedOffsetCache{100};
    QCache<int, QDateTime> m_recentOffsetCache{100};
    QHash<QString, QDateTime> m_aprsInboxSeen;
    QMap<QString, int> m_inboxCounts;

    // Per-band caches and the activity state file.
    QMap<QString, BandActivity> m_bandActivityByBand;
    QMap<QString, CallActivity> m_callActivityByBand;
    QMap<QString, QString> m_rxTextByBand;
    QMap<QString, QMap<QString, QSet<QString>>> m_hearingGraphByBand;
    QMap<QString, QMap<QString, QSet<QString>>> m_heardByGraphByBand;
    QJsonObject m_screenState;
    OwnedBy<activity_state::Writer> m_screenStateWriter{nullptr, nullptr}; // made by loadScreenState
    QString m_rxHtml;
    QFont m_rxHtmlFont;
    bool m_rxHtmlStale = true;
    QString m_restoredOutgoingText;
    bool m_screenStateLoaded = false;
    bool m_screenStateRestored = false;
    bool m_screenStateSaveRequested = false;
    bool m_readingSettings = false;         // while true, tryNotify plays nothing
    bool m_defaultSplitPending = false;     // no stored main splitter: the reset sizes on first show
    bool m_firstStartLayoutPending = false; // no stored geometry: the first start's layout on first show
    bool m_centreOnFramePending = false;    // centred again once the real frame is known
    bool m_shownOnce = false;

    // Selection.
    QString m_selectedCallsign;
    QMap<QString, QDateTime> m_callsignSelectedTime;
    bool m_hbPausedBySelection = false;
    bool m_activityRedrawRequested = false;

    // Transmit state.
    FrameQueue m_txFrameQueue;
    int m_txFrameCount = 0;
    int m_txFramesSent = 0;
    int m_composeFrameCount = 0;
    QString m_txTextSent;
    // The box shows the message on its way as it goes out, with what the window adds (the
    // station's callsign, a checksum): the operator's own text of it (what Send took, with what
    // was typed ahead) is kept, with the compose text it stood for at its last build.
    QString m_txComposed;
    QString m_txComposedShown;
    QString m_previousMessage;
    // The operator's own text of m_previousMessage, while that is still the text it came with.
    QString m_previousComposed;
    QString m_previousComposedOf;
    QString m_lastComposeText;
    QString m_currentFrame;
    int m_currentFrameBits = 0;
    QString m_txMessageText; // the frame being sent, as keyed
    int m_txMessageBits = 0;
    int m_txMessageSubmode = 0;
    bool m_transmitting = false;
    bool m_monitoring = false;
    bool m_tuning = false;
    bool m_autoTx = false;
    bool m_encodeNow = false;
    bool m_txEnabled = false;
    bool m_txEnabledBefore = false;
    int m_txWindowOpen = 0;
    int m_txWindowOpenBefore = 0;
    int m_txWindowSubmode = -1; // the submode the open transmit window was opened in
    bool m_pttRequested = false;
    bool m_idleTimedOut = false;
    bool m_textDirty = false;
    bool m_cancelLoopsOnStop = true;
    bool m_hbButtonCancelsLoop = true;
    bool m_cqButtonCancelsLoop = true;
    int m_hbInterval = 0; // minutes
    int m_cqInterval = 0;
    int m_txMessageKind = -1;
    int m_lastTxMessageKind = -1;
    QDateTime m_lastTxStartTime;
    QDateTime m_lastTxStopTime;
    bool m_frameStarted = false;          // the modulator was started in the open window
    int m_unstartedWindows = 0;           // windows of the current frame without a start
    bool m_stoppingAtClosingEdge = false; // stopTx runs from the window's closing edge
    bool m_haltKeepsDraft = false;        // the halt running leaves the compose box as it is
    bool m_pttLevelConfirms = false;      // PTT was still keyed at the opening edge
    quint64 m_txQueueSequence = 0;
    bool m_txQueueFullWarned = false; // the queue refused a message since it last had room
    bool m_tuneButtonDown = false;    // the last tune click acted on
    QPriorityQueue<PrioritizedMessage> m_txQueue;
    int m_confirmationCounter = 0;
    QMap<int, PendingConfirmation> m_pendingConfirmations;
    int m_previewSequence = 0; // frame previews: only the latest request's result counts
    // Frame previews still running: the window waits for them, so that none outlives the program.
    QList<QPointer<QThread>> m_previewThreads;
    int m_idleMinutes = 0;

    // Station and logging.
    QString m_baseCall;
    QString m_opCall;
    QDateTime m_qsoStartTime;
    QString m_rptSent;
    QString m_rptRcvd;

    // ---- Contact logging (contactLogging.cpp) ----
    // Spreads each logged contact; made after the log book, which it refers to, and gone before it.
    OwnedBy<ContactFanOut> m_contactFanOut{nullptr, nullptr};

    // Settings-backed.
    QVariantMap m_showColumns;
    QVariantMap m_sortBy;
    QMap<QString, QString> m_columnLabels;
    QMap<int, QString> m_bandColumnHeaders;
    QMap<int, QString> m_callColumnHeaders;
    QByteArray m_geometryNoControls;
    bool m_bandActivityVisible = true;
    int m_bandPaneWidth = 0;
    int m_textPaneWidth = 0;
    int m_callPaneWidth = 0;
    int m_waterfallPaneHeight = 0;
    int m_audioOutputBufferMs = 0;
    int m_audioInputFrames = 1200;
    int m_audioThreadPriority = QThread::TimeCriticalPriority;
    int m_notificationThreadPriority = QThread::LowPriority;
    int m_decoderThreadPriority = QThread::HighPriority;
    int m_networkThreadPriority = QThread::LowPriority;

    // Fixed actions of the context menus (made by connectContextMenus).
    QAction *clearAllAction = nullptr;
    QAction *clearRxAction = nullptr;
    QAction *saveRxAction = nullptr;
    QAction *clearComposeAction = nullptr;
    QAction *restoreMessageAction = nullptr;
    QAction *clearBandAction = nullptr;
    QAction *removeActivityAction = nullptr;
    QAction *logAction = nullptr;
    QAction *clearCallsAction = nullptr;
    QAction *addStationAction = nullptr;
    QAction *removeStationAction = nullptr;
    QAction *blockStationAction = nullptr;
    QAction *showInboxAction = nullptr;    // made if absent and connected by connectInboxViews (inboxDock.cpp)
    QAction *storeMessageAction = nullptr; // the same
};
