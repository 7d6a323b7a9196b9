/*
 * Checks the submode functions in two ways: against a table of literal results and against the
 * formulas that tie those results together at 12000 samples per second. The table holds one row
 * for each of the accepted identifiers 0, 1, 2, 4 and 8, and a single loop runs both kinds of
 * check on it. The later tests take the cycle arithmetic to its wrap points, work out the ratio by
 * hand and feed in identifiers outside that set. The last test covers the separate conversion in
 * Varicode, which accepts the same identifiers but reports others with another exception type and
 * text.
 */
#include "Varicode.h"
#include "ZELSubmode.h"

#include <cmath>
#include <gtest/gtest.h>

namespace S = ZEL::Submode;

namespace {
struct Row
{
    // Rows are filled by position, so a field moved or inserted here shifts the meaning of the
    // numbers in kRows.
    int id;
    const char *name;
    int samplesForOneSymbol, startDelayMS, period, costas, rxSNRThreshold, rxThreshold;
    int samplesForSymbols, bandwidth, samplesPerPeriod;
    double toneSpacing;
    int samplesNeeded;
    double dataDuration, txDuration;
    // Whole periods that fit in 720000 samples: submode 8 has 48000 samples per period, so 720000
    // / 48000 = 15.
    int periodsInBuffer;
};

const Row kRows[] = {
    {0, "NORMAL", 1920, 500, 15, 0, -24, 10, 151680, 50, 180000, 6.25, 163680, 12.64, 13.14, 4},
    {1, "FAST", 1200, 200, 10, 1, -22, 16, 94800, 80, 120000, 10.0, 103200, 7.9, 8.1, 6},
    {2, "ZEL 40", 600, 100, 6, 1, -20, 32, 47400, 160, 72000, 20.0, 54600, 3.95, 4.05, 10},
    {4, "SLOW", 3840, 500, 30, 1, -28, 10, 303360, 25, 360000, 3.125, 315360, 25.28, 25.78, 2},
    {8, "ZEL 60", 384, 100, 4, 1, -18, 50, 30336, 250, 48000, 31.25, 37536, 2.528, 2.628, 15},
};
} // namespace

TEST(ZelSubmode, TableFieldsAndDerivedValues)
{
    for (const Row &r : kRows) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(S::name(r.id), QString::fromLatin1(r.name));
        EXPECT_EQ(S::samplesForOneSymbol(r.id), r.samplesForOneSymbol);
        EXPECT_EQ(S::startDelayMS(r.id), r.startDelayMS);
        EXPECT_EQ(S::period(r.id), r.period);
        EXPECT_EQ(S::costas(r.id), r.costas);
        EXPECT_EQ(S::rxSNRThreshold(r.id), r.rxSNRThreshold);
        EXPECT_EQ(S::rxThreshold(r.id), r.rxThreshold);
        EXPECT_EQ(S::samplesForSymbols(r.id), r.samplesForSymbols);
        EXPECT_EQ(S::bandwidth(r.id), r.bandwidth);
        EXPECT_EQ(S::samplesPerPeriod(r.id), r.samplesPerPeriod);
        EXPECT_EQ(S::toneSpacing(r.id), r.toneSpacing);
        EXPECT_EQ(S::samplesNeeded(r.id), r.samplesNeeded);
        // The sum behind txDuration may round differently from the decimal literal, so these two
        // comparisons allow a few units in the last place.
        EXPECT_DOUBLE_EQ(S::dataDuration(r.id), r.dataDuration);
        EXPECT_DOUBLE_EQ(S::txDuration(r.id), r.txDuration);

        // The derivation rules hold exactly.
        EXPECT_EQ(S::samplesForSymbols(r.id), 79 * S::samplesForOneSymbol(r.id));
        EXPECT_EQ(S::samplesPerPeriod(r.id), S::period(r.id) * 12000);
        EXPECT_EQ(S::toneSpacing(r.id), 12000.0 / S::samplesForOneSymbol(r.id));
        EXPECT_EQ(S::bandwidth(r.id), 8 * S::toneSpacing(r.id));
        // A millisecond is 12 samples, so submode 0 gives 151680 + 12 * 500 + 6000 = 163680.
        EXPECT_EQ(S::samplesNeeded(r.id), S::samplesForSymbols(r.id) + 12 * S::startDelayMS(r.id) + 6000);
        EXPECT_EQ(S::dataDuration(r.id), S::samplesForSymbols(r.id) / 12000.0);
        // Doubles are compared exactly here, so a rearranged formula that rounds differently would
        // fail.
        EXPECT_EQ(S::txDuration(r.id), S::dataDuration(r.id) + S::startDelayMS(r.id) / 1000.0);
        EXPECT_LE(S::samplesNeeded(r.id), S::samplesPerPeriod(r.id));
        EXPECT_EQ(720000 / S::samplesPerPeriod(r.id), r.periodsInBuffer);
    }
}

TEST(ZelSubmode, CycleArithmetic)
{
    struct Case
    {
        int submode, k, cycle;
    };
    // The sample position wraps at 720000: for submode 0, 719999 / 180000 gives cycle 3, and
    // 720000 starts again at 0.
    const Case cases[] = {
        {0, 0, 0},      {0, 179999, 0}, {0, 180000, 1}, {0, 719999, 3}, {0, 720000, 0}, {8, 719999, 14},
        {8, 720000, 0}, {4, 359999, 0}, {4, 360000, 1}, {2, 71999, 0},  {2, 72000, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(S::computeCycleForDecode(c.submode, c.k), c.cycle) << c.submode << " " << c.k;

    EXPECT_EQ(S::computeAltCycleForDecode(0, 1000, 2000), 3); // -1000 wraps to 719000
    // The third argument is subtracted first: 190000 / 180000 gives 1.
    EXPECT_EQ(S::computeAltCycleForDecode(0, 200000, 10000), 1);
    // One sample before zero wraps to 719999, and 719999 / 48000 gives 14.
    EXPECT_EQ(S::computeAltCycleForDecode(8, 0, 1), 14);
}

TEST(ZelSubmode, RatioOfPeriodLeftAfterData)
{
    EXPECT_NEAR(S::computeRatio(0, 15.0), (15.0 - 12.64) / 15.0, 1e-12);
    EXPECT_NEAR(S::computeRatio(0, 15.0), 0.15733, 1e-5);
    EXPECT_NEAR(S::computeRatio(8, 4.0), 0.368, 1e-12);
    EXPECT_NEAR(S::computeRatio(1, 10.0), 0.21, 1e-12);
}

TEST(ZelSubmode, InvalidIdentifiersThrowWithText)
{
    // Covers the gaps between accepted values, both neighbours of the range and the lowest int.
    for (int bad : {3, -1, 16, 5, 6, 7, 9, 0x117, INT32_MIN}) {
        SCOPED_TRACE(bad);
        try {
            (void)S::period(bad);
            FAIL() << "no exception";
        } catch (const S::error &e) {
            // The number is printed in decimal, so 0x117 must appear as 279.
            EXPECT_EQ(std::string(e.what()), "Invalid ZEL submode " + std::to_string(bad));
        }
        EXPECT_THROW((void)S::name(bad), S::error);
        EXPECT_THROW((void)S::computeCycleForDecode(bad, 0), S::error);
        EXPECT_THROW((void)S::computeRatio(bad, 1.0), S::error);
    }
    // The error is a runtime_error.
    EXPECT_THROW((void)S::samplesNeeded(3), std::runtime_error);
}

TEST(ZelSubmode, IntToSubmode)
{
    for (int id : {0, 1, 2, 4, 8})
        EXPECT_EQ(int(Varicode::intToSubmode(id)), id);
    for (int bad : {5, 3, -1, 16}) {
        try {
            (void)Varicode::intToSubmode(bad);
            FAIL() << "no exception for " << bad;
        } catch (const std::invalid_argument &e) {
            EXPECT_EQ(std::string(e.what()), "Unexpected ZEL submode " + std::to_string(bad));
        }
    }
}
