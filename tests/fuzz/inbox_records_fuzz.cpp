// The message store's stored records: each row of the inbox table holds a message as JSON text
// that anything with the file may have written. The rows are read back through every query of
// the store (listings, counts, look-ups per station and group, the group deliveries). Input:
// up to eight stored texts, separated by NUL bytes.
#include "Inbox.h"
#include "fuzz_support.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {
QString dbFile()
{
    // in memory-backed storage where there is one: the store syncs every write to disk
    static QTemporaryDir dir{QDir{"/dev/shm"}.exists() ? "/dev/shm/qv-fuzz-inbox-XXXXXX" : QString{}};
    return dir.filePath("inbox.db3");
}

// Stores the texts as the table's rows, written past the store as a damaged file would be.
void storeRows(QList<QByteArray> const &rows)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(dbFile().toUtf8().constData(), &db) == SQLITE_OK) {
        sqlite3_exec(db, "PRAGMA synchronous=OFF; DELETE FROM inbox_v1; DELETE FROM inbox_group_recip_v1;", nullptr,
                     nullptr, nullptr);
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "INSERT INTO inbox_v1 (blob) VALUES (?);", -1, &st, nullptr) == SQLITE_OK) {
            for (auto const &row : rows) {
                sqlite3_bind_text(st, 1, row.constData(), int(row.size()), SQLITE_TRANSIENT);
                sqlite3_step(st);
                sqlite3_reset(st);
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static auto *app = new QCoreApplication{*argc, *argv};
    Q_UNUSED(app);
    QLoggingCategory::setFilterRules("*.warning=false");
    Inbox made{dbFile()};
    made.open(); // the schema
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const *data, std::size_t size)
{
    if (size > 1 << 14)
        return 0;
    auto rows = qvfuzz::bytes(data, size).split('\0');
    if (rows.size() > 8)
        rows.resize(8);
    storeRows(rows);
    Inbox inbox{dbFile()};
    if (!inbox.open())
        return 0;
    using F = Inbox::Field;
    for (auto const *type : {"STORE", "UNREAD", "READ", "DELIVERED"})
        for (auto field : {F::To, F::From, F::Whole})
            inbox.count(type, field, "%");
    int id = 0;
    for (auto const &entry : inbox.values("STORE", F::Whole, "%", 0, 16)) {
        id = entry.first;
        inbox.value(entry.first);
        entry.second.params();
    }
    for (auto const &entry : inbox.values("UNREAD", F::From, "%K%", 0, 16))
        inbox.value(entry.first);
    for (auto const *call : {"K1ABC", "W9XY", "%"}) {
        inbox.fetchForCall(call);
        inbox.countUnreadFrom(call);
        inbox.firstUnreadFrom(call);
        inbox.countUnreadForCallsign(call);
        inbox.getLookaheadMessageIdForCallsign(call, id);
    }
    auto const groups = inbox.getGroupMessageCounts();
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        auto const next = inbox.getNextGroupMessageIdForCallsign(it.key(), "W9XY");
        inbox.getLookaheadGroupMessageIdForCallsign(it.key(), "W9XY", next);
        inbox.countGroupUnreadForCallsign(it.key(), "W9XY");
        if (next > 0)
            inbox.markGroupMsgDeliveredForCallsign(next, "W9XY");
    }
    return 0;
}

// Rows as the store writes them: messages of each storage type, to stations and to a group.
extern "C" void qv_fuzz_write_seeds(char const *folder)
{
    QVariantMap const base{{"FROM", "K1ABC"}, {"TO", "W9XY"}, {"UTC", "2026-12-25 12:00:00"}, {"TEXT", "HELLO"}};
    auto with = [&](QVariantMap extra) {
        auto p = base;
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            p.insert(it.key(), it.value());
        return p;
    };
    QList<QByteArray> const rows{
        Message{"UNREAD", "", with({{"OFFSET", 1500}, {"SNR", -7}})}.toJson(),
        Message{"STORE", "", with({{"TO", "@ZELNET"}, {"UTC", "2099-01-01 00:00:00"}})}.toJson(),
        Message{"STORE", "", with({{"TO", "K1ABC"}, {"FROM", "W9XY"}})}.toJson(),
        Message{"READ", "", with({{"TEXT", "  "}})}.toJson(),
        Message{"DELIVERED", "", base}.toJson(),
    };
    qvfuzz::writeSeed(folder, "one", rows[0]);
    qvfuzz::writeSeed(folder, "group", rows[1] + '\0' + rows[2]);
    qvfuzz::writeSeed(folder, "all", rows.join('\0'));
}
