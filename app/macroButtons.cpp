// The message buttons of the transmit row.
#include "UI_Constructor.h"

void UI_Constructor::on_cqMacroButton_clicked() {}

void UI_Constructor::on_hbMacroButton_clicked() {}

void UI_Constructor::on_infoMacroButton_clicked() {}

void UI_Constructor::on_macrosMacroButton_pressed() {}

void UI_Constructor::on_replyMacroButton_clicked() {}

void UI_Constructor::on_snrMacroButton_clicked() {}

void UI_Constructor::on_statusMacroButton_clicked() {}
