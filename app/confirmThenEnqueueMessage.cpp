// Automatic replies that wait for the operator's or a local client's confirmation.
#include "UI_Constructor.h"

void UI_Constructor::confirmThenEnqueueMessage(int, int, QString, int, Callback) {}
