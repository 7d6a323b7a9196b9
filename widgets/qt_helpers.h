#pragma once
// Style and file helpers used across the program.
#include <QString>
#include <QVariant>

class QFile;
class QFont;
class QWidget;

// Style-sheet declarations of a font: family, size in points (-1 for a pixel-sized font),
// style name and weight word, one declaration per line, each led by a blank. The caller wraps
// them in a rule.
QString font_as_stylesheet(QFont const &font);

// Sets a property that style sheets select on and re-polishes the widget so that the rules
// take the new value at once (also when the value did not change).
void update_dynamic_property(QWidget *widget, char const *property_name, QVariant const &value);

// Forces the bytes written to an open file onto the storage device: Qt's own buffer first,
// then the operating system's (fsync, FlushFileBuffers on Windows). Failures are ignored.
void flushFileBuffer(QFile const &file);
// The same with its outcome, for files whose contents must not be lost: false, with error (when
// given) set, when any step fails. With syncFolder the folder holding a just-created file is
// synced too, so that its new name survives a crash.
bool flushFileBufferChecked(QFile const &file, bool syncFolder = false, QString *error = nullptr);
