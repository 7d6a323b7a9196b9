#pragma once
// The program's one settings file with its named configurations. The current configuration lives
// at the top level, where every part of the program reads and writes its keys; the others are
// kept below the group "MultiSettings". Switching, cloning into or resetting the current one only
// records the change and closes the main window; exit() rearranges the file once the old window
// and everything it owned have written their settings, and a new window reads the new top level.

#include "pimpl.h"

#include <QObject>
#include <QString>
#include <QVariant>

class QMainWindow;
class QMenu;
class QSettings;

class MultiSettings final : public QObject
{
    Q_OBJECT

public:
    // Opens (or creates) the file; a non-empty name that is stored and not current becomes
    // current. Throws std::runtime_error when the file cannot be read or written.
    explicit MultiSettings(QString const &config_name = QString());
    ~MultiSettings() override;

    QSettings *settings();
    QString configuration_name() const;

    // Fills the configurations menu of a new main window: one sub-menu per configuration.
    void create_menu_actions(QMainWindow *main_window, QMenu *menu);

    // After a run of the event loop: applies a pending switch, clone into or reset; true when the
    // program is to end, false when a new main window is wanted.
    bool exit();

    // Keys shared by all configurations, kept in the group "MultiSettings".
    QVariant common_value(QString const &key, QVariant const &default_value = QVariant()) const;
    void set_common_value(QString const &key, QVariant const &value);
    void remove_common_value(QString const &key);

    Q_SIGNAL void configurationNameChanged(QString name);
    // After a stored or the current configuration was renamed, and after a stored one was deleted,
    // for what is kept under a configuration's name outside this file. The names are as
    // configuration_name() gives them.
    Q_SIGNAL void configurationRenamed(QString const &from, QString const &to);
    Q_SIGNAL void configurationDeleted(QString const &name);
    Q_SLOT void select_configuration(QString const &name);

    class impl;

private:
    pimpl<impl> m_;
};

// The name with every "&&" turned into "&".
QString unescape_ampersands(QString);
