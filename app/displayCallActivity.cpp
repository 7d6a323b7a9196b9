// The call activity table and its group rows.
#include "UI_Constructor.h"

// Stand-in until the table is built: counts the redraws.
void UI_Constructor::displayCallActivity() { ++m_standIns.callRedraws; }

void UI_Constructor::createGroupCallsignTableRows(QTableWidget *, QString const &) {}

QString UI_Constructor::generateCallDetail(QString const &) { return {}; }
