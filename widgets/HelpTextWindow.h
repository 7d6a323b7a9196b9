#pragma once
// A read-only text window filled from a file; a file that cannot be read is reported in a
// warning box and leaves the window empty.
#include <QLabel>

class HelpTextWindow : public QLabel
{
public:
    HelpTextWindow(QString const &title, QString const &file_name, QFont const &font, QWidget *parent = nullptr);
};
