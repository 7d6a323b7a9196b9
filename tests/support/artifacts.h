// Where tests put screenshots and transcripts: $QV_TEST_ARTIFACTS (set by test.sh), else a
// folder "test-artifacts" in the working directory.
#pragma once
#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace qvtest {

inline QString artifactDir()
{
    QString dir = qEnvironmentVariable("QV_TEST_ARTIFACTS");
    if (dir.isEmpty())
        dir = QDir::current().absoluteFilePath(QStringLiteral("test-artifacts"));
    QDir().mkpath(dir);
    return dir;
}

// "" at scale 1, else "_x<scale>": keeps the shots of a scaled run beside the unscaled ones.
inline QString scaleSuffix()
{
    auto const scale = qEnvironmentVariable("QT_SCALE_FACTOR");
    return scale.isEmpty() || scale == QLatin1String("1") ? QString{} : QStringLiteral("_x") + scale;
}

inline QString artifactPath(QString const &fileName) { return QDir(artifactDir()).absoluteFilePath(fileName); }

// Grabs the widget (as painted now) into <artifacts>/<name>.png; returns the file's path.
inline QString saveScreenshot(QWidget *w, QString const &name)
{
    const QString path = artifactPath(name + QStringLiteral(".png"));
    w->grab().save(path);
    return path;
}

} // namespace qvtest
