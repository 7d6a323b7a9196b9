/*
 * Keeps one last-seen time per callsign in the SQLite table hb_seen_v1. open() must succeed first:
 * without a connection, writes return false and reads give an invalid time. Times go in as UTC
 * text of fixed layout, and getTimestamp() accepts only that layout back. Callsigns are compared
 * exactly, so case matters.
 */
#include "HBBlockingDB.h"

#include "SqliteStatement.h"

using sqlitestore::Statement;

namespace {
const QString kFormatDate = QStringLiteral("yyyy-MM-dd");
const QString kFormatTime = QStringLiteral("HH:mm:ss");
} // namespace

const char *const HBBlockingDB::SCHEMA =
    "CREATE TABLE IF NOT EXISTS hb_seen_v1 (  callsign VARCHAR(255) PRIMARY KEY,   last_seen TEXT);";

HBBlockingDB::HBBlockingDB(QString const &path) : path_(path) {}

HBBlockingDB::~HBBlockingDB() { close(); }

bool HBBlockingDB::open()
{
    if (db_)
        return true;
    db_ = sqlitestore::openConnection(path_, &openError_);
    if (!db_)
        return false;
    if (!sqlitestore::execScript(db_, SCHEMA)) {
        // The message is copied before closing, because error() falls back on openError_ once the
        // connection is gone.
        openError_ = sqlitestore::errorMessage(db_);
        sqlitestore::closeConnection(db_);
        db_ = nullptr;
        return false;
    }
    openError_.clear();
    return true;
}

bool HBBlockingDB::isOpen() const { return db_ != nullptr; }

void HBBlockingDB::close()
{
    sqlitestore::closeConnection(db_);
    db_ = nullptr;
    openError_.clear();
}

QString HBBlockingDB::error() const { return db_ ? sqlitestore::errorMessage(db_) : openError_; }

bool HBBlockingDB::upsertTimestamp(QString const &callsign, QDateTime const &time)
{
    if (!db_ || !time.isValid())
        return false;
    // The primary key on callsign raises the conflict that turns the insert into an update; an
    // older time replaces a newer one as well.
    Statement st(db_, "INSERT INTO hb_seen_v1 (callsign, last_seen) VALUES (?, ?) ON CONFLICT(callsign) DO UPDATE "
                      "SET last_seen = excluded.last_seen;");
    if (!st.prepared())
        return false;
    // 01:30 at UTC+2 is stored as 23:30 of the day before; milliseconds are dropped.
    QDateTime const utc = time.toUTC();
    st.bind(1, callsign);
    st.bind(2, utc.date().toString(kFormatDate) + QLatin1Char(' ') + utc.time().toString(kFormatTime));
    st.step();
    return st.finalizeOk();
}

QDateTime HBBlockingDB::getTimestamp(QString const &callsign)
{
    if (!db_)
        return {};
    Statement st(db_, "SELECT last_seen FROM hb_seen_v1 WHERE callsign = ? LIMIT 1;");
    if (!st.prepared())
        return {};
    st.bind(1, callsign);
    if (!st.stepRow())
        return {};
    // The digits are UTC; reading date and time apart keeps the local zone's gaps out of it.
    QString const text = st.columnText(0);
    // Ten date characters, a space and eight time characters make 19; testing the size first keeps
    // at(10) within the text.
    if (text.size() != 19 || text.at(10) != QLatin1Char(' '))
        return {};
    QDate const d = QDate::fromString(text.left(10), kFormatDate);
    QTime const t = QTime::fromString(text.mid(11), kFormatTime);
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t, Qt::UTC);
}

bool HBBlockingDB::deleteTimestamp(QString const &callsign)
{
    if (!db_)
        return false;
    // SQLite counts deleting no row as success, so true does not show that the callsign was
    // stored.
    Statement st(db_, "DELETE FROM hb_seen_v1 WHERE callsign = ?;");
    if (!st.prepared())
        return false;
    st.bind(1, callsign);
    st.step();
    return st.finalizeOk();
}
