#pragma once
// Safety copies and write checks of the settings file. The file as found at start is copied to
// "<file>.bak" before anything writes it; when reading finds something it cannot use (a line
// the parser drops, a value that will be replaced), that copy is kept for good as
// "<file>.bak-<UTC yyyyMMddTHHmmssZ>", so the operator's data is never lost silently.

#include <QSettings>
#include <QString>

class QWidget;

namespace settings_file {

// The settings file's format: Qt's INI form, read and written by Qt's own INI code, but each
// write is checked whole before the new file takes the old one's place, and it is opened and
// closed by a comment line of its own, so that a file the program wrote whole is known as such
// at the next start. A write that cannot complete (a full disk) leaves the file as it was, the
// settings object's status AccessError and its changes pending for the next sync.
QSettings::Format format();

// Whether reading the file met lines that could not be parsed (the next write drops them).
bool had_unparsed_lines(QSettings const &settings);

// Whether the file could not be read at all (no room for the copy that reading needs, and no way
// to read it in place): the settings object then holds none of its keys, and nothing is written
// to the file until a later reading succeeds, so that it stays whole for the next start.
bool could_not_read(QSettings const &settings);

// Copies the file to "<file>.bak", written whole before it replaces an older copy (which a full
// disk leaves as it was); does nothing for a missing file. A file found damaged never replaces
// the copy, which holds more: one empty, cut off in the middle of a line, or cut at the end of
// one. A file the program wrote is cut at a line end when it lacks its closing line (whatever
// keys the program's own changes took out, one that holds it is whole); a file that something
// else wrote (an older version, a set-up script) when it lacks the key that the copy holds last
// in the order the settings are written. That copy (without one, the file as found) is kept as by
// keep_start_copy, and a warning box (in a program with widgets) names both; a cut file whose
// copy was kept at an earlier start is not told again.
void take_start_copy(QString const &file_name);

// Whether this run already kept a copy of the file and told the operator.
bool damage_reported(QString const &file_name);

// Keeps the file as found at this start (its start copy when one was taken, else the file itself)
// as "<file>.bak-<UTC time>" unless a copy was kept already in this run, whose path is returned
// then; never replaces an existing kept copy. Logs the reason. Returns the kept copy's path (empty
// when nothing could be kept).
QString keep_start_copy(QString const &file_name, QString const &reason);

// Writes pending changes to the file and checks the result. A failure is logged every time and,
// with show_box, shown in a warning box once per run and file (parented to parent when given),
// unless the file could not be read. Returns true on success.
bool sync_and_check(QSettings &settings, QWidget *parent = nullptr, bool show_box = true);

} // namespace settings_file
