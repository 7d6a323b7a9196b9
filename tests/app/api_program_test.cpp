// The local API of the real program, tried as a new user would: TCP and accept-requests switched
// on in the settings file, the program started on an X display with a rig daemon of its own, and
// an independent Python client that reads the callsign, sets the frequency (the daemon agrees),
// puts text into the compose box, sees "STATION.STATUS" when the offset changes and
// "STATION.CLOSING" when the operator closes the program with File, Exit.
#include "api_peer.h"
#include "free_port.h"
#include "rig_daemon.h"
#include "x_program.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef QV_PROGRAM_PATH
#error "QV_PROGRAM_PATH names the program under test"
#endif

namespace {

QJsonObject params(QJsonObject const &m) { return m.value("params").toObject(); }

using Client = qvtest::LocalApiClient;

TEST(ApiProgram, ScriptDrivesTheRunningStation)
{
    if (!qvtest::canDriveX())
        GTEST_SKIP() << "needs an X display (Xvfb) and xdotool";
    if (qvtest::RigDaemon::program().isEmpty())
        GTEST_SKIP() << "rigctld not installed";
    qvtest::RigDaemon daemon{1};
    ASSERT_TRUE(daemon.listening()) << daemon.log().toStdString();

    QTemporaryDir root;
    for (auto const *name : {"home", "config", "data", "tmp"})
        QDir{root.path()}.mkpath(QString::fromLatin1(name));
    QString const app = "Quorvex Max - api";
    quint16 const apiPort = qvtest::freeTcpPort();
    {
        QSettings s{root.filePath("config/" + app + ".ini"), QSettings::IniFormat};
        s.setValue("Configuration/MyCall", "K1ABC");
        s.setValue("Configuration/MyGrid", "FN42");
        s.setValue("Configuration/CheckForUpdates", false);
        s.setValue("Configuration/Rig", "Hamlib NET rigctl");
        s.setValue("Configuration/CATNetworkPort", QString{"127.0.0.1:%1"}.arg(daemon.port()));
        s.setValue("Configuration/Polling", 1);
        s.setValue("Configuration/TCPEnabled", true);
        s.setValue("Configuration/AcceptTCPRequests", true);
        s.setValue("Configuration/TCPServerPort", apiPort);
    }
    QProcess program;
    program.setProcessEnvironment(qvtest::programEnvironment(root.path()));
    program.start(QV_PROGRAM_PATH, {"-r", "api"});
    ASSERT_TRUE(program.waitForStarted());
    auto const main = qvtest::waitForWindow(program.processId(), "^Quorvex Max - api .");
    ASSERT_FALSE(main.isEmpty()) << program.readAllStandardError().toStdString();
    qvtest::answerStartBoxes(program.processId(), "^Quorvex Max - api$");

    Client client;
    ASSERT_TRUE(client.peer.started());
    ASSERT_TRUE(qvtest::waitFor([&] { return client.peer.connectTo("c", apiPort); }, 60000))
        << "the program's API server does not listen";

    // Who is this station?
    auto const callsign = client.ask("STATION.GET_CALLSIGN");
    EXPECT_EQ(callsign.value("type"), "STATION.CALLSIGN");
    EXPECT_EQ(callsign.value("value"), "K1ABC");

    // The rig is online once it reports a dial; then the script moves it.
    ASSERT_TRUE(
        qvtest::waitFor([&] { return params(client.ask("RIG.GET_FREQ")).value("DIAL").toInteger() != 0; }, 60000));
    client.tell("RIG.SET_FREQ", QString{}, {{"DIAL", 7074000}});
    qvtest::DaemonClient rig{daemon.port()};
    ASSERT_TRUE(rig.connected);
    EXPECT_TRUE(qvtest::waitFor([&] { return rig.one("f") == "7074000"; }, 60000));
    EXPECT_TRUE(qvtest::waitFor([&] { return params(client.ask("RIG.GET_FREQ")).value("DIAL").toInteger() == 7074000; },
                                60000));

    // Text for the compose box, as the box holds it.
    auto const text = client.ask("TX.SET_TEXT", "cq cq de k1abc");
    EXPECT_EQ(text.value("type"), "TX.TEXT");
    EXPECT_EQ(text.value("value"), "CQ CQ DE K1ABC");
    EXPECT_EQ(client.ask("TX.GET_TEXT").value("value"), "CQ CQ DE K1ABC");

    // An offset change is broadcast to every client.
    client.tell("RIG.SET_FREQ", QString{}, {{"OFFSET", 1234}});
    auto const status = client.waitFor(
        [](QJsonObject const &m) { return m.value("type") == "STATION.STATUS" && params(m).value("OFFSET") == 1234; });
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(Client::idOf(status), -1);
    EXPECT_EQ(params(status).value("DIAL").toInteger(), 7074000);
    EXPECT_EQ(params(status).value("FREQ").toInteger(), 7074000 + 1234);
    qvtest::screenshot("api_program_running");

    // File, Exit: the client hears that the station closes, then the connection ends.
    ASSERT_TRUE(qvtest::exitThroughFileMenu(program, main, "^Quorvex Max - api$"));
    auto const closing = client.waitFor([](QJsonObject const &m) { return m.value("type") == "STATION.CLOSING"; });
    ASSERT_FALSE(closing.isEmpty());
    EXPECT_EQ(params(closing), (QJsonObject{{"_ID", -1}, {"REASON", "User closed application"}}));
    EXPECT_TRUE(client.peer.waitClosed("c", 60000));
    auto const err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
    EXPECT_FALSE(qvtest::sanitizerSpoke(err)) << err.toStdString();
}

} // namespace

int main(int argc, char **argv) { return qvtest::XProgramMain(argc, argv); }
