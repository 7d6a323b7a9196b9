// The minute timer, the idle watchdog, the window's event filter and its keys, in the real main
// window on the test clock.
#include "DriftingDateTime.h"
#include "TickPlan.h"
#include "TransmitTextEdit.h"
#include "UI_Constructor.h"
#include "qt_wait.h"
#include "support/window_fixture.h"
#include "transmit_station.h"
#include "ui_mainwindow.h"

#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include <atomic>
#include <gtest/gtest.h>

namespace {

using qvtest::WindowFixture;

constexpr qint64 kMinute = 1714564800000; // 2024-05-01 12:00:00 UTC

struct ClockWindow
{
    explicit ClockWindow(QVariantMap const &keys = {})
    {
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            f.setKey(it.key(), it.value());
        DriftingDateTime::setSystemClockForTesting([this] { return clock.load(); });
        w = &f.start();
        w->m_guiTimer.stop();
    }
    ~ClockWindow() { DriftingDateTime::setSystemClockForTesting({}); }

    std::atomic<qint64> clock{kMinute};
    WindowFixture f;
    UI_Constructor *w = nullptr;
};

// After the drift moves, the next expiry re-arms single-shot so that it lands on a whole minute,
// and the expiry after that restores the 60-second repetition.
TEST(MinuteTimer, RealignsAfterADriftChange)
{
    struct Case
    {
        qint64 drift;
        int realigned;
    };
    for (auto const &c : {Case{5000, 55000}, Case{-5000, 65000}, Case{800, 60000}}) {
        SCOPED_TRACE(c.drift);
        ClockWindow cw;
        auto &w = *cw.w;
        DriftingDateTimeSingleton::getSingleton()->setDriftInner(0);
        ASSERT_TRUE(w.m_minuteTimer.isSingleShot());
        w.on_the_minute(); // the first, aligned expiry
        EXPECT_FALSE(w.m_minuteTimer.isSingleShot());
        EXPECT_EQ(w.m_minuteTimer.interval(), 60000);
        cw.clock += 60000;
        DriftingDateTimeSingleton::getSingleton()->setDriftInner(c.drift);
        w.on_the_minute();
        EXPECT_EQ(w.m_minuteTimer.interval(), c.realigned);
        EXPECT_EQ(w.m_minuteTimer.isSingleShot(), c.realigned != 60000);
        if (c.realigned != 60000) {
            cw.clock += c.realigned;
            w.on_the_minute();
            EXPECT_FALSE(w.m_minuteTimer.isSingleShot());
            EXPECT_EQ(w.m_minuteTimer.interval(), 60000);
            EXPECT_EQ(tick::msMinuteError(DriftingDateTime::currentMSecsSinceEpoch()) % 60000, 0);
        }
        DriftingDateTimeSingleton::getSingleton()->setDriftInner(0);
    }
}

TEST(IdleWatchdog, TripsAtItsLimitAndTheBoxRestoresWhatWasOn)
{
    ClockWindow cw{{{"Configuration/TxIdleWatchdog", 5}}};
    auto &w = *cw.w;
    w.show();
    ASSERT_EQ(w.m_config->watchdog(), 5);
    w.m_minuteTimer.stop();
    // Auto reply and CQ on, heartbeat off: only those two come back.
    w.ui->actionModeAutoreply->setChecked(true);
    w.ui->cqMacroButton->setChecked(true);
    w.ui->hbMacroButton->setChecked(false);
    bool const cqBefore = w.ui->cqMacroButton->isChecked(); // the loop's own rules may refuse it
    auto &guard = cw.f.guard();
    guard.hold(true);
    for (int minute = 1; minute <= 4; ++minute) {
        w.on_the_minute();
        EXPECT_FALSE(w.m_idleTimedOut) << minute;
    }
    w.on_the_minute();
    EXPECT_TRUE(w.m_idleTimedOut);
    EXPECT_EQ(w.m_idleMinutes, 5);
    EXPECT_EQ(w.m_txStatusLabel.text(), "Idle timeout");
    EXPECT_FALSE(w.ui->actionModeAutoreply->isChecked());
    EXPECT_FALSE(w.ui->cqMacroButton->isChecked());
    EXPECT_EQ(w.m_autoReplyLabel.text(), "Auto Reply: Off");
    EXPECT_FALSE(w.isMessageQueuedForTransmit());
    QMessageBox *box = nullptr;
    ASSERT_TRUE(qvtest::waitFor([&] {
        for (auto *b : w.findChildren<QMessageBox *>())
            if (b->isVisible() && b->windowTitle() == "Idle Timeout")
                box = b;
        return box != nullptr;
    }));
    EXPECT_EQ(box->informativeText(), "You have been idle for more than 5 minutes.");
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    cw.f.screenshot("idle_timeout_window");
    qvtest::saveScreenshot(box, "idle_timeout_box");

    // Further minutes count on without a second trip.
    w.on_the_minute();
    EXPECT_EQ(w.m_idleMinutes, 6);
    // A key in the box clears the flag and the count; the buttons stay off until it closes.
    QTest::keyClick(box, Qt::Key_Shift);
    EXPECT_FALSE(w.m_idleTimedOut);
    EXPECT_EQ(w.m_idleMinutes, 0);
    EXPECT_FALSE(w.ui->cqMacroButton->isChecked());
    box->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(w.ui->actionModeAutoreply->isChecked());
    EXPECT_EQ(w.ui->cqMacroButton->isChecked(), cqBefore);
    EXPECT_FALSE(w.ui->hbMacroButton->isChecked());
    EXPECT_EQ(w.m_autoReplyLabel.text(), "Auto Reply: On");
    guard.hold(false);
    w.ui->cqMacroButton->setChecked(false);
    w.ui->actionModeAutoreply->setChecked(false);
}

TEST(IdleWatchdog, OffNeverCountsAndClearsAPendingTrip)
{
    ClockWindow cw;
    auto &w = *cw.w;
    w.m_minuteTimer.stop();
    ASSERT_EQ(w.m_config->watchdog(), 0);
    w.m_idleTimedOut = true;
    w.on_the_minute();
    w.on_the_minute();
    EXPECT_EQ(w.m_idleMinutes, 0);
    EXPECT_FALSE(w.m_idleTimedOut);
}

// A press anywhere in the window, also on a widget added after start-up, resets the count.
TEST(WindowFilter, PressesResetAndToolTipsFollowTheSwitch)
{
    ClockWindow cw;
    auto &w = *cw.w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto *late = new QLabel("late", w.ui->centralWidget);
    late->setToolTip("a late tip");
    late->show();
    auto *lateChild = new QLabel("nested", late);
    lateChild->setToolTip("a nested tip");
    lateChild->show();

    w.m_idleMinutes = 3;
    QTest::mouseClick(lateChild, Qt::LeftButton);
    EXPECT_EQ(w.m_idleMinutes, 0);
    w.m_idleMinutes = 2;
    QTest::keyClick(w.ui->extFreeTextMsgEdit, Qt::Key_A);
    EXPECT_EQ(w.m_idleMinutes, 0);

    auto tipShown = [&](QWidget *widget) {
        QToolTip::hideText(); // hides after a short delay: wait, so a stale tip is not taken for a new one
        EXPECT_TRUE(qvtest::waitFor([] { return !QToolTip::isVisible(); }));
        QHelpEvent help{QEvent::ToolTip, QPoint{2, 2}, widget->mapToGlobal(QPoint{2, 2})};
        QCoreApplication::sendEvent(widget, &help);
        return QToolTip::isVisible() && QToolTip::text() == widget->toolTip();
    };
    for (bool on : {true, false, true}) {
        SCOPED_TRACE(on);
        w.ui->actionShow_Tooltips->setChecked(on);
        EXPECT_EQ(tipShown(late), on);
        EXPECT_EQ(tipShown(lateChild), on);
    }
}

TEST(WindowKeys, EscapeHaltsWhatIsQueued)
{
    txtest::TransmitStation s;
    s.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s.window));
    s.type("CQ CQ CQ DE K1ABC K1ABC");
    s.send();
    ASSERT_TRUE(s.window->isMessageQueuedForTransmit());
    QTest::keyClick(s.compose, Qt::Key_Escape);
    EXPECT_FALSE(s.window->isMessageQueuedForTransmit());
    EXPECT_FALSE(s.window->m_transmitting);
    // Keys the window does not handle go on as before.
    QTest::keyClick(s.compose, Qt::Key_B);
    EXPECT_TRUE(s.compose->toPlainText().endsWith('B'));
}

} // namespace
