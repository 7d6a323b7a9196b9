// The call activity table and its group rows.
#include "UI_Constructor.h"

void UI_Constructor::displayCallActivity() {}

void UI_Constructor::createGroupCallsignTableRows(QTableWidget *, QString const &) {}

QString UI_Constructor::generateCallDetail(QString const &) { return {}; }
