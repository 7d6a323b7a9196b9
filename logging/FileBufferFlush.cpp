/*
 * Pushes a file's data through two layers, Qt's own buffer and then the system's, and stops at the
 * first step that fails, leaving that step's reason in error.
 */
#include "FileBufferFlush.h"

#include <QFileInfo>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

bool flushFileBufferChecked(QFileDevice &file, bool syncFolder, QString *error)
{
    auto failed = [error](QString const &why) {
        if (error)
            *error = why;
        return false;
    };
    // This must come first: the system call below can only force out bytes that have already left
    // Qt's buffer.
    if (!file.flush())
        return failed(file.errorString());
#ifdef Q_OS_WIN
    auto const handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    if (!FlushFileBuffers(handle))
        return failed(qt_error_string(int(GetLastError())));
    Q_UNUSED(syncFolder) // NTFS records the new name with the file's own flush
#else
    if (::fsync(file.handle()) != 0)
        return failed(qt_error_string(errno));
    if (syncFolder) {
        QString const folder = QFileInfo(file.fileName()).absolutePath();
        int const fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return failed(qt_error_string(errno));
        int const rc = ::fsync(fd);
        // errno is saved because close() may overwrite it; the descriptor is closed whether or not
        // the sync worked.
        int const err = errno;
        ::close(fd);
        if (rc != 0)
            return failed(qt_error_string(err));
    }
#endif
    return true;
}
