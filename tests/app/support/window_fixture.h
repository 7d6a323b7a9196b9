// The real main window for a test: private HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and TMPDIR, a
// settings file written from the test's keys (a callsign, a grid and no update check unless the
// test says otherwise), the named-configuration store, and a modal guard that answers boxes. The
// program's own endpoints (spot server, PSK Reporter) point at a closed loopback port.
//
//   WindowFixture f;                          // folders and the settings file
//   f.setKey("Configuration/Rig", "None");    // more keys before start()
//   auto &w = f.start();                      // builds the window (not shown)
//   f.guard().answer("OK");                   // answers the next box
//   f.stop();                                 // closes and destroys it, as the main function does
#pragma once
#include "Bands.h"
#include "Configuration.h"
#include "DriftingDateTime.h"
#include "MultiSettings.h"
#include "Radio.h"
#include "UI_Constructor.h"
#include "artifacts.h"
#include "free_port.h"
#include "modal_helper.h"
#include "qt_wait.h"
#include "register_types.h"

#include <QApplication>
#include <QAudioDevice>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>
#include <utility>

namespace qvtest {

class WindowFixture
{
public:
    explicit WindowFixture(QString appName = QStringLiteral("qv-window-test")) : appName_{std::move(appName)}
    {
        static bool const registered = [] {
            Radio::register_types();
            register_types();
            return true;
        }();
        (void)registered;
        for (auto const *name : {"home", "config", "data", "tmp"})
            QDir{root_.path()}.mkpath(QString::fromLatin1(name));
        for (auto const &[variable, folder] : {std::pair{"HOME", "home"}, std::pair{"XDG_CONFIG_HOME", "config"},
                                               std::pair{"XDG_DATA_HOME", "data"}, std::pair{"TMPDIR", "tmp"}}) {
            saved_.append({variable, qgetenv(variable), qEnvironmentVariableIsSet(variable)});
            qputenv(variable, QFile::encodeName(root_.filePath(QString::fromLatin1(folder))));
        }
        for (auto const *variable : {"QUORVEX_SPOT_SERVER", "QUORVEX_PSKREPORTER_SERVER"}) {
            saved_.append({variable, qgetenv(variable), qEnvironmentVariableIsSet(variable)});
            qputenv(variable, "127.0.0.1:9");
        }
        savedName_ = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(appName_);
        keys_ = {{QStringLiteral("Configuration/MyCall"), QStringLiteral("K1ABC")},
                 {QStringLiteral("Configuration/MyGrid"), QStringLiteral("FN42")},
                 {QStringLiteral("Configuration/CheckForUpdates"), false}};
    }

    ~WindowFixture()
    {
        stop();
        DriftingDateTime::setSystemClockForTesting({});
        DriftingDateTimeSingleton::getSingleton()->setDriftInner(0);
        QCoreApplication::setApplicationName(savedName_);
        for (auto const &s : saved_) {
            if (s.wasSet)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }

    WindowFixture(WindowFixture const &) = delete;
    WindowFixture &operator=(WindowFixture const &) = delete;

    // A key of the settings file ("Group/Key"), written when the window starts; an invalid value
    // removes a default key.
    void setKey(QString const &key, QVariant const &value) { keys_[key] = value; }

    // The rig: Hamlib's daemon on this loopback port, reached as "Hamlib NET rigctl".
    void useRigDaemon(quint16 port)
    {
        setKey(QStringLiteral("Configuration/Rig"), QStringLiteral("Hamlib NET rigctl"));
        setKey(QStringLiteral("Configuration/CATNetworkPort"), QStringLiteral("127.0.0.1:%1").arg(port));
    }

    // The sound devices (the test PulseAudio server's, from tests/audio/audio_test_support.h).
    void useSoundDevices(QAudioDevice const &input, QAudioDevice const &output)
    {
        setKey(QStringLiteral("Configuration/SoundInId"), QString::fromUtf8(input.id()));
        setKey(QStringLiteral("Configuration/SoundInName"), input.description());
        setKey(QStringLiteral("Configuration/SoundOutId"), QString::fromUtf8(output.id()));
        setKey(QStringLiteral("Configuration/SoundOutName"), output.description());
        setKey(QStringLiteral("Configuration/NotificationSoundOutId"), QString::fromUtf8(output.id()));
        setKey(QStringLiteral("Configuration/NotificationSoundOutName"), output.description());
    }

    // Writes the settings file and builds the window. With no rig configured (the "None" rig) it
    // returns once that rig has reported the dial the window starts on: a report overwrites the
    // rig state a test sets, writes a frequency entry and broadcasts a status (the first one, with
    // the transmitter off at start, halts and so empties the compose box), and a slow machine may
    // bring it in the middle of a test.
    UI_Constructor &start()
    {
        writeSettings();
        multi_ = std::make_unique<MultiSettings>();
        window_ =
            std::make_unique<UI_Constructor>(QStringLiteral("%1 test").arg(appName_), tempDir(), false, multi_.get());
        awaitFirstRigReport();
        return *window_;
    }

    // A new start of the program after stop(): the settings store and the window built on the
    // files as the last run left them (the test's keys are not written again).
    UI_Constructor &startAgain()
    {
        multi_ = std::make_unique<MultiSettings>();
        return restart();
    }

    // Builds the window and shows it at once, as the program's main function does: nothing of
    // the event loop (such as the first clock tick) runs before the window shows.
    UI_Constructor &startShown()
    {
        writeSettings();
        multi_ = std::make_unique<MultiSettings>();
        window_ =
            std::make_unique<UI_Constructor>(QStringLiteral("%1 test").arg(appName_), tempDir(), false, multi_.get());
        window_->show();
        awaitFirstRigReport();
        return *window_;
    }

    // Closes the window (when it shows) and destroys it, then the settings store.
    void stop()
    {
        closeWindow();
        multi_.reset();
    }

    // Closes the window when it shows and destroys it, but keeps the settings store, as the main
    // function's loop does.
    void closeWindow()
    {
        if (window_) {
            if (window_->isVisible())
                window_->close();
            window_.reset();
        }
    }
    // Builds a new window on the kept settings store (after a configuration switch).
    UI_Constructor &restart()
    {
        window_ =
            std::make_unique<UI_Constructor>(QStringLiteral("%1 test").arg(appName_), tempDir(), false, multi_.get());
        awaitFirstRigReport();
        return *window_;
    }

    UI_Constructor &window() { return *window_; }

    // Moves the window's API server to another free port, for when the one probed before the
    // start was taken before the window listened on it; returns the new port.
    quint16 moveApiServer()
    {
        quint16 const port = freeTcpPort();
        emit window_->apiSetServer(QStringLiteral("127.0.0.1"), port);
        emit window_->apiStartServer();
        return port;
    }
    bool hasWindow() const { return window_ != nullptr; }
    MultiSettings &multiSettings() { return *multi_; }
    ModalGuard &guard() { return guard_; }

    QString root() const { return root_.path(); }
    QDir tempDir() const { return QDir{root_.filePath(QStringLiteral("tmp"))}; }
    QString iniPath() const
    {
        return QDir{root_.filePath(QStringLiteral("config"))}.absoluteFilePath(appName_ + QStringLiteral(".ini"));
    }
    // The writable data folder of the application.
    QString dataDir() const { return root_.filePath(QStringLiteral("data/")) + appName_; }

    // A key as the settings file holds it now, read by a settings object of its own.
    QVariant storedValue(QString const &key) const { return QSettings{iniPath(), QSettings::IniFormat}.value(key); }

    // Screenshots into the test-artifacts folder: as painted now.
    QString screenshot(QString const &name) { return saveScreenshot(window_.get(), name); }

private:
    void awaitFirstRigReport()
    {
        auto const rig = keys_.value(QStringLiteral("Configuration/Rig"));
        if (rig.isValid() && rig.toString() != QStringLiteral("None"))
            return;
        // Monitoring at start sets that rig to the stored dial, which it reports in turn. The band
        // (and with it the restored activity of that band) is taken up by the report of that dial:
        // the first one when the rig kept the dial from an earlier window of the process, else the
        // one that follows the move.
        Radio::Frequency const asked =
            window_->m_config->monitor_off_at_startup() ? 0 : window_->m_dialFrequencySetting;
        bool const banded = !window_->m_config->bands()->find(asked).isEmpty();
        if (!waitFor([this, asked, banded] {
                auto const reported = window_->m_lastLoggedDialFrequency;
                if (reported == 0 || (asked != 0 && reported != asked))
                    return false;
                return asked == 0 || !banded || !window_->m_currentBand.isEmpty();
            }))
            qWarning("WindowFixture: the rig did not report its dial");
    }

    void writeSettings()
    {
        QSettings settings{iniPath(), QSettings::IniFormat};
        for (auto it = keys_.cbegin(); it != keys_.cend(); ++it) {
            if (it.value().isValid())
                settings.setValue(it.key(), it.value());
            else
                settings.remove(it.key());
        }
        settings.sync();
    }

    struct SavedVariable
    {
        char const *name;
        QByteArray value;
        bool wasSet;
    };

    QString appName_;
    QString savedName_;
    QTemporaryDir root_;
    QList<SavedVariable> saved_;
    QVariantMap keys_;
    ModalGuard guard_;
    std::unique_ptr<MultiSettings> multi_;
    std::unique_ptr<UI_Constructor> window_;
};

} // namespace qvtest
