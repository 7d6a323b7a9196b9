#pragma once
// Event filters that answer one kind of mouse or key event with a callback. Each is created
// with its user as parent and installed on the widget concerned; the callback's result says
// whether the event is consumed. A filter must be given a callback: calling an empty one
// raises std::bad_function_call.
#include <QObject>

#include <functional>

class QKeyEvent;
class QMouseEvent;

namespace EventFilter {

// QEvent::MouseButtonPress.
class MouseButtonPress : public QObject
{
public:
    using Callback = std::function<bool(QMouseEvent *)>;
    MouseButtonPress(QObject *parent, Callback callback);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Callback callback_;
};

// QEvent::MouseButtonDblClick.
class MouseButtonDblClick : public QObject
{
public:
    using Callback = std::function<bool(QMouseEvent *)>;
    MouseButtonDblClick(QObject *parent, Callback callback);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Callback callback_;
};

// QEvent::KeyPress of Qt::Key_Return or Qt::Key_Enter.
class EnterKeyPress : public QObject
{
public:
    using Callback = std::function<bool(QKeyEvent *)>;
    EnterKeyPress(QObject *parent, Callback callback);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Callback callback_;
};

// QEvent::KeyPress of Qt::Key_Escape.
class EscapeKeyPress : public QObject
{
public:
    using Callback = std::function<bool(QKeyEvent *)>;
    EscapeKeyPress(QObject *parent, Callback callback);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Callback callback_;
};

} // namespace EventFilter
