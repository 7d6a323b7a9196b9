// The minute timer, the idle watchdog, the window's own event filter and its keys.
#include "DriftingDateTime.h"
#include "Styles.h"
#include "TickPlan.h"
#include "UI_Constructor.h"
#include "ui_mainwindow.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>

// Counts idle minutes on a timer kept near the whole minute, and stops transmitting when the count
// reaches the configured limit. The window filters the events of all its child widgets, so a key
// or mouse press anywhere in it sets the count back to zero and ends a timeout. The filter follows
// widgets as they are added and removed. m_idleMinutes and m_idleTimedOut are the shared state:
// the timer raises them, and the event filter and the closing of the timeout box clear them.
void UI_Constructor::on_the_minute()
{
    // A single shot was a correcting one and has landed near the minute, so the steady 60 second
    // beat starts again.
    if (m_minuteTimer.isSingleShot()) {
        m_minuteTimer.setSingleShot(false);
        m_minuteTimer.start(60000);
    } else {
        // The signed distance from now to the nearest whole minute of the corrected clock.
        qint64 const error = tick::msMinuteError(DriftingDateTime::currentMSecsSinceEpoch());
        if (std::abs(error) > 1000) {
            // One interval of a different length brings the timer back in step. At 2 seconds
            // before the minute the error is +2000 and the next shot comes after 62 seconds; at 3
            // seconds past it, after 57. Both end on a whole minute.
            m_minuteTimer.setSingleShot(true);
            m_minuteTimer.start(int(error + 60000));
        }
    }

    int const limit = m_config->watchdog();
    if (limit != 0) {
        incrementIdleTimer();
        // With a limit of 10 the tenth tick without input triggers. The flag keeps later ticks
        // from opening a second box.
        if (!m_idleTimedOut && m_idleMinutes >= limit)
            tx_watchdog(true);
    } else if (m_idleTimedOut) {
        // A limit of 0 turns the watchdog off, so a timeout still standing is withdrawn.
        m_idleTimedOut = false;
        statusUpdate();
    }
}

void UI_Constructor::incrementIdleTimer()
{
    ++m_idleMinutes;
    qCDebug(mainwindow_zel) << "increment idle to" << m_idleMinutes << "minutes";
}

void UI_Constructor::resetIdleTimer()
{
    if (m_idleMinutes != 0) {
        m_idleMinutes = 0;
        qCDebug(mainwindow_zel) << "idle" << 0 << "minutes";
    }
}

// With true, stops everything that could transmit and tells the operator; with false, only takes
// the timeout back. The status is refreshed only if the flag really changed.
void UI_Constructor::tx_watchdog(bool triggered)
{
    bool const changed = m_idleTimedOut != triggered;
    m_idleTimedOut = triggered;
    if (triggered) {
        if (m_tuning)
            stop_tuning();
        if (m_autoTx)
            auto_tx_mode(false);
        stopTx();

        m_txStatusLabel.setStyleSheet(txStatusLabelStyle(IdleTimeout));
        m_txStatusLabel.setText(tr("Idle timeout"));

        // Read before the buttons are unchecked below, because the box's handler puts these states
        // back.
        bool const autoreply = ui->actionModeAutoreply->isChecked();
        bool const hb = ui->hbMacroButton->isChecked();
        bool const cq = ui->cqMacroButton->isChecked();
        ui->actionModeAutoreply->setChecked(false);
        qCDebug(mainwindow_zel) << "Unchecking the hbMacroButton and cqMacroButton from TX watchdog.";
        ui->hbMacroButton->setChecked(false);
        ui->cqMacroButton->setChecked(false);
        m_autoReplyLabel.setText(tr("Auto Reply: %1").arg(tr("Off")));

        // What was still waiting to go out is dropped; closing the box does not bring it back.
        m_txFrameCount = 0;
        m_txFramesSent = 0;
        m_txFrameQueue.clear();
        m_txTextSent.clear();

        auto *box =
            new QMessageBox(QMessageBox::Information, tr("Idle Timeout"), tr("Idle Timeout"), QMessageBox::Ok, this);
        box->setInformativeText(tr("You have been idle for more than %1 minutes.").arg(m_config->watchdog()));
        box->setWindowModality(Qt::ApplicationModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Runs however the box is closed. The flag is tested because a key or mouse press may have
        // cleared it through eventFilter by then.
        connect(box, &QMessageBox::finished, this, [this, autoreply, hb, cq] {
            ui->actionModeAutoreply->setChecked(autoreply);
            ui->hbMacroButton->setChecked(hb);
            ui->cqMacroButton->setChecked(cq);
            updateAutoReplyLabel();
            if (m_idleTimedOut) {
                m_idleTimedOut = false;
                statusUpdate();
            }
        });
        // show returns at once, so timers and decoding go on behind the box.
        box->show();
    }
    if (changed)
        statusUpdate();
}

bool UI_Constructor::eventFilter(QObject *object, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
        resetIdleTimer();
        if (m_idleTimedOut) {
            m_idleTimedOut = false;
            statusUpdate();
        }
        break;
    case QEvent::ChildAdded:
        // Widgets made later inside a watched widget are picked up here.
        add_child_to_event_filter(static_cast<QChildEvent *>(event)->child());
        break;
    case QEvent::ChildRemoved:
        remove_child_from_event_filter(static_cast<QChildEvent *>(event)->child());
        break;
    case QEvent::ToolTip:
        // Returning true swallows the event, so no tooltip appears.
        if (!ui->actionShow_Tooltips->isChecked())
            return true;
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(object, event);
}

// Covers the window's direct children. The window does not filter itself, so eventFilter never
// sees these events.
void UI_Constructor::childEvent(QChildEvent *event)
{
    if (event->child()->isWidgetType()) {
        if (event->type() == QEvent::ChildAdded)
            add_child_to_event_filter(event->child());
        else if (event->type() == QEvent::ChildRemoved)
            remove_child_from_event_filter(event->child());
    }
    QMainWindow::childEvent(event);
}

void UI_Constructor::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F5: // also when the window is not the active one (its menu shortcut then sleeps)
        on_logQSOButton_clicked();
        return;
    case Qt::Key_Escape:
        on_stopTxButton_clicked();
        stopTx();
        return;
    default:
        QMainWindow::keyPressEvent(event);
    }
}

// Non-widgets get no filter but their children are still walked. Repeating the call is harmless:
// Qt moves a filter already installed to the front instead of adding it twice.
void UI_Constructor::add_child_to_event_filter(QObject *target)
{
    if (!target)
        return;
    if (target->isWidgetType() && target != this)
        target->installEventFilter(this);
    for (QObject *child : target->children())
        add_child_to_event_filter(child);
}

void UI_Constructor::remove_child_from_event_filter(QObject *target)
{
    if (!target)
        return;
    for (QObject *child : target->children())
        remove_child_from_event_filter(child);
    if (target->isWidgetType() && target != this)
        target->removeEventFilter(this);
}
