// The heartbeat-seen store against real SQLite files, read back with the sqlite3 program.
#include "HBBlockingDB.h"
#include "store_fixture.h"

#include <QTimeZone>

#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

using namespace qvtest;

// Runs the heartbeat store on a file in the fixture's folder and checks its rows through a
// separate program, so a wrong write cannot be hidden by an equally wrong read. The tests go from
// plain use to time zones, failed opens, and files that are read-only or locked. Several of them
// use a second store object on the same file, so what they see must have reached the disk.
class HBStore : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        path = dir.filePath(QStringLiteral("hb_blocking.db3"));
    }
};

TEST_F(HBStore, UpsertReadDelete)
{
    HBBlockingDB db(path);
    ASSERT_TRUE(db.open()) << db.error().toStdString();
    // SQLite keeps the statement's wording, double spaces included, so even a harmless rewording
    // of the schema fails here.
    EXPECT_EQ(query("SELECT sql FROM sqlite_master;"),
              QStringLiteral("CREATE TABLE hb_seen_v1 (  callsign VARCHAR(255) PRIMARY KEY,   last_seen TEXT)"));

    QDateTime const first(QDate(2024, 5, 1), QTime(10, 0, 0), Qt::UTC);
    QDateTime const second(QDate(2024, 5, 1), QTime(10, 7, 30, 999), Qt::UTC);
    EXPECT_TRUE(db.upsertTimestamp("K1ABC", first));
    // The second write for a callsign replaces its row: the query below finds 10:07:30 and no
    // 10:00:00 for K1ABC.
    EXPECT_TRUE(db.upsertTimestamp("K1ABC", second));
    EXPECT_TRUE(db.upsertTimestamp("k1abc", first)); // another row: callsigns compare exactly
    EXPECT_EQ(query("SELECT callsign, last_seen FROM hb_seen_v1 ORDER BY callsign;"),
              QStringLiteral("K1ABC|2024-05-01 10:07:30\nk1abc|2024-05-01 10:00:00"));
    QDateTime const back = db.getTimestamp("K1ABC");
    // The fraction is cut, not rounded: 10:07:30.999 comes back as 10:07:30.
    EXPECT_EQ(back, QDateTime(QDate(2024, 5, 1), QTime(10, 7, 30), Qt::UTC)); // no milliseconds
    EXPECT_EQ(back.timeSpec(), Qt::UTC);

    // A time in another zone is stored as its UTC equivalent.
    QDateTime const india(QDate(2024, 5, 2), QTime(3, 30, 15, 250), QTimeZone(5 * 3600 + 1800));
    // 03:30:15.250 on 2 May at +05:30 is 22:00:15 on 1 May in UTC, so the date changes as well.
    EXPECT_TRUE(db.upsertTimestamp("VU2XYZ", india));
    EXPECT_EQ(query("SELECT last_seen FROM hb_seen_v1 WHERE callsign = 'VU2XYZ';"),
              QStringLiteral("2024-05-01 22:00:15"));
    EXPECT_EQ(db.getTimestamp("VU2XYZ").toMSecsSinceEpoch(), india.toMSecsSinceEpoch() - 250);

    struct Case
    {
        const char *callsign;
        bool valid;
    };
    // K1AB is a mere prefix, and K1_BC would match K1ABC if the lookup used LIKE, where an
    // underscore stands for any character.
    for (auto const &c : {Case{"NEVER", false}, Case{"K1AB", false}, Case{"K1_BC", false}, Case{"k1abc", true}})
        EXPECT_EQ(db.getTimestamp(c.callsign).isValid(), c.valid) << c.callsign;

    EXPECT_TRUE(db.deleteTimestamp("K1ABC"));
    EXPECT_FALSE(db.getTimestamp("K1ABC").isValid());
    EXPECT_TRUE(db.deleteTimestamp("K1ABC")); // no row: still true
    EXPECT_TRUE(db.deleteTimestamp("'); DROP TABLE hb_seen_v1;--"));
    // A null time is refused and must leave no row, which the next query confirms.
    EXPECT_FALSE(db.upsertTimestamp("W9XYZ", QDateTime()));
    EXPECT_EQ(query("SELECT callsign FROM hb_seen_v1 ORDER BY callsign;"), QStringLiteral("VU2XYZ\nk1abc"));

    // Hostile and non-ASCII callsigns are plain values.
    for (QString const &cs :
         {QStringLiteral("'); DROP TABLE hb_seen_v1;--"), QStringLiteral("ÄÖ/中文"), QStringLiteral("100%_")}) {
        EXPECT_TRUE(db.upsertTimestamp(cs, first));
        EXPECT_EQ(db.getTimestamp(cs), first);
    }
    // VU2XYZ and k1abc are left from above, and the three callsigns of the loop make five.
    EXPECT_EQ(query("SELECT count(*) FROM hb_seen_v1;"), QStringLiteral("5"));
}

TEST_F(HBStore, StoredDigitsAreUtcWhateverTheLocalZone)
{
    // 02:30 does not exist in Berlin on that day; the stored digits are UTC and read back as such.
    ASSERT_EQ(sqlite3Run(path, "CREATE TABLE hb_seen_v1 (  callsign VARCHAR(255) PRIMARY KEY,   last_seen TEXT);"
                               "INSERT INTO hb_seen_v1 VALUES ('DL1ABC', '2024-03-31 02:30:00'),"
                               "('BAD1', '2024-13-01 00:00:00'), ('BAD2', 'yesterday'), ('BAD3', '');")
                  .exitCode,
              0);
    QByteArray const oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // The C library takes up a changed TZ for certain only after tzset, hence the call here and
    // again after the old value is put back.
    tzset();
    HBBlockingDB db(path);
    ASSERT_TRUE(db.open());
    QDateTime const t = db.getTimestamp("DL1ABC");
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
    EXPECT_EQ(t, QDateTime(QDate(2024, 3, 31), QTime(2, 30, 0), Qt::UTC));
    // An impossible month, a word and an empty text all give an invalid time, just as a missing
    // row does.
    for (auto const *cs : {"BAD1", "BAD2", "BAD3"})
        EXPECT_FALSE(db.getTimestamp(cs).isValid()) << cs;
}

TEST_F(HBStore, FailedOpensLeaveItClosedWithAReason)
{
    QString const garbage = dir.filePath("garbage.db3");
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // These bytes lack SQLite's file header. SQLite reads the header only when it first needs
        // the file, so the error comes with the first statement, not with the bare opening of the
        // file.
        f.write(QByteArray(8192, '\x5a'));
    }
    QByteArray const digest = fileDigest(garbage);
    struct Case
    {
        const char *name;
        QString file;
        const char *errorPart;
    };
    Case const cases[] = {
        {"missing folder", dir.filePath("missing/hb.db3"), "unable to open"},
        {"garbage bytes", garbage, "not a database"},
    };
    for (auto const &c : cases) {
        HBBlockingDB db(c.file);
        EXPECT_FALSE(db.open()) << c.name;
        EXPECT_FALSE(db.isOpen()) << c.name;
        EXPECT_TRUE(db.error().contains(c.errorPart)) << c.name << ": " << db.error().toStdString();
        EXPECT_FALSE(db.upsertTimestamp("K1ABC", QDateTime::currentDateTimeUtc())) << c.name;
        EXPECT_FALSE(db.getTimestamp("K1ABC").isValid()) << c.name;
        EXPECT_FALSE(db.deleteTimestamp("K1ABC")) << c.name;
    }
    // Neither the failed open nor the refused calls after it may have touched the foreign file.
    EXPECT_EQ(fileDigest(garbage), digest);
    // A store that was never opened has no error text yet, but still refuses to write.
    HBBlockingDB never(path);
    EXPECT_TRUE(never.error().isEmpty());
    EXPECT_FALSE(never.upsertTimestamp("K1ABC", QDateTime::currentDateTimeUtc()));
}

TEST_F(HBStore, ReadOnlyAndLockedFiles)
{
    QDateTime const t(QDate(2024, 5, 1), QTime(10, 0, 0), Qt::UTC);
    {
        HBBlockingDB db(path);
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(db.upsertTimestamp("K1ABC", t));
    }
    QString const before = query("SELECT * FROM hb_seen_v1;");
    // A temporary folder is normally open to its owner alone; others need to enter it for the
    // unprivileged part below.
    ASSERT_EQ(chmod(dir.path().toLocal8Bit().constData(), 0755), 0);
    ASSERT_EQ(chmod(path.toLocal8Bit().constData(), 0444), 0);
    // Root ignores file modes, so the checks run with permissions enforced; a false result means
    // that was not possible and leads to the skip.
    bool const ran = withPermissionsEnforced([&] {
        HBBlockingDB db(path);
        // Opening must work without write access, so that stored times can still be read.
        ASSERT_TRUE(db.open()) << db.error().toStdString();
        EXPECT_EQ(db.getTimestamp("K1ABC"), t);
        EXPECT_FALSE(db.upsertTimestamp("K1ABC", t.addSecs(60)));
        EXPECT_TRUE(db.error().contains("readonly")) << db.error().toStdString();
        EXPECT_FALSE(db.deleteTimestamp("K1ABC"));
    });
    // Restored before the skip, and because the last part of the test writes to the file again.
    chmod(path.toLocal8Bit().constData(), 0644);
    if (!ran)
        GTEST_SKIP() << "cannot switch to an unprivileged user";
    EXPECT_EQ(query("SELECT * FROM hb_seen_v1;"), before);

    {
        OutsideLock lock(path);
        ASSERT_TRUE(lock.locked());
        HBBlockingDB db(path);
        EXPECT_FALSE(db.open());
        EXPECT_TRUE(db.error().contains("locked")) << db.error().toStdString();
        // The lock must go first, or the outside query would meet it as well.
        lock.release();
        EXPECT_EQ(query("SELECT * FROM hb_seen_v1;"), before);
        // The same object is opened again: a failed open must not make it unusable.
        ASSERT_TRUE(db.open());
        EXPECT_TRUE(db.upsertTimestamp("K1ABC", t.addSecs(60)));
    }
    // One line of output shows that the row was replaced, 10:00:00 plus 60 seconds, and none
    // added.
    EXPECT_EQ(query("SELECT last_seen FROM hb_seen_v1;"), QStringLiteral("2024-05-01 10:01:00"));
}
