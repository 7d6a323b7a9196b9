#pragma once
// The one way the stores talk to SQLite: a connection opened with the house rules and a statement
// whose prepare, bind, step and finalize are paired by scope. Statement texts are code constants;
// values only ever travel as bound parameters.
#include <QByteArray>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlitestore {

// Opens (creating when missing) a plain file path read-write, never as a URI, with a 500-ms busy
// timeout and foreign keys enforced. On failure returns nullptr and fills error.
sqlite3 *openConnection(QString const &path, QString *error);
void closeConnection(sqlite3 *db);
// Runs a constant script of several statements; returns true without error.
bool execScript(sqlite3 *db, const char *script);
// The connection's message for its most recent failure.
QString errorMessage(sqlite3 *db);
// Whether that failure was SQLite finding the file damaged or not a database at all.
bool lastErrorIsDamage(sqlite3 *db);
qint64 lastInsertRowId(sqlite3 *db);

class Statement
{
public:
    Statement(sqlite3 *db, const char *sql);
    ~Statement();
    Statement(Statement const &) = delete;
    Statement &operator=(Statement const &) = delete;

    bool prepared() const { return stmt_ != nullptr; }

    // Parameters count from 1. Texts are bound as UTF-8 copies.
    void bind(int index, QString const &text);
    void bind(int index, qint64 number);

    // One step: SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    bool stepRow() { return step() == rowCode(); }

    int columnInt(int column) const;
    QString columnText(int column) const;
    QByteArray columnBytes(int column) const;
    bool columnIsNull(int column) const;

    // Finalizes now and returns SQLite's result (SQLITE_OK unless the last step failed).
    int finalize();
    bool finalizeOk() { return finalize() == okCode(); }

    static int rowCode();
    static int okCode();

private:
    sqlite3_stmt *stmt_ = nullptr;
};

} // namespace sqlitestore
