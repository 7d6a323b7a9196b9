// Receive-text and call-activity rules without a window: offset bindings (10 Hz keys, ageing,
// closing, deleted blocks), the blocked-sender filter, line texts with on-air markup shown
// literally, the heartbeat rate limit and the station, all-call and group tests.
#include "call_rules.h"
#include "rx_text_rules.h"

#include <gtest/gtest.h>

using namespace qv::rx;

namespace {
// Fixed UTC instant: every age below is a difference from it, so neither the machine's clock nor
// its time zone affects a result.
const QDateTime t0{QDate{2024, 6, 1}, QTime{12, 0, 0}, Qt::UTC};

struct Bindings
{
    QMap<int, int> blocks;
    QMap<int, QDateTime> times;
    // Works directly on the two maps above, which is why the tests can inspect them after each
    // write. They must stay declared before it, since members are initialised in declaration
    // order.
    RxBindings b{blocks, times};

    // One write as the receive text makes it: age, look up, a first frame forgets, bind or
    // unbind. Returns the block found (-1 new) and the key used.
    std::pair<int, int> write(int freq, QDateTime const &now, bool isNewLine, bool isLast, int newBlock)
    {
        // Taken from the offset as received, because find() may move freq to the key that matched,
        // such as 1512 to 1510.
        const BindingKeys keys = bindingKeys(freq);
        // Ageing has to precede the lookup, otherwise a binding 61 s old would still be found and
        // its line continued.
        b.age(now);
        int block = b.find(freq);
        // A first frame never continues a line, even when its offset is still bound. The old keys
        // go and the block found is discarded, so the new message gets newBlock.
        if (isNewLine) {
            b.forgetKeys(freq);
            block = -1;
        }
        // A found block wins over newBlock; newBlock is used only when nothing was found.
        const int written = block >= 0 ? block : newBlock;
        if (isLast)
            b.unbindBlock(written);
        else
            b.bind(freq, keys, written, now);
        // Reports the lookup result, not the block written, so a miss shows as -1 even though
        // newBlock was then bound.
        return {block, freq};
    }
};
} // namespace

TEST(Bindings, TenHertzKeysContinueALine)
{
    struct Case
    {
        const char *name;
        int first, second;
        qint64 secondsLater;
        int foundBlock, keyUsed;
    };
    // clang-format off
    const Case cases[] = {
        {"same offset", 1500, 1500, 10, 7, 1500},
        {"1507 through the 10 Hz key 1500", 1500, 1507, 10, 7, 1500},
        {"1495 through 1490 + 10", 1500, 1495, 10, 7, 1500},
        {"1512 through 1510, the first message's f10up", 1500, 1512, 10, 7, 1510},
        {"1521 is too far", 1500, 1521, 10, -1, 1521},
        {"60 s later still bound", 1500, 1500, 60, 7, 1500},
        {"61 s later aged out", 1500, 1500, 61, -1, 1500},
    };
    // clang-format on
    for (auto const &c : cases) {
        Bindings b;
        // Binds block 7 in a fresh fixture, so no case sees another's keys. The second write
        // offers 9, so a 7 can only come from the lookup.
        b.write(c.first, t0, true, false, 7);
        const auto [block, key] = b.write(c.second, t0.addSecs(c.secondsLater), false, false, 9);
        EXPECT_EQ(block, c.foundBlock) << c.name;
        EXPECT_EQ(key, c.keyUsed) << c.name;
    }
}

TEST(Bindings, LastFrameAndNewFirstFrameEndALine)
{
    Bindings b;
    b.write(1500, t0, true, false, 3);
    EXPECT_EQ(b.blocks.size(), 2);                  // 1500 (also its 10 Hz key) and 1510
    // 1507 finds block 3 through key 1500. Unbinding works by block, so key 1510 goes too, along
    // with both times.
    b.write(1507, t0.addSecs(15), false, true, -1); // the last frame closes it
    EXPECT_TRUE(b.blocks.isEmpty());
    EXPECT_TRUE(b.times.isEmpty());

    b.write(1500, t0, true, false, 3);
    const auto [block, key] = b.write(1500, t0.addSecs(5), true, false, 4); // a new message
    EXPECT_EQ(block, -1);
    EXPECT_EQ(b.blocks.value(1500), 4);
    // The neighbouring key must move to block 4 as well, or a later frame near 1510 would continue
    // the old message.
    EXPECT_EQ(b.blocks.value(1510), 4);
}

TEST(Bindings, DeletedBlocksRenumber)
{
    QMap<int, int> blocks{{100, 5}, {200, 8}, {300, 9}, {400, 10}, {500, 11}, {600, 14}};
    QMap<int, QDateTime> times;
    for (auto it = blocks.cbegin(); it != blocks.cend(); ++it)
        times.insert(it.key(), t0);
    RxBindings b{blocks, times};
    // The arguments are the last deleted block and the count, so 10 and 2 cover 9 to 10. Bindings
    // to those are dropped, higher ones shift down by 2 (11 to 9, 14 to 12), and 5 and 8 stay.
    b.blocksRemoved(10, 2); // blocks 9 and 10 deleted
    EXPECT_EQ(blocks, (QMap<int, int>{{100, 5}, {200, 8}, {500, 9}, {600, 12}}));
    // Times must lose the same keys as blocks, so the two maps keep describing the same bindings.
    EXPECT_EQ(times.keys(), (QList<int>{100, 200, 500, 600}));
    b.blocksRemoved(3, 0);
    EXPECT_EQ(blocks.size(), 4);
}

TEST(BlockedSender, HidesTheRestOfThatMessageAtThatOffset)
{
    const QSet<QString> list{QStringLiteral("K1BAD")};
    struct Write
    {
        QString text;
        int freq;
        bool first, last, hidden;
    };
    // clang-format off
    const Write writes[] = {
        {"K1BAD: HELLO", 1500, true, false, true},   // blocked sender's first frame
        {"MORE TEXT", 1500, false, false, true},     // its next frame at that offset
        {"MORE TEXT", 1501, false, false, false},    // 1 Hz away: shown (exact offset)
        {"END", 1500, false, true, true},            // its last frame, then the offset is free
        {"AFTER", 1500, false, false, false},
        {"K1BAD/P: HI", 1600, true, false, true},    // base callsign
        {"W2OK: HI", 1600, true, false, false},      // the next message judged afresh
        {"k1bad : lower case", 1700, true, true, true},
        {"", 1800, false, false, false},
    };
    // clang-format on
    QSet<int> offsets;
    // The rows share one offsets set and depend on their order: MORE TEXT is hidden only because
    // the first row marked 1500, and AFTER is shown only because END released it. At 1600 no last
    // frame came, so it is the first frame from W2OK that clears the mark.
    for (auto const &w : writes)
        EXPECT_EQ(hideBlockedSender(list, offsets, w.text, w.freq, w.first, w.last), w.hidden) << w.text.toStdString();
    QSet<int> none;
    EXPECT_FALSE(hideBlockedSender({}, none, "K1BAD: HELLO", 1500, true, false));
}

TEST(LineTexts, OnAirMarkupShownLiterally)
{
    const QDateTime d{QDate{2024, 6, 1}, QTime{9, 5, 7}, Qt::UTC};
    EXPECT_EQ(offsetLabel(1500), "1500");
    // 101500 less 100000 gives 1500, and the suffix keeps it distinct from a plain 1500.
    EXPECT_EQ(offsetLabel(101500), "1500a");
    // Markup in the message is escaped while its newline becomes a real tag. A single blank stays
    // as it is, but a run of two becomes non-breaking so that HTML does not collapse it.
    EXPECT_EQ(receiveLineHtml(d, 1500, "K1ABC: <b>& SEE  YOU\nX"),
              "09:05:07 - (1500) - K1ABC: &lt;b&gt;&amp; SEE&nbsp;&nbsp;YOU<br/>X");
    // Message text may itself contain placeholders. Filling the line with chained QString::arg
    // calls after inserting the text would replace them.
    EXPECT_EQ(receiveLineHtml(d, 101006, "%1 %2"), "09:05:07 - (1006a) - %1 %2");
    EXPECT_EQ(noticeLineHtml(d, "<i>relay</i>"), "<strong>09:05:07 - &lt;i&gt;relay&lt;/i&gt;</strong>");
    EXPECT_EQ(closeLine("BYE  ", "\u2662"), "BYE \u2662 ");
    // Leading blanks in the shown line do not matter, but the time does: one second's difference
    // in the next check makes it a different line.
    EXPECT_TRUE(repeatsShownReply("K1ABC: W2DEF ACK ", "  09:05:07 - (1500) - K1ABC: W2DEF ACK ", d));
    EXPECT_FALSE(repeatsShownReply("K1ABC: W2DEF ACK ", "09:05:06 - (1500) - K1ABC: W2DEF ACK ", d));
    // A heartbeat SNR reply counts as a repeat even though the shown line differs; a plain SNR
    // reply does not.
    EXPECT_TRUE(repeatsShownReply("K1ABC: W2DEF HEARTBEAT SNR -10 ", "09:05:07 - (1500) - x", d));
    EXPECT_FALSE(repeatsShownReply("K1ABC: W2DEF SNR -10 ", "09:05:07 - (1500) - x", d));
}

TEST(HeartbeatRateLimit, FiftyFiveMinutes)
{
    struct Case
    {
        qint64 secondsApart;
        bool tooSoon;
    };
    // The limit is 55 * 60 = 3300 s, and exactly 3300 is already allowed. A negative distance,
    // with the last heartbeat in the future, still counts as too soon.
    const Case cases[] = {{3299, true}, {3300, false}, {0, true}, {-60, true}, {86400, false}};
    for (auto const &c : cases)
        EXPECT_EQ(heartbeatTooSoon(t0, t0.addSecs(c.secondsApart)), c.tooSoon) << c.secondsApart;
    // With no earlier heartbeat the time is invalid and nothing is held back.
    EXPECT_FALSE(heartbeatTooSoon(QDateTime(), t0));
}

TEST(CallTests, StationAllCallAndGroups)
{
    struct Case
    {
        QString text, myCall;
        bool mine;
    };
    // The call must match as a whole word, so W2DEFX is not W2DEF. A portable W2DEF/P also answers
    // to its base call, an empty own call matches nothing, and lower-case text does not match.
    const Case cases[] = {
        {"K1ABC: W2DEF HELLO", "W2DEF", true},  {"K1ABC: W2DEFX HELLO", "W2DEF", false},
        {"K1ABC: W2DEF/P HI", "W2DEF/P", true}, {"K1ABC: W2DEF HI", "W2DEF/P", true},
        {"K1ABC: HELLO", "W2DEF/P", false},     {"K1ABC: W2DEF HI", "", false},
        {"k1abc: w2def hi", "W2DEF", false},
    };
    for (auto const &c : cases)
        EXPECT_EQ(isMyCallIncluded(c.text, c.myCall), c.mine)
            << c.text.toStdString() << " / " << c.myCall.toStdString();

    EXPECT_TRUE(isAllCallIncluded("K1ABC: @ALLCALL CQ"));
    EXPECT_TRUE(isAllCallIncluded("@HB HEARTBEAT"));
    EXPECT_TRUE(isAllCallIncluded("@HBNET hello")); // begins with @HB
    EXPECT_FALSE(isAllCallIncluded("@allcall"));
    const QSet<QString> groups{"@GROUP42", "@CLUB"};
    EXPECT_TRUE(isGroupCallIncluded("@CLUB", groups));
    // A group name matches when it stands alone, not with words after it, and case counts.
    EXPECT_FALSE(isGroupCallIncluded("@CLUB HELLO", groups));
    EXPECT_FALSE(isGroupCallIncluded("@club", groups));
}
