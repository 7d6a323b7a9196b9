#pragma once
// The start-up rules of the main function, as functions the tests can run without the program:
// the command line, the instance's application name, the single-instance locks, the temporary
// working directory, and the end of the program on a signal. Texts are those the operator sees
// (translation context "main").
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <csignal>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

class QLockFile;

namespace startup {

struct Options
{
    QString output;  // "o", "output": trace file
    QString rigName; // "r", "rig-name"
    QString config;  // "c", "config"
    bool testMode = false;
    bool multiple = false; // a rig name (even an empty one) or the test mode was given
};

struct ParseResult
{
    enum Outcome { Run, Help, Version, Error, BadRigName };
    Outcome outcome = Run;
    int exitCode = 0;   // the process's exit code unless the outcome is Run
    QString stdoutText; // help or version text
    QString stderrText; // parse error or rig-name rejection
    Options options;
};

// Parses the arguments (the program name first) with the program's six options. Help ends with
// -1, version with 0, a parse error or a rig name holding "\", "/" or "," with -1 (the latter
// also shows the help text). Nothing is read or written on disk.
ParseResult parseCommandLine(QStringList const &arguments);

// "Quorvex Max", then " - <rig name>" for a non-empty rig name, then " - test" in test mode.
QString instanceName(QString const &baseName, Options const &options);

// The lock files of the application as named now, one beside each place its files live in, so
// that two programs sharing any of them are kept apart whatever else differs: "<name>.lock"
// beside the settings file, "<data folder>.lock" beside the data folder (inbox, logs), and
// "<name>.lock" in the temporary-files location, which holds the working directory. A path
// that two of them share is listed once.
QStringList lockFilePaths();

// The lock question; the argument is the detailed text (empty on the first ask).
using LockQuestion = std::function<QMessageBox::StandardButton(QString const &detail)>;
// The box of the program: "Another instance may be running" with Yes, No and Retry.
QMessageBox::StandardButton askAboutLock(QString const &detail);

// Takes the lock without waiting; while another process holds it, asks: Yes removes a stale lock
// file (never a live holder's) and tries again, Retry tries again, anything else throws
// "Multiple instances must have unique rig names". Repeated questions name the holder. Any other
// lock error throws "Failed to access lock file" naming the file. The stale time is set to 0.
void acquireInstanceLock(QLockFile &lock, LockQuestion const &ask = askAboutLock);

// The locks of the paths, each taken as acquireInstanceLock takes it, its folder made first;
// held until the object goes.
class InstanceLocks
{
public:
    explicit InstanceLocks(QStringList const &paths, LockQuestion const &ask = askAboutLock);
    ~InstanceLocks();
    InstanceLocks(InstanceLocks const &) = delete;
    InstanceLocks &operator=(InstanceLocks const &) = delete;

private:
    std::vector<std::unique_ptr<QLockFile>> locks_;
};

struct WorkingDirectoryQuestions
{
    // Shown before "Failed to create a temporary directory" is thrown (argument: the path text).
    std::function<void(QString const &pathText)> cannotCreate;
    // "Failed to create a usable temporary directory": Cancel throws, anything else retries one
    // level up.
    std::function<QMessageBox::StandardButton(QString const &pathText)> notUsable;
};
// The program's boxes for the two cases above.
WorkingDirectoryQuestions workingDirectoryBoxes();

// Creates the folder `name` below `start`, changes into it and checks that it is readable and
// that a temporary file can be made there; returns the folder. Throws std::runtime_error with
// the texts above.
QDir prepareWorkingDirectory(QDir start, QString const &name,
                             WorkingDirectoryQuestions const &questions = workingDirectoryBoxes());

// Ends the program in order on SIGTERM, SIGINT or SIGHUP (a shutdown, a logout, Ctrl+C in its
// terminal), as File, Exit ends it. The handler only writes the signal's number into a socket
// pair; the event loop reads it and from then on dismisses every popup and modal box as Escape
// would (each runs a loop of its own that holds the end), and once the window's own loop runs
// again it closes the window. Signals within the grace after the first are the same request and
// are folded into it (a closed terminal sends SIGHUP twice, a logout SIGTERM and SIGHUP); one
// that comes later ends the process at once by the signal's default action, so a hung end can
// still be forced. A signal ignored when the object is made (nohup, a script's background job)
// stays ignored. One object per process; it puts back each signal's earlier action as it goes.
class EndOnSignals
{
public:
    explicit EndOnSignals(std::chrono::milliseconds grace = std::chrono::seconds{5});
    ~EndOnSignals();
    EndOnSignals(EndOnSignals const &) = delete;
    EndOnSignals &operator=(EndOnSignals const &) = delete;

    // True once a signal asked the program to end.
    bool ending() const { return ending_; }
    // The window whose close ends the program, given just before its event loop starts (it is
    // closed only while that loop, not one nested in it, runs); null while none runs.
    void setWindow(QWidget *window);

private:
    void received();
    void step();

    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer steps_;
    QPointer<QWidget> window_;
    int windowLoopLevel_ = 0;
    bool ending_ = false;
    bool closing_ = false;
    static constexpr int endingSignals_[] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction before_[std::size(endingSignals_)] = {}; // each as it was
};

} // namespace startup
