#pragma once
// Edits a cell whose value must be a key of another model with a combo box over a
// CandidateKeyFilter: the keys not used elsewhere in the column, and the cell's own.
#include <QStyledItemDelegate>

#include <memory>

class CandidateKeyFilter;

class ForeignKeyDelegate final : public QStyledItemDelegate
{
public:
    ForeignKeyDelegate(QAbstractItemModel *referenced, int referenced_key_column, QObject *parent = nullptr,
                       int referenced_key_role = Qt::EditRole);
    ForeignKeyDelegate(QAbstractItemModel *referenced, QAbstractItemModel const *referencing, int referenced_key_column,
                       int referencing_key_column, QObject *parent = nullptr, int referenced_key_role = Qt::EditRole,
                       int referencing_key_role = Qt::EditRole);
    ~ForeignKeyDelegate() override;

    QWidget *createEditor(QWidget *parent, QStyleOptionViewItem const &, QModelIndex const &) const override;

private:
    std::unique_ptr<CandidateKeyFilter> candidate_key_filter_;
};
