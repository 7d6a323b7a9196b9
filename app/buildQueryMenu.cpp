// The directed queries and commands offered for a station.
#include "UI_Constructor.h"

void UI_Constructor::buildQueryMenu(QMenu *, QString) {}

void UI_Constructor::on_queryButton_pressed() {}
