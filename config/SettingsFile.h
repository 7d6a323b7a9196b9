#pragma once
// Safety copies and write checks of the settings file. The file as found at start is copied to
// "<file>.bak" before anything writes it; when reading finds something it cannot use (a line
// the parser drops, a value that will be replaced), that copy is kept for good as
// "<file>.bak-<UTC yyyyMMddTHHmmssZ>", so the operator's data is never lost silently.

#include <QString>

class QSettings;
class QWidget;

namespace settings_file {

// Copies the file to "<file>.bak", replacing an older copy; does nothing for a missing file.
void take_start_copy(QString const &file_name);

// Keeps the start copy (or, without one, the file itself) as "<file>.bak-<UTC time>" unless that
// was done already in this run; never replaces an existing kept copy. Logs the reason. Returns
// the kept copy's path (empty when there was nothing to keep).
QString keep_start_copy(QString const &file_name, QString const &reason);

// Writes pending changes to the file and checks the result. A failure is logged every time and
// shown in a warning box once per run and file (parented to parent when given). Returns true on success.
bool sync_and_check(QSettings &settings, QWidget *parent = nullptr);

} // namespace settings_file
