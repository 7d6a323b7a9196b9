// The repeat loop on a test clock: planning on period boundaries, expiries on time and late,
// re-planning after drift, submode and lead changes, refusals, cancelling, the second start-up
// phase, and one real firing of the timer.
#include "DriftingDateTime.h"
#include "TxLoop.h"
#include "log_capture.h"
#include "qt_wait.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {
qint64 at(QString const &utc) { return QDateTime::fromString(utc, Qt::ISODateWithMs).toMSecsSinceEpoch(); }

QDateTime instant(QString const &utc)
{
    QDateTime t = QDateTime::fromString(utc, Qt::ISODateWithMs);
    t.setTimeSpec(Qt::UTC);
    return t;
}

// A clock the test sets by hand (drift 0).
class TxLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DriftingDateTimeSingleton::getSingleton()->setDriftInner(0);
        DriftingDateTime::setSystemClockForTesting([this] { return clock.load(); });
    }
    void TearDown() override
    {
        DriftingDateTime::setSystemClockForTesting({});
        DriftingDateTimeSingleton::getSingleton()->setDriftInner(0);
    }
    void setClock(QString const &utc) { clock = at(utc); }
    static QTimer *timerOf(TxLoop &loop) { return loop.findChild<QTimer *>(); }
    static void expire(TxLoop &loop) { QMetaObject::invokeMethod(&loop, "onTimer", Qt::DirectConnection); }

    std::atomic<qint64> clock{0};
};

TEST_F(TxLoopTest, PlansOnTheNextBoundaryAndTriggersOneLeadBefore)
{
    struct Case
    {
        const char *start;
        Varicode::SubmodeType submode;
        qint64 periodMs;
        qint64 leadMs;
        const char *planned;
        const char *trigger;
    };
    // clang-format off
    const Case cases[] = {
        {"2024-05-01T12:00:07.500Z", Varicode::Slow,   600000, 100, "2024-05-01T12:10:30.000Z", "2024-05-01T12:10:29.900Z"},
        {"2024-05-01T12:00:00.000Z", Varicode::Normal,  60000, 100, "2024-05-01T12:01:00.000Z", "2024-05-01T12:00:59.900Z"},
        {"2024-05-01T12:00:00.001Z", Varicode::Normal,  60000, 100, "2024-05-01T12:01:15.000Z", "2024-05-01T12:01:14.900Z"},
        {"2024-05-01T12:00:01.000Z", Varicode::Turbo,   60000, 250, "2024-05-01T12:01:06.000Z", "2024-05-01T12:01:05.750Z"},
        {"2024-05-01T12:00:03.900Z", Varicode::Ultra,   60000,   0, "2024-05-01T12:01:04.000Z", "2024-05-01T12:01:04.000Z"},
        {"2024-05-01T12:00:03.900Z", Varicode::Fast,   120000,1000, "2024-05-01T12:02:10.000Z", "2024-05-01T12:02:09.000Z"},
    };
    // clang-format on
    for (auto const &c : cases) {
        SCOPED_TRACE(c.start);
        setClock(c.start);
        TxLoop loop{"HB calls"};
        if (c.submode != Varicode::Slow)
            loop.onModeChange(c.submode);
        loop.onTxDelayChange(c.leadMs);
        QSignalSpy planned{&loop, &TxLoop::nextActivityChanged};
        QSignalSpy triggered{&loop, &TxLoop::triggerTxNow};
        loop.onTxLoopPeriodChangeStart(c.periodMs);
        ASSERT_TRUE(loop.isActive());
        EXPECT_EQ(loop.nextActivity(), instant(c.planned));
        ASSERT_EQ(planned.count(), 1);
        EXPECT_EQ(planned.at(0).at(0).toDateTime(), instant(c.planned));
        EXPECT_EQ(triggered.count(), 0); // the first transmission is one loop period away
        ASSERT_TRUE(timerOf(loop)->isActive());
        EXPECT_EQ(timerOf(loop)->interval(), at(c.trigger) - clock);

        // The timer expires at the trigger instant: one trigger, the following instant planned.
        clock = at(c.trigger);
        expire(loop);
        EXPECT_EQ(triggered.count(), 1);
        QDateTime const following = instant(c.planned).addMSecs(c.periodMs);
        EXPECT_EQ(loop.nextActivity(), following);
        ASSERT_EQ(planned.count(), 2);
        EXPECT_EQ(planned.at(1).at(0).toDateTime(), following);
        EXPECT_EQ(timerOf(loop)->interval(), c.periodMs);
    }
}

TEST_F(TxLoopTest, TriggerIsEmittedAfterThePlanIsAnnounced)
{
    setClock("2024-05-01T12:00:07.500Z");
    TxLoop loop{"CQ calls"};
    loop.onTxLoopPeriodChangeStart(600000);
    QStringList order;
    QObject::connect(&loop, &TxLoop::nextActivityChanged, [&] { order << "planned"; });
    QObject::connect(&loop, &TxLoop::triggerTxNow, [&] { order << "trigger"; });
    setClock("2024-05-01T12:10:29.900Z");
    expire(loop);
    EXPECT_EQ(order, (QStringList{"planned", "trigger"}));
}

TEST_F(TxLoopTest, RestartAnnouncesOnlyAMovedPlan)
{
    setClock("2024-05-01T12:00:07.500Z");
    TxLoop loop{"HB calls"};
    QSignalSpy planned{&loop, &TxLoop::nextActivityChanged};
    loop.onTxLoopPeriodChangeStart(600000);
    ASSERT_EQ(planned.count(), 1);
    setClock("2024-05-01T12:00:20.000Z"); // same boundary 12:10:30
    loop.onTxLoopPeriodChangeStart(600000);
    EXPECT_EQ(planned.count(), 1);
    EXPECT_EQ(loop.nextActivity(), instant("2024-05-01T12:10:30.000Z"));
    EXPECT_EQ(timerOf(loop)->interval(), at("2024-05-01T12:10:29.900Z") - clock);
    setClock("2024-05-01T12:00:40.000Z"); // now the plan moves to 12:11:00
    loop.onTxLoopPeriodChangeStart(600000);
    ASSERT_EQ(planned.count(), 2);
    EXPECT_EQ(planned.at(1).at(0).toDateTime(), instant("2024-05-01T12:11:00.000Z"));
}

TEST_F(TxLoopTest, LateExpiryTriggersOnceAndSkipsMissedInstants)
{
    qvtest::LogCapture log;
    setClock("2024-05-01T12:00:07.500Z");
    TxLoop loop{"HB calls"};
    loop.onTxLoopPeriodChangeStart(600000);
    ASSERT_EQ(loop.nextActivity(), instant("2024-05-01T12:10:30.000Z"));
    QSignalSpy triggered{&loop, &TxLoop::triggerTxNow};
    setClock("2024-05-01T12:35:29.900Z"); // 25 minutes late
    expire(loop);
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_EQ(loop.nextActivity(), instant("2024-05-01T12:40:30.000Z"));
    EXPECT_EQ(timerOf(loop)->interval(), at("2024-05-01T12:40:29.900Z") - clock);
    EXPECT_EQ(log.count("has been found to be in the past, re-scheduling", "txloop.zel", QtWarningMsg), 1)
        << log.all().toStdString();
}

TEST_F(TxLoopTest, ExpiryMovesAPlanOffTheBoundaryTowardsThePast)
{
    // A Normal loop of 20 s: one period on, the next instant (+20 s) lies 5 s past a boundary.
    setClock("2024-05-01T12:00:00.000Z");
    TxLoop loop{"CQ calls"};
    loop.onModeChange(Varicode::Normal);
    loop.onTxLoopPeriodChangeStart(20000);
    ASSERT_EQ(loop.nextActivity(), instant("2024-05-01T12:00:30.000Z"));
    setClock("2024-05-01T12:00:29.900Z");
    expire(loop);
    EXPECT_EQ(loop.nextActivity(), instant("2024-05-01T12:00:45.000Z"));
}

TEST_F(TxLoopTest, DriftChangesReArmOrRestart)
{
    setClock("2024-05-01T12:00:07.500Z");
    TxLoop loop{"HB calls"};
    loop.onTxLoopPeriodChangeStart(600000);
    QSignalSpy planned{&loop, &TxLoop::nextActivityChanged};
    QSignalSpy triggered{&loop, &TxLoop::triggerTxNow};

    // A few milliseconds: the plan stays, only the wait follows the clock.
    DriftingDateTimeSingleton::getSingleton()->setDriftInner(7);
    loop.onDriftChange(7);
    EXPECT_EQ(loop.nextActivity(), instant("2024-05-01T12:10:30.000Z"));
    EXPECT_EQ(planned.count(), 0);
    EXPECT_EQ(timerOf(loop)->interval(), at("2024-05-01T12:10:29.900Z") - (clock + 7));

    // A drift that puts the start into the past restarts from the present instant.
    DriftingDateTimeSingleton::getSingleton()->setDriftInner(11 * 60 * 1000);
    loop.onDriftChange(11 * 60 * 1000);
    // now = 12:11:07.5 -> plus 10 minutes -> next 30-s boundary 12:21:30
    EXPECT_EQ(loop.nextActivity(), instant("2024-05-01T12:21:30.000Z"));
    EXPECT_EQ(planned.count(), 1);
    EXPECT_EQ(triggered.count(), 0);

    // An inactive loop ignores drift.
    loop.onLoopCancel();
    DriftingDateTimeSingleton::getSingleton()->setDriftInner(0);
    loop.onDriftChange(0);
    EXPECT_FALSE(loop.isActive());
    EXPECT_FALSE(timerOf(loop)->isActive());
}

TEST_F(TxLoopTest, RefusalsThrowAndChangeNothing)
{
    setClock("2024-05-01T12:00:07.500Z");
    TxLoop loop{"HB calls"};
    loop.onTxLoopPeriodChangeStart(600000);
    QDateTime const plan = loop.nextActivity();
    QSignalSpy planned{&loop, &TxLoop::nextActivityChanged};

    struct Case
    {
        std::function<void()> call;
        const char *text;
    };
    const Case cases[] = {
        {[&] { loop.onTxDelayChange(1001); }, "Unreasonably long tx delay of 1001ms not acceptable, max is 1000."},
        {[&] { loop.onTxDelayChange(-1); }, "Negative tx delay of -1ms not acceptable."},
        {[&] { loop.onTxLoopPeriodChangeStart(0); }, "Tx loop period of 0ms not acceptable, it must be positive."},
        {[&] { loop.onTxLoopPeriodChangeStart(-600000); },
         "Tx loop period of -600000ms not acceptable, it must be positive."},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            c.call();
            ADD_FAILURE() << "no refusal";
        } catch (std::invalid_argument const &e) {
            EXPECT_STREQ(e.what(), c.text);
        }
        EXPECT_TRUE(loop.isActive());
        EXPECT_EQ(loop.nextActivity(), plan);
        EXPECT_EQ(loop.txDelayMs(), 100);
        EXPECT_EQ(loop.loopPeriodMs(), 600000);
        EXPECT_TRUE(timerOf(loop)->isActive());
    }
    EXPECT_EQ(planned.count(), 0);

    // A submode whose period is longer than the loop period.
    TxLoop shortLoop{"CQ calls"};
    shortLoop.onModeChange(Varicode::Normal);
    shortLoop.onTxLoopPeriodChangeStart(20000);
    try {
        shortLoop.onModeChange(Varicode::Slow);
        ADD_FAILURE() << "no refusal";
    } catch (std::invalid_argument const &e) {
        EXPECT_STREQ(e.what(), "Submode period of 30000ms does not fit tx schedule period of 20000ms.");
    }
    EXPECT_EQ(shortLoop.submode(), Varicode::Normal);
    EXPECT_TRUE(shortLoop.isActive());
}

TEST_F(TxLoopTest, LeadChanges)
{
    setClock("2024-05-01T12:00:07.500Z");
    TxLoop loop{"HB calls"};
    loop.onTxLoopPeriodChangeStart(600000);
    QSignalSpy planned{&loop, &TxLoop::nextActivityChanged};

    loop.onTxDelayChange(1000); // the largest lead is accepted; the plan is re-made from now
    EXPECT_EQ(loop.txDelayMs(), 1000);
    EXPECT_EQ(timerOf(loop)->interval(), at("2024-05-01T12:10:29.000Z") - clock);
    EXPECT_EQ(planned.count(), 0); // same instant: nothing new

    setClock("2024-05-01T12:00:40.000Z");
    loop.onTxDelayChange(1000); // the current lead again: no restart, so the plan does not move
    EXPECT_EQ(loop.nextActivity(), instant("2024-05-01T12:10:30.000Z"));
    EXPECT_EQ(planned.count(), 0);

    loop.onTxDelayChange(0); // a change restarts from the present instant
    EXPECT_EQ(loop.nextActivity(), instant("2024-05-01T12:11:00.000Z"));
    EXPECT_EQ(planned.count(), 1);

    // An inactive loop stores the lead for its next start.
    TxLoop idle{"CQ calls"};
    QSignalSpy idlePlanned{&idle, &TxLoop::nextActivityChanged};
    idle.onTxDelayChange(300);
    EXPECT_EQ(idle.txDelayMs(), 300);
    EXPECT_EQ(idlePlanned.count(), 0);
    EXPECT_FALSE(timerOf(idle)->isActive());
}

TEST_F(TxLoopTest, SubmodeChanges)
{
    setClock("2024-05-01T12:00:07.500Z");
    TxLoop idle{"CQ calls"};
    QSignalSpy idlePlanned{&idle, &TxLoop::nextActivityChanged};
    idle.onModeChange(Varicode::Slow);  // the same submode
    idle.onModeChange(Varicode::Turbo); // an inactive loop only stores it
    EXPECT_EQ(idle.submode(), Varicode::Turbo);
    EXPECT_EQ(idlePlanned.count(), 0);
    EXPECT_FALSE(idle.isActive());

    TxLoop loop{"HB calls"};
    loop.onTxLoopPeriodChangeStart(600000);
    QSignalSpy planned{&loop, &TxLoop::nextActivityChanged};
    setClock("2024-05-01T12:00:09.000Z");
    loop.onModeChange(Varicode::Slow);
    EXPECT_EQ(planned.count(), 0);
    loop.onModeChange(Varicode::Turbo); // restarts: 12:10:09 up to the next 6-s boundary
    EXPECT_EQ(loop.nextActivity(), instant("2024-05-01T12:10:12.000Z"));
    EXPECT_EQ(planned.count(), 1);
}

TEST_F(TxLoopTest, CancelSecondPhaseAndDestruction)
{
    setClock("2024-05-01T12:00:07.500Z");
    auto *loop = new TxLoop{"HB calls"};
    QSignalSpy canceled{loop, &TxLoop::canceled};
    QSignalSpy planned{loop, &TxLoop::nextActivityChanged};
    QSignalSpy triggered{loop, &TxLoop::triggerTxNow};

    loop->onPlumbingCompleted(); // idle at start-up: its button shows unchecked
    EXPECT_EQ(canceled.count(), 1);
    EXPECT_EQ(planned.count(), 0);

    loop->onTxLoopPeriodChangeStart(600000);
    planned.clear();
    loop->onPlumbingCompleted();
    ASSERT_EQ(planned.count(), 1);
    EXPECT_EQ(planned.at(0).at(0).toDateTime(), instant("2024-05-01T12:10:30.000Z"));

    loop->onLoopCancel();
    loop->onLoopCancel();
    EXPECT_EQ(canceled.count(), 2); // the second cancel emits nothing
    EXPECT_FALSE(timerOf(*loop)->isActive());
    setClock("2024-05-01T12:10:29.900Z");
    expire(*loop); // a stale expiry of a cancelled loop
    EXPECT_EQ(triggered.count(), 0);

    loop->onTxLoopPeriodChangeStart(600000);
    delete loop; // an active loop announces its end
    EXPECT_EQ(canceled.count(), 3);
}

TEST_F(TxLoopTest, WaitsLongerThanOneTimerAreSleptInParts)
{
    setClock("2024-05-01T12:00:00.000Z");
    TxLoop loop{"HB calls"};
    qint64 const sixtyDays = 60LL * 24 * 3600 * 1000; // beyond an int of milliseconds
    loop.onTxLoopPeriodChangeStart(sixtyDays);
    QDateTime const plan = loop.nextActivity();
    EXPECT_EQ(plan, instant("2024-05-01T12:00:00.000Z").addMSecs(sixtyDays));
    QSignalSpy triggered{&loop, &TxLoop::triggerTxNow};
    EXPECT_GT(timerOf(loop)->interval(), 0);
    EXPECT_LE(timerOf(loop)->interval(), 3600 * 1000);

    clock += timerOf(loop)->interval(); // a part of the wait is over: sleep on
    expire(loop);
    EXPECT_EQ(triggered.count(), 0);
    EXPECT_EQ(loop.nextActivity(), plan);
    EXPECT_TRUE(timerOf(loop)->isActive());

    clock = plan.toMSecsSinceEpoch() - 100; // the whole wait is over
    expire(loop);
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_EQ(loop.nextActivity(), plan.addMSecs(sixtyDays));
}

// The real timer: the clock follows the computer's; a drift jump brings the armed trigger close.
TEST(TxLoopRealTime, FiresOnItsOwnTimer)
{
    DriftingDateTimeSingleton::getSingleton()->setDriftInner(0);
    QElapsedTimer real;
    real.start();
    qint64 const boundary = at("2024-05-01T12:00:00.000Z");
    qint64 const start = boundary - 4000 - 300; // Ultra, 4-s loop: planned at the boundary
    DriftingDateTime::setSystemClockForTesting([&] { return start + real.elapsed(); });
    TxLoop loop{"HB calls"};
    loop.onModeChange(Varicode::Ultra);
    loop.onTxLoopPeriodChangeStart(4000);
    ASSERT_EQ(loop.nextActivity().toMSecsSinceEpoch(), boundary);
    qint64 firedAt = 0;
    QObject::connect(&loop, &TxLoop::triggerTxNow,
                     [&] { firedAt = firedAt ? firedAt : DriftingDateTime::currentMSecsSinceEpoch(); });
    // The clock is found 3.9 s behind: the trigger is now about 300 ms away, the plan unchanged.
    DriftingDateTimeSingleton::getSingleton()->setDriftInner(3900);
    loop.onDriftChange(3900);
    ASSERT_EQ(loop.nextActivity().toMSecsSinceEpoch(), boundary);
    bool const fired = qvtest::waitFor([&] { return firedAt != 0; }, 60000);
    DriftingDateTime::setSystemClockForTesting({});
    DriftingDateTimeSingleton::getSingleton()->setDriftInner(0);
    ASSERT_TRUE(fired);
    EXPECT_GE(firedAt, boundary - 100 - 5); // never before the lead (a few ms for clock reading)
    EXPECT_EQ(loop.nextActivity().toMSecsSinceEpoch(), boundary + 4000);
}
} // namespace
