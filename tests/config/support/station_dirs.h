// Per-test folders for the settings file and the data folder: XDG_CONFIG_HOME and XDG_DATA_HOME
// point into a fresh temporary folder and the application gets a name of its own, so every test
// reads and writes real files that no other test touches.
#pragma once
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <utility>

namespace qvtest {

class StationDirs
{
public:
    explicit StationDirs(QString app_name = QStringLiteral("qv-config-test")) : app_name_{std::move(app_name)}
    {
        saved_config_ = qgetenv("XDG_CONFIG_HOME");
        saved_data_ = qgetenv("XDG_DATA_HOME");
        QDir{root_.path()}.mkpath(QStringLiteral("config"));
        QDir{root_.path()}.mkpath(QStringLiteral("data"));
        QDir{root_.path()}.mkpath(QStringLiteral("tmp"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_dir()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root_.filePath(QStringLiteral("data"))));
        saved_name_ = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(app_name_);
    }
    ~StationDirs()
    {
        QCoreApplication::setApplicationName(saved_name_);
        qputenv("XDG_CONFIG_HOME", saved_config_);
        qputenv("XDG_DATA_HOME", saved_data_);
    }
    StationDirs(StationDirs const &) = delete;
    StationDirs &operator=(StationDirs const &) = delete;

    QString root() const { return root_.path(); }
    QString config_dir() const { return root_.filePath(QStringLiteral("config")); }
    QString ini_path() const { return QDir{config_dir()}.absoluteFilePath(app_name_ + QStringLiteral(".ini")); }
    // The application's writable data folder (where the store makes "save").
    QString data_dir() const { return root_.filePath(QStringLiteral("data/")) + app_name_; }
    QDir temp_dir() const { return QDir{root_.filePath(QStringLiteral("tmp"))}; }

    // Settings objects of this process cache a file they have read until its size or time
    // changes: rewriting one that was read needs a change of size to be seen at once.
    void write_ini(QByteArray const &text) const
    {
        QFile file{ini_path()};
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
    }
    QByteArray read_ini() const
    {
        QFile file{ini_path()};
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
    // Every key of the file with its value, read by a settings object of its own.
    QMap<QString, QVariant> keys() const
    {
        QSettings settings{ini_path(), QSettings::IniFormat};
        QMap<QString, QVariant> result;
        for (auto const &key : settings.allKeys())
            result[key] = settings.value(key);
        return result;
    }

    // The same, each value in its stream form: compares values of types without equality.
    QMap<QString, QByteArray> stored_forms() const
    {
        QMap<QString, QByteArray> result;
        auto const all = keys();
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            QByteArray bytes;
            QDataStream stream{&bytes, QIODevice::WriteOnly};
            stream << it.value();
            result[it.key()] = bytes;
        }
        return result;
    }

private:
    QTemporaryDir root_;
    QString app_name_;
    QByteArray saved_config_;
    QByteArray saved_data_;
    QString saved_name_;
};

} // namespace qvtest
