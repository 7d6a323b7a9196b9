// The local API's requests: one dispatch from request type to the member that serves it.
#include "UI_Constructor.h"

void UI_Constructor::networkMessage(Message const &) {}
