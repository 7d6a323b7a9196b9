/*
 * Redraws a table in place, touching the items, widths and selection that differ from what it
 * already holds. RowStamps, ColumnFit and Unchanged carry knowledge from one redraw to the next,
 * so they have to outlive it, while a CellWriter and a TableRebuild serve a single one. The writer
 * stamps rows and notes changed cells per column; ColumnFit::fit reads those notes, so it comes
 * after the writing. Unchanged::note comes after the selection is made, and its check can then
 * spare the next redraw altogether.
 */
#include "activity_views.h"

#include "ActivityState.h"
#include "ZELSubmode.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelection>
#include <QPalette>
#include <QScrollBar>
#include <QTableWidget>

namespace qv::views {

namespace {
QString const kLastTitleWatch = QStringLiteral("lastTitleWatch");

// Checks the last column again as the table's viewport resizes.
class LastTitleWatch final : public QObject
{
public:
    // The table owns the watch as a child and deletes it; the object name is what
    // keepLastTitleWhole looks for, so that a table gets one watch however often it is called.
    explicit LastTitleWatch(QTableWidget *table) : QObject{table}, table_{table}
    {
        setObjectName(kLastTitleWatch);
        table->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            keepLastTitleWhole(table_);
        // False lets the viewport handle the resize itself as well.
        return false;
    }

private:
    QTableWidget *table_;
};
} // namespace

void keepLastTitleWhole(QTableWidget *table)
{
    if (!table->findChild<QObject *>(kLastTitleWatch, Qt::FindDirectChildrenOnly))
        new LastTitleWatch{table};
    QHeaderView *header = table->horizontalHeader();
    // The last column that shows is the one that matters; with every column hidden, or none at
    // all, there is nothing to size.
    int last = header->count() - 1;
    while (last >= 0 && header->isSectionHidden(last))
        --last;
    if (last < 0)
        return;
    int before = 0;
    for (int i = 0; i < last; ++i)
        if (!header->isSectionHidden(i))
            before += header->sectionSize(i);
    int const title = header->isHidden() ? 0 : header->sectionSizeHint(last);
    // With a viewport of 500, earlier columns taking 430 and a title needing 90, the 70 left are
    // too few: stretching goes off and the column is set to 90, so the columns total 520 and the
    // table scrolls.
    bool const room = table->viewport()->width() - before >= title;
    // Changed only on a difference, because this runs again at each resize of the viewport.
    if (header->stretchLastSection() != room)
        header->setStretchLastSection(room);
    if (!room && header->sectionSize(last) != title)
        header->resizeSection(last, title);
}

SpeedCell speedCell(int submode, bool callTable)
{
    if (!activity_state::isKnownSubmode(submode))
        return {QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?")};
    QString const name = ZEL::Submode::name(submode);
    if (name == QLatin1String("ZEL 40") || name == QLatin1String("ZEL 60")) {
        QString const wpm = name + QStringLiteral(" wpm");
        return {wpm, wpm, name};
    }
    // Only one letter is left by now, so the replacement below cannot touch the rest of the name;
    // tool tip and user data keep the full name in both tables.
    QString text = name.size() <= 1 ? name : name.left(1);
    if (callTable)
        text.replace(QLatin1Char('H'), QLatin1Char('N'));
    return {text, name, name};
}

void applyTableLook(QTableWidget *table, QColor const &background, QColor const &highlight, QColor const &foreground)
{
    // QColor::name() gives #rrggbb, so alpha does not reach the sheet, and colours differing in
    // alpha alone leave it unchanged.
    QString const sheet =
        QStringLiteral("QTableWidget { background:%1; selection-background-color:%2; alternate-background-color:%1; "
                       "color:%3; } QTableWidget::item:selected { background-color: %2; color: %3; }")
            .arg(background.name(), highlight.name(), foreground.name());
    if (table->styleSheet() != sheet)
        table->setStyleSheet(sheet);
    QPalette palette = table->palette();
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, foreground);
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    if (palette != table->palette())
        table->setPalette(palette);
}

QString timeText(Memo<qint64, QString> &memo, QDateTime const &time)
{
    // The memo's key is the bare instant. A local time at the same instant reads differently, so
    // it must not share an entry with the UTC one and is formatted each time.
    if (!time.isValid() || time.timeSpec() != Qt::UTC)
        return time.toString(Qt::TextDate);
    return memo.get(time.toMSecsSinceEpoch(), [&time] { return time.toString(Qt::TextDate); });
}

QVariant Cell::data(int role) const
{
    for (auto const &[r, value] : roles_)
        if (r == role)
            return value;
    // An invalid QVariant stands for a role the cell lacks; CellWriter::write takes it as the
    // order to remove that role from the item.
    return {};
}

void Cell::set(int role, QVariant value)
{
    // Replacing in place keeps one entry per role, so the lookup in data() finds the latest value.
    for (auto &[r, v] : roles_) {
        if (r == role) {
            v = std::move(value);
            return;
        }
    }
    roles_.append({role, std::move(value)});
}

quint64 newRowStamp()
{
    static quint64 last = 0; // the GUI thread's
    // The first stamp is 1, which leaves 0 free to mean an unknown row. The counter has no lock,
    // so calls must stay on one thread.
    return ++last;
}

RowStamps::RowStamps() = default;
RowStamps::~RowStamps() = default;

void RowStamps::watch(QTableWidget *table)
{
    if (table_ == table)
        return;
    table_ = table;
    stamps_.clear();
    // Replacing the context object destroys the old one and with it the connections to the table
    // watched before. Destroying the RowStamps does the same, so the lambda's captured this cannot
    // be called afterwards.
    context_ = std::make_unique<QObject>();
    auto forgetAll = [this] {
        // A CellWriter's own edits raise these same signals; writing_ tells them apart. A change
        // from elsewhere empties the list, and the next writer's resize then fills it with zeros,
        // so that no row passes as already written.
        if (!writing_) {
            stamps_.clear();
            ++outside_;
        }
    };
    QAbstractItemModel *model = table->model();
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
                        &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        QObject::connect(model, signal, context_.get(), forgetAll);
    QObject::connect(model, &QAbstractItemModel::dataChanged, context_.get(), forgetAll);
    QObject::connect(model, &QAbstractItemModel::modelReset, context_.get(), forgetAll);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, context_.get(), forgetAll);
    QObject::connect(model, &QAbstractItemModel::rowsMoved, context_.get(), forgetAll);
}

bool RowStamps::holdsAll(QList<quint64> const &stamps) const
{
    // A 0 among the wanted stamps would match a row of unknown content, hence the explicit
    // refusal.
    return table_ && table_->rowCount() == stamps.size() && stamps_.size() == stamps.size() &&
           !stamps.contains(quint64(0)) && sameItems(stamps_, stamps);
}

CellWriter::CellWriter(QTableWidget *table, RowStamps *stamps) : table_{table}, stamps_{stamps}
{
    if (stamps_) {
        stamps_->watch(table);
        // The previous flag is kept and put back by the destructor, so a writer made inside
        // another's lifetime does not end the outer one's protection.
        wasWriting_ = std::exchange(stamps_->writing_, true);
        stamps_->stamps_.resize(table_->rowCount(), 0);
    }
}

CellWriter::~CellWriter()
{
    if (stamps_)
        stamps_->writing_ = wasWriting_;
}

void CellWriter::setRowCount(int rows)
{
    table_->setRowCount(rows);
    // The row signals are ignored while writing, so the stamps are brought into step by hand:
    // surplus ones are cut, added rows start at 0.
    if (stamps_)
        stamps_->stamps_.resize(rows, 0);
}

void CellWriter::forget(int row)
{
    if (stamps_ && row < stamps_->stamps_.size())
        stamps_->stamps_[row] = 0;
}

void CellWriter::stamp(int row, quint64 stamp)
{
    if (stamps_ && row < stamps_->stamps_.size())
        stamps_->stamps_[row] = stamp;
}

void CellWriter::writeRow(int row, quint64 stamp, Cell const *cells, int count)
{
    if (stamps_ && stamp != 0 && row < stamps_->stamps_.size() && stamps_->stamps_.at(row) == stamp)
        return;
    for (int c = 0; c < count; ++c)
        write(row, c, cells[c]);
    // Stamped last, since each write() resets the row's stamp to 0. Cells from `count` on are not
    // touched here, though the stamp covers the row.
    this->stamp(row, stamp);
}

void CellWriter::noteChange(int row, int column)
{
    if (changed_.size() <= column) {
        changed_.resize(column + 1, false);
        rows_.resize(column + 1);
    }
    changed_[column] = true;
    rows_[column].append(row);
}

void CellWriter::write(int row, int column, Cell const &cell)
{
    // Forgotten even if no role turns out to differ: a row written cell by cell is unknown until
    // stamp() is called for it.
    forget(row);
    QTableWidgetItem *item = table_->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        // Filled before it joins the table, so the roles raise no signal one by one. From setItem
        // on the table owns the item.
        for (auto const &[role, value] : cell.roles_)
            item->setData(role, value);
        table_->setItem(row, column, item);
        noteChange(row, column);
        return;
    }
    // Every role a cell of these tables may hold.
    static constexpr int kRoles[] = {Qt::DisplayRole, Qt::TextAlignmentRole, Qt::FontRole,       Qt::ToolTipRole,
                                     Qt::UserRole,    Qt::UserRole + 1,      Qt::BackgroundRole, Qt::ForegroundRole};
    bool changed = false;
    // Roles outside kRoles are set when an item is made but not compared later, so a new role used
    // by a Cell belongs in that list too.
    for (int role : kRoles) {
        QVariant const want = cell.data(role);
        QVariant const have = item->data(role);
        if (want.isValid() != have.isValid() || (want.isValid() && want != have)) {
            item->setData(role, want);
            changed = true;
        }
    }
    if (changed)
        noteChange(row, column);
}

void CellWriter::clear(int row, int column)
{
    forget(row);
    // takeItem hands ownership to the caller, hence the delete. A cell already empty is not noted
    // as changed.
    if (QTableWidgetItem *item = table_->takeItem(row, column)) {
        delete item;
        noteChange(row, column);
    }
}

// The scroll position is passed in rather than read, so that settled() can ask about a table at
// the top while the real one is scrolled.
ColumnFit::Fitted ColumnFit::state(QTableWidget *table, int column, int scroll)
{
    auto *header = table->horizontalHeader();
    Fitted now;
    now.rows = table->rowCount();
    now.scroll = scroll;
    now.height = table->viewport()->height();
    now.hidden = table->isColumnHidden(column);
    now.headerShown = !header->isHidden();
    now.grid = table->showGrid();
    now.precision = header->resizeContentsPrecision();
    if (auto const *item = table->horizontalHeaderItem(column))
        now.header = item->text();
    now.font = table->font();
    now.sheet = table->styleSheet();
    now.width = header->sectionSize(column);
    return now;
}

void ColumnFit::fit(QTableWidget *table, int column, CellWriter const &writer, bool spanned)
{
    auto *header = table->horizontalHeader();
    auto *rowHeader = table->verticalHeader();
    Fitted now = state(table, column, table->verticalScrollBar()->value());
    Column &kept = columns_[column];
    QList<int> const changedRows = writer.changedRows(column);
    quint64 const outside = writer.stamps() ? writer.stamps()->outsideChanges() : 0;

    // Sizing samples the first `precision` rows when the rows start at the top and none is hidden
    // or moved; anything else (and spans) is left to Qt.
    int const precision = now.precision;
    bool const simple = !spanned && precision > 0 && rowHeader->hiddenSectionCount() == 0 &&
                        !rowHeader->sectionsMoved() && (now.rows == 0 || rowHeader->visualIndexAt(0) == 0);
    if (!simple) {
        // Qt's sizing yields no width per row, so hints from an earlier fit would be out of date
        // after it.
        kept.hints.clear();
        if (changedRows.isEmpty() && kept.fitted.width >= 0 && kept.fitted == now)
            return; // sizing would give the width it has
        table->resizeColumnToContents(column);
        now.width = header->sectionSize(column);
        kept.fitted = now;
        return;
    }

    int const sample = std::min(now.rows, precision);
    auto measure = [&](int row) { return table->sizeHintForIndex(table->model()->index(row, column)).width(); };
    auto count = [&](int hint) { // a sampled row's width into the widest and how many need it
        if (hint > kept.widest) {
            kept.widest = hint;
            kept.atWidest = 1;
        } else if (hint == kept.widest) {
            ++kept.atWidest;
        }
    };
    Fitted was = kept.fitted;
    // Row count and width are left out of this comparison: a changed count is handled by adding or
    // dropping sampled rows, a changed width by resizing at the end.
    was.rows = now.rows;
    was.width = now.width;
    bool const same = kept.fitted.width >= 0 && was == now && kept.outside == outside &&
                      (!kept.hints.isEmpty() || kept.fitted.rows == 0);
    if (same && changedRows.isEmpty() && kept.fitted.rows == now.rows && kept.fitted.width == now.width)
        return; // sizing would give the width it has

    // Take hints 40, 70, 70: widest 70, needed by two. If one 70 becomes 50, one row still needs
    // 70 and nothing else is measured. If the other becomes 45, none does, the next widest is
    // unknown, and the full pass finds 50. A cell growing to 90 simply becomes the new widest.
    bool whole = !same;
    if (!whole) {
        int const before = int(kept.hints.size());
        for (int r = sample; r < before; ++r) // rows no longer sampled
            if (kept.hints.at(r) == kept.widest)
                --kept.atWidest;
        // Rows new to the sample get -1, which never equals the widest, so take() does not count
        // them out before they were counted in.
        kept.hints.resize(sample, -1);
        auto take = [&](int r) {
            if (kept.hints.at(r) == kept.widest)
                --kept.atWidest;
            count(kept.hints[r] = measure(r));
        };
        for (int r : changedRows)
            if (r < sample && r < before)
                take(r);
        for (int r = before; r < sample; ++r) // rows new to the sample
            take(r);
        whole = sample > 0 && kept.atWidest <= 0; // the widest cells shrank or went away
    }
    if (whole) {
        kept.hints.resize(sample);
        kept.widest = 0;
        kept.atWidest = 0;
        for (int r = 0; r < sample; ++r)
            count(kept.hints[r] = measure(r));
    }
    // A table emptied since the last fit skips the full pass, so the old widest is cleared here
    // and no longer holds the column open.
    if (sample == 0) {
        kept.widest = 0;
        kept.atWidest = 0;
    }
    // The grid line takes one pixel: a widest cell of 70 asks for 71, and a title needing 80 still
    // wins.
    int const content = kept.widest + (now.grid ? 1 : 0);
    header->resizeSection(column, std::max(content, header->isHidden() ? 0 : header->sectionSizeHint(column)));
    // Read back rather than assumed, because a hidden or stretched section need not take the size
    // asked for; later comparisons use the real width.
    now.width = header->sectionSize(column);
    kept.fitted = now;
    kept.outside = outside;
}

bool ColumnFit::settled(QTableWidget *table, int column) const
{
    auto const last = columns_.constFind(column);
    // A width of -1 marks a column never fitted. The state is taken at scroll 0, so it can match
    // only a fit made with the table at the top, as after resetView().
    return last != columns_.cend() && last->fitted.width >= 0 && last->fitted == state(table, column, 0);
}

bool Unchanged::check(QTableWidget *table, RowStamps const &stamps, QList<quint64> const &rows,
                      QList<int> const &selectedRows, ColumnFit const &fit, int fittedColumns) const
{
    if (!noted_ || !sameItems(selectedRows, selectedRows_) || !stamps.holdsAll(rows))
        return false;
    auto const *selection = table->selectionModel();
    // A current cell or another selection means the operator clicked since note(); a rebuild would
    // reset that, so it cannot be skipped.
    if (selection->currentIndex().isValid() || selection->selection() != selection_)
        return false;
    for (int c = 0; c < fittedColumns && c < table->columnCount(); ++c)
        if (!fit.settled(table, c))
            return false;
    return true;
}

void Unchanged::note(QTableWidget *table, QList<int> const &selectedRows)
{
    noted_ = true;
    selectedRows_ = selectedRows;
    selection_ = table->selectionModel()->selection();
}

void TableRebuild::resetView()
{
    // Clears the current cell too, which check() relies on. The constructor has already saved the
    // scroll position and blocked the signals this would raise.
    table_->selectionModel()->clear();
    table_->verticalScrollBar()->setValue(0);
}

TableRebuild::TableRebuild(QTableWidget *table) : table_{table}
{
    // Sizing columns to their contents measured every one of 1,000 rows and dominated the
    // redraw; the visible rows and 100 more give the same widths in practice.
    table_->horizontalHeader()->setResizeContentsPrecision(100);
    // The earlier states are saved, not assumed, so a table whose updates or signals were already
    // off stays that way after finish().
    updates_ = table_->updatesEnabled();
    table_->setUpdatesEnabled(false);
    scroll_ = table_->verticalScrollBar()->value();
    blocked_ = table_->selectionModel()->blockSignals(true);
}

TableRebuild::~TableRebuild() { finish(); }

void TableRebuild::selectRows(QList<int> const &rows)
{
    if (rows.isEmpty())
        return;
    QItemSelection selection;
    int const lastColumn = table_->columnCount() - 1;
    for (int row : rows)
        selection.select(table_->model()->index(row, 0), table_->model()->index(row, lastColumn));
    // Select adds to what is selected, so resetView() has to come first if the rows are to replace
    // the old selection.
    table_->selectionModel()->select(selection, QItemSelectionModel::Select);
}

void TableRebuild::finish()
{
    if (done_)
        return;
    // Makes the destructor's call do nothing after an explicit finish(), so later scrolling is not
    // undone.
    done_ = true;
    // The scroll bar clamps the value: a saved 500 becomes 300 if the refilled table reaches no
    // further.
    table_->verticalScrollBar()->setValue(scroll_);
    table_->selectionModel()->blockSignals(blocked_);
    // Turning updates on again repaints the table, which also shows the selection whose signals
    // were held back.
    table_->setUpdatesEnabled(updates_);
}

} // namespace qv::views
