/*
 * Stores messages as JSON text in inbox_v1 and finds them by running json_extract over that text
 * in SQL. The general calls select by storage type and one member, or by id; the calls for held
 * messages look at type STORE and, when searching a group for one station, leave out rows that
 * inbox_group_recip_v1 lists as delivered to it. A group message picked for a station therefore
 * keeps being picked until markGroupMsgDeliveredForCallsign() records it. The queries share db_,
 * set by open() or isDamaged(), and return an empty or failure value without it.
 */
#include "Inbox.h"

#include "DriftingDateTime.h"
#include "SqliteStatement.h"

#include <QJsonDocument>

#include <algorithm>
#include <optional>

using sqlitestore::Statement;

namespace {
// A row lacking the member gives NULL, which no LIKE pattern matches: "%" on To skips a message
// without TO, while "$" tests the whole JSON text.
const char *const kPathTo = "$.params.TO";
const char *const kPathFrom = "$.params.FROM";
const char *const kPathWhole = "$";

QString pathOf(Inbox::Field field)
{
    switch (field) {
    case Inbox::Field::To:
        return QString::fromLatin1(kPathTo);
    case Inbox::Field::From:
        return QString::fromLatin1(kPathFrom);
    case Inbox::Field::Whole:
        break;
    }
    return QString::fromLatin1(kPathWhole);
}

// The rows of one storage type whose JSON path matches a LIKE pattern, by ascending id.
const char *const kListing = "SELECT id, blob FROM inbox_v1 WHERE json_extract(blob, '$.type') = ? AND "
                             "json_extract(blob, ?) LIKE ? ORDER BY id ASC LIMIT ? OFFSET ?;";

// Binds in the order of kListing's placeholders, where LIMIT comes before OFFSET although the
// arguments come the other way round. SQLite takes a negative limit as no limit.
void bindListing(Statement &st, QString const &type, Inbox::Field field, QString const &pattern, int offset, int limit)
{
    st.bind(1, type);
    st.bind(2, pathOf(field));
    st.bind(3, pattern);
    st.bind(4, qint64(limit));
    st.bind(5, qint64(offset));
}

// A stored blob as a Message; nothing for a blob that is not a JSON object.
std::optional<Message> columnMessage(Statement const &st, int column)
{
    // Turning the exception into nullopt lets a listing skip one unreadable row instead of ending
    // there.
    try {
        return Message::fromJson(st.columnBytes(column));
    } catch (std::exception const &) {
        return std::nullopt;
    }
}

// A message counts as having text when its trimmed "TEXT" is not empty; an unreadable blob has none.
bool hasText(std::optional<Message> const &m)
{
    return m && !m->params().value(QStringLiteral("TEXT")).toString().trimmed().isEmpty();
}

// Two days before now on the drift-corrected clock, in the stored "UTC" form.
QString recentCutoff()
{
    // Year first and zero-padded, so comparing as text in SQL orders by time. A row with no UTC
    // compares as NULL and is left out.
    return DriftingDateTime::currentDateTimeUtc().addDays(-2).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Requests 11, 14 and 15: the id of the first of the (at most ten) rows whose message has text.
int firstWithText(Statement &st)
{
    // Expects the id in column 0 and the blob in column 1. The result -1 can mean no rows, no text
    // in the rows read, or a failed statement.
    int found = -1;
    while (found < 0 && st.stepRow()) {
        if (hasText(columnMessage(st, 1)))
            found = st.columnInt(0);
    }
    return st.finalizeOk() ? found : -1;
}

// Requests 10 and 16: the rows whose message has text; nothing when the statement failed.
std::optional<int> countWithText(Statement &st)
{
    // Expects the blob in column 0. A failure part way gives nothing rather than a count that is
    // too low.
    int n = 0;
    while (st.stepRow()) {
        if (hasText(columnMessage(st, 0)))
            ++n;
    }
    if (!st.finalizeOk())
        return std::nullopt;
    return n;
}
} // namespace

// clang-format off
const char *const Inbox::SCHEMA =
    "CREATE TABLE IF NOT EXISTS inbox_v1 (  id INTEGER PRIMARY KEY AUTOINCREMENT,   blob TEXT);"
    "CREATE INDEX IF NOT EXISTS idx_inbox_v1__type ON  inbox_v1(json_extract(blob, '$.type'));"
    "CREATE INDEX IF NOT EXISTS idx_inbox_v1__params_from ON  inbox_v1(json_extract(blob, '$.params.FROM'));"
    "CREATE INDEX IF NOT EXISTS idx_inbox_v1__params_to ON  inbox_v1(json_extract(blob, '$.params.TO'));"
    "CREATE TABLE IF NOT EXISTS inbox_group_recip_v1 (  id INTEGER PRIMARY KEY AUTOINCREMENT,   msg_id INTEGER,   "
        "callsign VARCHAR(255),   FOREIGN KEY(msg_id) REFERENCES inbox_v1(id) ON DELETE CASCADE);"
    "CREATE INDEX IF NOT EXISTS idx_inbox_group_recip_v1__callsign ON  inbox_group_recip_v1(callsign);";
// clang-format on

Inbox::Inbox(QString const &path) : path_(path) {}

Inbox::~Inbox() { close(); }

bool Inbox::open()
{
    if (!db_) {
        db_ = sqlitestore::openConnection(path_, &openError_);
        if (!db_)
            return false;
        openError_.clear();
    }
    // Runs even when a connection was already held, since isDamaged() may have opened it without
    // creating the tables. IF NOT EXISTS leaves existing tables and their rows alone.
    return sqlitestore::execScript(db_, SCHEMA);
}

bool Inbox::isOpen() const { return db_ != nullptr; }

void Inbox::close()
{
    sqlitestore::closeConnection(db_);
    db_ = nullptr;
    openError_.clear();
}

QString Inbox::error() const { return db_ ? sqlitestore::errorMessage(db_) : openError_; }

int Inbox::count(QString const &type, Field field, QString const &pattern)
{
    if (!db_)
        return -1;
    Statement st(db_, "SELECT COUNT(*) FROM inbox_v1 WHERE json_extract(blob, '$.type') = ? AND "
                      "json_extract(blob, ?) LIKE ?;");
    if (!st.prepared())
        return -1;
    st.bind(1, type);
    st.bind(2, pathOf(field));
    st.bind(3, pattern);
    int const n = st.stepRow() ? st.columnInt(0) : 0;
    return st.finalizeOk() ? n : -1;
}

// Limit and offset count stored rows, before unreadable ones are dropped. With limit 10 and one
// such row the list has 9 entries, yet the next page starts at offset 10, not 9.
QList<Inbox::Entry> Inbox::values(QString const &type, Field field, QString const &pattern, int offset, int limit)
{
    if (!db_)
        return {};
    Statement st(db_, kListing);
    if (!st.prepared())
        return {};
    bindListing(st, type, field, pattern, offset, limit);
    QList<Entry> out;
    while (st.stepRow()) {
        if (auto m = columnMessage(st, 1))
            out.append({st.columnInt(0), *m});
    }
    // A list cut short by an error is dropped, so callers do not take part of a page for all of
    // it.
    if (!st.finalizeOk())
        return {};
    return out;
}

QList<Inbox::ParamsEntry> Inbox::paramsOf(QString const &type, Field field, QString const &pattern, int offset,
                                          int limit)
{
    if (!db_)
        return {};
    Statement st(db_, kListing);
    if (!st.prepared())
        return {};
    bindListing(st, type, field, pattern, offset, limit);
    QList<ParamsEntry> out;
    while (st.stepRow()) {
        // The rows values() keeps: a blob that reads as a JSON object; params that are no object
        // are none, as in Message::fromJson.
        QJsonParseError error{};
        QJsonDocument const doc = QJsonDocument::fromJson(st.columnBytes(1), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            continue;
        out.append({st.columnInt(0), doc.object().value(QStringLiteral("params")).toObject()});
    }
    if (!st.finalizeOk())
        return {};
    return out;
}

Message Inbox::value(int id)
{
    if (!db_)
        return {};
    Statement st(db_, "SELECT blob FROM inbox_v1 WHERE id = ? LIMIT 1;");
    if (!st.prepared())
        return {};
    st.bind(1, qint64(id));
    std::optional<Message> m;
    if (st.stepRow())
        m = columnMessage(st, 0);
    if (!st.finalizeOk() || !m)
        return {};
    return *m;
}

// Returns the new row's id or a negative number: -2 when the statement cannot be prepared, -1 for
// other failures. The schema's indexes evaluate json_extract on each insert, so SQLite refuses
// text that is not JSON.
int Inbox::append(Message const &message)
{
    if (!db_)
        return -1;
    Statement st(db_, "INSERT INTO inbox_v1 (blob) VALUES (?);");
    if (!st.prepared())
        return -2;
    st.bind(1, QString::fromUtf8(message.toJson()));
    st.step();
    if (!st.finalizeOk())
        return -1;
    return int(sqlitestore::lastInsertRowId(db_));
}

bool Inbox::set(int id, Message const &message)
{
    if (!db_)
        return false;
    // The blob is replaced whole, so the caller passes the full message, not just the changed
    // members. An id with no row changes nothing and still counts as success.
    Statement st(db_, "UPDATE inbox_v1 SET blob = ? WHERE id = ?;");
    if (!st.prepared())
        return false;
    st.bind(1, QString::fromUtf8(message.toJson()));
    st.bind(2, qint64(id));
    st.step();
    return st.finalizeOk();
}

bool Inbox::del(int id)
{
    if (!db_)
        return false;
    // AUTOINCREMENT keeps SQLite from giving a deleted id to a later message, so an old delivery
    // row cannot hide a new message.
    Statement st(db_, "DELETE FROM inbox_v1 WHERE id = ?;");
    if (!st.prepared())
        return false;
    st.bind(1, qint64(id));
    st.step();
    return st.finalizeOk();
}

QList<Inbox::Entry> Inbox::fetchForCall(QString const &call)
{
    if (!db_)
        return {};
    // Held messages are found by addressee, received ones by sender. Each listing gives at most
    // the 1000 lowest ids.
    QList<Entry> all = values(QStringLiteral("STORE"), Field::To, call, 0, 1000);
    all += values(QStringLiteral("READ"), Field::From, call, 0, 1000);
    all += values(QStringLiteral("UNREAD"), Field::From, call, 0, 1000);
    // Newest first by the "UTC" text; a missing time reads as the empty text, so the order is a
    // strict weak one and equal times keep their joined order.
    QList<QPair<QString, Entry>> keyed;
    keyed.reserve(all.size());
    for (auto &e : all)
        keyed.append({e.second.params().value(QStringLiteral("UTC")).toString(), std::move(e)});
    // Among equal times STORE comes before READ and READ before UNREAD, and within each the lower
    // id first.
    std::stable_sort(keyed.begin(), keyed.end(), [](auto const &a, auto const &b) { return a.first > b.first; });
    QList<Entry> out;
    out.reserve(keyed.size());
    for (auto &k : keyed)
        out.append(std::move(k.second));
    return out;
}

int Inbox::countUnreadFrom(QString const &call) { return count(QStringLiteral("UNREAD"), Field::From, call); }

Inbox::Entry Inbox::firstUnreadFrom(QString const &call)
{
    auto const list = values(QStringLiteral("UNREAD"), Field::From, call, 0, 1);
    // Id 0 means none; stored ids start at 1.
    if (list.isEmpty())
        return {0, Message()};
    return list.first();
}

int Inbox::countUnreadForCallsign(QString const &callsign)
{
    if (!db_)
        return 0;
    // The callsign serves as a LIKE pattern: ASCII case is ignored, and % or _ in it act as
    // wildcards. Messages with blank text are not counted, so the result can be lower than count()
    // for the same station.
    Statement st(db_, "SELECT inbox_v1.blob FROM inbox_v1 WHERE json_extract(blob, '$.type') = 'STORE' AND "
                      "json_extract(blob, '$.params.TO') LIKE ?;");
    if (!st.prepared())
        return 0;
    st.bind(1, callsign);
    return countWithText(st).value_or(0);
}

int Inbox::getLookaheadMessageIdForCallsign(QString const &callsign, int id)
{
    if (!db_)
        return -1;
    // Leaves out only the given id, so the message found may have a lower one. The limit of ten
    // applies before the text test.
    Statement st(db_, "SELECT inbox_v1.id, inbox_v1.blob FROM inbox_v1 WHERE inbox_v1.id != ? AND "
                      "json_extract(blob, '$.type') = 'STORE' AND json_extract(blob, '$.params.TO') LIKE ? "
                      "ORDER BY inbox_v1.id ASC LIMIT ? OFFSET ?;");
    if (!st.prepared())
        return -1;
    st.bind(1, qint64(id));
    st.bind(2, callsign);
    st.bind(3, qint64(10));
    st.bind(4, qint64(0));
    return firstWithText(st);
}

QMap<QString, int> Inbox::getGroupMessageCounts()
{
    if (!db_)
        return {};
    // Groups by the exact TO text and counts messages without text too. A group with nothing from
    // the last two days is absent from the map, not present with 0.
    Statement st(db_, "SELECT count(id) as msg_count, json_extract(blob, '$.params.TO') as group_name FROM inbox_v1 "
                      "WHERE json_extract(blob, '$.type') = 'STORE' AND group_name LIKE '@%' AND "
                      "json_extract(blob, '$.params.UTC') > ? GROUP BY group_name");
    if (!st.prepared())
        return {};
    st.bind(1, recentCutoff());
    QMap<QString, int> out;
    while (st.stepRow())
        out.insert(st.columnText(1), st.columnInt(0));
    st.finalize(); // an error here keeps the rows read so far
    return out;
}

bool Inbox::markGroupMsgDeliveredForCallsign(int id, QString const &callsign)
{
    if (!db_)
        return false;
    {
        // The table has no unique constraint, so this lookup is what keeps a repeated delivery
        // from adding a second row; one already recorded counts as success.
        Statement st(db_, "SELECT count(id) as msg_count FROM inbox_group_recip_v1 WHERE msg_id = ? AND callsign = ? "
                          "LIMIT 1;");
        if (!st.prepared())
            return false;
        st.bind(1, qint64(id));
        st.bind(2, callsign);
        int const n = st.stepRow() ? st.columnInt(0) : 0;
        st.finalize();
        if (n > 0)
            return true;
    }
    Statement ins(db_, "INSERT INTO inbox_group_recip_v1 (msg_id, callsign) VALUES (?,?);");
    if (!ins.prepared())
        return false;
    ins.bind(1, qint64(id));
    ins.bind(2, callsign);
    ins.step();
    return ins.finalizeOk();
}

int Inbox::getNextGroupMessageIdForCallsign(QString const &group, QString const &callsign)
{
    if (!db_)
        return -1;
    // The callsign test belongs in the ON part: a message with no matching delivery then stays in
    // the join with a NULL id, and IS NULL picks exactly those. In WHERE it would remove them. If
    // message 7 went to station A only, A's query skips it and B's can still return it.
    Statement st(db_, "SELECT inbox_v1.id, inbox_v1.blob FROM inbox_v1 LEFT JOIN inbox_group_recip_v1 ON "
                      "(inbox_group_recip_v1.msg_id=inbox_v1.id AND inbox_group_recip_v1.callsign = ?) WHERE "
                      "json_extract(blob, '$.type') = 'STORE' AND json_extract(blob, '$.params.TO') LIKE ? AND "
                      "json_extract(blob, '$.params.UTC') > ? AND inbox_group_recip_v1.id IS NULL ORDER BY "
                      "inbox_v1.id ASC LIMIT ? OFFSET ?;");
    if (!st.prepared())
        return -1;
    st.bind(1, callsign);
    st.bind(2, group);
    st.bind(3, recentCutoff());
    st.bind(4, qint64(10));
    st.bind(5, qint64(0));
    return firstWithText(st);
}

int Inbox::getLookaheadGroupMessageIdForCallsign(QString const &group, QString const &callsign, int id)
{
    if (!db_)
        return -1;
    // The ON part comes first in the text, so the callsign is parameter 1 and the excluded id
    // parameter 2; moving a clause means renumbering the binds.
    Statement st(db_, "SELECT inbox_v1.id, inbox_v1.blob FROM inbox_v1 LEFT JOIN inbox_group_recip_v1 ON "
                      "(inbox_group_recip_v1.msg_id=inbox_v1.id AND inbox_group_recip_v1.callsign = ?) WHERE "
                      "inbox_v1.id != ? AND json_extract(blob, '$.type') = 'STORE' AND "
                      "json_extract(blob, '$.params.TO') LIKE ? AND json_extract(blob, '$.params.UTC') > ? AND "
                      "inbox_group_recip_v1.id IS NULL ORDER BY inbox_v1.id ASC LIMIT ? OFFSET ?;");
    if (!st.prepared())
        return -1;
    st.bind(1, callsign);
    st.bind(2, qint64(id));
    st.bind(3, group);
    st.bind(4, recentCutoff());
    st.bind(5, qint64(10));
    st.bind(6, qint64(0));
    return firstWithText(st);
}

int Inbox::countGroupUnreadForCallsign(QString const &group, QString const &callsign)
{
    if (!db_)
        return -1;
    // No LIMIT here, so the count can exceed the ten rows that the searches look at.
    Statement st(db_, "SELECT inbox_v1.blob FROM inbox_v1 LEFT JOIN inbox_group_recip_v1 ON "
                      "(inbox_group_recip_v1.msg_id=inbox_v1.id AND inbox_group_recip_v1.callsign = ?) WHERE "
                      "json_extract(blob, '$.type') = 'STORE' AND json_extract(blob, '$.params.TO') LIKE ? AND "
                      "json_extract(blob, '$.params.UTC') > ? AND inbox_group_recip_v1.id IS NULL;");
    if (!st.prepared())
        return 0;
    st.bind(1, callsign);
    st.bind(2, group);
    st.bind(3, recentCutoff());
    return countWithText(st).value_or(0);
}

bool Inbox::isDamaged(QString *why)
{
    if (!db_) {
        db_ = sqlitestore::openConnection(path_, &openError_);
        if (!db_)
            return false;
        openError_.clear();
    }
    auto damaged = [why](QString const &words) {
        if (why)
            *why = words;
        return true;
    };
    // quick_check gives the single row "ok" for a sound file, otherwise rows describing the
    // problems.
    Statement st(db_, "PRAGMA quick_check;");
    // Preparing can already fail, as when the file is not a database. Only an error that means
    // damage counts, and && leaves why untouched otherwise.
    if (!st.prepared())
        return sqlitestore::lastErrorIsDamage(db_) && damaged(sqlitestore::errorMessage(db_));
    QStringList problems;
    while (st.stepRow()) {
        QString const line = st.columnText(0);
        if (line != QLatin1String("ok"))
            problems << line;
    }
    // A check that breaks off is judged by its error alone, so a lock is not reported as damage;
    // rows already read are ignored.
    if (!st.finalizeOk())
        return sqlitestore::lastErrorIsDamage(db_) && damaged(sqlitestore::errorMessage(db_));
    return !problems.isEmpty() && damaged(problems.first());
}
