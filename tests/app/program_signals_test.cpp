// The real program ended by a signal, as a shutdown, a logout or Ctrl+C in its terminal ends it:
// on an X display of its own, against a private rig daemon keyed through CAT and an outside PTT
// command, driven by the local API. Each of SIGTERM, SIGINT and SIGHUP ends it as File, Exit
// does, also with a dialog open, and a second start that asks about the lock ends as well.
#include "MessageLength.h"
#include "api_peer.h"
#include "free_port.h"
#include "qt_print.h"
#include "rig_daemon.h"
#include "x_program.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>

#include <csignal>
#include <gtest/gtest.h>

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

void endBy(QProcess &program, int signal) { ::kill(pid_t(program.processId()), signal); }

// Starts the station's program, answers the boxes of its start and connects the client to its
// API once that reports a dial. Returns the main window's id; empty, the failure said, when any
// of that did not come.
QString startConnected(Station &station, Client &client, quint16 apiPort)
{
    station.start();
    auto &program = station.program;
    if (!program.waitForStarted()) {
        ADD_FAILURE() << "the program did not start";
        return {};
    }
    QString const title = "^Quorvex Max - " + station.rigName;
    auto const main = qvtest::waitForWindow(program.processId(), title + " .");
    if (main.isEmpty()) {
        ADD_FAILURE() << "no main window: " << program.readAllStandardError().toStdString();
        return {};
    }
    qvtest::answerStartBoxes(program.processId(), title + "$");
    if (!client.peer.started() || !qvtest::waitFor([&] { return client.peer.connectTo("c", apiPort); }, 60000) ||
        !qvtest::waitFor([&] { return params(client.ask("RIG.GET_FREQ")).value("DIAL").toInteger() != 0; }, 60000)) {
        ADD_FAILURE() << "the API did not report a dial";
        return {};
    }
    return main;
}

TEST(ProgramSignals, EachEndsAKeyedStationAsFileExitDoes)
{
    if (!qvtest::canDriveX())
        GTEST_SKIP() << "needs an X display (Xvfb) and xdotool";
    if (qvtest::RigDaemon::program().isEmpty())
        GTEST_SKIP() << "rigctld not installed";
    struct Case
    {
        int signal;
        char const *name;
        QStringList keys;     // what the operator opens before the signal comes
        QString shownPattern; // the title of the window it opens
    };
    std::vector<Case> const cases{
        {SIGTERM, "SIGTERM", {}, {}},
        {SIGINT, "SIGINT", {"F2"}, "^Settings$"},
        {SIGHUP, "SIGHUP", {"alt+h", "q"}, "^About "},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.name);
        KeyedStation keyed{"signal"};
        auto &[daemon, station, ptt, apiPort] = keyed;
        ASSERT_TRUE(daemon.listening()) << daemon.log().toStdString();
        Client client;
        auto const main = startConnected(station, client, apiPort);
        ASSERT_FALSE(main.isEmpty());
        auto &program = station.program;
        qvtest::DaemonClient rig{daemon.port()};
        ASSERT_TRUE(rig.connected);

        // A long message keeps the rig keyed for many frames.
        QString const message = "K2XYZ THIS IS A LONG MESSAGE THAT KEEPS THE RIG KEYED FOR MANY TURBO FRAMES IN A ROW";
        client.tell("TX.SEND_MESSAGE", message);
        ASSERT_TRUE(qvtest::waitFor([&] { return rig.one("t") == "1"; }, 60000)) << "the rig was never keyed";
        ASSERT_TRUE(qvtest::waitFor([&] { return ptt.words().value(0) == "on"; }, 30000))
            << ptt.words().join(' ').toStdString();
        if (!c.keys.isEmpty()) {
            ASSERT_FALSE(qvtest::openThroughKeys(program.processId(), main, c.keys, c.shownPattern).isEmpty());
        }
        // The offset moves just before the signal: only the last save can keep it.
        int const offset = 1234 + c.signal;
        client.tell("RIG.SET_FREQ", QString{}, {{"OFFSET", offset}});
        ASSERT_TRUE(qvtest::waitFor(
            [&] { return params(client.ask("RIG.GET_FREQ")).value("OFFSET").toInt() == offset; }, 60000));
        ASSERT_EQ(rig.one("t"), "1") << "unkeyed before the signal";
        qvtest::screenshot(QStringLiteral("program_signal_%1").arg(c.name));

        endBy(program, c.signal);
        EXPECT_TRUE(program.waitForFinished(60000)) << "still running after " << c.name;
        auto const err = QString::fromLocal8Bit(program.readAllStandardError());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
        EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
        EXPECT_EQ(rig.one("t"), "0") << "left keyed";
        EXPECT_TRUE(qvtest::waitFor([&] { return ptt.words().value(ptt.words().size() - 1) == "off"; }, 30000))
            << "the outside PTT command: " << ptt.words().join(' ').toStdString();
        auto const saved = station.savedActivity();
        EXPECT_EQ(saved.value("offset").toInt(), offset);
        // The message being sent is kept as the operator gave it, to be sent again.
        EXPECT_EQ(saved.value("outgoingText").toString().toStdString(), message.toStdString());
        EXPECT_EQ(QSettings(station.ini(), QSettings::IniFormat).value("Common/Freq").toInt(), offset);
        EXPECT_FALSE(
            client.waitFor([](QJsonObject const &m) { return m.value("type") == "STATION.CLOSING"; }).isEmpty());
        EXPECT_FALSE(qvtest::sanitizerSpoke(err)) << err.toStdString();
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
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
        Client client;
        auto const main = startConnected(station, client, apiPort);
        ASSERT_FALSE(main.isEmpty());
        auto &program = station.program;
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

        endBy(program, SIGTERM);
        EXPECT_TRUE(program.waitForFinished(60000)) << "still running after SIGTERM";
        auto const err = QString::fromLocal8Bit(program.readAllStandardError());
        EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
        EXPECT_EQ(rig.one("t"), "0") << "left keyed";
        QString const saved = station.savedActivity().value("outgoingText").toString();
        EXPECT_EQ(saved.toStdString(), message.toStdString());
        EXPECT_FALSE(qvtest::sanitizerSpoke(err)) << err.toStdString();
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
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
    endBy(second, SIGTERM);
    EXPECT_TRUE(second.waitForFinished(60000));
    auto const err = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << err.toStdString();
    EXPECT_FALSE(err.contains("Error:")) << err.toStdString();
    if (second.state() != QProcess::NotRunning) {
        second.kill();
        second.waitForFinished();
    }

    EXPECT_EQ(first.program.state(), QProcess::Running);
    ASSERT_TRUE(qvtest::exitThroughFileMenu(first.program, main, "^Quorvex Max - lock$"));
    EXPECT_EQ(first.program.exitCode(), 0);
}

} // namespace

int main(int argc, char **argv) { return qvtest::XProgramMain(argc, argv); }
