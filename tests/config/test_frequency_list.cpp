// The working-frequency list: defaults, filter, best working frequency, editing, adding,
// merging and removing, and the stream and drag forms, byte for byte.
#include "Bands.h"
#include "FrequencyList.h"

#include <QIODevice>
#include <QLocale>
#include <QMimeData>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {
using Item = FrequencyList_v3::Item;
using Items = FrequencyList_v3::FrequencyItems;

// fromHex() skips characters that are not hex digits, so the blanks inside some of the strings
// below have no effect.
QByteArray hex(char const *text) { return QByteArray::fromHex(text); }

// The version has to be set before the value is written, as it governs how Qt's own types are
// encoded.
template <typename T>
QByteArray written(T const &value, int version = QDataStream::Qt_DefaultCompiledVersion)
{
    QByteArray b;
    QDataStream s{&b, QIODevice::WriteOnly};
    s.setVersion(version);
    s << value;
    return b;
}

class FrequencyListTest : public ::testing::Test
{
protected:
    // The expected texts contain formatted numbers; the C locale fixes their decimal point
    // whatever the machine's settings are.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }

    // Frequencies of the visible rows in proxy order.
    QList<Radio::Frequency> visible() const
    {
        // Iterating the list follows the filter and the sorting, whereas frequency_list() without
        // arguments also returns hidden items. The tests rely on this difference.
        QList<Radio::Frequency> result;
        for (auto const &item : list)
            result << item.frequency_;
        return result;
    }

    // Must stay above the list, which takes its address: members are built in order and destroyed
    // in reverse, so the table exists for as long as the list does.
    Bands bands;
    FrequencyList_v3 list{&bands};
};
} // namespace

TEST_F(FrequencyListTest, DefaultsAndTheirStoredBytes)
{
    // A new list is empty; the defaults appear only on request.
    EXPECT_EQ(list.rowCount(), 0);
    list.reset_to_defaults();
    ASSERT_EQ(list.rowCount(), 12);
    QList<Radio::Frequency> const expected{1843500,  3578000,  5363000,  7078000,  10130000, 14078000,
                                           18104000, 21078000, 24922000, 28078000, 50318000, 144178000};
    EXPECT_EQ(visible(), expected);
    for (auto const &item : list.frequency_list()) {
        EXPECT_EQ(item.mode_, Modes::ZEL);
        EXPECT_EQ(item.region_, IARURegions::ALL);
        EXPECT_TRUE(item.description_.isEmpty());
        EXPECT_FALSE(item.description_.isNull()); // streams with length 0, not 0xFFFFFFFF
    }
    auto const item_20m = list.frequency_list().at(5);
    // The parts are the frequency in 8 bytes (0xD6D030 is 14078000), the keys "ZEL" and "ALL",
    // each with a length that counts its zero, and the length 0 of the empty description: 28 bytes
    // in all.
    QByteArray const bytes_20m = hex("0000000000D6D030"
                                     "000000045A454C00"
                                     "00000004414C4C00"
                                     "00000000");
    EXPECT_EQ(written(item_20m), bytes_20m);
    EXPECT_EQ(written(item_20m, QDataStream::Qt_4_0), bytes_20m); // the settings file's stream version
    // The older item types write the same fields in the same order but stop earlier: this one
    // after the region, the first one after the mode. An item does not carry its own format, so
    // the reader must know which type it was.
    EXPECT_EQ(written(FrequencyList_v2::Item{14078000, Modes::ZEL, IARURegions::R2}), hex("0000000000D6D030"
                                                                                          "000000045A454C00"
                                                                                          "0000000352 3200"));
    EXPECT_EQ(written(FrequencyList::Item{14078000, Modes::ALL}), hex("0000000000D6D030"
                                                                      "00000004414C4C00"));
    // The description is stored as UTF-16 with its length in bytes: six letters give 12, or 0x0C.
    Item const described{7078000, Modes::ALL, IARURegions::R1, "Dipole"};
    EXPECT_EQ(written(described), hex("00000000006C0070"
                                      "00000004414C4C00"
                                      "0000000352 3100"
                                      "0000000C004400690070006F006C0065"));
    // A null text is written differently from an empty one, which is why the defaults are checked
    // for null above.
    EXPECT_EQ(written(Item{7078000, Modes::ALL, IARURegions::R1, QString{}}).right(4), hex("FFFFFFFF"));

    // Counted lists read back, also at the settings file's version; v2 items read as v2.
    for (int version : {int(QDataStream::Qt_4_0), int(QDataStream::Qt_DefaultCompiledVersion)}) {
        QDataStream in{written(list.frequency_list(), version)};
        // The reader has to be set to the writer's version before the first extraction.
        in.setVersion(version);
        Items back;
        in >> back;
        EXPECT_EQ(back, list.frequency_list());
    }
    FrequencyList_v2::FrequencyItems v2{{14078000, Modes::ZEL, IARURegions::R2},
                                        {7078000, Modes::ALL, IARURegions::R3}};
    QDataStream in{written(v2)};
    FrequencyList_v2::FrequencyItems v2_back;
    in >> v2_back;
    ASSERT_EQ(v2_back.size(), 2);
    EXPECT_EQ(v2_back[1].region_, IARURegions::R3);
}

TEST_F(FrequencyListTest, ListReaderDropsALaterTruncatedList)
{
    list.reset_to_defaults();
    // The full form is the 4-byte count followed by twelve items, each ending in the length of an
    // empty text. Cutting 3 bytes damages just that last length, yet the eleven items read before
    // it must go too.
    auto const full = written(list.frequency_list());
    struct Case
    {
        char const *what;
        QByteArray data;
    };
    Case const cases[] = {
        {"cut in the last item", full.left(full.size() - 3)},
        {"count beyond the data", hex("FFFFFFF0") + full.mid(4)},
        {"count only", hex("00000005")},
    };
    for (auto const &c : cases) {
        QDataStream in{c.data};
        // The old item shows whether a failed read clears the target.
        Items back{Item{1, Modes::ALL, IARURegions::ALL, "old"}};
        in >> back;
        EXPECT_TRUE(back.isEmpty()) << c.what;
        EXPECT_NE(in.status(), QDataStream::Ok) << c.what;
    }
}

// The result is a row of the filtered and sorted view, or -1. The band of the dial frequency is
// decided first, and the nearest item is then sought inside that band only.
TEST_F(FrequencyListTest, BestWorkingFrequency)
{
    list.reset_to_defaults();
    // Gives the row at the time of the call, so the expectations need no fixed numbers. A
    // frequency that is not listed gives -1, which is also the value for "nothing found", so a
    // mistyped frequency in the table would quietly change what is expected.
    auto row_of = [&](Radio::Frequency f) {
        auto const rows = visible();
        return int(rows.indexOf(f));
    };
    struct Case
    {
        Radio::Frequency dial;
        int expected_row;
    };
    // 14000000 and 14350000 are the limits of the 20m band and still count. 15000000 lies in no
    // band and gets -1, although 14078000 is not far away.
    Case const cases[] = {
        {14080000, row_of(14078000)},
        {14000000, row_of(14078000)},
        {14350000, row_of(14078000)},
        {15000000, -1},
        {0, -1},
        {7000000, row_of(7078000)},
        {145000000, row_of(144178000)},
        {250000000000u, -1}, // 1mm: no item in the band
    };
    for (auto const &c : cases)
        EXPECT_EQ(list.best_working_frequency(c.dial), c.expected_row) << c.dial;
    EXPECT_EQ(list.best_working_frequency(QString{"20m"}), row_of(14078000));
    EXPECT_EQ(list.best_working_frequency(QString{"2m"}), row_of(144178000));
    EXPECT_EQ(list.best_working_frequency(QString{""}), -1);
    EXPECT_EQ(list.best_working_frequency(QString{"1mm"}), -1);
    EXPECT_EQ(list.best_working_frequency(QString{"20M"}), -1);

    // A tie keeps the earlier row in proxy order, sorted or not.
    list.frequency_list({{7080000, Modes::ZEL, IARURegions::ALL, ""}, {7070000, Modes::ZEL, IARURegions::ALL, ""}});
    // 7075000 is 5000 away from both items, so their order decides: row 0 holds 7080000 now and
    // 7070000 after the sort.
    EXPECT_EQ(list.best_working_frequency(7075000), 0);
    EXPECT_EQ(list.index(0, 2).data(Qt::UserRole).toULongLong(), 7080000u);
    list.sort(2);
    EXPECT_EQ(list.index(0, 2).data(Qt::UserRole).toULongLong(), 7070000u);
    EXPECT_EQ(list.best_working_frequency(7075000), 0);
    // Without a tie the distance decides: 1000 to 7080000 in row 1 against 9000 to 7070000 in row
    // 0.
    EXPECT_EQ(list.best_working_frequency(7079000), 1);
    EXPECT_EQ(list.best_working_frequency(QString{"40m"}), 0);
}

// An item is visible when both its region and its mode pass. ALL passes on either side: as a
// filter value it lets every item through, and as an item's own value it matches every filter.
TEST_F(FrequencyListTest, RegionAndModeFilter)
{
    list.frequency_list({{14078000, Modes::ZEL, IARURegions::ALL, "all"},
                         {14079000, Modes::ZEL, IARURegions::R1, "r1"},
                         {14080000, Modes::ALL, IARURegions::R2, "r2"},
                         {14081000, Modes::ZEL, IARURegions::R3, "r3"}});
    QSignalSpy resets{&list, &QAbstractItemModel::layoutChanged};
    list.filter(IARURegions::R2, Modes::ALL);
    EXPECT_EQ(visible(), (QList<Radio::Frequency>{14078000, 14080000}));
    EXPECT_EQ(list.filtered_bands(), QSet<QString>{"20m"});
    list.filter(IARURegions::R2, Modes::ZEL); // nothing more hidden: all items are ZEL or ALL
    EXPECT_EQ(visible(), (QList<Radio::Frequency>{14078000, 14080000}));
    EXPECT_EQ(list.frequency_list().size(), 4);
    // The best working frequency only looks at visible rows.
    EXPECT_EQ(list.best_working_frequency(14081000), 1);
    // find() covers the visible rows too, so a stored but hidden item counts as not found.
    EXPECT_EQ(list.find(14079000), list.end());
    ASSERT_NE(list.find(14080000), list.end());
    EXPECT_EQ(list.find(14080000)->description_, "r2");

    list.filter(IARURegions::ALL, Modes::ALL);
    EXPECT_EQ(visible().size(), 4);
    list.frequency_list_merge(
        {{7078000, Modes::ALL, IARURegions::R3, ""}, {15000000, Modes::ZEL, IARURegions::R1, ""}});
    // all_bands() uses its own arguments and not the current filter, and it accepts an item when
    // the region or the mode passes, where the filter needs both. Mode ALL passes everything, so
    // the R3 item in 40m is counted as well as the R1 item at 15000000, whose band name is empty.
    EXPECT_EQ(list.all_bands(IARURegions::R2, Modes::ALL), (QSet<QString>{"20m", "40m", ""}));
    // Region R3 or mode ALL: the R3 items and the ALL-mode item.
    EXPECT_EQ(list.all_bands(IARURegions::R3, static_cast<Modes::Mode>(3)), (QSet<QString>{"20m", "40m"}));
}

TEST_F(FrequencyListTest, AddMergeAndRemove)
{
    list.reset_to_defaults();
    Item const twenty{14078000, Modes::ZEL, IARURegions::ALL, ""};
    // Items are equal only if all fields agree. This one equals a default and is refused; the same
    // frequency with the description "beam" is accepted below.
    EXPECT_FALSE(list.add(twenty).isValid());
    EXPECT_EQ(list.rowCount(), 12);
    auto const added = list.add({14078000, Modes::ZEL, IARURegions::ALL, "beam"});
    ASSERT_TRUE(added.isValid());
    EXPECT_EQ(added.column(), 0);
    EXPECT_EQ(list.index(added.row(), 4).data().toString(), "beam");
    // Added but hidden by the filter: an invalid index.
    list.filter(IARURegions::R1, Modes::ALL);
    // The item is stored all the same, as the size shows: 12 defaults, "beam" and this one make
    // 14. An invalid index therefore does not prove that add() refused the item.
    EXPECT_FALSE(list.add({3573000, Modes::ZEL, IARURegions::R2, ""}).isValid());
    EXPECT_EQ(list.frequency_list().size(), 14);
    list.filter(IARURegions::ALL, Modes::ALL);

    // Equal incoming items that are new are all added; stored ones are not.
    Item const fresh{10136000, Modes::ZEL, IARURegions::ALL, ""};
    QSignalSpy inserted{&list, &QAbstractItemModel::rowsInserted};
    list.frequency_list_merge({fresh, twenty, fresh});
    // 14 items and two copies of the new one make 16. The copies are compared with the stored
    // items, not with each other.
    EXPECT_EQ(list.frequency_list().size(), 16);
    EXPECT_EQ(inserted.count(), 1); // one announcement for both
    list.frequency_list_merge({twenty});
    // A merge that brings nothing new must not announce an insertion.
    EXPECT_EQ(inserted.count(), 1);

    // Removes one occurrence only; the second copy from the merge stays.
    EXPECT_TRUE(list.remove(fresh));
    EXPECT_EQ(list.frequency_list().count(fresh), 1);
    EXPECT_FALSE(list.remove({1, Modes::ALL, IARURegions::ALL, ""}));

    // Disjoint rows, given in any order, remove exactly those items.
    auto const before = list.frequency_list();
    EXPECT_TRUE(list.removeDisjointRows({list.index(1, 0), list.index(5, 0), list.index(3, 0)}));
    auto expected = before;
    // Taken out from the highest position down, so that no removal shifts the positions still to
    // come.
    expected.remove(5);
    expected.remove(3);
    expected.remove(1);
    EXPECT_EQ(list.frequency_list(), expected);
    // The items come back in the order of the indexes passed in, not in row order.
    EXPECT_EQ(list.frequency_list({list.index(2, 0), list.index(0, 0)}), (Items{expected[2], expected[0]}));
    // The explicit type selects the overload that replaces the whole list; it returns the items
    // that were stored before.
    auto const previous = list.frequency_list(Items{});
    EXPECT_EQ(previous, expected);
    EXPECT_EQ(list.rowCount(), 0);
}

// The columns are region, mode, frequency, frequency in MHz and description. setData() returns
// true only when the stored item really changed.
TEST_F(FrequencyListTest, EditingCells)
{
    list.frequency_list(
        {{14078000, Modes::ZEL, IARURegions::ALL, "dipole"}, {15000000, Modes::ALL, IARURegions::R1, ""}});
    QSignalSpy changed{&list, &QAbstractItemModel::dataChanged};
    auto cell = [&](int row, int column) { return list.index(row, column); };

    // None of these four edits may signal a change: the MHz column is only a view of the
    // frequency, the second has the wrong role, the third is no number, and the last sets the
    // value already there.
    EXPECT_FALSE(list.setData(cell(0, 3), "14.1", Qt::EditRole));
    EXPECT_FALSE(list.setData(cell(0, 2), 14100000ull, Qt::DisplayRole));
    EXPECT_FALSE(list.setData(cell(0, 2), "abc", Qt::EditRole));
    EXPECT_FALSE(list.setData(cell(0, 2), 14078000ull, Qt::EditRole)); // unchanged
    EXPECT_EQ(changed.count(), 0);

    ASSERT_TRUE(list.setData(cell(0, 2), 14074000ull, Qt::EditRole));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>(), cell(0, 1)); // from the mode cell ...
    EXPECT_EQ(changed[0][1].value<QModelIndex>(), cell(0, 2)); // ... to the edited one
    EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>{Qt::EditRole});
    // A text is accepted as well if it converts to a number, as an editor widget may deliver one.
    EXPECT_TRUE(list.setData(cell(0, 2), QString{"14075000"}, Qt::EditRole));

    // An unknown text is not rejected but becomes ALL. The first edit therefore changes the mode
    // from ZEL and returns true, while the same edit again changes nothing and returns false.
    EXPECT_TRUE(list.setData(cell(0, 1), "zel", Qt::EditRole)); // not a display name: ALL
    EXPECT_EQ(list.frequency_list()[0].mode_, Modes::ALL);
    EXPECT_FALSE(list.setData(cell(0, 1), "zel", Qt::EditRole)); // already ALL
    EXPECT_TRUE(list.setData(cell(0, 1), "ZEL", Qt::EditRole));
    EXPECT_TRUE(list.setData(cell(0, 0), "Region 3", Qt::EditRole));
    EXPECT_EQ(list.frequency_list()[0].region_, IARURegions::R3);
    EXPECT_TRUE(list.setData(cell(0, 4), "beam", Qt::EditRole));
    EXPECT_FALSE(list.setData(cell(0, 4), "beam", Qt::EditRole));

    // Display texts, the out-of-band label and the MHz view.
    EXPECT_EQ(cell(0, 2).data().toString(), QString::fromUtf8("14.075\u00a0000 MHz (20m)"));
    EXPECT_EQ(cell(1, 2).data().toString(), QString::fromUtf8("15.000\u00a0000 MHz (OOB)"));
    EXPECT_EQ(cell(1, 3).data().toString(), QString::fromUtf8("15.000\u00a0000 MHz (OOB)"));
    // For editing, the MHz column gives a bare number with six decimals, without the space, the
    // unit or the band.
    EXPECT_EQ(cell(1, 3).data(Qt::EditRole).toString(), "15.000000");
    EXPECT_FALSE(cell(1, 3).data(Qt::UserRole).isValid());
    EXPECT_EQ(cell(1, 0).data().toString(), "Region 1");
    EXPECT_EQ(cell(1, 1).data().toString(), "All");
    EXPECT_EQ(cell(0, 2).data(Qt::EditRole).typeId(), QMetaType::ULongLong);
    EXPECT_EQ(list.headerData(3, Qt::Horizontal).toString(), "Frequency (MHz)");

    auto const flags = list.flags(cell(0, 3));
    EXPECT_FALSE(flags & Qt::ItemIsEditable);
    EXPECT_FALSE(flags & Qt::ItemIsDragEnabled);
    EXPECT_TRUE(list.flags(cell(0, 4)) & Qt::ItemIsDragEnabled);
    // The invalid index stands for the empty area of a view; it must accept drops so that items
    // can be dropped there and not only on a row.
    EXPECT_TRUE(list.flags(QModelIndex{}) & Qt::ItemIsDropEnabled);

    // New rows are blank items.
    EXPECT_FALSE(list.insertRows(0, 0));
    // Row 1 is the position of the first new row, so the two old items end up in rows 0 and 3.
    ASSERT_TRUE(list.insertRows(1, 2));
    EXPECT_EQ(list.frequency_list()[1], (Item{0, Modes::ALL, IARURegions::ALL, ""}));
    // Rows 3 and 4 are asked for but row 3 is the last, so the call is refused as a whole and
    // removes nothing.
    EXPECT_FALSE(list.removeRows(3, 2));
    EXPECT_TRUE(list.removeRows(1, 2));
    EXPECT_EQ(list.rowCount(), 2);
}

TEST_F(FrequencyListTest, DragDataOfAWholeRowHoldsOneItem)
{
    list.reset_to_defaults();
    EXPECT_EQ(list.mimeTypes(), QStringList{"application/kivo.Frequencies"});
    QModelIndexList row;
    // A view that selects whole rows passes one index per column. These five belong to one row and
    // must give the item once, not five times.
    for (int column = 0; column < 5; ++column)
        row << list.index(5, column);
    // mimeData() leaves the object to the caller, so the pointer takes ownership.
    std::unique_ptr<QMimeData> data{list.mimeData(row)};
    auto const payload = data->data("application/kivo.Frequencies");
    EXPECT_EQ(payload, written(list.frequency_list().at(5)));
    EXPECT_EQ(frequency_items_from_drag_data(payload), Items{list.frequency_list().at(5)});

    // Two rows in the given order, no count in front.
    std::unique_ptr<QMimeData> two{list.mimeData({list.index(7, 2), list.index(1, 2)})};
    EXPECT_EQ(two->data("application/kivo.Frequencies"),
              written(list.frequency_list().at(7)) + written(list.frequency_list().at(1)));

    // A damaged tail is dropped and a negative frequency skipped.
    auto const good = written(list.frequency_list().at(0));
    auto negative = written(Item{0, Modes::ZEL, IARURegions::ALL, "x"});
    // Frequencies are stored with the highest byte first, so 0x80 here sets the sign bit. The rest
    // of the item stays intact, which lets the reader skip it and go on with the next one.
    negative[0] = char(0x80);
    // Of the five pieces' worth of data, the last has 10 bytes: a frequency and half of the length
    // that follows. It yields no item, so only the two good ones remain.
    EXPECT_EQ(frequency_items_from_drag_data(good + negative + good + good.left(10)),
              (Items{list.frequency_list().at(0), list.frequency_list().at(0)}));
}
