// The band activity table, and the recent and directed offset marks.
#include "UI_Constructor.h"

void UI_Constructor::displayActivity(bool)
{
    displayBandActivity();
    displayCallActivity();
}

void UI_Constructor::displayBandActivity() {}

bool UI_Constructor::isDirectedOffset(int, bool *pIsAllCall)
{
    if (pIsAllCall)
        *pIsAllCall = false;
    return false;
}

void UI_Constructor::markOffsetDirected(int, bool) {}

void UI_Constructor::clearOffsetDirected(int) {}

void UI_Constructor::markOffsetRecent(int) {}

bool UI_Constructor::isRecentOffset(int, int) { return false; }

bool UI_Constructor::isFreqOffsetFree(int, int) { return true; }

int UI_Constructor::findFreeFreqOffset(int low, int, int) { return low; }
