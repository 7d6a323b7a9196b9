// The sqlite3 program as an independent reader and writer of the stores' files, a holder of an
// outside lock, and a switch to a user for whom permission bits count (the tests may run as root).
#pragma once

#include "qt_wait.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>
#include <unistd.h>

namespace qvtest {

inline QString sqlite3Program() { return QStandardPaths::findExecutable(QStringLiteral("sqlite3")); }

struct CliResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs one script through "sqlite3 -batch FILE" and returns its output, trimmed.
inline CliResult sqlite3Run(QString const &file, QByteArray const &script)
{
    QProcess p;
    p.start(sqlite3Program(), {QStringLiteral("-batch"), file});
    CliResult r;
    if (!p.waitForStarted(30000))
        return r;
    p.write(script);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    r.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return r;
}

// The output of one query, which must succeed.
inline QString sqlite3Query(QString const &file, QByteArray const &sql)
{
    CliResult const r = sqlite3Run(file, sql);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString() << " for " << sql.constData();
    return r.out;
}

inline QByteArray fileDigest(QString const &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A sqlite3 process holding an exclusive lock on the file from construction until release().
class OutsideLock
{
public:
    explicit OutsideLock(QString const &file)
    {
        proc_.start(sqlite3Program(), {QStringLiteral("-batch"), file});
        proc_.waitForStarted(30000);
        proc_.write("BEGIN EXCLUSIVE;\nSELECT 'lock' || 'ed';\n");
        locked_ = waitFor(
            [this] {
                proc_.waitForReadyRead(10);
                seen_ += proc_.readAllStandardOutput();
                return seen_.contains("locked");
            },
            30000);
    }
    ~OutsideLock() { release(); }
    bool locked() const { return locked_; }
    void release()
    {
        if (proc_.state() == QProcess::NotRunning)
            return;
        proc_.write("COMMIT;\n.quit\n");
        proc_.closeWriteChannel();
        proc_.waitForFinished(30000);
    }

private:
    QProcess proc_;
    QByteArray seen_;
    bool locked_ = false;
};

// Runs the body with permission bits in force: as root, under the unprivileged user for the
// duration (the saved user id brings root back). Returns false when that switch is impossible.
template <typename F>
bool withPermissionsEnforced(F &&body)
{
    if (geteuid() != 0) {
        body();
        return true;
    }
    if (seteuid(65534) != 0)
        return false;
    body();
    return seteuid(0) == 0;
}

} // namespace qvtest
