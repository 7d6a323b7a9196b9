// The semi-sortable table header.
#include "SemiSortableHeader.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionHeader>
#include <QTableWidget>

#include <cmath>

SemiSortableHeader::SemiSortableHeader(Qt::Orientation orientation, QWidget *parent) : QHeaderView(orientation, parent)
{
    // A header created directly is not clickable by default, and without this sectionClicked would
    // not be emitted.
    setSectionsClickable(true);
    setSortIndicatorShown(true);
    setSortIndicatorClearable(false);
    setMouseTracking(true);
}

SemiSortableHeader::~SemiSortableHeader() = default;

// May be called before attachTo: sortSection_ is then still -1, so the section is only recorded.
void SemiSortableHeader::setSectionUnsortable(int section)
{
    unsortable_.insert(section);
    normalizeSortIfNeeded();
    viewport()->update();
}

// Moves the arrow without emitting sortIndicatorChanged, the signal on which a sorting table view
// sorts. A caller that wants the rows reordered does it itself.
void SemiSortableHeader::showIndicatorQuietly(int section, Qt::SortOrder order)
{
    QSignalBlocker const quiet(this);
    setSortIndicator(section, order);
}

void SemiSortableHeader::attachTo(QTableWidget *table)
{
    table_ = table;
    // Must come before firstSortableSection: the header gets the table's model here, and until
    // then count() is 0.
    table->setHorizontalHeader(this);
    table->setSortingEnabled(true);
    int const first = firstSortableSection();
    if (first >= 0) {
        sortSection_ = first;
        sortOrder_ = Qt::DescendingOrder;
        showIndicatorQuietly(first, sortOrder_);
    }
    // UniqueConnection keeps a second attachTo from connecting twice, which would flip the order
    // twice per click.
    connect(this, &QHeaderView::sectionClicked, this, &SemiSortableHeader::onSectionClicked, Qt::UniqueConnection);
}

int SemiSortableHeader::firstSortableSection() const
{
    for (int s = 0; s < count(); ++s)
        if (!unsortable_.contains(s))
            return s;
    return -1;
}

// Does nothing while the sort section is sortable. If sections 0 and 1 are unsortable and the sort
// was on 1, it moves to 2, descending; with none left it becomes -1.
void SemiSortableHeader::normalizeSortIfNeeded()
{
    if (sortSection_ < 0 || !unsortable_.contains(sortSection_))
        return;
    int const first = firstSortableSection();
    if (first >= 0) {
        sortSection_ = first;
        sortOrder_ = Qt::DescendingOrder;
        showIndicatorQuietly(first, sortOrder_);
    } else {
        sortSection_ = -1;
        sortOrder_ = Qt::AscendingOrder;
        showIndicatorQuietly(-1, sortOrder_);
    }
}

void SemiSortableHeader::onSectionClicked(int section)
{
    if (!table_ || section < 0 || unsortable_.contains(section))
        return;
    // The direction follows sortSection_ and sortOrder_, not the arrow, which MessagePanel sets on
    // its own.
    if (section == sortSection_) {
        sortOrder_ = sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    } else {
        sortSection_ = section;
        sortOrder_ = Qt::AscendingOrder;
    }
    // The arrow is set first because setSortingEnabled(true) sorts at once by the section it
    // shows; an old arrow would undo the new order.
    showIndicatorQuietly(sortSection_, sortOrder_);
    table_->setSortingEnabled(false);
    table_->sortItems(sortSection_, sortOrder_);
    table_->setSortingEnabled(true);
}

void SemiSortableHeader::mousePressEvent(QMouseEvent *event)
{
    QPointF const p = event->position();
    int const along = int(std::lround(orientation() == Qt::Horizontal ? p.x() : p.y()));
    int const section = logicalIndexAt(along);
    // QHeaderView never sees this press, so no click follows from it. A position past the last
    // section gives -1 and is dropped too.
    if (section < 0 || unsortable_.contains(section)) {
        event->accept();
        return;
    }
    QHeaderView::mousePressEvent(event);
}

void SemiSortableHeader::paintSection(QPainter *painter, QRect const &rect, int logicalIndex) const
{
    // Unsortable sections are drawn by hand because the base class adds the arrow and the mouse
    // states itself.
    if (!unsortable_.contains(logicalIndex)) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    if (!rect.isValid())
        return;
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    opt.textAlignment = defaultAlignment();
    if (QAbstractItemModel const *m = model()) {
        opt.text = m->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        QVariant const align = m->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole);
        if (align.isValid())
            opt.textAlignment = Qt::Alignment(align.toInt());
        QVariant const deco = m->headerData(logicalIndex, orientation(), Qt::DecorationRole);
        if (deco.isValid())
            opt.icon = qvariant_cast<QIcon>(deco);
    }
    // The style draws edges by place on screen, so the visual index counts, not the logical one.
    int const visual = visualIndex(logicalIndex);
    if (count() == 1)
        opt.position = QStyleOptionHeader::OnlyOneSection;
    else if (visual == 0)
        opt.position = QStyleOptionHeader::Beginning;
    else if (visual == count() - 1)
        opt.position = QStyleOptionHeader::End;
    else
        opt.position = QStyleOptionHeader::Middle;
    opt.state &= ~(QStyle::State_Sunken | QStyle::State_MouseOver);
    opt.sortIndicator = QStyleOptionHeader::None;
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
}
