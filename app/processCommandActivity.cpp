// Acting on received directed commands: logging, display, storage and automatic replies.
#include "UI_Constructor.h"

void UI_Constructor::processCommandActivity() {}
