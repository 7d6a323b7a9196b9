// The main window's construction, in the order its objects come into being, and its close and
// destruction.
#include "UI_Constructor.h"

#include "Detector.h"
#include "DriftingDateTime.h"
#include "EventFilter.h"
#include "LogQSO.h"
#include "Modulator.h"
#include "MultiSettings.h"
#include "NetworkAccessManager.h"
#include "NotificationAudio.h"
#include "SoundInput.h"
#include "Styles.h"
#include "TickPlan.h"
#include "TransmitTextEdit.h"
#include "Version.h"
#include "WideGraph.h"
#include "qt_helpers.h"
#include "ui_mainwindow.h"
#include "zelcore/fft.hpp"

#include <QActionGroup>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextEdit>

#include <cmath>
#include <fftw3.h>
#include <mutex>
#include <stdexcept>

QLoggingCategory const &mainwindow_zel()
{
    static QLoggingCategory const category{"mainwindow.zel", QtWarningMsg};
    return category;
}

namespace {
// Writes the planner's wisdom whole or not at all: a disk without room keeps the file as it was.
void exportWisdom(QString const &path)
{
    QByteArray text;
    {
        std::lock_guard<std::mutex> guard{zelcore::fft::planner_mutex()};
        char *wisdom = fftwf_export_wisdom_to_string();
        if (!wisdom)
            return;
        text = wisdom;
        fftwf_free(wisdom);
    }
    QString error;
    if (!writeFileWhole(path, text, &error))
        qCWarning(mainwindow_zel) << "could not save the FFT wisdom" << path << error;
}

// Logs how long each phase of the construction took; a phase slower than a second also goes to
// the status bar once it exists.
class PhaseClock
{
public:
    void phase(char const *name)
    {
        auto const ms = clock_.restart();
        qCDebug(mainwindow_zel) << "construction phase" << name << "took" << ms << "ms";
        if (ms > 1000)
            slow_ << QStringLiteral("%1 took %2 ms").arg(QLatin1String(name)).arg(ms);
    }
    QStringList takeSlow() { return std::exchange(slow_, {}); }

private:
    QElapsedTimer clock_ = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    QStringList slow_;
};
} // namespace

std::size_t UI_Constructor::FrameCacheKey::Hash::operator()(FrameCacheKey const &key) const noexcept
{
    quint64 const s = static_cast<quint64>(static_cast<qint64>(key.submode));
    quint64 const h = qHash(key.frame, 0);
    return static_cast<std::size_t>(s ^ (h + 0x9e3779b9ULL + (s << 6) + (s >> 2)));
}

UI_Constructor::SortByReverse UI_Constructor::SortByReverse::fromString(QString const &stored)
{
    if (stored.startsWith(QLatin1Char('-')))
        return {stored.mid(1), true};
    return {stored, false};
}

UI_Constructor::UI_Constructor(QString const &programVersion, QDir const &tempDir, bool multiple,
                               MultiSettings *settings, QWidget *parent)
    : QMainWindow(parent)
{
    PhaseClock phases;
    qRegisterMetaType<SortByReverse>("SortByReverse");
    // 1, 2: the network access manager, the validity flag, the settings file, the form record.
    m_networkAccessManager = new NetworkAccessManager(this);
    m_valid = true;
    m_multiple = multiple;
    m_programVersion = programVersion;
    m_multiSettings = settings;
    m_settings = settings->settings();
    ui = std::make_unique<Ui_UI_Constructor>();

    // 3, 4: the settings store (reads every setting, starts the empty transceiver thread) and the
    // rig error box.
    m_config = std::make_unique<Configuration>(tempDir, m_settings, this);
    m_rigErrorMessageBox = std::make_unique<ZELMessageBox>(QMessageBox::Critical, tr("Rig Control Error"),
                                                           QMessageBox::Ok | QMessageBox::Retry | QMessageBox::Cancel,
                                                           nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    phases.phase("settings store");

    // 5 to 8: waterfall, log dialog, audio objects, repeat loops, decoder.
    m_wideGraphOwner = std::make_unique<WideGraph>(m_settings);
    m_wideGraph = m_wideGraphOwner.get();
    createLogObjects();
    createAudioObjects();
    createRepeatLoops();
    m_decoder = std::make_unique<ZEL::Decoder>();
    phases.phase("waterfall, audio and decoder objects");

    try {
        // 9 to 12: scalars, status-bar widgets, timers and containers are members; the network
        // objects follow.
        createNetworkObjects();

        // 13, 14: the form, its looks, the status bar and the window's own event filter.
        ui->setupUi(this);
        applyTopBarStyle();
        createStatusBar();
        add_child_to_event_filter(this);
        m_baseCall = Radio::base_callsign(m_config->my_callsign());
        m_opCall = m_config->opCall();
        connect(ui->actionExit, &QAction::triggered, this, &QWidget::close);
        m_rigErrorMessageBox->setInformativeText(tr("Do you want to reconfigure the radio interface?"));
        m_rigErrorMessageBox->setDefaultButton(QMessageBox::Ok);
        phases.phase("form");

        // 15, 16, 17: workers to their threads before any connection, then the connections.
        moveWorkersToThreads();
        moveNetworkObjectsToThread();
        connectNetwork();
        connectAudio();
        connectWaterfall();
        connectLogDialog();
        createKivorObjects();
        if (m_kivorClient)
            connectKivorHandlers();
        connectDecoder();
        prepareSpectrumStep();
        m_qsoStartTime = QDateTime{};

        // 18, 19: fonts on the first pass of the event loop; pills, title, column labels.
        QTimer::singleShot(0, Qt::PreciseTimer, this, &UI_Constructor::initialize_fonts);
        connectSettingsHandlers();
        applyPillSettings();
        setWindowTitle(program_title());
        buildColumnLabelMap();

        // 20, 21, 22: the dial-frequency label, the offset slider, the callsign label.
        ui->currentFreq->setCursor(Qt::PointingHandCursor);
        ui->currentFreq->setText(QStringLiteral("14.078 000"));
        ui->currentFreq->installEventFilter(new EventFilter::MouseButtonPress(
            this, [this](QMouseEvent *event) { return onDialFrequencyPressed(event); }));
        placeOffsetSlider();
        ui->labCallsign->setCursor(Qt::PointingHandCursor);
        ui->labCallsign->installEventFilter(
            new EventFilter::MouseButtonPress(this, [this](QMouseEvent *event) { return onCallsignPressed(event); }));

        // 23 to 26: rig and settings signals, the configurations menu, the rig box's extra button,
        // the compose text.
        connectRig();
        m_multiSettings->create_menu_actions(this, ui->menuConfig);
        m_configurationsButton = m_rigErrorMessageBox->addButton(tr("Configurations..."), QMessageBox::ActionRole);
        connect(ui->extFreeTextMsgEdit, &QTextEdit::textChanged, ui->extFreeTextMsgEdit,
                [this] { currentTextChanged(); });
        connect(ui->extFreeTextMsgEdit, &TransmitTextEdit::textRefused, this,
                [this](QString const &reason) { showStatusMessage(reason); });

        // 27, 28: timers; waterfall offsets, clock drift and repeat loops.
        connectTimers();
        connectClockAndWaterfallOffsets();
        connectRepeatLoops();
        phases.phase("connections");

        // 29: the window's own settings.
        decodeBusy(false);
        displayDialFrequency();
        readSettings();
        phases.phase("window settings");

        // 30 to 32: FFT wisdom, threads, audio streams.
        importWisdom();
        startWorkerThreads();
        startAudio();
        phases.phase("threads and audio");

        // 33: transmit frequency, rig online, submode, status.
        emit transmitFrequency(m_freq + m_XIT);
        enable_DXCC_entity(m_config->DXCC());
        m_config->transceiver_online();
        setupZEL();
        emit transmitFrequency(m_freq + m_XIT);
        statusChanged();
        phases.phase("rig and submode");

        // 34: the minute timer and the start-up checks.
        connect(&m_minuteTimer, &QTimer::timeout, this, &UI_Constructor::on_the_minute);
        m_minuteTimer.setSingleShot(true);
        m_minuteTimer.start(static_cast<int>(tick::msMinuteError(DriftingDateTime::currentMSecsSinceEpoch()) + 60000));
        QTimer::singleShot(0, Qt::PreciseTimer, this, &UI_Constructor::checkStartupWarnings);
        QTimer::singleShot(500, this, &UI_Constructor::initializeDummyData);
        QTimer::singleShot(500, this, &UI_Constructor::initializeGroupMessage);

        // 35 to 43: the waterfall joins the form; menus, mode actions, filters, views, looks.
        placeWaterfall();
        finishFormSetup();
        // The top bar's texts before the first tick: the window is laid out by them when it
        // first shows (a first start gives the inbox what the top bar leaves).
        updateClockUI(DriftingDateTime::currentDateTimeUtc());
        updateCallsignLabel();
        updateModeButtonText();
        phases.phase("form completion");

        // 44: API and spotting, the saved activity, the first drawing of the tables.
        prepareApi();
        prepareSpotting();
        loadScreenState();
        displayActivity(true);
        m_refreshTextTimer.setSingleShot(true);
        connect(&m_refreshTextTimer, &QTimer::timeout, this, &UI_Constructor::refreshTextDisplay);
        qCDebug(mainwindow_zel) << "Main window constructor has done all connect (aka plumbing) work.";
        phases.phase("activity state");

        // 45, 46: the transmit lead, then the second start-up phase.
        m_txDelay = m_config->txDelay();
        setRepeatLoopTxDelay(std::lround(m_txDelay * 1000));
        completeRepeatLoopPlumbing();
        DriftingDateTimeSingleton::getSingleton()->onPlumbingCompleted();
        qCDebug(mainwindow_zel) << "Initialization with onPlumbingCompleted() has completed.";

        for (auto const &slow : phases.takeSlow())
            showStatusMessage(tr("Start-up: %1").arg(slow));

        // 47.
        checkConstructionValid();
        m_constructed = true;
    } catch (...) {
        stopWorkerThreads();
        throw;
    }
}

UI_Constructor::~UI_Constructor()
{
    m_screenStateWriter.reset(); // finishes a save in progress; none is reported to the window
    exportWisdom(QString::fromLocal8Bit(wisdomFileName()));
    waitForFramePreviews();
    stopWorkerThreads();
    remove_child_from_event_filter(this);
}

void UI_Constructor::checkConstructionValid() const
{
    if (!m_valid)
        throw std::runtime_error("Fatal initialization exception");
}

void UI_Constructor::stopWorkerThreads()
{
    if (m_threadsStarted) {
        for (QThread *thread : {&m_networkThread, &m_audioThread, &m_notificationThread}) {
            thread->quit();
            thread->wait();
        }
    } else {
        // No thread ever ran, so no finished signal deletes the workers.
        delete m_soundOutput;
        delete m_modulator;
        delete m_soundInput;
        delete m_detector;
        delete m_notificationAudio;
        deleteUnstartedNetworkObjects();
    }
    m_soundOutput = nullptr;
    m_modulator = nullptr;
    m_soundInput = nullptr;
    m_detector = nullptr;
    m_notificationAudio = nullptr;
    m_threadsStarted = false;
    if (m_decoder)
        m_decoder->quit();
}

QByteArray UI_Constructor::wisdomFileName() const
{
    return QDir::toNativeSeparators(
               m_config->writeable_data_dir().absoluteFilePath(QStringLiteral("quorvex_wisdom.dat")))
        .toLocal8Bit();
}

void UI_Constructor::importWisdom()
{
    std::lock_guard<std::mutex> guard{zelcore::fft::planner_mutex()};
    fftwf_import_wisdom_from_filename(wisdomFileName().constData()); // a missing file changes nothing
}

void UI_Constructor::closeEvent(QCloseEvent *event)
{
    if (!m_constructed) {
        // Closed from a dialog that runs inside the constructor: the constructor will give up.
        m_valid = false;
        event->accept();
        return;
    }
    // Contacts kept after a failed log write get their last chance, or are listed for the operator.
    m_logQSO->writeKeptContacts();
    if (m_config->udpEnabled() || m_config->tcpEnabled())
        sendNetworkMessage(QStringLiteral("STATION.CLOSING"), QString{},
                           QVariantMap{{QStringLiteral("_ID"), -1},
                                       {QStringLiteral("REASON"), QStringLiteral("User closed application")}});
    m_valid = false;
    m_config->transceiver_offline();
    saveScreenState();
    writeSettings();
    m_guiTimer.stop();
    emit finished();
    QMainWindow::closeEvent(event);
}
