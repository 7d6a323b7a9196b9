// The real program as a process of a test: started as a child of the test (through QProcess), or
// typed into an interactive shell on a pseudo-terminal of the test's own, as a terminal window
// runs it; and its end checked as File, Exit ends it (tests/support/x_program.h).
#pragma once
#include "qt_wait.h"
#include "x_program.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qvtest {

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
    Terminal(Terminal const &) = delete;
    Terminal &operator=(Terminal const &) = delete;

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

// A command (the program and its arguments) run with `env`: as a child of the test, the child
// modifier run in it before the command (to start it with a signal ignored, say), or as the
// foreground job of a terminal's shell, which is reaped here once the shell is gone (the test
// process takes in the orphans of its children). Killed at the end of the scope when it still
// runs.
class ProgramRun
{
public:
    ProgramRun(QProcessEnvironment const &env, QStringList const &command, bool inTerminal = false,
               std::function<void()> childModifier = {})
    {
        if (command.isEmpty())
            return;
        if (!inTerminal) {
            process.setProcessEnvironment(env);
            if (childModifier)
                process.setChildProcessModifier(childModifier);
            process.start(command.first(), command.mid(1));
            if (process.waitForStarted())
                pid = pid_t(process.processId());
            return;
        }
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        terminal = std::make_unique<Terminal>(env);
        if (!terminal->started())
            return;
        QByteArray line;
        for (auto const &word : command) // each word quoted for the shell
            line += '\'' + QString{word}.replace("'", "'\\''").toLocal8Bit() + "' ";
        terminal->type(line + '\n');
        waitFor([&] { return (pid = terminal->job()) != 0; }, 60000);
    }
    ~ProgramRun()
    {
        if (!ended()) {
            ::kill(pid, SIGKILL);
            waitForEnd(60000);
        }
    }
    ProgramRun(ProgramRun const &) = delete;
    ProgramRun &operator=(ProgramRun const &) = delete;

    bool ended()
    {
        if (!terminal)
            return process.state() == QProcess::NotRunning;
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
        return waitFor([&] { return ended(); }, timeoutMs);
    }
    bool normalExit() { return terminal ? exited_ && normal_ : process.exitStatus() == QProcess::NormalExit; }
    int exitCode() { return terminal ? code_ : process.exitCode(); }
    // What it wrote to its standard error so far (nothing of a terminal's job).
    QString err() { return terminal ? QString{} : QString::fromLocal8Bit(process.readAllStandardError()); }

    // Waits for the end that is under way and checks it as File, Exit ends the program; returns
    // what it wrote to its standard error.
    QString expectEndedAsFileExitDoes(int timeoutMs = 120000)
    {
        bool const gone = waitForEnd(timeoutMs);
        QString const text = err();
        expectEnded(gone, normalExit(), exitCode(), text);
        return text;
    }
    // Ends it by the signal, checked so.
    QString endBy(int signal, int timeoutMs = 120000)
    {
        ::kill(pid, signal);
        return expectEndedAsFileExitDoes(timeoutMs);
    }

    QProcess process; // the child, when it does not run in a terminal
    std::unique_ptr<Terminal> terminal;
    pid_t pid = 0;

private:
    bool exited_ = false, normal_ = false;
    int code_ = -1;
};

} // namespace qvtest
