#pragma once
// When a heartbeat from each station was last accepted, in its own SQLite file. Built per use by
// the heartbeat rate limiter; failures are return values and error(), never logs.
#include <QDateTime>
#include <QString>

struct sqlite3;

class HBBlockingDB
{
public:
    explicit HBBlockingDB(QString const &path);
    ~HBBlockingDB();
    HBBlockingDB(HBBlockingDB const &) = delete;
    HBBlockingDB &operator=(HBBlockingDB const &) = delete;

    // Opens the file and runs the schema; a failed schema leaves the store closed.
    bool open();
    bool isOpen() const;
    void close();
    // SQLite's message for the most recent failure: of the connection while one is held, else of
    // the failed open; empty when nothing failed.
    QString error() const;

    // Stores the time in UTC to the second, replacing the callsign's earlier one. An invalid time
    // stores nothing.
    bool upsertTimestamp(QString const &callsign, QDateTime const &time);
    // The stored time marked UTC, or an invalid date-time.
    QDateTime getTimestamp(QString const &callsign);
    bool deleteTimestamp(QString const &callsign);

    static const char *const SCHEMA;

private:
    QString path_;
    sqlite3 *db_ = nullptr;
    QString openError_;
};
