// The context menus of the receive text, the compose box, the activity tables and their headers,
// and the heartbeat and CQ buttons, built afresh on every request.
#include "UI_Constructor.h"
#include "Varicode.h"
#include "ui_mainwindow.h"

void UI_Constructor::connectContextMenus() {}

void UI_Constructor::buildEditMenu(QMenu *, QTextEdit *) {}

void UI_Constructor::buildSuggestionsMenu(QMenu *, QTextEdit *, QPoint const &) {}

void UI_Constructor::buildSavedMessagesMenu(QMenu *) {}

void UI_Constructor::buildRelayMenu(QMenu *) {}

QAction *UI_Constructor::buildRelayAction(QString) { return nullptr; }

void UI_Constructor::buildHeartbeatMenu(QMenu *) {}

void UI_Constructor::buildCQMenu(QMenu *) {}

void UI_Constructor::buildRepeatMenu(QMenu *, QPushButton *, bool, int *) {}

void UI_Constructor::buildFrequencyMenu(QMenu *) {}

void UI_Constructor::restoreMessage()
{
    if (m_previousMessage.isEmpty())
        return;
    addMessageText(Varicode::rstrip(m_previousMessage), true, false);
}
