// Keyboard, clipboard and drag-and-drop input for widget tests, through the platform's own key
// bindings (QKeySequence::keyBindings) rather than hard-coded chords.
#pragma once
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace qvtest {

// The first chord the platform binds to a standard key (empty when it binds none).
inline QKeyCombination standardChord(QKeySequence::StandardKey key)
{
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    if (bindings.isEmpty() || bindings.first().isEmpty())
        return QKeyCombination();
    return bindings.first()[0];
}

// Presses and releases a standard key; false when the platform has no binding for it.
inline bool pressStandardKey(QWidget *w, QKeySequence::StandardKey key)
{
    const QKeyCombination chord = standardChord(key);
    if (chord.key() == Qt::Key(0))
        return false;
    // Built by hand: QTest cannot name every key of every binding (F20 for Cut, for one).
    const bool printable = chord.key() >= Qt::Key_Space && chord.key() <= Qt::Key_AsciiTilde &&
                           !(chord.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const QString text = printable ? QString(QChar(char16_t(chord.key()))) : QString();
    QKeyEvent press(QEvent::KeyPress, chord.key(), chord.keyboardModifiers(), text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, chord.key(), chord.keyboardModifiers(), text);
    QApplication::sendEvent(w, &release);
    return true;
}

// Types each UTF-16 unit of a text as a key press carrying that text, as a keyboard layout
// with the character would (also for characters QTest::keyClicks cannot map to a key).
inline void typeText(QWidget *w, QString const &text)
{
    for (QChar c : text) {
        const Qt::Key key =
            c.unicode() < 0x80 && c.isLetterOrNumber() ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Puts a text on the real clipboard and pastes it with the standard Paste key.
inline void pasteText(QWidget *w, QString const &text)
{
    QGuiApplication::clipboard()->setText(text);
    ASSERT_TRUE(pressStandardKey(w, QKeySequence::Paste));
}

// What a drag over a widget did: whether enter, move and drop were accepted.
struct DragResult
{
    bool enterAccepted = false;
    bool moveAccepted = false;
    bool dropAccepted = false;
};

// Sends drag-enter, drag-move and drop events carrying a plain text to a widget (usually a
// scroll area's viewport) at one position.
inline DragResult dragTextTo(QWidget *target, QPoint pos, QString const &text, Qt::DropAction action = Qt::CopyAction)
{
    DragResult r;
    QMimeData mime;
    mime.setText(text);
    QDragEnterEvent enter(pos, action, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    r.enterAccepted = enter.isAccepted();
    QDragMoveEvent move(pos, action, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    r.moveAccepted = move.isAccepted();
    QDropEvent drop(QPointF(pos), action, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    r.dropAccepted = drop.isAccepted();
    return r;
}

} // namespace qvtest
