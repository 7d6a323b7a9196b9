// Candidate keys over the real region list and band table, with the schedule as referencing
// model, and the delegate's combo box in a real table view.
#include "Bands.h"
#include "CandidateKeyFilter.h"
#include "ForeignKeyDelegate.h"
#include "IARURegions.h"
#include "StationList.h"
#include "qt_wait.h"

#include <QComboBox>
#include <QTableView>

#include <gtest/gtest.h>

namespace {
QStringList keys(QAbstractItemModel const &m)
{
    QStringList result;
    for (int row = 0; row < m.rowCount(); ++row)
        result << m.index(row, 0).data().toString();
    return result;
}
} // namespace

TEST(ForeignKeys, WithoutReferencingModelEveryKeyIsOffered)
{
    IARURegions regions;
    CandidateKeyFilter filter{&regions, 0};
    EXPECT_EQ(keys(filter), (QStringList{"All", "Region 1", "Region 2", "Region 3"}));
    filter.set_active_key(regions.index(1, 0)); // nothing to do without a referencing model
    EXPECT_EQ(filter.rowCount(), 4);
}

TEST(ForeignKeys, UsedBandsAreHiddenExceptTheEditedCellsOwn)
{
    Bands bands;
    StationList schedule{&bands};
    schedule.add({"20m", 14078000, {}, {}, ""});
    schedule.add({"40m", 7078000, {}, {}, ""});
    CandidateKeyFilter filter{&bands, &schedule, 0, 0};
    auto const offered = keys(filter);
    EXPECT_EQ(offered.size(), 28);
    EXPECT_FALSE(offered.contains("20m"));
    EXPECT_FALSE(offered.contains("40m"));
    EXPECT_TRUE(offered.contains("30m"));

    filter.set_active_key(schedule.index(0, 0)); // the 20 m row's band cell
    EXPECT_TRUE(keys(filter).contains("20m"));
    EXPECT_FALSE(keys(filter).contains("40m"));

    // An invalid index keeps the active key but re-filters: a band used since then disappears.
    schedule.add({"30m", 10136000, {}, {}, ""});
    filter.set_active_key(QModelIndex{});
    EXPECT_TRUE(keys(filter).contains("20m"));
    EXPECT_FALSE(keys(filter).contains("30m"));
    EXPECT_EQ(filter.rowCount(), 28);
}

TEST(ForeignKeys, DelegateEditsACellWithTheCandidates)
{
    Bands bands;
    StationList schedule{&bands};
    schedule.add({"20m", 14078000, {}, {}, ""});
    schedule.add({"40m", 7078000, {}, {}, ""});
    QTableView view;
    view.setModel(&schedule);
    ForeignKeyDelegate delegate{&bands, &schedule, 0, 0, &view};
    view.setItemDelegateForColumn(0, &delegate);
    // Band cells are not editable in the schedule: open the editor as a view would for an
    // editable one.
    QStyleOptionViewItem option;
    std::unique_ptr<QWidget> editor{delegate.createEditor(view.viewport(), option, schedule.index(1, 0))};
    auto *combo = qobject_cast<QComboBox *>(editor.get());
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->hasFrame());
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    EXPECT_TRUE(items.contains("40m"));
    EXPECT_FALSE(items.contains("20m"));
    delegate.setEditorData(combo, schedule.index(1, 0));
    EXPECT_EQ(combo->currentText(), "40m");
    combo->setCurrentText("17m");
    delegate.setModelData(combo, &schedule, schedule.index(1, 0));
    EXPECT_EQ(schedule.station_list().at(1).band_name_, "17m");
}
