#pragma once
// Forcing a file's operating-system buffers to disk, with the outcome.
#include <QFileDevice>
#include <QString>

// Flushes the file's stream buffer and forces its system buffers to disk (fsync off Windows,
// FlushFileBuffers on Windows); with syncFolder, the folder holding a just-created file is synced
// too so that the new name survives a crash. False, with error (when given) set, on any failure.
bool flushFileBufferChecked(QFileDevice &file, bool syncFolder, QString *error = nullptr);
