/*
 * Tests the process-wide clock that adds a drift in milliseconds to the system time. A replaceable
 * system clock makes the readings exact, a signal spy counts the change notices, and a Qt message
 * handler collects the log lines. Drift and fake clock outlive a single test, so the fixture
 * resets them around each one.
 */
#include "DriftingDateTime.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

namespace {
struct ClockFixture : ::testing::Test
{
    // Uses the silent setter, so the reset neither emits driftChanged nor adds a log line.
    void SetUp() override { DriftingDateTimeSingleton::getSingleton()->setDriftInner(0); }
    void TearDown() override
    {
        // An empty function takes the fake clock away again; otherwise later tests in the process
        // would read a frozen time.
        DriftingDateTime::setSystemClockForTesting({});
        DriftingDateTimeSingleton::getSingleton()->setDriftInner(0);
    }
};
} // namespace

TEST_F(ClockFixture, SingletonIsUniqueAndStartsWithoutDrift)
{
    auto *a = DriftingDateTimeSingleton::getSingleton();
    EXPECT_EQ(a, DriftingDateTimeSingleton::getSingleton());
    DriftingDateTime::setSystemClockForTesting([] { return qint64(1'700'000'000'000); });
    EXPECT_EQ(DriftingDateTime::currentMSecsSinceEpoch(), 1'700'000'000'000);
}

TEST_F(ClockFixture, SetDriftSignalsOnlyOnChange)
{
    auto *clock = DriftingDateTimeSingleton::getSingleton();
    QSignalSpy spy(clock, &DriftingDateTimeSingleton::driftChanged);
    clock->setDrift(250);
    clock->setDrift(250);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toLongLong(), 250);

    clock->setDrift(-1500);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toLongLong(), -1500);
    DriftingDateTime::setSystemClockForTesting([] { return qint64(10'000); });
    // 10000 ms with a drift of -1500 gives 8500, while the system reading below stays at 10000.
    EXPECT_EQ(DriftingDateTime::currentMSecsSinceEpoch(), 8'500);
    EXPECT_EQ(DriftingDateTime::currentDateTimeUtc().toMSecsSinceEpoch(), 8'500);
    EXPECT_EQ(DriftingDateTime::systemMSecsSinceEpoch(), 10'000);
}

TEST_F(ClockFixture, InnerSetterIsSilentAndPlumbingReportsCurrentDrift)
{
    auto *clock = DriftingDateTimeSingleton::getSingleton();
    QSignalSpy spy(clock, &DriftingDateTimeSingleton::driftChanged);
    // Emits the present drift even though nothing changed, so listeners can pick up the starting
    // value.
    clock->onPlumbingCompleted();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toLongLong(), 0);

    clock->setDriftInner(100);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(clock->drift(), 100);
    // The comparison is with the value the silent setter stored, so this counts as no change and
    // emits nothing.
    clock->setDrift(100);
    EXPECT_EQ(spy.count(), 1);
}

namespace {
// Qt takes a plain function as message handler, which cannot capture anything, so the lines are
// gathered in a global.
QStringList g_lines;
void collect(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    if (QLatin1String(context.category) == QLatin1String("driftingdatetime.zel")) {
        // The application's message handler reads the clock on every line: it must not block.
        (void)DriftingDateTimeSingleton::getSingleton()->drift();
        g_lines << text;
    }
}
} // namespace

TEST_F(ClockFixture, ChangesAreLoggedAtDebugLevelOnly)
{
    auto *clock = DriftingDateTimeSingleton::getSingleton();
    g_lines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    clock->setDrift(-1500);
    EXPECT_TRUE(g_lines.isEmpty()); // debug output is off by default

    // The fixture restores neither filter rules nor handler, so this test undoes both itself
    // before it compares.
    QLoggingCategory::setFilterRules(QStringLiteral("driftingdatetime.zel.debug=true"));
    clock->setDrift(250);
    clock->setDrift(250);
    clock->setDriftInner(100);
    clock->setDrift(100);
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);

    // Four calls give three lines, because setDriftInner(100) logs nothing; the last line shows
    // 100 as the value already in place.
    EXPECT_EQ(g_lines, QStringList({"Changed drift from -1500 to 250 ms",
                                    "Incoming signal without change of drift, still 250 ms",
                                    "Incoming signal without change of drift, still 100 ms"}));
}
