// The band-hopping schedule: cell editing rules, drops of working frequencies and of
// descriptions, duplicates and the stream form at both stream versions the program uses.
#include "Bands.h"
#include "DriftingDateTime.h"
#include "FrequencyList.h"
#include "StationList.h"

#include <QIODevice>
#include <QLocale>
#include <QMimeData>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {
using Station = StationList::Station;
using Stations = StationList::Stations;

// The date matters as much as the time: QDateTime equality covers both, and the list files a time
// typed into a cell under 1 January 2000. With another date here the comparisons with edited cells
// would fail.
QDateTime utc(int h, int m, int s = 0) { return QDateTime{QDate{2000, 1, 1}, QTime{h, m, s}, Qt::UTC}; }

// googletest builds a new fixture for each test, so the tests share no rows. The list is given the
// address of bands, so bands must stay declared before it: members are built in order and
// destroyed in reverse.
class StationListTest : public ::testing::Test
{
protected:
    // The expected frequency texts are written with a decimal point, so the locale is fixed here
    // and not taken from the machine.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    // The test clock is static and would outlive the test that set it. TearDown also runs after a
    // fatal assertion, so an empty function replaces it in that case too.
    void TearDown() override { DriftingDateTime::setSystemClockForTesting({}); }

    QModelIndex cell(int row, int column) const { return list.index(row, column); }

    Bands bands;
    StationList list{&bands};
};

// Builds a drag payload by hand: the items follow one another with no count in front, at
// QDataStream's default version. The caller owns the returned object.
QMimeData *frequencies(FrequencyList_v3::FrequencyItems const &items)
{
    QByteArray bytes;
    QDataStream s{&bytes, QIODevice::WriteOnly};
    for (auto const &item : items)
        s << item;
    auto *data = new QMimeData;
    data->setData("application/kivo.Frequencies", bytes);
    return data;
}

// The same layout with plain QStrings, again without a count and owned by the caller. The order of
// the texts is the order in which rows receive them.
QMimeData *descriptions(QStringList const &texts)
{
    QByteArray bytes;
    QDataStream s{&bytes, QIODevice::WriteOnly};
    for (auto const &t : texts)
        s << t;
    auto *data = new QMimeData;
    data->setData("application/kivo.antenna-descriptions", bytes);
    return data;
}
} // namespace

TEST_F(StationListTest, TimeCells)
{
    list.add({"20m", 14078000, utc(8, 0), utc(10, 0), "beam"});
    struct Case
    {
        char const *typed;
        QDateTime stored;
        char const *shown;
    };
    // Text that is no time, such as "930" without a colon or "24:00", clears the cell, and the
    // edit still counts as accepted. "0:00" is a real midnight and must not be taken for an empty
    // cell. Seconds are stored but not shown: "21:05:30" keeps its 30 s and reads "21:05".
    Case const cases[] = {
        {"930", QDateTime{}, ""},     {"9:30", utc(9, 30), "09:30"}, {"21:05:30", utc(21, 5, 30), "21:05"},
        {"0:00", utc(0, 0), "00:00"}, {"24:00", QDateTime{}, ""},    {"ab", QDateTime{}, ""},
    };
    // The cases edit one and the same row in turn, so "24:00" has the midnight of the case before
    // it to clear.
    for (auto const &c : cases) {
        // A new spy per case starts its count at zero.
        QSignalSpy changed{&list, &QAbstractItemModel::dataChanged};
        EXPECT_TRUE(list.setData(cell(0, 2), c.typed, Qt::EditRole)) << c.typed;
        auto const &row = list.station_list().at(0);
        EXPECT_EQ(row.switch_at_, c.stored) << c.typed;
        // Validity is compared by itself, so that a cleared cell is proved to hold no time and not
        // merely to compare equal.
        EXPECT_EQ(row.switch_at_.isValid(), c.stored.isValid()) << c.typed;
        EXPECT_EQ(row.switch_until_, utc(10, 0)) << c.typed; // the other time is kept
        EXPECT_EQ(cell(0, 2).data().toString(), QString{c.shown}) << c.typed;
        ASSERT_EQ(changed.count(), 2) << c.typed; // the cell, then the row's other time cell
        EXPECT_EQ(changed[1][0].value<QModelIndex>().column(), 3);
    }
    // The same edit one column further on must reach the other field, switch_until_.
    EXPECT_TRUE(list.setData(cell(0, 3), "9:30", Qt::EditRole));
    EXPECT_EQ(list.station_list().at(0).switch_until_, utc(9, 30));
    EXPECT_EQ(list.station_list().at(0).switch_until_.time().second(), 0);
    // Checks the helper itself: if it dropped the seconds, the "21:05:30" case above would prove
    // less than it seems to.
    EXPECT_EQ(utc(21, 5, 30).time().second(), 30);
}

TEST_F(StationListTest, FrequencyAndBandCells)
{
    list.add({"20m", 14078000, utc(8, 0), utc(10, 0), ""});
    // Zero is a shorthand that depends on the row's band: on 20m it becomes 14000000. Repeating
    // that value on the next line changes nothing and gives false, unlike the band and description
    // cells below, which answer true.
    EXPECT_TRUE(list.setData(cell(0, 1), 0ull, Qt::EditRole)); // the band's lower limit
    EXPECT_EQ(list.station_list().at(0).frequency_, 14000000u);
    EXPECT_FALSE(list.setData(cell(0, 1), 14000000ull, Qt::EditRole)); // unchanged
    EXPECT_FALSE(list.setData(cell(0, 1), "abc", Qt::EditRole));

    // The spy starts after the edits above, so it counts the signals of the next edit alone.
    QSignalSpy changed{&list, &QAbstractItemModel::dataChanged};
    // 7074000 Hz lies in 40m, so the band name follows the frequency. That is why a second signal
    // comes for column 0: a view would otherwise go on showing 20m.
    EXPECT_TRUE(list.setData(cell(0, 1), 7074000ull, Qt::EditRole));
    EXPECT_EQ(list.station_list().at(0).frequency_, 7074000u);
    EXPECT_EQ(list.station_list().at(0).band_name_, "40m");
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[1][0].value<QModelIndex>().column(), 0);
    // The escape takes exactly four hex digits, so the text is "7.074", a no-break space and "000
    // MHz": the last three digits of 7074000 are set apart.
    EXPECT_EQ(cell(0, 1).data().toString(), QString::fromUtf8("7.074\u00a0000 MHz"));

    // Digits given as a string are accepted like a number, while "abc" above was refused.
    EXPECT_TRUE(list.setData(cell(0, 1), QString{"15000000"}, Qt::EditRole));
    EXPECT_EQ(list.station_list().at(0).band_name_, "");       // outside every band
    EXPECT_TRUE(list.setData(cell(0, 1), 0ull, Qt::EditRole)); // no band: 0 stays 0
    EXPECT_EQ(list.station_list().at(0).frequency_, 0u);

    EXPECT_TRUE(list.setData(cell(0, 0), "40m", Qt::EditRole));
    EXPECT_EQ(list.station_list().at(0).band_name_, "40m");
    EXPECT_TRUE(list.setData(cell(0, 0), "40m", Qt::EditRole)); // true even when unchanged
    // Band names are matched with their case, so "40M" is no band.
    EXPECT_FALSE(list.setData(cell(0, 0), "40M", Qt::EditRole));
    // The value is one the cell has just taken; the role alone makes the model refuse it.
    EXPECT_FALSE(list.setData(cell(0, 0), "40m", Qt::DisplayRole));
    // Behind the text "40m" the cell offers the band's lower limit as a number.
    EXPECT_EQ(cell(0, 0).data(Qt::UserRole).toULongLong(), 7000000u);
    EXPECT_TRUE(list.setData(cell(0, 4), "vertical", Qt::EditRole));
    EXPECT_TRUE(list.setData(cell(0, 4), "vertical", Qt::EditRole));

    // The band cell is not editable in a view, yet setData accepted a band name above: the flags
    // limit the view, not callers of the model.
    EXPECT_FALSE(list.flags(cell(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(list.flags(cell(0, 0)) & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(list.flags(cell(0, 1)) & Qt::ItemIsDragEnabled);
    EXPECT_TRUE(list.flags(cell(0, 4)) & Qt::ItemIsEditable);
    EXPECT_EQ(list.headerData(2, Qt::Horizontal).toString(), "Switch at (UTC)");
}

TEST_F(StationListTest, SortByBandOrdersByFrequency)
{
    // The rows go in with the highest frequency first and with rising times, so neither an
    // untouched list nor one ordered by time would pass.
    list.station_list({{"2m", 144178000, utc(1, 0), utc(2, 0), ""},
                       {"160m", 1843500, utc(3, 0), utc(4, 0), ""},
                       {"20m", 14078000, utc(5, 0), utc(6, 0), ""}});
    list.sort(0);
    EXPECT_EQ(cell(0, 0).data().toString(), "160m");
    EXPECT_EQ(cell(1, 0).data().toString(), "20m");
    EXPECT_EQ(cell(2, 0).data().toString(), "2m");
}

TEST_F(StationListTest, DroppedFrequenciesAddOneRowPerNewBand)
{
    // The lambda holds the moment by value, since the clock may call it after this line's scope
    // has gone. The moment differs from the helper's date, so a stored 2000 date would show up.
    qint64 const now = QDateTime{QDate{2024, 5, 17}, QTime{13, 45, 10}, Qt::UTC}.toMSecsSinceEpoch();
    DriftingDateTime::setSystemClockForTesting([now] { return now; });
    list.add({"20m", 14078000, utc(8, 0), utc(10, 0), ""});
    // The first item opens a 40m row. The second is also in 40m and the third in 20m, which the
    // list already has, so one row becomes two and the new one keeps 7078000, the first frequency.
    std::unique_ptr<QMimeData> data{frequencies({{7078000, Modes::ZEL, IARURegions::ALL, ""},
                                                 {7080000, Modes::ZEL, IARURegions::ALL, ""},
                                                 {14080000, Modes::ZEL, IARURegions::ALL, ""}})};
    EXPECT_TRUE(list.dropMimeData(data.get(), Qt::CopyAction, -1, -1, QModelIndex{}));
    ASSERT_EQ(list.rowCount(), 2);
    auto const &added = list.station_list().at(1);
    // The clock stands still, so this later reading equals the one the drop stored in both time
    // fields.
    auto const clock = DriftingDateTime::currentDateTimeUtc();
    EXPECT_EQ(added, (Station{"40m", 7078000, clock, clock, ""}));
    EXPECT_EQ(cell(1, 2).data().toString(), "13:45");
    EXPECT_EQ(cell(1, 3).data().toString(), "13:45");

    // A drop onto a description cell without descriptions falls through to the frequencies.
    std::unique_ptr<QMimeData> more{frequencies({{3578000, Modes::ZEL, IARURegions::ALL, ""}})};
    EXPECT_TRUE(list.dropMimeData(more.get(), Qt::MoveAction, 0, 0, cell(0, 4)));
    EXPECT_EQ(list.rowCount(), 3);
    EXPECT_TRUE(list.dropMimeData(more.get(), Qt::IgnoreAction, -1, -1, QModelIndex{}));
    EXPECT_EQ(list.rowCount(), 3);
    QMimeData other;
    // The text reads like a frequency, but plain text is not one of the model's two formats, so
    // the drop is refused.
    other.setText("14.078");
    EXPECT_FALSE(list.dropMimeData(&other, Qt::CopyAction, -1, -1, QModelIndex{}));
}

TEST_F(StationListTest, DroppedDescriptionsRunDownFromTheTarget)
{
    list.station_list({{"20m", 14078000, utc(1, 0), utc(2, 0), "a"},
                       {"40m", 7078000, utc(3, 0), utc(4, 0), "b"},
                       {"80m", 3578000, utc(5, 0), utc(6, 0), "c"}});
    auto shown = [&] {
        QStringList texts;
        for (auto const &s : list.station_list())
            texts << s.antenna_description_;
        return texts;
    };
    std::unique_ptr<QMimeData> two{descriptions({"yagi", "loop"})};
    EXPECT_TRUE(list.dropMimeData(two.get(), Qt::CopyAction, -1, -1, cell(2, 4))); // the last row
    EXPECT_EQ(shown(), (QStringList{"a", "b", "yagi"}));
    // More texts than rows below: the rest are discarded, nothing wraps to the top.
    std::unique_ptr<QMimeData> three{descriptions({"delta", "quad", "rhombic"})};
    EXPECT_TRUE(list.dropMimeData(three.get(), Qt::CopyAction, -1, -1, cell(2, 4)));
    EXPECT_EQ(shown(), (QStringList{"a", "b", "delta"}));
    // The target is row 0, so "yagi" and "loop" fill rows 0 and 1, and row 2 keeps "delta" because
    // the texts have run out.
    EXPECT_TRUE(list.dropMimeData(two.get(), Qt::CopyAction, -1, -1, cell(0, 4)));
    EXPECT_EQ(shown(), (QStringList{"yagi", "loop", "delta"}));

    // Dragging band and description cells carries their display texts.
    EXPECT_EQ(list.mimeTypes(), (QStringList{"application/kivo.antenna-descriptions", "application/kivo.Frequencies"}));
    // The cells are passed with the lower row first. The payload keeps that order and does not
    // sort by row, which is why "delta" lands above "40m" in the other list.
    std::unique_ptr<QMimeData> dragged{list.mimeData({cell(2, 4), cell(1, 0)})};
    StationList other{&bands};
    other.station_list({{"20m", 1, {}, {}, ""}, {"20m", 2, {}, {}, ""}});
    EXPECT_TRUE(other.dropMimeData(dragged.get(), Qt::CopyAction, -1, -1, other.index(0, 4)));
    EXPECT_EQ(other.station_list().at(0).antenna_description_, "delta");
    EXPECT_EQ(other.station_list().at(1).antenna_description_, "40m");
}

TEST_F(StationListTest, AddRemoveAndDuplicates)
{
    Station const row{"20m", 14078000, utc(8, 0), utc(10, 0), "beam"};
    EXPECT_TRUE(list.add(row).isValid());
    EXPECT_FALSE(list.add(row).isValid());
    // Rows are duplicates only when the description matches too; one changed field is enough for a
    // second row on the same band and frequency.
    auto changed = row;
    changed.antenna_description_ = "dipole";
    EXPECT_TRUE(list.add(changed).isValid());
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_TRUE(list.insertRows(0, 1));
    EXPECT_EQ(list.station_list().at(0), Station{});
    // The rows are now blank, "beam" and "dipole". Removing rows 2 and 0 leaves the middle one; if
    // the first removal shifted the second target, a wrong row would survive.
    EXPECT_TRUE(list.removeDisjointRows({cell(2, 0), cell(0, 0)}));
    EXPECT_EQ(list.station_list(), Stations{row});
    EXPECT_TRUE(list.remove(row));
    EXPECT_FALSE(list.remove(row));
    EXPECT_FALSE(list.removeRows(0, 1));
}

TEST_F(StationListTest, StreamRoundTripAtBothVersions)
{
    // The second station gathers the edge cases: no band, an invalid time, midnight and a null
    // description.
    Stations const stations{{"20m", 14078000, utc(8, 0), utc(10, 30, 15), "beam"},
                            {"", 15000000, QDateTime{}, utc(0, 0), QString{}}};
    for (int version : {int(QDataStream::Qt_4_0), int(QDataStream::Qt_DefaultCompiledVersion)}) {
        QByteArray bytes;
        {
            QDataStream out{&bytes, QIODevice::WriteOnly};
            out.setVersion(version);
            out << stations;
        }
        QDataStream in{bytes};
        // The stream does not record its version, so the reader must be set to the writer's or the
        // fields would be misread.
        in.setVersion(version);
        Stations back;
        in >> back;
        EXPECT_EQ(in.status(), QDataStream::Ok) << version;
        EXPECT_EQ(back, stations) << version;
        ASSERT_EQ(back.size(), 2);
        // QDateTime equality compares moments and not their labels, so the UTC label needs its own
        // check.
        EXPECT_EQ(back[0].switch_at_.timeSpec(), Qt::UTC);
        EXPECT_TRUE(back[1].band_name_.isEmpty());
        // A null QString equals an empty one, so the comparison of whole lists could not notice
        // the loss of the null state.
        EXPECT_TRUE(back[1].antenna_description_.isNull());

        // A time without zone information comes back as the same UTC time of day.
        QByteArray local_bytes;
        {
            QDataStream out{&local_bytes, QIODevice::WriteOnly};
            out.setVersion(version);
            // 9:30 local time is relabelled, not converted: it must return as 9:30 UTC whatever
            // the machine's zone.
            out << Station{"40m", 7078000, QDateTime{QDate{2000, 1, 1}, QTime{9, 30}, Qt::LocalTime}, utc(1, 0), ""};
        }
        QDataStream local_in{local_bytes};
        local_in.setVersion(version);
        Station local_back;
        local_in >> local_back;
        EXPECT_EQ(local_back.switch_at_, utc(9, 30)) << version;
        EXPECT_EQ(local_back.switch_at_.timeSpec(), Qt::UTC) << version;
    }
    // The band name comes first, as a QString.
    QByteArray bytes;
    QDataStream out{&bytes, QIODevice::WriteOnly};
    out << stations[0];
    // The length counts bytes: three UTF-16 characters make 6. With the 4-byte length that is 10
    // bytes, so the frequency starts at offset 10 as a big-endian 64-bit number; 0xD6D030 is
    // 14078000.
    EXPECT_EQ(bytes.left(10), QByteArray::fromHex("00000006"
                                                  "00320030006D"));
    EXPECT_EQ(bytes.mid(10, 8), QByteArray::fromHex("0000000000D6D030"));
}
