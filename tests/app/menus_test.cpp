// The real main window offscreen: what each main-menu action does, the mode options, the panes, the
// context menus of the text areas and the activity tables, the dial-frequency, heartbeat, CQ and
// repeat menus, and the column and sort choices.
#include "Configuration.h"
#include "FrequencyList.h"
#include "SoundInput.h"
#include "SoundOutput.h"
#include "WideGraph.h"
#include "ZELSubmode.h"
#include "file_size_limit.h"
#include "support/window_fixture.h"
#include "ui_mainwindow.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStringListModel>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

namespace {

using qvtest::WindowFixture;

// A heard station's entry in the call activity.
UI_Constructor::CallDetail heardCall(QString const &call, int offset = 0)
{
    UI_Constructor::CallDetail detail;
    // The remaining fields keep their defaults, so a test that needs a grid or an SNR, as
    // AddStationOrGroup does, fills in its own CallDetail.
    detail.call = call;
    detail.offset = offset;
    return detail;
}

// Records the URLs the window asks the desktop to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Qt calls the handler by the slot name "open" through the meta-object, which is why the class
    // needs Q_OBJECT and the method must stay a slot of that exact name. While the recorder lives,
    // https and file URLs end up in the list instead of starting a browser or a file manager.
    UrlRecorder()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
    }
    // The handlers are registered for the whole process, so both schemes are given back here; a
    // scheme added in the constructor needs its counterpart in this place.
    ~UrlRecorder() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }
    // In the order in which they were opened; the help and log test relies on that when it reads
    // entries 0 and 1.
    QList<QUrl> urls;
public Q_SLOTS:
    void open(QUrl const &url) { urls.append(url); }
};

// Answers the next input dialog with this text (or cancels it when `text` is null).
void answerText(WindowFixture &f, QString const &text)
{
    // The answer is queued first and runs when the dialog comes up, so call this before the action
    // that opens the dialog, which would otherwise block. The text is captured by value because
    // the lambda outlives this function. A failed assertion leaves just the lambda; its message
    // names the box that came instead of the input dialog.
    f.guard().answerWith([text](QWidget *w) {
        auto *d = qobject_cast<QInputDialog *>(w);
        ASSERT_NE(d, nullptr) << w->metaObject()->className() << " " << w->windowTitle().toStdString() << " "
                              << (qobject_cast<QMessageBox *>(w) ? qobject_cast<QMessageBox *>(w)->text().toStdString()
                                                                 : "");
        // Null and empty differ here: `QString{}` cancels the dialog, while "" accepts it with an
        // empty line. The case tables of the tests use both.
        if (text.isNull()) {
            d->reject();
            return;
        }
        d->setTextValue(text);
        d->accept();
    });
}

// The captions of a menu's actions, separators as "-".
QStringList captions(QMenu const *menu)
{
    QStringList out;
    for (QAction const *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// The comparison is exact, so the mnemonic ampersand ("Cu&t") and a trailing space ("Deselect ")
// belong to the text. The first match wins, and without a match the result is null; a caller that
// dereferences it at once is taking the entry for granted.
QAction *find(QMenu const *menu, QString const &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// The menu a right-click request popped up on `parent` (the newest visible one).
QMenu *poppedMenu(QWidget *parent)
{
    // Later children overwrite earlier ones, and children are kept in creation order, so the
    // newest visible menu wins. If none shows before the wait runs out, the result is null, which
    // callers assert against.
    QMenu *found = nullptr;
    qvtest::waitFor([&] {
        // Direct children are enough, and they keep submenus out: those hang below the popped-up
        // menu and not below the widget.
        for (QMenu *m : parent->findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
            if (m->isVisible())
                found = m;
        return found != nullptr;
    });
    return found;
}

// Types a file name into a file dialog as the operator would.
void typeFileName(QFileDialog *dialog, QString const &path)
{
    // "fileNameEdit" is the object name of the line edit in Qt's own file dialog; a native dialog
    // would have no such child. The assertion returns from this helper alone, so the caller's next
    // statements still run.
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(path);
}

// Hides the menu and waits until it has been destroyed, so that the next poppedMenu() on the same
// parent cannot find it. Pointers to the menu, its actions and its submenus are dead afterwards.
void closeMenu(QMenu *menu)
{
    QPointer<QMenu> guarded{menu};
    menu->hide();
    qvtest::waitFor([&] {
        // Deferred deletions are normally held back until control returns to the outer event loop,
        // which does not happen inside a test body, so they are delivered by hand. The guarded
        // pointer turns null once the menu is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return guarded.isNull();
    });
}

// Starts the window with the given settings, shows it and waits until it is laid out. The steps
// depend on their order: settings and the pass-over rule come before start(), the sound signals
// are cut right after it, and the window is shown last. `w` is just a pointer to what the fixture
// started and must not be used after `f` is gone.
struct ShownWindow
{
    WindowFixture f;
    UI_Constructor *w = nullptr;
    explicit ShownWindow(QList<std::pair<QString, QVariant>> const &keys = {})
    {
        for (auto const &[k, v] : keys)
            f.setKey(k, v);
        // This has to stand before start(), because a sound error can already raise its box while
        // the window is starting up.
        f.guard().passOver([](qvtest::ModalRecord const &r) { return r.text.startsWith("Error in Sound"); });
        w = &f.start();
        // These tests answer their own dialogs: a sound device missing on the test machine must not
        // put its box in between (queued reports already on their way are dropped too).
        QObject::disconnect(w->m_soundOutput, &SoundOutput::error, w, nullptr);
        QObject::disconnect(w->m_soundInput, &SoundInput::error, w, nullptr);
        // Disconnecting does not take back calls that are already queued, so they are removed
        // here. It drops every queued slot call to the window, whatever its source, and therefore
        // belongs before the test triggers anything of its own.
        QCoreApplication::removePostedEvents(w, QEvent::MetaCall);
        w->resize(1200, 800);
        w->show();
        // The pane tests calculate with splitter sizes, which mean nothing before the first
        // layout; a positive height shows that it has taken place.
        qvtest::waitFor([&] { return w->isVisible() && w->ui->mainSplitter->height() > 0; });
    }
};

// ---- Main menus ---------------------------------------------------------------------------------

TEST(MainMenus, HelpLogAndViewActionsDoWhatTheyName)
{
    ShownWindow s;
    auto &w = *s.w;
    UrlRecorder urls;
    w.ui->actionUser_Guide->trigger();
    w.ui->actionOpen_log_directory->trigger();
    // Both actions open their URL within trigger(), so no wait is needed. The assertion also
    // protects the indexing below.
    ASSERT_EQ(urls.urls.size(), 2);
    EXPECT_EQ(urls.urls[0].scheme(), "https");
    // The ".invalid" top-level domain is reserved and does not resolve, so this address could not
    // reach a real site even without the recorder.
    EXPECT_TRUE(urls.urls[0].host().endsWith(".invalid")) << urls.urls[0].toString().toStdString();
    EXPECT_EQ(urls.urls[1], QUrl::fromLocalFile(w.m_config->writeable_data_dir().absolutePath()));

    // The answer has to be queued before the trigger, since a modal box keeps trigger() from
    // returning until it is closed.
    s.f.guard().answer("OK");
    w.ui->actionCopyright_Notice->trigger();
    ASSERT_EQ(s.f.guard().count(), 1);
    EXPECT_EQ(s.f.guard().last().buttons, QStringList{"OK"});
    EXPECT_TRUE(s.f.guard().last().text.contains("licence"));
    EXPECT_TRUE(s.f.guard().last().informativeText.isEmpty());

    s.f.guard().answer("OK");
    // The trigger is posted to the event loop, so the dialog opens while waitForCount() is
    // running. The guard's count is cumulative: the notice was box 1, so this one makes 2.
    QTimer::singleShot(0, &w, [&] { w.ui->actionAbout->trigger(); });
    ASSERT_TRUE(s.f.guard().waitForCount(2));
    EXPECT_EQ(s.f.guard().last().className, "CAboutDlg");

    w.ui->actionShow_Statusbar->trigger(); // checked at start: hides it
    EXPECT_FALSE(w.statusBar()->isVisible());
    w.ui->actionShow_Statusbar->trigger();
    EXPECT_TRUE(w.statusBar()->isVisible());
    // trigger() flips a checkable action before its slot runs. Starting from unchecked makes the
    // next trigger a switch to full screen and the one after it a switch back.
    w.ui->actionShow_Fullscreen->setChecked(false);
    w.ui->actionShow_Fullscreen->trigger();
    EXPECT_TRUE(w.windowState() & Qt::WindowFullScreen);
    // The menu is not really opened; emitting the signal runs the same update of the check marks
    // that opening it would.
    emit w.ui->menuWindow->aboutToShow();
    EXPECT_TRUE(w.ui->actionShow_Fullscreen->isChecked());
    w.ui->actionShow_Fullscreen->trigger();
    EXPECT_FALSE(w.windowState() & Qt::WindowFullScreen);

    // Keyboard focus is given to a widget only in an active window, so the focus cases below would
    // time out without this.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    struct Focus
    {
        QAction *action;
        QWidget *target;
    };
    // Each action is paired with the widget that must hold the focus afterwards. The four targets
    // differ, so every step has to move the focus and cannot pass on the result of the one before.
    for (auto const &c : {Focus{w.ui->actionFocus_Message_Receive_Area, w.ui->textEditRX},
                          Focus{w.ui->actionFocus_Message_Reply_Area, w.ui->extFreeTextMsgEdit},
                          Focus{w.ui->actionFocus_Band_Activity_Table, w.ui->tableWidgetRXAll},
                          Focus{w.ui->actionFocus_Call_Activity_Table, w.ui->tableWidgetCalls}}) {
        c.action->trigger();
        EXPECT_TRUE(qvtest::waitFor([&] { return QApplication::focusWidget() == c.target; }))
            << c.action->objectName().toStdString();
    }
}

TEST(MainMenus, OffsetDialogTakesOnlyA32BitIntegerAndNotWhileSending)
{
    struct Case
    {
        QString answer;
        int expected;
    };
    ShownWindow s;
    auto &w = *s.w;
    // The surrounding blanks of " 1200 " are dropped. 2147483648 is 2^31, one more than a signed
    // 32-bit integer can hold. The null string cancels the dialog. The refused answers all leave
    // the 0 set at the start of each round.
    for (auto const &c : {Case{" 1200 ", 1200}, Case{"-40", 0}, Case{"12a", 0}, Case{"", 0}, Case{"2147483648", 0},
                          Case{QString{}, 0}}) {
        // Puts the offset back, so that the 1200 accepted in the first round cannot show through
        // in the later ones.
        w.setFreq(0);
        answerText(s.f, c.answer);
        w.on_actionSetOffset_triggered();
        EXPECT_EQ(w.m_freq, c.expected) << c.answer.toStdString();
        EXPECT_EQ(s.f.guard().last().title, "Set Frequency Offset");
    }
    // The dialog opens prefilled with the offset; while a message is queued the answer is ignored.
    w.setFreq(1500);
    // A frame count above zero is what stands for a queued message here; no audio is sent. The
    // dialog still opens and accepts "900", yet the offset has to stay at 1500.
    w.m_txFrameCount = 2;
    QString prefilled;
    s.f.guard().answerWith([&](QWidget *d) {
        auto *input = qobject_cast<QInputDialog *>(d);
        prefilled = input->textValue();
        input->setTextValue("900");
        input->accept();
    });
    w.on_actionSetOffset_triggered();
    EXPECT_EQ(prefilled, "1500");
    EXPECT_EQ(w.m_freq, 1500);
    w.m_txFrameCount = 0;
}

TEST(MainMenus, PanesRememberTheirSizes)
{
    ShownWindow s;
    auto &w = *s.w;
    auto *text = w.ui->textHorizontalSplitter;
    text->setSizes({300, 600, 300});
    // The sizes are read back because the splitter fits the requested 300/600/300 to the width it
    // really has. The remembered width is compared with this value further down, not with 300.
    auto const before = text->sizes();
    w.ui->actionShow_Band_Activity->trigger(); // hide (checked at start)
    EXPECT_EQ(text->sizes().value(0), 0);
    EXPECT_FALSE(w.m_bandActivityVisible);
    // The slot is called directly, so the action's own check mark is left as it was. It agrees
    // with the pane again only after the menu's aboutToShow, which is what the checks after that
    // signal rely on.
    w.on_actionShow_Call_Activity_triggered(false);
    EXPECT_EQ(text->sizes().value(2), 0);
    w.on_actionShow_Band_Activity_triggered(true);
    auto const after = text->sizes();
    EXPECT_GT(after.value(0), 0);
    EXPECT_EQ(after.value(2), 0) << "a hidden call pane stays hidden";
    EXPECT_TRUE(w.m_bandActivityVisible);
    // The width stored is the one from before hiding, not the 0 the splitter reports for a hidden
    // pane.
    EXPECT_EQ(w.m_bandPaneWidth, before.value(0));
    emit w.ui->menuWindow->aboutToShow();
    EXPECT_TRUE(w.ui->actionShow_Band_Activity->isChecked());
    EXPECT_FALSE(w.ui->actionShow_Call_Activity->isChecked());
    EXPECT_FALSE(w.ui->actionSort_Call_Activity->isEnabled());
    EXPECT_TRUE(w.ui->actionSort_Band_Activity->isEnabled());
    ASSERT_NE(w.ui->actionSort_Band_Activity->menu(), nullptr);
    EXPECT_EQ(w.ui->actionShow_Call_Activity_Columns->menu()->actions().size(), 15);

    // The waterfall: hiding an empty pane stores 0; the next show uses a quarter of the height.
    auto *main = w.ui->mainSplitter;
    auto sizes = main->sizes();
    // The last pane's height goes to its neighbour, so {a, b, c} becomes {a, b + c, 0}. The total
    // is unchanged, and the splitter has no reason to hand height back to the emptied pane.
    sizes[1] += sizes.last();
    sizes.last() = 0;
    main->setSizes(sizes);
    // Clears any height remembered earlier, so that the quarter-height fallback is what the next
    // show has to use.
    w.m_waterfallPaneHeight = 0;
    w.on_actionShow_Waterfall_triggered(false);
    EXPECT_EQ(w.m_waterfallPaneHeight, 0);
    EXPECT_FALSE(w.ui->bandHorizontalWidget->isVisibleTo(&w));
    w.on_actionShow_Waterfall_triggered(true);
    // Integer division on both sides: a splitter 642 pixels high gives 160. The visibility checks
    // use isVisibleTo(), which asks about the widget's state relative to the window.
    EXPECT_EQ(w.m_waterfallPaneHeight, main->height() / 4);
    EXPECT_GT(main->sizes().last(), 0);
    EXPECT_TRUE(w.ui->bandHorizontalWidget->isVisibleTo(&w));

    // Reset with the waterfall hidden: the sizes change, the waterfall content stays hidden.
    w.on_actionShow_Waterfall_triggered(false);
    w.ui->actionReset_Window_Sizes->trigger();
    EXPECT_FALSE(w.ui->bandHorizontalWidget->isVisibleTo(&w));
    auto const reset = text->sizes();
    // The middle pane gets twice the width of the left one, for example 600 beside 300. The 8
    // pixels leave room for rounding and for the splitter handles.
    EXPECT_NEAR(reset.value(1), 2 * reset.value(0), 8);
    s.f.screenshot("menus_panes_reset");
}

TEST(MainMenus, HeartbeatControlsFollowTheSubmodeAndTheMenuSubmodeReachesTheLoops)
{
    ShownWindow s;
    auto &w = *s.w;
    // Both options are on before the submode changes. That way the test can tell an entry that is
    // merely disabled in Turbo from one that has lost its check mark: the heartbeat option must
    // stay checked while it is greyed out.
    w.ui->actionModeAutoreply->setChecked(true);
    w.ui->actionModeZELHB->setChecked(true);
    w.ui->actionModeZELNormal->trigger();
    EXPECT_TRUE(w.ui->hbMacroButton->isVisibleTo(&w));
    EXPECT_TRUE(w.ui->actionHeartbeat->isEnabled());
    EXPECT_TRUE(w.ui->actionHeartbeatAcknowledgements->isEnabled());

    // The spy is created after the switch to Normal, so the count of 1 belongs to the Turbo choice
    // alone.
    QSignalSpy submodes{&w, &UI_Constructor::submodeChanged};
    w.ui->actionModeZELTurbo->trigger();
    EXPECT_EQ(w.m_nSubMode, Varicode::Turbo);
    ASSERT_EQ(submodes.count(), 1) << "the repeat loops hear of a submode chosen in the menu";
    EXPECT_FALSE(w.ui->hbMacroButton->isVisibleTo(&w));
    EXPECT_FALSE(w.ui->hbMacroButton->isChecked());
    EXPECT_FALSE(w.ui->actionHeartbeat->isEnabled());
    EXPECT_FALSE(w.ui->actionModeZELHB->isEnabled());
    EXPECT_TRUE(w.ui->actionModeZELHB->isChecked());
    w.ui->actionModeZELNormal->trigger();
    EXPECT_TRUE(w.ui->hbMacroButton->isVisibleTo(&w));
    EXPECT_TRUE(w.ui->actionModeZELHB->isEnabled());

    w.ui->actionModeAutoreply->setChecked(false);
    EXPECT_FALSE(w.ui->actionHeartbeatAcknowledgements->isEnabled());
    EXPECT_EQ(w.m_autoReplyLabel.text(), "Auto Reply: Off");

    // The submode actions are disabled while frames are queued, even between two frames.
    w.m_txFrameQueue.append({QStringLiteral("frame"), 0});
    // One queued frame is enough to disable the entry, although the test has not marked the window
    // as transmitting. Emptying the queue enables it again, but not before the menu's next
    // aboutToShow.
    emit w.ui->menuModeZEL->aboutToShow();
    EXPECT_FALSE(w.ui->actionModeZELFast->isEnabled());
    w.m_txFrameQueue.clear();
    emit w.ui->menuModeZEL->aboutToShow();
    EXPECT_TRUE(w.ui->actionModeZELFast->isEnabled());
}

TEST(MainMenus, AutoreplyCaptionFollowsTheConfirmationSetting)
{
    ShownWindow s;
    auto &w = *s.w;
    // Kept for the end of the test, where switching the confirmation off must bring back exactly
    // this caption, mnemonic included.
    QString const plain = w.ui->actionModeAutoreply->text();
    EXPECT_EQ(plain, "Enable Autoreply (&AUTO)");
    w.m_config->set_autoreply_confirmation(true);
    for (int i = 0; i < 2; ++i) { // a second opening changes nothing more
        emit w.ui->menuModeZEL->aboutToShow();
        EXPECT_EQ(w.ui->actionModeAutoreply->text(), "Enable Autoreply with Confirmation (&AUTO+CONF)");
    }
    w.m_config->set_autoreply_confirmation(false);
    emit w.ui->menuModeZEL->aboutToShow();
    EXPECT_EQ(w.ui->actionModeAutoreply->text(), plain);
}

TEST(MainMenus, ControlMenuButtonsAndHalt)
{
    ShownWindow s;
    auto &w = *s.w;
    // A receiver click while a frame is on the air is refused.
    w.on_monitorButton_clicked(false);
    w.m_transmitting = true;
    w.on_monitorButton_clicked(true);
    EXPECT_FALSE(w.ui->monitorButton->isChecked());
    EXPECT_FALSE(w.m_monitoring);
    w.m_transmitting = false;
    // The same click is repeated with the transmitting flag cleared. It must now turn reception on
    // and ask for the audio stream to resume exactly once.
    QSignalSpy resumed{&w, &UI_Constructor::resumeAudioInputStream};
    w.on_monitorButton_clicked(true);
    EXPECT_TRUE(w.m_monitoring);
    EXPECT_EQ(resumed.count(), 1);

    // The Control menu rebuilds its submenus and follows the buttons.
    emit w.ui->menuControl->aboutToShow();
    // A guarded pointer, because the second aboutToShow replaces this menu and the old one is
    // deleted later. Its turning null is the proof that rebuilding does not pile up menus.
    QPointer<QMenu> first = w.ui->actionHeartbeat->menu();
    ASSERT_FALSE(first.isNull());
    emit w.ui->menuControl->aboutToShow();
    EXPECT_NE(w.ui->actionHeartbeat->menu(), first.data());
    EXPECT_TRUE(qvtest::waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return first.isNull();
    }));
    EXPECT_EQ(w.ui->actionEnable_Monitor_RX->isChecked(), w.ui->monitorButton->isChecked());

    // Unchecking TX from the menu runs the full halt, repeat loops included.
    w.ui->monitorTxButton->setChecked(true);
    // A non-zero interval makes the checked CQ button a repeating one, which gives the halt a loop
    // to stop.
    w.m_cqInterval = 10;
    w.ui->cqMacroButton->setChecked(true);
    w.m_txFrameCount = 3;
    // setChecked() emits a signal only when the state changes. The action is therefore checked
    // first, so that unchecking it on the next line really reaches the window.
    w.ui->actionEnable_Transmitter_TX->setChecked(true);
    w.ui->actionEnable_Transmitter_TX->setChecked(false);
    EXPECT_FALSE(w.ui->monitorTxButton->isChecked());
    EXPECT_EQ(w.m_txFrameCount, 0);
    // The button may come up a little after the halt has returned, hence the wait; the frame count
    // above is checked at once.
    EXPECT_TRUE(qvtest::waitFor([&] { return !w.ui->cqMacroButton->isChecked(); }));
}

// ---- Text-area menus ----------------------------------------------------------------------------

TEST(TextMenus, ComposeMenuEntriesFollowTheState)
{
    // With spell checking off the menu has no suggestions at its top, so its first entry is the
    // same in every case below.
    ShownWindow s{{{"Configuration/Spellcheck", false}}};
    auto &w = *s.w;
    auto *edit = w.ui->extFreeTextMsgEdit;
    // One state of the window and the entries it must enable: the previous message, the compose
    // text, whether a station has been heard, and then the expected state of "Restore Previous
    // Message" and "Relay via...". Restoring is possible only in the one case with a previous
    // message.
    struct Case
    {
        QString previous;
        QString compose;
        bool heard;
        bool restore;
        bool relay;
    };
    // "Relay via..." is offered always: the relay prefix can be picked before the text is typed.
    for (auto const &c : {Case{"", "", false, false, true}, Case{"CQ CQ", "HELLO", false, true, true},
                          Case{"", "", true, false, true}, Case{"", "HELLO", true, false, true}}) {
        w.m_previousMessage = c.previous;
        edit->setPlainText(c.compose);
        w.m_callActivity.clear();
        if (c.heard)
            w.m_callActivity.insert("K2DEF", heardCall("K2DEF"));
        w.showComposeMenu({10, 10});
        QMenu *menu = poppedMenu(edit);
        ASSERT_NE(menu, nullptr);
        auto const items = captions(menu);
        EXPECT_EQ(items.first(), "Restore Previous Message") << "spell checking off: no suggestion section";
        EXPECT_EQ(find(menu, "Restore Previous Message")->isEnabled(), c.restore);
        QAction *directed = find(menu, "Directed to ...");
        ASSERT_NE(directed, nullptr);
        // Disabled in all four cases, even in those with a heard station.
        EXPECT_FALSE(directed->isEnabled());
        EXPECT_EQ(find(menu, "Relay via...")->isEnabled(), c.relay);
        EXPECT_EQ(items.mid(items.size() - 2), (QStringList{"Clear", "Clear All Lists"}));
        EXPECT_TRUE(items.contains("&Copy"));
        closeMenu(menu);
    }
    // Clear drops the previous message too.
    w.m_previousMessage = "CQ CQ";
    w.clearComposeAction->trigger();
    EXPECT_TRUE(w.m_previousMessage.isEmpty());
    EXPECT_TRUE(edit->toPlainText().isEmpty());
}

// The relay prefix picked from the compose menu before anything is typed starts the message.
TEST(TextMenus, RelayPickedIntoAnEmptyComposeBox)
{
    ShownWindow s{{{"Configuration/Spellcheck", false}}};
    auto &w = *s.w;
    auto *edit = w.ui->extFreeTextMsgEdit;
    edit->clear();
    w.m_callActivity.insert("K2DEF", heardCall("K2DEF"));
    w.showComposeMenu({10, 10});
    QMenu *menu = poppedMenu(edit);
    ASSERT_NE(menu, nullptr);
    QAction *relay = find(menu, "Relay via...");
    ASSERT_NE(relay, nullptr);
    ASSERT_TRUE(relay->isEnabled());
    ASSERT_NE(relay->menu(), nullptr);
    QAction *station = find(relay->menu(), "K2DEF");
    ASSERT_NE(station, nullptr);
    // Triggered while the menu is still open, because closeMenu() destroys the menu together with
    // the submenu that holds this action.
    station->trigger();
    closeMenu(menu);
    EXPECT_EQ(edit->toPlainText().toStdString(), "K2DEF>");
}

// "Saved" in the transmit row shows the saved messages in a menu under the button, filled afresh
// at every press.
TEST(ButtonMenus, SavedButtonShowsTheSavedMessagesUnderIt)
{
    ShownWindow s;
    auto &w = *s.w;
    // The first message carries a placeholder. The menu has to show it filled in, so <MYCALL>
    // appears as K1ABC in the expected list.
    w.m_config->macros()->setStringList({"CQ CQ DE <MYCALL>", "TNX 73"});
    QPushButton *button = w.ui->macrosMacroButton;
    ASSERT_TRUE(button->isEnabled());
    // One list of captions for each press. Equal lists at the end show that the second press
    // refilled the menu and did not append to it.
    QList<QStringList> seen;
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.windowHandle())) << "press " << press;
        // The menu runs its own loop: look at it from inside and close it.
        QTimer::singleShot(0, [&] {
            qvtest::waitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; });
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu) {
                ADD_FAILURE() << "no menu shows";
                // An empty list is recorded even on failure, so that the wait for `seen` to grow
                // ends at once and the comparison at the end reports the missing menu.
                seen << QStringList{};
                return;
            }
            EXPECT_EQ(menu, button->menu());
            // The button's rectangle in screen coordinates, since a popup's geometry is global
            // too. The checks ask that the menu starts no higher than the button's lowest pixel
            // row and overlaps it horizontally.
            QRect const under{button->mapToGlobal(QPoint{0, 0}), button->size()};
            EXPECT_GE(menu->geometry().top(), under.bottom()) << "the menu shows under the button";
            EXPECT_TRUE(menu->geometry().left() <= under.right() && menu->geometry().right() >= under.left());
            seen << captions(menu);
            menu->close();
        });
        QTest::mousePress(button, Qt::LeftButton);
        QTest::mouseRelease(button, Qt::LeftButton);
        ASSERT_TRUE(qvtest::waitFor([&] { return seen.size() == press + 1; }));
    }
    QStringList const expected{"CQ CQ DE K1ABC", "TNX 73", "-", "&Edit Saved Messages", "&Save Current Message"};
    EXPECT_EQ(seen, (QList<QStringList>{expected, expected}));
}

TEST(TextMenus, ReceiveMenuClearAllAndSaveAs)
{
    // The clock is fixed at one minute before midnight UTC. East of UTC the local date is already
    // 6 March, so the proposed name with 20240305 shows that the date is taken in UTC.
    qint64 const march5 = QDateTime{QDate{2024, 3, 5}, QTime{23, 59, 0}, Qt::UTC}.toMSecsSinceEpoch();
    DriftingDateTime::setSystemClockForTesting([march5] { return march5; });
    ShownWindow s;
    auto &w = *s.w;
    w.showReceiveTextMenu({5, 5});
    QMenu *menu = poppedMenu(w.ui->textEditRX);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(captions(menu),
              (QStringList{"Cu&t", "&Copy", "&Paste", "-", "Clear", "Clear All Lists", "-", "Save As..."}));
    EXPECT_FALSE(find(menu, "Cu&t")->isEnabled()) << "the receive text is read-only";
    closeMenu(menu);

    // Clear All Lists asks; only Yes clears.
    w.m_bandActivity[1500].append(UI_Constructor::ActivityDetail{});
    s.f.guard().answer("No");
    w.clearAllAction->trigger();
    EXPECT_EQ(s.f.guard().last().title, "Clear All Activity");
    EXPECT_FALSE(w.m_bandActivity.isEmpty());
    s.f.guard().answer("Yes");
    w.clearAllAction->trigger();
    EXPECT_TRUE(w.m_bandActivity.isEmpty());

    // Save As proposes the dated name in the documents folder and writes the text as it stands.
    w.ui->textEditRX->setPlainText("first line\nsecond line");
    QString const target = QDir{s.f.root()}.filePath("saved.txt");
    QString proposed;
    s.f.guard().answerWith([&](QWidget *d) {
        auto *dialog = qobject_cast<QFileDialog *>(d);
        ASSERT_NE(dialog, nullptr);
        // Read before the new name is typed, since the selected file follows the line edit.
        proposed = dialog->selectedFiles().value(0);
        typeFileName(dialog, target);
        // done() is protected in QFileDialog but public in QDialog, hence the cast; being virtual,
        // it still runs the file dialog's version. It also bypasses accept(), so Qt's question
        // about overwriting an existing file does not come up and the box counts below hold.
        static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
    });
    w.saveRxAction->trigger();
    EXPECT_TRUE(proposed.endsWith("/quorvex-20240305.txt")) << proposed.toStdString();
    QFile saved{target};
    ASSERT_TRUE(saved.open(QFile::ReadOnly | QFile::Text));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), "first line\nsecond line");

    // A file that cannot be written is reported, not passed over in silence.
    int const boxes = s.f.guard().count();
    s.f.guard().answerWith([&](QWidget *d) {
        auto *dialog = qobject_cast<QFileDialog *>(d);
        typeFileName(dialog, QDir{s.f.root()}.filePath("no/such/folder/x.txt"));
        static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
    });
    s.f.guard().answer("OK");
    w.saveRxAction->trigger();
    ASSERT_TRUE(s.f.guard().waitForCount(boxes + 2));
    EXPECT_TRUE(s.f.guard().last().text.contains("could not be saved"));
    EXPECT_TRUE(s.f.guard().last().informativeText.contains("x.txt"));

    // No room for the whole text: reported, and the file saved before stays as it was.
    w.ui->textEditRX->setPlainText(QStringLiteral("a much longer text than there is room for\n").repeated(100));
    s.f.guard().answerWith([&](QWidget *d) {
        auto *dialog = qobject_cast<QFileDialog *>(d);
        typeFileName(dialog, target);
        static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
    });
    s.f.guard().answer("OK");
    {
        // The text is 42 characters times 100, or 4200 in all, against a limit of 100. The limit
        // lives until the end of this block, so the wait has to stay inside it: the write and its
        // report must both happen while it applies.
        qvtest::FileSizeLimit const full{100};
        w.saveRxAction->trigger();
        ASSERT_TRUE(s.f.guard().waitForCount(boxes + 4));
    }
    EXPECT_TRUE(s.f.guard().last().text.contains("could not be saved"));
    // EFBIG is the system's "file too large" error. Looking for its text ties the report to the
    // size limit and not to some other failure.
    EXPECT_TRUE(s.f.guard().last().informativeText.contains(qt_error_string(EFBIG)))
        << s.f.guard().last().informativeText.toStdString();
    QFile kept{target};
    ASSERT_TRUE(kept.open(QFile::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(kept.readAll()), "first line\nsecond line");
}

TEST(TextMenus, DoubleClickTakesASignedReportWithItsSign)
{
    ShownWindow s;
    auto &w = *s.w;
    auto *rx = w.ui->textEditRX;
    struct Case
    {
        QString text;
        int wordStart;
        int wordLength;
        QString selected;
    };
    // Positions count from 0. In "K1ABC -12 OK" the selection starts at 7 and covers "12"; the
    // minus at 6 has to be taken in. In "SAY HELLO" a blank precedes the word, so nothing is
    // added. In "+05" the sign is the very first character of the text.
    for (auto const &c :
         {Case{"K1ABC -12 OK", 7, 2, "-12"}, Case{"SAY HELLO", 4, 5, "HELLO"}, Case{"+05", 1, 2, "+05"}}) {
        rx->setPlainText(c.text);
        QTextCursor cur{rx->document()};
        // The first call sets anchor and cursor together; the second moves the cursor alone and so
        // selects the word. This is the selection a double click leaves before the handler looks
        // at it.
        cur.setPosition(c.wordStart);
        cur.setPosition(c.wordStart + c.wordLength, QTextCursor::KeepAnchor);
        rx->setTextCursor(cur);
        w.on_textEditRX_mouseDoubleClickEvent();
        EXPECT_EQ(rx->textCursor().selectedText(), c.selected) << c.text.toStdString();
    }
}

// ---- Activity table menus -----------------------------------------------------------------------

TEST(TableMenus, BandMenuJumpEntriesFromTheOffsetsLastRecord)
{
    ShownWindow s;
    auto &w = *s.w;
    auto *table = w.ui->tableWidgetRXAll;
    // A row planted as the view would make it (each menu redraws the table afterwards).
    auto plantRow = [table](int key) {
        table->setRowCount(1);
        table->setColumnCount(std::max(1, table->columnCount()));
        auto *item = new QTableWidgetItem("1500");
        item->setData(Qt::UserRole, key);
        table->setItem(0, 0, item);
        table->clearSelection();
        // This must follow setItem(): an item that is not yet in a table has no selection to join.
        item->setSelected(true);
        return item;
    };
    struct Case
    {
        int key;
        bool records;
        int submode;
        float tdrift;
        QStringList jumps; // the entries before the first separator
    };
    // The drift entry is the negated record in milliseconds: 0.25 s gives -250 ms, and -0.0009 s
    // is less than one millisecond and reads 0. The Normal record gets no speed entry. An offset
    // without records offers just the frequency jump, and key -1 offers no jump at all.
    for (auto const &c : {Case{1500,
                               true,
                               Varicode::Fast,
                               0.25f,
                               {"Jump to 1500Hz", "Jump to Fast speed", "Jump to -250 ms time drift"}},
                          Case{1500, true, Varicode::Normal, -0.0009f, {"Jump to 1500Hz", "Jump to 0 ms time drift"}},
                          Case{1500,
                               true,
                               Varicode::Turbo,
                               0.f,
                               {"Jump to 1500Hz", "Jump to ZEL 40 wpm speed", "Jump to 0 ms time drift"}},
                          Case{1500, false, 0, 0.f, {"Jump to 1500Hz"}}, Case{-1, false, 0, 0.f, {}}}) {
        w.m_bandActivity.clear();
        if (c.records) {
            UI_Constructor::ActivityDetail d;
            d.submode = c.submode;
            d.tdrift = c.tdrift;
            // Two records, the one under test last. If the menu read the first, it would show the
            // default values of the empty record.
            w.m_bandActivity[1500] = {UI_Constructor::ActivityDetail{}, d};
        }
        auto *item = plantRow(c.key);
        w.showBandActivityMenu(table->visualItemRect(item).center());
        QMenu *menu = poppedMenu(table);
        ASSERT_NE(menu, nullptr);
        auto const items = captions(menu);
        int const sep = items.indexOf("-");
        // With the waterfall's filter switched on, the menu has one more entry after the frequency
        // jump, so the expectation follows that setting.
        QStringList jumps = c.jumps;
        if (!jumps.isEmpty() && w.m_wideGraph->filterEnabled())
            jumps.insert(1, "Center filter at 1500Hz");
        EXPECT_EQ(items.mid(0, c.jumps.isEmpty() ? 0 : sep), jumps);
        // Without jump entries the menu begins directly with "Log..."; otherwise that entry comes
        // right after the first separator.
        EXPECT_EQ(c.jumps.isEmpty() ? items.first() : items.at(sep + 1), "Log...");
        EXPECT_EQ(w.removeActivityAction->isEnabled(), c.key != -1);
        EXPECT_FALSE(w.logAction->isEnabled()) << "no callsign selected";
        EXPECT_FALSE(find(menu, "Deselect ")->isEnabled());
        if (c.jumps.size() == 3 && c.submode == Varicode::Fast) {
            find(menu, "Jump to -250 ms time drift")->trigger();
            EXPECT_EQ(DriftingDateTimeSingleton::getSingleton()->drift(), -250);
            find(menu, "Jump to 1500Hz")->trigger();
            EXPECT_EQ(w.m_freq, 1500);
        }
        closeMenu(menu);
    }
    // Remove Activity drops the selected offset.
    w.m_bandActivity[1500] = {UI_Constructor::ActivityDetail{}};
    w.m_bandActivity[900] = {UI_Constructor::ActivityDetail{}};
    plantRow(1500);
    w.removeSelectedActivity();
    EXPECT_EQ(w.m_bandActivity.keys(), QList<int>{900});
}

// The band table's and the compose box's menus come up without redrawing the tables first
// (with 1,000 stations that held up the menu); the tables follow at the tick's next second.
TEST(TableMenus, TablesRedrawnAtTheTickAfterAMenu)
{
    ShownWindow s;
    auto &w = *s.w;
    // Counted in seconds, since it is added to an epoch time in seconds before the conversion to
    // milliseconds. Half a period is an integer division: a period of 15 would put the clock at
    // 12:00:07.
    qint64 const period = ZEL::Submode::period(w.m_nSubMode);
    qint64 const midPeriod =
        (QDateTime{QDate{2024, 5, 1}, QTime{12, 0}, Qt::UTC}.toSecsSinceEpoch() + period / 2) * 1000;
    DriftingDateTime::setSystemClockForTesting([midPeriod] { return midPeriod; });
    UI_Constructor::ActivityDetail heard;
    heard.text = "K2DEF: HELLO ";
    heard.utcTimestamp = QDateTime::fromMSecsSinceEpoch(midPeriod, Qt::UTC);
    heard.shouldDisplay = true;
    w.m_bandActivity[1500] = {heard};
    w.m_callActivity.insert("K2DEF", heardCall("K2DEF", 1500));
    w.ui->extFreeTextMsgEdit->setPlainText("HELLO");
    w.displayActivity(true);
    auto *band = w.ui->tableWidgetRXAll;
    ASSERT_EQ(band->rowCount(), 1);
    band->selectRow(0);
    w.guiUpdate(); // this second's step is done

    // The menus are opened through functions so that the table item is looked up at the moment of
    // the call; the redraw caused by the previous case may have replaced it.
    struct Case
    {
        char const *menu;
        std::function<void()> show;
        QWidget *parent;
    };
    for (auto const &c :
         {Case{"band row", [&] { w.showBandActivityMenu(band->visualItemRect(band->item(0, 0)).center()); }, band},
          Case{"compose box",
               [&] {
                   w.showComposeMenu({10, 10});
               },
               w.ui->extFreeTextMsgEdit}}) {
        // Both counters are taken before the menu opens, so each case measures its own redraws and
        // not those of the case before.
        int const before = w.m_viewRedraws.band;
        int const callsBefore = w.m_viewRedraws.call;
        c.show();
        EXPECT_EQ(w.m_viewRedraws.band, before) << c.menu;
        // The test clock stands still, so guiUpdate() would see the same second again. No clock
        // shows second -1, which makes the next call count as a new second.
        w.m_lastClockSecond = -1; // the next second, in the middle of the period
        w.guiUpdate();
        EXPECT_EQ(w.m_viewRedraws.band, before + 1) << c.menu;
        EXPECT_EQ(w.m_viewRedraws.call, callsBefore + 1) << c.menu;
        // Another new second, with no menu opened since: the request for a redraw must have been
        // used up by the step before.
        w.m_lastClockSecond = -1;
        w.guiUpdate();
        EXPECT_EQ(w.m_viewRedraws.band, before + 1) << c.menu << ": one redraw for one menu";
        // Fetched after the redraws, so this also shows that the menu stayed open while the tables
        // changed underneath it.
        QMenu *menu = poppedMenu(c.parent);
        ASSERT_NE(menu, nullptr) << c.menu;
        EXPECT_EQ(band->rowCount(), 1);
        closeMenu(menu);
    }
}

TEST(TableMenus, AddStationOrGroup)
{
    ShownWindow s;
    auto &w = *s.w;
    // The lower-case answer "k2def" below names this same station. Its grid and offset must
    // survive, which they would not if the entry were replaced by a fresh one.
    UI_Constructor::CallDetail known;
    known.call = "K2DEF";
    known.grid = "FN31";
    known.snr = -7;
    known.offset = 1234;
    w.m_callActivity.insert("K2DEF", known);
    struct Case
    {
        QString answer;
        QString box; // the critical box's text, empty for none
    };
    // Answers are trimmed and put in capitals: " k3ghi " is stored as K3GHI and " @mygroup " as
    // @MYGROUP. A lone "@" and a malformed call each raise one box. Blank and cancelled input pass
    // without any.
    for (auto const &c :
         {Case{" k3ghi ", ""}, Case{"k2def", ""}, Case{" @mygroup ", ""}, Case{"@ALLCALL", ""},
          Case{"@", "@ is not a valid group"}, Case{"NOT/A/CALL/X", "NOT/A/CALL/X is not a valid callsign or group"},
          Case{"  ", ""}, Case{QString{}, ""}}) {
        int const boxes = s.f.guard().count();
        // The guard's answers are queued in the order the boxes appear, so the input dialog's text
        // comes before the "OK" for the error box.
        answerText(s.f, c.answer);
        if (!c.box.isEmpty())
            s.f.guard().answer("OK");
        w.addStationAction->trigger();
        if (!c.box.isEmpty()) {
            // Two new boxes, the input dialog and the error. In the other branch exactly one may
            // have been added, which proves that no error was shown.
            ASSERT_TRUE(s.f.guard().waitForCount(boxes + 2));
            EXPECT_EQ(s.f.guard().last().text, c.box);
        } else {
            EXPECT_EQ(s.f.guard().count(), boxes + 1) << c.answer.toStdString();
        }
    }
    EXPECT_TRUE(w.m_callActivity.contains("K3GHI"));
    EXPECT_EQ(w.m_callActivity.value("K3GHI").call, "K3GHI");
    // Adding a station already heard keeps what is known of it.
    EXPECT_EQ(w.m_callActivity.value("K2DEF").grid, "FN31");
    EXPECT_EQ(w.m_callActivity.value("K2DEF").offset, 1234);
    EXPECT_TRUE(w.m_config->my_groups().contains("@MYGROUP"));
    EXPECT_FALSE(w.m_config->avoid_allcall());
}

TEST(TableMenus, CallMenuWithNoSelectionAndHeaderMenus)
{
    ShownWindow s;
    auto &w = *s.w;
    auto *calls = w.ui->tableWidgetCalls;
    w.showCallActivityMenu({5, 5});
    QMenu *menu = poppedMenu(calls);
    ASSERT_NE(menu, nullptr);
    auto const items = captions(menu);
    EXPECT_EQ(items.first(), "Log...");
    // These entries act on a selected station and are disabled without one. "Deselect " ends in a
    // blank because no callsign follows it.
    for (QString const name : {"Log...", "Remove This Station", "Block This Station", "Deselect "})
        EXPECT_FALSE(find(menu, name)->isEnabled()) << name.toStdString();
    EXPECT_TRUE(find(menu, "Add New Station or Group...")->isEnabled());
    EXPECT_EQ(items.mid(items.size() - 2), (QStringList{"Clear Entire List", "Clear All Lists"}));
    s.f.screenshot("menus_call_table_menu");
    closeMenu(menu);

    for (auto *table : {w.ui->tableWidgetRXAll, calls}) {
        w.showHeaderMenu(table, {5, 5});
        QMenu *header = poppedMenu(table);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(captions(header), (QStringList{"Sort By...", "Show Columns..."}));
        closeMenu(header);
    }
}

// ---- Dial-frequency, heartbeat, CQ and repeat menus ---------------------------------------------

TEST(DialMenus, FrequencyMenuCaptionsAndCustomFrequency)
{
    ShownWindow s;
    auto &w = *s.w;
    // The menus' dial, not the rig's: the fixture's rig, never told while not monitoring, would
    // report its own dial back in between (the rig glue's tests cover that road).
    QObject::disconnect(w.m_config.get(), &Configuration::transceiver_update, &w, nullptr);
    using Item = FrequencyList_v3::Item;
    // The list is deliberately out of order and has one frequency twice. The menu must sort it by
    // frequency, and the last entry lies in no named band, so its caption starts with the bare
    // colon.
    w.m_config->frequencies()->frequency_list(
        {Item{14078000, Modes::ALL, IARURegions::ALL, "Calling"}, Item{7078000, Modes::ALL, IARURegions::ALL, ""},
         Item{14078000, Modes::ALL, IARURegions::ALL, "Other"}, Item{123456000, Modes::ALL, IARURegions::ALL, ""}});
    QMenu menu;
    w.buildFrequencyMenu(&menu);
    auto const items = captions(&menu);
    // Four frequencies plus the custom entry and the separator.
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[0], "Set a Custom Frequency...");
    EXPECT_EQ(items[1], "-");
    EXPECT_EQ(items[2], QString("40m:    ") + Radio::pretty_frequency_MHz_string(Radio::Frequency{7078000}) + " MHz");
    EXPECT_TRUE(items[3].startsWith("20m:    14.078")) << items[3].toStdString();
    EXPECT_TRUE(items[4].startsWith("20m:    14.078"));
    // The two 14.078 MHz entries may come in either order, so their descriptions are compared as a
    // set.
    EXPECT_EQ(QSet<QString>({items[3].section(" - ", 1), items[4].section(" - ", 1)}),
              (QSet<QString>{"Calling", "Other"}));
    EXPECT_TRUE(items[5].startsWith(":          123.456")) << items[5].toStdString();
    menu.actions().at(2)->trigger();
    EXPECT_EQ(w.m_freqNominal, 7078000u);

    struct Case
    {
        QString answer;
        Radio::Frequency dial;
    };
    // " 10.136 " is trimmed and read as MHz, giving 10136000 Hz. The text, the negative number and
    // the cancel that follow must leave that value standing, so the valid case has to come first.
    for (auto const &c :
         {Case{" 10.136 ", 10136000}, Case{"abc", 10136000}, Case{"-7.078", 10136000}, Case{QString{}, 10136000}}) {
        answerText(s.f, c.answer);
        menu.actions().at(0)->trigger();
        // A report of the fixture's rig may land meanwhile; the dial settles where the menu put it.
        EXPECT_TRUE(qvtest::waitFor([&] { return w.m_freqNominal == c.dial; }, 10000)) << c.answer.toStdString();
        EXPECT_EQ(s.f.guard().last().title, "Set a Custom Frequency");
    }
    w.m_config->frequencies()->frequency_list({});
    QMenu empty;
    w.buildFrequencyMenu(&empty);
    EXPECT_EQ(captions(&empty), (QStringList{"Set a Custom Frequency...", "-"}));
}

TEST(DialMenus, RepeatMenusShowAndChangeTheInterval)
{
    ShownWindow s;
    auto &w = *s.w;
    struct Case
    {
        bool heartbeat;
        int interval;
        QString checked;
        bool hasTimerEntry;
    };
    // An interval the menu does not list is shown by the custom entry. Heartbeats offer 60 minutes
    // but not 5, CQ offers 5 but not 60, so each of these is custom in one menu and a fixed choice
    // in the other. An interval of 0 means on demand and brings no timer entry.
    for (auto const &c :
         {Case{true, 0, "On demand / do not repeat", false}, Case{true, 30, "Repeat every 30 minutes", true},
          Case{true, 5, "Repeat every 5 minutes (Custom Interval)", true},
          Case{false, 60, "Repeat every 60 minutes (Custom Interval)", true},
          Case{false, 1, "Repeat every 1 minute", true}}) {
        (c.heartbeat ? w.m_hbInterval : w.m_cqInterval) = c.interval;
        QMenu menu;
        c.heartbeat ? w.buildHeartbeatMenu(&menu) : w.buildCQMenu(&menu);
        // Collected as a list, so the comparison also fails when two entries are checked or none
        // is.
        QStringList checked;
        for (QAction *a : menu.actions())
            if (a->isChecked())
                checked << a->text();
        EXPECT_EQ(checked, QStringList{c.checked});
        auto const items = captions(&menu);
        EXPECT_EQ(items.first().endsWith("Timer"), c.hasTimerEntry);
        EXPECT_EQ(items.last(), c.heartbeat ? "Send Heartbeat Now" : "Send CQ Now");
        EXPECT_EQ(items.contains("Repeat every 60 minutes"), c.heartbeat);
        EXPECT_EQ(items.contains("Repeat every 5 minutes"), !c.heartbeat);
    }

    // Choosing 10 minutes while heartbeats repeat every 30 restarts the button; "On demand" stops it.
    w.m_hbInterval = 30;
    QSignalSpy toggles{w.ui->hbMacroButton, &QPushButton::toggled};
    w.ui->hbMacroButton->setChecked(true);
    // Drops the toggle from switching the button on, leaving just those the menu causes. The
    // restart then shows as two: off first, then on.
    toggles.clear();
    QMenu menu;
    w.buildHeartbeatMenu(&menu);
    find(&menu, "Repeat every 10 minutes")->trigger();
    EXPECT_EQ(w.m_hbInterval, 10);
    ASSERT_EQ(toggles.count(), 2);
    EXPECT_FALSE(toggles.at(0).at(0).toBool());
    EXPECT_TRUE(toggles.at(1).at(0).toBool());
    find(&menu, "On demand / do not repeat")->trigger();
    EXPECT_EQ(w.m_hbInterval, 0);
    EXPECT_FALSE(w.ui->hbMacroButton->isChecked());

    // The custom entry asks for 1 to 1440 minutes; a cancel changes nothing.
    int minimum = 0, maximum = 0;
    s.f.guard().answerWith([&](QWidget *d) {
        auto *input = qobject_cast<QInputDialog *>(d);
        minimum = input->intMinimum();
        maximum = input->intMaximum();
        input->setIntValue(1440);
        input->accept();
    });
    // The caption still has its "N" because the interval was a listed one when the menu was built.
    // The choice then writes the number into the same action, which is why the pointer is kept for
    // the check further down.
    QAction *custom = find(&menu, "Repeat every N minutes (Custom Interval)");
    ASSERT_NE(custom, nullptr) << captions(&menu).join('|').toStdString();
    custom->trigger();
    EXPECT_EQ(minimum, 1);
    EXPECT_EQ(maximum, 1440);
    EXPECT_EQ(w.m_hbInterval, 1440);
    EXPECT_EQ(custom->text(), "Repeat every 1440 minutes (Custom Interval)");
    // The interval had just been set to 0 and the button was up, so choosing a custom interval
    // also starts the repetition.
    EXPECT_TRUE(w.ui->hbMacroButton->isChecked());
    w.ui->hbMacroButton->setChecked(false);
}

// ---- Columns and sort ---------------------------------------------------------------------------

TEST(Columns, DefaultsMinimalLabelsAndMenus)
{
    ShownWindow s;
    auto &w = *s.w;
    QMenu band, call;
    w.buildShowColumnsMenu(&band, "band");
    w.buildShowColumnsMenu(&call, "call");
    EXPECT_EQ(captions(&band), (QStringList{"Show Column Labels", "Minimal Column Labels", "-", "Frequency Offset",
                                            "Last heard timestamp", "SNR", "Time Delta", "Mode Speed"}));
    QStringList checked;
    for (QAction *a : call.actions())
        if (a->isChecked())
            checked << a->text();
    EXPECT_EQ(checked, (QStringList{"Show Column Labels", "Callsign", "Frequency Offset", "Last heard timestamp", "SNR",
                                    "Worked Before", "Logged Name", "Logged Comment"}));
    EXPECT_TRUE(w.showColumn("band", "grid")) << "a column the band menu never offers answers the default";

    // A full column label and its short form. The %1 placeholder has to survive the shortening,
    // and "Frequency" has no short form and stays as it is.
    struct Label
    {
        QString full;
        QString minimal;
    };
    // clang-format off
    Label const labels[] = {{"Offset", "Off"}, {"%1 dB", "%1"}, {"Callsigns (%1)", "Call(%1)"}, {"Frequency", "Frequency"}};
    // clang-format on
    for (auto const &l : labels)
        EXPECT_EQ(w.columnLabel(l.full), l.full);
    // The counter is read first, so that exactly one redraw can be put down to the menu choice.
    int const redraws = w.m_viewRedraws.band;
    find(&band, "Minimal Column Labels")->trigger();
    EXPECT_EQ(w.m_viewRedraws.band, redraws + 1);
    EXPECT_TRUE(w.m_showColumns.value("allminimal_labels").toBool());
    for (auto const &l : labels)
        EXPECT_EQ(w.columnLabel(l.full), l.minimal);
    // Built for the other table: the choice made in the band menu must appear here as well, since
    // it is stored under a key common to both.
    QMenu again;
    w.buildShowColumnsMenu(&again, "call");
    EXPECT_TRUE(find(&again, "Minimal Column Labels")->isChecked());
    find(&again, "Mode Speed")->trigger();
    // The default passed is false, so a true answer can only come from the choice just made.
    EXPECT_TRUE(w.showColumn("call", "submode", false));
}

TEST(Columns, SortChoices)
{
    ShownWindow s;
    auto &w = *s.w;
    struct Case
    {
        QVariant stored;
        QString key;
        bool reverse;
    };
    // A leading minus means reversed order, and exactly one is taken off: "-snr" gives "snr"
    // reversed, while "--snr" gives "-snr" reversed. Without a stored value the default passed in,
    // "offset", applies.
    for (auto const &c : {Case{"-snr", "snr", true}, Case{"--snr", "-snr", true}, Case{QVariant{}, "offset", false},
                          Case{"ackTimestamp", "ackTimestamp", false}}) {
        // An invalid variant stands for nothing stored. The key is removed, because an earlier
        // round has left its own value there.
        if (c.stored.isValid())
            w.m_sortBy.insert("bandActivity", c.stored);
        else
            w.m_sortBy.remove("bandActivity");
        auto const r = w.getSortByReverse("bandActivity", "offset");
        EXPECT_EQ(r.by, c.key);
        EXPECT_EQ(r.reverse, c.reverse);
    }
    w.m_sortBy.insert("bandActivity", "-offset");
    QMenu menu;
    w.buildBandActivitySortByMenu(&menu);
    EXPECT_EQ(menu.actions().size(), 7);
    for (QAction *a : menu.actions())
        EXPECT_FALSE(a->isChecked()) << "no entry carries the stored value";
    int const redraws = w.m_viewRedraws.call;
    find(&menu, "SNR (strongest first)")->trigger();
    EXPECT_EQ(w.getSortBy("bandActivity", "offset"), "-snr");
    // Choosing a sort order for the band table redraws the call table as well.
    EXPECT_EQ(w.m_viewRedraws.call, redraws + 1);
    QMenu calls;
    w.buildCallActivitySortByMenu(&calls);
    EXPECT_EQ(calls.actions().size(), 12);
    // Nothing has been stored for the call table, so its first entry is the default.
    EXPECT_TRUE(calls.actions().first()->isChecked());
}

} // namespace

#include "menus_test.moc"
