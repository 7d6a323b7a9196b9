#pragma once
// Pieces shared by the two activity tables: the sort keys, the Speed cell, the table look and the
// rebuild frame that keeps the selection signals, repainting and scroll position in hand.
#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QItemSelection>
#include <QList>
#include <QString>
#include <QVarLengthArray>
#include <QVariant>
#include <QtGlobal>

#include <algorithm>
#include <memory>
#include <utility>

class QTableWidget;

namespace qv::views {

// Equal lists of plain values. QList's own == hands an empty list's null data to memcmp.
template <typename T>
bool sameItems(QList<T> const &a, QList<T> const &b)
{
    return a.size() == b.size() && std::equal(a.cbegin(), a.cend(), b.cbegin());
}

// SNR as an ascending sort compares it: values outside -60..60 negated, so a missing SNR (-64)
// sorts last and one above 60 first.
inline qint64 snrSortKey(int snr) { return snr < -60 || snr > 60 ? -qint64(snr) : qint64(snr); }

// Time Delta in whole milliseconds, truncated toward zero; a drift no int holds (a damaged record)
// is clamped rather than converted out of range.
inline qint64 driftMs(float seconds)
{
    double const ms = double(seconds) * 1000.0;
    if (!(ms == ms))
        return 0;
    return qint64(std::clamp(ms, -2147483647.0, 2147483647.0));
}

// Submode as the sorts compare it: Slow (4) counts as -4, giving Slow, Normal, Fast, Turbo, Ultra.
inline int submodeSortKey(int submode) { return submode == 4 ? -4 : submode; }

struct SpeedCell
{
    QString text;
    QString toolTip;
    QString name; // the item's user data
};

// "ZEL 40 wpm" and "ZEL 60 wpm" in cell and tool tip; else the first letter of the name in the
// cell ("H" read as "N" in the call table) and the name as tool tip. A submode that names none
// (a damaged stored record) shows "?" everywhere.
SpeedCell speedCell(int submode, bool callTable);

// The tables' style sheet and selection palette from the three table colours; set only when they
// change, since a new style sheet re-polishes every item.
void applyTableLook(QTableWidget *table, QColor const &background, QColor const &highlight, QColor const &foreground);

// One cell as a fresh item of the table would hold it: the same setters, the roles kept here.
class Cell
{
public:
    void setText(QString const &text) { set(Qt::DisplayRole, text); }
    void setTextAlignment(Qt::Alignment alignment) { set(Qt::TextAlignmentRole, QVariant::fromValue(alignment)); }
    void setFont(QFont const &font) { set(Qt::FontRole, font); }
    void setToolTip(QString const &toolTip) { set(Qt::ToolTipRole, toolTip); }
    void setBackground(QBrush const &brush)
    {
        set(Qt::BackgroundRole, brush.style() != Qt::NoBrush ? QVariant(brush) : QVariant());
    }
    void setForeground(QBrush const &brush)
    {
        set(Qt::ForegroundRole, brush.style() != Qt::NoBrush ? QVariant(brush) : QVariant());
    }
    void setData(int role, QVariant value) { set(role, std::move(value)); }
    QVariant data(int role) const;

private:
    friend class CellWriter;
    void set(int role, QVariant value);
    QVarLengthArray<std::pair<int, QVariant>, 8> roles_;
};

// A stamp no cached row had before: rebuilding a row gives it a new one, so that a table's row
// holding that stamp holds exactly those cells.
quint64 newRowStamp();

// Which cached row each row of a table holds, as the redraws wrote them. Any change to the items
// that a CellWriter did not make (rows added or removed, an item set or taken, a clear, a sort)
// forgets every stamp, and the next redraw writes all rows again.
class RowStamps
{
public:
    RowStamps();
    ~RowStamps();
    RowStamps(RowStamps const &) = delete;
    RowStamps &operator=(RowStamps const &) = delete;

    void watch(QTableWidget *table); // the table the stamps are of; once
    // True when the table has exactly these rows, each holding the stamp given.
    bool holdsAll(QList<quint64> const &stamps) const;
    // How many times the items were changed by anything but a CellWriter.
    quint64 outsideChanges() const { return outside_; }

private:
    friend class CellWriter;
    quint64 outside_ = 0;
    QTableWidget *table_ = nullptr;
    std::unique_ptr<QObject> context_; // the model's connections end with the stamps
    QList<quint64> stamps_;            // 0: not known
    bool writing_ = false;
};

// Writes cells into the items a table already has, so that a redraw does not throw 13,000 items
// away and make them again: a missing item is made, an existing one gets only the roles whose
// value differs (an unchanged role costs no signal) and loses the roles the cell does not hold.
// With stamps, a cached row that the table's row already holds is not written at all. Notes
// which columns changed, for ColumnFit.
class CellWriter
{
public:
    explicit CellWriter(QTableWidget *table, RowStamps *stamps = nullptr);
    ~CellWriter();
    CellWriter(CellWriter const &) = delete;
    CellWriter &operator=(CellWriter const &) = delete;

    void setRowCount(int rows);
    void write(int row, int column, Cell const &cell);
    void clear(int row, int column); // no item there
    // The first `count` cells of a cached row, unless the row holds `stamp` already.
    void writeRow(int row, quint64 stamp, Cell const *cells, int count);
    // The row holds what `stamp` names (rows written cell by cell, such as group rows).
    void stamp(int row, quint64 stamp);
    bool changed(int column) const { return column < changed_.size() && changed_.at(column); }
    // The rows whose cell in the column changed, in the order written.
    QList<int> changedRows(int column) const { return column < rows_.size() ? rows_.at(column) : QList<int>{}; }
    RowStamps const *stamps() const { return stamps_; }

private:
    void forget(int row);
    void noteChange(int row, int column);
    QTableWidget *table_;
    RowStamps *stamps_;
    bool wasWriting_ = false;
    QList<bool> changed_;
    QList<QList<int>> rows_;
};

// Sizes a column as QTableView::resizeColumnToContents does, measuring only what changed. It keeps
// the width each sampled row needs and how many rows need the widest; when only some cells
// changed, just those are measured, and the whole sample only when the widest cells shrank or
// went away. Everything else the sizing reads (the rows sampled, the header, the table's font and
// style sheet, the grid, the precision) must be as it was, and the items changed by no CellWriter
// since; else every sampled row is measured again. A width the operator dragged is put back, as
// every redraw did. Columns whose cells start spans (their width hint depends on the others') are
// sized by Qt whenever their cells or state changed.
// A table's stretched last column keeps its title whole: where the columns before it leave it
// less, it stops stretching at its title's width and the table scrolls sideways; given the room
// again it stretches once more. Called once the columns are fitted; from then on the table's
// resizing checks it again.
void keepLastTitleWhole(QTableWidget *table);

class ColumnFit
{
public:
    void fit(QTableWidget *table, int column, CellWriter const &writer, bool spanned = false);
    // True when a rebuild that changes no cell would leave the column as it is: its rows scrolled
    // to the top while it sizes, as a rebuild has them.
    bool settled(QTableWidget *table, int column) const;

private:
    struct Fitted
    {
        int width = -1;
        int rows = 0;
        int scroll = 0;
        int height = 0;
        bool hidden = false;
        bool headerShown = false;
        bool grid = false;
        int precision = 0;
        QString header;
        QFont font;
        QString sheet;
        bool operator==(Fitted const &) const = default;
    };
    struct Column
    {
        Fitted fitted;
        QList<int> hints; // per sampled row: the width its cell needs; empty when not kept
        int widest = 0;
        int atWidest = 0;
        quint64 outside = 0; // the table's outside changes when measured
    };
    static Fitted state(QTableWidget *table, int column, int scroll);
    QHash<int, Column> columns_;
};

// Texts a redraw makes again and again from the same input (tool tips of times, the words of a
// line): each is made once and kept while redraws keep asking for it. A row made again after
// minutes (its Age caption one step on) asks for what it asked for then, so entries stay until
// `limit` others were asked for since; then those not asked for again go, at the next redraw.
template <typename Key, typename Value>
class Memo
{
public:
    explicit Memo(qsizetype limit = 4096) : limit_{limit} {}

    template <typename Make>
    Value get(Key const &key, Make &&make)
    {
        if (auto it = now_.constFind(key); it != now_.cend())
            return *it;
        if (auto it = before_.constFind(key); it != before_.cend())
            return *now_.insert(key, *it);
        return *now_.insert(key, make());
    }
    void nextRedraw()
    {
        if (now_.size() < limit_)
            return;
        before_ = std::move(now_);
        now_ = {};
    }
    void clear()
    {
        before_ = {};
        now_ = {};
    }

private:
    qsizetype limit_;
    QHash<Key, Value> now_;
    QHash<Key, Value> before_;
};

// A time as its tool tip shows it (Qt::TextDate), through the memo for UTC times.
QString timeText(Memo<qint64, QString> &memo, QDateTime const &time);

// Tells a redraw that would change nothing in its table, so that it is skipped: every row holds
// the cached row it would get, the selection is the one the last rebuild left (with no current
// cell, as a rebuild leaves it) and no column would be sized again.
class Unchanged
{
public:
    bool check(QTableWidget *table, RowStamps const &stamps, QList<quint64> const &rows, QList<int> const &selectedRows,
               ColumnFit const &fit, int fittedColumns) const;
    void note(QTableWidget *table, QList<int> const &selectedRows); // after a rebuild
    void forget() { noted_ = false; }

private:
    bool noted_ = false;
    QList<int> selectedRows_;
    QItemSelection selection_;
};

// Frames one rebuild of a table: repainting off, the scroll position noted and the selection
// model's signals held, so that emptying and refilling the table is not taken for a change of
// selection. finish() (or the destructor) puts everything back.
class TableRebuild
{
public:
    explicit TableRebuild(QTableWidget *table);
    ~TableRebuild();
    TableRebuild(TableRebuild const &) = delete;
    TableRebuild &operator=(TableRebuild const &) = delete;

    // Drops the selection and the current cell and scrolls to the top, as emptying the table did;
    // the items stay (finish() scrolls back).
    void resetView();
    // Selects the whole rows given (the table must be filled).
    void selectRows(QList<int> const &rows);
    void finish();

private:
    QTableWidget *table_;
    int scroll_ = 0;
    bool blocked_ = false;
    bool updates_ = true;
    bool done_ = false;
};

} // namespace qv::views
