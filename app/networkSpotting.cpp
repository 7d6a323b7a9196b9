// Spotting heard stations to the spot server, PSK Reporter and APRS-IS.
#include "UI_Constructor.h"

void UI_Constructor::prepareSpotting() {}

void UI_Constructor::processSpots() {}

void UI_Constructor::spotSetLocal() {}

void UI_Constructor::pskSetLocal() {}

void UI_Constructor::aprsSetLocal() {}

void UI_Constructor::spotReport(int, int, int, int, QString const &, QString const &) {}

void UI_Constructor::spotCmd(CommandDetail const &) {}

void UI_Constructor::spotAprsGrid(int, int, int, QString, QString) {}

void UI_Constructor::spotAprsCmd(CommandDetail const &) {}

void UI_Constructor::pskLogReport(QString const &, int, int, int, QString const &, QString const &) {}

void UI_Constructor::pskReporterError(QString const &message)
{
    qCWarning(mainwindow_zel) << "spot reporter error:" << message;
}

void UI_Constructor::on_spotButton_clicked(bool) {}
