// The inbox dock with its message panel, and the unread counts of the activity views.
#include "UI_Constructor.h"

void UI_Constructor::ensureMessageDock() {}

void UI_Constructor::connectInboxViews() {}

void UI_Constructor::refreshInboxCounts() {}
