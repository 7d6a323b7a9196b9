#pragma once
// A proxy over a model of keys (the referenced model) that offers only the keys not yet used in
// a key column of a second model (the referencing model), plus the key of the cell being edited.
// Without a referencing model it offers every key.
#include "pimpl.h"

#include <QSortFilterProxyModel>

class CandidateKeyFilter final : public QSortFilterProxyModel
{
public:
    CandidateKeyFilter(QAbstractItemModel *referenced, int referenced_key_column, QObject *parent = nullptr,
                       int referenced_key_role = Qt::EditRole);
    CandidateKeyFilter(QAbstractItemModel *referenced, QAbstractItemModel const *referencing, int referenced_key_column,
                       int referencing_key_column, QObject *parent = nullptr, int referenced_key_role = Qt::EditRole,
                       int referencing_key_role = Qt::EditRole);
    ~CandidateKeyFilter() override;

    // The cell being edited; an invalid index keeps the previous one. Re-filters either way.
    void set_active_key(QModelIndex const &);

protected:
    bool filterAcceptsRow(int source_row, QModelIndex const &source_parent) const override;

private:
    struct impl;
    pimpl<impl> m_;
};
