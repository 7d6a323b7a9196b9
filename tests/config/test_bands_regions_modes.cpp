// The band table, the IARU regions and the modes: lookups at the band edges, the list models'
// roles and the key-name stream form, byte for byte.
#include "Bands.h"
#include "IARURegions.h"
#include "Modes.h"

#include <QIODevice>
#include <QSortFilterProxyModel>

#include <gtest/gtest.h>

// Both limits of a band belong to it: 136000 and 137000 still give "2190m", while 135999 and
// 137001, one step outside, give the empty string. A frequency between two bands or beyond the
// last one gives that same empty string, so callers must read an empty name as out of band.
TEST(Bands, BandOfAFrequencyAtTheEdges)
{
    Bands bands;
    struct Case
    {
        // The values at the top of the table exceed 32 bits, so the field needs the full width of
        // Radio::Frequency. The last case, with all bits set, is the largest value the type holds
        // and must not wrap into a band.
        Radio::Frequency f;
        char const *band;
    };
    // clang-format off
    Case const cases[] = {
        {0, ""},
        {135999, ""}, {136000, "2190m"}, {137000, "2190m"}, {137001, ""},
        {1799999, ""}, {1800000, "160m"},
        {14074000, "20m"}, {14350000, "20m"}, {14350001, ""},
        {2450000000u, "13cm"}, {2450000001u, ""},
        {250000000000u, "1mm"}, {250000000001u, ""},
        {~Radio::Frequency{0}, ""},
    };
    // clang-format on
    for (auto const &c : cases)
        EXPECT_EQ(bands.find(c.f), QString{c.band}) << c.f;
}

// Here find() goes the other way, from name to row, with -1 for a name the table lacks. The
// explicit QString selects this overload instead of the one that takes a frequency.
TEST(Bands, NamesRowsAndLimits)
{
    Bands bands;
    EXPECT_EQ(bands.find(QString{"20m"}), 8);
    EXPECT_EQ(bands.find(QString{"2190m"}), 0);
    EXPECT_EQ(bands.find(QString{"1mm"}), 29);
    // Only the case of the last letter differs from "20m", so the comparison is case-sensitive.
    EXPECT_EQ(bands.find(QString{"20M"}), -1);
    EXPECT_EQ(bands.find(QString{}), -1);

    // The start values are no band limits, so an output that was left alone can be told from one
    // that was written.
    Radio::Frequency lower = 111, upper = 222;
    EXPECT_FALSE(bands.findFreq("20M", &lower, &upper));
    EXPECT_EQ(lower, 111u);
    EXPECT_EQ(upper, 222u);
    // Either output may be null when the caller wants one limit only. The 222 checked below shows
    // that the other variable keeps its value.
    EXPECT_TRUE(bands.findFreq("40m", &lower, nullptr));
    EXPECT_EQ(lower, 7000000u);
    EXPECT_EQ(upper, 222u);
    EXPECT_TRUE(bands.findFreq("1.25cm", nullptr, &upper));
    EXPECT_EQ(upper, 24250000000u);

    // Iterating yields the names in row order, so positions agree with find(): 30 names, and "1mm"
    // is both the last one and row 29.
    QStringList names;
    for (auto const &name : bands)
        names << name;
    ASSERT_EQ(names.size(), 30);
    EXPECT_EQ(names.first(), "2190m");
    EXPECT_EQ(names.at(16), "1.25m");
    EXPECT_EQ(names.last(), "1mm");
}

// Column 0 holds the name, 1 the lower and 2 the upper limit. The model answers even for an
// invalid index, but with the out-of-band label and for the display role; the edit role stays
// invalid there.
TEST(Bands, ModelRolesAndUserRoleSort)
{
    Bands bands;
    EXPECT_EQ(bands.rowCount(), 30);
    EXPECT_EQ(bands.columnCount(), 3);
    // The table is flat: a valid parent has no children, otherwise a tree view would offer to
    // expand the rows.
    EXPECT_EQ(bands.rowCount(bands.index(0, 0)), 0);
    EXPECT_EQ(bands.data(QModelIndex{}, Qt::DisplayRole).toString(), "OOB");
    EXPECT_FALSE(bands.data(QModelIndex{}, Qt::EditRole).isValid());
    EXPECT_EQ(Bands::oob(), "OOB");

    auto const row8 = [&](int column, int role) { return bands.data(bands.index(8, column), role); };
    EXPECT_EQ(row8(0, Qt::DisplayRole).toString(), "20m");
    // The limits come as 64-bit numbers and not as text, so views and proxies compare them by
    // value.
    EXPECT_EQ(row8(1, Qt::EditRole).typeId(), QMetaType::ULongLong);
    EXPECT_EQ(row8(1, Qt::EditRole).toULongLong(), 14000000u);
    EXPECT_EQ(row8(2, Qt::DisplayRole).toULongLong(), 14350000u);
    // Under the user role the name cell gives its lower limit, 14000000 for "20m". That is the key
    // the proxy sorts by further down.
    EXPECT_EQ(row8(0, Qt::UserRole).toULongLong(), 14000000u);
    EXPECT_EQ(row8(0, Qt::ToolTipRole).toString(), "Band name");
    EXPECT_EQ(row8(2, Qt::AccessibleDescriptionRole).toString(), "Upper frequency limit");
    EXPECT_EQ(row8(0, Qt::TextAlignmentRole).toInt(), int(Qt::AlignHCenter | Qt::AlignVCenter));
    EXPECT_EQ(row8(1, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_FALSE(row8(0, Qt::DecorationRole).isValid());
    // Cells are read-only yet accept drops, so the two flags must be checked separately.
    EXPECT_FALSE(bands.flags(bands.index(3, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(bands.flags(bands.index(3, 0)) & Qt::ItemIsDropEnabled);
    EXPECT_EQ(bands.headerData(1, Qt::Horizontal).toString(), "Lower Limit");
    EXPECT_FALSE(bands.headerData(3, Qt::Horizontal).isValid());

    // Sorting by the band column under the user role orders by frequency, not by name.
    QSortFilterProxyModel proxy;
    // The proxy asks the source for the sort role's value in column 0. With the user role it
    // compares lower limits, which puts "2190m" first and "1mm" in the last row, 29.
    proxy.setSourceModel(&bands);
    proxy.setSortRole(Qt::UserRole);
    proxy.sort(0);
    EXPECT_EQ(proxy.index(0, 0).data().toString(), "2190m");
    EXPECT_EQ(proxy.index(29, 0).data().toString(), "1mm");
    proxy.setSortRole(Qt::DisplayRole);
    proxy.sort(0);
    EXPECT_NE(proxy.index(0, 0).data().toString(), "2190m"); // by name "1.25cm" comes first
}

// value() maps a display name to its enumerator and needs an exact match. Wrong case, a trailing
// blank, an empty text and even the key name "R1" all fall back to ALL, so the result alone cannot
// tell "All" from an unknown text.
TEST(RegionsAndModes, ValuesNamesAndRows)
{
    struct RegionCase
    {
        char const *text;
        IARURegions::Region value;
    };
    // clang-format off
    RegionCase const regions[] = {
        {"All", IARURegions::ALL}, {"Region 1", IARURegions::R1}, {"Region 2", IARURegions::R2},
        {"Region 3", IARURegions::R3}, {"region 1", IARURegions::ALL}, {"", IARURegions::ALL},
        {"R1", IARURegions::ALL}, {"Region 1 ", IARURegions::ALL},
    };
    // clang-format on
    for (auto const &c : regions)
        EXPECT_EQ(IARURegions::value(c.text), c.value) << c.text;
    EXPECT_EQ(Modes::value("ZEL"), Modes::ZEL);
    EXPECT_EQ(Modes::value("All"), Modes::ALL);
    EXPECT_EQ(Modes::value("zel"), Modes::ALL);
    EXPECT_EQ(Modes::value(""), Modes::ALL);
    EXPECT_EQ(IARURegions::name(IARURegions::R3), "Region 3");
    EXPECT_EQ(Modes::name(Modes::ZEL), "ZEL");

    IARURegions regionList;
    Modes modeList;
    EXPECT_EQ(regionList.rowCount(), 4); // no sentinel row
    EXPECT_EQ(modeList.rowCount(), 2);
    EXPECT_FALSE(regionList.index(4, 0).isValid());
    EXPECT_FALSE(modeList.index(2, 0).isValid());
    // The edit role carries the enumerator as a plain int, while the display role carries the text
    // "Region 2" for the same row.
    auto const edit = regionList.index(2, 0).data(Qt::EditRole);
    EXPECT_EQ(edit.typeId(), QMetaType::Int);
    EXPECT_EQ(edit.toInt(), 2);
    EXPECT_EQ(regionList.index(2, 0).data().toString(), "Region 2");
    EXPECT_EQ(regionList.index(0, 0).data(Qt::ToolTipRole).toString(), "IARU Region");
    EXPECT_EQ(modeList.index(1, 0).data(Qt::AccessibleTextRole).toString(), "ZEL");
    EXPECT_EQ(modeList.index(1, 0).data(Qt::ToolTipRole).toString(), "Mode");
    EXPECT_EQ(modeList.headerData(0, Qt::Horizontal).toString(), "Mode");
    EXPECT_FALSE(regionList.data(QModelIndex{}).isValid());
    // This gives the key name from the enumeration, "R1", which differs from the display name
    // "Region 1" that value() accepts.
    EXPECT_EQ(enum_to_qstring(IARURegions::R1), "R1");
    EXPECT_EQ(enum_to_qstring(Modes::ZEL), "ZEL");
}

namespace {
// Appends byte by byte so that zeros inside the data survive; building from a C string would stop
// at the first one.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// Also used with E as char const *: QDataStream then writes a 32-bit length that counts the
// terminating zero, the characters and the zero. That is the form of an enumerator's key, so
// arbitrary key texts can be forged with it.
template <typename E>
QByteArray written(E value)
{
    QByteArray b;
    QDataStream s{&b, QIODevice::WriteOnly};
    s << value;
    return b;
}

template <typename E>
E read(QByteArray const &b, QDataStream::Status *status = nullptr)
{
    QDataStream s{b};
    E value = static_cast<E>(3); // not the first value: reading must set it
    s >> value;
    // The status is taken after the extraction, because it tells whether that read ran past the
    // end.
    if (status)
        *status = s.status();
    return value;
}
} // namespace

// The length is big-endian and includes the final zero: "R2" gives 3, then 'R', '2' and 0. Stored
// data depends on these bytes, so renaming an enumerator makes old values read back as ALL.
TEST(RegionsAndModes, StreamFormByKeyName)
{
    EXPECT_EQ(written(IARURegions::R2), bytes({0, 0, 0, 3, 'R', '2', 0}));
    EXPECT_EQ(written(Modes::ZEL), bytes({0, 0, 0, 4, 'Z', 'E', 'L', 0}));
    EXPECT_EQ(written(IARURegions::ALL), bytes({0, 0, 0, 4, 'A', 'L', 'L', 0}));
    // 4 bytes of length, 8 letters and the zero make 13.
    EXPECT_EQ(written(IARURegions::SENTINAL).size(), 13);                         // it has a key name too
    EXPECT_EQ(written(static_cast<IARURegions::Region>(7)), bytes({0, 0, 0, 0})); // no key: length 0

    for (auto r : {IARURegions::ALL, IARURegions::R1, IARURegions::R2, IARURegions::R3})
        EXPECT_EQ(read<IARURegions::Region>(written(r)), r);
    EXPECT_EQ(read<Modes::Mode>(written(Modes::ZEL)), Modes::ZEL);
    // The end marker has a key and can therefore stand in a stream, but reading it gives ALL, so
    // it does not enter the program as a mode.
    EXPECT_EQ(read<Modes::Mode>(written(QByteArray{"MODES_END_SENTINAL_AND_COUNT"}.constData())), Modes::ALL);
    EXPECT_EQ(IARURegions::name(IARURegions::SENTINAL), ""); // shown nowhere: no text, no throw

    struct Case
    {
        char const *what;
        QByteArray data;
        IARURegions::Region value;
        QDataStream::Status status;
    };
    // Two kinds of bad input are kept apart. A complete string that names no usable key gives ALL
    // and leaves the stream Ok, so whatever follows can still be read. Missing bytes give ALL as
    // well but set ReadPastEnd, as with the length 0x7fffffff followed by a single byte.
    Case const cases[] = {
        {"another enumeration's key", bytes({0, 0, 0, 4, 'Z', 'E', 'L', 0}), IARURegions::ALL, QDataStream::Ok},
        {"zero length", bytes({0, 0, 0, 0}), IARURegions::ALL, QDataStream::Ok},
        {"the end marker", written(QByteArray{"SENTINAL"}.constData()), IARURegions::ALL, QDataStream::Ok},
        {"lower case", bytes({0, 0, 0, 3, 'r', '2', 0}), IARURegions::ALL, QDataStream::Ok},
        {"qualified name", written(QByteArray{"IARURegions::R2"}.constData()), IARURegions::ALL, QDataStream::Ok},
        {"no terminating zero", bytes({0, 0, 0, 2, 'R', '2'}), IARURegions::ALL, QDataStream::Ok},
        {"embedded zero", bytes({0, 0, 0, 4, 'R', '2', 0, 0}), IARURegions::ALL, QDataStream::Ok},
        {"truncated", bytes({0, 0, 0, 3, 'R', '2'}), IARURegions::ALL, QDataStream::ReadPastEnd},
        {"huge length", bytes({0x7f, 0xff, 0xff, 0xff, 'R'}), IARURegions::ALL, QDataStream::ReadPastEnd},
        {"empty", QByteArray{}, IARURegions::ALL, QDataStream::ReadPastEnd},
    };
    for (auto const &c : cases) {
        QDataStream::Status status;
        // This call must come before the status check, since it fills the uninitialised variable.
        EXPECT_EQ(read<IARURegions::Region>(c.data, &status), c.value) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
    }
}
