/*
 * Wraps the SQLite C API in a connection opener and a statement that owns its prepared handle. A
 * connection goes into a Statement, values are bound, step moves through the rows, columns are
 * read from the current row, and finalize or the destructor releases the handle. After a failed
 * prepare the handle is null: binds do nothing, reads give 0 or empty, and step and finalize
 * return SQLITE_MISUSE. Statements must end before closeConnection, as sqlite3_close refuses a
 * connection that still has some.
 */
#include "SqliteStatement.h"

#include <sqlite3.h>

namespace sqlitestore {

sqlite3 *openConnection(QString const &path, QString *error)
{
    // A relative path that begins with "file:" would read as a URI where SQLite enables them by
    // default; a leading "./" keeps it a plain file name.
    QString p = path;
    if (p.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        p.prepend(QLatin1String("./"));
    sqlite3 *db = nullptr;
    int const rc = sqlite3_open_v2(p.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        // A failed open can still leave a handle that must be closed, and its message has to be
        // copied before that.
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 500);
    sqlite3_exec(db, "PRAGMA foreign_keys=ON;", nullptr, nullptr, nullptr);
    return db;
}

void closeConnection(sqlite3 *db)
{
    if (db)
        sqlite3_close(db);
}

bool execScript(sqlite3 *db, const char *script)
{
    return sqlite3_exec(db, script, nullptr, nullptr, nullptr) == SQLITE_OK;
}

QString errorMessage(sqlite3 *db) { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString(); }

bool lastErrorIsDamage(sqlite3 *db)
{
    // The low byte is the primary code, so extended variants of these errors match too.
    int const code = db ? sqlite3_errcode(db) & 0xff : SQLITE_OK;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

qint64 lastInsertRowId(sqlite3 *db) { return db ? sqlite3_last_insert_rowid(db) : 0; }

Statement::Statement(sqlite3 *db, const char *sql)
{
    if (db && sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

Statement::~Statement() { finalize(); }

void Statement::bind(int index, QString const &text)
{
    if (!stmt_)
        return;
    QByteArray const utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes; utf8 is gone when this method returns.
    sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void Statement::bind(int index, qint64 number)
{
    if (stmt_)
        sqlite3_bind_int64(stmt_, index, number);
}

int Statement::step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE; }

int Statement::columnInt(int column) const { return stmt_ ? sqlite3_column_int(stmt_, column) : 0; }

QString Statement::columnText(int column) const { return QString::fromUtf8(columnBytes(column)); }

QByteArray Statement::columnBytes(int column) const
{
    if (!stmt_)
        return {};
    // The text is fetched before its size, since this call may convert the value to UTF-8 and
    // change the byte count.
    auto const *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    int const n = sqlite3_column_bytes(stmt_, column);
    return data ? QByteArray(data, n) : QByteArray();
}

bool Statement::columnIsNull(int column) const { return !stmt_ || sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

int Statement::finalize()
{
    if (!stmt_)
        return SQLITE_MISUSE;
    int const rc = sqlite3_finalize(stmt_);
    // Cleared so that the destructor does not finalize a second time.
    stmt_ = nullptr;
    return rc;
}

int Statement::rowCode() { return SQLITE_ROW; }
int Statement::okCode() { return SQLITE_OK; }

} // namespace sqlitestore
