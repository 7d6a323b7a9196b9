#pragma once
// The eight colours of the compose box's pills, filled by the main window from the settings.
#include <QColor>

struct PillColorScheme
{
    QColor recipientBackground;
    QColor recipientText;
    QColor commandBackground;
    QColor commandText;
    QColor groupBackground;
    QColor groupText;
    QColor senderBackground;
    QColor senderText;
};
