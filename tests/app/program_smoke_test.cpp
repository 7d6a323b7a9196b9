// The real program as an operator meets it: its command line, and on an X display of its own
// (tests/support/x_program.h) a start with a rig name and a trace file, a second start
// with the same rig name that asks about the lock and ends, and File, Exit. Windows are found and
// driven with xdotool; screenshots of the display go to the test-artifacts folder.
#include "Modulator.h"
#include "SoundOutput.h"
#include "Varicode.h"
#include "ZELEncoder.h"
#include "ZELSubmode.h"
#include "artifacts.h"
#include "audio_test_support.h"
#include "itone.h"
#include "qt_wait.h"
#include "rig_daemon.h"
#include "x_program.h"

#include <QApplication>
#include <QAudioDevice>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaDevices>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef QV_PROGRAM_PATH
#error "QV_PROGRAM_PATH names the program under test"
#endif

namespace {

QString const kProgram = QStringLiteral(QV_PROGRAM_PATH);

// Private folders and a settings file for one instance name.
struct Station
{
    QTemporaryDir root;
    Station()
    {
        for (auto const *name : {"home", "config", "data", "tmp"})
            QDir{root.path()}.mkpath(QString::fromLatin1(name));
    }
    QString tmp() const { return root.filePath("tmp"); }
    QString data() const { return root.filePath("data"); }
    QString ini(QString const &app) const { return root.filePath("config/" + app + ".ini"); }
    QProcessEnvironment environment(QString const &platform) const
    {
        return qvtest::programEnvironment(root.path(), platform);
    }
    // The station's settings: Turbo, and when given the rig daemon's port and the sound devices.
    void writeSettings(QString const &app, quint16 rigPort = 0, QAudioDevice const &input = {},
                       QAudioDevice const &output = {}) const
    {
        QSettings s{ini(app), QSettings::IniFormat};
        s.setValue("Configuration/MyCall", "K1ABC");
        s.setValue("Configuration/MyGrid", "FN42");
        s.setValue("Configuration/CheckForUpdates", false);
        s.setValue("Common/SubMode", 2); // Turbo
        if (rigPort) {
            s.setValue("Configuration/Rig", "Hamlib NET rigctl");
            s.setValue("Configuration/CATNetworkPort", QStringLiteral("127.0.0.1:%1").arg(rigPort));
        }
        if (!input.isNull()) {
            s.setValue("Configuration/SoundInId", QString::fromUtf8(input.id()));
            s.setValue("Configuration/SoundInName", input.description());
            s.setValue("Configuration/SoundOutId", QString::fromUtf8(output.id()));
            s.setValue("Configuration/SoundOutName", output.description());
        }
    }
};

struct Run
{
    int exitCode = -1000;
    QString out, err;
};

Run runToEnd(Station const &station, QStringList const &args)
{
    QProcess p;
    p.setProcessEnvironment(station.environment("offscreen"));
    p.start(kProgram, args);
    Run r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -999;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

TEST(Program, CommandLine)
{
    Station station;
    struct Case
    {
        QStringList args;
        int exitCode;
        char const *stdoutHas;
        char const *stderrHas;
    };
    std::vector<Case> const cases{
        {{"--help"}, 255, "Write debug statements into <file>.", ""},
        {{"--version"}, 0, "Quorvex Max", ""},
        {{"--bogus"}, 255, "", "bogus"},
        {{"-r", "a/b"}, 255, "Usage:", "Invalid rig name - \\ & / not allowed"},
        {{"-r", "a,b", "--test-mode"}, 255, "", "Invalid rig name"},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        auto const r = runToEnd(station, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.stdoutHas))) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.stderrHas))) << r.err.toStdString();
    }
    // Refused before any file exists.
    EXPECT_TRUE(QDir{station.root.filePath("config")}.isEmpty());
    EXPECT_EQ(QDir{station.tmp()}.entryList({"Quorvex*"}, QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
}

// Told to log to a trace file, the program logs there from its first line on, also what Qt logs
// while the application object is built, before the command line has been read: here its warning
// about a missing runtime folder. Nothing reaches the standard error stream.
TEST(Program, TraceFileTakesWhatQtLogsWhileTheProgramStarts)
{
    Station station;
    station.writeSettings("Quorvex Max - trace");
    auto const trace = station.root.filePath("trace.txt");
    QProcess program;
    program.setProcessEnvironment([&] {
        auto env = station.environment("offscreen");
        env.remove("XDG_RUNTIME_DIR");
        env.insert("QT_LOGGING_RULES", "*.zel.debug=true");
        return env;
    }());
    program.start(kProgram, {"-r", "trace", "-o", trace});
    ASSERT_TRUE(program.waitForStarted());
    auto const traced = [&] {
        QFile file{trace};
        return file.open(QFile::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString{};
    };
    bool const constructing = qvtest::waitFor([&] { return traced().contains("construction phase"); }, 120000);
    program.kill();
    program.waitForFinished();
    ASSERT_TRUE(constructing) << traced().left(2000).toStdString();
    auto const err = QString::fromLocal8Bit(program.readAllStandardError());
    auto const log = traced();
    EXPECT_TRUE(log.contains("XDG_RUNTIME_DIR not set")) << log.left(2000).toStdString();
    // The held lines come first, in the trace's own form.
    EXPECT_LT(log.indexOf("XDG_RUNTIME_DIR not set"), log.indexOf("construction phase"));
    QRegularExpression const traceLine{
        R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z\(.*\)Warning: QStandardPaths: XDG_RUNTIME_DIR)",
        QRegularExpression::MultilineOption};
    EXPECT_TRUE(traceLine.match(log).hasMatch()) << log.left(2000).toStdString();
    EXPECT_FALSE(err.contains("XDG_RUNTIME_DIR")) << err.toStdString();
    QRegularExpression const stamped{R"(^(\S+: )?\d\d-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z: )",
                                     QRegularExpression::MultilineOption};
    EXPECT_FALSE(stamped.match(err).hasMatch()) << err.toStdString();
}

using qvtest::keys;
using qvtest::sanitizerSpoke;
using qvtest::screenshot;
using qvtest::waitForWindow;
using qvtest::xdotool;

TEST(Program, SingleInstanceLockAndExit)
{
    if (!qvtest::canDriveX())
        GTEST_SKIP() << "needs an X display (Xvfb) and xdotool";
    Station station;
    QString const app = "Quorvex Max - smoke";
    station.writeSettings(app);
    auto const trace = station.root.filePath("trace.txt");

    QProcess first;
    first.setProcessEnvironment([&] {
        auto env = station.environment("xcb");
        env.insert("QT_LOGGING_RULES", "*.zel.debug=true");
        return env;
    }());
    first.start(kProgram, {"-r", "smoke", "-o", trace});
    ASSERT_TRUE(first.waitForStarted());
    auto const main = waitForWindow(first.processId(), "^Quorvex Max - smoke .");
    ASSERT_FALSE(main.isEmpty()) << first.readAllStandardError().toStdString();
    ASSERT_TRUE(qvtest::waitFor([&] { return QFile::exists(station.tmp() + "/" + app + ".lock"); }));
    // Boxes of the first start (a sound device that cannot open) are answered, the topmost first,
    // until none has come for a while.
    qvtest::answerStartBoxes(first.processId(), "^Quorvex Max - smoke$", "program_first_start_box");
    screenshot("program_main_window");

    // A second start with the same rig name, on the same settings and data folders, in the same
    // temporary folder or in another: the lock question, No, then "Fatal error".
    QRegularExpression const stamped{R"(^(\S+: )?\d\d-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z: )",
                                     QRegularExpression::MultilineOption};
    QTemporaryDir const otherTmp;
    for (QString const &tmp : {station.tmp(), otherTmp.path()}) {
        bool const sameTmp = tmp == station.tmp();
        SCOPED_TRACE(sameTmp ? "the same temporary folder" : "another temporary folder");
        QString const shots = sameTmp ? QString{} : QStringLiteral("_other_tmp");
        QProcess second;
        second.setProcessEnvironment([&] {
            auto env = station.environment("xcb");
            env.insert("TMPDIR", tmp);
            env.insert("QT_LOGGING_RULES", "main.zel.debug=true"); // at least the lock's line is logged
            return env;
        }());
        second.start(kProgram, {"-r", "smoke"});
        ASSERT_TRUE(second.waitForStarted());
        auto const shown =
            qvtest::waitForFirstShown(second.processId(), "^Quorvex Max - smoke .", "^Quorvex Max - smoke$");
        bool const beside = !shown.window.isEmpty();
        QString const question = shown.box;
        if (beside)
            qvtest::killIfRunning(second);
        ASSERT_FALSE(beside) << "the second program runs beside the first";
        ASSERT_FALSE(question.isEmpty());
        qvtest::runFor(500);
        screenshot("program_lock_question" + shots);
        keys(question, {"Escape"}); // No
        auto const fatal = waitForWindow(second.processId(), "^Quorvex Max - smoke$", question);
        ASSERT_FALSE(fatal.isEmpty());
        screenshot("program_lock_fatal_error" + shots);
        keys(fatal, {"Return"});
        ASSERT_TRUE(second.waitForFinished(120000));
        auto const secondErr = QString::fromLocal8Bit(second.readAllStandardError());
        EXPECT_EQ(second.exitCode(), 255);
        EXPECT_TRUE(secondErr.contains("Error: Multiple instances must have unique rig names"))
            << secondErr.toStdString();
        // Without a trace file the log lines reach the standard error stream with the
        // drift-corrected time in front.
        QRegularExpression const lockLine{stamped.pattern() + ".*instance lock", QRegularExpression::MultilineOption};
        EXPECT_TRUE(lockLine.match(secondErr).hasMatch()) << secondErr.toStdString();
        EXPECT_FALSE(sanitizerSpoke(secondErr)) << secondErr.toStdString();
    }
    EXPECT_EQ(first.state(), QProcess::Running); // the first is untouched
    EXPECT_TRUE(QFile::exists(station.tmp() + "/" + app + ".lock"));
    EXPECT_TRUE(QFile::exists(station.root.filePath("config/" + app + ".lock")));

    // File, Exit.
    QElapsedTimer closing;
    closing.start();
    ASSERT_TRUE(qvtest::exitThroughFileMenu(first, main, "^Quorvex Max - smoke$"));
    std::cout << "[ figures ] File, Exit to process end: " << closing.elapsed() << " ms\n";
    auto const firstErr = QString::fromLocal8Bit(first.readAllStandardError());
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0) << firstErr.toStdString();
    EXPECT_FALSE(QFile::exists(station.tmp() + "/" + app + ".lock"));
    EXPECT_FALSE(QFile::exists(station.root.filePath("config/" + app + ".lock")));
    EXPECT_FALSE(QFileInfo::exists(station.tmp() + "/" + app));
    EXPECT_TRUE(QFile::exists(station.data() + "/" + app + "/activity-state.json"));
    EXPECT_TRUE(QSettings(station.ini(app), QSettings::IniFormat).contains("UI_Constructor/geometry"));
    EXPECT_FALSE(sanitizerSpoke(firstErr)) << firstErr.toStdString();

    // With the trace file, the log went there and not to the standard error stream.
    QFile traceFile{trace};
    ASSERT_TRUE(traceFile.open(QFile::ReadOnly));
    auto const traced = QString::fromUtf8(traceFile.readAll());
    EXPECT_TRUE(traced.contains("Debug: construction phase")) << traced.left(2000).toStdString();
    EXPECT_FALSE(firstErr.contains("construction phase"));
    EXPECT_FALSE(stamped.match(firstErr).hasMatch()) << firstErr.toStdString(); // nothing passed on
}

// The whole receive road of the real program: a rig on the daemon through "Hamlib NET rigctl"
// turns monitoring on, one Turbo frame played through the project's modulator into the test's own
// null sink at a period boundary is captured from its monitor, decoded, and its line reaches the
// trace.
TEST(Program, DecodesAFramePlayedIntoItsInput)
{
    if (!qvtest::canDriveX())
        GTEST_SKIP() << "needs an X display (Xvfb) and xdotool";
    if (qEnvironmentVariableIsEmpty("QV_PULSE_SINK"))
        GTEST_SKIP() << "no PulseAudio test server (QV_PULSE_SINK unset; test.sh starts one)";
    if (qvtest::RigDaemon::program().isEmpty())
        GTEST_SKIP() << "rigctld is not installed";
    audiotest::PrivateSoundDevices const sound;
    ASSERT_FALSE(sound.input().isNull() || sound.output().isNull()) << sound.error().toStdString();
    qvtest::RigDaemon rig{1};
    ASSERT_TRUE(rig.listening()) << rig.log().toStdString();

    Station station;
    QString const app = "Quorvex Max - decode";
    station.writeSettings(app, rig.port(), sound.input(), sound.output());
    auto const trace = station.root.filePath("trace.txt");
    QProcess program;
    program.setProcessEnvironment([&] {
        auto env = station.environment("xcb");
        env.insert("QT_LOGGING_RULES", "*.zel.debug=true");
        return env;
    }());
    program.start(kProgram, {"-r", "decode", "-o", trace});
    ASSERT_TRUE(program.waitForStarted());
    auto const main = waitForWindow(program.processId(), "^Quorvex Max - decode .");
    ASSERT_FALSE(main.isEmpty()) << program.readAllStandardError().toStdString();
    auto const traced = [&] {
        QFile file{trace};
        return file.open(QFile::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString{};
    };
    // Monitoring starts with the first online report of the rig.
    ASSERT_TRUE(qvtest::waitFor([&] { return traced().contains("decoder starting"); }, 120000))
        << traced().right(3000).toStdString();

    // One frame of a heartbeat, Turbo, at 1500 Hz.
    auto const frames = Varicode::buildMessageFrames("K9XYZ", "EM10", "", "@HB HEARTBEAT EM10", false, false, 2);
    ASSERT_FALSE(frames.isEmpty());
    auto const frame = frames.first();
    ZEL::encode(frame.second, ZEL::Costas::array[std::size_t(ZEL::Submode::costas(2))],
                frame.first.toLatin1().constData(), itone);
    SoundOutput output;
    Modulator modulator;
    output.setFormat(sound.output(), 1, 0);
    // Started in the last second of a period with a lead of one second, the modulator waits for the
    // next period boundary and its start delay. On a loaded machine a pass can still be running
    // when the frame's period ends (that period is then not decoded), so the frame is sent again
    // in later periods until its line shows.
    auto const intoPeriod = [] { return QDateTime::currentMSecsSinceEpoch() % (ZEL::Submode::period(2) * 1000); };
    bool decoded = false;
    QDeadlineTimer const deadline{240000};
    for (int sent = 0; !decoded && !deadline.hasExpired(); ++sent) {
        ASSERT_TRUE(qvtest::waitFor([&] { return intoPeriod() >= 5000 && intoPeriod() < 5800; }, 30000));
        modulator.stop(true);
        modulator.start(1500.0, 2, 1.0, &output, AudioDevice::Mono);
        decoded = qvtest::waitFor([&] { return traced().contains(frame.first); }, 16000);
        std::cout << "[ figures ] frame sent " << sent + 1 << " time(s), decoded: " << decoded << "\n";
    }
    modulator.stop(true);
    screenshot("program_decoding");
    EXPECT_TRUE(decoded) << "frame " << frame.first.toStdString() << "\n" << traced().right(4000).toStdString();
    if (decoded) {
        // The receive road's line for the frame: its submode and the sender's text.
        QString line;
        for (auto const &l : traced().split('\n'))
            if (l.contains("decoded text") && l.contains("K9XYZ")) {
                line = l;
                break;
            }
        EXPECT_TRUE(line.contains(ZEL::Submode::name(2))) << traced().right(4000).toStdString();
        EXPECT_TRUE(line.contains("HEARTBEAT")) << line.toStdString();
    }

    ASSERT_TRUE(qvtest::exitThroughFileMenu(program, main, "^Quorvex Max - decode$"));
    auto const err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
    EXPECT_FALSE(sanitizerSpoke(err)) << err.toStdString();
}

} // namespace

int main(int argc, char **argv) { return qvtest::XProgramMain(argc, argv); }
