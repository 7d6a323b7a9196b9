// The hand-off to the settings dialog and back, the fonts and the pill colours.
#include "UI_Constructor.h"

void UI_Constructor::openSettings(int) {}

void UI_Constructor::initialize_fonts() {}

void UI_Constructor::set_application_font(QFont const &) {}

void UI_Constructor::applyPillSettings() {}
