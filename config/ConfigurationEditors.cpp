// Editors of the settings form's tables and lists: context actions of the saved messages, the
// working frequencies and the band-hopping schedule.
#include "ConfigurationImpl.h"
#include "ui_Configuration.h"

#include <QItemSelectionModel>

// Applies the context actions to the next_ models, taking the rows to act on from each view's
// selection. The deletions change those models alone, while hop_to_station changes none and emits
// a signal carrying the one station selected.
void Configuration::impl::delete_macro()
{
    auto rows = ui_->macros_list_view->selectionModel()->selectedRows();
    // Highest row first, because removing a row moves up those below it: with rows 1 and 3
    // selected, removing 1 first would leave index 3 pointing at the former row 4.
    std::sort(rows.begin(), rows.end(), [](QModelIndex const &a, QModelIndex const &b) { return a.row() > b.row(); });
    for (auto const &index : rows)
        next_macros_.removeRow(index.row());
}

void Configuration::impl::delete_frequencies()
{
    next_frequencies_.removeDisjointRows(ui_->frequencies_table_view->selectionModel()->selectedRows());
}

void Configuration::impl::insert_frequency() {}
void Configuration::impl::load_frequencies() {}
void Configuration::impl::save_frequencies() {}
void Configuration::impl::merge_frequencies() {}
void Configuration::impl::reset_frequencies() {}

void Configuration::impl::hop_to_station()
{
    auto const rows = ui_->stations_table_view->selectionModel()->selectedRows();
    if (rows.size() != 1)
        return;
    // The view's row follows the sort order, so it is mapped back before it indexes the station
    // list.
    auto const source_row = next_stations_.mapToSource(rows.first()).row();
    auto const &stations = next_stations_.station_list();
    if (source_row >= 0 && source_row < stations.size())
        Q_EMIT self_->manual_band_hop_requested(stations.at(source_row));
}

void Configuration::impl::delete_stations()
{
    next_stations_.removeDisjointRows(ui_->stations_table_view->selectionModel()->selectedRows());
}

void Configuration::impl::insert_station() {}
