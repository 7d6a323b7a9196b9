// The activity state file's rules on real files: what a save writes, what loading restores, and
// the file's edge cases as one table of documents; then the writer that saves it from its own
// thread.
#include "ActivityState.h"
#include "ActivityStateWriter.h"
#include "file_size_limit.h"
#include "qt_print.h"
#include "qt_wait.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace activity_state;

qint64 const kNow = QDateTime{QDate{2024, 5, 1}, QTime{12, 0, 0}, Qt::UTC}.toMSecsSinceEpoch();
qint64 const kTenMinutes = 600000;

UI_Constructor::ActivityDetail frame(int offset, QString text, QDateTime time, int submode = 0)
{
    UI_Constructor::ActivityDetail d;
    d.isLowConfidence = true;
    d.bits = 3;
    d.dial = 14078000;
    d.offset = offset;
    d.text = std::move(text);
    d.utcTimestamp = std::move(time);
    d.snr = -12;
    // 0.25 here and -0.5 in station() are exact in binary, so the value survives the way through
    // JSON numbers and can be compared for equality.
    d.tdrift = 0.25f;
    d.submode = submode;
    d.shouldDisplay = true; // not stored
    // Set to true and a number other than 0, so that the round trip can show they are dropped and
    // come back as false and 0.
    d.hasMessageBufferKey = true;
    d.messageBufferKey = offset + 100000;
    return d;
}

UI_Constructor::CallDetail station(QString call, QDateTime time, int submode = 0)
{
    UI_Constructor::CallDetail d;
    d.call = std::move(call);
    d.through = "K9RLY";
    d.grid = "FN42";
    d.dial = 7078000;
    d.offset = 1500;
    d.utcTimestamp = std::move(time);
    d.snr = 5;
    d.bits = 2;
    d.tdrift = -0.5f;
    d.submode = submode;
    return d;
}

QDateTime at(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); }

TEST(ActivityState, EntryRoundTripWithAges)
{
    Snapshot s;
    // The second frame has offset 1510 but lies under key 1500, and it has no valid time: one
    // record covers both the filing rule and the null time.
    s.bandActivityByBand["20m"][1500] = {frame(1500, "HELLO", at(kNow - 5000)), frame(1510, "AGAIN", QDateTime{})};
    s.bandActivityByBand["20m"][900] = {frame(900, "LOW", at(kNow - 1000))};
    s.callActivityByBand["20m"]["K1ABC"] = station("K1ABC", at(kNow - 60000));
    s.rxTextByBand["40m"] = "<p>forty</p>";
    s.outgoingText = "CQ CQ";
    s.dialFreq = 14078000;
    s.offset = 1234;
    s.submode = 2;
    s.hb = true;

    auto const entry = entryJson(s);
    // Stored form: "key" beside the fields, invalid times as null, what is not stored absent.
    auto const bands = entry["bands"].toObject();
    // The frames of a band form one flat array over all keys: index 0 is the frame of key 900, 1
    // and 2 are those of key 1500 in list order.
    auto const first = bands["20m"]["bandActivity"].toArray()[0].toObject();
    // Twelve stored fields and "key". The exact count makes a field that is newly stored, or no
    // longer stored, show up here.
    EXPECT_EQ(first.keys().size(), 13);
    EXPECT_EQ(first["key"].toInt(), 900); // offsets ascending
    EXPECT_FALSE(first.contains("shouldDisplay") || first.contains("messageBufferKey"));
    EXPECT_TRUE(bands["20m"]["bandActivity"].toArray()[2].toObject()["time"].isNull());
    EXPECT_EQ(bands["20m"]["callActivity"].toArray()[0].toObject().keys().size(), 13);
    EXPECT_EQ(bands["40m"]["rxText"].toString(), "<p>forty</p>");
    EXPECT_EQ(bands["40m"]["bandActivity"].toArray().size(), 0);
    // The entry carries no save time of its own; documentWith() adds it from its last argument.
    EXPECT_FALSE(entry.contains("savedAt"));

    // Saved 10 minutes before loading: every valid time 10 minutes later, invalid stays invalid.
    auto const doc = documentWith({}, "Default", entry, kNow);
    // The shift is now minus savedAt, here 600000 ms: the frame saved at kNow - 5000 comes back at
    // kNow + 595000 and is again 5 seconds old, as it was when saved.
    auto const r = restore(entryOf(doc, "Default"), kNow + kTenMinutes);
    auto const offset1500 = r.bandActivityByBand.value("20m").value(1500);
    ASSERT_EQ(offset1500.size(), 2);
    EXPECT_EQ(offset1500[0].utcTimestamp, at(kNow - 5000 + kTenMinutes));
    EXPECT_EQ(offset1500[1].text, "AGAIN");
    EXPECT_EQ(offset1500[1].offset, 1510); // filed under its key, not its offset
    EXPECT_FALSE(offset1500[1].utcTimestamp.isValid());
    EXPECT_FALSE(offset1500[0].shouldDisplay || offset1500[0].hasMessageBufferKey);
    // It was 1500 + 100000 = 101500 in the snapshot, so 0 shows that the key was not carried over.
    EXPECT_EQ(offset1500[0].messageBufferKey, 0);
    EXPECT_TRUE(offset1500[0].isLowConfidence);
    EXPECT_EQ(offset1500[0].tdrift, 0.25f);
    auto const k1abc = r.callActivityByBand["20m"]["K1ABC"];
    EXPECT_EQ(k1abc.utcTimestamp, at(kNow - 60000 + kTenMinutes));
    EXPECT_EQ(k1abc.through, "K9RLY");
    EXPECT_FALSE(k1abc.cqTimestamp.isValid());
    EXPECT_EQ(r.rxTextByBand["40m"], "<p>forty</p>");
    EXPECT_EQ(r.outgoingText, "CQ CQ");
}

// Text that is not a JSON object gives an empty object, so a typing error in a test document shows
// up as missing content and not as a parse error.
QJsonObject parse(char const *json) { return QJsonDocument::fromJson(json).object(); }

TEST(ActivityState, LoadingEdgeCases)
{
    struct Case
    {
        char const *name;
        char const *entry; // one configuration entry
        qint64 now;
        int frames;         // restored band-activity records of band "B"
        int calls;          // restored stations of band "B"
        qint64 firstTimeMs; // the first record's time (0: invalid)
        QString firstCallGrid;
    };
    qint64 const t = 1700000000000;
    // clang-format off
    std::vector<Case> const cases{
        {"no shift without savedAt", R"({"bands":{"B":{"bandActivity":[{"key":1,"time":1700000000000}]}}})", t + 5000, 1, 0, t, ""},
        {"savedAt in the future", R"({"savedAt":1800000000000,"bands":{"B":{"bandActivity":[{"key":1,"time":1700000000000}]}}})", t, 1, 0, t, ""},
        {"savedAt zero", R"({"savedAt":0,"bands":{"B":{"bandActivity":[{"key":1,"time":1700000000000}]}}})", t + 9, 1, 0, t, ""},
        {"savedAt negative", R"({"savedAt":-5,"bands":{"B":{"bandActivity":[{"key":1,"time":1700000000000}]}}})", t + 9, 1, 0, t, ""},
        {"savedAt a text", R"({"savedAt":"x","bands":{"B":{"bandActivity":[{"key":1,"time":1700000000000}]}}})", t + 9, 1, 0, t, ""},
        {"shifted", R"({"savedAt":1700000000000,"bands":{"B":{"bandActivity":[{"key":1,"time":1700000000000}]}}})", t + 9, 1, 0, t + 9, ""},
        {"time null", R"({"bands":{"B":{"bandActivity":[{"key":1,"time":null}]}}})", t, 1, 0, 0, ""},
        {"time missing", R"({"bands":{"B":{"bandActivity":[{"key":1}]}}})", t, 1, 0, 0, ""},
        {"time zero reads invalid", R"({"bands":{"B":{"bandActivity":[{"key":1,"time":0}]}}})", t, 1, 0, 0, ""},
        {"time negative reads invalid", R"({"bands":{"B":{"bandActivity":[{"key":1,"time":-1000}]}}})", t, 1, 0, 0, ""},
        {"time beyond the clock", R"({"bands":{"B":{"bandActivity":[{"key":1,"time":1e300}]}}})", t, 1, 0, 0, ""},
        {"unknown submode skipped", R"({"bands":{"B":{"bandActivity":[{"key":1,"submode":3},{"key":2,"submode":8}],"callActivity":[{"key":"K1A","submode":16}]}}})", t, 1, 0, 0, ""},
        {"later station with the same key wins", R"({"bands":{"B":{"callActivity":[{"key":"K1A","grid":"AA11"},{"key":"K1A","grid":"BB22"}]}}})", t, 0, 1, 0, "BB22"},
        {"wrong types give defaults", R"({"bands":{"B":{"bandActivity":[{"key":"x","snr":"y","text":5,"bits":1.5}],"callActivity":"no"}}})", t, 1, 0, 0, ""},
        {"bands not an object", R"({"bands":[1,2]})", t, 0, 0, 0, ""},
        {"display-only keys have no effect", R"({"dialFreq":1,"offset":2,"submode":9,"hb":true,"hbAck":true,"multiDecode":true,"bands":{"B":{}}})", t, 0, 0, 0, ""},
    };
    // clang-format on
    for (auto const &c : cases) {
        SCOPED_TRACE(c.name);
        // In the "shifted" case now - savedAt is 9 ms, so time t becomes t + 9. A savedAt that is
        // absent, zero, negative, a text or later than now moves nothing, and the record keeps t.
        auto const r = restore(parse(c.entry), c.now);
        auto const frames = r.bandActivityByBand.value("B");
        int count = 0;
        // Records lie in one list per key, so the count runs over all lists. In the submode case
        // key 1 with submode 3 is dropped and key 2 with submode 8 stays, which makes 1; the
        // station with submode 16 is dropped too.
        for (auto const &list : frames)
            count += list.size();
        EXPECT_EQ(count, c.frames);
        EXPECT_EQ(r.callActivityByBand.value("B").size(), c.calls);
        if (count > 0) {
            auto const first = frames.first().first();
            EXPECT_EQ(first.utcTimestamp.isValid() ? first.utcTimestamp.toMSecsSinceEpoch() : 0, c.firstTimeMs);
        }
        if (!c.firstCallGrid.isEmpty()) {
            EXPECT_EQ(r.callActivityByBand.value("B").first().grid, c.firstCallGrid);
        }
    }
}

TEST(ActivityState, DocumentKeepsOtherConfigurationsAndKeys)
{
    // Another version number, an unknown key and a second configuration, to see which of them a
    // save replaces: only the version, 7 becoming 1.
    auto const root = parse(R"({"version":7,"extra":{"a":1},"configurations":{"Other":{"outgoingText":"KEEP"}}})");
    Snapshot s;
    s.outgoingText = "MINE";
    auto doc = root;
    // Each save starts from the result of the one before, so anything lost on the way would stay
    // lost; the last one leaves savedAt at kNow + 2.
    for (int i = 0; i < 3; ++i)
        doc = documentWith(doc, "Mine", entryJson(s), kNow + i);
    EXPECT_EQ(doc["version"].toInt(), 1);
    EXPECT_EQ(doc["extra"].toObject()["a"].toInt(), 1);
    EXPECT_EQ(entryOf(doc, "Other")["outgoingText"].toString(), "KEEP");
    EXPECT_EQ(entryOf(doc, "Mine")["outgoingText"].toString(), "MINE");
    // Read as a double because present-day milliseconds since 1970 do not fit toInt(), which would
    // give its default 0; a double holds them exactly.
    EXPECT_EQ(entryOf(doc, "Mine")["savedAt"].toDouble(), double(kNow + 2));
    // A wrong type at either level reads as an empty entry and not as an error.
    EXPECT_TRUE(entryOf(parse(R"({"configurations":[1]})"), "Mine").isEmpty());
    EXPECT_TRUE(entryOf(parse(R"({"configurations":{"Mine":"text"}})"), "Mine").isEmpty());
}

// A rename moves a configuration's entry to its new name, dropping a stale entry of that name; a
// delete drops it. Other configurations and keys stay; a document without configurations is kept.
TEST(ActivityState, RenameAndDeleteOfAConfigurationsEntry)
{
    QByteArray const doc = R"({"version":1,"extra":2,"configurations":{"A":{"outgoingText":"OF A"},)"
                           R"("B":{"outgoingText":"OF B"},"Stale":{"outgoingText":"OLD"}}})";
    struct Case
    {
        char const *name;
        QByteArray document;
        std::function<QJsonObject(QJsonObject const &)> change;
        QByteArray configurations; // as compact JSON; empty: the document is unchanged
    };
    // In the third case "None" has nothing to move, yet "Stale" must go: otherwise the
    // configuration now called so would load a state that was never its own.
    Case const cases[] = {
        {"renamed", doc, [](auto const &r) { return withEntryRenamed(r, "A", "Home"); },
         R"({"B":{"outgoingText":"OF B"},"Home":{"outgoingText":"OF A"},"Stale":{"outgoingText":"OLD"}})"},
        {"renamed onto a stale entry", doc, [](auto const &r) { return withEntryRenamed(r, "A", "Stale"); },
         R"({"B":{"outgoingText":"OF B"},"Stale":{"outgoingText":"OF A"}})"},
        {"renamed without an entry, onto a stale one", doc,
         [](auto const &r) { return withEntryRenamed(r, "None", "Stale"); },
         R"({"A":{"outgoingText":"OF A"},"B":{"outgoingText":"OF B"}})"},
        {"renamed to itself", doc, [](auto const &r) { return withEntryRenamed(r, "A", "A"); }, {}},
        {"deleted", doc, [](auto const &r) { return withoutEntry(r, "B"); },
         R"({"A":{"outgoingText":"OF A"},"Stale":{"outgoingText":"OLD"}})"},
        {"deleted without an entry", doc, [](auto const &r) { return withoutEntry(r, "None"); }, {}},
        {"no configurations", R"({"version":1})", [](auto const &r) { return withEntryRenamed(r, "A", "B"); }, {}},
        {"configurations not an object",
         R"({"configurations":[1]})",
         [](auto const &r) { return withoutEntry(r, "A"); },
         {}},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.name);
        auto const root = parse(c.document.constData());
        auto const changed = c.change(root);
        if (c.configurations.isEmpty()) {
            EXPECT_EQ(changed, root);
            continue;
        }
        // The comparison is on text. QJsonObject keeps its keys sorted, so the expected strings
        // list the names alphabetically, "Home" before "Stale", whatever order the changes were
        // made in.
        EXPECT_EQ(compact(changed["configurations"].toObject()), c.configurations);
        auto rest = changed;
        rest.remove("configurations");
        auto before = root;
        before.remove("configurations");
        EXPECT_EQ(rest, before);
    }
}

TEST(ActivityState, FilesReadWrittenAndRefused)
{
    QTemporaryDir dir;
    auto const path = dir.filePath("activity-state.json");
    EXPECT_EQ(readDocument(path).status, ReadResult::NotOpened);

    for (auto const *content : {"[1,2]", "not json", "", "\"text\""}) {
        QFile file{path};
        ASSERT_TRUE(file.open(QFile::WriteOnly | QFile::Truncate));
        file.write(content);
        file.close();
        EXPECT_EQ(readDocument(path).status, ReadResult::NotAnObject) << content;
    }

    Snapshot s;
    s.outgoingText = "TEXT";
    auto const doc = documentWith({}, "Default", entryJson(s), kNow);
    QString error;
    ASSERT_TRUE(writeDocument(path, doc, &error)) << error.toStdString();
    QFile file{path};
    ASSERT_TRUE(file.open(QFile::ReadOnly));
    auto const bytes = file.readAll();
    EXPECT_FALSE(bytes.contains('\n'));                                            // compact
    // No band has data, so "bands" is an empty object, still written, and it comes first in the
    // entry because the keys are sorted.
    EXPECT_TRUE(bytes.startsWith(R"({"configurations":{"Default":{"bands":{},)")); // keys in order
    auto const read = readDocument(path);
    ASSERT_EQ(read.status, ReadResult::Read);
    EXPECT_EQ(entryOf(read.root, "Default")["outgoingText"].toString(), "TEXT");

    // A folder in the way: the write fails with the save file's error and the old file stays.
    EXPECT_FALSE(writeDocument(dir.filePath("missing/activity-state.json"), doc, &error));
    EXPECT_FALSE(error.isEmpty());
}

// What a written file holds for the configuration "Default".
QJsonObject writtenEntry(QString const &path) { return entryOf(readDocument(path).root, "Default"); }

Job job(QString const &path, Snapshot snapshot)
{
    // Every job starts from the same document, which holds just an empty "Other", and has the same
    // save time, so two jobs for one path differ only in their snapshot. Finding "Other" in the
    // file shows that the document was carried along.
    return Job{std::move(snapshot), QJsonObject{{"configurations", QJsonObject{{"Other", QJsonObject{}}}}}, "Default",
               path, kNow};
}

TEST(ActivityStateWriter, NewestStateWrittenAndOnlyChangesRewritten)
{
    QTemporaryDir dir;
    auto const path = dir.filePath("activity-state.json");
    Writer writer;
    std::vector<Outcome> reported;
    QObject::connect(&writer, &Writer::saved, [&](Outcome outcome, QString const &) { reported.push_back(outcome); });

    // Handed over faster than written: the newest state is the one left in the file.
    Snapshot s;
    s.bandActivityByBand["20m"][1500] = {frame(1500, "TWENTY", at(kNow - 5000))};
    s.callActivityByBand["40m"]["K1ABC"] = station("K1ABC", at(kNow - 60000));
    for (int i = 0; i < 50; ++i) {
        s.outgoingText = QStringLiteral("TEXT %1").arg(i);
        writer.submit(job(path, s));
    }
    // Waiting for idle covers the file, the wait after it covers the report. At least one report
    // is asked for, not fifty, as the test leaves open how many of the states in between get
    // written.
    writer.waitForIdle();
    ASSERT_TRUE(qvtest::waitFor([&] { return !reported.empty(); }));
    EXPECT_EQ(writtenEntry(path)["outgoingText"].toString(), "TEXT 49");
    EXPECT_TRUE(readDocument(path).root["configurations"].toObject().contains("Other"));
    for (auto outcome : reported)
        EXPECT_NE(outcome, Outcome::Failed);

    // The same state, as the same maps or as equal copies: nothing is rewritten.
    ASSERT_TRUE(QFile::remove(path));
    QString error;
    // The file is gone, yet the answer is Unchanged: the writer goes by what it last wrote and not
    // by what is on the disk.
    EXPECT_EQ(writer.writeNow(job(path, s), &error), Outcome::Unchanged);
    Snapshot copy = s;
    // detach() gives the copy its own storage, so the state can't be recognised by shared data and
    // only a comparison of the contents finds it equal.
    copy.bandActivityByBand["20m"][1500].detach();
    copy.callActivityByBand["40m"].detach();
    EXPECT_EQ(writer.writeNow(job(path, copy), &error), Outcome::Unchanged);
    EXPECT_FALSE(QFile::exists(path));

    // One band changes: it is written anew and the other band's entry is kept as it was.
    s.callActivityByBand["40m"]["K2XYZ"] = station("K2XYZ", at(kNow - 1000));
    EXPECT_EQ(writer.writeNow(job(path, s), &error), Outcome::Written);
    auto const before = writtenEntry(path)["bands"].toObject();
    EXPECT_EQ(before["40m"]["callActivity"].toArray().size(), 2);
    EXPECT_EQ(before["20m"]["bandActivity"].toArray().first()["text"].toString(), "TWENTY");
    // Changing s leaves the jobs handed over before alone: Qt's containers are copied on write, so
    // a snapshot kept from an earlier job still says "TWENTY" and the change can be noticed.
    s.bandActivityByBand["20m"][1500].first().text = "CHANGED";
    s.rxTextByBand["80m"] = "<p>eighty</p>";
    EXPECT_EQ(writer.writeNow(job(path, s), &error), Outcome::Written);
    auto const bands = writtenEntry(path)["bands"].toObject();
    EXPECT_EQ(bands["20m"]["bandActivity"].toArray().first()["text"].toString(), "CHANGED");
    EXPECT_EQ(bands["80m"]["rxText"].toString(), "<p>eighty</p>");
    EXPECT_EQ(bands["40m"]["callActivity"].toArray().size(), 2);
    EXPECT_EQ(bands.keys(), (QStringList{"20m", "40m", "80m"}));
    // A band missing from the snapshot must leave the file as well: the new entry replaces the
    // stored bands and is not merged into them.
    s.bandActivityByBand.remove("20m");
    EXPECT_EQ(writer.writeNow(job(path, s), &error), Outcome::Written);
    EXPECT_EQ(writtenEntry(path)["bands"].toObject().keys(), (QStringList{"40m", "80m"}));

    // A save still with the worker never lands after a synchronous one.
    s.outgoingText = "IN THE BACKGROUND";
    writer.submit(job(path, s));
    s.outgoingText = "AT CLOSE";
    // Both jobs aim at the same file. If the queued one were written after this call, the older
    // text would be the one left in the file.
    EXPECT_EQ(writer.writeNow(job(path, s), &error), Outcome::Written);
    writer.waitForIdle();
    EXPECT_EQ(writtenEntry(path)["outgoingText"].toString(), "AT CLOSE");

    // Once forgotten, the state is written again even though unchanged.
    ASSERT_TRUE(QFile::remove(path));
    writer.forgetLastWritten();
    EXPECT_EQ(writer.writeNow(job(path, s), &error), Outcome::Written);
    EXPECT_TRUE(QFile::exists(path));
}

TEST(ActivityStateWriter, FailedWriteReportedAndTriedAgain)
{
    QTemporaryDir dir;
    // The folder is not created yet, so opening the file for writing has to fail.
    auto const path = dir.filePath("missing/activity-state.json");
    Writer writer;
    std::vector<std::pair<Outcome, QString>> reported;
    QObject::connect(&writer, &Writer::saved,
                     [&](Outcome outcome, QString const &error) { reported.emplace_back(outcome, error); });
    Snapshot s;
    s.outgoingText = "KEPT";
    writer.submit(job(path, s));
    ASSERT_TRUE(qvtest::waitFor([&] { return !reported.empty(); }));
    EXPECT_EQ(reported.front().first, Outcome::Failed);
    EXPECT_FALSE(reported.front().second.isEmpty());

    // The same state once the folder exists: written, as nothing was written before.
    ASSERT_TRUE(QDir{dir.path()}.mkpath("missing"));
    // A failed write must not be remembered as the last one written, or this job would count as
    // unchanged and the text would never reach the file.
    writer.submit(job(path, s));
    // The first report was in before the second submit, so the two jobs can't merge and exactly
    // two reports are expected.
    ASSERT_TRUE(qvtest::waitFor([&] { return reported.size() == 2; }));
    EXPECT_EQ(reported.back().first, Outcome::Written);
    EXPECT_EQ(writtenEntry(path)["outgoingText"].toString(), "KEPT");
}

TEST(ActivityStateWriter, ASaveThatCannotCompleteKeepsThePreviousFileAndIsReportedOnce)
{
    QTemporaryDir dir;
    auto const path = dir.filePath("activity-state.json");
    Writer writer;
    Snapshot s;
    s.outgoingText = "SAVED BEFORE";
    QString error;
    ASSERT_EQ(writer.writeNow(job(path, s), &error), Outcome::Written);
    // Read inside a lambda so that the QFile is closed before the next save; a file that can't be
    // opened gives an empty array.
    auto const before = [&] {
        QFile file{path};
        return file.open(QFile::ReadOnly) ? file.readAll() : QByteArray{};
    }();

    // A full disk, with a state that fits Qt's write buffer and one that does not: the file
    // as saved before stays; the first failure is reported, the ones after it are not again.
    std::vector<Outcome> outcomes;
    {
        // The limit is 100 bytes above the present size: the old state fits, while even the
        // smallest text of 2000 characters goes over it. It ends with this block, which the save
        // after it needs.
        qvtest::FileSizeLimit const full{before.size() + 100};
        for (int size : {2000, 3000, 40000}) {
            s.rxTextByBand["20m"] = QString(size, QLatin1Char('x'));
            // Cleared in each round, so the text checked after the loop is from the last failure
            // and not left over from the first.
            error.clear();
            outcomes.push_back(writer.writeNow(job(path, s), &error));
            QFile file{path};
            ASSERT_TRUE(file.open(QFile::ReadOnly));
            EXPECT_EQ(file.readAll(), before) << size;
            // The folder must hold nothing else: a temporary file left by a failed save would show
            // up here.
            EXPECT_EQ(QDir{dir.path()}.entryList(QDir::Files), QStringList{QStringLiteral("activity-state.json")})
                << size;
        }
    }
    EXPECT_EQ(outcomes, (std::vector<Outcome>{Outcome::Failed, Outcome::StillFailing, Outcome::StillFailing}));
    // EFBIG is the system's error for a file growing past its size limit, so the caller gets the
    // real cause of the failure.
    EXPECT_EQ(error, qt_error_string(EFBIG));

    // Room again: the state is written, and the next failure is a new one, reported again.
    EXPECT_EQ(writer.writeNow(job(path, s), &error), Outcome::Written);
    EXPECT_EQ(writtenEntry(path)["bands"].toObject()["20m"].toObject()["rxText"].toString().size(), 40000);
    s.outgoingText = "NO ROOM";
    // The 40000 characters are still in the snapshot, so 1000 bytes can't hold it. The answer is
    // Failed and not StillFailing, because the save that worked in between ended the first run of
    // failures.
    qvtest::FileSizeLimit const full{1000};
    EXPECT_EQ(writer.writeNow(job(path, s), &error), Outcome::Failed);
}

} // namespace
