/*
 * Four event filters share one pattern: each compares the incoming event's type with its own and,
 * on a match, hands the cast event to the stored callback. The callback's bool goes straight back
 * to Qt, where true stops the event and false lets it travel on to the watched object. Everything
 * else passes through with false.
 */
#include "EventFilter.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace EventFilter {

MouseButtonPress::MouseButtonPress(QObject *parent, Callback callback) : QObject{parent}, callback_{std::move(callback)}
{}

bool MouseButtonPress::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress)
        return callback_(static_cast<QMouseEvent *>(event));
    return false;
}

MouseButtonDblClick::MouseButtonDblClick(QObject *parent, Callback callback)
    : QObject{parent}, callback_{std::move(callback)}
{}

bool MouseButtonDblClick::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick)
        return callback_(static_cast<QMouseEvent *>(event));
    return false;
}

EnterKeyPress::EnterKeyPress(QObject *parent, Callback callback) : QObject{parent}, callback_{std::move(callback)} {}

bool EnterKeyPress::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // The cast relies on the type test above: Qt delivers QEvent::KeyPress as a QKeyEvent.
        auto *key = static_cast<QKeyEvent *>(event);
        // Qt gives the main Return key and the keypad's Enter different codes, so both are tested.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return callback_(key);
    }
    return false;
}

EscapeKeyPress::EscapeKeyPress(QObject *parent, Callback callback) : QObject{parent}, callback_{std::move(callback)} {}

bool EscapeKeyPress::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape)
            return callback_(key);
    }
    return false;
}

} // namespace EventFilter
