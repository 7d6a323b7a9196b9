// Automatic replies that wait for the operator's or a local client's confirmation: a non-modal
// question box counting down on its No button, a time-out timer behind it, and notices to local
// API clients. Whatever takes the entry out of the table first settles the confirmation.
#include "SelfDestructMessageBox.h"
#include "UI_Constructor.h"

#include <QPointer>
#include <QPushButton>

#include <algorithm>

// Returns without waiting for the answer. On the window's own thread the lambda runs at once; from
// another thread it is queued, because the box and timer belong to the window's thread. All
// arguments are captured by value, as the caller may be gone by then.
void UI_Constructor::confirmThenEnqueueMessage(int timeout, int priority, QString message, int offset,
                                               Callback callback, bool markersMaySend)
{
    QMetaObject::invokeMethod(
        this,
        [this, timeout, priority, message, offset, callback, markersMaySend] {
            // This number ties together the table entry, both handlers and the CONFIRM_ID of the
            // notices.
            int const id = m_confirmationCounter++;

            auto *timer = new QTimer(this);
            timer->setSingleShot(true);

            // The text is shown as it will be sent, never read as markup.
            auto *box = new SelfDestructMessageBox(
                timeout, tr("Autoreply Confirmation Required"),
                tr("A transmission is queued for autoreply:\n\n%1\n\nWould you like to send this transmission?")
                    .arg(message),
                QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, false, this);
            box->setTextFormat(Qt::PlainText);
            box->setWindowModality(Qt::NonModal);
            // The finished handler schedules the box for deletion, so the timer's handler needs a
            // pointer that turns null by itself.
            QPointer<SelfDestructMessageBox> guardedBox(box);

            connect(timer, &QTimer::timeout, this, [this, id, timer, guardedBox] {
                auto it = m_pendingConfirmations.find(id);
                // No entry means that the confirmation is settled already; only the timer is left
                // to clean up.
                if (it == m_pendingConfirmations.end()) {
                    timer->deleteLater();
                    return;
                }
                // Copied before the erase, which invalidates the iterator, because the notice
                // below still needs the text.
                PendingConfirmation const entry = it.value();
                // The entry must go before the box is closed: closing fires the finished handler,
                // which then finds nothing and returns. Otherwise one confirmation would send two
                // notices.
                m_pendingConfirmations.erase(it);
                timer->deleteLater();
                sendNetworkMessage(QStringLiteral("STATION.AUTOREPLY_CONFIRM_EXPIRED"), QString(),
                                   {{QStringLiteral("_ID"), -1},
                                    {QStringLiteral("CONFIRM_ID"), id},
                                    {QStringLiteral("MESSAGE"), entry.messageText}});
                if (guardedBox)
                    guardedBox->close();
            });

            PendingConfirmation entry;
            entry.id = id;
            entry.priority = priority;
            entry.messageText = message;
            entry.offset = offset;
            entry.callback = callback;
            entry.timer = timer;
            entry.box = box;
            entry.markersMaySend = markersMaySend;
            // Stored before the box is shown and the timer started, so that both handlers find the
            // entry.
            m_pendingConfirmations.insert(id, entry);

            // Runs however the box ends. The box is released first, even when the entry is already
            // gone.
            connect(box, &QDialog::finished, this, [this, id, box] {
                box->deleteLater();
                auto it = m_pendingConfirmations.find(id);
                if (it == m_pendingConfirmations.end())
                    return;
                PendingConfirmation const entry = it.value();
                m_pendingConfirmations.erase(it);
                // Stopped so that a settled confirmation does not time out later.
                entry.timer->stop();
                entry.timer->deleteLater();
                // A yes that the full transmit queue refuses is told as expired: it will not go out.
                bool const yes = box->clickedButton() && box->clickedButton() == box->button(QMessageBox::Yes);
                // The queue is tried only on a yes, and its result picks the notice. A box closed
                // without a click has no clicked button and counts as a no.
                if (yes && enqueueTxMessage(entry.priority, entry.messageText, entry.offset, entry.callback,
                                            entry.markersMaySend)) {
                    sendNetworkMessage(QStringLiteral("STATION.AUTOREPLY_CONFIRM_ACCEPTED"), entry.messageText,
                                       {{QStringLiteral("_ID"), -1},
                                        {QStringLiteral("CONFIRM_ID"), id},
                                        {QStringLiteral("PRIORITY"), entry.priority},
                                        {QStringLiteral("OFFSET"), entry.offset}});
                } else {
                    // A no, an unanswered box and a refused yes all end here. The text travels in
                    // MESSAGE with an empty value, whereas the accepted notice carries it as its
                    // value.
                    sendNetworkMessage(QStringLiteral("STATION.AUTOREPLY_CONFIRM_EXPIRED"), QString(),
                                       {{QStringLiteral("_ID"), -1},
                                        {QStringLiteral("CONFIRM_ID"), id},
                                        {QStringLiteral("MESSAGE"), entry.messageText}});
                }
            });

            box->show();
            // A timeout of 5 gives 5000 ms; zero or less gives 1000 ms.
            timer->start(std::max(timeout, 1) * 1000); // the box counts at least one second too
            // Sent last, so that a client quoting the CONFIRM_ID refers to an entry already in the
            // table.
            sendNetworkMessage(QStringLiteral("STATION.AUTOREPLY_CONFIRM_REQUEST"), message,
                               {{QStringLiteral("_ID"), -1},
                                {QStringLiteral("CONFIRM_ID"), id},
                                {QStringLiteral("PRIORITY"), priority},
                                {QStringLiteral("OFFSET"), offset},
                                {QStringLiteral("TIMEOUT"), timeout}});
        },
        Qt::AutoConnection);
}
