#pragma once
// A table header on which only some sections sort. Clicking a sortable section sorts the table
// by it (again: the other way round); unsortable sections take no press and are drawn without
// sort arrow, pressed or hover look. The sort indicator cannot be cleared.
#include <QHeaderView>
#include <QPointer>
#include <QSet>

class QTableWidget;

class SemiSortableHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit SemiSortableHeader(Qt::Orientation orientation, QWidget *parent = nullptr);
    ~SemiSortableHeader() override;

    void setSectionUnsortable(int section);
    bool isSectionUnsortable(int section) const { return unsortable_.contains(section); }
    // Becomes the table's horizontal header, switches its sorting on and sorts by the first
    // sortable section, newest (descending) first.
    void attachTo(QTableWidget *table);
    // The lowest sortable section index, -1 when there is none.
    int firstSortableSection() const;
    // Moves the sort off an unsortable section.
    void normalizeSortIfNeeded();

    int sortSection() const { return sortSection_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

public slots:
    void onSectionClicked(int section);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintSection(QPainter *painter, QRect const &rect, int logicalIndex) const override;

private:
    void showIndicatorQuietly(int section, Qt::SortOrder order);

    QPointer<QTableWidget> table_;
    QSet<int> unsortable_;
    int sortSection_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};
