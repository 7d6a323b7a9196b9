// The real main window under a real window manager (openbox on a private Xvfb,
// tests/support/x_program.h): what the window manager decides, such as which window is on top.
#include "NoticeQueue.h"
#include "support/window_fixture.h"
#include "x_program.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using qvtest::WindowFixture;

// Posts a notice once, as the settings dialog's window goes on the screen (it is modal by then,
// and the window manager has not shown it yet).
struct AsTheSettingsShow : QObject
{
    std::function<void()> post;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *w = qobject_cast<QWidget *>(watched);
        if (post && w && w->isWindow() && w->windowTitle() == "Settings" && event->type() == QEvent::Show)
            connect(w->windowHandle(), &QWindow::visibleChanged, this, [this](bool on) {
                if (on && post)
                    std::exchange(post, {})();
            });
        return false;
    }
};

// A first start without a callsign: the settings dialog opens once the operator has read the
// callsign box, and a notice (a sound device missing) that comes before the dialog shows, or as
// it shows, is above the dialog, not hidden behind it.
TEST(WindowManager, NoticeStaysAboveTheSettingsThatOpenAfterTheCallsignBox)
{
    if (!qvtest::windowManagerRuns())
        GTEST_SKIP() << "no Xvfb, openbox or xprop here";
    for (bool const asTheDialogShows : {false, true}) {
        SCOPED_TRACE(asTheDialogShows ? "notice as the dialog shows" : "notice before the dialog");
        WindowFixture f;
        f.setKey("Configuration/MyCall", QVariant{});
        auto &w = f.start();
        auto const shown = [&] { return w.m_notices && w.m_notices->current() && w.m_notices->current()->isVisible(); };
        QString stacking;
        QString hidden; // the notices found below the dialog
        bool ours = false;
        f.guard().answerWith([&](QWidget *settings) {
            ASSERT_TRUE(qvtest::waitFor(shown));
            // Every notice shown while the dialog is up is above it: ours, and a start's sound
            // box that came from the audio thread after the callsign box and waited behind it.
            for (int n = 0; shown(); ++n) {
                QMessageBox *box = w.m_notices->current();
                ours = ours || box->text() == "Error in Sound Input";
                bool const onTop = qvtest::waitFor([&] {
                    auto const order = qvtest::stackedWindows();
                    stacking = QStringLiteral("\"%1\" %2 above settings %3 in")
                                   .arg(box->text())
                                   .arg(box->winId())
                                   .arg(settings->winId());
                    for (WId id : order)
                        stacking += QStringLiteral(" %1").arg(id);
                    return order.contains(settings->winId()) &&
                           order.indexOf(box->winId()) > order.indexOf(settings->winId());
                });
                if (!onTop)
                    hidden += stacking + QStringLiteral("; ");
                if (n == 0) {
                    qvtest::waitFor([&] { return box->windowHandle() && box->windowHandle()->isExposed(); }); // painted
                    qvtest::screenshot(
                        QStringLiteral("notice_over_settings_%1").arg(asTheDialogShows ? "as" : "before"));
                }
                box->button(QMessageBox::Ok)->click(); // hides it at once; the next one follows
                qvtest::waitFor([&] { return shown() || w.m_notices->waiting() == 0; });
            }
            qvtest::ModalGuard::reject(settings);
        });
        w.show();
        // The sound devices' own boxes may come before the callsign box: they are read first.
        ASSERT_TRUE(qvtest::waitFor([&] {
            if (shown() && !w.m_notices->current()->text().contains("callsign"))
                w.m_notices->current()->button(QMessageBox::Ok)->click();
            return shown() && w.m_notices->current()->text().contains("callsign");
        }));
        AsTheSettingsShow hook;
        auto const post = [&] { w.showSoundInError(QStringLiteral("No audio input device configured.")); };
        if (asTheDialogShows) {
            hook.post = post;
            qApp->installEventFilter(&hook);
        } else {
            post();
        }
        w.m_notices->current()->button(QMessageBox::Ok)->click();
        ASSERT_TRUE(qvtest::waitFor([&] { return f.guard().count() == 1 && !shown(); }));
        qApp->removeEventFilter(&hook);
        EXPECT_TRUE(ours) << "the notice posted for the dialog was not shown over it";
        EXPECT_TRUE(hidden.isEmpty()) << hidden.toStdString();
    }
}

// A first start (no stored place) is centred by the frame the window manager gives it, which the
// window learns only once it shows: nothing of it is off the screen, the title bar included.
TEST(WindowManager, AFirstStartIsCentredByItsRealFrame)
{
    if (!qvtest::windowManagerRuns())
        GTEST_SKIP() << "no Xvfb, openbox or xprop here";
    WindowFixture f;
    auto &w = f.startShown();
    ASSERT_TRUE(qvtest::waitFor([&] { return w.windowHandle() && !w.windowHandle()->frameMargins().isNull(); }));
    QRect const room = w.screen()->availableGeometry();
    auto const describe = [&] {
        QRect const frame = w.frameGeometry();
        return QStringLiteral("frame %1,%2 %3x%4 in %5x%6")
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height())
            .arg(room.width())
            .arg(room.height())
            .toStdString();
    };
    EXPECT_TRUE(qvtest::waitFor([&] {
        QPoint const off = w.frameGeometry().center() - room.center();
        return room.contains(w.frameGeometry()) && std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1;
    })) << describe();
    qvtest::waitFor([&] { return w.windowHandle()->isExposed(); });
    qvtest::screenshot(QStringLiteral("first_start_framed_x%1").arg(qEnvironmentVariable("QT_SCALE_FACTOR", "1")));
}

} // namespace

int main(int argc, char **argv) { return qvtest::XWindowManagerMain(argc, argv); }
