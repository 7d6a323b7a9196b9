// The minute timer, the idle watchdog, the window's own event filter and its keys.
#include "UI_Constructor.h"

#include <QChildEvent>
#include <QKeyEvent>

void UI_Constructor::on_the_minute() {}

void UI_Constructor::incrementIdleTimer() {}

void UI_Constructor::resetIdleTimer() {}

void UI_Constructor::tx_watchdog(bool) {}

bool UI_Constructor::eventFilter(QObject *object, QEvent *event) { return QMainWindow::eventFilter(object, event); }

void UI_Constructor::childEvent(QChildEvent *event) { QMainWindow::childEvent(event); }

void UI_Constructor::keyPressEvent(QKeyEvent *event)
{
    // F5 also reaches here when the window is not the active one (its menu shortcut then sleeps).
    if (event->key() == Qt::Key_F5) {
        on_logQSOButton_clicked();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void UI_Constructor::add_child_to_event_filter(QObject *target)
{
    if (!target || !target->isWidgetType())
        return;
    if (target != this)
        target->installEventFilter(this);
    for (QObject *child : target->children())
        add_child_to_event_filter(child);
}

void UI_Constructor::remove_child_from_event_filter(QObject *target)
{
    if (!target || !target->isWidgetType())
        return;
    if (target != this)
        target->removeEventFilter(this);
    for (QObject *child : target->children())
        remove_child_from_event_filter(child);
}
