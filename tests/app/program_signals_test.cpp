// The real program ended by a signal, as a shutdown, a logout or Ctrl+C in its terminal ends it:
// on an X display of its own, against a private rig daemon keyed through CAT and an outside PTT
// command, driven by the local API. Each of SIGTERM, SIGINT and SIGHUP ends it as File, Exit
// does, also with a dialog open; so do the pairs that come together (a closed terminal, a
// logout), and a second start that asks about the lock ends as well. A signal ignored at its
// start stays ignored.
#include "MessageLength.h"
#include "api_peer.h"
#include "free_port.h"
#include "program_run.h"
#include "qt_print.h"
#include "rig_daemon.h"
#include "x_program.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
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

// Private folders, the settings file of one instance name, and how the program is started on them.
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

    QProcessEnvironment env() const { return qvtest::programEnvironment(root.path()); }
    QStringList command() const { return {QV_PROGRAM_PATH, "-r", rigName}; }

    QTemporaryDir root;
    QString app, rigName;
};

using qvtest::ProgramRun;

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

// Long enough for a program that takes an ending signal to say it is closing and to go, on a
// loaded machine and under the sanitizers (it takes under a second).
constexpr int kEndingTakesAtMostMs = 5000;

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
QString connectOnceStarted(Station const &station, ProgramRun &run, Client &client, quint16 apiPort)
{
    if (run.pid <= 0) {
        ADD_FAILURE() << "the program did not start";
        return {};
    }
    QString const title = "^Quorvex Max - " + station.rigName;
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
    ProgramRun run{station.env(), station.command(), c.inTerminal};
    Client client;
    auto const main = connectOnceStarted(station, run, client, apiPort);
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
    run.waitForEnd(60000);
    std::printf("[ figure   ] %s: the program was gone %lld ms after the end began\n", c.name,
                static_cast<long long>(ending.elapsed()));
    run.expectEndedAsFileExitDoes(60000);
    EXPECT_EQ(rig.one("t"), "0") << "left keyed";
    EXPECT_TRUE(qvtest::waitFor([&] { return ptt.words().value(ptt.words().size() - 1) == "off"; }, 30000))
        << "the outside PTT command: " << ptt.words().join(' ').toStdString();
    auto const saved = station.savedActivity();
    EXPECT_EQ(saved.value("offset").toInt(), offset);
    // The message being sent is kept as the operator gave it, to be sent again.
    EXPECT_EQ(saved.value("outgoingText").toString().toStdString(), message.toStdString());
    EXPECT_EQ(QSettings(station.ini(), QSettings::IniFormat).value("Common/Freq").toInt(), offset);
    EXPECT_FALSE(client.waitFor([](QJsonObject const &m) { return m.value("type") == "STATION.CLOSING"; }).isEmpty());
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
        ProgramRun run{station.env(), c.byNohup ? QStringList{"nohup"} + station.command() : station.command(), false,
                       c.byNohup ? std::function<void()>{} : [] { ::signal(SIGINT, SIG_IGN); }};
        ASSERT_GT(run.pid, 0) << "the program did not start";
        auto const main = qvtest::waitForWindow(run.pid, "^Quorvex Max - ignored .");
        ASSERT_FALSE(main.isEmpty()) << run.err().toStdString();
        qvtest::answerStartBoxes(run.pid, "^Quorvex Max - ignored$");
        Client client;
        ASSERT_TRUE(client.peer.started());
        ASSERT_TRUE(qvtest::waitFor([&] { return client.peer.connectTo("c", apiPort); }, 60000));
        ASSERT_FALSE(client.ask("STATION.GET_CALLSIGN").isEmpty());

        endBy(run.pid, c.signal);
        endBy(run.pid, c.signal);
        // A program that took them would be ending by now: it may still answer for a moment, but
        // it says it is closing and goes. Given that time, this one does neither.
        auto const closing = client.waitFor([](QJsonObject const &m) { return m.value("type") == "STATION.CLOSING"; },
                                            kEndingTakesAtMostMs);
        EXPECT_TRUE(closing.isEmpty()) << "it announced its closing";
        EXPECT_FALSE(run.ended()) << "it ended";
        auto const answer = client.ask("STATION.GET_CALLSIGN");
        EXPECT_EQ(params(answer).value("_ID").toInteger(), client.lastId) << "no answer after the ignored signal";
        // The signals it does take still end it in order.
        run.endBy(SIGTERM, 60000);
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
        ProgramRun run{station.env(), station.command()};
        Client client;
        auto const main = connectOnceStarted(station, run, client, apiPort);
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

        run.endBy(SIGTERM, 60000);
        EXPECT_EQ(rig.one("t"), "0") << "left keyed";
        QString const saved = station.savedActivity().value("outgoingText").toString();
        EXPECT_EQ(saved.toStdString(), message.toStdString());
    }
}

// Before its window exists a program asks whether another instance runs; a signal then ends it
// without an answer, and the first instance runs on with its lock.
TEST(ProgramSignals, EndTheLockQuestionOfASecondStart)
{
    if (!qvtest::canDriveX())
        GTEST_SKIP() << "needs an X display (Xvfb) and xdotool";
    Station station{"lock"};
    station.writeSettings();
    ProgramRun first{station.env(), station.command()};
    ASSERT_GT(first.pid, 0) << "the program did not start";
    auto const main = qvtest::waitForWindow(first.pid, "^Quorvex Max - lock .");
    ASSERT_FALSE(main.isEmpty());
    qvtest::answerStartBoxes(first.pid, "^Quorvex Max - lock$");

    ProgramRun second{station.env(), station.command()};
    ASSERT_GT(second.pid, 0) << "the second program did not start";
    ASSERT_FALSE(qvtest::waitForWindow(second.pid, "^Quorvex Max - lock$").isEmpty());
    qvtest::screenshot("program_signal_lock_question");
    auto const err = second.endBy(SIGTERM, 60000);
    EXPECT_FALSE(err.contains("Error:")) << err.toStdString();

    EXPECT_FALSE(first.ended());
    ASSERT_TRUE(qvtest::exitThroughFileMenu(first.process, main, "^Quorvex Max - lock$"));
    EXPECT_EQ(first.exitCode(), 0);
}

} // namespace

int main(int argc, char **argv) { return qvtest::XProgramMain(argc, argv); }
