#pragma once
// Pieces shared by the two activity tables: the sort keys, the Speed cell, the table look and the
// rebuild frame that keeps the selection signals, repainting and scroll position in hand.
#include <QColor>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <algorithm>

class QTableWidget;

namespace qv::views {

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
