// The per-band activity caches and the clearing of activity.
#include "UI_Constructor.h"

void UI_Constructor::cacheActivity(QString) {}

void UI_Constructor::restoreActivity(QString) {}

void UI_Constructor::clearActivity() {}

void UI_Constructor::clearBandActivity() {}

void UI_Constructor::clearRXActivity() {}

void UI_Constructor::clearCallActivity() {}
