// Randomized and truncated activity state files (outside input: anything may have written them):
// reading and restoring never fails, and a save, a rename or a delete never loses another
// configuration's entry.
#include "ActivityState.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {

using namespace activity_state;

// A valid file with two configurations, as the program writes it.
QByteArray validFile()
{
    // The loop spreads six frames over two bands and puts six stations in one: i = 4 gives a frame
    // at offset 900 with submode 0 in 40m, and station K4ABC in 20m. Mutations then have nested
    // objects and arrays to hit.
    Snapshot s;
    for (int i = 0; i < 6; ++i) {
        UI_Constructor::ActivityDetail d;
        d.offset = 500 + 100 * i;
        d.text = QStringLiteral("FRAME %1").arg(i);
        d.utcTimestamp = QDateTime::fromMSecsSinceEpoch(1700000000000 + i * 1000, Qt::UTC);
        d.submode = (i % 2) ? 2 : 0;
        s.bandActivityByBand[i < 3 ? "20m" : "40m"][d.offset].append(d);
        UI_Constructor::CallDetail c;
        c.call = QStringLiteral("K%1ABC").arg(i);
        c.utcTimestamp = d.utcTimestamp;
        s.callActivityByBand["20m"][c.call] = c;
    }
    s.rxTextByBand["20m"] = "<p>text</p>";
    // Both configurations get the same content; exercise() works on "Mine" and uses "Other" as the
    // witness that must not change.
    auto doc = documentWith({}, "Other", entryJson(s), 1700000100000);
    doc = documentWith(doc, "Mine", entryJson(s), 1700000100000);
    return QJsonDocument{doc}.toJson(QJsonDocument::Compact);
}

QJsonValue randomValue(std::mt19937 &rng, int depth)
{
    // Kinds 5 and 6 are the containers. Past depth 3 only the scalar kinds 0 to 4 can be drawn,
    // which ends the recursion.
    std::uniform_int_distribution<int> kind(0, depth > 3 ? 4 : 6);
    switch (kind(rng)) {
    case 0:
        return QJsonValue{};
    case 1:
        return bool(rng() & 1);
    case 2: {
        std::uniform_real_distribution<double> magnitude(-400, 400);
        // The exponent runs from -20 to 20, so the size goes from 1e-20 to 1e20 with either sign:
        // tiny fractions as well as numbers past the range of a 64-bit integer.
        return (rng() & 1 ? -1 : 1) * std::pow(10.0, magnitude(rng) / 20.0);
    }
    case 3:
        return double(qint64(rng()) - qint64(rng()));
    case 4:
        return QString::number(rng());
    case 5: {
        QJsonArray a;
        for (int i = int(rng() % 4); i > 0; --i)
            a.append(randomValue(rng, depth + 1));
        return a;
    }
    default: {
        // Names the stored format uses, so that a random object lands in fields the reader looks
        // at. A name drawn twice overwrites its first value, so the object may hold fewer members
        // than the loop inserts.
        static char const *const keys[] = {"bands", "bandActivity", "callActivity", "rxText", "key",
                                           "time",  "savedAt",      "submode",      "tdrift", "text",
                                           "call",  "offset",       "20m"};
        QJsonObject o;
        for (int i = int(rng() % 5); i > 0; --i)
            o.insert(QString::fromLatin1(keys[rng() % std::size(keys)]), randomValue(rng, depth + 1));
        return o;
    }
    }
}

// Replaces a random member somewhere below the object with a random value.
void mutate(QJsonObject &o, std::mt19937 &rng, int depth = 0)
{
    // Also keeps the modulo below from dividing by zero.
    if (o.isEmpty())
        return;
    auto const keys = o.keys();
    auto const key = keys[int(rng() % keys.size())];
    auto value = o.value(key);
    // Two times in three a container is entered, otherwise it is replaced whole. An empty array is
    // always replaced, as it has no index to draw.
    if (depth < 6 && value.isObject() && rng() % 3) {
        auto inner = value.toObject();
        mutate(inner, rng, depth + 1);
        // toObject() returned a copy, so the change counts only once it is put back.
        o.insert(key, inner);
    } else if (depth < 6 && value.isArray() && !value.toArray().isEmpty() && rng() % 3) {
        auto array = value.toArray();
        int const index = int(rng() % array.size());
        if (array[index].isObject()) {
            auto inner = array[index].toObject();
            mutate(inner, rng, depth + 1);
            array[index] = inner;
        } else {
            array[index] = randomValue(rng, depth);
        }
        o.insert(key, array);
    } else {
        o.insert(key, randomValue(rng, depth));
    }
}

void exercise(QString const &path, QByteArray const &bytes, qint64 now)
{
    QFile file{path};
    ASSERT_TRUE(file.open(QFile::WriteOnly | QFile::Truncate));
    file.write(bytes);
    file.close();
    auto const read = readDocument(path);
    // A truncated or damaged file may be refused; getting this far without a crash is then the
    // whole check.
    if (read.status != ReadResult::Read)
        return;
    auto const restored = restore(entryOf(read.root, "Mine"), now);
    for (auto const &band : restored.bandActivityByBand)
        for (auto const &list : band)
            for (auto const &d : list)
                ASSERT_TRUE(isKnownSubmode(d.submode));
    // Undefined when the damage took "Other" away; the comparisons below can still hold then, as
    // two undefined values are equal.
    auto const other = read.root.value("configurations").toObject().value("Other");
    auto const written = documentWith(read.root, "Mine", entryJson(Snapshot{}), now);
    if (read.root.value("configurations").isObject()) {
        ASSERT_EQ(written.value("configurations").toObject().value("Other"), other);
        // a rename or a delete of one configuration takes its entry along and leaves the other's
        auto const mine = read.root.value("configurations").toObject().value("Mine");
        auto const renamed = withEntryRenamed(read.root, "Mine", "Renamed").value("configurations").toObject();
        ASSERT_EQ(renamed.value("Other"), other);
        ASSERT_EQ(renamed.value("Renamed"), mine);
        ASSERT_FALSE(renamed.contains("Mine"));
        ASSERT_EQ(withoutEntry(read.root, "Mine").value("configurations").toObject().value("Other"), other);
    }
}

TEST(ActivityStateFuzz, TruncatedFiles)
{
    QTemporaryDir dir;
    auto const path = dir.filePath("activity-state.json");
    auto const bytes = validFile();
    for (int n = 0; n <= bytes.size(); n += 7)
        exercise(path, bytes.left(n), 1700000200000);
}

TEST(ActivityStateFuzz, RandomlyMutatedDocumentsAndBytes)
{
    QTemporaryDir dir;
    auto const path = dir.filePath("activity-state.json");
    auto const valid = QJsonDocument::fromJson(validFile()).object();
    // A fixed seed, so a failing round comes up again on the next run.
    std::mt19937 rng{20240501};
    for (int i = 0; i < 1500; ++i) {
        auto doc = valid;
        for (int m = 1 + int(rng() % 4); m > 0; --m)
            mutate(doc, rng);
        auto bytes = QJsonDocument{doc}.toJson(QJsonDocument::Compact);
        if (i % 5 == 0 && !bytes.isEmpty()) // raw damage too
            bytes[int(rng() % bytes.size())] = char(rng());
        // The clock may lie before the saved time or, at up to 4000000000000, far after it, so
        // restore() meets ages of both signs.
        std::uniform_int_distribution<qint64> now(-1000, 4000000000000);
        exercise(path, bytes, now(rng));
    }
}

} // namespace
