// The inbox store against real SQLite files, read back independently with the sqlite3 program.
#include "store_fixture.h"

using namespace qvtest;

namespace {
// Timestamps are stored as text in this year-first form, so comparing them as text also compares
// them by time. Rows that share this constant tie on time.
const QString kNow = QStringLiteral("2024-05-01 12:00:00");

// Reduces a list of entries to their ids as text and keeps the order, so one comparison checks
// both which rows came back and how they were sorted.
QStringList ids(QList<Inbox::Entry> const &list)
{
    QStringList out;
    for (auto const &e : list)
        out << QString::number(e.first);
    return out;
}
} // namespace

// The subclass is empty and gives the tests a suite name of their own. The tests follow one
// pattern: drive an Inbox on the fixture's path, then compare its answers with what query() reads
// from the same file, so a wrong write cannot hide behind a matching wrong read.
class InboxStore : public StoreTest
{
};

TEST_F(InboxStore, SchemaOnceAndIdsNeverReused)
{
    {
        // The inner block destroys this store before the schema is read, so the query sees what a
        // finished session left in the file.
        Inbox inbox(path);
        ASSERT_TRUE(inbox.open()) << inbox.error().toStdString();
        EXPECT_TRUE(inbox.isOpen());
        // SQLite's message for a successful result is "not an error". An empty error() therefore
        // is not the sign of success on an open store; open() and isOpen() are.
        EXPECT_EQ(inbox.error(), QStringLiteral("not an error"));
    }
    // SQLite itself adds sqlite_sequence once a table uses AUTOINCREMENT, so its presence in the
    // list is part of the id rule checked further down.
    QString const schema = query("SELECT type, name FROM sqlite_master ORDER BY name;");
    EXPECT_EQ(schema, QStringLiteral("index|idx_inbox_group_recip_v1__callsign\n"
                                     "index|idx_inbox_v1__params_from\n"
                                     "index|idx_inbox_v1__params_to\n"
                                     "index|idx_inbox_v1__type\n"
                                     "table|inbox_group_recip_v1\n"
                                     "table|inbox_v1\n"
                                     "table|sqlite_sequence"));

    Inbox inbox(path);
    ASSERT_TRUE(inbox.open());
    ASSERT_TRUE(inbox.open()); // again on the held connection: the schema only
    int const a = inbox.append(storedMessage("UNREAD", "N0CALL", "K1ABC", kNow));
    int const b = inbox.append(storedMessage("UNREAD", "N0CALL", "K1ABC", kNow));
    int const c = inbox.append(storedMessage("UNREAD", "N0CALL", "K1ABC", kNow));
    EXPECT_EQ((QList<int>{a, b, c}), (QList<int>{1, 2, 3}));
    // Row 3 is the highest id when it is deleted. A plain rowid table would hand out 3 again, the
    // largest present id plus one; AUTOINCREMENT remembers 3 in sqlite_sequence, so the next
    // append gives 4. Reusing an id would let an old reference point to a different message.
    EXPECT_TRUE(inbox.del(c));
    EXPECT_EQ(inbox.append(storedMessage("UNREAD", "N0CALL", "K1ABC", kNow)), 4);
    inbox.close();
    EXPECT_FALSE(inbox.isOpen());

    // A later open changes nothing in the file.
    QString const rows = query("SELECT id FROM inbox_v1 ORDER BY id;");
    // The counter stands at 4, the highest id handed out, although the table holds three rows.
    QString const seq = query("SELECT name, seq FROM sqlite_sequence;");
    EXPECT_EQ(rows, QStringLiteral("1\n2\n4"));
    EXPECT_EQ(seq, QStringLiteral("inbox_v1|4"));
    // The temporary store is destroyed at the end of this statement, so the queries that follow
    // compare the file after a complete open and close.
    ASSERT_TRUE(Inbox(path).open());
    EXPECT_EQ(query("SELECT type, name FROM sqlite_master ORDER BY name;"), schema);
    EXPECT_EQ(query("SELECT id FROM inbox_v1 ORDER BY id;"), rows);
    // Shows the layout that the SQL relies on: the type sits at the top of the JSON and the
    // addresses under "params". FROM is K1ABC because storedMessage() takes the addressee before
    // the sender.
    EXPECT_EQ(query("SELECT json_extract(blob, '$.type'), json_extract(blob, '$.params.FROM') FROM inbox_v1 "
                    "WHERE id = 4;"),
              QStringLiteral("UNREAD|K1ABC"));
}

// A store that was not opened and one whose open() failed must answer alike, with values a caller
// can test and without a crash. They differ in error(): empty for the first, filled for the
// second.
TEST_F(InboxStore, NotOpenResults)
{
    Inbox never(path); // built, never opened
    // SQLite creates a missing database file but not missing folders, so this open has to fail.
    Inbox failed(dir.filePath(QStringLiteral("missing/folder/inbox.db3")));
    EXPECT_FALSE(failed.open());
    EXPECT_FALSE(failed.isOpen());
    EXPECT_FALSE(failed.error().isEmpty());
    EXPECT_TRUE(never.error().isEmpty());
    for (Inbox *s : {&never, &failed}) {
        Message const m = storedMessage("STORE", "K1ABC", "N0CALL", kNow);
        EXPECT_EQ(s->append(m), -1);
        EXPECT_EQ(s->count("STORE", Inbox::Field::To, "%"), -1);
        EXPECT_TRUE(s->values("STORE", Inbox::Field::To, "%", 0, 10).isEmpty());
        EXPECT_TRUE(s->value(1).type().isEmpty());
        EXPECT_FALSE(s->set(1, m));
        EXPECT_FALSE(s->del(1));
        EXPECT_TRUE(s->fetchForCall("%").isEmpty());
        EXPECT_EQ(s->countUnreadFrom("K1ABC"), -1);
        // Ids start at 1, so 0 in the first half of the pair means that no message was found.
        EXPECT_EQ(s->firstUnreadFrom("K1ABC").first, 0);
        // This count answers 0 where the other counts answer -1, so its result does not tell a
        // closed store from one that holds nothing for the callsign.
        EXPECT_EQ(s->countUnreadForCallsign("K1ABC"), 0);
        EXPECT_EQ(s->getLookaheadMessageIdForCallsign("K1ABC", 0), -1);
        EXPECT_TRUE(s->getGroupMessageCounts().isEmpty());
        EXPECT_FALSE(s->markGroupMsgDeliveredForCallsign(1, "K1ABC"));
        EXPECT_EQ(s->getNextGroupMessageIdForCallsign("@GROUP", "K1ABC"), -1);
        EXPECT_EQ(s->getLookaheadGroupMessageIdForCallsign("@GROUP", "K1ABC", 0), -1);
        EXPECT_EQ(s->countGroupUnreadForCallsign("@GROUP", "K1ABC"), -1);
    }
    EXPECT_FALSE(QFile::exists(path)); // nothing was created by the unopened store
}

TEST_F(InboxStore, SetDelValueAndMissingIds)
{
    Inbox inbox(path);
    ASSERT_TRUE(inbox.open());
    int const id = inbox.append(storedMessage("STORE", "K1ABC", "N0CALL", kNow, "FIRST"));
    ASSERT_GT(id, 0);
    Message delivered = inbox.value(id);
    EXPECT_EQ(delivered.params().value("TEXT").toString(), QStringLiteral("FIRST"));
    delivered.setType("DELIVERED");
    EXPECT_TRUE(inbox.set(id, delivered));
    EXPECT_EQ(inbox.value(id).type(), QStringLiteral("DELIVERED"));
    EXPECT_EQ(inbox.value(id).id(), delivered.id()); // the stored message keeps its own "_ID"

    QString const before = query("SELECT id, blob FROM inbox_v1;");
    // An UPDATE or DELETE that matches no row is still a successful statement. True from set() and
    // del() therefore means that the statement ran, not that the id existed; the unchanged dump
    // below confirms that set() does not insert a row either.
    EXPECT_TRUE(inbox.set(id + 100, delivered));
    EXPECT_TRUE(inbox.del(id + 100));
    EXPECT_EQ(query("SELECT id, blob FROM inbox_v1;"), before);
    // A missing id yields a Message with an empty type and no params, the same answer as from a
    // store that is not open. Callers recognise it by the empty type.
    EXPECT_TRUE(inbox.value(id + 100).type().isEmpty());
    EXPECT_TRUE(inbox.value(id + 100).params().isEmpty());
}

TEST_F(InboxStore, FetchForCallNewestFirstWithoutDelivered)
{
    Inbox inbox(path);
    ASSERT_TRUE(inbox.open());
    // The file starts empty and the rows are appended in order, so the row marked n gets id n, and
    // the expected lists below can name ids directly. A null utc is passed on as a null QString.
    struct Row
    {
        const char *type, *to, *from, *utc;
    };
    // clang-format off
    Row const rows[] = {
        {"UNREAD",    "N0CALL", "K1ABC", "2024-05-01 10:00:00"},  // 1
        {"STORE",     "K1ABC",  "N0CALL", "2024-05-01 11:00:00"}, // 2
        {"DELIVERED", "K1ABC",  "N0CALL", "2024-05-01 12:00:00"}, // 3 never listed
        {"READ",      "N0CALL", "K1ABC", "2024-05-01 11:00:00"},  // 4 same time as 2: after it
        {"READ",      "N0CALL", "W9XYZ", "2024-05-02 00:00:00"},  // 5
        {"UNREAD",    "N0CALL", "K1ABC", nullptr},                // 6 no time: last
        {"STORE",     "@GROUP", "K1ABC", "2024-04-30 23:59:59"},  // 7
        {"STORE",     "W9XYZ",  "N0CALL", "2024-05-01 11:00:00"}, // 8 same time: after 2 (joined order)
    };
    // clang-format on
    for (auto const &r : rows)
        ASSERT_GT(inbox.append(storedMessage(r.type, r.to, r.from, r.utc ? QString(r.utc) : QString())), 0);

    // Held messages match by TO, read and unread ones by FROM. K1ABC thus finds 2 as addressee and
    // 1, 4 and 6 as sender, but not 7, which it sent and which is held for @GROUP. At 11:00:00
    // three rows tie: the held ones, 2 and 8, come before the received one, 4, although 4 has a
    // lower id than 8. K1AB finds nothing, since a pattern without a wildcard must match the whole
    // callsign.
    struct Case
    {
        const char *call;
        QStringList expected;
    };
    // clang-format off
    Case const cases[] = {
        {"%",      {"5", "2", "8", "4", "1", "7", "6"}},
        {"K1ABC",  {"2", "4", "1", "6"}},
        {"k1abc",  {"2", "4", "1", "6"}},    // LIKE ignores the case of A to Z
        {"@group", {"7"}},
        {"K1AB",   {}},
        {"W9%",    {"5", "8"}},
    };
    // clang-format on
    for (auto const &c : cases)
        EXPECT_EQ(ids(inbox.fetchForCall(c.call)), c.expected) << c.call;

    // Rows 1 and 6 count; row 4 has the same sender but is READ already.
    EXPECT_EQ(inbox.countUnreadFrom("K1ABC"), 2);
    EXPECT_EQ(inbox.countUnreadFrom("k1abc"), 2);
    EXPECT_EQ(inbox.firstUnreadFrom("K1ABC").first, 1);
    EXPECT_EQ(inbox.firstUnreadFrom("NOBODY").first, 0);
    EXPECT_TRUE(inbox.firstUnreadFrom("NOBODY").second.type().isEmpty());
    EXPECT_EQ(inbox.count("STORE", Inbox::Field::To, "%"), 3);
    EXPECT_EQ(inbox.count("UNREAD", Inbox::Field::Whole, "%"), 2);
    // The last two arguments are the rows to skip and the most to return. The STORE rows are 2, 7
    // and 8 in id order, so skipping one and taking one gives 7.
    EXPECT_EQ(ids(inbox.values("STORE", Inbox::Field::To, "%", 1, 1)), QStringList{"7"});
}

TEST_F(InboxStore, TextlessMessagesAndTheTenRowLimit)
{
    Inbox inbox(path);
    ASSERT_TRUE(inbox.open());
    // Ten held messages without text (missing, empty, blanks), then one with text.
    QString const blanks[] = {QString(), QStringLiteral("   "), QStringLiteral("\t\n ")};
    QList<int> textless;
    for (int i = 0; i < 10; ++i) {
        Message m = storedMessage("STORE", "K1ABC", "N0CALL", kNow, QString());
        // The remainder picks the kind of blank: messages 0, 3, 6 and 9 keep what storedMessage()
        // builds from a null text, 1, 4 and 7 get spaces, and 2, 5 and 8 get a tab, a line break
        // and a space.
        if (i % 3) {
            QVariantMap p = m.params();
            p.insert("TEXT", blanks[i % 3]);
            // params() was copied into p, so the insert does not reach m; the message has to be
            // built again from the changed map.
            m = Message("STORE", QString(), p);
        }
        textless << inbox.append(m);
    }
    int const eleventh = inbox.append(storedMessage("STORE", "K1ABC", "N0CALL", kNow, "LATE"));
    EXPECT_EQ(inbox.getLookaheadMessageIdForCallsign("K1ABC", 0), -1); // the eleventh is not seen
    // The count has no ten-row limit: it finds the one message with text behind the ten without,
    // while the lookup above returns -1.
    EXPECT_EQ(inbox.countUnreadForCallsign("K1ABC"), 1);
    // Leaving one text-less row out brings the eleventh into the ten.
    EXPECT_EQ(inbox.getLookaheadMessageIdForCallsign("K1ABC", textless[0]), eleventh);
    // With the eleventh itself left out, the ten candidates are the ten text-less rows, so there
    // is nothing to announce.
    EXPECT_EQ(inbox.getLookaheadMessageIdForCallsign("K1ABC", eleventh), -1);
    // Nine text-less rows remain, which makes the eleventh the tenth candidate even when no id is
    // left out.
    ASSERT_TRUE(inbox.del(textless[3]));
    EXPECT_EQ(inbox.getLookaheadMessageIdForCallsign("k1abc", 0), eleventh);
    EXPECT_EQ(inbox.getLookaheadMessageIdForCallsign("K1ABC", eleventh), -1);
    int const second = inbox.append(storedMessage("STORE", "K1ABC", "N0CALL", kNow, "MORE"));
    EXPECT_EQ(inbox.getLookaheadMessageIdForCallsign("K1ABC", eleventh), second); // the tenth candidate
    EXPECT_EQ(inbox.countUnreadForCallsign("K1ABC"), 2);
    EXPECT_GT(second, eleventh);
    // Received messages are not held messages.
    inbox.append(storedMessage("UNREAD", "K1ABC", "W9XYZ", kNow, "NOT HELD"));
    EXPECT_EQ(inbox.countUnreadForCallsign("K1ABC"), 2);
}

TEST_F(InboxStore, GroupMessagesAreRecentForTwoDaysOnTheDriftedClock)
{
    // Computer clock 2024-05-03 09:00:00, drift +3 h: the drift-corrected present is 12:00:00.
    FixedClock clock(QDateTime(QDate(2024, 5, 3), QTime(9, 0, 0), Qt::UTC), 3 * 3600 * 1000);
    Inbox inbox(path);
    ASSERT_TRUE(inbox.open());
    // The cut-off is the corrected present less two days, 2024-05-01 12:00:00, and a message must
    // be later than that. The first row equals it and is out. The second is out as well, but would
    // be in if the uncorrected 09:00:00 were used, so it shows that the drift is applied.
    struct Row
    {
        const char *to, *utc, *text;
        bool recent;
    };
    // clang-format off
    Row const rows[] = {
        {"@GROUP", "2024-05-01 12:00:00", "EXACTLY TWO DAYS", false},
        {"@GROUP", "2024-05-01 09:00:01", "RECENT ONLY WITHOUT DRIFT", false},
        {"@GROUP", "2024-05-01 12:00:01", "", true},               // counted, but has no text
        {"@GROUP", "2024-05-01 12:00:01", "ONE SECOND YOUNGER", true},
        {"@GROUP", "2024-05-03 11:59:59", "NEWEST", true},
        {"@OTHER", "2024-05-02 00:00:00", "X", true},
        {"K1ABC",  "2024-05-03 00:00:00", "NOT A GROUP", true},
    };
    // clang-format on
    QList<int> id;
    // The ids are kept by position: id[3] is "ONE SECOND YOUNGER" and id[4] is "NEWEST", the two
    // @GROUP rows that are both recent and have text.
    for (auto const &r : rows)
        id << inbox.append(storedMessage("STORE", r.to, "N0CALL", r.utc, r.text));
    inbox.append(storedMessage("DELIVERED", "@GROUP", "N0CALL", "2024-05-03 00:00:00", "SENT"));

    // @GROUP counts three recent rows, including the one without text. K1ABC is absent because its
    // name has no leading "@", and the DELIVERED row is left out although it is recent.
    EXPECT_EQ(inbox.getGroupMessageCounts(), (QMap<QString, int>{{"@GROUP", 3}, {"@OTHER", 1}}));
    // The row without text, id[2], is passed over although it is recent and has a lower id. That
    // is also why the unread count below is 2 while the group count is 3.
    EXPECT_EQ(inbox.getNextGroupMessageIdForCallsign("@GROUP", "W9XYZ"), id[3]);
    EXPECT_EQ(inbox.getLookaheadGroupMessageIdForCallsign("@GROUP", "W9XYZ", id[3]), id[4]);
    EXPECT_EQ(inbox.countGroupUnreadForCallsign("@GROUP", "W9XYZ"), 2);
    EXPECT_EQ(inbox.countGroupUnreadForCallsign("@group", "W9XYZ"), 2);

    // Delivery to one station hides the message from that station only; a second mark writes nothing.
    EXPECT_TRUE(inbox.markGroupMsgDeliveredForCallsign(id[3], "W9XYZ"));
    EXPECT_TRUE(inbox.markGroupMsgDeliveredForCallsign(id[3], "W9XYZ"));
    EXPECT_EQ(query("SELECT msg_id, callsign FROM inbox_group_recip_v1;"), QString("%1|W9XYZ").arg(id[3]));
    EXPECT_EQ(inbox.getNextGroupMessageIdForCallsign("@GROUP", "W9XYZ"), id[4]);
    EXPECT_EQ(inbox.getNextGroupMessageIdForCallsign("@GROUP", "w9xyz"), id[3]); // recipients compare exactly
    EXPECT_EQ(inbox.getNextGroupMessageIdForCallsign("@GROUP", "K2DEF"), id[3]);
    EXPECT_EQ(inbox.countGroupUnreadForCallsign("@GROUP", "W9XYZ"), 1);
    EXPECT_EQ(inbox.getGroupMessageCounts().value("@GROUP"), 3); // delivered or not
    // Delivery of a group message is recorded per station in inbox_group_recip_v1 and the type
    // stays STORE. Changing the type to DELIVERED would take the message away from the stations
    // that have yet to receive it.
    EXPECT_EQ(inbox.value(id[3]).type(), QStringLiteral("STORE"));

    // Deleting the message takes its delivery rows with it; a mark for a missing id fails.
    EXPECT_TRUE(inbox.del(id[3]));
    EXPECT_EQ(query("SELECT count(*) FROM inbox_group_recip_v1;"), QStringLiteral("0"));
    EXPECT_FALSE(inbox.markGroupMsgDeliveredForCallsign(id[3], "K2DEF"));
    EXPECT_EQ(query("SELECT count(*) FROM inbox_group_recip_v1;"), QStringLiteral("0"));
}

TEST_F(InboxStore, GroupMessagesAgeOutWithTheClock)
{
    // Declared outside the block because the cases below need the id after the first store and its
    // clock are gone.
    int id = 0;
    {
        FixedClock clock(QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0), Qt::UTC), 0);
        Inbox inbox(path);
        ASSERT_TRUE(inbox.open());
        id = inbox.append(storedMessage("STORE", "@GROUP", "N0CALL", "2024-05-01 12:00:00", "HI"));
        EXPECT_EQ(inbox.getNextGroupMessageIdForCallsign("@GROUP", "K1ABC"), id);
    }
    struct Case
    {
        QTime at;
        int expected;
    };
    // The message is from 12:00:00 on May 1. At 11:59:59 on May 3 it is one second short of two
    // days old and still offered; at 12:00:00 it is exactly two days old and no longer is. The row
    // itself stays in the file; the age is judged when the store is asked.
    for (auto const &c : {Case{QTime(11, 59, 59), id}, Case{QTime(12, 0, 0), -1}}) {
        FixedClock clock(QDateTime(QDate(2024, 5, 3), c.at, Qt::UTC), 0);
        Inbox inbox(path);
        ASSERT_TRUE(inbox.open());
        EXPECT_EQ(inbox.getNextGroupMessageIdForCallsign("@GROUP", "K1ABC"), c.expected)
            << c.at.toString().toStdString();
        // QMap::value() gives 0 for a missing key, so this holds when the group has dropped out of
        // the map.
        EXPECT_EQ(inbox.getGroupMessageCounts().value("@GROUP"), c.expected > 0 ? 1 : 0);
    }
}

// Quotes, SQL text, wildcards, line breaks and characters outside ASCII must come back as plain
// data, both through the store and through the sqlite3 program.
TEST_F(InboxStore, HostileValuesRoundTripUnchanged)
{
    Inbox inbox(path);
    ASSERT_TRUE(inbox.open());
    // clang-format off
    QString const values[] = {
        QStringLiteral("'); DROP TABLE inbox_v1;--"),
        QStringLiteral("\"quoted\" and 'single' \\ back"),
        QStringLiteral("100% of_them"),
        QStringLiteral("ÄÖÜ ßçé ЖЁ 中文 😀"),
        QStringLiteral("line\nbreak\ttab"),
    };
    // clang-format on
    QList<int> stored;
    for (auto const &v : values)
        stored << inbox.append(storedMessage("STORE", v, v, kNow, v));
    for (int i = 0; i < int(std::size(values)); ++i) {
        Message const m = inbox.value(stored[i]);
        EXPECT_EQ(m.params().value("TEXT").toString(), values[i]);
        EXPECT_EQ(m.params().value("TO").toString(), values[i]);
        // The sqlite3 program reads the same text out of the file.
        QString const seen = query(
            QString("SELECT json_extract(blob, '$.params.TEXT') FROM inbox_v1 WHERE id = %1;").arg(stored[i]).toUtf8());
        EXPECT_EQ(seen, values[i].trimmed());
    }
    EXPECT_EQ(query("SELECT count(*) FROM inbox_v1;"), QString::number(std::size(values)));
    // The three tables are inbox_v1, inbox_group_recip_v1 and sqlite_sequence. Had the first value
    // run as SQL, inbox_v1 would be missing.
    EXPECT_EQ(query("SELECT count(*) FROM sqlite_master WHERE type = 'table';"), QStringLiteral("3"));
    // Exact-looking arguments are LIKE patterns: "%" and "_" match as wildcards by design.
    EXPECT_EQ(inbox.count("STORE", Inbox::Field::To, values[0]), 1);
    EXPECT_EQ(inbox.count("STORE", Inbox::Field::To, values[3]), 1);
    EXPECT_EQ(inbox.count("STORE", Inbox::Field::To, "100% of_them"), 1);
    // The trailing "%" matches the rest of "100% of_them", so a prefix is enough here.
    EXPECT_EQ(inbox.count("STORE", Inbox::Field::To, "100%"), 1);
    EXPECT_EQ(inbox.fetchForCall(values[3]).size(), 1);
    EXPECT_TRUE(inbox.markGroupMsgDeliveredForCallsign(stored[0], values[0]));
    EXPECT_EQ(query("SELECT callsign FROM inbox_group_recip_v1;"), values[0]);
}

TEST_F(InboxStore, RowsThatAreNotMessagesAreSkipped)
{
    Inbox inbox(path);
    ASSERT_TRUE(inbox.open());
    int const good = inbox.append(storedMessage("STORE", "K1ABC", "N0CALL", "2024-05-03 10:00:00", "GOOD"));
    // Rows SQLite's JSON accepts but that are no Message: a string with a byte that is not UTF-8, and
    // nesting deeper than the message parser takes. Both carry text and match every filter.
    QByteArray const badUtf8 =
        R"({"type":"STORE","value":"","params":{"TO":"K1ABC","FROM":"N0CALL","UTC":"2024-05-03 11:00:00","TEXT":"X)"
        "\xff"
        R"("}})";
    QByteArray const deep = R"({"type":"STORE","value":"","params":{"TO":"K1ABC","FROM":"N0CALL",)"
                            R"("UTC":"2024-05-03 11:00:00","TEXT":"DEEP","N":)" +
                            QByteArray(1500, '[') + QByteArray(1500, ']') + "}}";
    // The row goes in as a hexadecimal literal cast to TEXT, so neither the quotes in the JSON nor
    // the invalid byte has to survive as SQL text.
    for (auto const &blob : {badUtf8, deep}) {
        CliResult const r =
            sqlite3Run(path, "INSERT INTO inbox_v1 (blob) VALUES (CAST(X'" + blob.toHex() + "' AS TEXT));");
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    // Makes sure that SQL finds TO in both damaged rows. Otherwise they could be absent below
    // merely because the filter missed them.
    ASSERT_EQ(query("SELECT count(*) FROM inbox_v1 WHERE json_extract(blob, '$.params.TO') = 'K1ABC';"), "3");
    int const after = inbox.append(storedMessage("STORE", "K1ABC", "N0CALL", "2024-05-03 12:00:00", "AFTER"));

    EXPECT_EQ(ids(inbox.values("STORE", Inbox::Field::To, "K1ABC", 0, 10)),
              (QStringList{QString::number(good), QString::number(after)}));
    EXPECT_EQ(ids(inbox.fetchForCall("K1ABC")), (QStringList{QString::number(after), QString::number(good)}));
    // Ids run on without a gap, so the two inserted rows are good + 1 and good + 2. They read back
    // like ids that do not exist.
    EXPECT_TRUE(inbox.value(good + 1).type().isEmpty());
    EXPECT_TRUE(inbox.value(good + 2).params().isEmpty());
    // count() includes the two unreadable rows, while values() and countUnreadForCallsign() leave
    // them out. The number can therefore be larger than the list of the same filter.
    EXPECT_EQ(inbox.count("STORE", Inbox::Field::To, "K1ABC"), 4);
    EXPECT_EQ(inbox.countUnreadForCallsign("K1ABC"), 2);
    EXPECT_EQ(inbox.getLookaheadMessageIdForCallsign("K1ABC", good), after);
}
