// Helpers shared by the waterfall window tests.
#pragma once
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QStandardPaths>
#include <QTimer>

#include <functional>
#include <memory>

namespace wftest {
// Runs action on the next modal dialog once it is up.
inline void whenModal(std::function<void(QWidget *)> action, int delayMs = 0)
{
    QTimer::singleShot(delayMs, [action = std::move(action)]() mutable {
        if (auto *w = QApplication::activeModalWidget())
            action(w);
        else
            whenModal(std::move(action), 10);
    });
}

// Folder for screenshots: $QV_TEST_ARTIFACTS, or a temporary folder when unset.
inline QString artifactFolder()
{
    QString folder = qEnvironmentVariable("QV_TEST_ARTIFACTS");
    if (folder.isEmpty())
        folder = QDir::temp().filePath("qv-test-artifacts");
    QDir{}.mkpath(folder);
    return folder;
}

// Milliseconds since the epoch of today's UTC date at the given time.
inline qint64 utcMs(int h, int m, int s, int ms = 0)
{
    return QDateTime{QDate{2026, 12, 21}, QTime{h, m, s, ms}, Qt::UTC}.toMSecsSinceEpoch();
}
} // namespace wftest
