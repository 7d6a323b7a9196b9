// Drag data and stored lists from outside: random, truncated and bit-flipped payloads into both
// drop paths of the schedule and into the list readers. Every run ends, never adds a row from a
// partial item or text, and (under the sanitizers) never reads out of bounds.
#include "Bands.h"
#include "DriftingDateTime.h"
#include "FrequencyList.h"
#include "StationList.h"

#include <QIODevice>
#include <QMimeData>

#include <gtest/gtest.h>
#include <random>

namespace {
using Item = FrequencyList_v3::Item;
using Items = FrequencyList_v3::FrequencyItems;

// Each test gets a new fixture whose generator starts from this seed, so its sequence does not
// depend on which other tests ran before it.
constexpr unsigned seed = 20240517;

// The fold writes the arguments from left to right into one stream. A list passed here gets its
// element count in front, unlike the payload built by items_payload().
template <typename... T>
QByteArray stream_of(T const &...values)
{
    QByteArray b;
    QDataStream s{&b, QIODevice::WriteOnly};
    (s << ... << values);
    return b;
}

// One item in each of several bands, so every whole item adds one row to an empty schedule.
Items distinct_band_items()
{
    // Sizes vary on purpose: key names and texts differ in length. The first item takes 8 + 8 + 8
    // + 4 = 28 bytes, the second 8 + 8 + 7 + 16 = 39, as each character of a text takes two bytes
    // after a 4-byte length.
    return {{1843500, Modes::ZEL, IARURegions::ALL, ""},
            {3578000, Modes::ALL, IARURegions::R1, "eighty"},
            {7078000, Modes::ZEL, IARURegions::R2, QString::fromUtf8("forty \u00e9")},
            {14078000, Modes::ZEL, IARURegions::R3, ""},
            {21078000, Modes::ALL, IARURegions::ALL, "fifteen metres beam"}};
}

QByteArray items_payload(Items const &items)
{
    QByteArray b;
    // Items follow each other with no count in front, which is the drag form; a reader can only
    // find the end by running out of data.
    QDataStream s{&b, QIODevice::WriteOnly};
    for (auto const &item : items)
        s << item;
    return b;
}

// Bytes of each whole item in the payload, in order.
QList<int> item_ends(Items const &items)
{
    // The ends are cumulative: 28 for the first item, 28 + 39 = 67 for the second. An item is
    // whole in a cut payload exactly when its end is at or below the cut.
    QList<int> ends;
    int end = 0;
    for (auto const &item : items)
        ends << (end += int(stream_of(item).size()));
    return ends;
}

class DropFuzz : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock stands still because expect_whole_rows() compares row times with the current
        // time for equality; a running clock could move on between the drop and the check.
        DriftingDateTime::setSystemClockForTesting([] { return qint64{1700000000000}; });
    }
    // Takes this test's fixed clock out again, so it does not stay installed for tests that run
    // later.
    void TearDown() override { DriftingDateTime::setSystemClockForTesting({}); }

    // Drops on the model itself, with no row, column or parent, and returns how many rows that
    // added. The drop has to report success even when the payload is damaged or empty, so the row
    // count is the only sign of what was accepted.
    int drop_frequencies(StationList &schedule, QByteArray const &payload)
    {
        QMimeData data;
        data.setData("application/kivo.Frequencies", payload);
        int const before = schedule.rowCount();
        EXPECT_TRUE(schedule.dropMimeData(&data, Qt::CopyAction, -1, -1, QModelIndex{}));
        return schedule.rowCount() - before;
    }

    // Rows a drop adds are whole: a known band (or none) that matches the frequency, and the
    // clock's time.
    void expect_whole_rows(StationList const &schedule)
    {
        auto const now = DriftingDateTime::currentDateTimeUtc();
        for (auto const &row : schedule.station_list()) {
            // For a frequency outside the bands find() gives an empty name, and the row must then
            // have an empty name too.
            EXPECT_EQ(row.band_name_, bands.find(row.frequency_));
            // The type is unsigned, so a set top bit only shows after the cast to a signed type.
            EXPECT_GE(static_cast<qint64>(row.frequency_), 0);
            EXPECT_EQ(row.switch_at_, now);
            EXPECT_EQ(row.switch_until_, now);
            EXPECT_TRUE(row.antenna_description_.isEmpty());
        }
    }

    // The schedules are given the address of this table, so it lives in the fixture and outlasts
    // each of them.
    Bands bands;
    std::mt19937 rng{seed};
};
} // namespace

// The cuts run from the empty payload to the complete one. Cut at 66, only the first item is whole
// and one row appears; at 67 the second item is complete and there are two.
TEST_F(DropFuzz, TruncatedFrequencyPayloadsAddOnlyWholeItems)
{
    auto const items = distinct_band_items();
    auto const payload = items_payload(items);
    auto const ends = item_ends(items);
    for (int cut = 0; cut <= payload.size(); ++cut) {
        StationList schedule{&bands};
        int const whole = int(std::count_if(ends.cbegin(), ends.cend(), [cut](int end) { return end <= cut; }));
        EXPECT_EQ(drop_frequencies(schedule, payload.left(cut)), whole) << "cut at " << cut;
        // The parser is called directly on the same bytes, so a wrong row count can be traced
        // either to the parsing or to the schedule.
        EXPECT_EQ(frequency_items_from_drag_data(payload.left(cut)), items.mid(0, whole)) << "cut at " << cut;
        expect_whole_rows(schedule);
    }
}

// Two of three rounds flip bits in a valid payload, which keeps most of its structure and gets
// deep into the reader; the third uses random bytes.
TEST_F(DropFuzz, BitFlippedAndRandomFrequencyPayloads)
{
    auto const payload = items_payload(distinct_band_items());
    std::uniform_int_distribution<int> byte{0, 255};
    for (int round = 0; round < 3000; ++round) {
        QByteArray data;
        if (round % 3 == 2) { // random bytes of random length
            data.resize(std::uniform_int_distribution<int>{0, 300}(rng));
            for (auto &c : data)
                c = char(byte(rng));
        } else { // flipped bits in a valid payload
            data = payload;
            // The same bit may be drawn twice and restored, so a round may leave the payload
            // valid. The checks below therefore set bounds and do not demand a failure.
            int const flips = std::uniform_int_distribution<int>{1, 8}(rng);
            for (int f = 0; f < flips; ++f) {
                int const at = std::uniform_int_distribution<int>{0, int(data.size()) - 1}(rng);
                data[at] = char(data[at] ^ (1 << std::uniform_int_distribution<int>{0, 7}(rng)));
            }
        }
        StationList schedule{&bands};
        // This row stands in the schedule before the drop and must come out unchanged and still
        // first.
        schedule.add({"20m", 14078000, {}, {}, "kept"});
        int const added = drop_frequencies(schedule, data);
        // An item takes at least 20 bytes (8 + two empty names + an empty text).
        EXPECT_LE(added, int(data.size()) / 20) << "round " << round;
        EXPECT_EQ(schedule.station_list().at(0), (StationList::Station{"20m", 14078000, {}, {}, "kept"}));
        // The kept row is left out because it would fail the check: it has a description and no
        // switch times. The other rows go into a list of their own.
        auto const rows = schedule.station_list().mid(1);
        StationList added_only{&bands, rows};
        expect_whole_rows(added_only);
        // Stops at the first bad round, so the log holds one payload. Its hex form can be replayed
        // without the generator.
        if (HasFailure()) {
            ADD_FAILURE() << "seed " << seed << " round " << round << " payload " << data.toHex().constData();
            break;
        }
    }
}

// A payload of texts dropped on a description cell fills that row and the ones below it, one text
// per row. A text that is cut off must leave its row as it was.
TEST_F(DropFuzz, DescriptionPayloads)
{
    QStringList const texts{"yagi", QString::fromUtf8("loop \u00e9"), "", "vertical 5/8"};
    QByteArray payload;
    QList<int> ends;
    {
        QDataStream s{&payload, QIODevice::WriteOnly};
        for (auto const &t : texts) {
            s << t;
            // Taken after each write, this gives the end of every text: 12, 28, 32 and 60. The
            // empty text still takes the 4 bytes of its length.
            ends << int(payload.size());
        }
    }
    auto schedule_of = [&] {
        auto *s = new StationList{&bands};
        // Each row starts with a description of its own, so an overwritten or shifted row can be
        // recognised.
        for (int i = 0; i < 6; ++i)
            s->add({"20m", Radio::Frequency(14000000 + i), {}, {}, QStringLiteral("row %1").arg(i)});
        return std::unique_ptr<StationList>{s};
    };
    auto drop = [&](StationList &s, QByteArray const &bytes, int row) {
        QMimeData data;
        data.setData("application/kivo.antenna-descriptions", bytes);
        EXPECT_TRUE(s.dropMimeData(&data, Qt::CopyAction, -1, -1, s.index(row, 4)));
    };
    for (int cut = 0; cut <= payload.size(); ++cut) {
        auto schedule = schedule_of();
        drop(*schedule, payload.left(cut), 1);
        int const whole = int(std::count_if(ends.cbegin(), ends.cend(), [cut](int end) { return end <= cut; }));
        for (int row = 0; row < 6; ++row) {
            auto const description = schedule->station_list().at(row).antenna_description_;
            // The drop starts at row 1, so text n lands in row n + 1. Cut at 28, two texts are
            // whole: rows 1 and 2 change and row 3 keeps "row 3". From 32 on row 3 becomes empty,
            // because an empty text is written like any other.
            bool const written = row >= 1 && row - 1 < whole;
            EXPECT_EQ(description, written ? texts.at(row - 1) : QStringLiteral("row %1").arg(row))
                << "cut " << cut << " row " << row;
        }
    }
    std::uniform_int_distribution<int> byte{0, 255};
    for (int round = 0; round < 2000; ++round) {
        QByteArray data = payload;
        if (round % 2) {
            data.resize(std::uniform_int_distribution<int>{0, 200}(rng));
            for (auto &c : data)
                c = char(byte(rng));
        } else {
            int const at = std::uniform_int_distribution<int>{0, int(data.size()) - 1}(rng);
            data[at] = char(data[at] ^ (1 << std::uniform_int_distribution<int>{0, 7}(rng)));
        }
        auto schedule = schedule_of();
        // Only rows 4 and 5 lie at or below the target, while the valid payload has four texts.
        // The surplus must be dropped without adding rows, and rows 0 to 3 must not change.
        drop(*schedule, data, 4);
        EXPECT_EQ(schedule->rowCount(), 6);
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(schedule->station_list().at(row).antenna_description_, QStringLiteral("row %1").arg(row));
        if (HasFailure()) {
            ADD_FAILURE() << "seed " << seed << " round " << round << " payload " << data.toHex().constData();
            break;
        }
    }
}

// The round number picks both the list type and the kind of damage, so every pairing recurs each
// nine rounds. Round 5, for example, has 5 % 3 = 2, the v2 list, and 5 / 3 % 3 = 1, the flipped
// bits.
TEST_F(DropFuzz, ListReadersOnDamagedData)
{
    Items const items = distinct_band_items();
    StationList::Stations const stations{
        {"20m", 14078000, QDateTime{QDate{2000, 1, 1}, QTime{9, 30}, Qt::UTC}, {}, "beam"},
        {"40m", 7078000, {}, QDateTime{QDate{2000, 1, 1}, QTime{23, 0}, Qt::UTC}, ""}};
    FrequencyList_v2::FrequencyItems const v2{{3578000, Modes::ZEL, IARURegions::R3}};
    // The order has to match the cases of the second switch, which choose the type to read by the
    // same index.
    QList<QByteArray> const valid{stream_of(items), stream_of(stations), stream_of(v2)};
    std::uniform_int_distribution<int> byte{0, 255};
    for (int round = 0; round < 3000; ++round) {
        auto const which = round % 3;
        QByteArray data = valid[which];
        switch (round / 3 % 3) {
        case 0:
            data.truncate(std::uniform_int_distribution<int>{0, int(data.size()) - 1}(rng));
            break;
        case 1:
            for (int f = 0; f < 4; ++f) {
                int const at = std::uniform_int_distribution<int>{0, int(data.size()) - 1}(rng);
                data[at] = char(data[at] ^ (1 << std::uniform_int_distribution<int>{0, 7}(rng)));
            }
            break;
        default:
            data.resize(std::uniform_int_distribution<int>{0, 120}(rng));
            for (auto &c : data)
                c = char(byte(rng));
        }
        QDataStream in{data};
        qsizetype size = 0;
        switch (which) {
        case 0: {
            Items back;
            in >> back;
            size = back.size();
            break;
        }
        case 1: {
            StationList::Stations back;
            in >> back;
            size = back.size();
            break;
        }
        default: {
            FrequencyList_v2::FrequencyItems back;
            in >> back;
            size = back.size();
        }
        }
        // A list is read whole or not at all.
        if (in.status() != QDataStream::Ok) {
            EXPECT_EQ(size, 0) << "round " << round;
        }
        // Bounds the result by the data that was there: 120 bytes allow at most 30 elements. A
        // reader that believed a damaged count and filled the list with blanks would break this.
        EXPECT_LE(size, data.size() / 4) << "round " << round;
    }
    // Truncation of a valid list always fails it and leaves it empty.
    for (int cut = 0; cut < valid[0].size(); ++cut) {
        QDataStream in{valid[0].left(cut)};
        // The list starts with an item, so finding it empty proves that the reader cleared it and
        // did not merely add nothing.
        Items back{Item{1, Modes::ALL, IARURegions::ALL, ""}};
        in >> back;
        EXPECT_NE(in.status(), QDataStream::Ok) << cut;
        EXPECT_TRUE(back.isEmpty()) << cut;
    }
}
