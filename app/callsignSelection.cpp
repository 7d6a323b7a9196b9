// Table interaction and the selected callsign.
#include "UI_Constructor.h"

QString UI_Constructor::callsignSelected(bool) { return {}; }

void UI_Constructor::callsignSelectedChanged(QString, QString) {}

void UI_Constructor::clearCallsignSelected() {}

void UI_Constructor::tableSelectionChanged(QItemSelection const &, QItemSelection const &) {}

void UI_Constructor::on_tableWidgetCalls_cellClicked(int, int) {}

void UI_Constructor::on_tableWidgetCalls_cellDoubleClicked(int, int) {}

void UI_Constructor::on_tableWidgetRXAll_cellClicked(int, int) {}

void UI_Constructor::on_tableWidgetRXAll_cellDoubleClicked(int, int) {}

void UI_Constructor::on_deselectButton_pressed() {}
