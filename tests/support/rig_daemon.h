// A private Hamlib rig daemon (rigctld) on a free loopback port, owned by one test.
//
// Give every test its own daemon and connect each client once. The daemon closes a finished
// session's descriptor more than once; when a client connects while another client's session
// is ending, the new connection can get the reused descriptor number and be shut by that late
// close. A daemon shared between tests, or a readiness probe that disconnects just before the
// real client connects, therefore drops connections depending on timing and machine load.
// Readiness is read from /proc (the daemon's own listening socket), never probed by connecting.
#pragma once
#include "qt_wait.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

namespace qvtest {
class RigDaemon
{
public:
    // The daemon's program, empty when it is not installed.
    static QString program() { return QStandardPaths::findExecutable("rigctld"); }

    // Starts `rigctld -m model args...` on 127.0.0.1 and waits until it listens (a few fresh
    // ports are tried should another process take the first one meanwhile).
    explicit RigDaemon(int model, QStringList const &args = {}, int timeoutMs = 30000) : model_(model), args_(args)
    {
        process_.setWorkingDirectory(dir_.path()); // it reads a settings file from there
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setStandardOutputFile(dir_.filePath("rigctld.log"));
        for (int attempt = 0; attempt < 5 && !listening_; ++attempt) {
            port_ = freePort();
            process_.start(program(),
                           QStringList{"-m", QString::number(model), "-T", "127.0.0.1", "-t", QString::number(port_)} +
                               args);
            if (!process_.waitForStarted(timeoutMs))
                return;
            waitFor([&] { return process_.state() != QProcess::Running || serves(); }, timeoutMs);
            listening_ = process_.state() == QProcess::Running && serves();
            if (!listening_)
                stop();
        }
    }

    ~RigDaemon() { stop(); }
    RigDaemon(RigDaemon const &) = delete;
    RigDaemon &operator=(RigDaemon const &) = delete;

    bool listening() const { return listening_; }
    quint16 port() const { return port_; }

    // Starts the daemon again on the port it had, after stop() (a rig that comes back); false when
    // it does not listen there (another process may have taken the port meanwhile).
    bool restart(int timeoutMs = 30000)
    {
        stop();
        process_.start(program(),
                       QStringList{"-m", QString::number(model_), "-T", "127.0.0.1", "-t", QString::number(port_)} +
                           args_);
        if (!process_.waitForStarted(timeoutMs))
            return listening_ = false;
        waitFor([&] { return process_.state() != QProcess::Running || serves(); }, timeoutMs);
        return listening_ = process_.state() == QProcess::Running && serves();
    }

    // Ends the daemon now (also used by tests of a rig that goes away).
    void stop()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(30000);
        }
    }

    // Clients connected to the daemon now: the client ends of established connections to its port
    // (a client that closed its end no longer counts, whatever the daemon has done with its own).
    int clients() const
    {
        QFile table{"/proc/net/tcp"};
        if (!table.open(QFile::ReadOnly))
            return -1;
        auto const remote = QByteArray{"0100007F:"} + QByteArray::number(port_, 16).toUpper().rightJustified(4, '0');
        int n = 0;
        for (auto const &line : table.readAll().split('\n')) {
            auto const fields = line.simplified().split(' ');
            if (fields.size() > 3 && fields[2] == remote && fields[3] == "01")
                ++n;
        }
        return n;
    }

    // What the daemon printed, for failure messages.
    QString log() const
    {
        QFile file{dir_.filePath("rigctld.log")};
        return file.open(QFile::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString{};
    }

private:
    static quint16 freePort()
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        return server.serverPort();
    }

    // True when the daemon process itself holds a socket listening on 127.0.0.1:port.
    bool serves() const
    {
        QFile table{"/proc/net/tcp"};
        if (!table.open(QFile::ReadOnly))
            return false;
        auto const local = QByteArray{"0100007F:"} + QByteArray::number(port_, 16).toUpper().rightJustified(4, '0');
        QByteArray inode;
        for (auto const &line : table.readAll().split('\n')) {
            auto const fields = line.simplified().split(' ');
            if (fields.size() > 9 && fields[1] == local && fields[3] == "0A")
                inode = fields[9];
        }
        if (inode.isEmpty())
            return false;
        auto const fds = QString{"/proc/%1/fd"}.arg(process_.processId());
        auto const wanted = "socket:[" + inode + "]";
        for (auto const &fd : QDir{fds}.entryList(QDir::System | QDir::NoDotAndDotDot)) {
            char target[64]{};
            auto const n = ::readlink(QFile::encodeName(fds + '/' + fd).constData(), target, sizeof target - 1);
            if (n > 0 && wanted == QByteArray(target, static_cast<int>(n)))
                return true;
        }
        return false;
    }

    int model_;
    QStringList args_;
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_{0};
    bool listening_{false};
};

// A plain client of the rig daemon, to see what it reports independently of the rig object.
// Deadlines are generous: on a loaded machine the daemon may answer late, never not at all.
class DaemonClient
{
public:
    explicit DaemonClient(quint16 port)
    {
        socket.connectToHost("127.0.0.1", port);
        connected = socket.waitForConnected(30000);
    }

    // Sends one command and returns the first `lines` lines of its answer.
    QStringList ask(QByteArray const &command, int lines = 1)
    {
        if (socket.state() != QAbstractSocket::ConnectedState) {
            ADD_FAILURE() << "daemon connection lost before " << command.toStdString();
            return {};
        }
        socket.write(command + '\n');
        socket.waitForBytesWritten(30000);
        QByteArray answer;
        QDeadlineTimer deadline{30000};
        while (answer.count('\n') < lines && !deadline.hasExpired() &&
               socket.state() == QAbstractSocket::ConnectedState) {
            if (socket.bytesAvailable() || socket.waitForReadyRead(200))
                answer += socket.readAll();
        }
        answer += socket.readAll();
        auto list = QString::fromLatin1(answer).split('\n', Qt::SkipEmptyParts);
        return list.mid(0, lines);
    }

    QString one(QByteArray const &command) { return ask(command).value(0); }

    QTcpSocket socket;
    bool connected{false};
};
} // namespace qvtest
