#include "NoticeQueue.h"

#include "ZELMessageBox.h"
#include "qt_helpers.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

NoticeQueue::NoticeQueue(QWidget *anchor) : QObject{anchor}, anchor_{anchor}
{
    if (anchor)
        anchor->installEventFilter(this); // a box waits for its anchor to show
}

NoticeQueue::~NoticeQueue()
{
    if (current_)
        current_->deleteLater();
}

void NoticeQueue::post(QMessageBox::Icon icon, QString const &text, QString const &informative, QString const &detail,
                       std::function<void()> then)
{
    queue_.push_back(Notice{icon, text, informative, detail, std::move(then)});
    showNextSoon();
}

void NoticeQueue::showNextSoon()
{
    if (showPending_ || current_ || queue_.empty() || !anchor_ || !anchor_->isVisible())
        return;
    // From the event loop: the anchor has its place by then, and a dialog that the previous
    // box's follow-up opens is running.
    showPending_ = true;
    QTimer::singleShot(0, this, [this] {
        showPending_ = false;
        showNext();
    });
}

void NoticeQueue::showNext()
{
    if (current_ || queue_.empty() || !anchor_ || !anchor_->isVisible())
        return;
    Notice notice = std::move(queue_.front());
    queue_.pop_front();
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal->windowHandle() && !modal->windowHandle()->isExposed())
        modal = nullptr; // the box goes over it once it is on the screen (rehome)
    QWidget *parent = modal ? modal : anchor_.data();
    auto *box = new ZELMessageBox{notice.icon, notice.text, QMessageBox::Ok, parent,
                                  Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint};
    box->setInformativeText(notice.informative);
    box->setDetailedText(notice.detail);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->installEventFilter(this);
    current_ = box;
    connect(box, &QMessageBox::finished, this, [this, then = std::move(notice.then)] { closed(then); });
    if (modal) {
        owner_ = modal;
        modal->installEventFilter(this);
    }
    box->show();
    centre(box);
    emit shown(box);
}

void NoticeQueue::closed(std::function<void()> then)
{
    if (owner_)
        owner_->removeEventFilter(this);
    owner_.clear();
    current_.clear();
    showNextSoon();
    if (then)
        QTimer::singleShot(0, this, std::move(then));
}

void NoticeQueue::centre(QWidget *box) const
{
    if (!anchor_)
        return;
    QRect const a = anchor_->frameGeometry();
    QRect frame = box->frameGeometry();
    frame.moveCenter(a.center());
    if (QScreen const *s = anchor_->screen())
        frame = keptInside(frame, s->availableGeometry());
    box->move(frame.topLeft());
}

void NoticeQueue::rehome(QWidget const *leaving)
{
    QMessageBox *box = current_;
    if (!box)
        return;
    QWidget *modal = QApplication::activeModalWidget();
    if (modal == box || modal == leaving || (modal && !modal->isVisible()))
        modal = nullptr;
    // Over the dialog only once the dialog is on the screen: a window manager may stack the dialog
    // above a box that it put on the screen first, and hide the box behind it.
    if (QWindow *dialog = modal ? modal->windowHandle() : nullptr; dialog && !dialog->isExposed()) {
        if (awaited_ != dialog) {
            if (awaited_)
                awaited_->removeEventFilter(this);
            awaited_ = dialog;
            dialog->installEventFilter(this);
        }
        return;
    }
    QWidget *parent = modal ? modal : anchor_.data();
    if (!parent || box->parentWidget() == parent)
        return;
    if (owner_)
        owner_->removeEventFilter(this);
    owner_ = modal;
    if (modal)
        modal->installEventFilter(this);
    QPoint const place = box->pos();
    box->setParent(parent, box->windowFlags()); // hides it
    box->move(place);
    box->show();
}

bool NoticeQueue::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == anchor_ && event->type() == QEvent::Show)
        showNextSoon();
    else if (watched == current_ && event->type() == QEvent::WindowBlocked)
        QTimer::singleShot(0, this, [this] { rehome(); }); // a modal dialog came up over it
    else if (watched == owner_ && event->type() == QEvent::Hide)
        rehome(owner_); // the dialog it belonged to is done, and may go at once
    else if (watched == awaited_ && event->type() == QEvent::Expose && awaited_->isExposed()) {
        awaited_->removeEventFilter(this);
        awaited_.clear();
        QTimer::singleShot(0, this, [this] { rehome(); }); // the dialog the box waited for is up
    }
    return QObject::eventFilter(watched, event);
}
