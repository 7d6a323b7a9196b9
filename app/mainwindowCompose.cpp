// The compose box's display: the send button's state, the frame preview and the typing
// statistics, and the transmit display.
#include "UI_Constructor.h"

void UI_Constructor::currentTextChanged() {}

void UI_Constructor::updateTextDisplay() {}

void UI_Constructor::refreshTextDisplay() {}

void UI_Constructor::updateTextStatsDisplay(QString, int) {}

void UI_Constructor::updateTextWordCheckerDisplay() {}

void UI_Constructor::displayTransmit() {}
