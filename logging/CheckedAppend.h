#pragma once
// Appending to the contact logs so that a record either reaches the disk whole or leaves no
// trace in the file.
#include <QByteArray>
#include <QString>

namespace qvlog {
// Appends header (only when the file is empty) and body to the file at path, creating it when
// missing. True only when opening, the whole write, the flush, forcing the system's buffers to
// disk (unless syncToDisk is false, for logs written line by line) and closing all succeed;
// otherwise the file is cut back to its size before and error (when given) tells why.
bool appendWhole(QString const &path, QByteArray const &headerIfEmpty, QByteArray const &body, QString *error = nullptr,
                 bool syncToDisk = true);
} // namespace qvlog
