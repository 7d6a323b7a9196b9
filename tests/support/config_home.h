// A private configuration folder for one test: files that the code under test finds through
// QStandardPaths (AppConfigLocation and friends) are the test's own, never shared with another
// test process or left behind for the next one.
#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

namespace qvtest {
class ConfigHome
{
public:
    ConfigHome() : had_{qEnvironmentVariableIsSet("XDG_CONFIG_HOME")}, previous_{qgetenv("XDG_CONFIG_HOME")}
    {
        // test mode would put the files under the shared ~/.qttest instead
        QStandardPaths::setTestModeEnabled(false);
        qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
    }

    ~ConfigHome()
    {
        if (had_)
            qputenv("XDG_CONFIG_HOME", previous_);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    ConfigHome(ConfigHome const &) = delete;
    ConfigHome &operator=(ConfigHome const &) = delete;

    bool isValid() const { return dir_.isValid(); }

    // The application's own configuration folder inside it, created on first use.
    QString appConfig() const
    {
        auto const path = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        QDir{}.mkpath(path);
        return path;
    }

    // Writes a file into the application's configuration folder; true when it was written whole.
    bool write(QString const &name, QByteArray const &content) const
    {
        QFile file{appConfig() + '/' + name};
        return file.open(QFile::WriteOnly | QFile::Truncate) && file.write(content) == content.size();
    }

private:
    QTemporaryDir dir_;
    bool had_;
    QByteArray previous_;
};
} // namespace qvtest
