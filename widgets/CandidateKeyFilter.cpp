/*
 * Hides those rows of the source model whose key already occurs in the referencing column. Both
 * constructors fill the private state before calling setSourceModel, because filterAcceptsRow
 * reads it from then on. set_active_key remembers the edited cell and runs the filter again, which
 * lets that cell's present key through.
 */
#include "CandidateKeyFilter.h"

#include <QPersistentModelIndex>

struct CandidateKeyFilter::impl
{
    QAbstractItemModel const *referencing_;
    int referencing_key_column_;
    int referencing_key_role_;
    int referenced_key_column_;
    int referenced_key_role_;
    // Persistent: the edited cell's model may change while the editor is open.
    QPersistentModelIndex active_key_{};
};

CandidateKeyFilter::CandidateKeyFilter(QAbstractItemModel *referenced, int referenced_key_column, QObject *parent,
                                       int referenced_key_role)
    : QSortFilterProxyModel{parent}, m_{nullptr, 0, int(Qt::EditRole), referenced_key_column, referenced_key_role}
{
    setSourceModel(referenced);
}

CandidateKeyFilter::CandidateKeyFilter(QAbstractItemModel *referenced, QAbstractItemModel const *referencing,
                                       int referenced_key_column, int referencing_key_column, QObject *parent,
                                       int referenced_key_role, int referencing_key_role)
    : QSortFilterProxyModel{parent}, m_{referencing, referencing_key_column, referencing_key_role,
                                        referenced_key_column, referenced_key_role}
{
    setSourceModel(referenced);
}

CandidateKeyFilter::~CandidateKeyFilter() = default;

void CandidateKeyFilter::set_active_key(QModelIndex const &index)
{
    if (!m_->referencing_)
        return;
    if (index.isValid())
        m_->active_key_ = index;
    invalidateFilter();
}

bool CandidateKeyFilter::filterAcceptsRow(int source_row, QModelIndex const &source_parent) const
{
    if (!m_->referencing_)
        return true;
    auto const key_index = sourceModel()->index(source_row, m_->referenced_key_column_, source_parent);
    auto const key = key_index.isValid() ? sourceModel()->data(key_index, m_->referenced_key_role_) : QVariant{};
    // The key is read through the index at filter time, so after the cell changes, the next filter
    // run spares its new key, not the old one.
    if (m_->active_key_.isValid() && m_->active_key_.data(m_->referencing_key_role_) == key)
        return true;
    // The search runs downwards without wrapping, so it must begin at row 0 to cover the column.
    // One hit is enough to reject the row.
    auto const start = m_->referencing_->index(0, m_->referencing_key_column_);
    return m_->referencing_->match(start, m_->referencing_key_role_, key, 1, Qt::MatchExactly).isEmpty();
}
