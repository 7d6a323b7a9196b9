// Message-buffer rules without a window: near-key lookups and row snapping, the buffer-choice
// table of a data frame between two buffers, the missing-frame mark, stalled buffers, and
// 16- and 32-bit checksums of assembled texts.
#include "DecodedText.h"
#include "Varicode.h"
#include "ZELSubmode.h"
#include "buffer_rules.h"

#include <gtest/gtest.h>

using namespace qv::rx;

TEST(NearKeys, LowestKeyWithinTheThresholdNotTheNearest)
{
    QMap<int, int> map{{1492, 1}, {1502, 2}, {101495, 3}, {101512, 4}};
    struct Case
    {
        int offset, threshold;
        std::optional<int> key, second;
    };
    // clang-format off
    const Case cases[] = {
        {1500, 10, 1492, 101495},       // 1492 and 1502 both within: the lowest
        {1502, 10, 1502, 101495},       // the offset itself first
        {1520, 10, std::nullopt, 101512},
        {1503, 2, 1502, std::nullopt},
        {1500, -1, std::nullopt, std::nullopt}, // an invalid submode's threshold
        {1522, 10, std::nullopt, 101512},
        {1523, 10, std::nullopt, std::nullopt},
    };
    // clang-format on
    for (auto const &c : cases) {
        EXPECT_EQ(nearKey(map, c.offset, c.threshold), c.key) << c.offset << "/" << c.threshold;
        EXPECT_EQ(nearSecondKey(map, c.offset, c.threshold), c.second) << c.offset << "/" << c.threshold;
    }
    EXPECT_EQ(rxThresholdOr(0), 10);
    EXPECT_EQ(rxThresholdOr(8), 50);
    EXPECT_EQ(rxThresholdOr(3), -1);
}

TEST(NearKeys, SnappingMovesTheLowestRowOnly)
{
    QMap<int, QList<int>> rows{{992, {1}}, {1002, {2}}};
    EXPECT_TRUE(snapRow(rows, 1000, ZEL::Submode::rxThreshold(0)));
    EXPECT_EQ(rows.keys(), (QList<int>{1000, 1002}));
    EXPECT_EQ(rows.value(1000), QList<int>{1});
    EXPECT_FALSE(snapRow(rows, 1000, 10)); // a row at the offset stays where it is
    EXPECT_FALSE(snapRow(rows, 1200, 10)); // nothing near
    EXPECT_EQ(rows.size(), 2);

    moveKey(rows, 1002, 1000); // replaces what is there
    EXPECT_EQ(rows.keys(), QList<int>{1000});
    EXPECT_EQ(rows.value(1000), QList<int>{2});
}

// The eight rows of the table that decides between the primary buffer near a data frame and a
// second buffer (offset + 100000) near it.
TEST(BufferChoice, EightRows)
{
    struct Row
    {
        bool primaryRecent, secondRecent, secondCheaper, second;
    };
    // clang-format off
    const Row rows[] = {
        {true,  true,  true,  true},
        {true,  true,  false, false},
        {true,  false, true,  true},
        {true,  false, false, true},
        {false, true,  true,  false},
        {false, true,  false, false},
        {false, false, true,  true},
        {false, false, false, false},
    };
    // clang-format on
    for (auto const &r : rows)
        EXPECT_EQ(useSecondBuffer(r.primaryRecent, r.secondRecent, r.secondCheaper), r.second)
            << r.primaryRecent << r.secondRecent << r.secondCheaper;
}

TEST(BufferChoice, CostAndRecency)
{
    EXPECT_EQ(bufferCost(-1, 0, 1000, 0), 1.0e9);
    EXPECT_NEAR(bufferCost(1000, 0.1f, 1006, 0.3f), 8.0, 1e-4);
    EXPECT_NEAR(bufferCost(1006, 0.3f, 1006, 0.3f), 0.0, 1e-6);

    const QDateTime t{QDate{2024, 2, 2}, QTime{8, 0, 0}, Qt::UTC};
    struct Case
    {
        qint64 ago;
        int period;
        bool recent;
    };
    // period / 2 in whole seconds: 7 for Normal, 5 for Fast, 2 for Ultra
    const Case cases[] = {{6, 15, true}, {7, 15, false}, {4, 10, true},  {5, 10, false},
                          {1, 4, true},  {2, 4, false},  {-30, 15, true}};
    for (auto const &c : cases)
        EXPECT_EQ(bufferRecent(t.addSecs(-c.ago), t, c.period), c.recent) << c.ago << "/" << c.period;
    EXPECT_FALSE(bufferRecent(QDateTime(), t, 15));
}

TEST(IdleMark, DueFromOneAndAHalfPeriods)
{
    const QString mfi = QStringLiteral("…");
    struct Case
    {
        int submode, bits;
        QString text;
        qint64 age;
        bool due;
    };
    // clang-format off
    const Case cases[] = {
        {0, 1, "HELLO", 22, false}, {0, 1, "HELLO", 23, true}, {0, 0, "HELLO", 500, true},
        {1, 0, "X", 14, false},     {1, 0, "X", 15, true},
        {2, 0, "X", 8, false},      {2, 0, "X", 9, true},
        {4, 0, "X", 44, false},     {4, 0, "X", 45, true},
        {8, 0, "X", 5, false},      {8, 0, "X", 6, true},
        {0, 2, "END", 100, false},  // the message ended
        {0, 3, "ONE", 100, false},  // a single-frame message ended too
        {0, 0, mfi, 100, false},    // already marked
        {0, 0, "X", -3600, false},  // the clock was stepped back
    };
    // clang-format on
    for (auto const &c : cases)
        EXPECT_EQ(missingFrameDue(c.bits, c.text, mfi, c.age, ZEL::Submode::period(c.submode)), c.due)
            << c.submode << " " << c.bits << " " << c.age;
}

TEST(StalledBuffer, CompletesFrom61DropsFrom91)
{
    const std::pair<qint64, BufferFate> cases[] = {
        {0, BufferFate::Keep},  {60, BufferFate::Keep},    {61, BufferFate::Complete}, {90, BufferFate::Complete},
        {91, BufferFate::Drop}, {86400, BufferFate::Drop}, {-90, BufferFate::Keep},    {-91, BufferFate::Drop},
    };
    for (auto const &[age, fate] : cases)
        EXPECT_EQ(bufferFate(age), fate) << age;
}

TEST(Checksum, SixteenAndThirtyTwoBitsRightAndWrong)
{
    const QString msg = QStringLiteral("HELLO THERE HOW ARE YOU");
    const QString c16 = Varicode::checksum16(msg);
    const QString c32 = Varicode::checksum32(msg);
    ASSERT_EQ(c16.size(), 3);
    ASSERT_EQ(c32.size(), 6);
    QString wrong16 = c16;
    wrong16[0] = wrong16[0] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    QString wrong32 = c32;
    wrong32[5] = wrong32[5] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    struct Case
    {
        const char *name;
        int kind;
        QString text;
        bool valid;
        QString message;
    };
    const Case cases[] = {
        {"16 right", 16, msg + " " + c16, true, msg},
        {"16 right, leading blanks", 16, "  " + msg + " " + c16, true, msg},
        {"16 wrong", 16, msg + " " + wrong16, false, msg},
        {"32 right", 32, msg + " " + c32, true, msg},
        {"32 wrong", 32, msg + " " + wrong32, false, msg},
        {"16 cut short", 16, "AB", false, "AB"},
        {"another width fails", 8, msg + " " + c16, false, msg + " " + c16},
    };
    for (auto const &c : cases) {
        const auto r = verifyChecksummedText(c.kind, c.text);
        EXPECT_EQ(r.valid, c.valid) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
    }

    // Through the command: " MSG" carries 16 bits; " GRID" is buffered without a check; a
    // command that is not buffered hands on the whole text.
    ASSERT_EQ(Varicode::isCommandChecksumed(" MSG"), 16);
    auto r = verifyBufferedText("K1ABC", " MSG", msg + " " + c16 + "   ");
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.message, msg);
    EXPECT_EQ(r.checksum, c16);
    r = verifyBufferedText("K1ABC", " MSG", msg + " " + wrong16);
    EXPECT_FALSE(r.valid);
    r = verifyBufferedText("K1ABC", " GRID", " FN42AB  ");
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.message, " FN42AB");
    r = verifyBufferedText("K1ABC", "?", "ANYTHING ");
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.message, "ANYTHING");

    // A message to "@APRSIS" travels without a checksum (the framing adds none): its whole text
    // is handed on; the same text to a station still fails.
    struct Aprs
    {
        const char *to, *cmd, *text;
        bool valid;
    };
    // clang-format off
    Aprs const aprs[] = {
        {"@APRSIS", " MSG TO:", "K1ABC HELLO ONE DE N0CALL", true},
        {"@APRSIS", " MSG",     "TO:K1ABC HELLO DE N0CALL",  true},
        {"K1ABC",   " MSG TO:", "K1ABC HELLO ONE DE N0CALL", false},
        {"@APRSISX", " MSG",    "TO:K1ABC HELLO DE N0CALL",  false},
    };
    // clang-format on
    for (auto const &a : aprs) {
        r = verifyBufferedText(a.to, a.cmd, QString::fromLatin1(a.text) + "  ");
        EXPECT_EQ(r.valid, a.valid) << a.to << a.cmd;
        if (a.valid) {
            EXPECT_EQ(r.message, a.text);
            EXPECT_TRUE(r.checksum.isEmpty());
        }
    }
    // What the framing sends to "@APRSIS" is what this check takes.
    Varicode::MessageInfo info;
    auto const frames = Varicode::buildMessageFrames("W2DEF", "FN20", "", "@APRSIS MSG TO:K1ABC HELLO ONE DE N0CALL",
                                                     false, false, 0, &info);
    QString data;
    for (int i = 1; i < frames.size(); ++i)
        data += DecodedText(frames[i].first, frames[i].second, 0).message();
    r = verifyBufferedText(info.to, info.cmd, data);
    EXPECT_TRUE(r.valid) << data.toStdString();
    EXPECT_EQ(r.message, "K1ABC HELLO ONE DE N0CALL");
}
