// The saved-message editor of the settings dialog: adding, deleting and the context action.
// Everything changes only the edit model; accepting the dialog commits it.
#include "ConfigurationImpl.h"
#include "ui_Configuration.h"

#include <QItemSelectionModel>

#include <algorithm>

// Edits the pending message list next_macros_ from the add button, the delete button and the
// delete action. When rows are selected, both ways of deleting hand them to
// delete_selected_macros; with no selection the action falls back to the current row, while the
// button does nothing.
void Configuration::impl::on_add_macro_push_button_clicked(bool)
{
    auto const row = next_macros_.rowCount();
    if (!next_macros_.insertRow(row))
        return;
    auto const index = next_macros_.index(row);
    ui_->macros_list_view->setCurrentIndex(index);
    next_macros_.setData(index, ui_->add_macro_line_edit->text().toUpper());
    ui_->add_macro_line_edit->clear();
}

void Configuration::impl::on_add_macro_line_edit_editingFinished()
{
    ui_->add_macro_line_edit->setText(ui_->add_macro_line_edit->text().toUpper());
}

void Configuration::impl::on_delete_macro_push_button_clicked(bool)
{
    auto const *selection = ui_->macros_list_view->selectionModel();
    if (selection->hasSelection())
        delete_selected_macros(selection->selectedRows());
}

void Configuration::impl::delete_macro()
{
    auto const *selection = ui_->macros_list_view->selectionModel();
    if (selection->hasSelection())
        delete_selected_macros(selection->selectedRows());
    else if (auto const current = ui_->macros_list_view->currentIndex(); current.isValid())
        next_macros_.removeRow(current.row());
}

void Configuration::impl::delete_selected_macros(QModelIndexList rows)
{
    // The highest row goes first because each removal moves the rows after it up by one. With rows
    // 1 and 3 selected, 3 goes first and 1 still names the same message.
    std::sort(rows.begin(), rows.end(), [](QModelIndex const &a, QModelIndex const &b) { return a.row() > b.row(); });
    for (auto const &index : rows)
        next_macros_.removeRow(index.row());
}
