/*
 * Writes header and body in one unbuffered call, then flushes, syncs if asked and closes, stopping
 * at the first step that gives a reason for failure. The size taken before writing is the point a
 * rollback cuts to. Failures end in one lambda that logs the reason, fills error and returns
 * false.
 */
#include "CheckedAppend.h"

#include "qt_helpers.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>

Q_LOGGING_CATEGORY(checkedappend_zel, "checkedappend.zel", QtWarningMsg)

namespace qvlog {
bool appendWhole(QString const &path, QByteArray const &headerIfEmpty, QByteArray const &body, QString *error,
                 bool syncToDisk)
{
    auto failed = [&](QString const &why) {
        qCWarning(checkedappend_zel) << "cannot append to" << path << ':' << why;
        if (error)
            *error = why;
        return false;
    };
    QFile file(path);
    // Must be asked before open, which creates a missing file.
    bool const created = !QFileInfo::exists(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return failed(file.errorString());
    qint64 const before = file.isSequential() ? 0 : file.size();
    // A 0-byte file gets header plus body; a 300-byte file gets the body alone and is cut back to
    // 300 on failure.
    QByteArray const bytes = before == 0 ? headerIfEmpty + body : body;
    // A short write leaves no error on the device; the system's reason is in errno.
    auto reason = [&file](int err) {
        return file.error() != QFileDevice::NoError ? file.errorString() : qt_error_string(err);
    };
    QString why;
    // Cleared so that a value left by an earlier call is not reported as this write's reason.
    errno = 0;
    if (file.write(bytes) != bytes.size())
        why = reason(errno);
    else if (!file.flush())
        why = reason(errno);
    else if (QString err; syncToDisk && !flushFileBufferChecked(file, created, &err))
        why = err;
    if (why.isEmpty()) {
        file.close();
        if (file.error() == QFileDevice::NoError)
            return true;
        why = file.errorString();
        // Append mode keeps the old content on reopening, so resize drops just the bytes past the
        // old size.
        if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            if (!file.isSequential())
                file.resize(before);
            file.close();
        }
        return failed(why);
    }
    if (why.isEmpty())
        why = QStringLiteral("Unknown error");
    if (!file.isSequential())
        file.resize(before); // no half record stays behind
    file.close();
    return failed(why);
}
} // namespace qvlog
