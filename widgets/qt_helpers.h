#pragma once
// Style and file helpers used across the program.
#include <QMargins>
#include <QRect>
#include <QString>
#include <QVariant>

class QByteArray;
class QFileDevice;
class QFont;
class QSaveFile;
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
void flushFileBuffer(QFileDevice const &file);
// The same with its outcome, for files whose contents must not be lost: false, with error (when
// given) set, when any step fails. With syncFolder the folder holding a just-created file is
// synced too, so that its new name survives a crash.
bool flushFileBufferChecked(QFileDevice const &file, bool syncFolder = false, QString *error = nullptr);

// Replaces a file's contents as one step: the bytes go to a save file opened for writing, each
// write and the flush to the disk checked, and only then does the save file take the file's
// place. False, with error (when given) the system's reason, when any step fails; the previous
// file then stays whole and the save file's temporary file is removed.
bool commitWhole(QSaveFile &file, QByteArray const &bytes, QString *error = nullptr);
// The same on a save file of its own for path.
bool writeFileWhole(QString const &path, QByteArray const &bytes, QString *error = nullptr);

// Moves a file aside to "<path>.bak-<UTC yyyyMMddTHHmmssZ>" (a number appended when that name is
// taken), for a damaged file whose place a new one takes. Returns the new path; empty when the
// file could not be moved.
QString moveAside(QString const &path);
// The name under which a copy of a file as found is kept: "<path>.bak-<UTC yyyyMMddTHHmmssZ>".
QString keptCopyName(QString const &path);

// The width a window manager's title bar takes for a window's whole title: the title in bold
// beside the bar's icon and buttons.
int titleBarWidth(QWidget const *window);
// From then on the window shows at least titleBarWidth wide, so that its title shows whole;
// the operator may still make it narrower.
void keepTitleWhole(QWidget *window);

// The frame a window manager draws around a top-level widget; a typical one until the widget
// has been shown and the real frame is known.
QMargins frameMarginsOrGuess(QWidget const *window);
// A window's outer rectangle moved inside the room (a screen's available area): left and top
// last, so that a window larger than the room keeps its title bar on it.
QRect keptInside(QRect outer, QRect const &room);
