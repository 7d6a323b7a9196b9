#include "SettingsFile.h"

#include "ZELMessageBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QSettings>

namespace {
Q_LOGGING_CATEGORY(settingsfile_zel, "settingsfile.zel", QtWarningMsg)

QString backup_name(QString const &file_name) { return file_name + QStringLiteral(".bak"); }

// Files whose start copy was kept in this run, and whose write failure was shown.
QSet<QString> &kept_files()
{
    static QSet<QString> files;
    return files;
}
QSet<QString> &failures_shown()
{
    static QSet<QString> files;
    return files;
}
} // namespace

namespace settings_file {

void take_start_copy(QString const &file_name)
{
    QFileInfo const info{file_name};
    if (!info.exists() || !info.isFile())
        return;
    auto const backup = backup_name(file_name);
    QFile::remove(backup);
    if (!QFile::copy(file_name, backup))
        qCWarning(settingsfile_zel) << "cannot copy the settings file" << file_name << "to" << backup;
}

QString keep_start_copy(QString const &file_name, QString const &reason)
{
    qCWarning(settingsfile_zel).noquote() << "settings file" << file_name << ":" << reason;
    if (kept_files().contains(file_name))
        return {};
    auto source = backup_name(file_name);
    if (!QFileInfo::exists(source))
        source = file_name;
    if (!QFileInfo{source}.isFile())
        return {};
    auto const kept = file_name + QStringLiteral(".bak-") +
                      QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmssZ"));
    kept_files().insert(file_name);
    if (QFileInfo::exists(kept)) {
        qCWarning(settingsfile_zel).noquote() << "an earlier copy is kept as" << kept;
        return kept;
    }
    if (!QFile::copy(source, kept)) {
        qCWarning(settingsfile_zel).noquote() << "cannot keep a copy of the settings file as" << kept;
        return {};
    }
    qCWarning(settingsfile_zel).noquote() << "the file as found is kept as" << kept;
    return kept;
}

bool sync_and_check(QSettings &settings, QWidget *parent)
{
    settings.sync();
    if (settings.status() != QSettings::AccessError)
        return true;
    qCWarning(settingsfile_zel).noquote() << "cannot write the settings file" << settings.fileName();
    if (!failures_shown().contains(settings.fileName()) && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        failures_shown().insert(settings.fileName());
        ZELMessageBox::warning_message(parent, QCoreApplication::translate("settings_file", "Cannot save the settings"),
                                       QCoreApplication::translate("settings_file",
                                                                   "Writing \"%1\" failed; changes made now "
                                                                   "may be lost when the program ends.")
                                           .arg(settings.fileName()));
    }
    return false;
}

} // namespace settings_file
