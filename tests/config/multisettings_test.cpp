// Named configurations in one real INI file: layout, older layout, switching through the window
// loop, the configuration menu and its dialogs, and what happens to damaged or unreadable files.
#include "Configuration.h"
#include "MultiSettings.h"
#include "NameDialog.h"
#include "file_size_limit.h"
#include "full_disk.h"
#include "menus.h"
#include "modal_helper.h"
#include "qt_print.h"
#include "qt_wait.h"
#include "settings_file_cut.h"
#include "support/station_dirs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QValidator>

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

using Keys = QMap<QString, QVariant>;

// The part of the main window the configuration menu needs: a window with a menu.
struct StubWindow
{
    // The window is declared before the menu because members are initialized in that order, and
    // the menu is made from the window's menu bar. The menu belongs to that menu bar, so it goes
    // with the window and is not deleted on its own.
    std::unique_ptr<QMainWindow> window{new QMainWindow};
    QMenu *menu{window->menuBar()->addMenu(QStringLiteral("Configurations"))};

    // Tests read isVisible() to tell whether a menu entry closed the window, so it has to be
    // visible from the start.
    StubWindow() { window->show(); }

    QMenu *sub_menu(QString const &name) const { return qvtest::subMenu(menu, name); }
    // An action without a sub-menu is no configuration and is skipped. The texts are returned with
    // their ampersands as they stand, so a result can be passed on to sub_menu().
    QStringList names() const
    {
        QStringList result;
        for (auto *action : menu->actions())
            if (action->menu())
                result << action->text();
        return result;
    }
    // The sub-menu's entries as it shows them, without mnemonics.
    static QStringList entries(QMenu *sub)
    {
        // The menu is never popped up in these tests, so the signal is emitted by hand; code that
        // fills the sub-menu on opening then runs as it would for a user. Without it the entries
        // could be missing or out of date.
        Q_EMIT sub->aboutToShow();
        QStringList result;
        for (auto *action : sub->actions())
            if (!action->isSeparator())
                result << action->text().remove(QLatin1Char('&'));
        return result;
    }
    // A missing entry is recorded as a failure, but the test goes on, so the expectations after it
    // still report what state was reached.
    static void trigger(QMenu *sub, QString const &entry)
    {
        if (!qvtest::triggerEntry(sub, entry))
            ADD_FAILURE() << "no entry " << entry.toStdString();
    }
};

// One run of the window loop: a window is built on the current configuration, something
// happens while it runs, it is closed and destroyed, then exit() decides.
bool run_window(MultiSettings &multi, std::function<void(StubWindow &)> const &while_open)
{
    {
        StubWindow window;
        multi.create_menu_actions(window.window.get(), window.menu);
        while_open(window);
        window.window->close();
    }
    // True means that the program ends, false that another window is to be built on the
    // configuration now current. Switching, resetting the current configuration and cloning into
    // it give false in the tests below; closing the window without such a request gives true.
    return multi.exit();
}

// Leaves the keys of the current configuration as they lie at the top level, without the stored
// configurations and the current name. "MultiSettings/CurrentName" is dropped, while
// "Notes/MultiSettingsKept" stays because the prefix has to match from the start. The map is taken
// by value, so the caller's copy is untouched.
Keys without_bookkeeping(Keys keys)
{
    // erase() returns the entry after the one removed, so the iterator moves on in either branch
    // and is never used after its entry has gone.
    for (auto it = keys.begin(); it != keys.end();)
        it = it.key().startsWith(QLatin1String("MultiSettings/")) ? keys.erase(it) : std::next(it);
    return keys;
}

TEST(MultiSettings, FirstStartWritesTheDefaultName)
{
    // Declared before the settings object here and in the other tests: locals are destroyed in
    // reverse order, so the directories are there when it starts and still there when it ends.
    qvtest::StationDirs dirs;
    MultiSettings multi;
    EXPECT_EQ(multi.configuration_name(), "Default");
    // The keys are read while multi is still alive, so the name has to reach the file during the
    // start and not just when the object goes.
    EXPECT_EQ(dirs.keys().value("MultiSettings/CurrentName").toString(), "Default");
    EXPECT_FALSE(QFileInfo::exists(dirs.ini_path() + ".bak")); // nothing was there to copy
}

TEST(MultiSettings, OlderLayoutIsRearrangedOnce)
{
    struct Case
    {
        char const *current;
        bool moves;
    };
    for (auto const &c : {Case{"Portable", true}, Case{"", false}, Case{"Default", false}}) {
        SCOPED_TRACE(c.current);
        qvtest::StationDirs dirs;
        // Qt's INI format reads the entries of [General] as keys without a group, and a backslash
        // in a key as a slash. So the old name is the plain key CurrentMultiSettingsConfiguration,
        // and Portable\WideGraph\Palette is MultiSettings/Portable/WideGraph/Palette.
        dirs.write_ini(QByteArray{"[General]\nCurrentMultiSettingsConfiguration="} + c.current +
                       "\n[Configuration]\nMyCall=HOME\nMyGrid=FN42\n"
                       "[MultiSettings]\nPortable\\Configuration\\MyCall=PORT\nPortable\\WideGraph\\Palette=Blue\n");
        {
            // The block ends the object before the keys are read back, so the comparison is with
            // what a finished run leaves behind.
            MultiSettings multi;
            EXPECT_EQ(multi.configuration_name(), c.moves ? "Portable" : "Default");
        }
        auto const keys = dirs.keys();
        EXPECT_FALSE(keys.contains("CurrentMultiSettingsConfiguration"));
        if (c.moves) {
            // The whole map is compared, so a leftover key fails too. For "Portable", PORT moves
            // up from its stored group to the top level, HOME moves down below
            // MultiSettings/Default, and nothing may remain below MultiSettings/Portable.
            Keys const expected{{"Configuration/MyCall", "PORT"},
                                {"WideGraph/Palette", "Blue"},
                                {"MultiSettings/CurrentName", "Portable"},
                                {"MultiSettings/Default/Configuration/MyCall", "HOME"},
                                {"MultiSettings/Default/Configuration/MyGrid", "FN42"}};
            EXPECT_EQ(keys, expected);
        } else {
            // With an empty name or "Default" the top level already belongs to the right
            // configuration. Just the old name key goes; HOME stays where it is and Portable stays
            // stored.
            EXPECT_EQ(keys.value("MultiSettings/CurrentName").toString(), "Default");
            EXPECT_EQ(keys.value("Configuration/MyCall").toString(), "HOME");
            EXPECT_EQ(keys.value("MultiSettings/Portable/Configuration/MyCall").toString(), "PORT");
        }
    }
}

TEST(MultiSettings, StartUpNameBecomesCurrentAndUnknownNamesAreIgnored)
{
    // "B" is stored in the file, "Nope" is not there at all, and "Default" is already current.
    // Only the first may change places with the top level.
    for (auto const *name : {"B", "Nope", "Default"}) {
        SCOPED_TRACE(name);
        qvtest::StationDirs dirs;
        dirs.write_ini("[Configuration]\nMyCall=AAA\n[MultiSettings]\nCurrentName=Default\n"
                       "B\\Configuration\\MyCall=BBB\n");
        {
            MultiSettings multi{QString::fromLatin1(name)};
            EXPECT_EQ(multi.configuration_name(), QString::fromLatin1(name) == "B" ? "B" : "Default");
        }
        auto const keys = dirs.keys();
        if (QString::fromLatin1(name) == "B") {
            EXPECT_EQ(keys.value("Configuration/MyCall").toString(), "BBB");
            EXPECT_EQ(keys.value("MultiSettings/Default/Configuration/MyCall").toString(), "AAA");
            // The stored group is moved and not copied. If it stayed, B would exist twice, and the
            // two versions could drift apart.
            EXPECT_FALSE(keys.contains("MultiSettings/B/Configuration/MyCall"));
        } else {
            EXPECT_EQ(keys.value("Configuration/MyCall").toString(), "AAA");
        }
    }
}

TEST(MultiSettings, SwitchingAToBToAGivesAKeyForKey)
{
    qvtest::StationDirs dirs;
    // The values are picked for what a move could spoil: "one, two" is read by QSettings as a list
    // because of the comma, Audio\ThreadPriority lies two groups deep, and MultiSettingsKept has
    // the group's name inside a key of another group.
    dirs.write_ini("[Configuration]\nMyCall=AAA\nMacros=one, two\n[Tune]\nAudio\\ThreadPriority=6\n"
                   "[Notes]\nMultiSettingsKept=yes\n"
                   "[MultiSettings]\nCurrentName=A\nB\\Configuration\\MyCall=BBB\n");
    MultiSettings multi;
    // Taken after the start and before the first switch, so the later comparison covers the two
    // switches and not what the start itself writes.
    auto const a_before = without_bookkeeping(dirs.keys());
    QSignalSpy names{&multi, &MultiSettings::configurationNameChanged};

    // the window of A writes one more key before it goes; it belongs to A
    EXPECT_FALSE(run_window(multi, [&](StubWindow &w) {
        EXPECT_EQ(w.names(), (QStringList{"A", "B"}));
        EXPECT_TRUE(w.sub_menu("A")->menuAction()->isChecked());
        multi.settings()->setValue("UI_Constructor/Width", 900);
        StubWindow::trigger(w.sub_menu("B"), "Switch To");
        EXPECT_FALSE(w.window->isVisible());
        // until the file is rearranged the name is the closing window's, which files its own
        // state (the activity state file) under it
        EXPECT_EQ(multi.configuration_name(), "A");
        multi.select_configuration("A"); // a second request before the window has gone does nothing
    }));
    EXPECT_EQ(multi.configuration_name(), "B");
    auto keys = dirs.keys();
    EXPECT_EQ(keys.value("Configuration/MyCall").toString(), "BBB");
    // The width was set while A's window was open, so it has to be stored with A although B is
    // current by the time the file is read.
    EXPECT_EQ(keys.value("MultiSettings/A/UI_Constructor/Width").toInt(), 900);
    EXPECT_EQ(keys.value("Notes/MultiSettingsKept").toString(), "yes");
    EXPECT_EQ(keys.value("MultiSettings/CurrentName").toString(), "B");

    EXPECT_FALSE(run_window(multi, [&](StubWindow &w) { StubWindow::trigger(w.sub_menu("A"), "Switch To"); }));
    auto a_after = without_bookkeeping(dirs.keys());
    // The width was written after the first snapshot was taken. It is removed here so that the two
    // maps can be compared as a whole.
    a_after.remove("UI_Constructor/Width");
    EXPECT_EQ(a_after, a_before);
    EXPECT_EQ(dirs.keys().value("MultiSettings/B/Configuration/MyCall").toString(), "BBB");
    // announced at the switch and by the next window's menu
    EXPECT_GE(names.count(), 2);
    // The first signal comes from building the menu of A's window, the second from the switch to
    // B.
    EXPECT_EQ(names.first().first().toString(), "A");
    EXPECT_EQ(names.at(1).first().toString(), "B");

    // a run without any change leaves the file alone and ends the program
    auto const before = dirs.read_ini();
    EXPECT_TRUE(run_window(multi, [](StubWindow &) {}));
    // Bytes are compared and not keys, so a rewrite that changes just the order or the spacing
    // fails as well.
    EXPECT_EQ(dirs.read_ini(), before);
}

// The program's loop with the settings store: each window builds a store on the current
// configuration; the store writes its settings when the window goes, before exit() rearranges.
TEST(MultiSettings, WindowLoopWithTheStoreGivesEachConfigurationItsOwnSettings)
{
    qvtest::StationDirs dirs;
    dirs.write_ini("[Configuration]\nMyCall=AAA\nMyGrid=FN42\n[MultiSettings]\nCurrentName=A\n"
                   "B\\Configuration\\MyCall=BBB\n");
    MultiSettings multi;
    // Does what run_window() does, but with a settings store that lives inside the window's block.
    // The store's last writes therefore reach the configuration that is still current, and exit()
    // moves them together with the rest.
    auto run = [&](std::function<void(Configuration &, StubWindow &)> const &act) {
        bool result;
        {
            StubWindow w;
            auto config = std::make_unique<Configuration>(dirs.temp_dir(), multi.settings(), w.window.get());
            multi.create_menu_actions(w.window.get(), w.menu);
            act(*config, w);
            config.reset(); // the window's members go before the window
            w.window->close();
        }
        result = multi.exit();
        return result;
    };
    EXPECT_FALSE(run([](Configuration &c, StubWindow &w) {
        EXPECT_EQ(c.my_callsign(), "AAA");
        // JO01 is a location for this run. The next window must not see it, and when A is back its
        // grid must be FN42 again, which shows that the stored grid was not overwritten by it.
        c.set_dynamic_location("JO01");
        c.set_autoreply_confirmation(true);
        StubWindow::trigger(w.sub_menu("B"), "Switch To");
    }));
    Keys a_stored;
    {
        // A second QSettings object reads what the first round stored for A. beginGroup() takes
        // "MultiSettings/A/" off the key names, so they can later be compared directly with A's
        // keys at the top level.
        QSettings file{dirs.ini_path(), QSettings::IniFormat};
        file.beginGroup("MultiSettings/A");
        for (auto const &key : file.allKeys())
            a_stored[key] = file.value(key);
    }
    EXPECT_EQ(a_stored.value("Configuration/AutoreplyConfirmation").toBool(), true);
    EXPECT_FALSE(run([](Configuration &c, StubWindow &w) {
        EXPECT_EQ(c.my_callsign(), "BBB");
        EXPECT_EQ(c.my_grid(), ""); // nothing of A's store survives, the dynamic grid included
        EXPECT_FALSE(c.autoreply_confirmation());
        StubWindow::trigger(w.sub_menu("A"), "Switch To");
    }));
    QStringList a_keys;
    for (auto const &[key, value] : a_stored.asKeyValueRange())
        a_keys << key;
    Keys a_back;
    auto const all = dirs.keys();
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        if (!it.key().startsWith("MultiSettings/"))
            a_back[it.key()] = it.value();
    // Both lists come from a QMap, which is sorted by key, so the order of the lines in the file
    // plays no part in the comparison.
    EXPECT_EQ(QStringList{a_back.keys()}, a_keys);
    // Only strings and booleans are compared by value. Settings of other types are covered by the
    // key list above, which shows that they are present but not what they hold.
    for (auto const &key : a_keys)
        if (a_stored.value(key).typeId() == QMetaType::QString || a_stored.value(key).typeId() == QMetaType::Bool) {
            EXPECT_EQ(a_back.value(key), a_stored.value(key)) << key.toStdString();
        }
    EXPECT_TRUE(run([](Configuration &c, StubWindow &) {
        EXPECT_EQ(c.my_callsign(), "AAA");
        EXPECT_EQ(c.my_grid(), "FN42");
    }));
}

TEST(MultiSettings, SwitchClearsAStaleGroupOfTheOldName)
{
    qvtest::StationDirs dirs;
    // a hand-edited file: the current configuration also has a stored group of its own
    dirs.write_ini("[Configuration]\nMyCall=AAA\n[MultiSettings]\nCurrentName=A\nA\\Configuration\\Stale=1\n"
                   "B\\Configuration\\MyCall=BBB\n");
    MultiSettings multi;
    run_window(multi, [](StubWindow &w) { StubWindow::trigger(w.sub_menu("B"), "Switch To"); });
    auto const keys = dirs.keys();
    EXPECT_EQ(keys.value("MultiSettings/A/Configuration/MyCall").toString(), "AAA");
    // A's keys go into a group that has been emptied first. Were they merged into the old one, the
    // next switch back would bring Stale=1 into A's live settings.
    EXPECT_FALSE(keys.contains("MultiSettings/A/Configuration/Stale"));
}

TEST(MultiSettings, ResetOfTheCurrentConfigurationLeavesNoConfigurationKeys)
{
    qvtest::StationDirs dirs;
    dirs.write_ini("[Configuration]\nMyCall=AAA\n[Common]\nX=1\n[Notes]\nMultiSettingsKept=yes\n");
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // The style sheet belongs to the application object, which the tests share, so it is kept here
    // and put back at the end.
    auto const sheet = app->styleSheet();
    MultiSettings multi;
    // The second round resets a configuration that has no keys left. It has to ask the same
    // question and leave the same file as the first.
    for (int round = 1; round <= 2; ++round) {
        qvtest::ModalGuard guard;
        // The answer is set up before the entry is triggered, because a modal question holds up
        // the caller until it is answered.
        guard.answer("Yes");
        EXPECT_FALSE(run_window(multi, [](StubWindow &w) { StubWindow::trigger(w.sub_menu("Default"), "Reset"); }));
        // An assertion and not an expectation, since the lines below read the last box seen and
        // need one to be there.
        ASSERT_EQ(guard.count(), 1);
        EXPECT_EQ(guard.last().text, "Reset Configuration");
        EXPECT_EQ(guard.last().informativeText, "Confirm reset to default values for configuration \"Default\"?");
        EXPECT_EQ(guard.last().buttons, (QStringList{"Yes", "No"}));
        Keys const expected{{"Notes/MultiSettingsKept", "yes"}, {"MultiSettings/CurrentName", "Default"}};
        EXPECT_EQ(dirs.keys(), expected);
        // Each reset adds one "* {" rule to the application's style sheet. If there were none at
        // the start, the count is 1 after the first round and 2 after the second.
        EXPECT_EQ(app->styleSheet().count("* {"), sheet.count("* {") + round);
    }
    app->setStyleSheet(sheet);
}

TEST(MultiSettings, CallersGroupIsRestoredLevelByLevel)
{
    qvtest::StationDirs dirs;
    MultiSettings multi;
    auto *settings = multi.settings();
    settings->beginGroup("Outer");
    settings->beginGroup("Inner");
    // The caller has two groups open here. The common value still has to land in
    // MultiSettings/Shared, counted from the root, which is checked once both groups are closed.
    multi.set_common_value("Shared", 7);
    EXPECT_EQ(multi.common_value("Shared").toInt(), 7);
    StubWindow window;
    multi.create_menu_actions(window.window.get(), window.menu);
    EXPECT_EQ(settings->group(), "Outer/Inner");
    // The groups are closed one at a time on purpose. If they had been restored with a single
    // beginGroup("Outer/Inner"), group() would look right above, but this one endGroup() would
    // already lead back to the root.
    settings->endGroup();
    EXPECT_EQ(settings->group(), "Outer");
    settings->endGroup();
    EXPECT_EQ(settings->value("MultiSettings/Shared").toInt(), 7);
    multi.remove_common_value("Shared");
    EXPECT_FALSE(settings->contains("MultiSettings/Shared"));
}

TEST(MultiSettings, CloneNamesAndWhatTheSubMenusOffer)
{
    qvtest::StationDirs dirs;
    dirs.write_ini("[Configuration]\nMyCall=AAA\n");
    MultiSettings multi;
    StubWindow w;
    multi.create_menu_actions(w.window.get(), w.menu);
    // With a single configuration there is no source to clone from, so "Clone Into ..." is
    // missing. The current configuration offers neither "Switch To" nor "Delete".
    EXPECT_EQ(StubWindow::entries(w.sub_menu("Default")), (QStringList{"Clone", "Reset", "Rename ..."}));

    StubWindow::trigger(w.sub_menu("Default"), "Clone");
    StubWindow::trigger(w.sub_menu("Default"), "Clone");
    // The first copy has no number and the second gets (2). Both are made with the window open,
    // and cloning does not close it.
    EXPECT_EQ(w.names(), (QStringList{"Default", "Default - Copy", "Default - Copy(2)"}));
    EXPECT_TRUE(w.window->isVisible());
    auto const keys = dirs.keys();
    EXPECT_EQ(keys.value("MultiSettings/Default - Copy/Configuration/MyCall").toString(), "AAA");
    EXPECT_EQ(keys.value("MultiSettings/Default - Copy(2)/Configuration/MyCall").toString(), "AAA");

    EXPECT_EQ(StubWindow::entries(w.sub_menu("Default")),
              (QStringList{"Clone", "Clone Into ...", "Reset", "Rename ..."}));
    EXPECT_EQ(StubWindow::entries(w.sub_menu("Default - Copy")),
              (QStringList{"Switch To", "Clone", "Clone Into ...", "Reset", "Rename ...", "Delete"}));

    // cloning an empty stored configuration gives a placeholder-only group
    {
        qvtest::ModalGuard guard;
        guard.answer("Yes");
        StubWindow::trigger(w.sub_menu("Default - Copy"), "Reset");
    }
    // The suffix is added to the name being cloned even if that name already ends with it, which
    // gives "Default - Copy - Copy".
    StubWindow::trigger(w.sub_menu("Default - Copy"), "Clone");
    QSettings file{dirs.ini_path(), QSettings::IniFormat};
    file.beginGroup("MultiSettings/Default - Copy - Copy");
    // An INI group exists only through its keys. Without at least one key, a configuration with no
    // settings would vanish from the file, and with it from the list of names.
    EXPECT_EQ(file.allKeys(), QStringList{"MultiSettingsPlaceHolder"});
}

TEST(MultiSettings, CloneIntoAsksForASourceOnlyWithSeveralCandidates)
{
    qvtest::StationDirs dirs;
    dirs.write_ini("[Configuration]\nMyCall=AAA\n[MultiSettings]\nCurrentName=A\nB\\Configuration\\MyCall=BBB\n");
    MultiSettings multi;
    {
        StubWindow w;
        multi.create_menu_actions(w.window.get(), w.menu);
        qvtest::ModalGuard guard;
        guard.answer("Yes");
        StubWindow::trigger(w.sub_menu("B"), "Clone Into ...");
        ASSERT_EQ(guard.count(), 1); // one candidate: no source asked
        EXPECT_EQ(guard.last().informativeText,
                  "Confirm overwrite of all values for configuration \"B\" with values from \"A\"?");
        EXPECT_EQ(dirs.keys().value("MultiSettings/B/Configuration/MyCall").toString(), "AAA");
        EXPECT_TRUE(w.window->isVisible());

        StubWindow::trigger(w.sub_menu("A"), "Clone"); // now there are A, B and "A - Copy"
        guard.answerWith([](QWidget *dialog) {
            auto *combo = dialog->findChild<QComboBox *>();
            ASSERT_NE(combo, nullptr);
            // The configuration being overwritten is not offered as its own source. Of A, B and "A
            // - Copy", that leaves two for B.
            EXPECT_EQ(combo->count(), 2);
            combo->setCurrentText("A - Copy");
            qobject_cast<QDialog *>(dialog)->accept();
        });
        // This answer is for the question that follows the choice of source. The source dialog
        // uses up the handler above first.
        guard.answer("No");
        StubWindow::trigger(w.sub_menu("B"), "Clone Into ...");
        // The count runs on from the first part: one confirmation for the clone from A, then the
        // source dialog, then the second confirmation. That is why the positions below are 1 and
        // 2.
        ASSERT_EQ(guard.count(), 3);
        EXPECT_EQ(guard.seen().at(1).title, "Configuration to Clone From");
        EXPECT_EQ(guard.seen().at(2).informativeText,
                  "Confirm overwrite of all values for configuration \"B\" with values from \"A - Copy\"?");
        w.window->close();
    }
    // Overwriting a stored configuration does not touch the settings the window runs on, so no new
    // window is needed and the program may end.
    EXPECT_TRUE(multi.exit());

    // into the current configuration: the window closes, the next one has the source's keys
    EXPECT_FALSE(run_window(multi, [&multi](StubWindow &w) {
        qvtest::ModalGuard guard;
        guard.answerWith([](QWidget *dialog) {
            dialog->findChild<QComboBox *>()->setCurrentText("B");
            qobject_cast<QDialog *>(dialog)->accept();
        });
        guard.answer("Yes");
        // A change made just before the clone has to be overwritten with the rest of A. If it
        // survived, the file would hold CHANGED at the end and not AAA.
        multi.settings()->setValue("Configuration/MyCall", "CHANGED");
        StubWindow::trigger(w.sub_menu("A"), "Clone Into ...");
        EXPECT_FALSE(w.window->isVisible());
    }));
    EXPECT_EQ(dirs.keys().value("Configuration/MyCall").toString(), "AAA"); // B had been cloned from A
    EXPECT_EQ(multi.configuration_name(), "A");
}

TEST(MultiSettings, RenameAndDelete)
{
    qvtest::StationDirs dirs;
    // The name is stored with its ampersand doubled, as a menu text needs it, since a single one
    // would mark a mnemonic. The sub-menu is looked up in that form, while
    // configurationNameChanged carries "A&B".
    dirs.write_ini("[Configuration]\nMyCall=AAA\n[MultiSettings]\nCurrentName=A&&B\nC\\Configuration\\MyCall=CCC\n");
    MultiSettings multi;
    QSignalSpy names{&multi, &MultiSettings::configurationNameChanged};
    // what the program keeps under a configuration's name elsewhere follows these
    QSignalSpy renamed{&multi, &MultiSettings::configurationRenamed};
    QSignalSpy deleted{&multi, &MultiSettings::configurationDeleted};
    StubWindow w;
    multi.create_menu_actions(w.window.get(), w.menu);
    ASSERT_EQ(names.count(), 1);
    // Taking the signal out empties the spy, so the count of 1 further down is the rename's signal
    // alone.
    EXPECT_EQ(names.takeFirst().first().toString(), "A&B");

    qvtest::ModalGuard guard;
    StubWindow::trigger(w.sub_menu("A&&B"), "Rename ..."); // cancelled: nothing moves
    guard.answer("No");
    StubWindow::trigger(w.sub_menu("C"), "Delete");
    EXPECT_EQ(renamed.count() + deleted.count(), 0);
    guard.answerWith([](QWidget *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>();
        auto *ok = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        // OK stays disabled for the name as it is, for blanks and for a name in use. " Home " is
        // accepted, and the result checked below has lost the blanks around it.
        EXPECT_FALSE(ok->isEnabled());
        edit->setText("   ");
        EXPECT_FALSE(ok->isEnabled());
        edit->setText("C");
        EXPECT_FALSE(ok->isEnabled());
        edit->setText(" Home ");
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
    });
    StubWindow::trigger(w.sub_menu("A&&B"), "Rename ...");
    EXPECT_EQ(multi.configuration_name(), "Home");
    EXPECT_EQ(dirs.keys().value("MultiSettings/CurrentName").toString(), "Home");
    ASSERT_EQ(names.count(), 1);
    EXPECT_EQ(names.first().first().toString(), "Home");
    EXPECT_TRUE(w.window->isVisible());
    EXPECT_EQ(w.names(), (QStringList{"Home", "C"}));
    ASSERT_EQ(renamed.count(), 1);
    EXPECT_EQ(renamed.takeFirst(), (QVariantList{"A&&B", "Home"})); // as configuration_name() gave it

    guard.answerWith([](QWidget *dialog) {
        dialog->findChild<QLineEdit *>()->setText("Field");
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    // C is not the current configuration, so its stored group moves to the new name and the
    // window's own settings are left alone.
    StubWindow::trigger(w.sub_menu("C"), "Rename ...");
    auto keys = dirs.keys();
    EXPECT_EQ(keys.value("MultiSettings/Field/Configuration/MyCall").toString(), "CCC");
    EXPECT_FALSE(keys.contains("MultiSettings/C/Configuration/MyCall"));
    ASSERT_EQ(renamed.count(), 1);
    EXPECT_EQ(renamed.takeFirst(), (QVariantList{"C", "Field"}));
    EXPECT_EQ(deleted.count(), 0);

    guard.answer("Yes");
    StubWindow::trigger(w.sub_menu("Field"), "Delete");
    EXPECT_EQ(guard.last().informativeText, "Confirm deletion of configuration \"Field\"?");
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted.takeFirst(), QVariantList{"Field"});
    // the sub-menu goes when control returns to the event loop
    EXPECT_TRUE(qvtest::waitFor([&] {
        // A deferred delete is not carried out by simply processing events in a function called
        // outside an event loop. Sending these events directly lets the sub-menu go while
        // waitFor() keeps asking.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.names() == QStringList{"Home"};
    }));
    EXPECT_FALSE(dirs.keys().contains("MultiSettings/Field/Configuration/MyCall"));
}

TEST(MultiSettings, AmpersandsAreShownSingleInQuestions)
{
    qvtest::StationDirs dirs;
    // This name is doubled in the key as well. The question is plain text and not a menu entry, so
    // it has to show R&D with one ampersand.
    dirs.write_ini("[MultiSettings]\nCurrentName=Default\nR&&D\\Configuration\\MyCall=RD\n");
    MultiSettings multi;
    StubWindow w;
    multi.create_menu_actions(w.window.get(), w.menu);
    qvtest::ModalGuard guard;
    guard.answer("No");
    StubWindow::trigger(w.sub_menu("R&&D"), "Delete");
    ASSERT_EQ(guard.count(), 1);
    EXPECT_EQ(guard.last().informativeText, "Confirm deletion of configuration \"R&D\"?");
    EXPECT_TRUE(dirs.keys().contains("MultiSettings/R&&D/Configuration/MyCall")); // No keeps it
}

TEST(NameDialog, SlashesCannotBeTyped)
{
    // The arguments are the name being changed and the names already in use.
    NameDialog dialog{"Old", {"Old", "Other"}};
    auto *edit = dialog.findChild<QLineEdit *>();
    ASSERT_NE(edit, nullptr);
    for (auto const *text : {"a/b", "a\\b", "/"}) {
        // validate() takes both arguments by reference and may change them, so they have to be
        // variables, and fresh ones for each text.
        QString candidate = QString::fromLatin1(text);
        int pos = 0;
        // Invalid is what makes the line edit refuse the keystroke; Intermediate would let the
        // character in. A slash in a name would split it into nested groups in the settings file,
        // because QSettings uses slashes to separate groups.
        EXPECT_EQ(edit->validator()->validate(candidate, pos), QValidator::Invalid) << text;
    }
}

TEST(MultiSettingsFile, DamagedFileIsKeptAsFoundAndRewrittenFromWhatWasRead)
{
    qvtest::StationDirs dirs;
    // The bad line stands between two good settings, so the test also shows that reading goes on
    // behind it: Common/X has to survive.
    QByteArray const damaged{"[Configuration]\nMyCall=K1ABC\nthis line has no equals sign\n[Common]\nX=1\n"};
    dirs.write_ini(damaged);
    QString first_kept;
    // The first start finds the damage, keeps a copy and rewrites the file. The second finds a
    // good file and must not add another copy, so there is still one with the same name.
    for (int start = 1; start <= 2; ++start) {
        qvtest::ModalGuard guard;
        {
            MultiSettings multi;
            EXPECT_EQ(multi.settings()->value("Configuration/MyCall").toString(), "K1ABC");
        }
        // The pattern asks for a dash after "bak", so the plain .bak start copy is not counted.
        // The kept copies carry a date and time ending in Z, so one does not take the place of an
        // earlier one.
        auto const kept = QDir{dirs.config_dir()}.entryList({"*.ini.bak-*"}, QDir::Files);
        ASSERT_EQ(kept.size(), 1) << start;
        EXPECT_TRUE(QRegularExpression{R"(\.ini\.bak-\d{8}T\d{6}Z$)"}.match(kept.first()).hasMatch())
            << kept.first().toStdString();
        if (start == 1) {
            ASSERT_EQ(guard.count(), 1);
            EXPECT_EQ(guard.last().text, "The settings file is damaged");
            first_kept = kept.first();
        }
        EXPECT_EQ(kept.first(), first_kept);
        QFile copy{QDir{dirs.config_dir()}.absoluteFilePath(kept.first())};
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), damaged);
    }
    EXPECT_FALSE(dirs.read_ini().contains("this line"));
    EXPECT_EQ(dirs.keys().value("Common/X").toInt(), 1);
}

TEST(MultiSettingsFile, UnreadableFileEndsTheStartWithoutWriting)
{
    qvtest::StationDirs dirs;
    QDir{}.mkpath(dirs.ini_path()); // a folder where the file should be: unreadable even as root
    try {
        MultiSettings multi;
        // Reached only if the constructor returns. FAIL() also leaves the test, so the checks
        // below run only after the error has been caught.
        FAIL() << "no error";
    } catch (std::runtime_error const &e) {
        EXPECT_EQ(QString::fromStdString(e.what()), QString{"Cannot access \"%1\" for reading"}.arg(dirs.ini_path()));
    }
    EXPECT_TRUE(QFileInfo{dirs.ini_path()}.isDir());
    // A folder does not count under QDir::Files, so an empty list means that neither a start copy
    // nor a new settings file was written before the start gave up.
    EXPECT_EQ(QDir{dirs.config_dir()}.entryList(QDir::Files), QStringList{});
}

TEST(MultiSettingsFile, StartCopyIsTakenBeforeTheFirstWrite)
{
    qvtest::StationDirs dirs;
    dirs.write_ini("[Configuration]\nMyCall=OLD\n");
    {
        MultiSettings multi;
        multi.settings()->setValue("Configuration/MyCall", "NEW");
    }
    QFile copy{dirs.ini_path() + ".bak"};
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "[Configuration]\nMyCall=OLD\n");
    EXPECT_EQ(dirs.keys().value("Configuration/MyCall").toString(), "NEW");
}

TEST(MultiSettingsFile, FailedWriteIsShownOnce)
{
    qvtest::StationDirs dirs;
    MultiSettings multi;
    // the file's place taken by a folder: every later write fails
    QFile::remove(dirs.ini_path());
    QDir{}.mkpath(dirs.ini_path());
    StubWindow w;
    multi.create_menu_actions(w.window.get(), w.menu);
    qvtest::ModalGuard guard;
    StubWindow::trigger(w.sub_menu("Default"), "Clone");
    // The second clone fails to be saved just like the first, but the user has already been told,
    // so the count below stays at 1.
    StubWindow::trigger(w.sub_menu("Default"), "Clone");
    ASSERT_EQ(guard.count(), 1);
    EXPECT_EQ(guard.last().text, "Cannot save the settings");
}

// A file as the program leaves it: a few configurations' worth of keys.
QByteArray full_file(qvtest::StationDirs const &dirs)
{
    {
        // The block ends the object before the file is read, so the bytes returned are those of a
        // finished run.
        MultiSettings multi;
        auto *s = multi.settings();
        for (int i = 0; i < 200; ++i)
            s->setValue(QStringLiteral("Configuration/Key%1").arg(i), QStringLiteral("value number %1").arg(i));
        // Puts a stored configuration into the MultiSettings group. The tests below treat that
        // group as the end of the file and cut, move or edit this key there.
        s->setValue("MultiSettings/Portable/Configuration/MyCall", "PORT");
    }
    return dirs.read_ini();
}

// A file that cannot be opened gives the same empty result as an empty one. Comparing with
// expected contents that are not empty therefore also fails when the file is missing.
QByteArray file_bytes(QString const &path)
{
    QFile file{path};
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray{};
}

// The same file as an older version, or a set-up script with Qt's INI code, writes it: without
// the comment lines that open and close what this version writes.
QByteArray full_file(qvtest::StationDirs const &dirs, bool older)
{
    auto text = full_file(dirs);
    if (!older)
        return text;
    QByteArrayList lines;
    for (auto const &line : text.split('\n'))
        if (!line.startsWith(';'))
            lines << line;
    text = lines.join('\n');
    // Removing the closing comment can leave blank lines at the end. They are cut back until one
    // line break remains: "a\n\n\n" becomes "a\n".
    while (text.endsWith("\n\n"))
        text.chop(1);
    // The stripped text is also put on disk, so the file and the returned bytes agree and the next
    // start reads the older form.
    dirs.write_ini(text);
    return text;
}

char const *writer_name(bool older) { return older ? "written by an older version" : "written by this version"; }

TEST(MultiSettingsFile, AWriteWithoutRoomLeavesTheFileWholeAndIsTriedAgain)
{
    qvtest::StationDirs dirs;
    MultiSettings multi;
    auto *s = multi.settings();
    s->setValue("Configuration/MyCall", "K1ABC");
    s->sync();
    ASSERT_EQ(s->status(), QSettings::NoError);
    // Both rounds of the loop are measured against these bytes, and each has to bring the file
    // back to them at its end.
    QByteArray const before = dirs.read_ini();
    ASSERT_TRUE(before.contains("MyCall=K1ABC"));

    // Changes that fit Qt's write buffer and ones that do not; written by an explicit sync and by
    // the settings object's own from the event loop.
    for (int size : {2000, 40000}) {
        SCOPED_TRACE(size);
        s->setValue("Configuration/Big", QString(size, QLatin1Char('x')));
        {
            // Leaves 100 bytes more than the present file needs, so a write can begin but not
            // finish: even the smaller change adds 2000. The limit ends with the block.
            qvtest::FileSizeLimit const full{before.size() + 100};
            s->sync();
            EXPECT_EQ(s->status(), QSettings::AccessError);
            EXPECT_EQ(dirs.read_ini(), before);
            // A further change makes the settings object plan a write of its own, which
            // processEvents() lets run. That write fails too, and the file must still be whole.
            s->setValue("Configuration/Later", size);
            QCoreApplication::processEvents();
            EXPECT_EQ(dirs.read_ini(), before);
        }
        // The settings file is the sole entry allowed, so a half-written temporary file would be
        // found here.
        EXPECT_EQ(QDir{dirs.config_dir()}.entryList(QDir::Files), QStringList{dirs.ini_path().section('/', -1)})
            << "nothing left behind";
        // Room again: what could not be written is written now (the status keeps the first error).
        s->sync();
        auto const keys = dirs.keys();
        EXPECT_EQ(keys.value("Configuration/Big").toString().size(), size);
        EXPECT_EQ(keys.value("Configuration/Later").toInt(), size);
        EXPECT_EQ(keys.value("Configuration/MyCall").toString(), "K1ABC");
        // Taking both keys out returns the file to its starting bytes, so the next size starts
        // from the same file and the same limit.
        s->remove("Configuration/Big");
        s->remove("Configuration/Later");
        s->sync();
        ASSERT_EQ(dirs.read_ini(), before);
    }
}

TEST(MultiSettingsFile, EmptiedOrCutFileNeverReplacesTheBackupAndIsShown)
{
    struct Case
    {
        char const *name;
        std::function<QByteArray(QByteArray const &)> damage;
        bool earlier_start;             // a start copy from an earlier run is there
        bool this_version_only = false; // a cut that only the lines this version writes tell
    };
    // The first lines of the file, each whole, for a share of them; or all but the last one.
    auto const lines = [](double share) {
        // The share is captured by value because the inner function is called long after lines()
        // has returned.
        return [share](QByteArray const &full) {
            auto const all = full.split('\n');
            // Splitting text that ends in a line break gives an empty last element, so all but the
            // last line means size minus 2. For "a\nb\n" the parts are "a", "b" and "", one is
            // kept, and the result is "a\n".
            auto const kept = share < 1 ? qsizetype(all.size() * share) : all.size() - 2;
            return all.first(kept).join('\n') + '\n';
        };
    };
    Case const cases[] = {
        {"emptied", [](QByteArray const &) { return QByteArray{}; }, true},
        {"cut in half", [](QByteArray const &full) { return full.left(full.size() / 2); }, true},
        {"cut in half, first start here", [](QByteArray const &full) { return full.left(full.size() / 2); }, false},
        {"cut at a line end, 10 % of the lines left", lines(0.1), true},
        {"cut at a line end, 40 % of the lines left", lines(0.4), true},
        {"cut at a line end, 90 % of the lines left", lines(0.9), true},
        {"cut at a line end, the last line gone", lines(1), true},
        {"cut at a line end, first start here", lines(0.4), false, true},
    };
    for (bool const older : {false, true})
        for (auto const &c : cases) {
            // With no earlier copy to compare with, a file cut at a line end looks like a shorter
            // but complete file. Only the closing comment of this version shows that something is
            // gone, and the older form has none.
            if (older && c.this_version_only)
                continue;
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(writer_name(older));
            qvtest::StationDirs dirs;
            QByteArray const full = full_file(dirs, older);
            QString const backup = dirs.ini_path() + ".bak";
            if (c.earlier_start) {
                {
                    MultiSettings again;
                } // the start that took the copy of the whole file
                // Checks the starting point: the damage below is only worth testing if the start
                // copy holds the whole file.
                ASSERT_EQ(file_bytes(backup), full);
            } else {
                QFile::remove(backup);
            }
            QByteArray const damaged = c.damage(full);
            dirs.write_ini(damaged);
            // One guard covers both starts below, so the count at the end shows that the second
            // start added no box.
            qvtest::ModalGuard guard;
            {
                MultiSettings multi;
                EXPECT_EQ(multi.configuration_name(), "Default");
            }
            // The copy of the whole file is not replaced by one that holds less, and is kept for good.
            if (c.earlier_start) {
                EXPECT_EQ(file_bytes(backup), full);
            }
            auto const kept = QDir{dirs.config_dir()}.entryList({"*.ini.bak-*"}, QDir::Files);
            ASSERT_EQ(kept.size(), 1);
            QString const kept_path = QDir{dirs.config_dir()}.absoluteFilePath(kept.first());
            // What is kept is the best version there is: the whole file from the earlier start
            // copy if there is one, else the cut file as it was found.
            EXPECT_EQ(file_bytes(kept_path), c.earlier_start ? full : damaged);
            // Told in a box, once, naming the file and the copy.
            ASSERT_EQ(guard.count(), 1);
            EXPECT_EQ(guard.last().text, "The settings file is damaged");
            EXPECT_TRUE(guard.last().informativeText.contains(dirs.ini_path()))
                << guard.last().informativeText.toStdString();
            EXPECT_TRUE(guard.last().informativeText.contains(kept_path)) << guard.last().informativeText.toStdString();

            // The next start finds the file whole again: no box, the kept copy stays.
            {
                MultiSettings next;
            }
            EXPECT_EQ(guard.count(), 1);
            EXPECT_EQ(file_bytes(kept_path), c.earlier_start ? full : damaged);
        }
}

TEST(MultiSettingsFile, ACutFileFoundWithoutRoomMovesTheStartCopyAside)
{
    qvtest::StationDirs dirs;
    QByteArray const full = full_file(dirs);
    {
        MultiSettings again;
    } // the start that took the copy of the whole file
    // The equals sign keeps the search from stopping at Key50 and its like. The cut falls at the
    // start of a line, so no broken line gives it away.
    dirs.write_ini(full.left(full.indexOf("Key5=")));
    qvtest::ModalGuard guard;
    {
        // The limit is far below the size of either file, so no second copy can be written.
        // Renaming the start copy needs no such room, and that is how the whole version survives.
        qvtest::FileSizeLimit const full_disk{100};
        MultiSettings multi;
    }
    // no room for a copy: the start copy itself is kept, and named
    auto const kept = QDir{dirs.config_dir()}.entryList({"*.ini.bak-*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    QString const kept_path = QDir{dirs.config_dir()}.absoluteFilePath(kept.first());
    EXPECT_EQ(file_bytes(kept_path), full);
    // Further boxes may follow while there is no room, so only the first is checked, and the count
    // is a lower bound.
    ASSERT_GE(guard.count(), 1);
    EXPECT_EQ(guard.seen().first().text, "The settings file is damaged");
    EXPECT_TRUE(guard.seen().first().informativeText.contains(kept_path))
        << guard.seen().first().informativeText.toStdString();
}

TEST(MultiSettingsFile, AWholeFileEditedByHandLoadsWithoutABox)
{
    using Edit = std::function<QByteArray(QByteArray)>;
    struct Case
    {
        char const *name;
        // The text is passed by value because replace() changes it in place.
        Edit edit;
    };
    // These edits change values, the number of lines and the order of groups, and one adds a group
    // after the closing comment. None of that may be taken for a cut file.
    Case const cases[] = {
        {"a value changed", [](QByteArray f) { return f.replace("Key5=value number 5\n", "Key5=edited\n"); }},
        {"a line taken out", [](QByteArray f) { return f.replace("Key100=value number 100\n", ""); }},
        {"a group added at the end", [](QByteArray f) { return f + "\n[Zed Notes]\nmy note=hello\n"; }},
        {"a comment, and spaces around the last line's equals sign",
         [](QByteArray f) { return "; by hand\n" + f.replace("MyCall=PORT\n", "MyCall = PORT\n"); }},
        {"the last group moved to the front",
         [](QByteArray f) {
             // The part from [MultiSettings] to the end goes first. In a file of this version the
             // closing comment moves along with it and ends up in the middle.
             auto const at = f.indexOf("[MultiSettings]");
             return f.mid(at) + '\n' + f.left(at);
         }},
    };
    for (bool const older : {false, true})
        for (auto const &c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(writer_name(older));
            qvtest::StationDirs dirs;
            QByteArray const edited = c.edit(full_file(dirs, older));
            {
                MultiSettings again;
            } // the start that took the copy of the whole file
            dirs.write_ini(edited);
            qvtest::ModalGuard guard;
            {
                MultiSettings multi;
                // No edit above changes these two values, one from each group; the case with
                // spaces around the equals sign still has to read PORT.
                EXPECT_EQ(multi.settings()->value("MultiSettings/Portable/Configuration/MyCall").toString(), "PORT");
                EXPECT_EQ(multi.settings()->value("Configuration/Key199").toString(), "value number 199");
            }
            EXPECT_EQ(guard.count(), 0);
            EXPECT_EQ(file_bytes(dirs.ini_path() + ".bak"), edited); // the start copy is the file as found
            EXPECT_EQ(QDir{dirs.config_dir()}.entryList({"*.ini.bak-*"}, QDir::Files), QStringList{});
        }
}

// A set-up script's file, never written by the program: two configurations, and the key the
// program writes last is one of Portable's below "MultiSettings".
QByteArray const set_up_file{"[Configuration]\nMyCall=K1ABC\nMyGrid=FN42\n\n[MultiSettings]\nCurrentName=Default\n"
                             "Portable\\Configuration\\MyCall=K1ABC/P\nPortable\\Configuration\\MyGrid=FN31\n"};

// Changes of the program's own that take the file's last key out; the next start finds the file
// as the program wrote it, and only a cut made after that is told.
TEST(MultiSettingsFile, KeysTheProgramTookOutAreNoCutButALaterCutIsTold)
{
    using Change = std::function<void(MultiSettings &)>;
    // Builds a change from a menu entry and the answers to its dialogs. Both are captured by
    // value, since the function is stored in the table and called later.
    auto const in_menu = [](QString const &entry, std::function<void(qvtest::ModalGuard &)> const &answers) {
        return [entry, answers](MultiSettings &multi) {
            bool const ends = run_window(multi, [&](StubWindow &w) {
                qvtest::ModalGuard guard;
                answers(guard);
                StubWindow::trigger(w.sub_menu("Portable"), entry);
            });
            if (!ends) { // the next window, on the configuration switched to, runs and ends
                EXPECT_TRUE(run_window(multi, [](StubWindow &) {}));
            }
        };
    };
    auto const yes = [](qvtest::ModalGuard &guard) { guard.answer("Yes"); };
    struct Case
    {
        char const *name;
        char const *start_name; // the configuration named on the command line
        Change change;
        char const *current;
    };
    Case const cases[] = {
        {"a switch from the menu", "", in_menu("Switch To", [](qvtest::ModalGuard &) {}), "Portable"},
        {"a start naming the other configuration", "Portable", [](MultiSettings &) {}, "Portable"},
        {"a delete", "", in_menu("Delete", yes), "Default"},
        {"a rename", "",
         in_menu("Rename ...",
                 [](qvtest::ModalGuard &guard) {
                     guard.answerWith([](QWidget *dialog) {
                         dialog->findChild<QLineEdit *>()->setText("Field");
                         dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
                     });
                 }),
         "Default"},
        {"a reset", "", in_menu("Reset", yes), "Default"},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::StationDirs dirs;
        dirs.write_ini(set_up_file);
        {
            MultiSettings multi{QString::fromLatin1(c.start_name)};
            c.change(multi);
            EXPECT_EQ(multi.configuration_name(), c.current);
        }
        QByteArray const written = dirs.read_ini();
        // Each change takes this key out in its own way: the switch and the named start move it to
        // the top level, the rename puts it under Field, and delete and reset drop it. Without
        // that the next start would prove nothing.
        ASSERT_FALSE(written.contains("Portable\\Configuration\\MyGrid")) << written.toStdString();
        QString const kept_pattern = dirs.ini_path().section('/', -1) + ".bak-*";
        {
            // This guard ends with its block, before the one for the cut file is made, so each
            // counts the boxes of its own start.
            qvtest::ModalGuard guard;
            {
                MultiSettings next;
                EXPECT_EQ(next.configuration_name(), c.current);
            }
            EXPECT_EQ(guard.count(), 0) << guard.last().informativeText.toStdString();
            EXPECT_EQ(QDir{dirs.config_dir()}.entryList({kept_pattern}, QDir::Files), QStringList{});
            EXPECT_EQ(file_bytes(dirs.ini_path() + ".bak"), written);
        }

        // The start just before has copied the file as written, and that copy is what the cut file
        // is measured against and what must be kept.
        dirs.write_ini(qvtest::cutBeforeTheLastSetting(written));
        qvtest::ModalGuard guard;
        {
            MultiSettings after_the_cut;
        }
        EXPECT_EQ(guard.count(), 1);
        EXPECT_EQ(guard.last().text, "The settings file is damaged");
        EXPECT_TRUE(guard.last().informativeText.contains("ends early")) << guard.last().informativeText.toStdString();
        auto const kept = QDir{dirs.config_dir()}.entryList({kept_pattern}, QDir::Files);
        EXPECT_EQ(kept.size(), 1);
        // value(0) gives an empty name if the list is empty, so a missing copy shows up as a
        // failed comparison and not as a crash.
        EXPECT_EQ(file_bytes(QDir{dirs.config_dir()}.absoluteFilePath(kept.value(0))), written);
    }
}

// The settings file as the program leaves it, with fifty settings.
QByteArray fifty_settings()
{
    // Fifty keys and the current name make 51 in all, the number the test below expects after a
    // start that could read them.
    QByteArray text{"[Configuration]\n"};
    for (int i = 0; i < 50; ++i)
        text += QStringLiteral("Key%1=value number %1\n").arg(i).toUtf8();
    return text + "\n[MultiSettings]\nCurrentName=Default\n";
}

TEST(MultiSettingsFile, AStartOnAFullDiskLosesNoSetting)
{
    struct Case
    {
        char const *name;
        bool readable; // the file can be read where it lies
    };
    for (auto const &c : {Case{"read where it lies", true}, Case{"no way to read it", false}}) {
        SCOPED_TRACE(c.name);
        qvtest::StationDirs dirs;
        // Set up before the settings file is written, so that the file lies on the small disk.
        // Filling comes after that, or the file itself would have no room.
        qvtest::FullDisk disk{dirs.root()};
        if (!disk.isValid()) {
            GTEST_SKIP() << "a file system of the test's own cannot be mounted here";
        }
        QByteArray const text = fifty_settings();
        dirs.write_ini(text);
        ASSERT_TRUE(disk.fill());
        if (!c.readable) {
            ASSERT_TRUE(disk.hideProcesses());
        }
        qvtest::ModalGuard guard;
        {
            MultiSettings multi;
            // Called in both cases and right after the start, so just the start itself runs
            // without a way to read the file.
            disk.showProcesses();
            auto *s = multi.settings();
            EXPECT_EQ(s->allKeys().size(), c.readable ? 51 : 1); // the configuration's name at least
            s->setValue("Configuration/Key7", "changed");
            s->sync();
            // With the disk still full, the changed Key7 is held in memory and the file has to
            // stay as it was, byte for byte.
            EXPECT_EQ(dirs.read_ini(), text);
            disk.empty();
            s->sync(); // room again
        }
        if (c.readable) {
            // every setting with its value, the one changed since included
            EXPECT_EQ(guard.count(), 0);
            Keys expected{{"MultiSettings/CurrentName", "Default"}};
            for (int i = 0; i < 50; ++i)
                expected[QStringLiteral("Configuration/Key%1").arg(i)] = QStringLiteral("value number %1").arg(i);
            expected["Configuration/Key7"] = "changed";
            EXPECT_EQ(dirs.keys(), expected);
        } else {
            // the file stays as it was for a start that can read it; told once
            EXPECT_EQ(dirs.read_ini(), text);
            ASSERT_EQ(guard.count(), 1);
            EXPECT_EQ(guard.last().text, "Cannot read the settings");
            EXPECT_TRUE(guard.last().informativeText.contains(dirs.ini_path()))
                << guard.last().informativeText.toStdString();
        }
    }
}

TEST(MultiSettingsFile, AStartCopyWithoutRoomLeavesTheLastOneWhole)
{
    QByteArray const older{"[Configuration]\nMyCall=OLD\n\n[MultiSettings]\nCurrentName=Default\n"};
    QByteArray const newer =
        "[Configuration]\nMyCall=NEW\nNote=" + QByteArray(4000, 'x') + "\n\n[MultiSettings]\nCurrentName=Default\n";
    // With no room at all, not one byte can be written. With as much room as the old copy takes, a
    // partial copy could have the same length as the old one, so the contents are compared. The
    // newer file, with over 4000 bytes, fits in neither case.
    for (rlim_t room : {rlim_t{0}, rlim_t(older.size())}) {
        SCOPED_TRACE(room);
        qvtest::StationDirs dirs;
        QString const backup = dirs.ini_path() + ".bak";
        {
            QFile copy{backup};
            ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
            copy.write(older);
        }
        dirs.write_ini(newer);
        {
            // Declared before the settings object, so the limit is still in force when that object
            // is destroyed and its last writes are made.
            qvtest::FileSizeLimit const full{room};
            MultiSettings multi;
        }
        EXPECT_EQ(file_bytes(backup), older);
        EXPECT_EQ(dirs.read_ini(), newer);
        {
            MultiSettings later; // with room the copy is taken
        }
        EXPECT_EQ(file_bytes(backup), newer);
    }
}

} // namespace
