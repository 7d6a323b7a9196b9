// The band-hopping schedule and saved-message editors of the settings dialog: the add dialog and
// its example row, action visibility, deleting, switching at once with cells edited in place, the
// automatic-switching box; adding, deleting and re-ordering saved messages.
#include "StationDialog.h"
#include "support/editor_helpers.h"
#include "support/settings_dialog.h"
#include "ui_Configuration.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

inline void PrintTo(StationList::Station const &s, std::ostream *os)
{
    *os << "{" << s.band_name_.toStdString() << ", " << s.frequency_ << ", "
        << s.switch_at_.toString(Qt::ISODate).toStdString() << ", "
        << s.switch_until_.toString(Qt::ISODate).toStdString() << ", \"" << s.antenna_description_.toStdString()
        << "\"}";
}

namespace {

using qvtest::SettingsDialog;
using Station = StationList::Station;

// Uses 2000-01-01, the date a QTimeEdit has by default, and UTC, so that whole Station values can
// be compared with ==. For example, at(9, 15) is 2000-01-01 09:15 UTC.
QDateTime at(int hour, int minute) { return QDateTime{QDate{2000, 1, 1}, QTime{hour, minute}, Qt::UTC}; }

// Types a time of day into a time field, hour first.
void type_time(QTimeEdit *edit, QString const &text)
{
    edit->setFocus();
    edit->setSelectedSection(QDateTimeEdit::HourSection); // typing replaces the hours
    // The keys carry on from the hours into the minutes, so one string such as "13:30" sets both
    // sections.
    QTest::keyClicks(edit, text);
}

// The line edit a view opened on one of its cells.
QLineEdit *cell_editor(QAbstractItemView *view)
{
    // Gives null when no editor is open and also when two are visible, so a caller's ASSERT_NE
    // stops on an ambiguous view instead of typing into the wrong cell.
    QLineEdit *open = nullptr;
    // Item views parent their editors to the viewport. A closed editor can linger there hidden
    // until the event loop deletes it, hence the visibility test.
    for (auto *editor : view->viewport()->findChildren<QLineEdit *>())
        if (editor->isVisible()) {
            if (open)
                return nullptr;
            open = editor;
        }
    return open;
}

// Four passes through the same action: a new row is appended and becomes current, an equal row is
// refused, a frequency outside the bands is still accepted, and Cancel leaves the list as it was.
TEST(ScheduleEditor, InsertTheExampleRowOnceThroughTheAddDialog)
{
    SettingsDialog d;
    d.start();
    QString title;
    // Returns the handler that fills in and accepts the dialog. The strings are copied into it
    // because it runs after fill() has returned; title is held by reference so that the test can
    // read it afterwards.
    auto fill = [&title](QString frequency, QString from, QString until, QString description) {
        return [=, &title](QWidget *w) {
            title = w->windowTitle();
            auto *f = w->findChild<QLineEdit *>("frequency_line_edit");
            // keyClicks() inserts into the text already there, so whatever the field holds must go
            // first.
            f->clear();
            QTest::keyClicks(f, frequency);
            type_time(w->findChild<QTimeEdit *>("switch_at_time_edit"), from);
            type_time(w->findChild<QTimeEdit *>("switch_until_time_edit"), until);
            auto *text = w->findChild<QLineEdit *>("description_line_edit");
            text->clear();
            QTest::keyClicks(text, description);
            qvtest::clickButton(w, "OK");
        };
    };
    d.run(
        [&] {
            auto &list = d.store().next_stations_;
            auto *view = d.w<QTableView>("stations_table_view");
            auto insert = qvtest::action_of(view, "&Insert ...");
            d.guard.answerWith(fill("14.078", "12:00", "13:30", " beam NE "));
            insert->trigger();
            EXPECT_EQ(title, QCoreApplication::applicationName() + " - Add Schedule");
            // The dialog takes megahertz and the row holds hertz: 14.078 becomes 14078000, from
            // which the band name 20m follows. The spaces around the description are kept.
            Station const example{"20m", 14078000, at(12, 0), at(13, 30), " beam NE "};
            ASSERT_EQ(list.station_list(), (StationList::Stations{example}));
            // Comparing QDateTime values compares instants, so a local time for the same moment
            // would pass the check above; the time specification needs its own.
            EXPECT_EQ(list.station_list()[0].switch_at_.timeSpec(), Qt::UTC);
            EXPECT_EQ(view->currentIndex().row(), 0);

            d.guard.answerWith(fill("14.078", "12:00", "13:30", " beam NE "));
            insert->trigger();
            EXPECT_EQ(list.station_list().size(), 1) << "an equal row is not added twice";
            EXPECT_FALSE(view->currentIndex().isValid());

            d.guard.answerWith(fill("0.5", "00:05", "23:59", "off band"));
            insert->trigger();
            ASSERT_EQ(list.station_list().size(), 2);
            // 0.5 gives 500000 Hz, which matches no band, so the row is stored with an empty band
            // name.
            EXPECT_EQ(list.station_list()[1], (Station{"", 500000, at(0, 5), at(23, 59), "off band"}));

            d.guard.answer("Cancel");
            insert->trigger();
            EXPECT_EQ(list.station_list().size(), 2);
        },
        false);
}

// What is visible depends on how many rows are selected: one row shows all three actions, two rows
// hide the switch, and none leaves just the insert action.
TEST(ScheduleEditor, ActionsFollowTheSelectionAndDeleteTakesWholeRows)
{
    SettingsDialog d;
    d.start();
    d.run(
        [&] {
            d.store().next_stations_.station_list({{"20m", 14078000, at(1, 0), at(2, 0), "a"},
                                                   {"40m", 7078000, at(3, 0), at(4, 0), "b"},
                                                   {"80m", 3578000, at(5, 0), at(6, 0), "c"}});
            auto *view = d.w<QTableView>("stations_table_view");
            QStringList const all{"&Switch to Frequency Now", "&Delete", "&Insert ..."};
            EXPECT_EQ(qvtest::visible_actions(view), QStringList{"&Insert ..."}) << "hidden at start";
            struct Case
            {
                char const *what;
                // Row and column pairs, selected one by one.
                QList<QPair<int, int>> cells;
                QStringList visible;
            };
            Case const cases[] = {
                {"one row", {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}, all},
                {"two rows",
                 {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}},
                 {"&Delete", "&Insert ..."}},
                {"nothing", {}, {"&Insert ..."}},
            };
            for (auto const &c : cases) {
                SCOPED_TRACE(c.what);
                // Select adds to the existing selection, so without this the "nothing" case would
                // still hold rows 0 and 2.
                view->clearSelection();
                for (auto const &[row, column] : c.cells)
                    view->selectionModel()->select(view->model()->index(row, column), QItemSelectionModel::Select);
                EXPECT_EQ(qvtest::visible_actions(view), c.visible);
            }
            // single cells of two rows: both rows go
            view->clearSelection();
            // The rows have a gap between them on purpose: once row 0 is removed, the 80m row
            // moves from 2 to 1, so a deletion that went on with the old row numbers would miss
            // it.
            view->selectionModel()->select(view->model()->index(0, 4), QItemSelectionModel::Select);
            view->selectionModel()->select(view->model()->index(2, 1), QItemSelectionModel::Select);
            qvtest::action_of(view, "&Delete")->trigger();
            EXPECT_EQ(d.store().next_stations_.station_list(),
                      (StationList::Stations{{"40m", 7078000, at(3, 0), at(4, 0), "b"}}));
        },
        false);
}

TEST(ScheduleEditor, SwitchNowSendsTheRowAsEditedAndTheBoxActsAtOnce)
{
    SettingsDialog d;
    d.start();
    QList<Station> hops;
    QObject::connect(d.config.get(), &Configuration::manual_band_hop_requested,
                     [&hops](Station const &s) { hops << s; });
    d.run(
        [&] {
            d.store().next_stations_.station_list(
                {{"20m", 14078000, at(12, 0), at(13, 30), "beam"}, {"40m", 7078000, at(14, 0), at(15, 0), "dipole"}});
            auto *view = d.w<QTableView>("stations_table_view");
            auto *box = d.w<QCheckBox>("auto_switch_bands_check_box");
            // The page has to be the current tab for its widgets to be visible, which
            // cell_editor() relies on.
            d.w<QTabWidget>("configuration_tabs")->setCurrentWidget(d.w<QWidget>("frequencies_tab"));
            EXPECT_FALSE(view->isEnabled());
            // Clicks near the left edge, on the indicator. The centre of a wide check box can lie
            // beyond its label, where a click does nothing.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint{8, box->height() / 2});
            EXPECT_TRUE(view->isEnabled());
            EXPECT_EQ(d.log->entries.last(), "auto_switch_bands_changed(1)") << "at once, before OK";

            // edit the first row's times in place, as typed into the cell editors
            auto edit_cell = [view](int row, int column, QString const &text) {
                // A persistent index stays with its cell even if the model moves rows during the
                // edit, so the final check reads the right one.
                QPersistentModelIndex const index{view->model()->index(row, column)};
                view->setCurrentIndex(index);
                view->edit(index);
                auto *editor = cell_editor(view);
                // A failed ASSERT returns from this lambda alone; the steps after the call still
                // run.
                ASSERT_NE(editor, nullptr) << "no line edit for the cell";
                editor->selectAll();
                QTest::keyClicks(editor, text);
                QTest::keyClick(editor, Qt::Key_Return);
                EXPECT_TRUE(qvtest::waitFor([&] { return index.data(Qt::EditRole).toString() == text; }));
            };
            // Column 3 is the end and column 2 the start. Editing the end first makes the row run
            // from 12:00 to 10:45 for a moment, which the model must accept, before the start
            // becomes 09:15.
            edit_cell(0, 3, "10:45");
            edit_cell(0, 2, "09:15");
            // Leaves exactly one row selected, the state in which the switch action is visible.
            view->clearSelection();
            view->selectRow(0);
            qvtest::action_of(view, "&Switch to Frequency Now")->trigger();
            ASSERT_EQ(hops.size(), 1);
            EXPECT_EQ(hops[0], (Station{"20m", 14078000, at(9, 15), at(10, 45), "beam"}));

            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint{8, box->height() / 2});
            EXPECT_FALSE(view->isEnabled());
            EXPECT_EQ(d.log->entries.last(), "auto_switch_bands_changed(0)");
            box->setChecked(true); // a change not made by a click says nothing
            EXPECT_EQ(d.log->entries.last(), "auto_switch_bands_changed(0)");
        },
        false);
    // When run() ended the box was checked and both rows were in the store, so these checks prove
    // that neither was taken over.
    EXPECT_FALSE(d.config->auto_switch_bands()) << "cancelled";
    EXPECT_TRUE(d.config->stations()->station_list().isEmpty()) << "the edits stay in the dialog";
}

// Bundles the widgets of the message page with shortcuts to the list being edited. It owns nothing
// and holds a reference and raw pointers into the dialog, so it must not outlive it; the tests
// create it inside the lambda given to run().
struct Macros
{
    explicit Macros(SettingsDialog &d)
        : d{d}, view{d.w<QListView>("macros_list_view")}, line{d.w<QLineEdit>("add_macro_line_edit")},
          add{d.w<QPushButton>("add_macro_push_button")}, del{d.w<QPushButton>("delete_macro_push_button")}
    {}
    QStringList rows() const { return d.store().next_macros_.stringList(); }
    // Replacing the strings resets the model, which drops the view's selection and current row, so
    // call this before selecting.
    void set(QStringList const &texts) { d.store().next_macros_.setStringList(texts); }
    // Changes the selection but not the current row, a difference the deletion cases depend on. An
    // empty list leaves nothing selected.
    void select_rows(QList<int> const &rows)
    {
        view->clearSelection();
        for (int row : rows)
            view->selectionModel()->select(view->model()->index(row, 0), QItemSelectionModel::Select);
    }

    SettingsDialog &d;
    QListView *view;
    QLineEdit *line;
    QPushButton *add;
    QPushButton *del;
};

TEST(SavedMessages, AddUpperCasesAppendsAndEmptiesTheField)
{
    SettingsDialog d;
    d.start();
    d.run(
        [&] {
            d.w<QTabWidget>("configuration_tabs")->setCurrentWidget(d.w<QWidget>("tx_macros_tab"));
            Macros m{d};
            m.set({"TNX 73 GL"});
            struct Case
            {
                char const *typed;
                QString added;
            };
            // The middle case shows that an empty message is accepted and gets a row of its own.
            Case const cases[] = {{"qrt now 73", "QRT NOW 73"}, {"", ""}, {"up 2 @hb", "UP 2 @HB"}};
            QStringList expected{"TNX 73 GL"};
            for (auto const &c : cases) {
                SCOPED_TRACE(c.typed);
                m.line->setFocus();
                QTest::keyClicks(m.line, c.typed);
                EXPECT_EQ(m.line->font().capitalization(), QFont::AllUppercase) << "shown in capitals";
                EXPECT_EQ(m.line->text(), QString::fromLatin1(c.typed)) << "the text keeps its case while typed";
                QTest::mouseClick(m.add, Qt::LeftButton);
                expected << c.added;
                EXPECT_EQ(m.rows(), expected);
                // The new row becomes current: after the first case the list has two rows, so row
                // 1.
                EXPECT_EQ(m.view->currentIndex().row(), expected.size() - 1);
                EXPECT_TRUE(m.line->text().isEmpty());
                EXPECT_TRUE(m.line->hasFocus()) << "Add puts the focus back";
            }
            // Return moves on to Add, the default button then: the message goes in at once
            bool add_had_focus = false;
            // Slots run in the order they were connected, so this one sees the focus where the
            // slots connected earlier have left it.
            QObject::connect(m.line, &QLineEdit::returnPressed, [&] { add_had_focus = m.add->hasFocus(); });
            QTest::keyClicks(m.line, "cq dx");
            QTest::keyClick(m.line, Qt::Key_Return);
            expected << "CQ DX";
            EXPECT_EQ(m.rows(), expected);
            EXPECT_TRUE(add_had_focus);
            EXPECT_TRUE(m.line->hasFocus());
            EXPECT_TRUE(d.store().isVisible()) << "Return did not reach OK";
            // leaving the field upper-cases what was typed
            QTest::keyClicks(m.line, "qsy up");
            // Add has emptied the field, so it holds just the text typed here, and losing the
            // focus is the sole trigger for the change.
            m.view->setFocus();
            EXPECT_EQ(m.line->text(), "QSY UP");
            // control characters cannot be entered
            m.line->setText("A\tB");
            // setText() bypasses the validator, so the tab does get into the field and can be
            // judged there.
            EXPECT_FALSE(m.line->hasAcceptableInput());
        },
        false);
    // The dialog's list had grown to five rows by now; the configuration's list has one.
    EXPECT_EQ(d.config->macros()->stringList(), QStringList{"TNX 73 GL"}) << "cancelled";
}

// The two ways differ when no row is selected: the button then does nothing, while the action
// falls back to the current row, if there is one.
TEST(SavedMessages, DeleteByButtonAndByTheContextAction)
{
    QStringList const five{"M0", "M1", "M2", "M3", "M4"};
    struct Case
    {
        char const *what;
        QList<int> selected;
        int current; // -1 for none
        bool button;
        QStringList left;
    };
    // The first two cases select the same rows in opposite order and must leave the same list. If
    // row 1 went first, M3 would move up to row 2 and a later removal of row 3 would take M4
    // instead.
    Case const cases[] = {
        {"button, rows 1 and 3", {1, 3}, 3, true, {"M0", "M2", "M4"}},
        {"action, rows 3 and 1", {3, 1}, 1, false, {"M0", "M2", "M4"}},
        {"button, current row only", {}, 2, true, five},
        {"action, current row only", {}, 2, false, {"M0", "M1", "M3", "M4"}},
        {"action, nothing", {}, -1, false, five},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh dialog for each case keeps selection and current row from carrying over.
        SettingsDialog d;
        d.start();
        d.run(
            [&] {
                d.w<QTabWidget>("configuration_tabs")->setCurrentWidget(d.w<QWidget>("tx_macros_tab"));
                Macros m{d};
                m.set(five);
                // NoUpdate moves the current row without selecting it; the view's own
                // setCurrentIndex() would normally select it too, and the "current row only" cases
                // could not be set up. An invalid index clears the current row.
                m.view->selectionModel()->setCurrentIndex(c.current < 0 ? QModelIndex{}
                                                                        : m.view->model()->index(c.current, 0),
                                                          QItemSelectionModel::NoUpdate);
                m.select_rows(c.selected);
                if (c.button)
                    QTest::mouseClick(m.del, Qt::LeftButton);
                else
                    qvtest::action_of(m.view, "&Delete")->trigger();
                EXPECT_EQ(m.rows(), c.left);
            },
            false);
    }
}

TEST(SavedMessages, RowsMoveWithoutOverwritingAndInPlaceEditsKeepTheirCase)
{
    SettingsDialog d;
    d.start();
    d.run(
        [&] {
            d.w<QTabWidget>("configuration_tabs")->setCurrentWidget(d.w<QWidget>("tx_macros_tab"));
            Macros m{d};
            m.set({"A", "B", "C", "D"});
            auto &model = d.store().next_macros_;
            // A drop onto an item would replace its text, so items refuse drops and just the root
            // index, which stands for the gaps between rows, accepts them.
            EXPECT_FALSE(model.flags(model.index(1, 0)) & Qt::ItemIsDropEnabled) << "no drop onto a row";
            EXPECT_TRUE(model.flags(model.index(1, 0)) & Qt::ItemIsDragEnabled);
            EXPECT_TRUE(model.flags(QModelIndex{}) & Qt::ItemIsDropEnabled) << "drops land between rows";

            // The list moves rows itself when a drag ends between them (the offscreen platform has
            // no drag loop to drive the view's own drag with).
            EXPECT_TRUE(model.moveRows(QModelIndex{}, 0, 1, QModelIndex{}, 3));
            EXPECT_EQ(m.rows(), (QStringList{"B", "C", "A", "D"})) << "moved, nothing overwritten";
            EXPECT_EQ(m.view->dragDropMode(), QAbstractItemView::InternalMove);
            EXPECT_EQ(m.view->defaultDropAction(), Qt::MoveAction);

            // in-place editing accepts lower case and keeps it
            auto const index = model.index(3, 0);
            m.view->setCurrentIndex(index);
            m.view->edit(index);
            auto *editor = cell_editor(m.view);
            ASSERT_NE(editor, nullptr);
            EXPECT_FALSE(editor->hasFrame());
            editor->selectAll();
            QTest::keyClicks(editor, "hello de k1abc");
            QTest::keyClick(editor, Qt::Key_Return); // the delegate commits from the event loop
            EXPECT_TRUE(qvtest::waitFor([&] { return model.index(3, 0).data().toString() == "hello de k1abc"; }))
                << model.index(3, 0).data().toString().toStdString();
            m.view->edit(index);
            // The first editor was closed by Return, so its pointer must not be used again and the
            // new one is looked up.
            editor = cell_editor(m.view);
            ASSERT_NE(editor, nullptr);
            editor->setText("tab\there");
            EXPECT_FALSE(editor->hasAcceptableInput()) << "the message alphabet";
            // Escape closes the editor without committing, so the text with the tab does not
            // replace the message.
            QTest::keyClick(editor, Qt::Key_Escape);
        },
        false);
}

} // namespace
