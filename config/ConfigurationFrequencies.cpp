// The working-frequency editor of the settings dialog: the table's context actions, the add
// dialog and the ".qrg" files. Every handler changes only the edit list; accepting the dialog
// commits it.
#include "ConfigurationImpl.h"
#include "FrequencyDialog.h"
#include "FrequencyFile.h"
#include "ZELMessageBox.h"
#include "ui_Configuration.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QSaveFile>

namespace {
// Whole rows of every cell selected.
void select_whole_rows(QAbstractItemView *view)
{
    // selectedRows() reports only rows selected in every column, the hidden one included, so a few
    // marked cells would count for nothing. Selecting the present selection again with the Rows
    // flag widens it to full rows.
    auto *selection = view->selectionModel();
    selection->select(selection->selection(), QItemSelectionModel::SelectCurrent | QItemSelectionModel::Rows);
}

// save_frequencies takes the part before ";;" as the frequency filter, so that entry has to stay
// first.
QString frequency_file_filter() { return Configuration::impl::tr("Frequency files (*.qrg);;All files (*.*)"); }
} // namespace

// Marking a single cell is enough to delete its whole entry, as the selection is widened to rows
// first.
void Configuration::impl::delete_frequencies()
{
    auto *view = ui_->frequencies_table_view;
    select_whole_rows(view);
    next_frequencies_.removeDisjointRows(view->selectionModel()->selectedRows());
    view->resizeColumnToContents(1);
}

// The dialog is modal and reused, and cancelling it changes nothing. The index returned by add()
// becomes the current one, so the view moves to the new entry.
void Configuration::impl::insert_frequency()
{
    if (frequency_dialog_->exec() != QDialog::Accepted)
        return;
    auto *view = ui_->frequencies_table_view;
    view->setCurrentIndex(next_frequencies_.add(frequency_dialog_->item()));
    view->resizeColumnToContents(1);
}

// Reports a failure to the user itself and hands back only the items. Callers therefore do not
// learn the kind of failure; load_frequencies goes by whether the list is empty.
QList<FrequencyList_v3::Item> Configuration::impl::read_frequencies_file(QString const &file_name)
{
    using frequency_file::Failure;
    auto result = frequency_file::read_file(file_name);
    auto const invalid = tr("Not a valid frequencies file");
    switch (result.failure) {
    case Failure::none:
    // Not a reading problem, so it needs no message here; listing it keeps the switch complete.
    case Failure::write:
        break;
    case Failure::open:
        ZELMessageBox::warning_message(this, tr("Unable to open frequencies file"));
        break;
    case Failure::magic:
        ZELMessageBox::warning_message(this, invalid, tr("Incorrect file magic"));
        break;
    case Failure::version:
        ZELMessageBox::warning_message(this, invalid, tr("Version is too new"));
        break;
    case Failure::corrupt:
        ZELMessageBox::warning_message(this, invalid, tr("Contents corrupt"));
        break;
    }
    return result.items;
}

void Configuration::impl::load_frequencies()
{
    auto const file_name = QFileDialog::getOpenFileName(this, tr("Load Working Frequencies"),
                                                        writeable_data_dir_.absolutePath(), frequency_file_filter());
    if (file_name.isEmpty())
        return;
    // Read before the question below, so the user is not asked to give up the current list for a
    // file that yields nothing. An empty result leaves that list unchanged.
    auto items = read_frequencies_file(file_name);
    if (items.isEmpty())
        return;
    // The question is skipped when there is nothing to lose. Any answer but Yes, closing the box
    // included, keeps the current list.
    if (next_frequencies_.rowCount() > 0 &&
        ZELMessageBox::query_message(this, tr("Replace Working Frequencies"),
                                     tr("Are you sure you want to discard your current working frequencies and "
                                        "replace them with the loaded ones?")) != QMessageBox::Yes)
        return;
    next_frequencies_.frequency_list(std::move(items));
}

void Configuration::impl::merge_frequencies()
{
    auto const file_name = QFileDialog::getOpenFileName(this, tr("Merge Working Frequencies"),
                                                        writeable_data_dir_.absolutePath(), frequency_file_filter());
    if (file_name.isEmpty())
        return;
    // Unlike loading, merging asks for no confirmation, and it passes on the list read even when
    // that is empty.
    next_frequencies_.frequency_list_merge(read_frequencies_file(file_name));
}

void Configuration::impl::reset_frequencies()
{
    if (ZELMessageBox::query_message(this, tr("Reset Working Frequencies"),
                                     tr("Are you sure you want to discard your current working frequencies and "
                                        "replace them with default ones?")) == QMessageBox::Yes)
        next_frequencies_.reset_to_defaults();
}

void Configuration::impl::save_frequencies()
{
    auto const filter = frequency_file_filter();
    // Receives the filter the user chose, which decides about the suffix: under the frequency
    // filter "mylist" becomes "mylist.qrg", while "mylist.txt" keeps its own ending.
    QString selected_filter;
    auto file_name = QFileDialog::getSaveFileName(this, tr("Save Working Frequencies"),
                                                  writeable_data_dir_.absolutePath(), filter, &selected_filter);
    if (file_name.isEmpty())
        return;
    // a name typed without a suffix under the frequency filter gets the files' extension
    if (selected_filter == filter.section(QStringLiteral(";;"), 0, 0) && QFileInfo{file_name}.suffix().isEmpty())
        file_name += QStringLiteral(".qrg");

    // QSaveFile writes to a temporary file and replaces the target only on commit, so an early
    // return leaves an existing file as it was. This method does not commit; the file is handed to
    // frequency_file::write.
    QSaveFile file{file_name};
    if (!file.open(QIODevice::WriteOnly)) {
        ZELMessageBox::warning_message(this, tr("Unable to open frequencies file"));
        return;
    }
    auto *view = ui_->frequencies_table_view;
    // Starts with the full list, which is what gets saved when nothing is selected or the answer
    // is No.
    auto items = next_frequencies_.frequency_list();
    if (view->selectionModel()->hasSelection() &&
        ZELMessageBox::query_message(this, tr("Only Save Selected  Working Frequencies"),
                                     tr("Are you sure you want to save only the working frequencies that are "
                                        "currently selected? Click No to save all.")) == QMessageBox::Yes) {
        // Widened only after a Yes, so answering No leaves the user's selection as it was.
        select_whole_rows(view);
        items = next_frequencies_.frequency_list(view->selectionModel()->selectedRows());
    }
    auto const result = frequency_file::write(file, items);
    if (result.failure != frequency_file::Failure::none)
        ZELMessageBox::warning_message(this, tr("Unable to write frequencies file"), result.error);
}
