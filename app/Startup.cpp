#include "Startup.h"

#include "ZELMessageBox.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <stdexcept>

namespace startup {
namespace {
QString tr(char const *text) { return QCoreApplication::translate("main", text); }

[[noreturn]] void fail(QString const &text) { throw std::runtime_error(text.toStdString()); }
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

} // namespace startup
