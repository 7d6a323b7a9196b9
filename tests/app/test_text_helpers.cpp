// The relative age text on the drift-corrected clock (through its test seam) and the macro
// substitution with and without pruning.
#include "DriftingDateTime.h"
#include "text_helpers.h"

#include <gtest/gtest.h>

namespace {
class Since : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DriftingDateTime::setSystemClockForTesting([this] { return now_ms; });
        DriftingDateTimeSingleton::getSingleton()->setDriftInner(0);
    }
    void TearDown() override
    {
        DriftingDateTimeSingleton::getSingleton()->setDriftInner(0);
        DriftingDateTime::setSystemClockForTesting({});
    }
    QDateTime ago(qint64 seconds) const { return QDateTime::fromMSecsSinceEpoch(now_ms - seconds * 1000, Qt::UTC); }

    qint64 now_ms = QDateTime{QDate{2024, 3, 9}, QTime{18, 30, 0}, Qt::UTC}.toMSecsSinceEpoch();
};
} // namespace

TEST_F(Since, Boundaries)
{
    struct Case
    {
        qint64 seconds;
        char const *text;
    };
    // clang-format off
    Case const cases[] = {
        {0, "now"}, {14, "now"}, {15, "15s"}, {29, "15s"}, {30, "30s"}, {59, "45s"},
        {60, "1m"}, {119, "1m"}, {3599, "59m"}, {3600, "1h"}, {86399, "23h"}, {86400, "1d"},
        {10 * 86400, "10d"}, {-1, "now"}, {-90000, "now"},
    };
    // clang-format on
    for (auto const &c : cases)
        EXPECT_EQ(since(ago(c.seconds)), QString{c.text}) << c.seconds;
    EXPECT_EQ(since(QDateTime{}), "now");
    // A time just under a second short of 15 s is still "now": whole seconds count.
    EXPECT_EQ(since(QDateTime::fromMSecsSinceEpoch(now_ms - 14999, Qt::UTC)), "now");
}

// The step changes exactly when the caption does: second by second across every unit's edges,
// and between far-apart ages.
TEST_F(Since, StepChangesWithTheCaption)
{
    QDateTime const now = QDateTime::fromMSecsSinceEpoch(now_ms, Qt::UTC);
    auto check = [&](qint64 a, qint64 b) {
        EXPECT_EQ(sinceStep(ago(a), now) == sinceStep(ago(b), now), since(ago(a)) == since(ago(b))) << a << " " << b;
    };
    for (qint64 edge : {0, 15, 60, 3600, 86400, 2 * 86400})
        for (qint64 s = edge - 20; s < edge + 20; ++s)
            check(s, s + 1);
    for (qint64 s : {59, 119, 3599, 7199, 86399, 172799, 999 * 86400})
        for (qint64 later : {60, 3600, 86400})
            check(s, s + later);
    EXPECT_EQ(sinceStep(QDateTime{}, now), sinceStep(ago(0), now));
    EXPECT_EQ(sinceStep(ago(-500), now), sinceStep(ago(14), now)) << "the future is now";
}

TEST_F(Since, CountsOnTheDriftCorrectedClock)
{
    DriftingDateTimeSingleton::getSingleton()->setDriftInner(120000); // the clock runs 2 min ahead
    EXPECT_EQ(since(ago(0)), "2m");
    EXPECT_EQ(since(ago(-120)), "now");
    DriftingDateTimeSingleton::getSingleton()->setDriftInner(-30000);
    EXPECT_EQ(since(ago(45)), "15s");
    EXPECT_EQ(since(ago(20)), "now");
}

TEST(ReplaceMacros, OrderUpperCaseAndPruning)
{
    QMap<QString, QString> const call{{"<MYCALL>", "xyz"}};
    struct Case
    {
        char const *what;
        char const *text;
        QMap<QString, QString> values;
        bool prune;
        char const *expected;
    };
    Case const cases[] = {
        {"every occurrence, upper case", "CQ <MYCALL> <MYCALL>", call, false, "CQ XYZ XYZ"},
        {"key in lower case left", "cq <mycall>", call, false, "cq <mycall>"},
        {"prune unknown token, blanks stay", "HELLO <OTHER> WORLD", {}, true, "HELLO  WORLD"},
        {"no prune: unknown token stays", "HELLO <OTHER> <MYCALL>", call, false, "HELLO <OTHER> XYZ"},
        {"lone <> stays", "A <> B <C>", {}, true, "A <> B "},
        {"nested opening", "x<A<B>y", {}, true, "xy"},
        {"empty map, no prune", "KEEP <THIS>", {}, false, "KEEP <THIS>"},
        // Key order: a value holding a later key is replaced again, an earlier one is not.
        {"value holds a later key", "<A>", {{"<A>", "<b>x"}, {"<b>", "y"}}, false, "<B>X"},
        {"value holds a later key, same case", "<A>", {{"<A>", "<B>x"}, {"<B>", "y"}}, false, "YX"},
        {"value holds an earlier key", "<B>", {{"<A>", "q"}, {"<B>", "<A>"}}, false, "<A>"},
        {"prune after replacing", "<MYCALL> <GRID>", call, true, "XYZ "},
    };
    for (auto const &c : cases)
        EXPECT_EQ(replaceMacros(c.text, c.values, c.prune), QString{c.expected}) << c.what;
}
