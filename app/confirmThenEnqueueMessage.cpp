// Automatic replies that wait for the operator's or a local client's confirmation.
#include "UI_Constructor.h"

// Until the confirmation box exists, a reply that needs confirmation is not sent.
void UI_Constructor::confirmThenEnqueueMessage(int, int priority, QString message, int offset, Callback)
{
    qCInfo(mainwindow_zel) << "Reply awaiting confirmation dropped (no confirmation box yet):" << priority << message
                           << offset;
}
