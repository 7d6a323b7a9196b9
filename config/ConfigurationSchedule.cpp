// The band-hopping schedule editor of the settings dialog: its context actions and the add
// dialog. Inserting and deleting change only the edit schedule; "Switch to Frequency Now" reaches
// the main window at once.
#include "ConfigurationImpl.h"
#include "StationDialog.h"
#include "ui_Configuration.h"

#include <QItemSelectionModel>

namespace {
QDate const schedule_day{2000, 1, 1};

void resize_time_columns(QTableView *view)
{
    for (int column = 0; column < 4; ++column)
        view->resizeColumnToContents(column);
}
} // namespace

void Configuration::impl::hop_to_station()
{
    auto const *selection = ui_->stations_table_view->selectionModel();
    if (!selection || !selection->hasSelection())
        return;
    auto const rows = selection->selectedRows();
    if (rows.isEmpty())
        return;
    auto const row = rows.last();
    auto cell = [&](int column) { return row.sibling(row.row(), column).data(Qt::EditRole); };
    auto time_of = [&](int column) {
        return QDateTime{schedule_day, QTime::fromString(cell(column).toString(), QStringLiteral("hh:mm")), Qt::UTC};
    };
    Q_EMIT self_->manual_band_hop_requested(
        StationList::Station{cell(0).toString(), cell(1).toULongLong(), time_of(2), time_of(3), cell(4).toString()});
}

void Configuration::impl::delete_stations()
{
    auto *view = ui_->stations_table_view;
    auto *selection = view->selectionModel();
    selection->select(selection->selection(), QItemSelectionModel::SelectCurrent | QItemSelectionModel::Rows);
    next_stations_.removeDisjointRows(selection->selectedRows());
    resize_time_columns(view);
}

void Configuration::impl::insert_station()
{
    if (station_dialog_->exec() != QDialog::Accepted)
        return;
    auto *view = ui_->stations_table_view;
    view->setCurrentIndex(next_stations_.add(station_dialog_->station()));
    resize_time_columns(view);
}
