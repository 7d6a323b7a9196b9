// The diagnostics report of the settings dialog: the application, the system, Qt's paths, the
// environment and the sound devices as Qt and as the sound system see them.
#include "ConfigurationImpl.h"
#include "ui_Configuration.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMediaDevices>
#include <QProcess>
#include <QSettings>
#include <QSysInfo>
#include <QTextStream>

namespace {
QString device_text(QAudioDevice const &device)
{
    if (device.isNull())
        return QStringLiteral("<none>");
    return device.description() + QStringLiteral(" | ") + QString::fromUtf8(device.id());
}

QAudioDevice shown_device(QComboBox const *box)
{
    auto const data = box->currentData();
    return data.isValid() ? data.value<QAudioDevice>() : QAudioDevice{};
}
} // namespace

void Configuration::impl::run_diagnostics()
{
    // Building the report blocks this thread while child processes run, so the buttons are
    // disabled and the wait cursor is shown first, and both are undone afterwards.
    ui_->run_diagnostics_button->setEnabled(false);
    ui_->copy_diagnostics_button->setEnabled(false);
    // Override cursors form a stack, so this call needs exactly one matching
    // restoreOverrideCursor() below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ui_->diagnostics_text->setPlainText(build_diagnostics_text());
    // Puts the view at the top of the report rather than wherever the cursor was left.
    ui_->diagnostics_text->moveCursor(QTextCursor::Start);
    QApplication::restoreOverrideCursor();
    ui_->run_diagnostics_button->setEnabled(true);
    ui_->copy_diagnostics_button->setEnabled(true);
}

// Streams the sections one after another into a single string, using live values from Qt, the
// settings object and the dialog's boxes. A helper program that fails cannot stop the report:
// run_cmd() returns a bracketed note in place of its output.
QString Configuration::impl::build_diagnostics_text() const
{
    QString report;
    QTextStream out{&report};
    out << "Quorvex Max Diagnostics\n"
        << "Timestamp: " << QDateTime::currentDateTime().toString(Qt::ISODate) << "\n\n";

    out << "Application\n"
        << "  App name:     " << QCoreApplication::applicationName() << "\n"
        << "  Org name:     " << QCoreApplication::organizationName() << "\n"
        << "  Org domain:   " << QCoreApplication::organizationDomain() << "\n"
        << "  Config file:  " << settings_->fileName() << "\n"
        << "  Config dir:   " << QFileInfo{settings_->fileName()}.absolutePath() << "\n"
        << "  Data directory:    " << writeable_data_dir_.absolutePath() << "\n\n";

    // APPIMAGE is read directly and not through append_env(), so outside an AppImage its line
    // simply ends after the label.
    out << "System\n"
        << "  Qt:           " << qVersion() << "\n"
        << "  OS:           " << QSysInfo::prettyProductName() << "\n"
        << "  Kernel:       " << QSysInfo::kernelType() << " " << QSysInfo::kernelVersion() << "\n"
        << "  CPU arch:     " << QSysInfo::currentCpuArchitecture() << "\n"
        << "  AppImage:     " << qEnvironmentVariable("APPIMAGE") << "\n\n";

    out << "Qt Plugin Paths\n"
        << "  PluginsPath:  " << QLibraryInfo::path(QLibraryInfo::PluginsPath) << "\n"
        << "  LibraryPath:  " << QLibraryInfo::path(QLibraryInfo::LibrariesPath) << "\n"
        << "  BinariesPath: " << QLibraryInfo::path(QLibraryInfo::BinariesPath) << "\n\n";

    // These are the directories searched at run time. They can differ from PluginsPath above, for
    // instance when QT_PLUGIN_PATH adds one.
    out << "Qt Runtime Plugin Search Paths\n";
    for (auto const &path : QCoreApplication::libraryPaths())
        out << "  " << path << "\n";
    out << "\n";

    out << "Environment\n"
        << "  Qt / Cross-platform\n";
    for (auto const *name : {"QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_QPA_PLATFORM", "QT_DEBUG_PLUGINS",
                             "QT_LOGGING_RULES", "QT_AUDIO_BACKEND"})
        append_env(out, name);
    out << "\n";
#ifdef Q_OS_WIN
    out << "  Windows\n";
    append_env(out, "PATH");
#else
    out << "  System\n";
    for (auto const *name : {"PATH", "PULSE_SERVER", "XDG_RUNTIME_DIR"})
        append_env(out, name);
#endif
    out << "\n";

    out << "Qt Defaults\n"
        << "  Default input:  " << device_text(QMediaDevices::defaultAudioInput()) << "\n"
        << "  Default output: " << device_text(QMediaDevices::defaultAudioOutput()) << "\n\n";

    // Read from the combo boxes and not from the committed settings, so a choice that has not been
    // accepted yet shows up here.
    out << "Selected (from dialog)\n"
        << "  Input:        " << device_text(shown_device(ui_->sound_input_combo_box)) << "\n"
        << "  Output:       " << device_text(shown_device(ui_->sound_output_combo_box)) << "\n"
        << "  Notification: " << device_text(shown_device(ui_->notification_sound_output_combo_box)) << "\n\n";

    out << dump_devices(QStringLiteral("QMediaDevices::audioInputs()"), QMediaDevices::audioInputs());
    out << dump_devices(QStringLiteral("QMediaDevices::audioOutputs()"), QMediaDevices::audioOutputs());

#ifdef Q_OS_WIN
    // started by its full path, never found through the search path
    auto const powershell = qEnvironmentVariable("SystemRoot", QStringLiteral("C:\\Windows")) +
                            QStringLiteral("\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
    out << "Windows Audio (best effort)\n\n";
    // Each query is its own process with its own 2500 ms limit, so a slow first one does not
    // shorten the time for the second.
    out << "PowerShell Win32_SoundDevice:\n"
        << run_cmd(powershell,
                   {QStringLiteral("-NoProfile"), QStringLiteral("-Command"),
                    QStringLiteral("Get-CimInstance Win32_SoundDevice | Format-List "
                                   "Name,Manufacturer,Status,PNPDeviceID")},
                   2500)
        << "\n";
    out << "PowerShell AudioEndpoint:\n"
        << run_cmd(powershell,
                   {QStringLiteral("-NoProfile"), QStringLiteral("-Command"),
                    QStringLiteral("Get-PnpDevice -Class AudioEndpoint | Format-List FriendlyName,Status,InstanceId")},
                   2500)
        << "\n";
#else
    out << "System Audio (best effort)\n\n";
    // pactl is given by bare name and so looked up through PATH. Where it is not installed, the
    // section holds the "failed to start" note.
    out << "PulseAudio sinks:\n"
        << run_cmd(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")},
                   2500)
        << "\n";
    out << "PulseAudio sources:\n"
        << run_cmd(QStringLiteral("pactl"),
                   {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")}, 2500)
        << "\n";
#endif

    out << "Hints\n"
        << "  - If your system shows a device but QMediaDevices does not, suspect QtMultimedia backend/plugin "
           "mismatch.\n"
        << "  - If QT_DEBUG_PLUGINS=1 is set before launch, plugin load failures will print to stderr.\n";
    // The string is returned before the stream is destroyed, so the flush must not be left to the
    // stream's destructor.
    out.flush();
    return report;
}

void Configuration::impl::append_env(QTextStream &out, char const *name)
{
    // A variable that is set but empty is reported just like a missing one: both print as
    // "NAME=<unset>".
    auto const value = qEnvironmentVariable(name);
    out << "     " << name << "=" << (value.isEmpty() ? QStringLiteral("<unset>") : value) << "\n";
}

QString Configuration::impl::dump_devices(QString const &title, QList<QAudioDevice> const &devices)
{
    QString section;
    QTextStream out{&section};
    out << title << " (" << devices.size() << ")\n";
    for (auto const &device : devices) {
        // The mode, channel configuration and sample formats are printed as the plain numbers of
        // their Qt enumerators, so they have to be looked up in the Qt headers.
        auto const format = device.preferredFormat();
        out << "  - description: " << device.description() << "\n"
            << "    id:          " << QString::fromUtf8(device.id()) << "\n"
            << "    mode:        " << int(device.mode()) << "\n"
            << "    chConfig:    " << unsigned(device.channelConfiguration()) << "\n"
            << "    prefFmt:     " << format.sampleRate() << " Hz, " << format.channelCount() << " ch, "
            << int(format.sampleFormat()) << "\n"
            << "    formats:     ";
        for (auto sample_format : device.supportedSampleFormats())
            out << int(sample_format) << " ";
        out << "\n";
    }
    out << "\n";
    out.flush();
    return section;
}

// Runs a program synchronously and always returns text to print: its output, or a bracketed note
// on a failed start, a timeout or empty output. The start and run limits count separately, so a
// call can block for about start_ms + timeout_ms + 200 ms.
QString Configuration::impl::run_cmd(QString const &program, QStringList const &arguments, int timeout_ms, int start_ms)
{
    QProcess process;
    // Error output is merged in, so a program that only prints an error shows that message instead
    // of counting as silent.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted(start_ms))
        return QStringLiteral("[failed to start: %1]\n").arg(program);
    if (!process.waitForFinished(timeout_ms)) {
        process.kill();
        // kill() returns at once. This short wait gives the child time to end before the QProcess
        // is destroyed, and whatever it had printed until then is dropped.
        process.waitForFinished(200);
        return QStringLiteral("[timeout after %1ms: %2]\n").arg(timeout_ms).arg(program);
    }
    // Console programs write in the encoding of the locale, hence not the UTF-8 used for device
    // ids.
    auto const output = QString::fromLocal8Bit(process.readAll());
    if (output.isEmpty())
        return QStringLiteral("[no output: %1]\n").arg(program);
    return output;
}
