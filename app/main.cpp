// The program's entry: logging with drift-corrected time stamps (held until the command line says
// whether a trace file takes it), the end in order on a signal, the command line, the
// single-instance locks, the settings file, the working directory, and the loop that builds a fresh main
// window whenever the operator switches to another named configuration.
#include "DriftingDateTime.h"
#include "MultiSettings.h"
#include "Radio.h"
#include "Startup.h"
#include "TraceFile.h"
#include "UI_Constructor.h"
#include "Version.h"
#include "ZELMessageBox.h"
#include "register_types.h"

#include <QApplication>
#include <QDateTime>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

#include <clocale>
#include <cstdio>
#include <exception>
#include <fftw3.h>
#include <memory>
#include <utility>

namespace {
Q_LOGGING_CATEGORY(main_zel, "main.zel", QtWarningMsg)

// Puts the drift-corrected UTC time in front of every log line and hands it on to the handler
// it displaced; restores that handler when it goes.
class MessageTimestamper
{
public:
    MessageTimestamper() { prior_handlers_.append(qInstallMessageHandler(message_handler)); }
    ~MessageTimestamper()
    {
        if (!prior_handlers_.isEmpty())
            qInstallMessageHandler(prior_handlers_.takeLast());
    }
    MessageTimestamper(MessageTimestamper const &) = delete;
    MessageTimestamper &operator=(MessageTimestamper const &) = delete;

private:
    static void message_handler(QtMsgType type, QMessageLogContext const &context, QString const &message)
    {
        QtMessageHandler const handler = prior_handlers_.isEmpty() ? nullptr : prior_handlers_.last();
        if (!handler)
            return;
        auto const now = QDateTime::currentDateTimeUtc().addMSecs(DriftingDateTimeSingleton::getSingleton()->drift());
        handler(type, context, now.toString(QStringLiteral("yy-MM-ddTHH:mm:ss.zzzZ: ")) + message);
    }

    static QList<QtMessageHandler> prior_handlers_;
};
QList<QtMessageHandler> MessageTimestamper::prior_handlers_;

// Holds what is logged before the command line has been read (Qt logs while the application
// object is built) and then hands it, in order, to the handler that takes the log from there on:
// the trace file when one was given, so that a program told to log to a file logs only there.
class EarlyLog
{
public:
    EarlyLog()
    {
        QMutexLocker lock{&mutex_};
        holding_ = true;
        prior_ = qInstallMessageHandler(hold);
    }
    ~EarlyLog() { release(); }
    EarlyLog(EarlyLog const &) = delete;
    EarlyLog &operator=(EarlyLog const &) = delete;

    // Puts back the handler it displaced; what is logged from now on goes there at once.
    void stopHolding()
    {
        QMutexLocker lock{&mutex_};
        if (!holding_)
            return;
        holding_ = false;
        qInstallMessageHandler(prior_);
    }

    // Stops holding and hands the held messages to the handler installed now.
    void release()
    {
        stopHolding();
        for (auto const &m : take())
            qt_message_output(m.type, m.context(), m.message);
    }

private:
    struct Held
    {
        QtMsgType type;
        QByteArray file, function, category;
        int line;
        QString message;
        QMessageLogContext context() const
        {
            return {file.constData(), line, function.constData(), category.constData()};
        }
    };

    static QList<Held> take()
    {
        QMutexLocker lock{&mutex_};
        return std::exchange(held_, {});
    }

    static void hold(QtMsgType type, QMessageLogContext const &context, QString const &message)
    {
        {
            QMutexLocker lock{&mutex_};
            if (holding_ && type != QtFatalMsg) {
                held_.append({type, context.file, context.function, context.category, context.line, message});
                return;
            }
        }
        // Not held (any more), or the program is about to end: everything goes out now.
        if (!prior_)
            return;
        for (auto const &m : take())
            prior_(m.type, m.context(), m.message);
        prior_(type, context, message);
    }

    static QMutex mutex_;
    static bool holding_;
    static QtMessageHandler prior_;
    static QList<Held> held_;
};
QMutex EarlyLog::mutex_;
bool EarlyLog::holding_ = false;
QtMessageHandler EarlyLog::prior_ = nullptr;
QList<EarlyLog::Held> EarlyLog::held_;

void writeStderr(QString const &text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

void writeStdout(QString const &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

// Leaves the start when a signal asked the program to end before its window runs.
struct EndedBeforeTheWindow
{
};
} // namespace

int qMain(int argc, char **argv)
{
    MessageTimestamper timestamper;
    EarlyLog early;
    Radio::register_types();
    register_types();
    QApplication app{argc, argv};
    // Outlives every box of the start and of a fatal error, which it dismisses once a signal came.
    startup::EndOnSignals end_on_signals;
    // Lives to the end of the program; going before the timestamper, it hands the handler chain
    // back in order.
    std::unique_ptr<TraceFile> trace;
    int result = 0;
    try {
        std::setlocale(LC_NUMERIC, "C");
        QApplication::setApplicationName(QStringLiteral("Quorvex Max"));
        QApplication::setApplicationVersion(version());
        // clang-format off
        app.setStyleSheet(QStringLiteral(
            "\nQPushButton {\n    background-color: #6699ff;\n    color: black;\n    border: none;\n"
            "    border-radius: 4px;\n    padding: 3px 9px;\n    min-height: 15px;\n    max-height: 15px;\n"
            "    font-family: \"Segoe UI\";\n}\n"
            "QPushButton:hover {\n    background-color: #4d7fff;\n    color: white;\n}\n"
            "QPushButton:pressed {\n    background-color: #003EAA;\n}\n"
            "QPushButton:disabled {\n    background-color: #ececec;\n    color: #888888;\n}\n"));
        // clang-format on

        auto const parsed = startup::parseCommandLine(QApplication::arguments());
        if (parsed.outcome != startup::ParseResult::Run) {
            early.release();
            if (!parsed.stderrText.isEmpty())
                writeStderr(parsed.stderrText);
            if (!parsed.stdoutText.isEmpty())
                writeStdout(parsed.stdoutText);
            return parsed.exitCode;
        }
        auto const &options = parsed.options;
        early.stopHolding(); // the trace file takes the handler chain from here
        if (!options.output.isEmpty())
            trace = std::make_unique<TraceFile>(options.output);
        early.release();
        QStandardPaths::setTestModeEnabled(options.testMode);
        QApplication::setApplicationName(startup::instanceName(QApplication::applicationName(), options));

        // A box of the start that a signal dismissed leaves the start instead of counting as an answer.
        auto const unlessEnding = [&end_on_signals] {
            if (end_on_signals.ending())
                throw EndedBeforeTheWindow{};
        };
        // The locks come first: a start that another instance keeps out (or that a signal ends
        // while it asks) leaves the settings file, its start copy and the data folder as it found
        // them, and the settings are read only once no other instance can write them any more.
        // The paths depend on the application name alone.
        auto const lock_paths = startup::lockFilePaths();
        qCDebug(main_zel).noquote() << "instance lock" << lock_paths.join(QStringLiteral(", "));
        startup::InstanceLocks const instance_locks{lock_paths, [&](QString const &detail) {
                                                        auto const answer = startup::askAboutLock(detail);
                                                        unlessEnding();
                                                        return answer;
                                                    }};
        // Destroyed before the locks, it makes its last write while they are still held.
        MultiSettings multi_settings{options.config};
        unlessEnding();
        auto const boxes = startup::workingDirectoryBoxes();
        QDir const working_directory = startup::prepareWorkingDirectory(
            QDir{QStandardPaths::writableLocation(QStandardPaths::TempLocation)}, QApplication::applicationName(),
            {[&](QString const &path) {
                 boxes.cannotCreate(path);
                 unlessEnding();
             },
             [&](QString const &path) {
                 auto const answer = boxes.notUsable(path);
                 unlessEnding();
                 return answer;
             }});

        while (!end_on_signals.ending()) {
            {
                UI_Constructor window{program_version(), working_directory, options.multiple, &multi_settings};
                end_on_signals.setWindow(&window);
                window.show();
                result = QApplication::exec();
                end_on_signals.setWindow(nullptr);
            }
            if (result != 0 || multi_settings.exit())
                break;
        }

        fftwf_forget_wisdom();
        fftwf_cleanup();
        QDir{working_directory}.removeRecursively();
    } catch (EndedBeforeTheWindow const &) {
        early.release();
    } catch (std::exception const &e) {
        early.release();
        ZELMessageBox::critical_message(nullptr, QApplication::translate("main", "Fatal error"),
                                        QString::fromLocal8Bit(e.what()));
        writeStderr(QStringLiteral("Error: %1\n").arg(QString::fromLocal8Bit(e.what())));
        return -1;
    } catch (...) {
        early.release();
        ZELMessageBox::critical_message(nullptr, QApplication::translate("main", "Unexpected fatal error"));
        writeStderr(QStringLiteral("Unexpected fatal error\n"));
        throw;
    }
    qCDebug(main_zel) << "program ends with" << result;
    return result;
}

int main(int argc, char **argv) { return qMain(argc, argv); }
