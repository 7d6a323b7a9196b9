// A redraw writes into the items the activity tables already have. What it leaves must be exactly
// what a redraw into emptied tables makes: every role of every cell, the spans, the hidden columns
// and the column widths (as sizing the columns to their contents gives them), over changes that move colours, labels,
// fonts, tool tips, group rows and the number of rows.
#include "views_fixture.h"

#include <QHeaderView>

#include <functional>
#include <gtest/gtest.h>

namespace {

using qvtest::ViewsWindow;

struct Shown
{
    QList<QList<QVariant>> cells; // per cell: whether an item is there, then each role
    QList<int> spans;
    QList<int> widths;
    QList<bool> hidden;
};

Shown shown(QTableWidget *table)
{
    static constexpr int kRoles[] = {Qt::DisplayRole, Qt::TextAlignmentRole, Qt::FontRole,       Qt::ToolTipRole,
                                     Qt::UserRole,    Qt::UserRole + 1,      Qt::BackgroundRole, Qt::ForegroundRole};
    Shown s;
    for (int r = 0; r < table->rowCount(); ++r) {
        for (int c = 0; c < table->columnCount(); ++c) {
            QList<QVariant> cell;
            auto const *item = table->item(r, c);
            cell << (item != nullptr);
            for (int role : kRoles)
                cell << (item ? item->data(role) : QVariant{});
            s.cells << cell;
            s.spans << table->rowSpan(r, c) << table->columnSpan(r, c);
        }
    }
    for (int c = 0; c < table->columnCount(); ++c) {
        s.widths << table->horizontalHeader()->sectionSize(c);
        s.hidden << table->isColumnHidden(c);
    }
    return s;
}

// The table as redrawn over its old items, against the same state drawn into an emptied table;
// the widths of the first `fitted` columns against sizing them to their contents now.
void expectSameAsFresh(QTableWidget *table, int fitted, std::function<void()> const &redraw, char const *step)
{
    redraw();
    Shown const reused = shown(table);
    for (int c = 0; c < fitted; ++c) {
        table->resizeColumnToContents(c);
        EXPECT_EQ(reused.widths.at(c), table->horizontalHeader()->sectionSize(c)) << step << ": column " << c;
    }
    table->setRowCount(0);
    redraw();
    Shown const fresh = shown(table);
    ASSERT_EQ(reused.cells.size(), fresh.cells.size()) << step;
    int const columns = table->columnCount();
    for (int i = 0; i < fresh.cells.size(); ++i)
        EXPECT_EQ(reused.cells.at(i), fresh.cells.at(i))
            << step << ": row " << i / columns << " column " << i % columns;
    EXPECT_EQ(reused.spans, fresh.spans) << step;
    EXPECT_EQ(reused.hidden, fresh.hidden) << step;
    EXPECT_EQ(reused.widths, fresh.widths) << step;
}

TEST(TableRedraw, BandTableOverItsOldItems)
{
    ViewsWindow v;
    v.setKey("Configuration/PrimaryHighlightWords", QStringList{"PIZZA"});
    auto &w = v.start();
    auto redraw = [&] { w.displayBandActivity(); };
    struct Step
    {
        char const *name;
        std::function<void()> change;
    };
    Step const steps[] = {
        {"coloured and plain lines",
         [&] {
             v.addFrame(800, v.frame("Q5CQ: CQ CQ FN42 ", v.ago(30), -3));
             v.addFrame(1000, v.frame("Q4ACK: K1ABC SNR -10 ", v.ago(15), -8, Varicode::Fast));
             v.addFrame(1250, v.frame("Q3MAIL: @GROUP42 PIZZA ", v.ago(45), 4, Varicode::Turbo));
             v.addFrame(1500, v.frame("Q8RELAY: HELLO ", v.ago(60), -18, Varicode::Slow, 0, true));
         }},
        {"colours gone, a line dropped and a long one added",
         [&] {
             w.m_bandActivity[800] = {v.frame("Q5CQ: HELLO ", v.ago(20), -64)};
             w.m_bandActivity[1250] = {v.frame("Q3MAIL: THANKS ", v.ago(10))};
             w.m_bandActivity.remove(1000);
             v.addFrame(1900, v.frame("Q7LONG: A MUCH LONGER LINE THAN ANY OTHER IN THE TABLE ", v.ago(5), 12));
         }},
        {"the clock moves the ages", [&] { v.advance(120); }},
        {"one line left",
         [&] {
             w.m_bandActivity = {{1900, {v.frame("Q7LONG: 73 ", v.ago(1), -20)}}};
         }},
        {"the SNR column hidden", [&] { w.setShowColumn("band", "snr", false); }},
    };
    for (Step const &step : steps) {
        step.change();
        expectSameAsFresh(v.band(), 5, redraw, step.name);
    }
}

TEST(TableRedraw, CallTableOverItsOldItems)
{
    ViewsWindow v;
    v.setKey("Configuration/RXCallsignBlocklist", QStringList{"Q1BAD"});
    auto &w = v.start();
    auto redraw = [&] { w.displayCallActivity(); };
    struct Step
    {
        char const *name;
        std::function<void()> change;
    };
    Step const steps[] = {
        {"labels, a bold row and colours",
         [&] {
             v.addStation(v.station("Q1BAD", 600, v.ago(15), -5));
             auto mail = v.station("Q3MAIL", 1250, v.ago(45), 4, "FN31");
             v.addStation(mail);
             auto cq = v.station("Q5CQ", 800, v.ago(30), -3);
             cq.cqTimestamp = v.ago(30);
             v.addStation(cq);
             v.addStation(v.station("Q9PLAIN", 1700, v.ago(15), -64, "", Varicode::Turbo));
             w.m_inboxCounts.insert("Q3MAIL", 1);
         }},
        {"a group row pushes the stations down; the mail read",
         [&] {
             w.m_config->addGroup("@GROUP42");
             w.m_inboxCounts.insert("@GROUP42", 1);
             w.m_inboxCounts.remove("Q3MAIL");
         }},
        {"the CQ too old and a station gone",
         [&] {
             v.advance(400);
             w.m_callActivity.remove("Q1BAD");
         }},
        {"the group gone, a long callsign added",
         [&] {
             w.m_config->removeGroup("@GROUP42");
             w.m_inboxCounts.clear();
             v.addStation(v.station("Q0LONGER/MM", 1900, v.ago(1), 8, "JO22"));
         }},
        {"two columns more",
         [&] {
             w.setShowColumn("call", "grid", true);
             w.setShowColumn("call", "distance", true);
         }},
    };
    for (Step const &step : steps) {
        step.change();
        expectSameAsFresh(v.calls(), 12, redraw, step.name);
    }
}

} // namespace
