// The update check against the release site.
#include "UI_Constructor.h"

void UI_Constructor::checkVersion(bool) {}
