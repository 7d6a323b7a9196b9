/*
 * Opens a frameless combo box over a key filter when a view edits a cell. The one filter, built by
 * either constructor, serves all editors of the delegate, so it has to be pointed at the cell
 * being edited each time an editor is created.
 */
#include "ForeignKeyDelegate.h"

#include "CandidateKeyFilter.h"

#include <QComboBox>

ForeignKeyDelegate::ForeignKeyDelegate(QAbstractItemModel *referenced, int referenced_key_column, QObject *parent,
                                       int referenced_key_role)
    : QStyledItemDelegate{parent}, candidate_key_filter_{new CandidateKeyFilter{referenced, referenced_key_column,
                                                                                nullptr, referenced_key_role}}
{}

ForeignKeyDelegate::ForeignKeyDelegate(QAbstractItemModel *referenced, QAbstractItemModel const *referencing,
                                       int referenced_key_column, int referencing_key_column, QObject *parent,
                                       int referenced_key_role, int referencing_key_role)
    : QStyledItemDelegate{parent}, candidate_key_filter_{new CandidateKeyFilter{
                                       referenced, referencing, referenced_key_column, referencing_key_column, nullptr,
                                       referenced_key_role, referencing_key_role}}
{}

// Defined here, where CandidateKeyFilter is a complete type; unique_ptr cannot delete it with only
// the header's forward declaration.
ForeignKeyDelegate::~ForeignKeyDelegate() = default;

QWidget *ForeignKeyDelegate::createEditor(QWidget *parent, QStyleOptionViewItem const &, QModelIndex const &index) const
{
    auto *editor = new QComboBox{parent};
    editor->setFrame(false);
    candidate_key_filter_->set_active_key(index);
    // The combo box does not take ownership of the model; the filter stays with the delegate's
    // unique_ptr.
    editor->setModel(candidate_key_filter_.get());
    return editor;
}
