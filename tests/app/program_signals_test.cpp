// The real program ended by a signal, as a shutdown, a logout or Ctrl+C in its terminal ends it:
// on an X display of its own, against a private rig daemon keyed through CAT and an outside PTT
// command, driven by the local API. Each of SIGTERM, SIGINT and SIGHUP ends it as File, Exit
// does, also with a dialog open; so do the pairs that come together (a closed terminal, a
// logout), and a second start that asks about the lock ends as well. A signal ignored at its
// start stays ignored.
#include "MessageLength.h"
#include "api_peer.h"
#include "free_port.h"
#include "qt_print.h"
#include "rig_daemon.h"
#include "x_program.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef QV_PROGRAM_PATH
#error "QV_PROGRAM_PATH names the program under test"
#endif

namespace {

using Client = qvtest::LocalApiClient;

QJsonObject params(QJsonObject const &m) { return m.value("params").toObject(); }

// An outside PTT command that notes each word it is given.
struct PttScript
{
    explicit PttScript(QString const &folder) : path(folder + "/key.sh"), notes(folder + "/ptt.txt")
    {
        QFile file{path};
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/ptt.txt\"\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList words() const
    {
        QFile file{notes};
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
                                              : QStringList{};
    }
    QString path, notes;
};

// Private folders, the settings file of one instance name, and the program's process.
struct Station
{
    explicit Station(QString const &rigName) : app("Quorvex Max - " + rigName), rigName(rigName)
    {
        for (auto const *name : {"home", "config", "data", "tmp"})
            QDir{root.path()}.mkpath(QString::fromLatin1(name));
    }
    QString path(QString const &name) const { return root.filePath(name); }
    QString ini() const { return path("config/" + app + ".ini"); }

    // A station in Turbo; when a rig port is given, keyed through CAT by the daemon and by the
    // outside command, the PTT held between frames, the API on, the offset free to move while
    // sending.
    void writeSettings(quint16 rigPort = 0, quint16 apiPort = 0, QString const &pttCommand = {}) const
    {
        QSettings s{ini(), QSettings::IniFormat};
        s.setValue("Configuration/MyCall", "K1ABC");
        s.setValue("Configuration/MyGrid", "FN42");
        s.setValue("Configuration/CheckForUpdates", false);
        s.setValue("Common/SubMode", 2);
        if (!rigPort)
            return;
        s.setValue("Configuration/Rig", "Hamlib NET rigctl");
        s.setValue("Configuration/CATNetworkPort", QString{"127.0.0.1:%1"}.arg(rigPort));
        s.setValue("Configuration/Polling", 1);
        s.setValue("Configuration/PTTMethod", "PTT_method_CAT");
        s.setValue("Configuration/PTTCommand", '"' + pttCommand + '"');
        s.setValue("Configuration/HoldPTT", true);
        s.setValue("Configuration/TxQSYAllowed", true);
        s.setValue("Configuration/TCPEnabled", true);
        s.setValue("Configuration/AcceptTCPRequests", true);
        s.setValue("Configuration/TCPServerPort", apiPort);
    }

    // The offset and the compose text the activity state file holds for its one configuration.
    QJsonObject savedActivity() const
    {
        QFile file{path("data/" + app + "/activity-state.json")};
        if (!file.open(QIODevice::ReadOnly))
            return {};
        auto const configurations = QJsonDocument::fromJson(file.readAll()).object().value("configurations").toObject();
        return configurations.isEmpty() ? QJsonObject{} : configurations.begin()->toObject();
    }

    void start()
    {
        program.setProcessEnvironment(qvtest::programEnvironment(root.path()));
        program.start(QV_PROGRAM_PATH, {"-r", rigName});
    }

    QTemporaryDir root;
    QString app, rigName;
    QProcess program;
};

// A station keyed through CAT by a rig daemon of its own and by the outside command, its API on.
struct KeyedStation
{
    explicit KeyedStation(QString const &rigName) : station{rigName}, ptt{station.path("home")}
    {
        station.writeSettings(daemon.port(), apiPort, ptt.path);
    }
    qvtest::RigDaemon daemon{1, {"--set-conf=ptt_type=RIG"}};
    Station station;
    PttScript const ptt;
    quint16 const apiPort = qvtest::freeTcpPort();
};

void endBy(qint64 pid, int signal) { ::kill(pid_t(pid), signal); }

// An interactive bash on a pseudo-terminal of its own, as a terminal window runs one; closing
// the master end is closing that window. Its output is read (and dropped) as it comes, so that
// nothing in it waits on a full terminal.
class Terminal
{
public:
    explicit Terminal(QProcessEnvironment const &env)
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return;
        QByteArray const slave = ::ptsname(master_);
        // Everything the child needs is made before the fork: after it, only system calls.
        std::vector<QByteArray> entries;
        for (auto const &key : env.keys())
            entries.push_back((key + '=' + env.value(key)).toLocal8Bit());
        entries.push_back("PS1=$ ");
        std::vector<char *> envp;
        for (auto &e : entries)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        char const *argv[] = {"bash", "--norc", "--noprofile", "-i", nullptr};
        shell_ = ::fork();
        if (shell_ == 0) {
            ::setsid();
            int const tty = ::open(slave.constData(), O_RDWR); // the session's controlling terminal
            ::ioctl(tty, TIOCSCTTY, 0);
            for (int fd = 0; fd < 3; ++fd)
                ::dup2(tty, fd);
            ::execve("/bin/bash", const_cast<char **>(argv), envp.data());
            ::_exit(127);
        }
        reader_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
        QObject::connect(reader_.get(), &QSocketNotifier::activated, [this] {
            char buffer[4096];
            if (::read(master_, buffer, sizeof buffer) <= 0)
                reader_->setEnabled(false);
        });
    }
    ~Terminal()
    {
        close();
        if (shell_ > 0) {
            ::kill(shell_, SIGKILL);
            ::waitpid(shell_, nullptr, 0);
        }
    }
    bool started() const { return shell_ > 0; }
    void type(QByteArray const &line) const
    {
        [[maybe_unused]] auto const n = ::write(master_, line.constData(), size_t(line.size()));
    }
    // The process the shell runs in the foreground, once it runs.
    pid_t job() const
    {
        QFile children{QStringLiteral("/proc/%1/task/%1/children").arg(shell_)};
        if (!children.open(QIODevice::ReadOnly))
            return 0;
        return pid_t(QString::fromLatin1(children.readAll()).split(' ', Qt::SkipEmptyParts).value(0).toInt());
    }
    // The window closes.
    void close()
    {
        reader_.reset();
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    pid_t shell_ = 0;
    std::unique_ptr<QSocketNotifier> reader_;
};

// The program and how it ended: through QProcess, or as a job of a terminal's shell, which is
// reaped here once the shell is gone (the test process takes in the orphans of its children).
struct ProgramRun
{
    Station &station;
    std::unique_ptr<Terminal> terminal;
    pid_t pid = 0;

    ProgramRun(Station &s, bool inTerminal) : station(s)
    {
        auto const env = qvtest::programEnvironment(station.root.path());
        if (!inTerminal) {
            station.program.setProcessEnvironment(env);
            station.program.start(QV_PROGRAM_PATH, {"-r", station.rigName});
            if (station.program.waitForStarted())
                pid = pid_t(station.program.processId());
            return;
        }
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        terminal = std::make_unique<Terminal>(env);
        if (!terminal->started())
            return;
        terminal->type(QByteArray{"'"} + QV_PROGRAM_PATH + "' -r " + station.rigName.toLocal8Bit() + "\n");
        qvtest::waitFor([&] { return (pid = terminal->job()) != 0; }, 60000);
    }
    ~ProgramRun()
    {
        if (!ended()) {
            ::kill(pid, SIGKILL);
            waitForEnd(60000);
        }
    }
    bool ended()
    {
        if (!terminal)
            return station.program.state() == QProcess::NotRunning;
        if (pid <= 0 || exited_)
            return true;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) != pid)
            return false;
        exited_ = true;
        normal_ = WIFEXITED(status);
        code_ = normal_ ? WEXITSTATUS(status) : WTERMSIG(status);
        return true;
    }
    bool waitForEnd(int timeoutMs)
    {
        return qvtest::waitFor([&] { return ended(); }, timeoutMs);
    }
    bool normalExit() { return terminal ? exited_ && normal_ : station.program.exitStatus() == QProcess::NormalExit; }
    int exitCode() { return terminal ? code_ : station.program.exitCode(); }
    QString err() { return terminal ? QString{} : QString::fromLocal8Bit(station.program.readAllStandardError()); }

private:
    bool exited_ = false, normal_ = false;
    int code_ = -1;
};

// A station keyed against a private rig daemon through CAT and the outside command, sending a
// long message, its offset moved just before the end: only the last save can keep it. `end`
// ends it, optionally after opening a window through keys; what follows is checked as after
// File, Exit.
struct EndCase
{
    char const *name;
    std::function<void(ProgramRun &)> end;
    bool inTerminal = false;
    QStringList keys;     // what the operator opens before the end comes
    QString shownPattern; // the title of the window it opens
};

// Answers the boxes of the program's start and connects the client to its API once that reports
// a dial. Returns the main window's id; empty, the failure said, when any of that did not come.
QString connectOnceStarted(ProgramRun &run, Client &client, quint16 apiPort)
{
    if (run.pid <= 0) {
        ADD_FAILURE() << "the program did not start";
        return {};
    }
    QString const title = "^Quorvex Max - " + run.station.rigName;
    auto const main = qvtest::waitForWindow(run.pid, title + " .");
    if (main.isEmpty()) {
        ADD_FAILURE() << "no main window: " << run.err().toStdString();
        return {};
    }
    qvtest::answerStartBoxes(run.pid, title + "$");
    if (!client.peer.started() || !qvtest::waitFor([&] { return client.peer.connectTo("c", apiPort); }, 60000) ||
        !qvtest::waitFor([&] { return params(client.ask("RIG.GET_FREQ")).value("DIAL").toInteger() != 0; }, 60000)) {
        ADD_FAILURE() << "the API did not report a dial";
        return {};
    }
    return main;
}

void endAKeyedStation(EndCase const &c, int offset)
{
    KeyedStation keyed{"signal"};
    auto &[daemon, station, ptt, apiPort] = keyed;
    ASSERT_TRUE(daemon.listening()) << daemon.log().toStdString();
    ProgramRun run{station, c.inTerminal};
    Client client;
    auto const main = connectOnceStarted(run, client, apiPort);
    ASSERT_FALSE(main.isEmpty());
    qvtest::DaemonClient rig{daemon.port()};
    ASSERT_TRUE(rig.connected);

    // A long message keeps the rig keyed for many frames.
    QString const message = "K2XYZ THIS IS A LONG MESSAGE THAT KEEPS THE RIG KEYED FOR MANY TURBO FRAMES IN A ROW";
    client.tell("TX.SEND_MESSAGE", message);
    ASSERT_TRUE(qvtest::waitFor([&] { return rig.one("t") == "1"; }, 60000)) << "the rig was never keyed";
    ASSERT_TRUE(qvtest::waitFor([&] { return ptt.words().value(0) == "on"; }, 30000))
        << ptt.words().join(' ').toStdString();
    if (!c.keys.isEmpty()) {
        ASSERT_FALSE(qvtest::openThroughKeys(run.pid, main, c.keys, c.shownPattern).isEmpty());
    }
    client.tell("RIG.SET_FREQ", QString{}, {{"OFFSET", offset}});
    ASSERT_TRUE(
        qvtest::waitFor([&] { return params(client.ask("RIG.GET_FREQ")).value("OFFSET").toInt() == offset; }, 60000));
    ASSERT_EQ(rig.one("t"), "1") << "unkeyed before the end";
    qvtest::screenshot(QStringLiteral("program_signal_%1").arg(QString::fromLatin1(c.name).replace(' ', '_')));

    QElapsedTimer ending;
    ending.start();
    c.end(run);
    EXPECT_TRUE(run.waitForEnd(60000)) << "still running after " << c.name;
    std::printf("[ figure   ] %s: the program was gone %lld ms after the end began\n", c.name,
                static_cast<long long>(ending.elapsed()));
    auto const err = run.err();
    EXPECT_TRUE(run.normalExit()) << "ended by the signal itself: " << run.exitCode();
    EXPECT_EQ(run.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(rig.one("t"), "0") << "left keyed";
    EXPECT_TRUE(qvtest::waitFor([&] { return ptt.words().value(ptt.words().size() - 1) == "off"; }, 30000))
        << "the outside PTT command: " << ptt.words().join(' ').toStdString();
    auto const saved = station.savedActivity();
    EXPECT_EQ(saved.value("offset").toInt(), offset);
    // The message being sent is kept as the operator gave it, to be sent again.
    EXPECT_EQ(saved.value("outgoingText").toString().toStdString(), message.toStdString());
    EXPECT_EQ(QSettings(station.ini(), QSettings::IniFormat).value("Common/Freq").toInt(), offset);
    EXPECT_FALSE(client.waitFor([](QJsonObject const &m) { return m.value("type") == "STATION.CLOSING"; }).isEmpty());
    EXPECT_FALSE(qvtest::sanitizerSpoke(err)) << err.toStdString();
}

std::function<void(ProgramRun &)> signalsApart(std::vector<int> const &sequence, int apartMs = 1)
{
    return [sequence, apartMs](ProgramRun &run) {
        for (std::size_t i = 0; i < sequence.size(); ++i) {
            if (i > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds{apartMs}); // the gap users' systems leave
            endBy(run.pid, sequence[i]);
        }
    };
}

TEST(ProgramSignals, EachEndsAKeyedStationAsFileExitDoes)
{
    if (!qvtest::canDriveX())
        GTEST_SKIP() << "needs an X display (Xvfb) and xdotool";
    if (qvtest::RigDaemon::program().isEmpty())
        GTEST_SKIP() << "rigctld not installed";
    std::vector<std::pair<int, EndCase>> const cases{
        {SIGTERM, {"SIGTERM", signalsApart({SIGTERM})}},
        {SIGINT, {"SIGINT", signalsApart({SIGINT}), false, {"F2"}, "^Settings$"}},
        {SIGHUP, {"SIGHUP", signalsApart({SIGHUP}), false, {"alt+h", "q"}, "^About "}},
    };
    for (auto const &[signal, c] : cases) {
        SCOPED_TRACE(c.name);
        endAKeyedStation(c, 1234 + signal);
    }
}

// Ending signals come in pairs: a closed terminal sends SIGHUP twice within a millisecond (the
// shell passes one on to its jobs, the kernel sends another as the shell goes), a logout or
// shutdown SIGTERM and SIGHUP together. Each pair ends the program in order, once.
TEST(ProgramSignals, SignalsThatComeTogetherEndAKeyedStationOnce)
{
    if (!qvtest::canDriveX())
        GTEST_SKIP() << "needs an X display (Xvfb) and xdotool";
    if (qvtest::RigDaemon::program().isEmpty())
        GTEST_SKIP() << "rigctld not installed";
    std::vector<EndCase> const cases{
        {"two SIGHUPs 1 ms apart", signalsApart({SIGHUP, SIGHUP})},
        {"SIGTERM then SIGHUP", signalsApart({SIGTERM, SIGHUP})},
        {"its terminal closed", [](ProgramRun &run) { run.terminal->close(); }, true},
    };
    int offset = 1300;
    for (auto const &c : cases) {
        SCOPED_TRACE(c.name);
        endAKeyedStation(c, ++offset);
    }
}

// A program started with a signal ignored (nohup for SIGHUP, a script's background job for
// SIGINT) keeps it ignored: that signal leaves it running and answering.
TEST(ProgramSignals, ASignalIgnoredAtStartStaysIgnored)
{
    if (!qvtest::canDriveX())
        GTEST_SKIP() << "needs an X display (Xvfb) and xdotool";
    struct Case
    {
        char const *name;
        int signal;
        bool byNohup;
    };
    for (auto const &c : {Case{"nohup", SIGHUP, true}, Case{"a background job of a script", SIGINT, false}}) {
        SCOPED_TRACE(c.name);
        Station station{"ignored"};
        quint16 const apiPort = qvtest::freeTcpPort();
        station.writeSettings();
        {
            QSettings s{station.ini(), QSettings::IniFormat};
            s.setValue("Configuration/TCPEnabled", true);
            s.setValue("Configuration/AcceptTCPRequests", true);
            s.setValue("Configuration/TCPServerPort", apiPort);
        }
        auto &program = station.program;
        program.setProcessEnvironment(qvtest::programEnvironment(station.root.path()));
        if (c.byNohup) {
            program.start("nohup", {QV_PROGRAM_PATH, "-r", station.rigName});
        } else {
            program.setChildProcessModifier([] { ::signal(SIGINT, SIG_IGN); });
            program.start(QV_PROGRAM_PATH, {"-r", station.rigName});
        }
        ASSERT_TRUE(program.waitForStarted());
        auto const main = qvtest::waitForWindow(program.processId(), "^Quorvex Max - ignored .");
        ASSERT_FALSE(main.isEmpty()) << program.readAllStandardError().toStdString();
        qvtest::answerStartBoxes(program.processId(), "^Quorvex Max - ignored$");
        Client client;
        ASSERT_TRUE(client.peer.started());
        ASSERT_TRUE(qvtest::waitFor([&] { return client.peer.connectTo("c", apiPort); }, 60000));
        ASSERT_FALSE(client.ask("STATION.GET_CALLSIGN").isEmpty());

        endBy(program.processId(), c.signal);
        endBy(program.processId(), c.signal);
        auto const answer = client.ask("STATION.GET_CALLSIGN");
        EXPECT_EQ(params(answer).value("_ID").toInteger(), client.lastId) << "no answer after the ignored signal";
        EXPECT_EQ(program.state(), QProcess::Running);
        // The signals it does take still end it in order.
        endBy(program.processId(), SIGTERM);
        EXPECT_TRUE(program.waitForFinished(60000));
        auto const err = QString::fromLocal8Bit(program.readAllStandardError());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
        EXPECT_FALSE(qvtest::sanitizerSpoke(err)) << err.toStdString();
        qvtest::killIfRunning(program);
    }
}

// A message of 497 characters goes out with the station's callsign in front, past the length
// that can be sent. Ended by SIGTERM while it goes out, the program keeps the operator's text,
// which the next start restores and its Send takes; ended so again, that text has not grown.
TEST(ProgramSignals, AMessageEndedWhileItGoesOutIsTheNextStartsSendableDraft)
{
    if (!qvtest::canDriveX())
        GTEST_SKIP() << "needs an X display (Xvfb) and xdotool";
    if (qvtest::RigDaemon::program().isEmpty())
        GTEST_SKIP() << "rigctld not installed";
    KeyedStation keyed{"draft"};
    auto &[daemon, station, ptt, apiPort] = keyed;
    ASSERT_TRUE(daemon.listening()) << daemon.log().toStdString();
    QString message;
    while (message.size() < 497)
        message += "HELLO THERE AND THANKS ";
    message = message.left(497);

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(testing::Message() << "start " << start);
        ProgramRun run{station, false};
        Client client;
        auto const main = connectOnceStarted(run, client, apiPort);
        ASSERT_FALSE(main.isEmpty());
        qvtest::DaemonClient rig{daemon.port()};
        ASSERT_TRUE(rig.connected);

        if (start == 1) {
            client.tell("TX.SEND_MESSAGE", message);
        } else {
            // The draft restored, then sent from the compose box with Return.
            ASSERT_TRUE(
                qvtest::waitFor([&] { return client.ask("TX.GET_TEXT").value("value").toString() == message; }, 60000))
                << client.ask("TX.GET_TEXT").value("value").toString().toStdString();
            for (int attempt = 0; attempt < 5 && rig.one("t") != "1"; ++attempt) {
                qvtest::keys(main, {"ctrl+alt+m", "Return"});
                qvtest::waitFor([&] { return rig.one("t") == "1"; }, 15000);
            }
        }
        ASSERT_TRUE(qvtest::waitFor([&] { return rig.one("t") == "1"; }, 60000)) << "the rig was never keyed";
        EXPECT_GT(client.ask("TX.GET_TEXT").value("value").toString().size(), ZEL::kMaxMessageLength)
            << "the box shows the message as it goes out";

        endBy(run.pid, SIGTERM);
        EXPECT_TRUE(run.waitForEnd(60000)) << "still running after SIGTERM";
        auto const err = run.err();
        EXPECT_EQ(run.exitCode(), 0) << err.toStdString();
        EXPECT_EQ(rig.one("t"), "0") << "left keyed";
        QString const saved = station.savedActivity().value("outgoingText").toString();
        EXPECT_EQ(saved.toStdString(), message.toStdString());
        EXPECT_FALSE(qvtest::sanitizerSpoke(err)) << err.toStdString();
    }
}

// Before its window exists a program asks whether another instance runs; a signal then ends it
// without an answer, and the first instance runs on with its lock.
TEST(ProgramSignals, EndTheLockQuestionOfASecondStart)
{
    if (!qvtest::canDriveX())
        GTEST_SKIP() << "needs an X display (Xvfb) and xdotool";
    Station first{"lock"};
    first.writeSettings();
    first.start();
    ASSERT_TRUE(first.program.waitForStarted());
    auto const main = qvtest::waitForWindow(first.program.processId(), "^Quorvex Max - lock .");
    ASSERT_FALSE(main.isEmpty());
    qvtest::answerStartBoxes(first.program.processId(), "^Quorvex Max - lock$");

    QProcess second;
    second.setProcessEnvironment(first.program.processEnvironment());
    second.start(QV_PROGRAM_PATH, {"-r", "lock"});
    ASSERT_TRUE(second.waitForStarted());
    ASSERT_FALSE(qvtest::waitForWindow(second.processId(), "^Quorvex Max - lock$").isEmpty());
    qvtest::screenshot("program_signal_lock_question");
    endBy(second.processId(), SIGTERM);
    EXPECT_TRUE(second.waitForFinished(60000));
    auto const err = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << err.toStdString();
    EXPECT_FALSE(err.contains("Error:")) << err.toStdString();
    qvtest::killIfRunning(second);

    EXPECT_EQ(first.program.state(), QProcess::Running);
    ASSERT_TRUE(qvtest::exitThroughFileMenu(first.program, main, "^Quorvex Max - lock$"));
    EXPECT_EQ(first.program.exitCode(), 0);
}

} // namespace

int main(int argc, char **argv) { return qvtest::XProgramMain(argc, argv); }
