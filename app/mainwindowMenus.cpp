// The context menus of the receive text, the compose box and the activity tables and their
// headers, and the text-area helper menus (edit, suggestions, saved messages, relay), built afresh
// on every request and freed when they close.
#include "Configuration.h"
#include "DriftingDateTime.h"
#include "LEXPAK_checker.h"
#include "LogQSO.h"
#include "MessageLength.h"
#include "MessagePanel.h"
#include "TransmitTextEdit.h"
#include "UI_Constructor.h"
#include "Varicode.h"
#include "WideGraph.h"
#include "ZELMessageBox.h"
#include "ZELSubmode.h"
#include "qt_helpers.h"
#include "ui_mainwindow.h"

#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStringListModel>
#include <QTextDocumentFragment>
#include <QTextStream>

namespace {
// Shows a menu made for one request; it goes once it has closed (its actions have run by then).
void popupOnce(QMenu *menu, QPoint const &global)
{
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    // popup returns at once while the menu stays open, so the menu must be on the heap and the
    // caller may go on with other work.
    menu->popup(global);
}

// "Jump to Normal speed", "Jump to ZEL 40 wpm speed".
QString speedEntryText(QString const &name)
{
    // These two names keep their capitals and get the unit; the rule below would turn the letters
    // after the first into lower case.
    if (name == QStringLiteral("ZEL 40") || name == QStringLiteral("ZEL 60"))
        return UI_Constructor::tr("Jump to %1 wpm speed").arg(name);
    // Keeps the first letter and lowers the rest, so NORMAL becomes Normal.
    return UI_Constructor::tr("Jump to %1%2 speed").arg(name.left(1), name.mid(1).toLower());
}
} // namespace

// Makes the actions that outlive a single menu and wires the requests for the menus. The menus add
// these actions without owning them, so freeing a closed menu leaves them in place; their enabled
// state and text are set again before each showing. It must run before a menu can be asked for,
// since the handlers use the actions without testing them.
void UI_Constructor::connectContextMenus()
{
    clearAllAction = new QAction(tr("Clear All Lists"), nullptr);
    clearAllAction->setParent(this); // freed with the window; the table says it has no widget parent
    connect(clearAllAction, &QAction::triggered, this, &UI_Constructor::confirmClearAll);

    clearRxAction = new QAction(tr("Clear"), ui->textEditRX);
    connect(clearRxAction, &QAction::triggered, this, [this] { clearRXActivity(); });
    saveRxAction = new QAction(tr("Save As..."), ui->textEditRX);
    connect(saveRxAction, &QAction::triggered, this, &UI_Constructor::saveReceiveText);

    clearComposeAction = new QAction(tr("Clear"), ui->extFreeTextMsgEdit);
    connect(clearComposeAction, &QAction::triggered, this, [this] {
        resetMessage();
        // Cleared after the reset, so nothing is left to restore and the compose menu shows
        // Restore Previous Message disabled.
        m_previousMessage.clear();
    });
    restoreMessageAction = new QAction(tr("Restore Previous Message"), ui->extFreeTextMsgEdit);
    connect(restoreMessageAction, &QAction::triggered, this, &UI_Constructor::restoreMessage);

    clearBandAction = new QAction(tr("Clear"), ui->tableWidgetRXAll);
    connect(clearBandAction, &QAction::triggered, this, &UI_Constructor::clearBandActivity);
    removeActivityAction = new QAction(tr("Remove Activity"), ui->tableWidgetRXAll);
    connect(removeActivityAction, &QAction::triggered, this, &UI_Constructor::removeSelectedActivity);

    // Shared by both tables' menus although the call table is its parent. Each menu sets its
    // enabled state for its own selection.
    logAction = new QAction(tr("Log..."), ui->tableWidgetCalls);
    connect(logAction, &QAction::triggered, this, &UI_Constructor::on_logQSOButton_clicked);
    clearCallsAction = new QAction(tr("Clear Entire List"), ui->tableWidgetCalls);
    connect(clearCallsAction, &QAction::triggered, this, &UI_Constructor::clearCallActivity);
    addStationAction = new QAction(tr("Add New Station or Group..."), ui->tableWidgetCalls);
    connect(addStationAction, &QAction::triggered, this, &UI_Constructor::addStationOrGroup);
    removeStationAction = new QAction(tr("Remove Station"), ui->tableWidgetCalls);
    connect(removeStationAction, &QAction::triggered, this, &UI_Constructor::removeSelectedStation);
    blockStationAction = new QAction(tr("Block This Station"), ui->tableWidgetCalls);
    connect(blockStationAction, &QAction::triggered, this, &UI_Constructor::blockSelectedStation);

    // Qt emits customContextMenuRequested only under this policy. The headers are listed apart
    // from their tables because they are widgets of their own with a different menu.
    for (QWidget *w : std::initializer_list<QWidget *>{
             ui->textEditRX, ui->extFreeTextMsgEdit, ui->hbMacroButton, ui->cqMacroButton, ui->tableWidgetRXAll,
             ui->tableWidgetCalls, ui->tableWidgetRXAll->horizontalHeader(), ui->tableWidgetCalls->horizontalHeader()})
        w->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->textEditRX, &QWidget::customContextMenuRequested, this, &UI_Constructor::showReceiveTextMenu);
    connect(ui->extFreeTextMsgEdit, &QWidget::customContextMenuRequested, this, &UI_Constructor::showComposeMenu);
    connect(ui->tableWidgetRXAll, &QWidget::customContextMenuRequested, this, &UI_Constructor::showBandActivityMenu);
    connect(ui->tableWidgetCalls, &QWidget::customContextMenuRequested, this, &UI_Constructor::showCallActivityMenu);
    connect(ui->tableWidgetRXAll->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            [this](QPoint const &p) { showHeaderMenu(ui->tableWidgetRXAll, p); });
    connect(ui->tableWidgetCalls->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            [this](QPoint const &p) { showHeaderMenu(ui->tableWidgetCalls, p); });
    // The heartbeat and CQ menus are built at the click, so the start or stop entry and the
    // checked interval match the state at that moment.
    connect(ui->hbMacroButton, &QWidget::customContextMenuRequested, this, [this](QPoint const &p) {
        auto *menu = new QMenu(ui->hbMacroButton);
        buildHeartbeatMenu(menu);
        popupOnce(menu, ui->hbMacroButton->mapToGlobal(p));
    });
    connect(ui->cqMacroButton, &QWidget::customContextMenuRequested, this, [this](QPoint const &p) {
        auto *menu = new QMenu(ui->cqMacroButton);
        buildCQMenu(menu);
        popupOnce(menu, ui->cqMacroButton->mapToGlobal(p));
    });
}

// ---- Receive text and compose box -------------------------------------------------------------

void UI_Constructor::showReceiveTextMenu(QPoint const &position)
{
    auto *menu = new QMenu(ui->textEditRX);
    buildEditMenu(menu, ui->textEditRX);
    menu->addSeparator();
    // The two shared actions are only lent to the menu, whereas the entries made by buildEditMenu
    // belong to it and go with it.
    menu->addAction(clearRxAction);
    menu->addAction(clearAllAction);
    menu->addSeparator();
    menu->addAction(saveRxAction);
    popupOnce(menu, ui->textEditRX->mapToGlobal(position));
}

void UI_Constructor::showComposeMenu(QPoint const &position)
{
    auto *edit = ui->extFreeTextMsgEdit;
    // Read once, so the submenu's caption, its enabled state and its contents all speak of the
    // same station.
    QString const call = callsignSelected(false);
    auto *menu = new QMenu(edit);
    // Comes first so that corrections for the word under the pointer are at the top. It adds
    // nothing if that word is not marked.
    buildSuggestionsMenu(menu, edit, position);
    // An empty previous message means there is nothing to bring back; restoreMessage tests for the
    // same thing.
    restoreMessageAction->setEnabled(!m_previousMessage.isEmpty());
    menu->addAction(restoreMessageAction);
    buildSavedMessagesMenu(menu->addMenu(tr("Saved Messages...")));
    QMenu *directed = menu->addMenu(tr("Directed to %1...").arg(call));
    // Without a selected station the submenu is still built, but cannot be opened.
    directed->setDisabled(call.isEmpty());
    buildQueryMenu(directed, call);
    buildRelayMenu(menu->addMenu(tr("Relay via..."))); // offered always: the prefix may come first
    menu->addSeparator();
    buildEditMenu(menu, edit);
    menu->addSeparator();
    menu->addAction(clearComposeAction);
    menu->addAction(clearAllAction);
    popupOnce(menu, edit->mapToGlobal(position));
    requestActivityRedraw(); // not redrawn here: that held up the menu's first paint
}

void UI_Constructor::confirmClearAll()
{
    QMessageBox box{QMessageBox::Question, tr("Clear All Activity"),
                    tr("Are you sure you would like to clear all activity?"), QMessageBox::Yes | QMessageBox::No, this};
    box.setDefaultButton(QMessageBox::NoButton);
    // exec waits for the answer. Only Yes clears; No, Escape and closing the box all leave the
    // lists alone.
    if (box.exec() == QMessageBox::Yes)
        clearActivity();
}

void UI_Constructor::saveReceiveText()
{
    // Proposes a name in the documents folder that carries the UTC day of the corrected clock. Two
    // saves on the same day therefore propose the same name.
    QString const proposed = QDir{QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)}.filePath(
        QStringLiteral("quorvex-%1.txt")
            .arg(DriftingDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd"))));
    QString selectedFilter = QStringLiteral("*.txt");
    QString const path = QFileDialog::getSaveFileName(this, tr("Save As..."), proposed,
                                                      tr("Text files (*.txt);; All files (*)"), &selectedFilter);
    // An empty path means the operator cancelled the dialog.
    if (path.isEmpty())
        return;
    // Written whole or not at all, and a failure said: a file saved there before is kept.
    QString error;
    if (!writeFileWhole(path, ui->textEditRX->toPlainText().toUtf8(), &error))
        ZELMessageBox::warning_message(this, tr("The receive text could not be saved."),
                                       tr("%1: %2").arg(QDir::toNativeSeparators(path), error));
}

// ---- Activity tables ----------------------------------------------------------------------------

void UI_Constructor::showHeaderMenu(QTableWidget *table, QPoint const &position)
{
    // Any table other than the band activity one is handled as the call table, so a third table
    // would need its own case here.
    bool const band = table == ui->tableWidgetRXAll;
    auto *menu = new QMenu(table);
    QMenu *sort = menu->addMenu(tr("Sort By..."));
    if (band)
        buildBandActivitySortByMenu(sort);
    else
        buildCallActivitySortByMenu(sort);
    buildShowColumnsMenu(menu->addMenu(tr("Show Columns...")), band ? QStringLiteral("band") : QStringLiteral("call"));
    // The position came with the header's signal and is relative to the header, so the header has
    // to map it, not the table.
    popupOnce(menu, table->horizontalHeader()->mapToGlobal(position));
}

// Adds the entries that move the dial offset, filter, speed and drift to those of a heard signal.
// Without a record only the offset is known, so submode and tdrift are ignored and the last two
// entries are left out.
void UI_Constructor::addJumpEntries(QMenu *menu, int offset, bool hasRecord, int submode, float tdrift)
{
    connect(menu->addAction(tr("Jump to %1Hz").arg(offset)), &QAction::triggered, this,
            [this, offset] { changeFreq(offset); });
    if (m_wideGraph && m_wideGraph->filterEnabled())
        connect(menu->addAction(tr("Center filter at %1Hz").arg(offset)), &QAction::triggered, this, [this, offset] {
            // Tested again at the click, because the menu stays open for any length of time after
            // the first test.
            if (m_wideGraph)
                m_wideGraph->setFilterCenter(offset);
        });
    if (hasRecord) {
        // No entry for the speed already in use.
        if (submode != m_nSubMode)
            connect(menu->addAction(speedEntryText(ZEL::Submode::name(submode))), &QAction::triggered, this,
                    [this, submode] { setSubmode(submode); });
        // The sign is turned round to cancel the signal's offset in time, and the fraction of a
        // millisecond is cut off: a tdrift of 0.25 gives -250 ms.
        int const drift = -int(tdrift * 1000.f);
        connect(menu->addAction(tr("Jump to %1 ms time drift").arg(drift)), &QAction::triggered, this,
                [this, drift] { setDrift(drift); });
    }
    menu->addSeparator();
}

void UI_Constructor::showBandActivityMenu(QPoint const &position)
{
    auto *table = ui->tableWidgetRXAll;
    // A click on a row drops the other table's selection, so that the two tables do not both have
    // one. A click on empty space leaves both as they are. This comes before the selected callsign
    // is read, so the menu is built for the selection as it now stands.
    if (table->itemAt(position))
        ui->tableWidgetCalls->clearSelection();
    QString const call = callsignSelected(false);
    bool const allCall = isAllCallIncluded(call);
    auto *menu = new QMenu(table);
    auto const selected = table->selectedItems();
    // The first selected cell carries its row's offset as user data; -1 stands for no selection.
    // The jump entries and Remove Activity depend on it.
    int const offset = selected.isEmpty() ? -1 : selected.first()->data(Qt::UserRole).toInt();
    if (offset != -1) {
        // value gives an empty list for an offset that is not there and adds nothing to the map.
        // The list must be tested before last, which needs at least one record; the last record
        // supplies the speed and drift.
        auto const records = m_bandActivity.value(offset);
        if (records.isEmpty())
            addJumpEntries(menu, offset, false, 0, 0.f);
        else
            addJumpEntries(menu, offset, true, records.last().submode, records.last().tdrift);
    }
    removeActivityAction->setEnabled(offset != -1);
    // A contact is logged with one station, so neither an empty selection nor the all-call group
    // will do.
    logAction->setEnabled(!call.isEmpty() && !allCall);
    menu->addAction(logAction);
    menu->addSeparator();
    buildSavedMessagesMenu(menu->addMenu(tr("Saved Messages...")));
    QMenu *directed = menu->addMenu(tr("Directed to %1...").arg(call));
    directed->setDisabled(call.isEmpty());
    buildQueryMenu(directed, call);
    QAction *relay = buildRelayAction(call);
    // The action arrives without a parent and addAction does not take ownership, so it is given to
    // the menu here and freed with it.
    relay->setParent(menu);
    relay->setText(tr("Relay via %1...").arg(call));
    relay->setEnabled(!call.isEmpty());
    menu->addAction(relay);
    QAction *deselect = menu->addAction(tr("Deselect %1").arg(call));
    deselect->setEnabled(!call.isEmpty());
    connect(deselect, &QAction::triggered, this, &UI_Constructor::deselectCallsign);
    menu->addSeparator();
    menu->addAction(removeActivityAction);
    menu->addSeparator();
    menu->addAction(clearBandAction);
    menu->addAction(clearAllAction);
    popupOnce(menu, table->mapToGlobal(position));
    requestActivityRedraw(); // not redrawn here: that held up the menu's first paint
}

void UI_Constructor::showCallActivityMenu(QPoint const &position)
{
    auto *table = ui->tableWidgetCalls;
    // As in the band activity menu, only a click on a row clears the other table's selection.
    if (table->itemAt(position))
        ui->tableWidgetRXAll->clearSelection();
    QString const call = callsignSelected(false);
    // True when there is no single target: nothing selected, or the all-call group. Other groups
    // still count as a target, and group tells them apart further down.
    bool const none = call.isEmpty() || isAllCallIncluded(call);
    bool const group = call.startsWith(QLatin1Char('@'));
    auto *menu = new QMenu(table);
    if (!none) {
        // Looked up without inserting. A listed entry may have no record in the map, as with a
        // group, and a record whose offset is -1 gives nothing to jump to.
        auto const heard = m_callActivity.constFind(call);
        if (heard != m_callActivity.constEnd() && heard->offset != -1)
            addJumpEntries(menu, heard->offset, true, heard->submode, heard->tdrift);
    }
    logAction->setEnabled(!none);
    menu->addAction(logAction);
    // This action and the next are tested because they may not exist; the menu then simply goes
    // without them.
    if (showInboxAction) {
        showInboxAction->setEnabled(!none && hasMessageHistory(call));
        menu->addAction(showInboxAction);
    }
    if (storeMessageAction) {
        storeMessageAction->setEnabled(!none);
        menu->addAction(storeMessageAction);
    }
    menu->addSeparator();
    buildSavedMessagesMenu(menu->addMenu(tr("Saved Messages...")));
    QMenu *directed = menu->addMenu(tr("Directed to %1...").arg(call));
    directed->setDisabled(call.isEmpty());
    buildQueryMenu(directed, call);
    QAction *relay = buildRelayAction(call);
    relay->setParent(menu);
    relay->setText(tr("Relay via %1...").arg(call));
    relay->setEnabled(!none);
    menu->addAction(relay);
    QAction *deselect = menu->addAction(tr("Deselect %1").arg(call));
    deselect->setEnabled(!call.isEmpty());
    connect(deselect, &QAction::triggered, this, &UI_Constructor::deselectCallsign);
    menu->addSeparator();
    menu->addAction(addStationAction);
    // Wider than the entries around it: the all-call group can be removed too, which
    // removeSelectedStation turns into a setting.
    removeStationAction->setEnabled(!call.isEmpty());
    removeStationAction->setText(group ? tr("Remove This Group") : tr("Remove This Station"));
    menu->addAction(removeStationAction);
    // Only single stations can be blocked, and blockSelectedStation refuses groups as well.
    blockStationAction->setEnabled(!none && !group);
    menu->addAction(blockStationAction);
    menu->addSeparator();
    menu->addAction(clearCallsAction);
    menu->addAction(clearAllAction);
    popupOnce(menu, table->mapToGlobal(position));
}

void UI_Constructor::deselectCallsign()
{
    // Both tables are cleared because the selected callsign may come from either one.
    ui->tableWidgetRXAll->clearSelection();
    ui->tableWidgetCalls->clearSelection();
    // With no station selected, an existing message panel gets a percent sign in place of a
    // callsign.
    if (m_messagePanel)
        m_messagePanel->setCall(QStringLiteral("%"));
}

void UI_Constructor::removeSelectedActivity()
{
    auto const selected = ui->tableWidgetRXAll->selectedItems();
    if (selected.isEmpty())
        return;
    // Everything recorded at that offset goes, not just the latest message. Only the first
    // selected cell counts, and the redraw then takes the row away.
    m_bandActivity.remove(selected.first()->data(Qt::UserRole).toInt());
    displayActivity(true);
}

void UI_Constructor::addStationOrGroup()
{
    bool ok = false;
    QString const answer = QInputDialog::getText(this, tr("Add New Station or Group"), tr("Station or Group Callsign:"),
                                                 QLineEdit::Normal, QString{}, &ok);
    if (!ok)
        return;
    // Brought to one form before the comparisons and the map lookup, so " @allcall " is recognised
    // as @ALLCALL and a station is not entered twice under different spellings.
    QString const call = answer.toUpper().trimmed();
    if (call.isEmpty())
        return;
    // Must come before the general group case. @ALLCALL is not stored as a group; adding it just
    // lifts the setting that avoids it.
    if (call == QStringLiteral("@ALLCALL")) {
        m_config->set_avoid_allcall(false);
    } else if (call.startsWith(QLatin1Char('@'))) {
        // A group has to pass the same check as a compound callsign before it is stored; otherwise
        // the operator is told and nothing is added.
        if (Varicode::isCompoundCallsign(call))
            m_config->addGroup(call);
        else
            ZELMessageBox::critical_message(this, tr("%1 is not a valid group").arg(call));
    } else if (!Varicode::isValidCallsign(call, nullptr)) {
        ZELMessageBox::critical_message(this, tr("%1 is not a valid callsign or group").arg(call));
    } else if (!m_callActivity.contains(call)) {
        // A station already heard keeps what is known of it (grid, SNR, offset, times).
        CallDetail detail;
        // Only the callsign is filled in; the other fields keep their defaults until something
        // sets them.
        detail.call = call;
        m_callActivity.insert(call, detail);
    }
    displayActivity(true);
}

// The reverse of addStationOrGroup, with the same three cases: @ALLCALL sets the avoid setting, a
// group leaves the configuration, and a station's record leaves the map. A removed station is not
// blocked.
void UI_Constructor::removeSelectedStation()
{
    QString const call = callsignSelected(false);
    if (call.isEmpty())
        return;
    if (call == QStringLiteral("@ALLCALL"))
        m_config->set_avoid_allcall(true);
    else if (call.startsWith(QLatin1Char('@')))
        m_config->removeGroup(call);
    else
        m_callActivity.remove(call);
    displayActivity(true);
}

void UI_Constructor::blockSelectedStation()
{
    QString const call = callsignSelected(false);
    // The menu disables the entry in these cases; the test guards against a selection that has
    // changed since.
    if (call.isEmpty() || call.startsWith(QLatin1Char('@')))
        return;
    m_config->add_to_rx_callsign_blocklist(call);
    // Emptied before the redraw, so the redraw starts without any offsets suppressed earlier.
    m_suppressedOffsets.clear();
    displayActivity(true);
}

// ---- Text-area helper menus ---------------------------------------------------------------------

void UI_Constructor::buildEditMenu(QMenu *menu, QTextEdit *edit)
{
    bool const selection = edit->textCursor().hasSelection();
    QAction *cut = menu->addAction(tr("Cu&t"));
    cut->setEnabled(selection && !edit->isReadOnly());
    // The menu may be open while the selection changes, so the entry follows it. The action is the
    // context: the connection ends when the menu is freed, and connections do not pile up on the
    // text box, which lives on.
    connect(edit, &QTextEdit::copyAvailable, cut,
            [cut, edit](bool yes) { cut->setEnabled(yes && !edit->isReadOnly()); });
    connect(cut, &QAction::triggered, edit, [edit] {
        // Puts plain text on the clipboard, without the formatting of the box. The text must be
        // taken before the next line removes it.
        QGuiApplication::clipboard()->setText(edit->textCursor().selection().toPlainText());
        edit->textCursor().removeSelectedText();
    });
    QAction *copy = menu->addAction(tr("&Copy"));
    copy->setEnabled(selection);
    connect(edit, &QTextEdit::copyAvailable, copy, &QAction::setEnabled);
    connect(copy, &QAction::triggered, edit, &QTextEdit::copy);
    QAction *paste = menu->addAction(tr("&Paste"));
    // Also false for a read-only box, so the receive text offers no paste while it is read-only.
    paste->setEnabled(edit->canPaste());
    connect(paste, &QAction::triggered, edit, &QTextEdit::paste);
}

// Offers replacements for the word under the pointer. Nothing is added, not even the separator, if
// spell checking is off or the word has no wave underline, which is the mark looked for here.
void UI_Constructor::buildSuggestionsMenu(QMenu *menu, QTextEdit *edit, QPoint const &position)
{
    if (!m_config->spellcheck())
        return;
    QTextCursor c = edit->cursorForPosition(position);
    if (c.charFormat().underlineStyle() != QTextCharFormat::WaveUnderline)
        return;
    c.select(QTextCursor::WordUnderCursor);
    QString const word = c.selectedText().toUpper().trimmed();
    if (word.isEmpty())
        return;
    bool found = false;
    QStringList const suggestions = LEXPAKChecker::suggestions(word, 5, &found);
    // Two kinds of empty result: with found unset the menu stays as it was, and with found set it
    // gets the disabled No Suggestions entry below.
    if (suggestions.isEmpty() && !found)
        return;
    for (QString const &suggestion : suggestions)
        connect(menu->addAction(suggestion), &QAction::triggered, edit, [edit, position, suggestion] {
            // The word is located again from the same point at the click, because a cursor kept
            // from the building of the menu could be out of date by then.
            QTextCursor at = edit->cursorForPosition(position);
            at.select(QTextCursor::WordUnderCursor);
            // Only the compose box has a limit to respect, so any other text edit skips the test.
            // A replacement it does not admit leaves the word as it is.
            if (auto *compose = qobject_cast<TransmitTextEdit *>(edit);
                compose && !compose->admitsInsertion(at, suggestion))
                return;
            // The word is selected, so inserting replaces it.
            at.insertText(suggestion);
        });
    if (suggestions.isEmpty())
        menu->addAction(tr("No Suggestions"))->setDisabled(true);
    menu->addSeparator();
}

void UI_Constructor::buildSavedMessagesMenu(QMenu *menu)
{
    // These values serve the captions only. At the click the macros are expanded again with fresh
    // values, so a message picked from a menu left open does not carry old ones.
    auto const values = buildMacroValues();
    for (QString const &message : m_config->macros()->stringList())
        connect(menu->addAction(replaceMacros(message, values, false)), &QAction::triggered, this, [this, message] {
            // Sending starts only if the text was accepted into the box and the setting asks for
            // it. The order matters: the setting is not even looked at when adding the text
            // failed.
            if (addMessageText(replaceMacros(message, buildMacroValues(), true), false, false) &&
                m_config->transmit_directed())
                toggleTx(true);
        });
    menu->addSeparator();
    connect(menu->addAction(tr("&Edit Saved Messages")), &QAction::triggered, this, [this] { openSettings(5); });
    QAction *save = menu->addAction(tr("&Save Current Message"));
    save->setEnabled(!ui->extFreeTextMsgEdit->toPlainText().isEmpty());
    connect(save, &QAction::triggered, this, [this] {
        // Read again at the click rather than when the menu was built, so what is saved is the
        // text now in the box.
        QString const text = ui->extFreeTextMsgEdit->toPlainText();
        if (text.isEmpty())
            return;
        auto *model = m_config->macros();
        int const row = model->rowCount();
        // The row must exist before setData, since an index for a row past the end is invalid and
        // the text would be lost.
        model->insertRow(row);
        model->setData(model->index(row), text, Qt::EditRole);
        // Stores the settings right away instead of leaving the new message in memory only.
        writeSettings();
    });
}

void UI_Constructor::buildRelayMenu(QMenu *menu)
{
    auto const now = DriftingDateTime::currentDateTimeUtc();
    int const aging = m_config->callsign_aging();
    for (auto it = m_callActivity.cbegin(); it != m_callActivity.cend(); ++it) {
        // An aging of 0 lists every station. Otherwise whole minutes are compared: with an aging
        // of 5, a station heard 299 seconds ago counts as 4 and is listed, and one heard 300
        // seconds ago counts as 5 and is not.
        if (aging == 0 || it->utcTimestamp.secsTo(now) / 60 < aging) {
            QAction *action = buildRelayAction(it.key());
            // Gives the action to the submenu, which is freed together with the menu that holds
            // it.
            action->setParent(menu);
            menu->addAction(action);
        }
    }
}

// Returns an action without a parent, so the caller must give it one or it is never freed. Callers
// may change its text, because the handler keeps its own copy of the callsign.
QAction *UI_Constructor::buildRelayAction(QString callsign)
{
    auto *action = new QAction(callsign, nullptr);
    connect(action, &QAction::triggered, this, [this, callsign] {
        // The box is left alone while a message is going out or still has frames waiting. This is
        // tested at the click, since sending may have begun after the menu opened.
        if (m_transmitting || m_txFrameCount >= 1)
            return;
        // A separate cursor on the same document, so the prefix goes to the very start wherever
        // the operator's own cursor stands.
        QTextCursor c{ui->extFreeTextMsgEdit->document()};
        c.movePosition(QTextCursor::Start);
        // Prefixes stack up in front: with B> already there, choosing A gives A>B> before the
        // text.
        QString const relay = QStringLiteral("%1>").arg(callsign);
        // Asked first, so a prefix that would make the message too long is left out whole rather
        // than cut.
        if (ui->extFreeTextMsgEdit->admitsInsertion(c, relay))
            c.insertText(relay);
    });
    return action;
}

void UI_Constructor::restoreMessage()
{
    if (m_previousMessage.isEmpty())
        return;
    QString const text = Varicode::rstrip(previousMessageToRestore());
    // The usual way back, taken by a text within the limit. A longer one also goes this way while
    // a message is queued for transmission, so the box is not overwritten underneath it.
    if (ZEL::messageLengthFits(text.size()) || isMessageQueuedForTransmit()) {
        addMessageText(text, true, false);
        return;
    }
    // A halted draft longer than can be sent comes back whole, as a draft restored at start does.
    putBackComposeText(text);
    // Setting the whole text leaves the cursor at the start; it is moved to the end so the
    // operator can go on typing or cut the text down from there.
    ui->extFreeTextMsgEdit->moveCursor(QTextCursor::End);
    ui->extFreeTextMsgEdit->setFocus();
}
