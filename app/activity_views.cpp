#include "activity_views.h"

#include "ActivityState.h"
#include "ZELSubmode.h"

#include <QHeaderView>
#include <QItemSelection>
#include <QPalette>
#include <QScrollBar>
#include <QTableWidget>

namespace qv::views {

SpeedCell speedCell(int submode, bool callTable)
{
    if (!activity_state::isKnownSubmode(submode))
        return {QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?")};
    QString const name = ZEL::Submode::name(submode);
    if (name == QLatin1String("ZEL 40") || name == QLatin1String("ZEL 60")) {
        QString const wpm = name + QStringLiteral(" wpm");
        return {wpm, wpm, name};
    }
    QString text = name.size() <= 1 ? name : name.left(1);
    if (callTable)
        text.replace(QLatin1Char('H'), QLatin1Char('N'));
    return {text, name, name};
}

void applyTableLook(QTableWidget *table, QColor const &background, QColor const &highlight, QColor const &foreground)
{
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

TableRebuild::TableRebuild(QTableWidget *table) : table_{table}
{
    // Sizing columns to their contents measured every one of 1,000 rows and dominated the
    // redraw; the visible rows and 100 more give the same widths in practice.
    table_->horizontalHeader()->setResizeContentsPrecision(100);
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
    table_->selectionModel()->select(selection, QItemSelectionModel::Select);
}

void TableRebuild::finish()
{
    if (done_)
        return;
    done_ = true;
    table_->verticalScrollBar()->setValue(scroll_);
    table_->selectionModel()->blockSignals(blocked_);
    table_->setUpdatesEnabled(updates_);
}

} // namespace qv::views
