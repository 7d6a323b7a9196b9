// The main function's start-up rules: the command line, the instance name, the single-instance
// locks on real lock files in real folders, the working directory with real folders, and the end
// on a signal raised in the test's own process.
#include "Startup.h"
#include "qt_print.h"
#include "qt_wait.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLockFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/resource.h>

namespace {

using startup::ParseResult;

struct ParseCase
{
    QStringList args;
    ParseResult::Outcome outcome;
    int exitCode;
    char const *stderrHas; // part of the standard error text, or empty
    QString rigName;
    bool multiple;
    bool testMode;
    QString instance; // the application name that follows
};

TEST(CommandLine, OptionsAndOutcomes)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.8"));
    QString const base = QStringLiteral("Quorvex Max");
    // clang-format off
    std::vector<ParseCase> const cases{
        {{"qm"}, ParseResult::Run, 0, "", "", false, false, base},
        {{"qm", "--help"}, ParseResult::Help, -1, "", "", false, false, base},
        {{"qm", "-h"}, ParseResult::Help, -1, "", "", false, false, base},
        {{"qm", "--version"}, ParseResult::Version, 0, "", "", false, false, base},
        {{"qm", "--frobnicate"}, ParseResult::Error, -1, "frobnicate", "", false, false, base},
        {{"qm", "-r"}, ParseResult::Error, -1, "Missing value", "", false, false, base},
        {{"qm", "-r", "a/b"}, ParseResult::BadRigName, -1, "Invalid rig name - \\ & / not allowed", "a/b", true, false, base},
        {{"qm", "--rig-name", "a\\b"}, ParseResult::BadRigName, -1, "Invalid rig name", "a\\b", true, false, base},
        {{"qm", "-r", "a,b"}, ParseResult::BadRigName, -1, "Invalid rig name", "a,b", true, false, base},
        {{"qm", "-r", "X"}, ParseResult::Run, 0, "", "X", true, false, base + " - X"},
        {{"qm", "--rig-name="}, ParseResult::Run, 0, "", "", true, false, base},
        {{"qm", "--test-mode"}, ParseResult::Run, 0, "", "", true, true, base + " - test"},
        {{"qm", "-r", "X", "--test-mode"}, ParseResult::Run, 0, "", "X", true, true, base + " - X - test"},
        {{"qm", "-c", "Portable", "-o", "trace.txt"}, ParseResult::Run, 0, "", "", false, false, base},
    };
    // clang-format on
    for (auto const &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        auto const r = startup::parseCommandLine(c.args);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.stderrText.contains(QString::fromUtf8(c.stderrHas))) << r.stderrText.toStdString();
        EXPECT_EQ(r.options.rigName, c.rigName);
        EXPECT_EQ(r.options.multiple, c.multiple);
        EXPECT_EQ(r.options.testMode, c.testMode);
        if (c.outcome == ParseResult::Run) {
            EXPECT_EQ(startup::instanceName(base, r.options), c.instance);
        }
        if (c.outcome == ParseResult::Help || c.outcome == ParseResult::BadRigName) {
            EXPECT_TRUE(r.stdoutText.contains("Quorvex - Digital Modes for Weak Signal Communications"));
            EXPECT_TRUE(r.stdoutText.contains("Writable files in test location."));
        }
        if (c.outcome == ParseResult::Version) {
            EXPECT_TRUE(r.stdoutText.contains("1.0.8"));
        }
    }
    auto const r = startup::parseCommandLine({"qm", "-c", "Portable", "-o", "trace.txt"});
    EXPECT_EQ(r.options.config, "Portable");
    EXPECT_EQ(r.options.output, "trace.txt");
}

// A process id that runs nothing: above the kernel's limit.
QByteArray deadLockFile()
{
    return QByteArray{"4194305\n"} + QCoreApplication::applicationName().toUtf8() + "\n" +
           QSysInfo::machineHostName().toUtf8() + "\n";
}

TEST(InstanceLock, HeldAskedRepeatedAndRefused)
{
    QTemporaryDir dir;
    auto const path = dir.filePath("Quorvex Max.lock");
    QLockFile first{path};
    ASSERT_TRUE(first.tryLock(0));

    // No: refused with the program's text.
    {
        QLockFile second{path};
        QStringList details;
        try {
            startup::acquireInstanceLock(second, [&](QString const &detail) {
                details << detail;
                return QMessageBox::No;
            });
            FAIL() << "no exception";
        } catch (std::runtime_error const &e) {
            EXPECT_STREQ(e.what(), "Multiple instances must have unique rig names");
        }
        EXPECT_EQ(details, QStringList{QString{}});
    }
    // Yes never removes a live holder's lock: the question repeats, naming the holder, until the
    // holder lets go; Retry then takes the lock.
    {
        QLockFile second{path};
        QStringList details;
        startup::acquireInstanceLock(second, [&](QString const &detail) {
            details << detail;
            if (details.size() < 3)
                return QMessageBox::Yes;
            first.unlock();
            return QMessageBox::Retry;
        });
        EXPECT_TRUE(second.isLocked());
        ASSERT_EQ(details.size(), 3);
        EXPECT_TRUE(details[0].isEmpty());
        EXPECT_TRUE(details[1].contains(QString::number(QCoreApplication::applicationPid())))
            << details[1].toStdString();
        EXPECT_TRUE(details[2].contains(QSysInfo::machineHostName()));
    }
}

TEST(InstanceLock, DeadHolderTakenOverSilently)
{
    QTemporaryDir dir;
    auto const path = dir.filePath("Quorvex Max.lock");
    {
        QFile stale{path};
        ASSERT_TRUE(stale.open(QFile::WriteOnly));
        stale.write(deadLockFile());
    }
    QLockFile lock{path};
    int asked = 0;
    startup::acquireInstanceLock(lock, [&](QString const &) {
        ++asked;
        return QMessageBox::No;
    });
    EXPECT_TRUE(lock.isLocked());
    EXPECT_EQ(asked, 0);
}

TEST(InstanceLock, UnreachableLockFileFailsNamingIt)
{
    QTemporaryDir dir;
    QFile blocker{dir.filePath("file")};
    ASSERT_TRUE(blocker.open(QFile::WriteOnly));
    blocker.close();
    auto const path = dir.filePath("file/Quorvex Max.lock"); // below a plain file
    auto const expected = QStringLiteral("Failed to access lock file \"%1\"").arg(path).toStdString();
    auto const yes = [](QString const &) { return QMessageBox::Yes; };
    try {
        QLockFile lock{path};
        startup::acquireInstanceLock(lock, yes);
        FAIL() << "no exception";
    } catch (std::runtime_error const &e) {
        EXPECT_EQ(e.what(), expected);
    }
    try {
        startup::InstanceLocks const locks{{dir.filePath("free.lock"), path}, yes}; // its folder cannot be made
        FAIL() << "no exception";
    } catch (std::runtime_error const &e) {
        EXPECT_EQ(e.what(), expected);
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("free.lock"))); // the lock taken first is let go
}

// The settings, data and temporary-files folders of one program, as its environment names them.
struct Folders
{
    QString config, data, tmp;
    void use() const
    {
        for (auto const &folder : {config, data, tmp})
            QDir{}.mkpath(folder);
        qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
        qputenv("XDG_DATA_HOME", data.toLocal8Bit());
        qputenv("TMPDIR", tmp.toLocal8Bit());
    }
};

// Two programs of one name that share any of the folders their files live in meet the lock
// question, whatever else differs; two that share none run side by side.
TEST(InstanceLock, ProgramsSharingAFolderAreKeptApart)
{
    QTemporaryDir root;
    auto const folder = [&](char const *name) { return root.filePath(QString::fromLatin1(name)); };
    QByteArray const saved[] = {qgetenv("XDG_CONFIG_HOME"), qgetenv("XDG_DATA_HOME"), qgetenv("TMPDIR")};
    auto const savedName = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName("Quorvex Max - locks");

    Folders const first{folder("config"), folder("data"), folder("tmp")};
    first.use();
    EXPECT_EQ(startup::lockFilePaths(),
              (QStringList{first.config + "/Quorvex Max - locks.lock", first.data + "/Quorvex Max - locks.lock",
                           first.tmp + "/Quorvex Max - locks.lock"}));
    int asked = 0;
    auto const no = [&](QString const &) {
        ++asked;
        return QMessageBox::No;
    };
    {
        startup::InstanceLocks const held{startup::lockFilePaths(), no};
        ASSERT_EQ(asked, 0);
        struct Case
        {
            char const *name;
            Folders second;
            bool apart;
        };
        std::vector<Case> const cases{
            {"all folders shared", first, true},
            {"another temporary folder", {first.config, first.data, folder("tmp2")}, true},
            {"another settings folder", {folder("config2"), first.data, folder("tmp2")}, true},
            {"another data folder", {first.config, folder("data2"), folder("tmp2")}, true},
            {"the temporary folder alone shared", {folder("config2"), folder("data2"), first.tmp}, true},
            {"nothing shared", {folder("config2"), folder("data2"), folder("tmp2")}, false},
        };
        for (auto const &c : cases) {
            SCOPED_TRACE(c.name);
            c.second.use();
            asked = 0;
            std::string what;
            try {
                startup::InstanceLocks const second{startup::lockFilePaths(), no};
            } catch (std::runtime_error const &e) {
                what = e.what();
            }
            EXPECT_EQ(asked, c.apart ? 1 : 0);
            EXPECT_EQ(what, c.apart ? "Multiple instances must have unique rig names" : "");
        }
        // Settings and data in one folder: one lock there.
        Folders{folder("both"), folder("both"), folder("tmp")}.use();
        EXPECT_EQ(startup::lockFilePaths(), (QStringList{folder("both") + "/Quorvex Max - locks.lock",
                                                         folder("tmp") + "/Quorvex Max - locks.lock"}));
    }
    for (auto const &path : {first.config, first.data, first.tmp})
        EXPECT_FALSE(QFile::exists(path + "/Quorvex Max - locks.lock")) << path.toStdString();

    QCoreApplication::setApplicationName(savedName);
    char const *names[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR"};
    for (int i = 0; i < 3; ++i) {
        if (saved[i].isEmpty())
            qunsetenv(names[i]);
        else
            qputenv(names[i], saved[i]);
    }
}

TEST(WorkingDirectory, CreatedUsableAndRefused)
{
    QTemporaryDir dir;
    int created = 0, unusable = 0;
    startup::WorkingDirectoryQuestions const count{[&](QString const &) { ++created; },
                                                   [&](QString const &) {
                                                       ++unusable;
                                                       return QMessageBox::Cancel;
                                                   }};
    auto const made = startup::prepareWorkingDirectory(QDir{dir.path()}, "Quorvex Max - X", count);
    EXPECT_EQ(made.absolutePath(), QDir{dir.path()}.absoluteFilePath("Quorvex Max - X"));
    EXPECT_TRUE(made.exists());
    EXPECT_TRUE(made.entryList(QDir::Files).isEmpty()); // the probe file is gone again
    EXPECT_EQ(created + unusable, 0);

    // A plain file where the folder should be: the creation box, then the failure.
    QFile blocker{dir.filePath("taken")};
    ASSERT_TRUE(blocker.open(QFile::WriteOnly));
    blocker.close();
    QString shown;
    try {
        startup::prepareWorkingDirectory(QDir{dir.path()}, "taken",
                                         {[&](QString const &path) { shown = path; }, count.notUsable});
        FAIL() << "no exception";
    } catch (std::runtime_error const &e) {
        EXPECT_STREQ(e.what(), "Failed to create a temporary directory");
    }
    EXPECT_EQ(shown, QStringLiteral("Path: \"%1\"").arg(QDir{dir.path()}.absolutePath()));
}

TEST(WorkingDirectory, UnusableAskedAgainThenCancelled)
{
    QTemporaryDir dir;
    // No file can be opened: the probe fails although the folder exists (this also holds for root).
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    QStringList paths;
    startup::WorkingDirectoryQuestions const questions{[](QString const &) {},
                                                       [&](QString const &path) {
                                                           paths << path;
                                                           return paths.size() < 2 ? QMessageBox::Retry
                                                                                   : QMessageBox::Cancel;
                                                       }};
    rlimit none = saved;
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    std::string what;
    try {
        startup::prepareWorkingDirectory(QDir{dir.path()}, "W", questions);
    } catch (std::runtime_error const &e) {
        what = e.what();
    }
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(what, "Failed to create a usable temporary directory");
    ASSERT_EQ(paths.size(), 2); // Retry went round once more
    EXPECT_EQ(paths[0], QStringLiteral("Path: \"%1\"").arg(QDir{dir.path()}.absoluteFilePath("W")));
}

// A main window as the end on a signal meets it: a box may come up while it closes (as contacts
// kept after a failed log write are listed), and its close ends the loop it runs in.
class ClosingWindow : public QWidget
{
public:
    explicit ClosingWindow(QEventLoop &loop, QStringList &events) : loop_(loop), events_(events) {}

protected:
    void closeEvent(QCloseEvent *event) override
    {
        events_ << "window closes";
        QMessageBox box{QMessageBox::Information, "closing", "a box of the close", QMessageBox::Ok, this};
        box.exec();
        events_ << "box of the close answered";
        event->accept();
        loop_.quit();
    }

private:
    QEventLoop &loop_;
    QStringList &events_;
};

// A signal while a box, a dialog or a popup menu holds its own loop over the window: each is
// dismissed, then the window closes in its own loop (a loop run by other code is waited for),
// and a box of the close is dismissed too. Before a window is given the boxes are dismissed
// alone.
TEST(EndOnSignals, DismissWhatHoldsTheLoopThenCloseTheWindow)
{
    struct Holder
    {
        char const *name;
        std::function<void(QWidget *)> hold; // runs a loop of its own until dismissed
    };
    std::vector<Holder> const holders{
        {"message box",
         [](QWidget *parent) {
             QMessageBox box{QMessageBox::Question, "question", "held", QMessageBox::Yes | QMessageBox::No, parent};
             box.exec();
         }},
        {"dialog",
         [](QWidget *parent) {
             QDialog dialog{parent};
             dialog.exec();
         }},
        {"popup menu",
         [](QWidget *parent) {
             QMenu menu{parent};
             menu.addAction("an item");
             menu.exec(parent ? parent->mapToGlobal(QPoint{10, 10}) : QPoint{10, 10});
         }},
        // Nothing to dismiss: the window waits until the loop has ended of itself.
        {"loop of its own",
         [](QWidget *) {
             QEventLoop inner;
             QTimer::singleShot(500, &inner, &QEventLoop::quit);
             inner.exec();
         }},
    };
    for (auto const &holder : holders) {
        SCOPED_TRACE(holder.name);
        {
            startup::EndOnSignals ending;
            raise(SIGINT);
            holder.hold(nullptr); // before the window exists
            EXPECT_TRUE(ending.ending());
        }
        startup::EndOnSignals ending;
        QEventLoop loop;
        QStringList events;
        ClosingWindow window{loop, events};
        window.show();
        ending.setWindow(&window);
        QTimer::singleShot(0, &window, [&] {
            EXPECT_FALSE(ending.ending());
            raise(SIGTERM);
            holder.hold(&window);
            events << "dismissed";
        });
        bool stuck = false;
        QTimer::singleShot(120000, &loop, [&] { // only there so that a fault fails instead of hanging
            stuck = true;
            loop.quit();
        });
        loop.exec();
        EXPECT_FALSE(stuck);
        EXPECT_TRUE(ending.ending());
        EXPECT_EQ(events, (QStringList{"dismissed", "window closes", "box of the close answered"}));
    }
}

// Raises the signals one after the other while a window runs its loop; 0 when the window was
// closed once, in order, and the process lives on.
int endInOrderOn(std::vector<int> const &sequence)
{
    startup::EndOnSignals ending{std::chrono::hours{1}};
    QEventLoop loop;
    QStringList events;
    ClosingWindow window{loop, events};
    window.show();
    ending.setWindow(&window);
    QTimer::singleShot(0, &window, [&] {
        for (int const signal : sequence)
            raise(signal);
    });
    loop.exec();
    // A signal still on its way is folded too.
    raise(sequence.back());
    QCoreApplication::processEvents();
    return events == QStringList{"window closes", "box of the close answered"} ? 0 : 5;
}

// Signals that come together are one request to end: a hang-up brings two SIGHUPs (the shell
// passes one on, the kernel sends another as the shell goes), a logout SIGTERM and SIGHUP. Each
// pair ends the program in order, once; the process is not killed by the second.
TEST(EndOnSignalsDeathTest, SignalsThatComeTogetherAreOneRequest)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        char const *name;
        std::vector<int> sequence;
    };
    std::vector<Case> const cases{
        {"two hang-ups", {SIGHUP, SIGHUP}},
        {"a logout", {SIGTERM, SIGHUP}},
        {"Ctrl+C pressed twice, then a hang-up", {SIGINT, SIGINT, SIGHUP}},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(std::_Exit(endInOrderOn(c.sequence)), testing::ExitedWithCode(0), "");
    }
}

// Once the end in order has run past its grace, a further signal ends the process at once, by
// that signal: a hung end can still be forced.
TEST(EndOnSignalsDeathTest, ASignalAfterTheGraceEndsAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int const second : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(second);
        EXPECT_EXIT(
            {
                startup::EndOnSignals ending{std::chrono::milliseconds{0}};
                raise(SIGHUP);
                qvtest::waitFor([&] { return ending.ending(); });
                raise(second);
                std::_Exit(ending.ending() ? 3 : 4);
            },
            testing::KilledBySignal(second), "");
    }
}

// A signal ignored when the program starts (nohup ignores SIGHUP, a shell script's background job
// SIGINT) stays ignored; at the end every signal gets back the action it had.
TEST(EndOnSignals, AnIgnoredSignalStaysIgnoredAndEachActionComesBack)
{
    struct Case
    {
        char const *name;
        void (*before)(int);
    };
    std::vector<Case> const cases{{"ignored", SIG_IGN}, {"default", SIG_DFL}};
    auto const actionOf = [](int signal) {
        struct sigaction action = {};
        sigaction(signal, nullptr, &action);
        return action.sa_handler;
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.name);
        for (int const signal : {SIGTERM, SIGINT, SIGHUP})
            std::signal(signal, c.before);
        {
            startup::EndOnSignals ending;
            for (int const signal : {SIGTERM, SIGINT, SIGHUP})
                EXPECT_EQ(actionOf(signal) == SIG_IGN, c.before == SIG_IGN) << signal;
            if (c.before == SIG_IGN) {
                raise(SIGHUP);
                QCoreApplication::processEvents();
                EXPECT_FALSE(ending.ending());
            }
        }
        for (int const signal : {SIGTERM, SIGINT, SIGHUP})
            EXPECT_EQ(actionOf(signal), c.before) << signal;
        for (int const signal : {SIGTERM, SIGINT, SIGHUP})
            std::signal(signal, SIG_DFL);
    }
}

} // namespace
