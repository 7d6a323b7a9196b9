// Answers modal dialogs in widget tests: a timer watches for the active modal widget, records
// what it shows (title, texts, buttons, default) and answers it by a scripted button text or a
// custom action. Without a scripted answer a dialog is rejected (message boxes: Escape button).
// Dialogs that an action opens while it runs (a file dialog from a settings page) take the next
// answers in turn; the dialog being answered is not taken for a new one meanwhile.
#pragma once
#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <deque>
#include <functional>

namespace qvtest {

struct ModalRecord
{
    QString className;
    QString objectName;
    QString title;
    QString text;
    QString informativeText;
    QString detailedText;
    QStringList buttons; // texts without '&'
    QString defaultButton;
};

inline QString plainButtonText(QAbstractButton const *b)
{
    QString t = b->text();
    t.remove(QLatin1Char('&'));
    return t;
}

inline ModalRecord describeModal(QWidget *w)
{
    ModalRecord r;
    r.className = QString::fromLatin1(w->metaObject()->className());
    r.objectName = w->objectName();
    r.title = w->windowTitle();
    if (auto *box = qobject_cast<QMessageBox *>(w)) {
        r.text = box->text();
        r.informativeText = box->informativeText();
        r.detailedText = box->detailedText();
        for (QAbstractButton *b : box->buttons())
            r.buttons << plainButtonText(b);
        if (QPushButton *d = box->defaultButton())
            r.defaultButton = plainButtonText(d);
    } else {
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
            if (qobject_cast<QPushButton *>(b)) {
                r.buttons << plainButtonText(b);
                if (static_cast<QPushButton *>(b)->isDefault())
                    r.defaultButton = plainButtonText(b);
            }
        QStringList labels;
        for (QLabel *l : w->findChildren<QLabel *>())
            if (!l->text().isEmpty())
                labels << l->text();
        r.text = labels.join(QLatin1Char('\n'));
    }
    return r;
}

// Clicks the push button whose text (without '&') is `text`; false if there is none.
inline bool clickButton(QWidget *dialog, QString const &text)
{
    QList<QAbstractButton *> buttons;
    if (auto *box = qobject_cast<QMessageBox *>(dialog))
        buttons = box->buttons();
    else
        buttons = dialog->findChildren<QAbstractButton *>();
    for (QAbstractButton *b : buttons)
        if (plainButtonText(b) == text) {
            b->click();
            return true;
        }
    return false;
}

class ModalGuard : public QObject
{
public:
    using Action = std::function<void(QWidget *)>;

    explicit ModalGuard(int intervalMs = 15)
    {
        timer_.setInterval(intervalMs);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start();
    }
    ~ModalGuard() override { timer_.stop(); }

    // The next dialog is answered by clicking the button with this text.
    void answer(QString const &buttonText)
    {
        actions_.push_back([buttonText](QWidget *w) {
            if (!clickButton(w, buttonText))
                reject(w);
        });
    }
    // The next dialog is handed to `action`, which must close it (accept, reject or a click).
    void answerWith(Action action) { actions_.push_back(std::move(action)); }
    // Leaves dialogs open (for tests that look at a dialog while it runs) until resumed.
    void hold(bool on) { hold_ = on; }
    // Dialogs that match are rejected without taking a scripted answer and are kept apart from
    // seen(): boxes that come at their own time (a sound device's error from its thread) then
    // leave a test's answers to the boxes it is after.
    void passOver(std::function<bool(ModalRecord const &)> match) { passOver_ = std::move(match); }
    QList<ModalRecord> const &passedOver() const { return passedOver_; }

    QList<ModalRecord> const &seen() const { return seen_; }
    int count() const { return int(seen_.size()); }
    ModalRecord last() const { return seen_.isEmpty() ? ModalRecord{} : seen_.last(); }

    // Runs the event loop until `n` dialogs have been seen and answered (the answer runs from a
    // later event than the sighting, and may be what the test looks at next) or the deadline passes.
    bool waitForCount(int n, int timeoutMs = 10000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while ((count() < n || answering_ > 0) && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        return count() >= n && answering_ == 0;
    }

    static void reject(QWidget *w)
    {
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            if (QAbstractButton *esc = box->escapeButton()) {
                esc->click();
                return;
            }
        }
        if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();
        else
            w->close();
    }

private:
    void poll()
    {
        if (hold_)
            return;
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || active_.contains(w))
            return;
        active_.append(w);
        ModalRecord record = describeModal(w);
        Action action;
        if (passOver_ && passOver_(record)) {
            passedOver_.append(std::move(record));
        } else {
            seen_.append(std::move(record));
            if (!actions_.empty()) {
                action = std::move(actions_.front());
                actions_.pop_front();
            }
        }
        // Answer from a fresh event so the dialog's own exec loop is running.
        QPointer<QWidget> guarded(w);
        ++answering_;
        QTimer::singleShot(0, this, [this, guarded, w, action] {
            if (guarded) {
                if (action)
                    action(guarded);
                else
                    reject(guarded);
            }
            // Dialogs opened by the action were answered while it ran; the one it answered is
            // looked at again only if it is still open afterwards.
            active_.removeAll(w);
            active_.removeIf([](QPointer<QWidget> const &p) { return p.isNull(); });
            --answering_;
        });
    }

    QTimer timer_;
    std::deque<Action> actions_;
    QList<ModalRecord> seen_;
    std::function<bool(ModalRecord const &)> passOver_;
    QList<ModalRecord> passedOver_;
    QList<QPointer<QWidget>> active_; // being answered, outermost first
    bool hold_ = false;
    int answering_ = 0; // sightings whose answer has not yet run
};

// The next `count` dialogs: a message box saying `text` is handed to `answer`, which answers it
// (true) or leaves it to be rejected (false); every other dialog is rejected (a sound device the
// machine lacks, say).
inline void answerBoxesSaying(ModalGuard &guard, QString const &text, std::function<bool(QWidget *)> const &answer,
                              int count = 4)
{
    for (int i = 0; i < count; ++i)
        guard.answerWith([text, answer](QWidget *d) {
            auto *box = qobject_cast<QMessageBox *>(d);
            if (!box || box->text() != text || !answer(d))
                ModalGuard::reject(d);
        });
}

} // namespace qvtest
