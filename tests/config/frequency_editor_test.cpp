// The working-frequency editor of the settings dialog: ".qrg" files saved and loaded through the
// file dialogs, files written by an independent PyQt6 peer, every refusal with its box, the load
// question, merging, the add dialog, saving selected rows, deleting and resetting, and saves that
// cannot complete.
#include "FrequencyDialog.h"
#include "FrequencyFile.h"
#include "FrequencyLineEdit.h"
#include "file_size_limit.h"
#include "support/editor_helpers.h"
#include "support/settings_dialog.h"
#include "ui_Configuration.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

using qvtest::SettingsDialog;
using Item = FrequencyList_v3::Item;
using Items = FrequencyList_v3::FrequencyItems;

// In insertion order, not in the table's frequency order; null and empty descriptions both.
Items const sample{
    {14078000, Modes::ZEL, IARURegions::R1, QStringLiteral("20m calling")},
    {7078000, Modes::ALL, IARURegions::ALL, QString{}},
    {3578000, Modes::ZEL, IARURegions::R3, QStringLiteral("Dip\u00f4le \u2191")},
    {144174000, Modes::ZEL, IARURegions::R2, QStringLiteral("")},
};

// A file that cannot be opened gives an empty array, the same as an empty file. Comparing with
// bytes known to be non-empty therefore also catches a file that has vanished.
QByteArray file_bytes(QString const &path)
{
    QFile file{path};
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray{};
}

// Drives the table's context actions inside a running settings dialog. list() and set() go
// straight to the model's own list, in insertion order and without any box, while trigger() and
// select_cells() go through the view. A check can thus compare what the user's path did with the
// plain data.
struct Editor
{
    explicit Editor(SettingsDialog &d) : d{d}, view{d.w<QTableView>("frequencies_table_view")} {}
    Items list() const { return d.store().next_frequencies_.frequency_list(); }
    void set(Items items) { d.store().next_frequencies_.frequency_list(std::move(items)); }
    // The handler runs within this call, and any modal dialog it opens blocks until the guard
    // answers it. Every answer must therefore be queued before trigger(), in the order in which
    // the boxes will appear.
    void trigger(char const *text) { qvtest::action_of(view, QString::fromUtf8(text))->trigger(); }
    // Selects single cells (row, column) of the table as the view shows it, in this order.
    void select_cells(QList<QPair<int, int>> const &cells)
    {
        // The selections below use plain Select, which adds to what is already selected, so the
        // old selection has to go first. No Rows flag is given either: only the named cells are
        // selected, and widening them to whole rows is left to the code under test.
        view->clearSelection();
        for (auto const &[row, column] : cells)
            view->selectionModel()->select(view->model()->index(row, column), QItemSelectionModel::Select);
    }

    // Held by reference, so the dialog has to outlive the Editor; the tests create an Editor
    // inside the callback given to run().
    SettingsDialog &d;
    QTableView *view;
};

// Has the peer write its sample files into a directory below the dialog's own root, and returns
// that directory without a trailing slash. mkpath() also succeeds when the directory already
// exists.
QString fixtures(SettingsDialog const &d)
{
    auto const dir = d.dirs.root() + QStringLiteral("/fixtures");
    QDir{}.mkpath(dir);
    qvtest::run_qrg_peer({QStringLiteral("write"), dir});
    return dir;
}

TEST(FrequencyFiles, SaveThenLoadGivesTheListInInsertionOrderAndThePeerReadsIt)
{
    // The typed name and the filter together decide the name on disk: ".qrg" is added only under
    // the frequency filter and only when the name has no suffix, so "list" becomes "list.qrg"
    // there but stays "list" under "All files".
    struct Case
    {
        char const *what;
        int filter; // 0: "Frequency files", 1: "All files"
        QString typed;
        QString saved_as;
    };
    Case const cases[] = {
        {"frequency filter, no suffix", 0, "list", "list.qrg"},
        {"frequency filter, own suffix", 0, "list.dat", "list.dat"},
        {"all files, no suffix", 1, "list", "list"},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each case gives a new guard, so the count and the positions checked
        // after run() start from zero.
        SettingsDialog d;
        d.start();
        auto const dir = d.dirs.root();
        d.run(
            [&] {
                Editor e{d};
                e.set(sample);
                d.guard.answerWith(qvtest::choose_file(dir + "/" + c.typed, c.filter));
                e.trigger("&Save as ...");
                auto const path = dir + "/" + c.saved_as;
                // Inside the lambda an ASSERT returns from the lambda alone; the checks after
                // run() are still carried out.
                ASSERT_TRUE(QFile::exists(path));
                // Two big-endian 32-bit numbers: the magic, then the version, where hex 67 is 6 *
                // 16 + 7 = 103. The peer's reading below confirms both.
                EXPECT_TRUE(file_bytes(path).startsWith(QByteArray::fromHex("ADBCCBDB00000067")));

                auto const peer = qvtest::peer_read(path);
                EXPECT_TRUE(peer.ok);
                EXPECT_EQ(peer.magic, 0xADBCCBDBu);
                EXPECT_EQ(peer.version, 103);
                EXPECT_EQ(peer.bytes_left, 0);
                EXPECT_EQ(peer.items, sample);
                // QString's == takes a null and an empty string as equal, so comparing the items
                // cannot show whether the difference survived. The flags do: only the second
                // sample item has a null description, while the fourth is empty but not null.
                EXPECT_EQ(peer.null_descriptions, (QList<bool>{false, true, false, false}));

                // Loading into an empty list asks nothing, so one queued answer, for the file
                // dialog, is enough. It also makes sure that the items compared afterwards came
                // from the file.
                e.set({});
                d.guard.answerWith(qvtest::choose_file(path));
                e.trigger("&Load ...");
                EXPECT_EQ(e.list(), sample);
            },
            false);
        EXPECT_EQ(d.guard.count(), 3) << "only the two file dialogs besides the settings dialog";
        auto const titles = QStringList{d.guard.seen()[1].title, d.guard.seen()[2].title};
        EXPECT_EQ(titles, (QStringList{"Save Working Frequencies", "Load Working Frequencies"}));
    }
}

TEST(FrequencyFiles, PeerFilesLoadAndMergeOrAreRefusedWithTheirBox)
{
    // The second item also occurs in the v103 list, equal in every field, so merging has a
    // duplicate to skip. The first occurs in no file's list.
    Items const existing{{21078000, Modes::ZEL, IARURegions::ALL, "existing"},
                         {7078000, Modes::ZEL, IARURegions::R1, QString{}}};
    Items const v103{{14078000, Modes::ZEL, IARURegions::ALL, "20m calling"},
                     {7078000, Modes::ZEL, IARURegions::R1, QString{}},
                     {3578000, Modes::ALL, IARURegions::R2, QStringLiteral("Dip\u00f4le \u00e9t\u00e9 \u2191")},
                     {28078000, Modes::ALL, IARURegions::ALL, ""}};
    Items const v102{{10130000, Modes::ZEL, IARURegions::R3, QString{}},
                     {1843500, Modes::ALL, IARURegions::ALL, QString{}}};
    struct Case
    {
        char const *file;
        // Also empty for "empty.qrg", which is accepted but holds no items: no box, no replace
        // question, and the list stays as it was even on Load.
        Items read;   // empty: nothing usable
        QString text; // the box, empty for none
        QString informative;
    };
    QString const invalid{"Not a valid frequencies file"};
    Case const cases[] = {
        {"v103.qrg", v103, {}, {}},
        {"v102.qrg", v102, {}, {}},
        {"v101.qrg", v103.mid(0, 2), {}, {}},
        {"empty.qrg", {}, {}, {}},
        {"v104.qrg", {}, invalid, "Version is too new"},
        {"vminus1.qrg", {}, invalid, "Version is too new"},
        {"magic.qrg", {}, invalid, "Incorrect file magic"},
        {"trailing.qrg", {}, invalid, "Contents corrupt"},
        {"truncated.qrg", {}, invalid, "Contents corrupt"},
        {"huge.qrg", {}, invalid, "Contents corrupt"},
        {"huge102.qrg", {}, invalid, "Contents corrupt"},
        {"huge64.qrg", {}, invalid, "Contents corrupt"},
        {"badcount.qrg", {}, invalid, "Contents corrupt"},
        {"longname.qrg", {}, invalid, "Contents corrupt"},
        {"gone.qrg", {}, "Unable to open frequencies file", ""}, // removed once chosen
    };
    // One dialog serves all the cases, so the guard's record keeps growing and each round has to
    // look only at what was added since its start.
    SettingsDialog d;
    d.start();
    auto const dir = fixtures(d);
    for (auto const &c : cases)
        for (auto const *handler : {"&Load ...", "&Merge ..."}) {
            bool const load = QLatin1String(handler) == QLatin1String("&Load ...");
            SCOPED_TRACE(std::string{c.file} + " " + handler);
            auto const seen_before = d.guard.count();
            QMessageBox::Icon icon{QMessageBox::NoIcon};
            d.run(
                [&] {
                    Editor e{d};
                    // Set again in every round, because the round before may have replaced or
                    // extended the list.
                    e.set(existing);
                    auto const path = dir + "/" + c.file;
                    // The file must exist while it is being chosen. It is created anew for each
                    // handler, since the previous round removed it; the temporary QFile closes it
                    // at once.
                    if (QLatin1String(c.file) == QLatin1String("gone.qrg"))
                        QFile{path}.open(QIODevice::WriteOnly);
                    d.guard.answerWith([path](QWidget *w) {
                        qvtest::choose_file(path)(w);
                        if (path.endsWith("gone.qrg"))
                            QFile::remove(path); // between the choice and the reading
                    });
                    // The second answer must match the one box expected after the file dialog: the
                    // warning for a refused file, or the replace question for a Load that read
                    // items. Merge and an empty file queue nothing more.
                    if (!c.text.isEmpty())
                        d.guard.answerWith(qvtest::click_noting_icon("OK", &icon));
                    else if (load && !c.read.isEmpty())
                        d.guard.answer("Yes"); // the replace question
                    e.trigger(handler);
                    // A refused or empty file leaves this starting value in place for both
                    // handlers.
                    Items expected = existing;
                    if (load && !c.read.isEmpty())
                        expected = c.read;
                    // Items are compared with the list as it was before the merge, not with those
                    // just added. For v103, 7.078 MHz is skipped and three items are appended,
                    // which makes five; v102 shares nothing and gives four.
                    if (!load)
                        for (auto const &item : c.read)
                            if (!existing.contains(item))
                                expected << item;
                    EXPECT_EQ(e.list(), expected);
                },
                false);
            auto const boxes = d.guard.seen().mid(seen_before + 2); // past the dialog and the file dialog
            if (!c.text.isEmpty()) {
                // Boxes[0] is read below, so the test stops here when the number is wrong.
                ASSERT_EQ(boxes.size(), 1);
                EXPECT_EQ(boxes[0].title, QCoreApplication::applicationName());
                EXPECT_EQ(boxes[0].text, c.text);
                EXPECT_EQ(boxes[0].informativeText, c.informative);
                EXPECT_EQ(boxes[0].buttons, QStringList{"OK"});
                // The icon starts as NoIcon and is set by the callback that clicks OK, so this
                // also fails if that callback never ran.
                EXPECT_EQ(icon, QMessageBox::Warning);
            } else {
                EXPECT_EQ(boxes.size(), load && !c.read.isEmpty() ? 1 : 0) << "only the replace question";
            }
        }
}

// The list before and the file's list share no item (the first sample item against the other
// three), so the result shows clearly which of them was kept.
TEST(FrequencyFiles, LoadAsksBeforeReplacingAListThatHoldsItems)
{
    struct Case
    {
        char const *what;
        Items before;
        char const *answer; // nullptr: no question expected
        bool replaced;
    };
    Case const cases[] = {
        {"empty list", {}, nullptr, true},
        {"items, Yes", sample.mid(0, 1), "Yes", true},
        {"items, No", sample.mid(0, 1), "No", false},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.what);
        SettingsDialog d;
        d.start();
        auto const path = d.dirs.root() + "/in.qrg";
        // Written directly and not through the dialog, so that no save dialog enters the guard's
        // count.
        ASSERT_EQ(frequency_file::write_file(path, sample.mid(1)).failure, frequency_file::Failure::none);
        d.run(
            [&] {
                Editor e{d};
                e.set(c.before);
                d.guard.answerWith(qvtest::choose_file(path));
                if (c.answer)
                    d.guard.answer(c.answer);
                e.trigger("&Load ...");
                EXPECT_EQ(e.list(), c.replaced ? sample.mid(1) : c.before);
            },
            false);
        // The settings dialog and the file dialog make two; the question, when it is expected, is
        // the third.
        ASSERT_EQ(d.guard.count(), c.answer ? 3 : 2);
        if (c.answer) {
            auto const question = d.guard.last();
            EXPECT_EQ(question.text, "Replace Working Frequencies");
            EXPECT_EQ(question.informativeText, "Are you sure you want to discard your current working frequencies "
                                                "and replace them with the loaded ones?");
            EXPECT_EQ(question.buttons, (QStringList{"Yes", "No"}));
        }
    }
}

TEST(FrequencyFiles, MergeAddsOnlyNewItemsInFileOrderAndTwiceNothing)
{
    SettingsDialog d;
    d.start();
    auto const path = d.dirs.root() + "/merge.qrg";
    // the file repeats an item: items read are not compared with each other
    ASSERT_EQ(frequency_file::write_file(path, {sample[2], sample[0], sample[3], sample[3]}).failure,
              frequency_file::Failure::none);
    d.run(
        [&] {
            Editor e{d};
            // The list starts with sample items 0 and 1. Of the file's 2, 0, 3, 3 only the 0 is
            // already present, so 2, 3, 3 are appended in that order and the repeated 3 stays.
            e.set(sample.mid(0, 2));
            d.guard.answerWith(qvtest::choose_file(path));
            e.trigger("&Merge ...");
            EXPECT_EQ(e.list(), (Items{sample[0], sample[1], sample[2], sample[3], sample[3]}));
            d.guard.answerWith(qvtest::choose_file(path));
            e.trigger("&Merge ...");
            // On the second merge each item of the file is already in the list, so nothing is
            // added, not even the repeated one.
            EXPECT_EQ(e.list(), (Items{sample[0], sample[1], sample[2], sample[3], sample[3]}));
        },
        false);
    EXPECT_EQ(d.guard.count(), 3) << "merging asks nothing";
}

TEST(FrequencyFiles, SavingSelectedRowsAsksAndWritesWholeRows)
{
    // the table shows frequency order: row 0 3.578, 1 7.078, 2 14.078, 3 144.174 MHz
    struct Case
    {
        char const *what;
        QList<QPair<int, int>> cells;
        char const *answer; // nullptr: nothing selected, no question
        Items saved;
    };
    // Rows have to be translated to sample items: row 2 is sample[0], row 0 is sample[2], row 1 is
    // sample[1] and row 3 is sample[3]. With rows 2 and 0 selected the file holds 14.078 before
    // 3.578 MHz, so it does not follow the table's order. A single selected cell is enough to save
    // its whole row.
    Case const cases[] = {
        {"no selection", {}, nullptr, sample},
        {"rows, No saves all", {{2, 0}, {2, 4}, {0, 0}}, "No", sample},
        {"rows, Yes", {{2, 0}, {2, 1}, {2, 2}, {2, 4}, {0, 0}, {0, 1}, {0, 2}, {0, 4}}, "Yes", {sample[0], sample[2]}},
        {"single cells, Yes", {{1, 4}, {3, 0}}, "Yes", {sample[1], sample[3]}},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.what);
        SettingsDialog d;
        d.start();
        auto const path = d.dirs.root() + "/out.qrg";
        d.run(
            [&] {
                Editor e{d};
                e.set(sample);
                e.select_cells(c.cells);
                d.guard.answerWith(qvtest::choose_file(path, 0));
                if (c.answer)
                    d.guard.answer(c.answer);
                e.trigger("&Save as ...");
            },
            false);
        // Read back with read_file(), so the comparison covers the order of the items as well as
        // their choice.
        EXPECT_EQ(frequency_file::read_file(path).items, c.saved);
        if (c.answer) {
            EXPECT_EQ(d.guard.last().text, "Only Save Selected  Working Frequencies");
            EXPECT_EQ(d.guard.last().informativeText, "Are you sure you want to save only the working frequencies "
                                                      "that are currently selected? Click No to save all.");
        } else {
            EXPECT_EQ(d.guard.count(), 2);
        }
    }
}

// Whatever goes wrong, in write_file() or through the dialog, the file already at the path must
// keep its exact bytes. The limit on file size stands in for a full disk, as it makes a write fail
// part of the way through.
TEST(FrequencyFiles, ASaveThatCannotCompleteShowsTheBoxAndKeepsTheOldFile)
{
    SettingsDialog d;
    d.start();
    auto const path = d.dirs.root() + "/kept.qrg";
    ASSERT_EQ(frequency_file::write_file(path, sample.mid(0, 1)).failure, frequency_file::Failure::none);
    auto const old_bytes = file_bytes(path);
    // The frequencies rise by 1 Hz from 1.8 MHz and each description carries its index, so no two
    // entries are equal.
    auto entries = [](int n) {
        Items items;
        for (int i = 0; i < n; ++i)
            items << Item{Radio::Frequency(1800000 + i), Modes::ZEL, IARURegions::ALL,
                          QStringLiteral("entry %1").arg(i)};
        return items;
    };
    Items const big = entries(4000);

    // Past the size limit within Qt's write buffer (the failure shows only at the flush), and
    // past the buffer.
    for (int n : {300, 4000}) {
        // Declared outside the inner block because it is checked after the limit object has been
        // destroyed; the limit then covers the write alone.
        frequency_file::WriteResult result;
        {
            qvtest::FileSizeLimit const full{4096};
            result = frequency_file::write_file(path, entries(n));
        }
        EXPECT_EQ(result.failure, frequency_file::Failure::write) << n;
        EXPECT_EQ(result.error, qt_error_string(EFBIG)) << n;
        EXPECT_EQ(file_bytes(path), old_bytes) << n;
    }

    // A full file system: writes beyond a small size fail (the process's file size limit).
    auto const previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    // Keeps both limits for restoring. Only the soft limit is lowered later: an unprivileged
    // process may raise that again up to the hard limit, but could not raise a lowered hard limit.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    d.run(
        [&] {
            Editor e{d};
            e.set(big);
            d.guard.answerWith(qvtest::choose_file(path, 0));
            d.guard.answer("Yes"); // replace the existing file
            d.guard.answer("OK");
            rlimit small = saved;
            small.rlim_cur = 4096;
            // Lowered only after the list and the answers are ready, and restored right after the
            // trigger, because the limit holds for every file the process writes.
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
            e.trigger("&Save as ...");
            setrlimit(RLIMIT_FSIZE, &saved);
        },
        false);
    // Restores the limit once more, however the lambda was left, and before the signal handler
    // comes back: the default action of SIGXFSZ ends the process, whereas with the signal ignored
    // the write returns EFBIG.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous_handler);
    ASSERT_GE(d.guard.count(), 3);
    EXPECT_EQ(d.guard.last().text, "Unable to write frequencies file");
    EXPECT_EQ(d.guard.last().informativeText, qt_error_string(EFBIG)) << "the system's reason";
    EXPECT_EQ(file_bytes(path), old_bytes);
    // The pattern also matches names that continue after "kept.qrg", which is how a temporary file
    // named after its target would show up.
    EXPECT_EQ(QDir{d.dirs.root()}.entryList({"kept.qrg*"}, QDir::Files), QStringList{"kept.qrg"})
        << "no temporary file left";

    // A directory where the file should be: nothing can be opened there, the directory stays.
    auto const dir_path = d.dirs.root() + "/adir";
    // The subdirectory makes the directory non-empty, so it could not be removed as an empty one
    // to make room for the file.
    ASSERT_TRUE(QDir{}.mkpath(dir_path + "/inside"));
    EXPECT_EQ(frequency_file::write_file(dir_path, sample).failure, frequency_file::Failure::open);
    EXPECT_TRUE(QFileInfo{dir_path + "/inside"}.isDir());
}

TEST(FrequencyEditor, InsertThroughTheAddDialogAddsOnceAndKeepsTheFields)
{
    SettingsDialog d;
    d.start();
    QString title;
    // Returns a callback that runs later, when the add dialog is open. The two parameters are
    // captured by value since they are gone by then; the title is captured by reference and is
    // declared outside, so it lives long enough.
    auto fill_and = [&](bool fill, char const *button) {
        return [&title, fill, button](QWidget *w) {
            title = w->windowTitle();
            if (fill) {
                auto *region = w->findChild<QComboBox *>("region_combo_box");
                region->setFocus();
                QTest::keyClick(region, Qt::Key_End); // "Region 3"
                QTest::keyClick(region, Qt::Key_Up);  // "Region 2"
                auto *mode = w->findChild<QComboBox *>("mode_combo_box");
                QTest::keyClick(mode, Qt::Key_End); // "ZEL"
                // The line edit takes MHz: 14.078 becomes the 14078000 Hz expected in the list.
                // The spaces typed around the description below must not reach the stored item.
                QTest::keyClicks(w->findChild<FrequencyLineEdit *>("frequency_line_edit"), "14.078");
                QTest::keyClicks(w->findChild<QLineEdit *>("description_line_edit"), "  dipole  ");
            }
            // Without a button of that name the dialog is rejected, as it would otherwise stay
            // open and block the test.
            if (!qvtest::clickButton(w, button))
                qvtest::ModalGuard::reject(w);
        };
    };
    d.run(
        [&] {
            Editor e{d};
            e.set(sample.mid(0, 2));
            Item const added{14078000, Modes::ZEL, IARURegions::R2, "dipole"};
            d.guard.answerWith(fill_and(true, "OK"));
            e.trigger("&Insert ...");
            EXPECT_EQ(title, QCoreApplication::applicationName() + " - Add Frequency");
            // The new item goes to the end of the list, although the table sorts it by frequency.
            // It differs from sample[0] in region and description, so sharing 14.078 MHz does not
            // make it a duplicate.
            EXPECT_EQ(e.list(), (Items{sample[0], sample[1], added}));
            auto const current = e.view->currentIndex();
            ASSERT_TRUE(current.isValid());
            // Column 4 shows the description. Going through sibling() makes the check independent
            // of the column that is current.
            EXPECT_EQ(current.sibling(current.row(), 4).data().toString(), "dipole");

            d.guard.answerWith(fill_and(false, "OK")); // the fields still hold the last entry
            e.trigger("&Insert ...");
            EXPECT_EQ(e.list(), (Items{sample[0], sample[1], added})) << "an equal item is not added";
            // After a refused duplicate no row is current, so the earlier current row does not
            // pass for a newly inserted one.
            EXPECT_FALSE(e.view->currentIndex().isValid());

            d.guard.answerWith(fill_and(false, "Cancel"));
            e.trigger("&Insert ...");
            EXPECT_EQ(e.list().size(), 3);
        },
        false);
}

TEST(FrequencyEditor, DeleteRemovesWholeRowsAndResetAsksFirst)
{
    SettingsDialog d;
    d.start();
    d.run(
        [&] {
            Editor e{d};
            e.set(sample);
            // One cell in each row, in different columns: rows 1 and 3 are sample[1] and
            // sample[3], which leaves sample[0] and sample[2].
            e.select_cells({{1, 4}, {3, 2}}); // cells of 7.078 and 144.174 MHz
            // No answer is queued, as deleting asks nothing.
            e.trigger("&Delete");
            EXPECT_EQ(e.list(), (Items{sample[0], sample[2]}));

            d.guard.answer("No");
            e.trigger("&Reset");
            EXPECT_EQ(e.list(), (Items{sample[0], sample[2]}));
            d.guard.answer("Yes");
            e.trigger("&Reset");
            // The number of default frequencies; it has to change along with the default list.
            EXPECT_EQ(e.list().size(), 12);
            EXPECT_EQ(d.guard.last().text, "Reset Working Frequencies");
            EXPECT_EQ(d.guard.last().informativeText, "Are you sure you want to discard your current working "
                                                      "frequencies and replace them with default ones?");
        },
        false);
    // Compares the whole menu in order. A hidden action would carry the extra mark and a separator
    // would add an empty text, so either would make the comparison fail.
    QStringList texts;
    for (auto *action : d.w<QTableView>("frequencies_table_view")->actions())
        texts << action->text() + (action->isVisible() ? "" : " (hidden)");
    EXPECT_EQ(texts, (QStringList{"&Delete", "&Insert ...", "&Load ...", "&Save as ...", "&Merge ...", "&Reset"}));
}

} // namespace
