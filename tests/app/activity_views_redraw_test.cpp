// A redraw writes into the items the activity tables already have and reuses the rows it made
// before when what they are made from is unchanged. What it leaves must be exactly what a redraw
// into emptied tables with nothing kept makes: every role of every cell, the spans, the hidden
// columns and the column widths (as sizing the columns to their contents gives them), over changes
// that move colours, labels, fonts, tool tips, group rows and the number of rows, and over each
// change a kept row must notice: its record, the clock moving a caption on, the settings, the log
// and the own grid.
#include "ConfigurationImpl.h"
#include "views_fixture.h"

#include <QHeaderView>
#include <QSignalSpy>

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
    auto *window = qobject_cast<UI_Constructor *>(table->window());
    ASSERT_NE(window, nullptr);
    window->forgetActivityRows(); // nothing kept from the redraws before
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

Configuration::impl &settingsOf(UI_Constructor &w)
{
    auto *impl = w.findChild<Configuration::impl *>();
    EXPECT_NE(impl, nullptr);
    return *impl;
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
        {"records changed in place",
         [&] {
             w.m_bandActivity[800].last().text = "Q5CQ: HELLO AGAIN ";
             w.m_bandActivity[1900].last().snr = -7;
             w.m_bandActivity[1250].last().submode = Varicode::Turbo;
         }},
        {"an age caption one step on", [&] { v.advance(15); }},
        {"colours and the font changed",
         [&] {
             auto &settings = settingsOf(w);
             settings.color_primary_highlight_ = QColor{Qt::darkCyan};
             settings.color_CQ_ = QColor{Qt::darkYellow};
             QFont font = settings.table_font_;
             font.setPointSize(font.pointSize() + 3);
             settings.table_font_ = font;
             v.addFrame(1000, v.frame("Q4CQ: CQ PIZZA ", v.ago(3)));
         }},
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
    v.setKey("Configuration/MyGrid", "FN42");
    auto &w = v.start();
    for (auto [from, azimuth] : {std::pair{"FN42", 47.0}, std::pair{"EM12", 35.0}}) {
        v.station().setVector(from, "JO22", azimuth, 5600 + azimuth);
        v.station().setVector(from, "FN31", azimuth + 200, 120 + azimuth);
    }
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
        {"records changed in place",
         [&] {
             w.m_callActivity["Q5CQ"].snr = 12;
             w.m_callActivity["Q5CQ"].grid = "JO22";
             w.m_callActivity["Q9PLAIN"].offset = 1750;
         }},
        {"an age caption one step on", [&] { v.advance(15); }},
        {"a contact logged: worked before, with name and grid",
         [&] {
             v.station().log.insert("Q9PLAIN", {{"JO22", "20240501", "Bo", "first"}, {"40m"}});
         }},
        {"the own grid changed", [&] { settingsOf(w).my_grid_ = "EM12"; }},
        {"colours and the font changed",
         [&] {
             auto &settings = settingsOf(w);
             settings.color_CQ_ = QColor{Qt::darkMagenta};
             QFont font = settings.table_font_;
             font.setItalic(!font.italic());
             settings.table_font_ = font;
             auto cq = v.station("Q6CQ", 2100, v.ago(2), -1);
             cq.cqTimestamp = v.ago(2);
             v.addStation(cq);
         }},
        {"a column hidden", [&] { w.setShowColumn("call", "snr", false); }},
    };
    for (Step const &step : steps) {
        step.change();
        expectSameAsFresh(v.calls(), 12, redraw, step.name);
    }
}

} // namespace

namespace {

// A redraw that would change nothing writes nothing; an item changed from outside the redraws is
// noticed, and the next redraw puts the row right.
TEST(TableRedraw, UnchangedTablesAreLeftAloneAndOutsideChangesRepaired)
{
    ViewsWindow v;
    auto &w = v.start();
    v.addFrame(800, v.frame("Q5CQ: CQ CQ FN42 ", v.ago(30), -3));
    v.addFrame(1000, v.frame("Q4ACK: K1ABC SNR -10 ", v.ago(15), -8));
    v.addStation(v.station("Q5CQ", 800, v.ago(30), -3));
    v.addStation(v.station("Q4ACK", 1000, v.ago(15), -8));
    for (auto [table, redraw] : {std::pair{v.band(), std::function<void()>{[&] { w.displayBandActivity(); }}},
                                 std::pair{v.calls(), std::function<void()>{[&] { w.displayCallActivity(); }}}}) {
        redraw();
        Shown const before = shown(table);
        QSignalSpy changes{table->model(), &QAbstractItemModel::dataChanged};
        redraw();
        EXPECT_EQ(changes.count(), 0);
        EXPECT_EQ(shown(table).cells, before.cells);

        int const last = table->rowCount() - 1;
        table->item(last, 1)->setText("changed elsewhere");
        table->item(last, 1)->setToolTip({});
        redraw();
        EXPECT_EQ(shown(table).cells, before.cells);
    }
}

} // namespace

namespace {

// The column whose first row shows `text`.
int columnShowing(QTableWidget *table, int row, QString const &text)
{
    for (int c = 0; c < table->columnCount(); ++c)
        if (table->item(row, c) && table->item(row, c)->text() == text)
            return c;
    return -1;
}

// Only an age caption moves on: the Age column widens when a caption grows past the widest and
// narrows when the only widest caption shrinks or goes away, as sizing it afresh gives it. A large
// font makes the captions, not the header, set the width.
TEST(TableRedraw, AgeColumnFollowsOneChangedCaption)
{
    for (bool callTable : {false, true}) {
        SCOPED_TRACE(callTable ? "call table" : "band table");
        ViewsWindow v;
        auto &w = v.start();
        QFont font = settingsOf(w).table_font_;
        font.setPointSize(font.pointSize() + 14);
        settingsOf(w).table_font_ = font;
        QTableWidget *table = callTable ? v.calls() : v.band();
        int const fitted = callTable ? 12 : 5;
        std::function<void()> const redraw = [&] {
            if (callTable)
                w.displayCallActivity();
            else
                w.displayBandActivity();
        };
        // Ages "5h", "2h", "59m" (10 s before "1h") and "9m" (15 s before "10m").
        qint64 const ages[] = {5 * 3600, 2 * 3600 + 1, 59 * 60 + 50, 9 * 60 + 45};
        QString const calls[] = {"Q1AA", "Q2BB", "Q3CC", "Q4DD"};
        for (int i = 0; i < 4; ++i) {
            if (callTable)
                v.addStation(v.station(calls[i], 600 + 300 * i, v.ago(ages[i])));
            else
                v.addFrame(600 + 300 * i, v.frame(calls[i] + ": HELLO ", v.ago(ages[i])));
        }
        expectSameAsFresh(table, fitted, redraw, "the captions first drawn");
        int const rowOf59m = callTable ? -1 : 2;
        int age = -1;
        for (int r = 0; r < table->rowCount() && age < 0; ++r)
            if (rowOf59m < 0 || r == rowOf59m)
                age = columnShowing(table, r, "59m");
        ASSERT_GE(age, 0);
        auto width = [&] { return table->horizontalHeader()->sectionSize(age); };
        int const at59m = width();

        v.advance(10); // "59m" becomes "1h"
        expectSameAsFresh(table, fitted, redraw, "the widest caption narrower");
        int const at1h = width();
        EXPECT_LT(at1h, at59m);

        v.advance(10); // "9m" becomes "10m"
        expectSameAsFresh(table, fitted, redraw, "a caption wider than the widest");
        int const at10m = width();
        EXPECT_GT(at10m, at1h);

        if (callTable)
            w.m_callActivity.remove("Q4DD");
        else
            w.m_bandActivity.remove(1500);
        expectSameAsFresh(table, fitted, redraw, "the widest caption gone");
        EXPECT_LT(width(), at10m);

        table->horizontalHeader()->setVisible(false);
        v.advance(3600); // "1h" becomes "2h"
        expectSameAsFresh(table, fitted, redraw, "the header hidden");
    }
}

} // namespace
