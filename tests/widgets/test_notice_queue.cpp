// Boxes that want no answer, shown one at a time on an anchor window: where they show, in which
// order, what follows each, and that a modal dialog and such a box stay usable together, whether
// the box came before the dialog or while it ran. A window counts as usable while the toolkit
// has not told it that a modal window blocks it (it then refuses the operator's input).
#include "NoticeQueue.h"
#include "modal_helper.h"
#include "qt_print.h"
#include "qt_wait.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <memory>

namespace {

class Notices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCoreApplication::setApplicationName("Quorvex Max - Dummy");
        anchor.setWindowTitle("anchor");
        QRect const room = anchor.screen()->availableGeometry();
        anchor.setGeometry(room.x() + room.width() / 5, room.y() + room.height() / 6, room.width() / 2,
                           room.height() / 2);
        anchor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&anchor));
    }

    // The boxes now shown.
    static QList<QMessageBox *> shownBoxes()
    {
        QList<QMessageBox *> boxes;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                boxes << box;
        return boxes;
    }

    // Follows what the toolkit tells a window about modal windows that block it.
    struct BlockWatch : QObject
    {
        bool blocked = false;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::WindowBlocked)
                blocked = true;
            else if (event->type() == QEvent::WindowUnblocked)
                blocked = false;
            return false;
        }
    };

    // Whether a window takes the operator's input now: shown and not blocked.
    static bool usable(QWidget *w, BlockWatch const &watch)
    {
        QCoreApplication::processEvents(); // a block is told through an event
        return w && w->isVisible() && !watch.blocked;
    }

    // The operator clicks the box's OK, which only a usable box takes; true once it has gone.
    bool clickOk(QMessageBox *box)
    {
        if (!usable(box, boxWatch))
            return false;
        QPointer<QMessageBox> guarded{box};
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        return qvtest::waitFor([&] { return !guarded || !guarded->isVisible(); }, 5000);
    }

    // Watches each box the queue shows.
    void watch(NoticeQueue &notices)
    {
        QObject::connect(&notices, &NoticeQueue::shown, &boxWatch, [this](QMessageBox *box) {
            boxWatch.blocked = false;
            box->installEventFilter(&boxWatch);
        });
    }

    QWidget anchor;
    BlockWatch boxWatch;
};

TEST_F(Notices, OneAtATimeCentredOnTheAnchorEachFollowedByItsStep)
{
    NoticeQueue notices{&anchor};
    watch(notices);
    QStringList steps;
    notices.post(QMessageBox::Warning, "first", {}, {}, [&] { steps << "after first"; });
    notices.post(QMessageBox::Critical, "Error in Sound Input", "No audio input device configured.");
    notices.post(QMessageBox::Critical, "third");
    for (QString const text : {"first", "Error in Sound Input", "third"}) {
        SCOPED_TRACE(text.toStdString());
        ASSERT_TRUE(qvtest::waitFor([&] { return notices.current() && notices.current()->isVisible(); }));
        QMessageBox *box = notices.current();
        EXPECT_EQ(shownBoxes(), QList<QMessageBox *>{box});
        EXPECT_EQ(box->text(), text);
        EXPECT_EQ(box->windowTitle(), "Quorvex Max - Dummy");
        EXPECT_EQ(box->windowModality(), Qt::NonModal);
        QPoint const off = box->frameGeometry().center() - anchor.frameGeometry().center();
        EXPECT_LE(std::abs(off.x()), 1);
        EXPECT_LE(std::abs(off.y()), 1);
        ASSERT_TRUE(clickOk(box));
    }
    EXPECT_TRUE(qvtest::waitFor([&] { return !steps.isEmpty(); }));
    EXPECT_EQ(steps, QStringList{"after first"});
    EXPECT_EQ(notices.waiting(), 0);
}

// A dialog with one button that accepts it.
struct Dialog
{
    explicit Dialog(QWidget *parent) : dialog{parent}, go{"Go", &dialog}
    {
        auto *layout = new QVBoxLayout{&dialog};
        layout->addWidget(&go);
        QObject::connect(&go, &QPushButton::clicked, &dialog, &QDialog::accept);
        dialog.resize(300, 200);
    }
    QDialog dialog;
    QPushButton go;
};

TEST_F(Notices, AModalDialogAndTheBoxesStayUsableTogether)
{
    NoticeQueue notices{&anchor};
    watch(notices);
    qvtest::ModalGuard guard;
    BlockWatch dialogWatch;
    // A box is up when a modal dialog opens over it; another comes while the dialog runs.
    notices.post(QMessageBox::Warning, "before the dialog");
    ASSERT_TRUE(qvtest::waitFor([&] { return notices.current() && notices.current()->isVisible(); }));
    bool boxesClosed = false;
    guard.answerWith([&](QWidget *w) {
        auto *go = w->findChild<QPushButton *>();
        ASSERT_NE(go, nullptr);
        boxesClosed = clickOk(notices.current());
        notices.post(QMessageBox::Critical, "while the dialog runs");
        ASSERT_TRUE(qvtest::waitFor([&] { return notices.current() && notices.current()->isVisible(); }));
        boxesClosed = boxesClosed && clickOk(notices.current());
        notices.post(QMessageBox::Critical, "left open");
        ASSERT_TRUE(qvtest::waitFor([&] { return notices.current() && notices.current()->isVisible(); }));
        // The dialog takes the operator's click with the box open.
        EXPECT_TRUE(usable(w, dialogWatch));
        QTest::mouseClick(go, Qt::LeftButton);
        if (w->isVisible())
            qvtest::ModalGuard::reject(w);
    });
    int result = -1;
    {
        auto dialog = std::make_unique<Dialog>(&anchor);
        dialog->dialog.installEventFilter(&dialogWatch);
        result = dialog->dialog.exec();
    } // the dialog goes at once
    EXPECT_TRUE(boxesClosed);
    EXPECT_EQ(result, QDialog::Accepted);
    // The box left open outlived the dialog and still takes a click.
    ASSERT_TRUE(notices.current());
    EXPECT_EQ(notices.current()->text(), "left open");
    EXPECT_TRUE(qvtest::waitFor([&] { return notices.current() && notices.current()->isVisible(); }));
    EXPECT_TRUE(clickOk(notices.current()));
}

// Boxes posted before their anchor shows wait for it.
TEST_F(Notices, WaitForTheAnchorToShow)
{
    QWidget later;
    later.resize(400, 300);
    NoticeQueue notices{&later};
    notices.post(QMessageBox::Information, "waiting");
    qvtest::runFor(100);
    EXPECT_EQ(notices.current(), nullptr);
    later.show();
    EXPECT_TRUE(qvtest::waitFor([&] { return notices.current() && notices.current()->isVisible(); }));
}

} // namespace
