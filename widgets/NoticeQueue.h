#pragma once
// Boxes that tell the operator something and want no answer (a sound device missing, a callsign
// to enter, a damaged file at start): shown one at a time, centred on an anchor window, and not
// modal, so that the anchor and every dialog stay usable while one is open. A box is kept
// reachable while a modal dialog runs (the settings dialog opened from one of them): it belongs
// to that dialog until the dialog hides, and goes over it once the dialog is on the screen, so that
// no window manager stacks the dialog above it.
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <deque>
#include <functional>

class NoticeQueue : public QObject
{
    Q_OBJECT
public:
    explicit NoticeQueue(QWidget *anchor);
    ~NoticeQueue() override;

    // Queues a box (the program's box: titled with the application's name, one OK button). Once
    // the operator has closed it, `then` runs from the event loop and the next box shows.
    void post(QMessageBox::Icon icon, QString const &text, QString const &informative = QString{},
              QString const &detail = QString{}, std::function<void()> then = {});

    // The box shown now (null when none), and how many wait behind it.
    QMessageBox *current() const { return current_; }
    int waiting() const { return int(queue_.size()); }

signals:
    void shown(QMessageBox *box);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Notice
    {
        QMessageBox::Icon icon;
        QString text, informative, detail;
        std::function<void()> then;
    };

    void showNextSoon();
    void showNext();
    void closed(std::function<void()> then);
    // Under the modal dialog that runs now (other than one that is leaving) once that dialog is on
    // the screen, if any, else the anchor; the box keeps its place.
    void rehome(QWidget const *leaving = nullptr);
    void centre(QWidget *box) const;

    QPointer<QWidget> anchor_;
    QPointer<QMessageBox> current_;
    QPointer<QWidget> owner_;   // the modal dialog the shown box belongs to for now
    QPointer<QWindow> awaited_; // a modal dialog's window not yet on the screen, to show the box over
    std::deque<Notice> queue_;
    bool showPending_ = false;
};
