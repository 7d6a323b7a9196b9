// The real program's named configurations, on an X display of its own (tests/support/x_program.h).
// A second start that names another configuration while a first one runs on the same folders:
// refused at the lock question (No, or a signal while it asks) it leaves every file of the
// station as it found it, and the first's configurations survive its end; let in once the first
// has ended (Yes), it runs on the configuration it named. A switch from the Configurations menu:
// the next start finds the file whole. A rename from that menu: the next start finds the draft.
#include "api_peer.h"
#include "free_port.h"
#include "qt_print.h"
#include "settings_file_cut.h"
#include "x_program.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>

#include <csignal>
#include <gtest/gtest.h>

#ifndef QV_PROGRAM_PATH
#error "QV_PROGRAM_PATH names the program under test"
#endif

namespace {

QString const kApp = QStringLiteral("Quorvex Max - conf");
QString const kBox = QStringLiteral("^Quorvex Max - conf$");
QString const kWindow = QStringLiteral("^Quorvex Max - conf .");

using Files = QMap<QString, QByteArray>;

// Private folders with the settings file of a station with two configurations, written by a
// set-up script: Default (K1ABC in FN42) current, Portable (K1ABC/P in FN31) stored.
struct Station
{
    Station()
    {
        for (auto const *name : {"home", "config", "data", "tmp"})
            QDir{root.path()}.mkpath(QString::fromLatin1(name));
        QSettings s{ini(), QSettings::IniFormat};
        for (QString const group : {"", "MultiSettings/Portable/"}) {
            bool const portable = !group.isEmpty();
            s.setValue(group + "Configuration/MyCall", portable ? "K1ABC/P" : "K1ABC");
            s.setValue(group + "Configuration/MyGrid", portable ? "FN31" : "FN42");
            s.setValue(group + "Configuration/CheckForUpdates", false);
            s.setValue(group + "Common/SubMode", 2);
        }
        s.setValue("MultiSettings/CurrentName", "Default");
    }
    QString ini() const { return root.filePath("config/" + kApp + ".ini"); }
    std::string text(QString const &key) const
    {
        return QSettings{ini(), QSettings::IniFormat}.value(key).toString().toStdString();
    }

    // Every file below the settings and data folders with its bytes.
    Files files() const
    {
        Files found;
        for (auto const *folder : {"config", "data"}) {
            QDirIterator it{root.filePath(QString::fromLatin1(folder)), QDir::Files | QDir::Hidden | QDir::System,
                            QDirIterator::Subdirectories};
            while (it.hasNext()) {
                QFile file{it.next()};
                found[QDir{root.path()}.relativeFilePath(file.fileName())] =
                    file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray{"(unreadable)"};
            }
        }
        return found;
    }

    void start(QProcess &program, QStringList const &extra = {}) const
    {
        program.setProcessEnvironment(qvtest::programEnvironment(root.path()));
        program.start(QV_PROGRAM_PATH, QStringList{"-r", "conf"} + extra);
    }
    // Starts the program and answers the boxes of its start; returns its main window, empty (the
    // failure said) when none came.
    QString startToWindow(QProcess &program) const
    {
        start(program);
        if (!program.waitForStarted()) {
            ADD_FAILURE() << "the program did not start";
            return {};
        }
        auto const main = qvtest::waitForWindow(program.processId(), kWindow);
        if (main.isEmpty()) {
            ADD_FAILURE() << "no main window: " << program.readAllStandardError().toStdString();
            return {};
        }
        qvtest::answerStartBoxes(program.processId(), kBox);
        return main;
    }

    QTemporaryDir root;
};

// The names of the files that differ between the two, with what became of them.
std::string changes(Files const &before, Files const &after)
{
    std::string text;
    auto names = before.keys() + after.keys();
    names.removeDuplicates();
    for (auto const &name : names)
        if (before.value(name, "(none)") != after.value(name, "(none)"))
            text += name.toStdString() +
                    (after.contains(name) ? (before.contains(name) ? " changed" : " made") : " gone") + "; ";
    return text;
}

TEST(ProgramConfigurations, ASecondStartNamingAnotherConfigurationTouchesNothingUntilItHoldsTheLocks)
{
    if (!qvtest::canDriveX())
        GTEST_SKIP() << "needs an X display (Xvfb) and xdotool";
    enum class Answer { No, Signal, YesOnceTheFirstEnded };
    struct Case
    {
        char const *name;
        Answer answer;
    };
    for (auto const &c : {Case{"No", Answer::No}, Case{"SIGTERM while it asks", Answer::Signal},
                          Case{"Yes once the first has ended", Answer::YesOnceTheFirstEnded}}) {
        SCOPED_TRACE(c.name);
        Station station;
        QProcess first;
        auto const main = station.startToWindow(first);
        ASSERT_FALSE(main.isEmpty());
        bool const refused = c.answer != Answer::YesOnceTheFirstEnded;
        // Held still while the second starts, the first writes nothing: what changes is the second's.
        if (refused)
            ::kill(pid_t(first.processId()), SIGSTOP);
        Files const before = station.files();

        QProcess second;
        station.start(second, {"-c", "Portable"});
        ASSERT_TRUE(second.waitForStarted());
        auto const shown = qvtest::waitForFirstShown(second.processId(), kWindow, kBox);
        bool const beside = !shown.window.isEmpty();
        QString const question = shown.box;
        if (beside || question.isEmpty()) {
            ::kill(pid_t(first.processId()), SIGCONT);
            qvtest::killIfRunning(second);
            qvtest::killIfRunning(first);
        }
        ASSERT_FALSE(beside) << "the second program runs beside the first";
        ASSERT_FALSE(question.isEmpty());

        if (refused) {
            if (c.answer == Answer::No) {
                qvtest::keys(question, {"Escape"});
                auto const fatal = qvtest::waitForWindow(second.processId(), kBox, question);
                EXPECT_FALSE(fatal.isEmpty());
                qvtest::keys(fatal, {"Return"});
            } else {
                ::kill(pid_t(second.processId()), SIGTERM);
            }
            EXPECT_TRUE(second.waitForFinished(120000));
            auto const err = QString::fromLocal8Bit(second.readAllStandardError());
            EXPECT_EQ(second.exitCode(), c.answer == Answer::No ? 255 : 0) << err.toStdString();
            EXPECT_FALSE(qvtest::sanitizerSpoke(err)) << err.toStdString();
            EXPECT_EQ(changes(before, station.files()), "");
            ::kill(pid_t(first.processId()), SIGCONT);
        }

        // The first ends on the configuration it ran, the other one's settings still stored.
        ASSERT_TRUE(qvtest::exitThroughFileMenu(first, main, kBox));
        EXPECT_EQ(first.exitCode(), 0);
        EXPECT_EQ(station.text("MultiSettings/CurrentName"), "Default");
        EXPECT_EQ(station.text("Configuration/MyCall"), "K1ABC");
        EXPECT_EQ(station.text("MultiSettings/Portable/Configuration/MyCall"), "K1ABC/P");
        EXPECT_EQ(station.text("MultiSettings/Portable/Configuration/MyGrid"), "FN31");
        if (refused)
            continue;

        // Let in now, the second takes the file as the first left it and runs on Portable.
        qvtest::keys(question, {"Return"});
        auto const window = qvtest::waitForWindow(second.processId(), kWindow);
        ASSERT_FALSE(window.isEmpty()) << second.readAllStandardError().toStdString();
        qvtest::answerStartBoxes(second.processId(), kBox);
        ASSERT_TRUE(qvtest::exitThroughFileMenu(second, window, kBox));
        auto const err = QString::fromLocal8Bit(second.readAllStandardError());
        EXPECT_EQ(second.exitCode(), 0) << err.toStdString();
        EXPECT_FALSE(qvtest::sanitizerSpoke(err)) << err.toStdString();
        EXPECT_EQ(station.text("MultiSettings/CurrentName"), "Portable");
        EXPECT_EQ(station.text("Configuration/MyCall"), "K1ABC/P");
        EXPECT_EQ(station.text("Configuration/MyGrid"), "FN31");
        EXPECT_EQ(station.text("MultiSettings/Default/Configuration/MyCall"), "K1ABC");
        EXPECT_EQ(station.text("MultiSettings/Default/Configuration/MyGrid"), "FN42");
    }
}

// Switches to Portable through the keyboard: Configurations, the second entry, Switch To. The
// menu opens at the program's own pace: while the window stays, the keys are sent again after
// Escape closes whatever did open. Returns the new window on Portable.
QString switchToPortable(QProcess const &program, QString const &window)
{
    QDeadlineTimer const deadline{120000};
    auto const next = [&] {
        auto ids = qvtest::windowsOf(program.processId(), kWindow);
        ids.removeAll(window);
        return ids.value(0);
    };
    while (next().isEmpty() && !deadline.hasExpired()) {
        if (qvtest::windowsOf(program.processId(), kWindow).contains(window)) {
            qvtest::keys(window, {"alt+c"});
            for (auto const *key : {"Down", "Right", "s"}) {
                qvtest::runFor(300);
                qvtest::xdotool({"key", key});
            }
        }
        if (qvtest::waitFor([&] { return !next().isEmpty(); }, 15000))
            break;
        qvtest::xdotool({"key", "Escape"});
        qvtest::xdotool({"key", "Escape"});
    }
    return next();
}

// The file cut at the end of the line before its last setting.
void cutBeforeTheLastSetting(QString const &path)
{
    QFile file{path};
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    auto const cut = qvtest::cutBeforeTheLastSetting(file.readAll());
    file.close();
    ASSERT_FALSE(cut.isEmpty());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(cut);
}

// A station set up from a script's file switches to Portable from the Configurations menu and
// ends; the file is whole as the program wrote it, and the next start comes up without a box
// (an unattended station must not wait on one). Cut at a line end after that, it is told.
TEST(ProgramConfigurations, ASwitchFromTheMenuIsNoDamageAtTheNextStart)
{
    if (!qvtest::canDriveX())
        GTEST_SKIP() << "needs an X display (Xvfb) and xdotool";
    Station station;
    QDir const config{station.root.filePath("config")};
    QStringList const keptPattern{kApp + ".ini.bak-*"};
    {
        QProcess program;
        auto const main = station.startToWindow(program);
        ASSERT_FALSE(main.isEmpty());
        auto const portable = switchToPortable(program, main);
        EXPECT_FALSE(portable.isEmpty()) << "no window on Portable";
        qvtest::answerStartBoxes(program.processId(), kBox);
        qvtest::endBySignal(program);
    }
    EXPECT_EQ(station.text("MultiSettings/CurrentName"), "Portable");
    EXPECT_EQ(station.text("Configuration/MyCall"), "K1ABC/P");
    EXPECT_EQ(station.text("MultiSettings/Default/Configuration/MyCall"), "K1ABC");

    struct Start
    {
        char const *name;
        bool cut; // the file cut at a line end before the start
    };
    for (auto const &start : {Start{"the next start", false}, Start{"a start after a cut", true}}) {
        SCOPED_TRACE(start.name);
        if (start.cut)
            cutBeforeTheLastSetting(station.ini());
        QProcess program;
        station.start(program);
        ASSERT_TRUE(program.waitForStarted());
        auto const shown = qvtest::waitForFirstShown(program.processId(), kWindow, kBox);
        auto const kept = config.entryList(keptPattern, QDir::Files);
        if (start.cut) {
            EXPECT_TRUE(shown.window.isEmpty());
            EXPECT_FALSE(shown.box.isEmpty()) << "the cut was not told";
            EXPECT_EQ(kept.size(), 1);
        } else {
            EXPECT_FALSE(shown.window.isEmpty()) << "a box came before the window";
            EXPECT_EQ(kept, QStringList{});
        }
        if (!shown.box.isEmpty())
            qvtest::keys(shown.box, {"Return"});
        EXPECT_FALSE(qvtest::waitForWindow(program.processId(), kWindow).isEmpty());
        qvtest::answerStartBoxes(program.processId(), kBox);
        qvtest::endBySignal(program);
    }
    EXPECT_EQ(station.text("MultiSettings/CurrentName"), "Portable");
}

// Renames the current configuration through the keyboard: Configurations, its entry (the
// first), Rename, the new name typed into the dialog, Return. True once the settings file names
// the configuration so.
bool renameCurrent(Station const &station, QProcess const &program, QString const &window, QString const &name)
{
    auto const dialog =
        qvtest::openThroughKeys(program.processId(), window, {"alt+c", "Right", "r"}, "^New Configuration Name$");
    if (dialog.isEmpty())
        return false;
    QStringList typed;
    for (QChar const c : name)
        typed << QString{c};
    qvtest::keys(dialog, typed + QStringList{"Return"});
    return qvtest::waitFor([&] { return station.text("MultiSettings/CurrentName") == name.toStdString(); }, 60000);
}

// Renamed from the Configurations menu while it runs with a draft, then ended by SIGTERM as a
// shutdown ends it: the next start runs on the new name with the draft, and nothing is left under
// the old name; renamed again there and ended again, the same.
TEST(ProgramConfigurations, ARenamedConfigurationStartsWithItsDraft)
{
    if (!qvtest::canDriveX())
        GTEST_SKIP() << "needs an X display (Xvfb) and xdotool";
    Station station;
    quint16 const apiPort = qvtest::freeTcpPort();
    {
        QSettings s{station.ini(), QSettings::IniFormat};
        s.setValue("Configuration/TCPEnabled", true);
        s.setValue("Configuration/AcceptTCPRequests", true);
        s.setValue("Configuration/TCPServerPort", apiPort);
    }
    QString draft;
    while (draft.size() < 480)
        draft += "A LONG DRAFT TYPED AT HOME ";
    draft = draft.trimmed();
    auto configurations = [&] {
        QFile file{station.root.filePath("data/" + kApp + "/activity-state.json")};
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll()).object().value("configurations").toObject();
    };

    QStringList const names{"Default", "Home", "Shack"};
    for (int start = 0; start < names.size(); ++start) {
        SCOPED_TRACE(names[start].toStdString());
        QProcess program;
        auto const main = station.startToWindow(program);
        ASSERT_FALSE(main.isEmpty());
        qvtest::LocalApiClient client;
        ASSERT_TRUE(client.peer.started());
        ASSERT_TRUE(qvtest::waitFor([&] { return client.peer.connectTo("c", apiPort); }, 60000));
        auto const composed = [&] { return client.ask("TX.GET_TEXT").value("value").toString(); };
        if (start == 0)
            client.tell("TX.SET_TEXT", draft);
        EXPECT_TRUE(qvtest::waitFor([&] { return composed() == draft; }, 60000))
            << "the compose box holds: " << composed().toStdString();
        bool const renames = start + 1 < names.size();
        if (renames)
            EXPECT_TRUE(renameCurrent(station, program, main, names[start + 1]));
        qvtest::endBySignal(program);

        QString const now = renames ? names[start + 1] : names[start];
        EXPECT_EQ(station.text("MultiSettings/CurrentName"), now.toStdString());
        EXPECT_EQ(configurations().keys(), QStringList{now});
        EXPECT_EQ(configurations().value(now).toObject().value("outgoingText").toString().toStdString(),
                  draft.toStdString());
    }
}

} // namespace

int main(int argc, char **argv) { return qvtest::XProgramMain(argc, argv); }
