// The inbox store on damaged, read-only and locked files: a failure value and SQLite's text, no
// crash, the file's bytes and earlier rows unchanged, and writes working again once possible.
#include "store_fixture.h"

#include <QFile>
#include <QRandomGenerator>

#include <sys/stat.h>

using namespace qvtest;

namespace {
const QString kNow = QStringLiteral("2024-05-01 12:00:00");

// Fills an inbox with n held messages through the store.
void fill(QString const &path, int n)
{
    Inbox inbox(path);
    ASSERT_TRUE(inbox.open());
    for (int i = 0; i < n; ++i)
        ASSERT_GT(inbox.append(storedMessage("STORE", QString("K%1ABC").arg(i), "N0CALL", kNow,
                                             QString("MESSAGE NUMBER %1 ").repeated(4).arg(i))),
                  0);
}

// Every request of a store that cannot work on its file: failure values, never a crash.
void expectFailures(Inbox &inbox, char const *label)
{
    Message const m = storedMessage("STORE", "K1ABC", "N0CALL", kNow);
    EXPECT_LT(inbox.append(m), 0) << label; // -2 when even the statement cannot be prepared
    EXPECT_EQ(inbox.count("STORE", Inbox::Field::To, "%"), -1) << label;
    EXPECT_TRUE(inbox.fetchForCall("%").isEmpty()) << label;
    EXPECT_EQ(inbox.countUnreadForCallsign("K1ABC"), 0) << label;
    EXPECT_EQ(inbox.getLookaheadMessageIdForCallsign("K1ABC", 0), -1) << label;
    EXPECT_EQ(inbox.getNextGroupMessageIdForCallsign("@G", "K1ABC"), -1) << label;
    EXPECT_FALSE(inbox.set(1, m)) << label;
    EXPECT_FALSE(inbox.del(1)) << label;
    EXPECT_FALSE(inbox.markGroupMsgDeliveredForCallsign(1, "K1ABC")) << label;
    EXPECT_FALSE(inbox.error().isEmpty()) << label;
}
} // namespace

class InboxDamage : public StoreTest
{
};

TEST_F(InboxDamage, DamagedFilesFailCleanlyAndStayUnchanged)
{
    struct Case
    {
        const char *name;
        std::function<void(QString const &)> make;
        const char *errorPart;
    };
    Case const cases[] = {
        {"garbage bytes",
         [](QString const &p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             QByteArray junk(64 * 1024, '\0');
             QRandomGenerator gen(7);
             for (auto &b : junk)
                 b = char(gen.generate());
             f.write(junk);
         },
         "not a database"},
        {"inbox cut mid-page",
         [](QString const &p) {
             fill(p, 3000);
             QFile f(p);
             ASSERT_GT(f.size(), 100 * 1024);
             ASSERT_TRUE(f.resize(f.size() / 2 + 100));
         },
         "malformed"},
    };
    for (auto const &c : cases) {
        QString const file = dir.filePath(QString("%1.db3").arg(c.name).replace(' ', '_'));
        c.make(file);
        QByteArray const digest = fileDigest(file);
        {
            Inbox inbox(file);
            bool const opened = inbox.open();
            if (!opened) {
                EXPECT_TRUE(inbox.error().contains(c.errorPart)) << c.name << ": " << inbox.error().toStdString();
            }
            expectFailures(inbox, c.name);
            EXPECT_TRUE(inbox.error().contains(c.errorPart)) << c.name << ": " << inbox.error().toStdString();
        }
        {
            // What the window asks at start, before it uses the file.
            Inbox inbox(file);
            QString why;
            EXPECT_TRUE(inbox.isDamaged(&why)) << c.name;
            EXPECT_FALSE(why.isEmpty()) << c.name;
        }
        EXPECT_EQ(fileDigest(file), digest) << c.name;
    }
}

TEST_F(InboxDamage, SoundNewAndLockedFilesAreNotTakenForDamaged)
{
    fill(path, 50);
    QByteArray const digest = fileDigest(path);
    {
        Inbox sound(path);
        QString why;
        EXPECT_FALSE(sound.isDamaged(&why)) << why.toStdString();
        EXPECT_TRUE(why.isEmpty());
        EXPECT_TRUE(sound.open()); // the check leaves a store that works as before
        EXPECT_EQ(sound.count("STORE", Inbox::Field::To, "%"), 50);
    }
    EXPECT_EQ(fileDigest(path), digest);
    {
        Inbox fresh(dir.filePath("new.db3"));
        EXPECT_FALSE(fresh.isDamaged());
    }
    {
        // Another program holding the file is no damage: the file must not be moved aside.
        OutsideLock lock(path);
        ASSERT_TRUE(lock.locked());
        Inbox busy(path);
        EXPECT_FALSE(busy.isDamaged());
    }
    {
        Inbox missingFolder(dir.filePath("no/such/folder/inbox.db3"));
        EXPECT_FALSE(missingFolder.isDamaged());
    }
}

TEST_F(InboxDamage, RowsThatSqliteJsonRejectsFailTheRequestsThatMeetThem)
{
    // A foreign file without the indexes can hold a row that is not JSON at all; the schema cannot
    // index it, and every request that filters over it fails instead of stopping the program.
    CliResult const r = sqlite3Run(path, "CREATE TABLE inbox_v1 (  id INTEGER PRIMARY KEY AUTOINCREMENT,   blob TEXT);"
                                         "INSERT INTO inbox_v1 (blob) VALUES ('not json at all');");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QByteArray const digest = fileDigest(path);
    Inbox inbox(path);
    EXPECT_FALSE(inbox.open());
    EXPECT_TRUE(inbox.isOpen());
    EXPECT_TRUE(inbox.error().contains("malformed JSON")) << inbox.error().toStdString();
    EXPECT_EQ(inbox.count("STORE", Inbox::Field::To, "%"), -1);
    EXPECT_TRUE(inbox.fetchForCall("%").isEmpty());
    EXPECT_EQ(inbox.countGroupUnreadForCallsign("@G", "K1ABC"), 0);
    EXPECT_TRUE(inbox.getGroupMessageCounts().isEmpty());
    EXPECT_TRUE(inbox.value(1).type().isEmpty());
    inbox.close();
    EXPECT_EQ(fileDigest(path), digest);
}

TEST_F(InboxDamage, ReadOnlyFileAndFolder)
{
    fill(path, 5);
    QString const before = query("SELECT id, blob FROM inbox_v1 ORDER BY id;");
    QString const emptyDir = dir.filePath("ro-empty");
    QString const fullDir = dir.filePath("ro-full");
    ASSERT_TRUE(QDir().mkdir(emptyDir));
    ASSERT_TRUE(QDir().mkdir(fullDir));
    QString const inFull = fullDir + "/inbox.db3";
    ASSERT_TRUE(QFile::copy(path, inFull));
    ASSERT_EQ(chmod(dir.path().toLocal8Bit().constData(), 0755), 0);
    ASSERT_EQ(chmod(path.toLocal8Bit().constData(), 0444), 0);
    ASSERT_EQ(chmod(inFull.toLocal8Bit().constData(), 0644), 0);
    ASSERT_EQ(chmod(emptyDir.toLocal8Bit().constData(), 0555), 0);
    ASSERT_EQ(chmod(fullDir.toLocal8Bit().constData(), 0555), 0);
    QByteArray const digest = fileDigest(path);
    QByteArray const digestFull = fileDigest(inFull);

    bool const ran = withPermissionsEnforced([&] {
        // A read-only file: earlier rows are read, writes fail with SQLite's reason.
        Inbox ro(path);
        EXPECT_TRUE(ro.open()) << ro.error().toStdString();
        EXPECT_EQ(ro.count("STORE", Inbox::Field::To, "%"), 5);
        EXPECT_EQ(ro.append(storedMessage("STORE", "K1ABC", "N0CALL", kNow)), -1);
        EXPECT_TRUE(ro.error().contains("readonly")) << ro.error().toStdString();
        EXPECT_FALSE(ro.del(1));
        EXPECT_EQ(ro.fetchForCall("%").size(), 5);

        // A read-only folder without the file: nothing can be created.
        Inbox none(emptyDir + "/inbox.db3");
        EXPECT_FALSE(none.open());
        EXPECT_FALSE(none.isOpen());
        EXPECT_TRUE(none.error().contains("unable to open")) << none.error().toStdString();
        EXPECT_EQ(none.append(storedMessage("STORE", "K1ABC", "N0CALL", kNow)), -1);

        // A writable file in a read-only folder: reads work, a write cannot make its journal.
        Inbox full(inFull);
        full.open();
        EXPECT_EQ(full.count("STORE", Inbox::Field::To, "%"), 5);
        EXPECT_EQ(full.append(storedMessage("STORE", "K1ABC", "N0CALL", kNow)), -1);
        EXPECT_FALSE(full.error().isEmpty());
    });
    chmod(emptyDir.toLocal8Bit().constData(), 0755);
    chmod(fullDir.toLocal8Bit().constData(), 0755);
    chmod(path.toLocal8Bit().constData(), 0644);
    if (!ran)
        GTEST_SKIP() << "cannot switch to an unprivileged user";
    EXPECT_EQ(fileDigest(path), digest);
    EXPECT_EQ(fileDigest(inFull), digestFull);
    EXPECT_FALSE(QFile::exists(emptyDir + "/inbox.db3"));
    EXPECT_EQ(query("SELECT id, blob FROM inbox_v1 ORDER BY id;"), before);

    // Writable again: the same store code writes.
    Inbox rw(path);
    ASSERT_TRUE(rw.open());
    EXPECT_EQ(rw.append(storedMessage("STORE", "K1ABC", "N0CALL", kNow)), 6);
}

TEST_F(InboxDamage, OutsideLockFailsWritesUntilReleased)
{
    fill(path, 3);
    Inbox longLived(path);
    ASSERT_TRUE(longLived.open());
    QString const before = query("SELECT id, blob FROM inbox_v1 ORDER BY id;");
    {
        OutsideLock lock(path);
        ASSERT_TRUE(lock.locked());
        // A per-use store, as the main window's helpers build them.
        Inbox perUse(path);
        EXPECT_FALSE(perUse.open());
        EXPECT_TRUE(perUse.error().contains("locked")) << perUse.error().toStdString();
        // Without the schema read, the statement cannot be prepared.
        EXPECT_EQ(perUse.append(storedMessage("STORE", "K1ABC", "N0CALL", kNow)), -2);
        // The long-lived connection waits its busy time and then fails too.
        EXPECT_EQ(longLived.append(storedMessage("STORE", "K1ABC", "N0CALL", kNow)), -1);
        EXPECT_TRUE(longLived.error().contains("locked")) << longLived.error().toStdString();
        EXPECT_EQ(longLived.count("STORE", Inbox::Field::To, "%"), -1);
        lock.release();
        EXPECT_EQ(query("SELECT id, blob FROM inbox_v1 ORDER BY id;"), before);
        EXPECT_TRUE(perUse.open());
        EXPECT_EQ(perUse.append(storedMessage("STORE", "K1ABC", "N0CALL", kNow)), 4);
    }
    EXPECT_EQ(longLived.append(storedMessage("STORE", "K1ABC", "N0CALL", kNow)), 5);
    EXPECT_EQ(query("SELECT count(*) FROM inbox_v1;"), QStringLiteral("5"));
}

TEST_F(InboxDamage, InterleavedConnectionsLoseNoRow)
{
    ASSERT_TRUE(Inbox(path).open());
    // The outside program inserts 300 rows, one transaction each, waiting up to 30 s for locks.
    QByteArray script = ".timeout 30000\n";
    for (int i = 0; i < 300; ++i)
        script += "INSERT INTO inbox_v1 (blob) VALUES ('{\"type\":\"READ\",\"params\":{\"FROM\":\"OUT" +
                  QByteArray::number(i) + "\"}}');\n";
    QProcess outside;
    outside.start(sqlite3Program(), {QStringLiteral("-batch"), path});
    ASSERT_TRUE(outside.waitForStarted(30000));
    outside.write(script);
    outside.closeWriteChannel();

    Inbox panel(path); // the message panel's long-lived connection
    ASSERT_TRUE(panel.open());
    QList<int> mine;
    int failures = 0;
    for (int i = 0; i < 200; ++i) {
        Message const m = storedMessage("UNREAD", "N0CALL", QString("IN%1").arg(i), kNow);
        int id;
        if (i % 2) {
            id = panel.append(m);
        } else {
            Inbox perUse(path);
            id = perUse.open() ? perUse.append(m) : -1;
        }
        if (id > 0)
            mine << id;
        else
            ++failures; // only a lock held longer than the busy time may refuse a write
        panel.fetchForCall("IN%");
    }
    ASSERT_TRUE(outside.waitForFinished(120000));
    EXPECT_EQ(outside.exitCode(), 0) << outside.readAllStandardError().constData();
    EXPECT_GT(mine.size(), 0);
    EXPECT_EQ(QSet<int>(mine.begin(), mine.end()).size(), mine.size());
    EXPECT_EQ(query("SELECT count(*) FROM inbox_v1 WHERE json_extract(blob, '$.params.FROM') LIKE 'OUT%';"), "300");
    EXPECT_EQ(query("SELECT count(*) FROM inbox_v1 WHERE json_extract(blob, '$.params.FROM') LIKE 'IN%';"),
              QString::number(mine.size()));
    EXPECT_EQ(panel.count("UNREAD", Inbox::Field::From, "IN%"), mine.size());
    EXPECT_EQ(mine.size() + failures, 200);
}
