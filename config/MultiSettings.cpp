/*
 * Holds several named configurations in one settings file. The one in use has its keys at the top
 * level, where the program reads and writes them, and the others sit in groups below
 * "MultiSettings", next to the name of the current one. Menu actions on stored configurations
 * change the file at once. Actions that replace the current one prepare a snapshot and close the
 * main window through restart(), and the exchange takes place when exit() calls reposition(). That
 * order matters, because a closing window may still write its values to the top level.
 */
#include "MultiSettings.h"

#include "NameDialog.h"
#include "SettingsFile.h"
#include "ZELMessageBox.h"
#include "qt_helpers.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>

#include <stdexcept>
#include <utility>

namespace {
Q_LOGGING_CATEGORY(multisettings_zel, "multisettings.zel", QtWarningMsg)

QString const multi_settings_root_group{QStringLiteral("MultiSettings")};
QString const multi_settings_current_name_key{QStringLiteral("CurrentName")};
// QSettings lists a group only while it holds a key, so a configuration without settings would
// vanish from the menu without this one. The name contains "MultiSettings", so
// is_configuration_key() rejects it and it never enters a snapshot.
QString const multi_settings_place_holder_key{QStringLiteral("MultiSettingsPlaceHolder")};
QString const old_layout_key{QStringLiteral("CurrentMultiSettingsConfiguration")};

// A configuration's own keys never include the bookkeeping below "MultiSettings".
bool is_configuration_key(QString const &key) { return !key.contains(multi_settings_root_group); }

// Ends every group the caller holds open and begins them again, level by level, at scope end.
class GroupGuard
{
public:
    // Records each open level as the caller opened it. After beginGroup("A") and beginGroup("B/C")
    // the group is "A/B/C"; the first step leaves "A" and records "B/C", the second records "A".
    // Restoring "A" and then "B/C" keeps the caller's number of endGroup() calls right.
    explicit GroupGuard(QSettings &settings) : settings_{settings}
    {
        while (!settings_.group().isEmpty()) {
            auto const before = settings_.group();
            settings_.endGroup();
            auto const after = settings_.group();
            levels_.prepend(after.isEmpty() ? before : before.mid(after.size() + 1));
        }
    }
    ~GroupGuard()
    {
        // Closes whatever is still open, so the recorded levels are restored from the top.
        while (!settings_.group().isEmpty())
            settings_.endGroup();
        for (auto const &level : levels_)
            settings_.beginGroup(level);
    }
    // A copy would restore the levels a second time.
    GroupGuard(GroupGuard const &) = delete;
    GroupGuard &operator=(GroupGuard const &) = delete;

private:
    QSettings &settings_;
    QStringList levels_;
};

// Opens a group for the scope (after a GroupGuard has taken the settings to the top level).
class InGroup
{
public:
    InGroup(QSettings &settings, QString const &group) : settings_{settings} { settings_.beginGroup(group); }
    ~InGroup() { settings_.endGroup(); }
    InGroup(InGroup const &) = delete;
    InGroup &operator=(InGroup const &) = delete;

private:
    QSettings &settings_;
};

// For a configuration "Contest" this gives "MultiSettings/Contest". The path counts from the top
// level, so no other group may be open.
QString stored_group(QString const &name) { return multi_settings_root_group + QLatin1Char('/') + name; }

// The settings file's path, its folder created; refuses a file that exists but cannot be read,
// and keeps a copy of the file as found before anything writes it.
QString prepared_file_name()
{
    auto const folder = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
    if (!QDir{}.mkpath(folder))
        throw std::runtime_error{"Cannot find a usable configuration path \"" + folder.toStdString() + '"'};
    // The application name decides the file, so it must be set before the MultiSettings object is
    // made.
    auto const file_name = QDir{folder}.absoluteFilePath(QCoreApplication::applicationName() + QStringLiteral(".ini"));
    QFileInfo const info{file_name};
    if (info.exists()) {
        // Opened just to prove that it can be read; the handle is closed again before the copy is
        // taken.
        QFile file{file_name};
        if (!info.isFile() || !file.open(QIODevice::ReadOnly))
            throw std::runtime_error{QStringLiteral("Cannot access \"%1\" for reading").arg(file_name).toStdString()};
    }
    settings_file::take_start_copy(file_name);
    return file_name;
}
} // namespace

// Names are kept with doubled ampersands because menus take a single one as a shortcut mark:
// "R&&D" is shown as "R&D". Signals and messages that display a name need this form, while lookups
// need the stored one.
QString unescape_ampersands(QString name) { return name.replace(QLatin1String("&&"), QLatin1String("&")); }

class MultiSettings::impl final : public QObject
{
    Q_OBJECT

public:
    using Snapshot = QMap<QString, QVariant>;
    // With unchanged the file is left alone, replace drops the top-level keys for new_settings_,
    // and save_and_replace first files them under the name recorded in the file.
    enum RepositionType { unchanged, replace, save_and_replace };

    impl(MultiSettings *owner, QString const &config_name);
    ~impl() override;

    bool reposition();
    void create_menu_actions(QMainWindow *, QMenu *);
    void select_configuration(QString const &);
    void restart(RepositionType);
    bool exit();

    // The program uses this same object through settings() and may have a group open at any
    // moment, which is why the methods here take a GroupGuard before touching keys.
    QSettings settings_;
    QString current_;   // the configuration at the top level, whose window runs
    QString switching_; // chosen to replace it when that window has gone
    MultiSettings *owner_;
    // Turns null if the window is deleted, and is cleared by restart(). The menu handlers that
    // need a window do nothing while it is null.
    QPointer<QMainWindow> main_window_;
    // Lets create_menu_actions() announce the name once per window; exit() sets it again for the
    // next one.
    bool name_announcement_pending_{true};
    // The application font as it was at construction, put back when a configuration starts from
    // defaults.
    QFont default_font_;
    RepositionType reposition_type_{unchanged};
    // What reposition() puts at the top level. An empty snapshot is meaningful: it stands for the
    // default settings.
    Snapshot new_settings_;
    // False from restart() until reposition() has returned it, which tells the caller of exit()
    // that a restart was asked for.
    bool exit_flag_{true};
    QActionGroup *configurations_group_;

private:
    QString default_name() const { return tr("Default"); }
    Snapshot get_settings() const;
    // Writes the snapshot into the current group (the placeholder when it is empty); no sync.
    void load_from(Snapshot const &, bool add_placeholder = true);
    // Snapshot of a stored configuration's group.
    Snapshot stored_settings(QString const &name);
    QStringList stored_names();
    void sync();

    QMenu *create_sub_menu(QMenu *configurations_menu, QString const &name, QActionGroup *);
    void build_sub_menu(QMenu *configurations_menu, QMenu *menu);
    void clone_configuration(QMenu *configurations_menu, QMenu const *source);
    void clone_into_configuration(QMenu const *target);
    void reset_configuration(QMenu const *menu);
    void rename_configuration(QMenu *menu);
    void delete_configuration(QMenu *menu);
};

#include "MultiSettings.moc"

// The path is prepared in the initializer list, so its checks and the copy of the file come before
// QSettings opens it.
MultiSettings::impl::impl(MultiSettings *owner, QString const &config_name)
    : settings_{prepared_file_name(), settings_file::format()}, owner_{owner}, default_font_{QGuiApplication::font()},
      configurations_group_{new QActionGroup{this}}
{
    settings_.childGroups(); // the file is parsed on first use
    // Message boxes need a QApplication. With a plain QCoreApplication the cast gives null and the
    // problems below go unreported here.
    bool const with_widgets = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (settings_file::could_not_read(settings_)) {
        if (with_widgets)
            ZELMessageBox::warning_message(
                nullptr, tr("Cannot read the settings"),
                tr("\"%1\" could not be read: no room was found for the copy that reading it takes. This run "
                   "starts from the default settings and writes nothing to the file, so that the next start "
                   "finds every setting in it.")
                    .arg(QDir::toNativeSeparators(settings_.fileName())));
    } else if (settings_file::had_unparsed_lines(settings_) && !settings_file::damage_reported(settings_.fileName())) {
        auto const kept =
            settings_file::keep_start_copy(settings_.fileName(), QStringLiteral("lines that cannot be parsed"));
        auto const file = QDir::toNativeSeparators(settings_.fileName());
        if (with_widgets)
            ZELMessageBox::warning_message(
                nullptr, tr("The settings file is damaged"),
                kept.isEmpty() ? tr("Lines of \"%1\" that could not be read are dropped. The file as found "
                                    "could not be kept aside.")
                                     .arg(file)
                               : tr("Lines of \"%1\" that could not be read are dropped. The file as found is "
                                    "kept as \"%2\".")
                                     .arg(file, QDir::toNativeSeparators(kept)));
    }
    if (!settings_.isWritable())
        throw std::runtime_error{
            QStringLiteral("Cannot access \"%1\" for writing").arg(settings_.fileName()).toStdString()};

    // the older layout kept "Default" at the top level and named the one in use here
    if (settings_.contains(old_layout_key)) {
        current_ = settings_.value(old_layout_key).toString();
        settings_.remove(old_layout_key);
        if (!current_.isEmpty() && current_ != default_name()) {
            // The chosen configuration still sits in its group while the defaults occupy the top
            // level. Recording "Default" as the current name first makes reposition() file the
            // top-level keys under it. For an old value "Contest", the result is Contest at the
            // top and Default stored.
            new_settings_ = stored_settings(current_);
            settings_.setValue(multi_settings_root_group + QLatin1Char('/') + multi_settings_current_name_key,
                               default_name());
            reposition_type_ = save_and_replace;
            reposition();
        } else {
            settings_.setValue(multi_settings_root_group + QLatin1Char('/') + multi_settings_current_name_key,
                               default_name());
        }
    }

    QStringList available;
    {
        InGroup in{settings_, multi_settings_root_group};
        available = settings_.childGroups();
        current_ = settings_.value(multi_settings_current_name_key).toString();
        // A new file has no name yet, so the top level is called "Default". From here on current_
        // is not empty, which reposition() relies on.
        if (current_.isEmpty()) {
            current_ = default_name();
            settings_.setValue(multi_settings_current_name_key, current_);
        }
    }
    // A requested name that is not stored is ignored and the last configuration stays. current_
    // can change before reposition() because the former name is read from the file there.
    if (!config_name.isEmpty() && available.contains(config_name) && config_name != current_) {
        new_settings_ = stored_settings(config_name);
        current_ = config_name;
        reposition_type_ = save_and_replace;
        reposition();
    }
    // Writes out the name recorded above even when nothing was rearranged.
    sync();
}

MultiSettings::impl::~impl()
{
    settings_.sync();
    // No window is left to report to at this point, so a failed write is only logged.
    if (settings_.status() == QSettings::AccessError)
        qCWarning(multisettings_zel).noquote() << "the last write of" << settings_.fileName() << "failed";
}

// The window pointer is null during construction and after restart() has let go of the window.
void MultiSettings::impl::sync() { settings_file::sync_and_check(settings_, main_window_); }

MultiSettings::impl::Snapshot MultiSettings::impl::get_settings() const
{
    Snapshot snapshot;
    // Keys are relative to the open group, so a snapshot taken at the top level can be written
    // into a stored group and the other way round. At the top level the test leaves out everything
    // stored below "MultiSettings".
    for (auto const &key : settings_.allKeys())
        if (is_configuration_key(key))
            snapshot[key] = settings_.value(key);
    return snapshot;
}

void MultiSettings::impl::load_from(Snapshot const &snapshot, bool add_placeholder)
{
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it)
        settings_.setValue(it.key(), it.value());
    if (snapshot.isEmpty() && add_placeholder)
        settings_.setValue(multi_settings_place_holder_key, QVariant{});
}

MultiSettings::impl::Snapshot MultiSettings::impl::stored_settings(QString const &name)
{
    // The guard must come before InGroup. Destruction runs in reverse, so the opened group is
    // closed first and the caller's groups are restored afterwards. An unknown name yields an
    // empty snapshot, which looks the same as default settings, so callers check the name where
    // that matters.
    GroupGuard guard{settings_};
    InGroup in{settings_, stored_group(name)};
    return get_settings();
}

QStringList MultiSettings::impl::stored_names()
{
    GroupGuard guard{settings_};
    InGroup in{settings_, multi_settings_root_group};
    // The current configuration is normally missing from this list, because its keys are at the
    // top level. Callers that need all names add it themselves.
    return settings_.childGroups();
}

bool MultiSettings::impl::reposition()
{
    {
        GroupGuard guard{settings_};
        // The name changes here and not when it was chosen, so what a closing window saves still
        // counts for the old configuration.
        if (!switching_.isEmpty())
            current_ = std::exchange(switching_, QString{});
        if (reposition_type_ != unchanged) {
            if (reposition_type_ == save_and_replace) {
                // Read before a group is opened, since get_settings() sees the open group alone.
                auto const top = get_settings();
                QString previous;
                {
                    InGroup in{settings_, multi_settings_root_group};
                    // current_ may already name the incoming configuration, so the outgoing name
                    // is taken from the file.
                    previous = settings_.value(multi_settings_current_name_key, default_name()).toString();
                }
                InGroup in{settings_, stored_group(previous)};
                settings_.remove(QString{}); // a stale group of that name must not mix with these keys
                load_from(top);
            }
            // The groups opened above are closed by now, so this clears the top level. allKeys()
            // returns its own list, which the removals do not disturb.
            for (auto const &key : settings_.allKeys())
                if (is_configuration_key(key))
                    settings_.remove(key);
            // No placeholder is needed here, because the current configuration is known by its
            // recorded name and not by a group.
            load_from(new_settings_, false);
            if (new_settings_.isEmpty()) {
                QApplication::setFont(default_font_);
                // Appended last, so that this rule wins over earlier ones of the same weight in
                // the style sheet.
                if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
                    app->setStyleSheet(app->styleSheet() + QStringLiteral("* {") + font_as_stylesheet(default_font_) +
                                       QStringLiteral("}"));
            }
            {
                InGroup in{settings_, multi_settings_root_group};
                // The configuration now lives at the top level and must not exist a second time as
                // a group. current_ must not be empty, because remove() with an empty key clears
                // the whole open group, here all stored configurations.
                settings_.remove(current_);
                settings_.setValue(multi_settings_current_name_key, current_);
            }
            sync(); // one write for the whole rearrangement
            new_settings_.clear();
        }
    }
    // Back to the resting state, so the next exit() without a restart() touches nothing and
    // returns true.
    reposition_type_ = unchanged;
    auto const result = exit_flag_;
    exit_flag_ = true;
    return result;
}

void MultiSettings::impl::create_menu_actions(QMainWindow *main_window, QMenu *menu)
{
    main_window_ = main_window;
    QString current_name;
    QStringList others;
    {
        GroupGuard guard{settings_};
        InGroup in{settings_, multi_settings_root_group};
        current_name = settings_.value(multi_settings_current_name_key, default_name()).toString();
        others = settings_.childGroups();
    }
    // The action group is exclusive, as QActionGroup is by default, so checking this entry marks
    // the current configuration alone.
    create_sub_menu(menu, current_name, configurations_group_)->menuAction()->setChecked(true);
    for (auto const &name : others)
        create_sub_menu(menu, name, configurations_group_);
    if (name_announcement_pending_) {
        Q_EMIT owner_->configurationNameChanged(unescape_ampersands(current_));
        name_announcement_pending_ = false;
    }
}

void MultiSettings::impl::select_configuration(QString const &name)
{
    if (!main_window_ || name == current_)
        return;
    if (!stored_names().contains(name))
        return;
    // The snapshot is complete before the window begins to close, so nothing written during the
    // closing can alter it.
    new_settings_ = stored_settings(name);
    // The closing window still saves what it holds under the name in use; the chosen one becomes
    // current only as the file is rearranged.
    switching_ = name;
    Q_EMIT owner_->configurationNameChanged(unescape_ampersands(name));
    restart(save_and_replace);
}

void MultiSettings::impl::restart(RepositionType type)
{
    // Everything is set before close(), because closing may lead straight to exit(). The pointer
    // is taken over and cleared first, so menu handlers refuse further work on a window that is
    // going away.
    reposition_type_ = type;
    exit_flag_ = false;
    QPointer<QMainWindow> window = main_window_;
    main_window_ = nullptr;
    if (window)
        window->close();
}

bool MultiSettings::impl::exit()
{
    name_announcement_pending_ = true;
    return reposition();
}

QMenu *MultiSettings::impl::create_sub_menu(QMenu *configurations_menu, QString const &name, QActionGroup *group)
{
    auto *sub_menu = configurations_menu->addMenu(name);
    if (group)
        group->addAction(sub_menu->menuAction());
    sub_menu->menuAction()->setCheckable(true);
    // The entries are built each time the menu opens, so they fit the configuration in use and the
    // names stored at that moment.
    connect(sub_menu, &QMenu::aboutToShow, this,
            [this, configurations_menu, sub_menu] { build_sub_menu(configurations_menu, sub_menu); });
    return sub_menu;
}

void MultiSettings::impl::build_sub_menu(QMenu *configurations_menu, QMenu *menu)
{
    // The actions belong to the menu, so clearing it deletes those of the last time instead of
    // piling them up.
    menu->clear();
    // Both sides are in the stored form with doubled ampersands, so they can be compared directly.
    bool const is_current = menu->menuAction()->text() == current_;
    auto add = [menu](QString const &text, auto handler) {
        auto *action = new QAction{text, menu};
        menu->addAction(action);
        connect(action, &QAction::triggered, menu, handler);
    };
    if (!is_current) {
        add(tr("&Switch To"), [this, menu] { select_configuration(menu->title()); });
        menu->addSeparator();
    }
    add(tr("&Clone"), [this, configurations_menu, menu] { clone_configuration(configurations_menu, menu); });
    // Needs a second configuration to copy from, which exists as soon as one is stored besides the
    // current one.
    if (!stored_names().isEmpty())
        add(tr("Clone &Into ..."), [this, menu] { clone_into_configuration(menu); });
    add(tr("R&eset"), [this, menu] { reset_configuration(menu); });
    add(tr("&Rename ..."), [this, menu] { rename_configuration(menu); });
    if (!is_current)
        add(tr("&Delete"), [this, menu] { delete_configuration(menu); });
}

void MultiSettings::impl::clone_configuration(QMenu *configurations_menu, QMenu const *source)
{
    auto const source_name = source->title();
    Snapshot source_settings;
    // The current configuration has no group to read, so its values come from the top level, which
    // the guard restores access to.
    if (source_name == current_) {
        GroupGuard guard{settings_};
        source_settings = get_settings();
    } else {
        source_settings = stored_settings(source_name);
    }
    auto const stored = stored_names();
    auto const base = source_name + QStringLiteral(" - Copy");
    auto new_name = base;
    // Tries "Home - Copy", then "Home - Copy(2)", "Home - Copy(3)" and so on. The current name is
    // tested separately because it is not among the stored ones.
    for (int counter = 2; stored.contains(new_name) || new_name == current_; ++counter)
        new_name = QStringLiteral("%1(%2)").arg(base).arg(counter);
    {
        GroupGuard guard{settings_};
        InGroup in{settings_, stored_group(new_name)};
        settings_.remove(QString{});
        load_from(source_settings);
    }
    sync();
    create_sub_menu(configurations_menu, new_name, configurations_group_);
}

void MultiSettings::impl::clone_into_configuration(QMenu const *target)
{
    if (!main_window_)
        return;
    auto const target_name = target->title();
    QString current_name;
    QStringList candidates;
    {
        GroupGuard guard{settings_};
        InGroup in{settings_, multi_settings_root_group};
        candidates = settings_.childGroups();
        current_name = settings_.value(multi_settings_current_name_key, default_name()).toString();
    }
    // Adds the current configuration, which has no group, and then drops the target, since copying
    // it onto itself makes no sense. With one candidate left the choice dialog is skipped.
    candidates << current_name;
    candidates.removeOne(target_name);
    if (candidates.isEmpty())
        return;
    QString source_name = candidates.first();
    if (candidates.size() > 1) {
        ExistingNameDialog dialog{candidates, main_window_};
        if (dialog.exec() != QDialog::Accepted)
            return;
        source_name = dialog.name();
    }
    if (ZELMessageBox::query_message(
            main_window_, tr("Clone Into Configuration"),
            tr("Confirm overwrite of all values for configuration \"%1\" with values from \"%2\"?")
                .arg(unescape_ampersands(target_name), unescape_ampersands(source_name))) != QMessageBox::Yes)
        return;
    if (source_name == current_name) {
        GroupGuard guard{settings_};
        new_settings_ = get_settings();
    } else {
        new_settings_ = stored_settings(source_name);
    }
    // The running window would write its own values over a copy made now. The exchange therefore
    // waits for the window to close, and replace discards what it saved.
    if (target_name == current_) {
        restart(replace);
        return;
    }
    {
        GroupGuard guard{settings_};
        InGroup in{settings_, stored_group(target_name)};
        // An empty key means the whole open group. Clearing it first keeps keys that the source
        // lacks from surviving in the target.
        settings_.remove(QString{});
        load_from(new_settings_);
    }
    new_settings_.clear();
    sync();
}

void MultiSettings::impl::reset_configuration(QMenu const *menu)
{
    if (!main_window_)
        return;
    auto const name = menu->title();
    if (ZELMessageBox::query_message(
            main_window_, tr("Reset Configuration"),
            tr("Confirm reset to default values for configuration \"%1\"?").arg(unescape_ampersands(name))) !=
        QMessageBox::Yes)
        return;
    if (name == current_) {
        // An empty snapshot together with replace makes reposition() clear the top level and
        // restore the default font.
        new_settings_.clear();
        restart(replace);
        return;
    }
    {
        GroupGuard guard{settings_};
        InGroup in{settings_, stored_group(name)};
        settings_.remove(QString{});
        // Keeps the emptied configuration listed among the stored ones.
        settings_.setValue(multi_settings_place_holder_key, QVariant{});
    }
    sync();
}

void MultiSettings::impl::rename_configuration(QMenu *menu)
{
    if (!main_window_)
        return;
    auto const old_name = menu->title();
    QString current_name;
    QStringList names_in_use;
    {
        GroupGuard guard{settings_};
        InGroup in{settings_, multi_settings_root_group};
        names_in_use = settings_.childGroups();
        current_name = settings_.value(multi_settings_current_name_key, default_name()).toString();
    }
    // The current name is added because it has no group, so the dialog receives every name that is
    // taken.
    names_in_use << current_name;
    NameDialog dialog{old_name, names_in_use, main_window_};
    if (dialog.exec() != QDialog::Accepted)
        return;
    auto const new_name = dialog.new_name();
    if (old_name == current_) {
        {
            GroupGuard guard{settings_};
            InGroup in{settings_, multi_settings_root_group};
            // The keys at the top level carry no name, so renaming the current configuration
            // changes this one value and the window keeps running.
            settings_.setValue(multi_settings_current_name_key, new_name);
        }
        sync();
        current_ = new_name;
        Q_EMIT owner_->configurationNameChanged(unescape_ampersands(current_));
    } else {
        // QSettings cannot rename a group. The values are held in memory, both names are cleared,
        // and the values are written under the new one.
        auto const moved = stored_settings(old_name);
        {
            GroupGuard guard{settings_};
            InGroup in{settings_, multi_settings_root_group};
            settings_.remove(old_name);
            settings_.remove(new_name);
            // Nested in the group opened above, so it stands for "MultiSettings/" and the new
            // name. It is closed first as the block ends.
            InGroup target{settings_, new_name};
            load_from(moved);
        }
        sync();
    }
    // The menu handlers read the name from the title, and the comparison with current_ uses the
    // action's text, which follows the title.
    menu->setTitle(new_name);
    Q_EMIT owner_->configurationRenamed(old_name, new_name);
}

void MultiSettings::impl::delete_configuration(QMenu *menu)
{
    auto const name = menu->title();
    if (name == current_ || !main_window_)
        return;
    if (ZELMessageBox::query_message(main_window_, tr("Delete Configuration"),
                                     tr("Confirm deletion of configuration \"%1\"?").arg(unescape_ampersands(name))) !=
        QMessageBox::Yes)
        return;
    {
        GroupGuard guard{settings_};
        InGroup in{settings_, multi_settings_root_group};
        settings_.remove(name);
    }
    sync();
    // This runs from an action of that very menu, so the menu must outlive the handler.
    menu->deleteLater();
    Q_EMIT owner_->configurationDeleted(name);
}

MultiSettings::MultiSettings(QString const &config_name) : m_{this, config_name} {}

MultiSettings::~MultiSettings() = default;

QSettings *MultiSettings::settings() { return &m_->settings_; }

// During a switch this still gives the old name until reposition() has run, although
// configurationNameChanged has already carried the new one.
QString MultiSettings::configuration_name() const { return m_->current_; }

void MultiSettings::create_menu_actions(QMainWindow *main_window, QMenu *menu)
{
    m_->create_menu_actions(main_window, menu);
}

bool MultiSettings::exit() { return m_->exit(); }

void MultiSettings::select_configuration(QString const &name) { m_->select_configuration(name); }

QVariant MultiSettings::common_value(QString const &key, QVariant const &default_value) const
{
    // Opening a group is not const in QSettings. The guard puts the position back, so the caller
    // sees no change.
    auto &settings = const_cast<QSettings &>(m_->settings_);
    GroupGuard guard{settings};
    InGroup in{settings, multi_settings_root_group};
    return settings.value(key, default_value);
}

void MultiSettings::set_common_value(QString const &key, QVariant const &value)
{
    GroupGuard guard{m_->settings_};
    InGroup in{m_->settings_, multi_settings_root_group};
    // Shared by all configurations and kept next to the current name, so "CurrentName" must not be
    // used as a key. A key with a slash would be listed among the stored configurations. Nothing
    // is synced here.
    m_->settings_.setValue(key, value);
}

void MultiSettings::remove_common_value(QString const &key)
{
    // remove() with an empty key would delete the whole "MultiSettings" group and every stored
    // configuration with it.
    if (key.isEmpty())
        return;
    GroupGuard guard{m_->settings_};
    InGroup in{m_->settings_, multi_settings_root_group};
    m_->settings_.remove(key);
}
