// Shared pieces of the store tests: a temporary folder, stored messages in the form the main window
// writes, and a fixed drift-corrected clock.
#pragma once

#include "DriftingDateTime.h"
#include "Inbox.h"
#include "sqlite_cli.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(QString const &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace qvtest {

// A stored message: type, addressee, sender, time text and text (left out when empty).
inline Message storedMessage(QString const &type, QString const &to, QString const &from, QString const &utc,
                             QString const &text = QStringLiteral("HELLO"))
{
    QVariantMap params{{"TO", to},        {"FROM", from},   {"PATH", from},  {"TDRIFT", 0.5f}, {"FREQ", 7079500},
                       {"DIAL", 7078000}, {"OFFSET", 1500}, {"CMD", " MSG"}, {"SNR", -12},     {"SUBMODE", 0}};
    if (!utc.isNull())
        params.insert("UTC", utc);
    if (!text.isEmpty())
        params.insert("TEXT", text);
    return Message(type, QString(), params);
}

inline QString utcText(QDateTime const &t) { return t.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// Fixes the computer's clock and the drift; restores both at the end.
struct FixedClock
{
    FixedClock(QDateTime const &computer, qint64 driftMs)
    {
        qint64 const ms = computer.toMSecsSinceEpoch();
        DriftingDateTime::setSystemClockForTesting([ms] { return ms; });
        DriftingDateTimeSingleton::getSingleton()->setDriftInner(driftMs);
    }
    ~FixedClock()
    {
        DriftingDateTime::setSystemClockForTesting({});
        DriftingDateTimeSingleton::getSingleton()->setDriftInner(0);
    }
};

class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_FALSE(sqlite3Program().isEmpty()) << "the sqlite3 program is missing";
        path = dir.filePath(QStringLiteral("inbox.db3"));
    }
    QString query(QByteArray const &sql) { return sqlite3Query(path, sql); }

    QTemporaryDir dir;
    QString path;
};

} // namespace qvtest
