// Multi-frame messages: assembling them per audio offset, completing or abandoning them.
#include "UI_Constructor.h"

void UI_Constructor::processIdleActivity() {}

void UI_Constructor::processCompoundActivity() {}

void UI_Constructor::processBufferedActivity() {}

bool UI_Constructor::hasExistingMessageBuffer(int, int, bool, int *) { return false; }

bool UI_Constructor::hasExistingMessageBufferToMe(int *) { return false; }

bool UI_Constructor::hasClosedExistingMessageBuffer(int) { return false; }

QString UI_Constructor::lookupCallInCompoundCache(QString const &call) { return call; }
