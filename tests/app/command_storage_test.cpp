// The main window's inbox glue on a real inbox file in the window's data folder, read back with
// the sqlite3 program: the stored form of a command, counts and signals only for stored
// messages, failures on a read-only or locked file, and the look-ups of command handling.
#include "command_station.h"
#include "log_capture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>
#include <sys/stat.h>

using cmdtest::command;
using cmdtest::CommandStation;

namespace {
// Opens the path from the filesystem root to the inbox for an unprivileged user.
void openPathForOthers(QString const &root, QString const &file)
{
    QString dir = QFileInfo(file).absolutePath();
    // Climbs one folder at a time: for root /tmp/r and a file in /tmp/r/a/b it opens b, a and r,
    // then stops at /tmp. Folders above root keep their modes.
    while (dir.startsWith(root) && dir.size() >= root.size()) {
        // Others need search permission on each folder; without it the file cannot be opened,
        // whatever its own mode is.
        chmod(QFile::encodeName(dir).constData(), 0755);
        dir = QFileInfo(dir).absolutePath();
    }
    chmod(QFile::encodeName(root).constData(), 0755);
}
} // namespace

TEST(CommandStorage, StoredFormReadBackWithSqlite3)
{
    CommandStation s;
    // The spy is connected before the first store, otherwise that store's signal would be missed.
    QSignalSpy added{s.window, &UI_Constructor::messageAdded};

    // Every field filled, with texts SQL and JSON must carry unchanged; a dial above 2.147 GHz.
    auto full = command("W2XYZ", "K1ABC", " MSG ", "IT'S 100% \"OK\" _X_ '); DROP TABLE inbox_v1;-- \u00c4\u00df");
    full.grid = "FN31";
    full.extra = "EX\"TRA";
    full.relayPath = "W2XYZ>N3AA";
    // The dial still fits a signed 32-bit integer (at most 2147483647), but dial plus offset is
    // 2148500000 and does not, so the stored FREQ shows whether the sum is formed in a wider type.
    full.dial = 2147000000;
    full.offset = 1500000;
    // A fixed time lets the stored text be compared literally, and the one-digit values show the
    // zero padding.
    full.utcTimestamp = QDateTime{QDate{2024, 5, 1}, QTime{9, 5, 7}, Qt::UTC};
    int const a = s.window->addCommandToMyInbox(full);
    // Empty grid, extra and text leave their keys out.
    int const b = s.window->addCommandToStorage("STORE", command("N3AA", "W2XYZ", " MSG TO:"));
    // The ids select the rows read below, so the test stops here if a store failed.
    ASSERT_GT(a, 0);
    ASSERT_EQ(b, a + 1);
    // Asserted before the signals are indexed, since at() needs an existing entry.
    ASSERT_EQ(added.count(), 2);
    EXPECT_EQ(added.at(0).at(0).toInt(), a);
    EXPECT_EQ(added.at(1).at(0).toInt(), b);
    // The counts are keyed by sender. The first message came from W2XYZ; the second is only
    // addressed to it and came from N3AA, which therefore has no entry.
    EXPECT_EQ(s.window->m_inboxCounts.value("W2XYZ"), 1) << "only a message for this station is counted";
    EXPECT_FALSE(s.window->m_inboxCounts.contains("N3AA"));

    QString const json = s.sql(QByteArray("SELECT blob FROM inbox_v1 WHERE id = ") + QByteArray::number(a) + ";");
    // Text that is not valid JSON gives an empty object, so the comparisons below would then fail.
    QJsonObject const o = QJsonDocument::fromJson(json.toUtf8()).object();
    EXPECT_EQ(o.value("type").toString(), "UNREAD");
    EXPECT_EQ(o.value("value").toString(), "");
    QJsonObject const p = o.value("params").toObject();
    EXPECT_EQ(p.value("UTC").toString(), "2024-05-01 09:05:07");
    EXPECT_EQ(p.value("TEXT").toString(), full.text);
    EXPECT_EQ(p.value("EXTRA").toString(), full.extra);
    EXPECT_EQ(p.value("GRID").toString(), "FN31");
    EXPECT_EQ(p.value("PATH").toString(), "W2XYZ>N3AA");
    EXPECT_EQ(p.value("CMD").toString(), " MSG ");
    // Read as 64 bits, because the value does not fit an int.
    EXPECT_EQ(p.value("FREQ").toInteger(), 2148500000LL);
    EXPECT_EQ(p.value("DIAL").toInteger(), 2147000000LL);
    EXPECT_EQ(p.value("OFFSET").toInteger(), 1500000);
    EXPECT_EQ(p.value("SNR").toInt(), -5);
    EXPECT_EQ(p.value("SUBMODE").toInt(), Varicode::Normal);
    EXPECT_NEAR(p.value("TDRIFT").toDouble(), 0.25, 1e-6);
    EXPECT_FALSE(p.value("_ID").toString().isEmpty());

    // json_extract gives SQL NULL for a key that is absent, so each omitted field reads back as 1.
    QString const bare = s.sql(QByteArray("SELECT json_extract(blob,'$.params.GRID') IS NULL, "
                                          "json_extract(blob,'$.params.EXTRA') IS NULL, "
                                          "json_extract(blob,'$.params.TEXT') IS NULL, "
                                          "json_extract(blob,'$.params.FREQ') FROM inbox_v1 WHERE id = ") +
                               QByteArray::number(b) + ";");
    // The last column is dial plus offset: 14078000 + 1200 = 14079200.
    EXPECT_EQ(bare, "1|1|1|14079200");
    // The table still exists although the stored text contains a DROP TABLE statement.
    EXPECT_EQ(s.sql("SELECT name FROM sqlite_master WHERE name = 'inbox_v1';"), "inbox_v1");
}

TEST(CommandStorage, FailedStoreIsNeverReportedAsStored)
{
    CommandStation s;
    // Creates the file and takes id 1, which the look-up on the read-only file and the final id 2
    // rely on.
    ASSERT_GT(s.hold("STORE", "W2XYZ", "N3AA", "EARLIER"), 0);
    QString const before = s.rows();
    QSignalSpy added{s.window, &UI_Constructor::messageAdded};

    // An outside program holds the file: the write fails after the busy wait.
    {
        qvtest::OutsideLock lock{s.inboxPath()};
        // Without the lock the write would succeed and the checks below would say nothing about a
        // busy file.
        ASSERT_TRUE(lock.locked());
        qvtest::LogCapture log;
        EXPECT_LE(s.window->addCommandToMyInbox(command("W2XYZ", "K1ABC", " MSG ", "LOST")), 0);
        EXPECT_EQ(log.count("could not be stored", "mainwindow.zel", QtWarningMsg), 1);
        EXPECT_EQ(log.count("locked", "mainwindow.zel", QtWarningMsg), 1) << "the store's own reason";
    }
    EXPECT_EQ(added.count(), 0);
    EXPECT_FALSE(s.window->m_inboxCounts.contains("W2XYZ"));
    // Read only after the block has released the lock.
    EXPECT_EQ(s.rows(), before);

    // A read-only file: opened for reading, every write refused.
    QString const file = s.inboxPath();
    openPathForOthers(s.fixture.root(), file);
    chmod(QFile::encodeName(file).constData(), 0444);
    // The digest covers the file's bytes, so it also catches a change that the columns read by
    // rows() would not show.
    QByteArray const digest = qvtest::fileDigest(file);
    int stored = 0, marked = 0;
    // A privileged user is not bound by the file mode, so the refused writes are tried with
    // permissions enforced. A false result means that this could not be arranged.
    bool const ran = qvtest::withPermissionsEnforced([&] {
        stored = s.window->addCommandToMyInbox(command("W2XYZ", "K1ABC", " MSG ", "LOST"));
        marked = s.window->markMsgDelivered(1, Message("STORE", ""));
        // Reads still work.
        EXPECT_EQ(s.window->getNextMessageIdForCallsign("N3AA"), 1);
    });
    // Restored before the skip below, which leaves the test, and before the last store, which must
    // be able to write.
    chmod(QFile::encodeName(file).constData(), 0644);
    // The initial zeros would satisfy the checks that follow, so without this skip a run that
    // never tried the writes would pass.
    if (!ran)
        GTEST_SKIP() << "cannot switch to an unprivileged user";
    EXPECT_LE(stored, 0);
    EXPECT_FALSE(marked);
    EXPECT_EQ(added.count(), 0);
    EXPECT_FALSE(s.window->m_inboxCounts.contains("W2XYZ"));
    EXPECT_EQ(qvtest::fileDigest(file), digest);

    // Writable again: stored, counted and announced.
    int const id = s.window->addCommandToMyInbox(command("W2XYZ", "K1ABC", " MSG ", "KEPT"));
    // Id 2 directly after the earlier message shows that neither failed store left a row behind.
    EXPECT_EQ(id, 2);
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(s.window->m_inboxCounts.value("W2XYZ"), 1);
}

TEST(CommandStorage, LookUpsCountsAndMarks)
{
    CommandStation s;
    auto *w = s.window;
    // Held for the base callsign, for a portable form, and without text.
    int const forBase = s.hold("STORE", "N3AA", "W2XYZ", "FOR THE BASE");
    int const forPortable = s.hold("STORE", "N3AA", "W2XYZ/P", "FOR PORTABLE");
    int const second = s.hold("STORE", "N3AA", "W2XYZ", "SECOND");
    int const onlyPortable = s.hold("STORE", "N3AA", "VE7QQ/P", "ONLY PORTABLE");
    // Even turns store no text at all and odd turns store only blanks; both kinds must count as
    // text-less in the look-ups below.
    for (int i = 0; i < 10; ++i)
        s.hold("STORE", "N3AA", "VE3ZZ", i % 2 ? "   " : "");
    ASSERT_GT(s.hold("STORE", "N3AA", "VE3ZZ", "ELEVENTH"), 0);
    int const group = s.hold("STORE", "N3AA", "@GROUP", "FOR THE GROUP");
    s.hold("UNREAD", "W2XYZ", "K1ABC", "RECEIVED");

    // The got values are computed while the array is built, before any message is marked below, so
    // all cases see the same inbox.
    struct Case
    {
        const char *what;
        int got, want;
    };
    Case const cases[] = {
        {"next for the base", w->getNextMessageIdForCallsign("W2XYZ"), forBase},
        {"lower case", w->getNextMessageIdForCallsign("w2xyz"), forBase},
        {"a suffixed look-up finds the base", w->getNextMessageIdForCallsign("W2XYZ/M"), forBase},
        {"the portable form itself", w->getNextMessageIdForCallsign("W2XYZ/P"), forPortable},
        {"the base never finds the portable form", w->getNextMessageIdForCallsign("VE7QQ"), -1},
        {"which its own form finds", w->getNextMessageIdForCallsign("VE7QQ/P"), onlyPortable},
        {"look-ahead past the first", w->getLookaheadMessageIdForCallsign("W2XYZ", forBase), second},
        {"look-ahead of a suffix retries the base", w->getLookaheadMessageIdForCallsign("W2XYZ/M", forBase), second},
        {"ten text-less rows hide the eleventh", w->getNextMessageIdForCallsign("VE3ZZ"), -1},
        {"nor the look-ahead", w->getLookaheadMessageIdForCallsign("VE3ZZ", 0), -1},
        {"not even through the base", w->getLookaheadMessageIdForCallsign("VE3ZZ/P", 0), -1},
        {"a wildcard matches nothing", w->getNextMessageIdForCallsign("%"), -1},
        {"nor with an underscore", w->getNextMessageIdForCallsign("W2XY_"), -1},
        {"held with text", w->countUnreadForCallsign("W2XYZ"), 2},
        {"wildcard count", w->countUnreadForCallsign("%"), 0},
        {"next group message", w->getNextGroupMessageIdForCallsign("@GROUP", "W2XYZ"), group},
        {"group count", w->countGroupUnreadForCallsign("@GROUP", "W2XYZ"), 1},
        {"history of a held addressee", w->hasMessageHistory("W2XYZ"), 1},
        {"history of an unknown station", w->hasMessageHistory("ZZ9ZZ"), 0},
        {"history by wildcard", w->hasMessageHistory("%"), 0},
    };
    for (auto const &c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;

    // Marks: the group message reaches W2XYZ once; a held message becomes "DELIVERED".
    EXPECT_TRUE(w->markGroupMsgDeliveredForCallsign(group, "W2XYZ"));
    // The same count was 1 in the table above; marking the message for W2XYZ takes it out of that
    // station's count and look-up.
    EXPECT_EQ(w->countGroupUnreadForCallsign("@GROUP", "W2XYZ"), 0);
    EXPECT_EQ(w->getNextGroupMessageIdForCallsign("@GROUP", "W2XYZ"), -1);
    // A second handle on the same file fetches the message that markMsgDelivered takes. It is
    // closed again before sqlite3 reads the row.
    Inbox inbox(s.inboxPath());
    ASSERT_TRUE(inbox.open());
    EXPECT_TRUE(w->markMsgDelivered(forBase, inbox.value(forBase)));
    inbox.close();
    EXPECT_EQ(s.sql(QByteArray("SELECT json_extract(blob,'$.type'), json_extract(blob,'$.params.TEXT') FROM "
                               "inbox_v1 WHERE id = ") +
                    QByteArray::number(forBase) + ";"),
              "DELIVERED|FOR THE BASE");
    // The delivered message is no longer offered, so the look-up moves on to the second one held
    // for the base callsign.
    EXPECT_EQ(w->getNextMessageIdForCallsign("W2XYZ"), second);
    // Only the group mark adds a recipient row; marking the directly held message changed its type
    // instead.
    EXPECT_EQ(s.sql("SELECT COUNT(*) FROM inbox_group_recip_v1;"), "1");
}

TEST(CommandStorage, RelayPathOfAMessageText)
{
    // The sender comes first, then the VIA callsign, then the one after *DE*, although the text
    // names the last two the other way round.
    EXPECT_EQ(UI_Constructor::parseRelayPathCallsigns("K1ABC", "HI *DE* W2XYZ VIA N3AA"),
              (QStringList{"K1ABC", "N3AA", "W2XYZ"}));
    // A lower-case "via" is ordinary text and not a marker, so only the sender remains.
    EXPECT_EQ(UI_Constructor::parseRelayPathCallsigns("K1ABC", "HI via N3AA"), QStringList{"K1ABC"});
}
