#pragma once
// A message box that answers itself: it counts seconds down, shows the remaining count in its
// text (a template with one %1) or on its default button, and clicks its default button when
// the count runs out. The count runs only while the box is shown; finishing the box stops it.
#include <QMessageBox>
#include <QTimer>

class SelfDestructMessageBox : public QMessageBox
{
    Q_OBJECT
public:
    // A count below 1 counts as 1 (the default button is clicked as soon as the box shows).
    SelfDestructMessageBox(int timeout, QString const &title, QString const &text, Icon icon,
                           StandardButtons buttons = Ok | Cancel, StandardButton default_button = Ok,
                           bool show_countdown = false, QWidget *parent = nullptr,
                           Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    // Whether the countdown is still running.
    bool counting() const { return m_timer.isActive(); }

    void stopTimer() { m_timer.stop(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    Q_SLOT void tick();

    bool m_show_countdown;
    int m_timeout;
    QString m_text;
    QTimer m_timer;
};
