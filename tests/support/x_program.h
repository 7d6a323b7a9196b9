// The real program on an X display of its own, driven as an operator would: its windows found by process and
// title and given keys with xdotool, the boxes of a first start answered, screenshots of the
// display. `xDisplay()` is a private Xvfb started by `XProgramMain` (use it as the test's main):
// keys go to the focused window, so tests that ran side by side on one display would take each
// other's focus. Without Xvfb the test services' display (QV_XVFB_DISPLAY) is used; empty when
// there is neither. `XWindowManagerMain` puts a test's own windows under a real window manager
// instead (openbox on a private Xvfb), for what only one decides, such as which window is on top.
#pragma once
#include "artifacts.h"
#include "qt_wait.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace qvtest {

inline QString &xDisplay()
{
    static QString display;
    return display;
}

inline bool canDriveX() { return !xDisplay().isEmpty() && !QStandardPaths::findExecutable("xdotool").isEmpty(); }

inline QString xdotool(QStringList const &args)
{
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", xDisplay());
    p.setProcessEnvironment(env);
    p.start("xdotool", args);
    p.waitForFinished(30000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// The window ids of a process whose title matches the pattern.
inline QStringList windowsOf(qint64 pid, QString const &titlePattern)
{
    auto const out =
        xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name", titlePattern});
    return out.isEmpty() ? QStringList{} : out.split('\n');
}

// The newest window of the process with a matching title, other than `not_`.
inline QString waitForWindow(qint64 pid, QString const &titlePattern, QString const &not_ = {})
{
    QString id;
    waitFor(
        [&] {
            auto ids = windowsOf(pid, titlePattern);
            ids.removeAll(not_);
            if (!ids.isEmpty())
                id = ids.last();
            return !id.isEmpty();
        },
        120000);
    return id;
}

inline void keys(QString const &window, QStringList const &sequence)
{
    xdotool({"windowfocus", "--sync", window});
    waitFor([&] { return xdotool({"getwindowfocus"}) == window; }, 10000);
    xdotool(QStringList{"key", "--clearmodifiers"} + sequence);
}

inline void screenshot(QString const &name)
{
    if (auto *screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(artifactPath(name + ".png"));
}

// What a start shows first: its main window, or a box it shows before the window (the lock
// question, a damaged settings file); both empty when neither came before the deadline.
struct FirstShown
{
    QString window, box;
};
inline FirstShown waitForFirstShown(qint64 pid, QString const &windowPattern, QString const &boxPattern,
                                    int timeoutMs = 120000)
{
    FirstShown shown;
    waitFor(
        [&] {
            shown.window = windowsOf(pid, windowPattern).value(0);
            shown.box = shown.window.isEmpty() ? windowsOf(pid, boxPattern).value(0) : QString{};
            return !shown.window.isEmpty() || !shown.box.isEmpty();
        },
        timeoutMs);
    return shown;
}

// Kills the program when it still runs, and waits for its end.
inline void killIfRunning(QProcess &program)
{
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished();
    }
}

// Answers the boxes now shown whose title matches, the topmost first, each with Return.
inline void answerBoxes(qint64 pid, QString const &boxTitlePattern, QString const &screenshotName = {})
{
    for (auto boxes = windowsOf(pid, boxTitlePattern); !boxes.isEmpty(); boxes = windowsOf(pid, boxTitlePattern)) {
        if (!screenshotName.isEmpty())
            screenshot(screenshotName);
        keys(boxes.last(), {"Return"});
        if (!waitFor([&] { return !windowsOf(pid, boxTitlePattern).contains(boxes.last()); }, 10000))
            return;
    }
}

// Answers the boxes of a first start (such as a sound device that cannot open) until none has
// come for a while. One may still come later: exitThroughFileMenu answers those.
inline void answerStartBoxes(qint64 pid, QString const &boxTitlePattern, QString const &screenshotName = {})
{
    for (int quiet = 0; quiet < 4; ++quiet) {
        if (!windowsOf(pid, boxTitlePattern).isEmpty()) {
            answerBoxes(pid, boxTitlePattern, screenshotName);
            quiet = -1;
            continue;
        }
        runFor(500);
    }
}

// File, Exit through the keyboard. A box the program raised after its start (a sound device
// that failed late) holds the keyboard: the boxes matching `boxTitlePattern` are answered first.
// The menu opens at the program's own pace, and a key sent before it shows goes elsewhere: while
// the main window stays up the keys are sent again, after Escape closes whatever did open. Once
// the window has gone the program ends at its own pace, and no further keys are sent.
inline bool exitThroughFileMenu(QProcess &program, QString const &window, QString const &boxTitlePattern,
                                int timeoutMs = 120000)
{
    QDeadlineTimer const deadline(timeoutMs);
    qint64 const pid = program.processId();
    auto const ended = [&] { return program.state() == QProcess::NotRunning; };
    auto const shown = [&] { return windowsOf(pid, ".").contains(window); };
    while (!ended() && !deadline.hasExpired()) {
        answerBoxes(pid, boxTitlePattern);
        keys(window, {"alt+f"});
        runFor(300);
        xdotool({"key", "x"});
        if (waitFor([&] { return ended() || !shown(); }, 15000))
            break;
        xdotool({"key", "Escape"});
    }
    if (!ended())
        program.waitForFinished(int(qMax<qint64>(deadline.remainingTime(), 0)));
    return ended();
}

// Opens a window of the program through the keyboard (a menu and its entry, or a shortcut) and
// returns its id once its title matches. The program takes keys at its own pace: a key sent
// before the menu shows goes elsewhere, so while nothing opened the keys are sent again, after
// Escape closes whatever did open.
inline QString openThroughKeys(qint64 pid, QString const &window, QStringList const &sequence,
                               QString const &titlePattern, int timeoutMs = 120000)
{
    QDeadlineTimer const deadline(timeoutMs);
    QString id;
    auto const opened = [&] {
        auto const ids = windowsOf(pid, titlePattern);
        id = ids.isEmpty() ? QString{} : ids.last();
        return !id.isEmpty();
    };
    while (!opened() && !deadline.hasExpired()) {
        keys(window, sequence.mid(0, 1));
        for (auto const &key : sequence.mid(1)) {
            runFor(300);
            xdotool({"key", key});
        }
        if (waitFor(opened, 15000))
            break;
        xdotool({"key", "Escape"});
    }
    return id;
}

// The environment of one instance of the program: private home, settings, data and temporary
// folders below `root` (home, config, data, tmp), the platform, the display, and the spot
// servers aimed at a closed loopback port.
inline QProcessEnvironment programEnvironment(QString const &root, QString const &platform = QStringLiteral("xcb"))
{
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", root + "/home");
    env.insert("XDG_CONFIG_HOME", root + "/config");
    env.insert("XDG_DATA_HOME", root + "/data");
    env.insert("TMPDIR", root + "/tmp");
    env.insert("QT_QPA_PLATFORM", platform);
    env.insert("QUORVEX_SPOT_SERVER", "127.0.0.1:9");
    env.insert("QUORVEX_PSKREPORTER_SERVER", "127.0.0.1:9");
    if (!xDisplay().isEmpty())
        env.insert("DISPLAY", xDisplay());
    return env;
}

inline bool sanitizerSpoke(QString const &err)
{
    return err.contains("AddressSanitizer") || err.contains("LeakSanitizer") || err.contains("runtime error:");
}

// Checks that a program ended as File, Exit ends it: it is gone, it ended by itself (not by a
// signal's default action) with exit code 0, and no sanitizer spoke in what it wrote to its
// standard error (`err`).
inline void expectEnded(bool gone, bool byItself, int exitCode, QString const &err)
{
    EXPECT_TRUE(gone) << "still running";
    EXPECT_TRUE(byItself) << "ended by the signal itself: " << exitCode;
    EXPECT_EQ(exitCode, 0) << err.toStdString();
    EXPECT_FALSE(sanitizerSpoke(err)) << err.toStdString();
}

// Ends the program by the signal and checks its end so (killed when it does not end); returns
// what it wrote to its standard error.
inline QString endBySignal(QProcess &program, int signal = SIGTERM, int timeoutMs = 120000)
{
    ::kill(pid_t(program.processId()), signal);
    bool const gone = program.waitForFinished(timeoutMs);
    auto const err = QString::fromLocal8Bit(program.readAllStandardError());
    expectEnded(gone, program.exitStatus() == QProcess::NormalExit, program.exitCode(), err);
    killIfRunning(program);
    return err;
}

// A private Xvfb of that screen size, its display number set as xDisplay(); null without Xvfb.
inline std::unique_ptr<QProcess> startXvfb(QString const &screen)
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        return nullptr;
    auto xvfb = std::make_unique<QProcess>();
    xvfb->start("Xvfb", {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"});
    if (xvfb->waitForStarted() && xvfb->waitForReadyRead(30000))
        xDisplay() = ":" + QString::fromLatin1(xvfb->readLine()).trimmed();
    return xvfb;
}

// The tests' windows through the X platform on xDisplay(), or offscreen; the application; the
// tests; then the helper processes ended. Returns the tests' result.
inline int runTestsOnDisplay(int argc, char **argv, bool onX, std::initializer_list<QProcess *> helpers)
{
    if (onX) {
        qputenv("DISPLAY", xDisplay().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int result = 0;
    {
        QApplication app{argc, argv};
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    for (auto *p : helpers)
        if (p) {
            p->kill();
            p->waitForFinished();
        }
    return result;
}

// The test's main: the display (the services' Xvfb, else a private one), the application, the tests.
inline int XProgramMain(int argc, char **argv)
{
    auto const xvfb = startXvfb("1280x1024x24");
    if (xDisplay().isEmpty())
        xDisplay() = qEnvironmentVariable("QV_XVFB_DISPLAY");
    return runTestsOnDisplay(argc, argv, !xDisplay().isEmpty(), {xvfb.get()});
}

// What xprop prints of the root window's property on xDisplay().
inline QByteArray rootProperty(QString const &name)
{
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", xDisplay());
    p.setProcessEnvironment(env);
    p.start("xprop", {"-root", name});
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

// The windows the window manager keeps, bottom to top (its _NET_CLIENT_LIST_STACKING); empty
// without one.
inline QList<WId> stackedWindows()
{
    QString const out = QString::fromLatin1(rootProperty("_NET_CLIENT_LIST_STACKING"));
    QList<WId> windows;
    for (QString const &id : out.section('#', 1).split(',', Qt::SkipEmptyParts))
        windows << id.trimmed().toULongLong(nullptr, 16);
    return windows;
}

inline bool &windowManagerRuns()
{
    static bool runs = false;
    return runs;
}

// The test's main for windows under a real window manager: openbox on a private 1920 x 1080
// Xvfb, the tests' windows on it through the X platform. Without Xvfb, openbox or xprop
// windowManagerRuns() stays false (tests skip) and the windows are offscreen.
inline int XWindowManagerMain(int argc, char **argv)
{
    std::unique_ptr<QProcess> xvfb, manager;
    if (!QStandardPaths::findExecutable("openbox").isEmpty() && !QStandardPaths::findExecutable("xprop").isEmpty())
        xvfb = startXvfb("1920x1080x24");
    if (!xDisplay().isEmpty()) {
        manager = std::make_unique<QProcess>();
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", xDisplay());
        manager->setProcessEnvironment(env);
        manager->start("openbox", {"--sm-disable"});
        // Running once it names itself on the root window.
        windowManagerRuns() =
            manager->waitForStarted() &&
            waitFor([] { return rootProperty("_NET_SUPPORTING_WM_CHECK").contains("window id"); }, 60000);
    }
    int const result = runTestsOnDisplay(argc, argv, windowManagerRuns(), {manager.get(), xvfb.get()});
    // Ends without static destructors, as tests/support/qt_test_main.cpp does: the window's sound
    // engine may abort while it goes down at exit.
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
    std::_Exit(result);
}

} // namespace qvtest
