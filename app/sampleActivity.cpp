// The sample activity mode of a test instance.
#include "UI_Constructor.h"

void UI_Constructor::initializeDummyData() {}

void UI_Constructor::initializeGroupMessage() {}
