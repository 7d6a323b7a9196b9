#include "Startup.h"

#include "ZELMessageBox.h"

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDialog>
#include <QFileInfo>
#include <QLockFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <iterator>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace startup {
namespace {
Q_LOGGING_CATEGORY(startup_zel, "main.zel", QtWarningMsg)

QString tr(char const *text) { return QCoreApplication::translate("main", text); }

[[noreturn]] void fail(QString const &text) { throw std::runtime_error(text.toStdString()); }

// What the signal handler may touch: the writing end of the socket pair, the time of the first
// signal (on the monotonic clock, -1 before it) and the grace after it.
int signalWriteEnd = -1;
std::atomic<long long> firstSignalMs{-1};
std::atomic<long long> graceMs{0};
static_assert(std::atomic<long long>::is_always_lock_free, "the signal handler needs lock-free atomics");

void setAction(int signal, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = handler == SIG_DFL ? 0 : SA_RESTART;
    sigaction(signal, &action, nullptr);
}

long long monotonicMs()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now); // async-signal-safe
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void onEndingSignal(int signal)
{
    int const saved = errno;
    long long const now = monotonicMs();
    long long first = -1;
    if (firstSignalMs.compare_exchange_strong(first, now)) {
        auto const byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] auto const written = ::write(signalWriteEnd, &byte, 1);
    } else if (now - first >= graceMs.load()) {
        // The end in order has run past its grace: this one ends the process now.
        setAction(signal, SIG_DFL);
        raise(signal);
    }
    // Otherwise it came with the first (a hang-up sends two, a logout SIGTERM and SIGHUP): the
    // end in order under way answers it.
    errno = saved;
}
} // namespace

ParseResult parseCommandLine(QStringList const &arguments)
{
    ParseResult result;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("\nQuorvex - Digital Modes for Weak Signal Communications in Amateur Radio."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption const output{{QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Write debug statements into <file>."),
                                    QStringLiteral("file")};
    QCommandLineOption const rig{{QStringLiteral("r"), QStringLiteral("rig-name")},
                                 tr("Where <rig-name> is for multi-instance support."),
                                 tr("rig-name")};
    QCommandLineOption const config{{QStringLiteral("c"), QStringLiteral("config")},
                                    tr("Where <configuration> is an existing one."),
                                    tr("configuration")};
    QCommandLineOption const test{QStringLiteral("test-mode"),
                                  tr("Writable files in test location.  Use with caution, for testing only.")};
    parser.addOptions({output, rig, config, test});

    if (!parser.parse(arguments)) {
        result.outcome = ParseResult::Error;
        result.exitCode = -1;
        result.stderrText = parser.errorText() + QLatin1Char('\n');
        return result;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        result.outcome = ParseResult::Help;
        result.exitCode = -1;
        result.stdoutText = parser.helpText();
        return result;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        result.outcome = ParseResult::Version;
        result.exitCode = 0;
        result.stdoutText = QCoreApplication::applicationName() + QLatin1Char(' ') +
                            QCoreApplication::applicationVersion() + QLatin1Char('\n');
        return result;
    }
    Options &o = result.options;
    o.output = parser.value(output);
    o.rigName = parser.value(rig);
    o.config = parser.value(config);
    o.testMode = parser.isSet(test);
    o.multiple = parser.isSet(rig) || o.testMode;
    if (!o.rigName.isEmpty() && o.rigName.contains(QRegularExpression{QStringLiteral(R"([\\/,])")})) {
        result.outcome = ParseResult::BadRigName;
        result.exitCode = -1;
        result.stderrText = tr("Invalid rig name - \\ & / not allowed") + QLatin1Char('\n');
        result.stdoutText = parser.helpText();
    }
    return result;
}

QString instanceName(QString const &baseName, Options const &options)
{
    QString name = baseName;
    if (options.multiple) {
        if (!options.rigName.isEmpty())
            name += QStringLiteral(" - ") + options.rigName;
        if (options.testMode)
            name += QStringLiteral(" - test");
    }
    return name;
}

QStringList lockFilePaths()
{
    QString const name = QCoreApplication::applicationName() + QStringLiteral(".lock");
    QStringList paths{QDir{QStandardPaths::writableLocation(QStandardPaths::ConfigLocation)}.absoluteFilePath(name),
                      QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)) +
                          QStringLiteral(".lock"),
                      QDir{QStandardPaths::writableLocation(QStandardPaths::TempLocation)}.absoluteFilePath(name)};
    paths.removeDuplicates();
    return paths;
}

QMessageBox::StandardButton askAboutLock(QString const &detail)
{
    return ZELMessageBox::query_message(nullptr, tr("Another instance may be running"),
                                        tr("try to remove stale lock file?"), detail,
                                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Retry, QMessageBox::Yes);
}

void acquireInstanceLock(QLockFile &lock, LockQuestion const &ask)
{
    lock.setStaleLockTime(0);
    QString detail; // the holder, once the question repeats
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError)
            fail(tr("Failed to access lock file \"%1\"").arg(QDir::toNativeSeparators(lock.fileName())));
        switch (ask(detail)) {
        case QMessageBox::Yes:
            lock.removeStaleLockFile(); // refuses while the holder lives
            break;
        case QMessageBox::Retry:
            break;
        default:
            fail(tr("Multiple instances must have unique rig names"));
        }
        qint64 pid = 0;
        QString host, application;
        if (lock.getLockInfo(&pid, &host, &application))
            detail = tr("The lock is held by process %1 on host %2 (%3).").arg(pid).arg(host, application);
        else
            detail.clear();
    }
}

InstanceLocks::InstanceLocks(QStringList const &paths, LockQuestion const &ask)
{
    for (auto const &path : paths) {
        QDir{}.mkpath(QFileInfo{path}.absolutePath()); // a folder that cannot be made fails the lock
        locks_.push_back(std::make_unique<QLockFile>(path));
        acquireInstanceLock(*locks_.back(), ask);
    }
}

InstanceLocks::~InstanceLocks() = default;

WorkingDirectoryQuestions workingDirectoryBoxes()
{
    return {[](QString const &pathText) {
                ZELMessageBox::critical_message(nullptr, tr("Failed to create a temporary directory"), pathText);
            },
            [](QString const &pathText) {
                return ZELMessageBox::critical_message(nullptr, tr("Failed to create a usable temporary directory"),
                                                       tr("Another application may be locking the directory"), pathText,
                                                       QMessageBox::Retry | QMessageBox::Cancel);
            }};
}

QDir prepareWorkingDirectory(QDir dir, QString const &name, WorkingDirectoryQuestions const &questions)
{
    while (true) {
        auto const pathText = [&dir] { return tr("Path: \"%1\"").arg(dir.absolutePath()); };
        if (!dir.mkpath(name) || !dir.cd(name)) {
            if (questions.cannotCreate)
                questions.cannotCreate(pathText());
            fail(tr("Failed to create a temporary directory"));
        }
        bool usable = dir.isReadable();
        if (usable) {
            QTemporaryFile probe{dir.absoluteFilePath(QStringLiteral("test"))};
            usable = probe.open(); // read-write; removed again when probe goes
        }
        if (usable)
            return dir;
        if (!questions.notUsable || questions.notUsable(pathText()) == QMessageBox::Cancel)
            fail(tr("Failed to create a usable temporary directory"));
        dir.cdUp();
    }
}

EndOnSignals::EndOnSignals(std::chrono::milliseconds grace)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
        qCWarning(startup_zel) << "no socket pair for the signals; SIGTERM, SIGINT and SIGHUP end the program at once";
        return;
    }
    signalWriteEnd = ends[0];
    firstSignalMs = -1;
    graceMs = grace.count();
    notifier_ = std::make_unique<QSocketNotifier>(ends[1], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { received(); });
    steps_.setInterval(50);
    QObject::connect(&steps_, &QTimer::timeout, &steps_, [this] { step(); });
    for (std::size_t i = 0; i < std::size(endingSignals_); ++i) {
        sigaction(endingSignals_[i], nullptr, &before_[i]);
        // Ignored when the program started (nohup, a script's background job): it stays so.
        if (before_[i].sa_handler != SIG_IGN)
            setAction(endingSignals_[i], onEndingSignal);
    }
}

EndOnSignals::~EndOnSignals()
{
    if (!notifier_)
        return;
    for (std::size_t i = 0; i < std::size(endingSignals_); ++i)
        sigaction(endingSignals_[i], &before_[i], nullptr);
    auto const readEnd = int(notifier_->socket());
    notifier_.reset();
    ::close(readEnd);
    ::close(signalWriteEnd);
    signalWriteEnd = -1;
}

void EndOnSignals::setWindow(QWidget *window)
{
    window_ = window;
    windowLoopLevel_ = QThread::currentThread()->loopLevel() + 1;
    closing_ = false;
}

void EndOnSignals::received()
{
    unsigned char signal = 0;
    for (unsigned char byte; ::read(int(notifier_->socket()), &byte, 1) == 1;)
        signal = signal ? signal : byte;
    if (ending_ || !signal)
        return;
    qCInfo(startup_zel) << "ending on signal" << int(signal);
    ending_ = true;
    steps_.start();
    step();
}

// Runs from the timer while the program ends; every action is posted, so that a box it brings
// up runs its loop outside this timer's slot and is dismissed by the next step in turn.
void EndOnSignals::step()
{
    if (auto *popup = QApplication::activePopupWidget()) {
        QTimer::singleShot(0, popup, [popup] {
            if (popup->isVisible())
                popup->close();
        });
        return;
    }
    if (auto *modal = QApplication::activeModalWidget()) {
        QTimer::singleShot(0, modal, [modal] {
            if (!modal->isVisible())
                return;
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        });
        return;
    }
    if (window_ && !closing_ && QThread::currentThread()->loopLevel() <= windowLoopLevel_) {
        closing_ = true;
        QTimer::singleShot(0, window_, [window = window_] {
            if (window)
                window->close();
        });
    }
}

} // namespace startup
