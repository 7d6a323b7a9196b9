// Received activity: the receive text, one block per audio offset and message.
#include "UI_Constructor.h"

void UI_Constructor::processRxActivity() {}

void UI_Constructor::processActivity(bool) {}

void UI_Constructor::displayTextForFreq(QString, int, QDateTime, bool, bool, bool) {}

int UI_Constructor::writeMessageTextToUI(QDateTime, QString, int, bool, int block) { return block; }

void UI_Constructor::writeNoticeTextToUI(QDateTime, QString) {}

void UI_Constructor::rxFrameBlocksRemoved(int, int) {}
