#include "SelfDestructMessageBox.h"

#include <QPushButton>

SelfDestructMessageBox::SelfDestructMessageBox(int timeout, QString const &title, QString const &text, Icon icon,
                                               StandardButtons buttons, StandardButton default_button,
                                               bool show_countdown, QWidget *parent, Qt::WindowFlags flags)
    : QMessageBox{icon, title, text, buttons, parent, flags},
      m_show_countdown{show_countdown}, m_timeout{timeout < 1 ? 1 : timeout}, m_text{text}
{
    setDefaultButton(default_button);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &SelfDestructMessageBox::tick);
    connect(this, &QDialog::finished, this, &SelfDestructMessageBox::stopTimer);
}

void SelfDestructMessageBox::showEvent(QShowEvent *event)
{
    tick();
    m_timer.start();
    QMessageBox::showEvent(event);
}

void SelfDestructMessageBox::tick()
{
    --m_timeout;
    QPushButton *button = defaultButton();
    if (m_timeout <= 0) {
        m_timer.stop();
        // Clicked from the event loop: the tick inside showEvent comes before a modal exec()
        // has its loop, and a click there would end a loop that has not started yet.
        if (button)
            QTimer::singleShot(0, button, &QAbstractButton::click);
        return;
    }
    if (m_show_countdown) {
        setText(m_text.arg(m_timeout));
    } else if (button) {
        QString label = button->text();
        auto const at = label.indexOf(QStringLiteral(" ("));
        if (at >= 0)
            label.truncate(at);
        button->setText(label + QStringLiteral(" (%1) ").arg(m_timeout));
    }
}
