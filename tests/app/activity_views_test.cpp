// The activity views in the real main window offscreen on the test clock: the band table's
// window, filter, lines, sorts, selection and colours; the offset marks; the call table's ageing,
// marks, sorts, station data and group rows; clicks, double clicks and the selected callsign.
#include "PillRenderer.h"
#include "TransmitTextEdit.h"
#include "artifacts.h"
#include "views_fixture.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using qvtest::ViewsWindow;
using ActivityDetail = UI_Constructor::ActivityDetail;
using CallDetail = UI_Constructor::CallDetail;
// The end mark expected after a message's last frame. The expected texts below are built with it,
// so it has to equal the configured mark.
QString const kEot = QStringLiteral("\u2662");

// ---------------------------------------------------------------- band table

TEST(BandTable, WindowAgeingAndSelectedOffset)
{
    // Ageing is counted in minutes, so 2 means 120 s. At 1000 and 1200 every frame is older and
    // the rows go. At 1500 the window takes the last two by arrival, not by time: TWO at 5 s and
    // THREE at 119 s, both still fresh. A time in the future counts as fresh.
    ViewsWindow v;
    v.setKey("Configuration/ActivityAging", 2);
    v.setKey("Configuration/BandActivityFramesShown", 2);
    auto &w = v.start();
    v.addFrame(1000, v.frame("OLD ", v.ago(180)));
    v.addFrame(1200, v.frame("AGED ", v.ago(400)));
    v.addFrame(1200, v.frame("AGED TOO", v.ago(300)));
    v.addFrame(1500, v.frame("ONE ", v.ago(10)));
    v.addFrame(1500, v.frame("TWO ", v.ago(5)));
    v.addFrame(1500, v.frame("THREE", v.ago(119))); // the window keeps the last two; 1:59 is fresh
    v.addFrame(1700, v.frame("FUTURE", v.now().addSecs(600)));
    w.displayBandActivity();
    EXPECT_EQ(v.bandOffsets(), (QList<int>{1500, 1700}));
    EXPECT_EQ(ViewsWindow::column(v.band(), 5), (QStringList{"TWO THREE", "FUTURE"}));
    EXPECT_EQ(ViewsWindow::column(v.band(), 0), (QStringList{"1500 Hz", "1700 Hz"}));

    // The selected offset never ages: select 1500, let everything age, redraw.
    ViewsWindow::click(v.band(), 0);
    // An hour on, 1500 is far past the limit and stays only because it is selected. The frame at
    // 1700 was 600 s ahead, is now 3000 s old, and goes.
    v.advance(3600);
    w.displayBandActivity();
    EXPECT_EQ(v.bandOffsets(), (QList<int>{1500}));
    EXPECT_EQ(ViewsWindow::selectedRows(v.band()), (QList<int>{0}));
}

TEST(BandTable, FramesShownKeyZeroKeepsOneFrameAndAgeingZeroKeepsAll)
{
    ViewsWindow v;
    v.setKey("Configuration/BandActivityFramesShown", 0); // the store keeps at least one
    auto &w = v.start();
    // The frames are three and two days old and no ageing is set, so age removes neither. FIRST is
    // missing from the result only because the window is one frame long.
    v.addFrame(800, v.frame("FIRST ", v.ago(86400 * 3)));
    v.addFrame(800, v.frame("LAST", v.ago(86400 * 2)));
    w.displayBandActivity();
    EXPECT_EQ(ViewsWindow::column(v.band(), 5), (QStringList{"LAST"}));
}

TEST(BandTable, HeartbeatAndAcknowledgementFilter)
{
    // Each case puts its frames at one offset in arrival order. The filter looks at neighbours: a
    // frame ending in ": " goes with the heartbeat after it, and a " MSG ID " frame is shown only
    // if the frame before it in the window was shown.
    struct Case
    {
        const char *name;
        QStringList frames;
        bool showHeartbeats;
        QStringList expected; // the line texts
    };
    Case const cases[] = {
        {"heartbeat hides the call before it", {"Q1BBB: ", "@HB HEARTBEAT FN42 "}, false, {}},
        {"shown heartbeats join", {"Q1BBB: ", "@HB HEARTBEAT FN42 "}, true, {"Q1BBB: @HB HEARTBEAT FN42"}},
        {"@HB alone", {"Q1BBB: HI ", "X @HB Y"}, false, {"Q1BBB: HI"}},
        {"a call without ': ' stays", {"Q1BBB:", " HEARTBEAT FN42"}, false, {"Q1BBB:"}},
        {"msg id first in the window", {" MSG ID 5 "}, false, {}},
        {"msg id after a hidden frame", {"Q1BBB: ", " HEARTBEAT ", " MSG ID 5 "}, false, {}},
        {"msg id after a shown frame", {"Q1BBB: HELLO ", " MSG ID 5 "}, false, {"Q1BBB: HELLO  MSG ID 5"}},
        {"msg id shown with heartbeats on", {" MSG ID 5 "}, true, {"MSG ID 5"}},
        {"white space only gives no row", {"   ", " "}, false, {}},
    };
    for (Case const &c : cases) {
        // A new window for each case, as frames left from the case before would share offset 1000
        // and its window.
        ViewsWindow v;
        auto &w = v.start(false);
        w.ui->actionShow_Band_Heartbeats_and_ACKs->setChecked(c.showHeartbeats);
        for (QString const &text : c.frames)
            v.addFrame(1000, v.frame(text, v.ago(30)));
        w.displayBandActivity();
        // The line texts keep the blanks of their frames, so the ends are trimmed before
        // comparing: " MSG ID 5 " becomes "MSG ID 5". Inner blanks stay, as in "HELLO  MSG ID 5".
        // An empty expected list means there is no row at all.
        QStringList texts = ViewsWindow::column(v.band(), 5);
        for (QString &t : texts)
            t = t.trimmed();
        EXPECT_EQ(texts, c.expected) << c.name;
    }
}

TEST(BandTable, DecorationToolTipAndLinePerMessage)
{
    ViewsWindow v;
    auto &w = v.start(false);
    // Bit 1 marks the first frame of a message and bit 2 the last; HELLO has both and stands
    // alone, while NEXT and MORE form one message. The last argument is low confidence, which puts
    // the text in brackets.
    v.addFrame(1000, v.frame("HELLO", v.ago(50), -10, 0, 1 | 2, true)); // one low-confidence frame message
    v.addFrame(1000, v.frame("NEXT", v.ago(40), -10, 0, 1));
    v.addFrame(1000, v.frame(" MORE ", v.ago(30), -10, 0, 2));
    w.displayBandActivity();
    ASSERT_EQ(v.band()->rowCount(), 1);
    QString const expected = QStringLiteral("[HELLO] %1 NEXT MORE %1").arg(kEot);
    EXPECT_EQ(v.band()->item(0, 5)->text(), expected);
    // The tool tip is rich text, forced by the leading <qt/>, and separates messages with two line
    // breaks where the cell has a blank.
    EXPECT_EQ(v.band()->item(0, 5)->toolTip(), QStringLiteral("<qt/>[HELLO] %1<br/><br/> NEXT MORE %1").arg(kEot));

    // A line per message: two lines at the offset, the last one the newest.
    w.ui->actionBand_Activity_Line_Per_Message->setChecked(true);
    w.displayBandActivity();
    EXPECT_EQ(ViewsWindow::column(v.band(), 5),
              (QStringList{QStringLiteral("[HELLO] %1").arg(kEot), QStringLiteral("NEXT MORE %1").arg(kEot)}));
    // The time stored at UserRole + 1 is that of the line's first frame: for NEXT MORE it is 40 s
    // ago. The tool tip of the age column shows the newest frame instead, 30 s ago. The stored
    // time can tell apart two lines of the same offset.
    EXPECT_EQ(v.band()->item(0, 0)->data(Qt::UserRole + 1).toDateTime(), v.ago(50));
    EXPECT_EQ(v.band()->item(1, 0)->data(Qt::UserRole + 1).toDateTime(), v.ago(40));
    EXPECT_EQ(v.band()->item(1, 1)->toolTip(), v.ago(30).toString(Qt::TextDate));
}

TEST(BandTable, SortKeysAndCells)
{
    ViewsWindow v;
    auto &w = v.start(false);
    // The submodes are set so that number order and speed order differ. Sorting by submode goes
    // from slow to fast, 4, 0, 1, 2, 8, which gives 1100, 1300, 1400, 1000, 1200.
    v.addFrame(1000, v.frame("A", v.ago(30), -61, 2));
    v.addFrame(1100, v.frame("B", v.ago(10), 61, 4));
    v.addFrame(1200, v.frame("C", v.ago(20), -5, 8));
    v.addFrame(1300, v.frame("D", v.ago(40), 7, 0));
    v.addFrame(1400, v.frame("E", v.ago(25), -20, 1));
    // Without a line per message the sort follows the window's newest record, here a hidden
    // heartbeat, while the cells show the last shown frame.
    v.addFrame(1400, v.frame(" HEARTBEAT ", v.ago(5), 30, 1));
    struct Case
    {
        const char *key;
        QList<int> offsets;
    };
    // The hidden heartbeat at 1400 decides its place: with its age of 5 s it is the newest row,
    // while the shown frame's 25 s would put it between 1000 and 1200. An unknown key gives the
    // order by offset.
    Case const cases[] = {
        {"offset", {1000, 1100, 1200, 1300, 1400}},    {"-offset", {1400, 1300, 1200, 1100, 1000}},
        {"snr", {1100, 1200, 1300, 1400, 1000}},  // 61 first, -61 last
        {"-snr", {1100, 1400, 1300, 1200, 1000}}, // as they are: 61, 30, 7, -5, -61
        {"submode", {1100, 1300, 1400, 1000, 1200}},   {"-submode", {1200, 1000, 1400, 1300, 1100}},
        {"timestamp", {1300, 1000, 1200, 1100, 1400}}, {"-timestamp", {1400, 1100, 1200, 1000, 1300}},
        {"nonsense", {1000, 1100, 1200, 1300, 1400}},
    };
    for (Case const &c : cases) {
        w.setSortBy("bandActivity", c.key);
        w.displayBandActivity();
        EXPECT_EQ(v.bandOffsets(), c.offsets) << c.key;
    }
    w.setSortBy("bandActivity", "offset");
    w.displayBandActivity();
    // An SNR beyond 60 either way leaves the cell empty, so 1000 and 1100 show nothing. At 1400
    // the cell shows -20 from the shown frame, not the heartbeat's 30.
    EXPECT_EQ(ViewsWindow::column(v.band(), 2), (QStringList{"", "", "-05 dB", "+07 dB", "-20 dB"}));
    // Below a minute the age is rounded down to steps of 15 s: 10 s is "now", 20 s and 25 s are
    // "15s", 30 s and 40 s are "30s".
    EXPECT_EQ(ViewsWindow::column(v.band(), 1), (QStringList{"30s", "now", "15s", "30s", "15s"}));
    EXPECT_EQ(v.band()->item(4, 0)->data(Qt::UserRole).toInt(), 1400);
    EXPECT_TRUE(v.band()->isColumnHidden(3));
    EXPECT_TRUE(v.band()->isColumnHidden(4));
    EXPECT_FALSE(v.band()->isColumnHidden(0));
}

TEST(BandTable, SpeedCellsOfBothTables)
{
    // The expected short text and tool tip for a submode. Both tables have to agree, although the
    // speed is column 4 in the band table and column 6 in the call table.
    struct Case
    {
        int submode;
        const char *cell;
        const char *tip;
    };
    // 3 and -1 name no submode: a damaged stored record.
    Case const cases[] = {{0, "N", "NORMAL"},
                          {1, "F", "FAST"},
                          {2, "ZEL 40 wpm", "ZEL 40 wpm"},
                          {4, "S", "SLOW"},
                          {8, "ZEL 60 wpm", "ZEL 60 wpm"},
                          {3, "?", "?"},
                          {-1, "?", "?"}};
    ViewsWindow v;
    auto &w = v.start(false);
    int offset = 500;
    for (Case const &c : cases) {
        v.addFrame(offset, v.frame("X", v.ago(10), 0, c.submode));
        // The callsign is built from the offset, Q5AAA at 500 up to Q11AAA at 1100, so the second
        // loop can find both rows again by counting the offset up in the same way.
        v.addStation(v.station(QStringLiteral("Q%1AAA").arg(offset / 100), offset, v.ago(10), 0, {}, c.submode));
        offset += 100;
    }
    w.displayActivity(true);
    offset = 500;
    for (Case const &c : cases) {
        int const br = v.bandRowOf(offset);
        int const cr = v.callRowOf(QStringLiteral("Q%1AAA").arg(offset / 100));
        ASSERT_GE(br, 0);
        ASSERT_GE(cr, 0);
        EXPECT_EQ(v.band()->item(br, 4)->text(), c.cell) << c.submode;
        EXPECT_EQ(v.band()->item(br, 4)->toolTip(), c.tip) << c.submode;
        EXPECT_EQ(v.calls()->item(cr, 6)->text(), c.cell) << c.submode;
        EXPECT_EQ(v.calls()->item(cr, 6)->toolTip(), c.tip) << c.submode;
        offset += 100;
    }
    // Selecting the band row of an unknown submode: tolerance 0, no throw.
    v.band()->selectRow(v.bandRowOf(1000));
    EXPECT_EQ(w.callsignSelected(false), "Q10AAA");
}

TEST(BandTable, SelectionAcrossRedrawsWithAndWithoutLinePerMessage)
{
    ViewsWindow v;
    v.setKey("Configuration/BandActivityFramesShown", 4);
    auto &w = v.start();
    w.ui->actionBand_Activity_Line_Per_Message->setChecked(true);
    // Bits 1 and 2 together make every frame a whole message, so with a line per message each
    // frame gives one row.
    v.addFrame(900, v.frame("OTHER", v.ago(60), -10, 0, 1 | 2));
    v.addFrame(1500, v.frame("FIRST MESSAGE", v.ago(50), -10, 0, 1 | 2));
    v.addFrame(1500, v.frame("SECOND MESSAGE", v.ago(40), -10, 0, 1 | 2));
    w.displayBandActivity();
    ASSERT_EQ(v.bandOffsets(), (QList<int>{900, 1500, 1500}));
    ViewsWindow::click(v.band(), 1); // the older line of 1500
    ASSERT_EQ(ViewsWindow::selectedRows(v.band()), (QList<int>{1}));

    v.addFrame(1500, v.frame("THIRD MESSAGE", v.ago(30), -10, 0, 1 | 2));
    w.displayBandActivity();
    EXPECT_EQ(ViewsWindow::selectedRows(v.band()), (QList<int>{1})) << "the same line while it is in the window";
    EXPECT_TRUE(v.band()->item(1, 5)->text().startsWith("FIRST MESSAGE"));

    // Two more messages push it out of the four-frame window: the newest line of 1500 instead.
    v.addFrame(1500, v.frame("FOURTH MESSAGE", v.ago(20), -10, 0, 1 | 2));
    v.addFrame(1500, v.frame("FIFTH MESSAGE", v.ago(10), -10, 0, 1 | 2));
    w.displayBandActivity();
    ASSERT_EQ(v.band()->rowCount(), 5);
    EXPECT_EQ(ViewsWindow::selectedRows(v.band()), (QList<int>{4}));
    EXPECT_TRUE(v.band()->item(4, 5)->text().startsWith("FIFTH MESSAGE"));

    // Without a line per message the offset's one line stays selected.
    w.ui->actionBand_Activity_Line_Per_Message->setChecked(false);
    w.displayBandActivity();
    EXPECT_EQ(v.bandOffsets(), (QList<int>{900, 1500}));
    EXPECT_EQ(ViewsWindow::selectedRows(v.band()), (QList<int>{1}));

    // A selected offset that has no line any more leaves nothing selected.
    w.m_bandActivity.remove(1500);
    w.displayBandActivity();
    EXPECT_TRUE(ViewsWindow::selectedRows(v.band()).isEmpty());
    EXPECT_TRUE(w.callsignSelected(false).isEmpty());
}

// Checks which colour wins when several apply to one line: primary words over secondary words, and
// secondary words over CQ and the directed mark. Words count only when whole.
TEST(BandTable, ColourPrecedence)
{
    ViewsWindow v;
    v.setKey("Configuration/PrimaryHighlightWords", QStringList{"FIRSTWORD"});
    v.setKey("Configuration/SecondaryHighlightWords", QStringList{"SECONDWORD"});
    auto &w = v.start(false);
    QColor const myCall = w.m_config->color_MyCall();
    QColor const cq = w.m_config->color_CQ();
    QColor const primary = w.m_config->color_primary_highlight();
    QColor const secondary = w.m_config->color_secondary_highlight();
    struct Case
    {
        int offset;
        const char *text;
        int mark; // 0 none, 1 directed, 2 directed with highlight suppressed
        QColor expected;
    };
    // At 700 CQ is found between ':' and '>', so those end a word as a blank does. At 1000 neither
    // CQX nor SECONDWORDS matches and the line stays plain. An invalid QColor stands for no
    // background.
    Case const cases[] = {
        {500, "Q1BBB: HELLO", 1, myCall},
        {600, "Q1BBB: HELLO", 2, QColor()},
        {700, "Q1BBB:CQ>CQ", 0, cq},
        {800, "Q1BBB: CQ SECONDWORD", 1, secondary},
        {900, "Q1BBB: SECONDWORD FIRSTWORD CQ", 1, primary},
        {1000, "Q1BBB: CQX SECONDWORDS", 0, QColor()},
    };
    for (Case const &c : cases) {
        v.addFrame(c.offset, v.frame(c.text, v.ago(20)));
        // The second argument suppresses the highlight. The offsets are 100 Hz apart, so the
        // buckets a mark fills cannot colour another case's line.
        if (c.mark)
            w.markOffsetDirected(c.offset, c.mark == 2);
    }
    w.displayBandActivity();
    for (Case const &c : cases) {
        int const row = v.bandRowOf(c.offset);
        ASSERT_GE(row, 0);
        for (int col = 0; col < 6; ++col) {
            QBrush const b = v.band()->item(row, col)->background();
            if (c.expected.isValid())
                EXPECT_EQ(b.color(), c.expected) << c.offset << " column " << col;
            else
                EXPECT_EQ(b.style(), Qt::NoBrush) << c.offset << " column " << col;
        }
    }
    QString const sheet = v.band()->styleSheet();
    EXPECT_TRUE(sheet.contains(QStringLiteral("background:%1;").arg(w.m_config->color_table_background().name())));
    EXPECT_EQ(v.band()->palette().color(QPalette::Inactive, QPalette::Highlight), w.m_config->color_table_highlight());
}

TEST(OffsetMarks, BucketsFreshnessClearingAndEviction)
{
    ViewsWindow v;
    auto &w = v.start(false);
    // The flag passes out whether the highlight is suppressed. It starts as true so that a hit,
    // marked with false here, shows as a change, and a miss shows by leaving it alone.
    bool flag = true;
    EXPECT_FALSE(w.isDirectedOffset(1500, &flag));
    EXPECT_TRUE(flag) << "an empty cache leaves the flag alone";

    // A mark fills two buckets of 10 Hz: 1503 falls in the one at 1500 and also marks the one at
    // 1510. So 1500 to 1519 answer yes, while 1499 and 1520 do not.
    w.markOffsetDirected(1503, false);
    v.advance(119);
    struct Query
    {
        int offset;
        bool answer;
    };
    for (Query q : {Query{1500, true}, {1509, true}, {1510, true}, {1519, true}, {1499, false}, {1520, false}}) {
        flag = true;
        EXPECT_EQ(w.isDirectedOffset(q.offset, &flag), q.answer) << q.offset;
        EXPECT_EQ(flag, !q.answer) << q.offset;
    }
    // The mark is now exactly 120 s old, which no longer counts as fresh; at 119 s it did.
    v.advance(1);
    EXPECT_FALSE(w.isDirectedOffset(1500, nullptr)) << "120 s later";
    EXPECT_EQ(w.m_directedOffsetCache.size(), 2) << "stale entries stay";

    // Setting the clock back makes the stale entries fresh again. Without that, the answer would
    // be false by age alone and would not show that clearing works. Clearing 1503 has to remove
    // both of its buckets, so 1512 is asked for.
    v.advance(-120);
    w.clearOffsetDirected(1503);
    EXPECT_FALSE(w.isDirectedOffset(1512, nullptr));
    EXPECT_TRUE(w.m_directedOffsetCache.isEmpty());

    // Ten entries fill the cache: a sixth pair pushes out the least recently used.
    for (int offset : {100, 300, 500, 700, 900})
        w.markOffsetDirected(offset, false);
    // This lookup matters for the next step: it counts as a use and keeps 100, the oldest mark,
    // from being pushed out.
    EXPECT_TRUE(w.isDirectedOffset(100, nullptr)); // 100 becomes the most recently used
    w.markOffsetDirected(1100, false);
    EXPECT_TRUE(w.isDirectedOffset(100, nullptr));
    EXPECT_TRUE(w.isDirectedOffset(1110, nullptr));
    // Asks only that the two entries of 300 are not both left. Which of them goes depends on the
    // order of use inside the cache, and that is not fixed here.
    EXPECT_FALSE(w.isDirectedOffset(300, nullptr) && w.isDirectedOffset(310, nullptr));
    EXPECT_EQ(w.m_directedOffsetCache.size(), 10);
}

// ---------------------------------------------------------------- call table

TEST(CallTable, AgeingCountsAndUnreadOrSelectedStations)
{
    ViewsWindow v;
    v.setKey("Configuration/CallsignAging", 10);
    auto &w = v.start();
    // The limit of 10 minutes is exclusive: 599 s stays and 600 s goes. Q3MAIL is an hour old and
    // stays only for its unread message. The callsign of blanks gives no row although it is fresh.
    v.addStation(v.station("Q1FRESH", 1000, v.ago(599)));
    v.addStation(v.station("Q2AGED", 1100, v.ago(600)));
    v.addStation(v.station("Q3MAIL", 1200, v.ago(3600)));
    v.addStation(v.station("Q4SEL", 1300, v.ago(300)));
    v.addStation(v.station("  ", 1400, v.ago(1)));
    w.m_inboxCounts.insert("Q3MAIL", 1);
    w.displayCallActivity();
    EXPECT_EQ(v.stationCalls(), (QStringList{"Q3MAIL", "Q1FRESH", "Q4SEL"}));
    // Three rows but a count of two: the header counts stations within the ageing time, so Q3MAIL
    // is shown and not counted.
    EXPECT_EQ(v.calls()->horizontalHeaderItem(1)->text(), "Callsigns (2)");

    ViewsWindow::click(v.calls(), v.callRowOf("Q4SEL"));
    ASSERT_EQ(w.callsignSelected(false), "Q4SEL");
    // Q4SEL is now 900 s old and Q1FRESH 1199 s. Both rows left are kept for other reasons than
    // age, so the header shows no count.
    v.advance(600);
    w.displayCallActivity();
    EXPECT_EQ(v.stationCalls(), (QStringList{"Q3MAIL", "Q4SEL"})) << "the selected station never ages";
    EXPECT_EQ(v.calls()->horizontalHeaderItem(1)->text(), "Callsigns");
    EXPECT_EQ(ViewsWindow::selectedRows(v.calls()), (QList<int>{v.callRowOf("Q4SEL")}));
}

TEST(CallTable, LabelMarksColoursAndBoldRows)
{
    ViewsWindow v;
    v.setKey("Configuration/RXCallsignBlocklist", QStringList{"Q1BAD", "Q2BASE"});
    v.setKey("Configuration/PrimaryHighlightWords", QStringList{"Q9PRI"});
    auto &w = v.start(false);
    struct Case
    {
        const char *call;
        const char *symbol;
        QString tip;
    };
    // One station for each mark, with the edges of its rule. Q2BASE/P is blocked through its base
    // callsign. A CQ counts for less than 300 s, so 299 s shows "4m" and 300 s shows nothing. A CQ
    // time in the future counts as "now".
    QList<Case> const cases{
        {"Q1BAD", "✕", "Blocked Station"},
        {"Q2BASE/P", "✕", "Blocked Station"},
        {"Q3MAIL", "⚑", "Message Available"},
        {"Q4ACK", "★", "Hearing Your Station (30s)"},
        {"Q5CQ", "☎", "Calling CQ (4m)"},
        {"Q6CQOLD", "", ""},
        {"Q7CQNEXT", "☎", "Calling CQ (now)"},
        {"Q8RELAY", "⚟", "Heard Through Relay (Q0AAA>Q1BBB)"},
        {"Q9PRI", "", ""},
    };
    for (Case const &c : cases) {
        CallDetail d = v.station(c.call, 1000, v.ago(20));
        QString const call = c.call;
        if (call == "Q4ACK")
            d.ackTimestamp = v.ago(30);
        if (call == "Q5CQ")
            d.cqTimestamp = v.ago(299);
        if (call == "Q6CQOLD")
            d.cqTimestamp = v.ago(300);
        if (call == "Q7CQNEXT")
            d.cqTimestamp = v.now().addSecs(900);
        if (call == "Q8RELAY")
            d.through = "Q0AAA>Q1BBB";
        v.addStation(d);
    }
    w.m_inboxCounts.insert("Q3MAIL", 2);
    // A blocked station with a message: it sorts to the top like Q3MAIL, but keeps the blocked
    // mark and is not bold.
    w.m_inboxCounts.insert("Q1BAD", 1);
    w.displayCallActivity();
    // The stations with messages first, then by callsign.
    EXPECT_EQ(v.stationCalls(),
              (QStringList{"Q1BAD", "Q3MAIL", "Q2BASE/P", "Q4ACK", "Q5CQ", "Q6CQOLD", "Q7CQNEXT", "Q8RELAY", "Q9PRI"}));
    for (Case const &c : cases) {
        int const row = v.callRowOf(c.call);
        ASSERT_GE(row, 0);
        EXPECT_EQ(v.calls()->item(row, 0)->text(), QString::fromUtf8(c.symbol)) << c.call;
        EXPECT_EQ(v.calls()->item(row, 0)->toolTip(), c.tip) << c.call;
        // Both the label and the callsign cell carry the callsign as data, so a row can be
        // identified without reading the shown text.
        EXPECT_EQ(v.calls()->item(row, 0)->data(Qt::UserRole).toString(), c.call);
        EXPECT_EQ(v.calls()->item(row, 1)->data(Qt::UserRole).toString(), c.call);
        bool const bold = QString(c.call) == "Q3MAIL";
        for (int col = 0; col < 13; ++col)
            EXPECT_EQ(v.calls()->item(row, col)->font().bold(), bold) << c.call << " column " << col;
    }
    EXPECT_EQ(v.calls()->item(v.callRowOf("Q1BAD"), 0)->foreground().color(), QColor(Qt::red));
    QColor const cq = w.m_config->color_CQ();
    EXPECT_EQ(v.calls()->item(v.callRowOf("Q5CQ"), 4)->background().color(), cq);
    // Column 12 is the last one, so together with column 4 above this shows that the colour covers
    // the row and not just the callsign.
    EXPECT_EQ(v.calls()->item(v.callRowOf("Q7CQNEXT"), 12)->background().color(), cq);
    EXPECT_EQ(v.calls()->item(v.callRowOf("Q6CQOLD"), 4)->background().style(), Qt::NoBrush);
    EXPECT_EQ(v.calls()->item(v.callRowOf("Q9PRI"), 1)->background().color(), w.m_config->color_primary_highlight());
    EXPECT_FALSE(v.calls()->isColumnHidden(0));

    // Without any label the label column hides.
    w.m_callActivity.clear();
    w.m_inboxCounts.clear();
    v.addStation(v.station("Q6PLAIN", 1000, v.ago(20)));
    w.displayCallActivity();
    EXPECT_TRUE(v.calls()->isColumnHidden(0));
}

TEST(CallTable, SortKeys)
{
    ViewsWindow v;
    auto &w = v.start(false);
    auto &s = v.station();
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    // The stations of the sort cases. A NaN azimuth means none is known. An infinite distance
    // means near but without a figure, and it sorts as 120 km. NaN for both means there is no
    // vector at all.
    struct Station
    {
        const char *call;
        int offset;
        int snr;
        int submode;
        int age;
        int ackAge; // -1: none
        const char *grid;
        double azimuth;
        double distance;
    };
    Station const stations[] = {
        {"Q1A", 1500, -64, 0, 50, -1, "", nan, nan},     // restored without SNR, no grid
        {"Q2B", 900, 61, 4, 10, 100, "JO22", 45, 500},   // far, Slow
        {"Q3C", 1200, -5, 8, 30, 20, "FN31", 200, inf},  // under 120 km
        {"Q4D", 600, 12, 1, 40, -1, "FN42", 10, 119},    // under 120 km, known: counts as 119
        {"Q5E", 2000, -20, 2, 20, 60, "FN30", nan, inf}, // under 120 km, no azimuth
    };
    for (Station const &st : stations) {
        CallDetail d = v.station(st.call, st.offset, v.ago(st.age), st.snr, st.grid, st.submode);
        if (st.ackAge >= 0)
            d.ackTimestamp = v.ago(st.ackAge);
        v.addStation(d);
        // Infinity is not NaN, so Q5E gets a vector from its distance alone. Only Q1A is left out
        // and has neither value.
        if (!std::isnan(st.azimuth) || !std::isnan(st.distance))
            s.setVector("FN42", st.grid, st.azimuth, st.distance);
    }
    struct Case
    {
        const char *key;
        QStringList order;
    };
    // Unknown values go last in both directions: Q1A ends "distance" and "-distance", and its -64
    // ends both SNR orders. Equal values go by callsign and turn round with the sort: Q3C before
    // Q5E at 120 km, Q5E first in "-distance". "timestamp" starts with the oldest, "ackTimestamp"
    // with the newest.
    Case const cases[] = {
        {"callsign", {"Q1A", "Q2B", "Q3C", "Q4D", "Q5E"}},
        {"-callsign", {"Q5E", "Q4D", "Q3C", "Q2B", "Q1A"}},
        {"offset", {"Q4D", "Q2B", "Q3C", "Q1A", "Q5E"}},
        {"snr", {"Q2B", "Q5E", "Q3C", "Q4D", "Q1A"}},
        {"-snr", {"Q2B", "Q4D", "Q3C", "Q5E", "Q1A"}},
        {"distance", {"Q4D", "Q3C", "Q5E", "Q2B", "Q1A"}}, // 119, 120, 120, 500, none
        {"-distance", {"Q2B", "Q5E", "Q3C", "Q4D", "Q1A"}},
        {"azimuth", {"Q4D", "Q2B", "Q3C", "Q1A", "Q5E"}},
        {"-azimuth", {"Q3C", "Q2B", "Q4D", "Q5E", "Q1A"}},
        {"timestamp", {"Q1A", "Q4D", "Q3C", "Q5E", "Q2B"}},
        {"ackTimestamp", {"Q3C", "Q5E", "Q2B", "Q1A", "Q4D"}},
        {"submode", {"Q2B", "Q1A", "Q4D", "Q5E", "Q3C"}},
        {"-submode", {"Q3C", "Q5E", "Q4D", "Q1A", "Q2B"}},
    };
    for (Case const &c : cases) {
        w.setSortBy("callActivity", c.key);
        w.displayCallActivity();
        EXPECT_EQ(v.stationCalls(), c.order) << c.key;
    }
    // A message puts its station first whatever the sort.
    w.m_inboxCounts.insert("Q3C", 1);
    for (const char *key : {"snr", "-snr", "distance"}) {
        w.setSortBy("callActivity", key);
        w.displayCallActivity();
        EXPECT_EQ(v.stationCalls().first(), "Q3C") << key;
    }
}

TEST(CallTable, GridDistanceAzimuthAndLogDetails)
{
    ViewsWindow v;
    auto &w = v.start(false);
    auto &s = v.station();
    s.setVector("FN42", "JO22ab", 47.4, 5612.6);
    s.setVector("FN42", "IO91wm", 51.0, 5280.0);
    s.setVector("FN42", "FN43", std::nan(""), std::numeric_limits<double>::infinity());
    // The blanks around the grid must be dropped for the lookup, as the vector is stored under
    // JO22ab, while the record itself keeps them.
    v.addStation(v.station("Q1SIX", 1000, v.ago(10), -3, " JO22ab "));
    v.addStation(v.station("Q2LOG", 1100, v.ago(10), -3, ""));
    v.addStation(v.station("Q3NEAR", 1200, v.ago(10), -3, "FN43"));
    // "ZZ" has no vector and the station has no log entry, so distance and log cells have to stay
    // empty.
    v.addStation(v.station("Q4NONE", 1300, v.ago(10), -3, "ZZ"));
    // The entry holds grid, date, name and comment, then the bands. The blanks round the grid and
    // the markup in name and comment are there to be trimmed and escaped.
    s.log.insert("Q2LOG", {{" IO91wm ", "20240102", "<b>Ann</b> & co", "<img src=x>"}, {"40m"}});
    s.log.insert("Q1SIX", {{"KP20", "", "Bob", ""}, {}});
    w.displayCallActivity();

    // Finds the row anew at each call, so the same lambda serves after the later redraw, when rows
    // may have moved.
    auto cell = [&](const char *call, int col) { return v.calls()->item(v.callRowOf(call), col); };
    EXPECT_EQ(cell("Q1SIX", 7)->text(), "JO22");
    EXPECT_EQ(cell("Q1SIX", 7)->toolTip(), "JO22ab");
    // Distance and azimuth are rounded to whole numbers: 5612.6 gives 5613 and 47.4 gives 47.
    EXPECT_EQ(cell("Q1SIX", 8)->text(), "5613") << "no units while the header row shows";
    EXPECT_EQ(cell("Q1SIX", 9)->text(), "47");
    EXPECT_EQ(cell("Q1SIX", 9)->toolTip(), "↗NE");
    EXPECT_EQ(cell("Q1SIX", 10)->text(), "✓");
    // The log entry has an empty date, so the tick shows that the station was worked but there is
    // no last date to tell.
    EXPECT_EQ(cell("Q1SIX", 10)->toolTip(), "");
    EXPECT_EQ(cell("Q1SIX", 11)->text(), "Bob");
    EXPECT_EQ(w.m_callActivity["Q1SIX"].grid, " JO22ab ") << "a known grid is not replaced";

    // The log's grid fills an empty one: cell, vector and the record for later redraws.
    EXPECT_EQ(cell("Q2LOG", 7)->text(), "IO91");
    EXPECT_EQ(cell("Q2LOG", 7)->toolTip(), "IO91wm");
    EXPECT_EQ(cell("Q2LOG", 8)->text(), "5280");
    EXPECT_EQ(cell("Q2LOG", 9)->toolTip(), "↗NE");
    EXPECT_EQ(w.m_callActivity["Q2LOG"].grid, "IO91wm");
    EXPECT_EQ(cell("Q2LOG", 10)->toolTip(), "Last Logged: " + QDate(2024, 1, 2).toString(Qt::TextDate));
    // Logged texts show as they stand: cell as it is, tool tip escaped rather than rendered.
    EXPECT_EQ(cell("Q2LOG", 11)->text(), "<b>Ann</b> & co");
    EXPECT_EQ(cell("Q2LOG", 11)->toolTip(), "<qt/>&lt;b&gt;Ann&lt;/b&gt; &amp; co");
    EXPECT_EQ(cell("Q2LOG", 12)->toolTip(), "<qt/>&lt;img src=x&gt;");

    // An infinite distance is shown as "<120", and the NaN azimuth leaves its cell and tool tip
    // empty.
    EXPECT_EQ(cell("Q3NEAR", 8)->text(), "<120");
    EXPECT_EQ(cell("Q3NEAR", 9)->text(), "");
    EXPECT_EQ(cell("Q3NEAR", 9)->toolTip(), "");
    EXPECT_EQ(cell("Q4NONE", 8)->text(), "");
    EXPECT_EQ(cell("Q4NONE", 10)->text(), "");
    EXPECT_EQ(v.calls()->horizontalHeaderItem(8)->text(), "km");
    EXPECT_TRUE(v.calls()->isColumnHidden(7));
    EXPECT_TRUE(v.calls()->isColumnHidden(8));
    EXPECT_FALSE(v.calls()->isColumnHidden(10));

    // The default seam knows nothing: the columns stay empty.
    w.setStationData(nullptr);
    // The earlier redraw wrote the log's grid into the record. It is cleared here, or the grid
    // column would still show IO91 with no station data behind it.
    w.m_callActivity["Q2LOG"].grid.clear();
    w.displayCallActivity();
    for (int col : {8, 9, 10, 11, 12})
        EXPECT_EQ(cell("Q2LOG", col)->text(), "") << col;
    EXPECT_EQ(cell("Q2LOG", 7)->text(), "");
}

TEST(CallTable, MilesHeader)
{
    ViewsWindow v;
    v.setKey("Configuration/Miles", true);
    auto &w = v.start(false);
    // The vector is given in km: 1609.344 km at 1.609344 km to the mile is exactly 1000 miles.
    v.station().setVector("FN42", "JO22", 47, 1609.344);
    v.addStation(v.station("Q1MI", 1000, v.ago(10), -3, "JO22"));
    w.displayCallActivity();
    EXPECT_EQ(v.calls()->horizontalHeaderItem(8)->text(), "mi");
    EXPECT_EQ(v.calls()->item(v.callRowOf("Q1MI"), 8)->text(), "1000");
}

TEST(GroupRows, AllcallGroupsFlagsAndSelection)
{
    struct Case
    {
        bool avoidAllcall;
        QStringList groups;
        QStringList expected;
    };
    // The groups come in sorted after @ALLCALL, which the setting can leave out. "@b" and "@B" are
    // two groups, and the capital sorts first.
    Case const cases[] = {
        {false, {}, {"@ALLCALL"}},
        {true, {}, {}},
        {false, {"@ZED", "@ABC", "@MID"}, {"@ALLCALL", "@ABC", "@MID", "@ZED"}},
        {true, {"@b", "@B"}, {"@B", "@b"}},
    };
    for (Case const &c : cases) {
        ViewsWindow v;
        v.setKey("Configuration/AvoidAllcall", c.avoidAllcall);
        v.setKey("Configuration/MyGroups", c.groups);
        auto &w = v.start(false);
        w.displayCallActivity();
        EXPECT_EQ(ViewsWindow::column(v.calls(), 1), c.expected);
        EXPECT_EQ(v.calls()->horizontalHeaderItem(1)->text(), "Callsigns");
        for (int r = 0; r < v.calls()->rowCount(); ++r) {
            // The table has 13 columns and the name cell starts at column 1, so a span of 12
            // reaches to the end and leaves the label column on its own.
            EXPECT_EQ(v.calls()->columnSpan(r, 1), 12);
            EXPECT_EQ(v.calls()->item(r, 0)->data(Qt::UserRole).toString(), c.expected[r]);
        }
    }

    ViewsWindow v;
    v.setKey("Configuration/MyGroups", QStringList{"@GROUP42", "@QUIET"});
    auto &w = v.start();
    w.m_inboxCounts.insert("@GROUP42", 2);
    // The callers are given in the wrong order on purpose; the tool tip has to list them sorted.
    w.m_heardByGraph["@GROUP42"] = {"Q2BBB", "Q1AAA"};
    w.displayCallActivity();
    int const row = v.callRowOf("@GROUP42");
    // Row 0 is @ALLCALL, then the groups by name. The click and the selection check below use this
    // row number.
    ASSERT_EQ(row, 1);
    EXPECT_EQ(v.calls()->item(row, 0)->text(), "⚑");
    EXPECT_EQ(v.calls()->item(row, 0)->toolTip(), "Message Available");
    EXPECT_TRUE(v.calls()->item(row, 0)->font().bold());
    EXPECT_EQ(v.calls()->item(row, 1)->toolTip(),
              "<h1>@GROUP42</h1>\n\n<p><strong>HEARD BY</strong>: Q1AAA, Q2BBB</p>");
    EXPECT_EQ(v.calls()->item(v.callRowOf("@QUIET"), 0)->toolTip(), "");
    EXPECT_EQ(v.calls()->item(0, 1)->toolTip(), "") << "no call detail for @ALLCALL";
    EXPECT_FALSE(v.calls()->isColumnHidden(0)) << "a flagged group shows the label column";

    ViewsWindow::click(v.calls(), row);
    EXPECT_EQ(w.callsignSelected(false), "@GROUP42");
    w.displayCallActivity();
    EXPECT_EQ(ViewsWindow::selectedRows(v.calls()), (QList<int>{row}));

    // A cleared call table keeps its group rows.
    v.addStation(v.station("Q1AAA", 1000, v.ago(10)));
    w.displayCallActivity();
    EXPECT_EQ(v.calls()->horizontalHeaderItem(1)->text(), "Callsigns (1)");
    w.m_callActivity.clear();
    v.calls()->setRowCount(0);
    // Called directly on the emptied table, without a full redraw: it has to make the group rows
    // and also set the header back to no count.
    w.createGroupCallsignTableRows(v.calls(), QString());
    EXPECT_EQ(ViewsWindow::column(v.calls(), 1), (QStringList{"@ALLCALL", "@GROUP42", "@QUIET"}));
    EXPECT_EQ(v.calls()->horizontalHeaderItem(1)->text(), "Callsigns");
}

TEST(CallTable, StationToolTip)
{
    ViewsWindow v;
    auto &w = v.start(false);
    EXPECT_EQ(w.generateCallDetail(""), "");
    // The heading is followed by one line for HEARING and one for HEARD BY. Either stays empty
    // when its graph has no entry for the callsign, hence the two line ends.
    EXPECT_EQ(w.generateCallDetail("Q1AAA"), "<h1>Q1AAA</h1>\n\n");
    // Callsigns are map keys here and may hold anything. The heading and the list must both be
    // escaped, so "Q3&" appears as "Q3&amp;", and the list is sorted.
    w.m_hearingGraph["Q<b>"] = {"Q3&", "Q2"};
    EXPECT_EQ(w.generateCallDetail("Q<b>"), "<h1>Q&lt;b&gt;</h1>\n<p><strong>HEARING</strong>: Q2, Q3&amp;</p>\n");
}

// ---------------------------------------------------------------- selection and clicks

TEST(Selection, BandRowToleranceAndTies)
{
    struct Case
    {
        const char *name;
        QList<CallDetail> stations;
        int submode; // of the band row's last frame; -100: no band list
        const char *expected;
    };
    // The cases are built before any window exists, so their times count from the fixture's fixed
    // start time and not from a window's clock.
    QDateTime const t = QDateTime::fromMSecsSinceEpoch(qvtest::kViewsNow, Qt::UTC);
    auto st = [](const char *call, int offset, QDateTime const &time) {
        return ViewsWindow::station(call, offset, time);
    };
    // Both edges of the tolerance belong to it: at 10 Hz, 1490 and 1510 are in and 1511 is out
    // even when heard last; at 16 Hz, 1516 is in and 1517 is out. Inside it the latest station
    // wins, then the smaller callsign, with capitals before small letters. Without a usable
    // submode the tolerance is zero.
    Case const cases[] = {
        {"the later within 10 Hz",
         {st("Q1LOW", 1490, t.addSecs(-30)), st("Q2HIGH", 1510, t.addSecs(-20)), st("Q3OUT", 1511, t.addSecs(-10))},
         0,
         "Q2HIGH"},
        {"the lower edge", {st("Q1LOW", 1490, t.addSecs(-30)), st("Q3OUT", 1511, t.addSecs(-10))}, 0, "Q1LOW"},
        {"equal times: smaller callsign", {st("Qb", 1500, t), st("QB", 1505, t), st("QC", 1495, t)}, 0, "QB"},
        {"fast: 16 Hz", {st("Q1", 1516, t), st("Q2", 1517, t.addSecs(1))}, 1, "Q1"},
        {"nobody near", {st("Q1", 1400, t)}, 0, ""},
        {"no list: exactly the offset", {st("Q1", 1501, t), st("Q2", 1500, t.addSecs(-100))}, -100, "Q2"},
        {"unknown submode: exactly the offset", {st("Q1", 1501, t), st("Q2", 1500, t.addSecs(-100))}, 16, "Q2"},
    };
    for (Case const &c : cases) {
        ViewsWindow v;
        auto &w = v.start(false);
        v.addFrame(1500, v.frame("X", v.ago(5), -10, c.submode == -100 ? 0 : c.submode));
        for (CallDetail const &d : c.stations)
            v.addStation(d);
        w.displayBandActivity();
        // The order matters: the row is selected while the list exists, and the list is cleared
        // afterwards without a redraw. The table then still has a selected row with no records
        // behind it.
        v.band()->selectRow(0);
        if (c.submode == -100)
            w.m_bandActivity.clear();
        EXPECT_EQ(w.callsignSelected(false), c.expected) << c.name;
    }
}

TEST(Selection, ClicksSelectAndClearTheOtherTable)
{
    ViewsWindow v;
    auto &w = v.start();
    v.addFrame(1500, v.frame("Q2BBB: Q1AAA HELLO", v.ago(20)));
    v.addFrame(1000, v.frame("Q3CCC: CQ", v.ago(25)));
    v.addStation(v.station("Q2BBB", 1505, v.ago(20)));
    v.addStation(v.station("Q3CCC", 1000, v.ago(25)));
    w.displayActivity(true);

    // The band row stands at 1500 and the station at 1505, so the callsign comes from the search
    // around the offset and not from an exact match.
    ViewsWindow::click(v.band(), v.bandRowOf(1500));
    EXPECT_EQ(w.callsignSelected(false), "Q2BBB");
    EXPECT_EQ(w.m_selectedCallsign, "Q2BBB");
    EXPECT_EQ(w.ui->extFreeTextMsgEdit->placeholderText(), "TYPE YOUR OUTGOING DIRECTED MESSAGE TO Q2BBB HERE.");

    ViewsWindow::click(v.calls(), v.callRowOf("Q3CCC"));
    EXPECT_EQ(w.callsignSelected(false), "Q3CCC");
    EXPECT_TRUE(ViewsWindow::selectedRows(v.band()).isEmpty()) << "a call row clears the band selection";
    EXPECT_EQ(w.ui->extFreeTextMsgEdit->placeholderText(), "TYPE YOUR OUTGOING DIRECTED MESSAGE TO Q3CCC HERE.");
    // Stops the test if there is no renderer, as the next line and the last check use the pointer.
    ASSERT_NE(w.ui->extFreeTextMsgEdit->pillRenderer(), nullptr);
    EXPECT_EQ(w.ui->extFreeTextMsgEdit->pillRenderer()->selectedCallsign(), "Q3CCC");

    // A band row clears the call selection; the call table's redraw then selects the station found.
    ViewsWindow::click(v.band(), v.bandRowOf(1500));
    EXPECT_EQ(ViewsWindow::selectedRows(v.calls()), (QList<int>{v.callRowOf("Q2BBB")}));
    EXPECT_EQ(w.callsignSelected(false), "Q2BBB");

    // Deselecting has to undo everything the selection set: the callsign, the placeholder, the
    // time of the first selection and the highlighted callsign in the editor.
    w.on_deselectButton_pressed();
    EXPECT_TRUE(w.callsignSelected(false).isEmpty());
    EXPECT_EQ(w.ui->extFreeTextMsgEdit->placeholderText(), "TYPE YOUR OUTGOING MESSAGES HERE.");
    EXPECT_FALSE(w.m_callsignSelectedTime.contains("Q2BBB"));
    EXPECT_EQ(w.ui->extFreeTextMsgEdit->pillRenderer()->selectedCallsign(), "");
}

TEST(Selection, ChangesApplyOnceWithHeartbeatPauseAndFirstTimes)
{
    ViewsWindow v;
    v.setKey("Configuration/HeartbeatQSOPause", true);
    // Loops rather than single calls, which would uncheck their buttons at once.
    v.setKey("Common/HBInterval", 30);
    v.setKey("Common/CQInterval", 30);
    auto &w = v.start();
    v.addStation(v.station("Q1AAA", 1000, v.ago(20)));
    v.addStation(v.station("Q2BBB", 1100, v.ago(20)));
    w.displayCallActivity();
    // The buttons are made checkable by hand, as setChecked does nothing on a button that is not.
    // The assertion after it makes sure the loop really runs before the selection stops it.
    w.ui->hbMacroButton->setCheckable(true);
    w.ui->cqMacroButton->setCheckable(true);
    w.ui->hbMacroButton->setChecked(true);
    ASSERT_TRUE(w.ui->hbMacroButton->isChecked());

    QDateTime const first = v.now();
    ViewsWindow::click(v.calls(), v.callRowOf("Q1AAA"));
    EXPECT_FALSE(w.ui->hbMacroButton->isChecked());
    // Remembers that the selection stopped the loop. This is what lets the heartbeat come back
    // when the selection is cleared.
    EXPECT_TRUE(w.m_hbPausedBySelection);
    EXPECT_EQ(w.m_callsignSelectedTime.value("Q1AAA"), first);

    // Selecting the same callsign again, or a redraw, applies nothing.
    w.ui->extFreeTextMsgEdit->setPlaceholderText("untouched");
    ViewsWindow::click(v.calls(), v.callRowOf("Q1AAA"));
    w.displayActivity(true);
    EXPECT_EQ(w.ui->extFreeTextMsgEdit->placeholderText(), "untouched");

    v.advance(60);
    ViewsWindow::click(v.calls(), v.callRowOf("Q2BBB"));
    v.advance(60);
    ViewsWindow::click(v.calls(), v.callRowOf("Q1AAA"));
    EXPECT_EQ(w.m_callsignSelectedTime.value("Q1AAA"), first) << "the first selection time stays";
    EXPECT_EQ(w.m_callsignSelectedTime.value("Q2BBB"), first.addSecs(60));

    v.calls()->clearSelection();
    EXPECT_TRUE(w.ui->hbMacroButton->isChecked()) << "the heartbeat comes back";
    EXPECT_FALSE(w.m_hbPausedBySelection);

    // A CQ loop (which ends the heartbeat loop) is unchecked by a selection and stays so.
    w.ui->cqMacroButton->setChecked(true);
    ASSERT_TRUE(w.ui->cqMacroButton->isChecked());
    EXPECT_FALSE(w.ui->hbMacroButton->isChecked());
    ViewsWindow::click(v.calls(), v.callRowOf("Q2BBB"));
    EXPECT_FALSE(w.ui->cqMacroButton->isChecked());
    // The CQ loop had already ended the heartbeat, so the selection found none to pause. Clearing
    // the selection must therefore not start one.
    EXPECT_FALSE(w.m_hbPausedBySelection);
    v.calls()->clearSelection();
    EXPECT_FALSE(w.ui->cqMacroButton->isChecked()) << "CQ does not come back";
    EXPECT_FALSE(w.ui->hbMacroButton->isChecked());
}

TEST(Selection, DoubleClicks)
{
    struct Case
    {
        const char *name;
        bool sending;
        bool qsyAllowed;
        bool moves;
    };
    Case const cases[] = {
        {"idle", false, false, true},
        {"sending", true, false, false},
        {"sending with QSY allowed", true, true, true},
    };
    for (Case const &c : cases) {
        ViewsWindow v;
        v.setKey("Configuration/TxQSYAllowed", c.qsyAllowed);
        v.setKey("Configuration/ActivityAging", 5);
        auto &w = v.start();
        v.addFrame(1234, v.frame("Q2BBB: Q1AAA ", v.ago(30), -10, 0, 1));
        v.addFrame(1234, v.frame("HELLO THERE", v.ago(20), -10, 0, 2));
        // At 400 s this frame is past the limit of 5 minutes, so the double click meets a table
        // with the one row at 1234.
        v.addFrame(777, v.frame("OLD STUFF", v.ago(400)));
        w.displayBandActivity();
        ASSERT_EQ(v.bandOffsets(), (QList<int>{1234}));
        int const before = w.m_freq;
        // Sets the sending state directly, without a real transmission, and takes it back after
        // the check so that the window does not close in that state.
        w.m_transmitting = c.sending;
        ViewsWindow::click(v.band(), v.bandRowOf(1234), true);
        EXPECT_EQ(w.m_freq, c.moves ? 1234 : before) << c.name;
        w.m_transmitting = false;
    }

    // A double click on a call row types the callsign, unless frames wait to be sent.
    ViewsWindow v;
    auto &w = v.start();
    v.addStation(v.station("Q2BBB", 1100, v.ago(20)));
    w.displayCallActivity();
    ViewsWindow::click(v.calls(), v.callRowOf("Q2BBB"), true);
    EXPECT_TRUE(w.ui->extFreeTextMsgEdit->toPlainText().contains("Q2BBB"));
    // Emptied so that the second double click can be judged: with two frames waiting, any text
    // found afterwards would come from that click.
    w.ui->extFreeTextMsgEdit->clear();
    w.m_txFrameCount = 2;
    ViewsWindow::click(v.calls(), v.callRowOf("Q2BBB"), true);
    EXPECT_EQ(w.ui->extFreeTextMsgEdit->toPlainText(), "");
    w.m_txFrameCount = 0;
}

TEST(Selection, RedrawKeepsSelectionAndScrollPosition)
{
    ViewsWindow v;
    auto &w = v.start();
    // 120 rows make both tables longer than their view, so that there is a scroll position to
    // keep. Offset, callsign and age all change with i, so no two rows are alike.
    for (int i = 0; i < 120; ++i) {
        v.addStation(v.station(QStringLiteral("Q%1X").arg(100 + i), 500 + i * 10, v.ago(i)));
        v.addFrame(500 + i * 10, v.frame(QStringLiteral("LINE %1").arg(i), v.ago(i)));
    }
    w.displayActivity(true);
    for (QTableWidget *table : {v.band(), v.calls()}) {
        int const row = 60;
        ViewsWindow::click(table, row);
        QScrollBar *bar = table->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 10);
        // The middle is away from both ends, so a redraw that jumped to the top, to the bottom or
        // to the selected row could be noticed.
        bar->setValue(bar->maximum() / 2);
        int const scroll = bar->value();
        QString const selected = w.callsignSelected(false);
        ASSERT_FALSE(selected.isEmpty());
        w.displayActivity(true);
        EXPECT_EQ(bar->value(), scroll) << table->objectName().toStdString();
        EXPECT_EQ(ViewsWindow::selectedRows(table), (QList<int>{row})) << table->objectName().toStdString();
        // Compared with the callsign found before the redraw, not with a fixed name: with stations
        // every 10 Hz, a band row can have more than one within its tolerance.
        EXPECT_EQ(w.callsignSelected(false), selected);
    }
}

// ---------------------------------------------------------------- screenshots

// Both tables filled as the operator sees them, in the normal and the high-contrast look, with a
// line per offset and a line per message: filters, colours, a selected line, every label mark,
// group rows and a bold row with a message. Looked at by eye at scale 1 and 2.
TEST(ViewsScreenshot, BothTablesFilled)
{
    // Two looks times two line modes give four pictures, each from a new window because the
    // settings are stored before it starts.
    for (bool high : {false, true}) {
        for (bool perMessage : {false, true}) {
            ViewsWindow v;
            v.setKey("Configuration/HighContrast", high);
            v.setKey("Configuration/MyGrid", "FN42");
            v.setKey("Configuration/MyGroups", QStringList{"@GROUP42"});
            v.setKey("Configuration/RXCallsignBlocklist", QStringList{"Q1BAD"});
            v.setKey("Configuration/PrimaryHighlightWords", QStringList{"PIZZA"});
            v.setKey("Configuration/SecondaryHighlightWords", QStringList{"QRT"});
            v.setKey("UI_Constructor/BandLinePerMessage", perMessage);
            auto &w = v.start();
            auto &s = v.station();
            s.setVector("FN42", "JO22ab", 47.4, 5612.6);
            s.setVector("FN42", "FN43", std::nan(""), std::numeric_limits<double>::infinity());
            s.log.insert("Q3MAIL", {{"JO22ab", "20240101", "Anna", "<b>first</b> contact"}, {"40m"}});
            for (char const *key : {"grid", "distance", "azimuth", "log", "logName", "logComment", "submode"})
                w.setShowColumn("call", key, true);
            w.setShowColumn("band", "submode", true);

            v.addFrame(800, v.frame("Q5CQ: CQ CQ CQ FN42 ", v.ago(40), -3, 0, 1 | 2));
            v.addFrame(1000, v.frame("Q4ACK: K1ABC SNR -10 ", v.ago(70), -10, 1, 1 | 2));
            // One message in two frames, the second of low confidence, after a complete message at
            // the same offset. This is where the two line modes differ: one line for 1000, or two.
            v.addFrame(1000, v.frame("Q4ACK: K1ABC ", v.ago(30), -8, 1, 1));
            v.addFrame(1000, v.frame("HOW COPY?", v.ago(15), -8, 1, 2, true));
            v.addFrame(1250, v.frame("Q3MAIL: @GROUP42 PIZZA ", v.ago(50), 4, 2, 1 | 2));
            v.addFrame(1500, v.frame("Q8RELAY: Q9PLAIN QRT ", v.ago(60), -18, 4, 1 | 2));
            // An SNR of -61 here and 61 on the next line are just out of range, so the pictures
            // also show empty SNR cells.
            v.addFrame(1700, v.frame("Q9PLAIN: HEARTBEAT FN43 ", v.ago(20), -61, 8, 1 | 2));
            v.addFrame(1900, v.frame("<b>Q7ODD</b> \x01 & SO ON", v.ago(10), 61, 0));

            CallDetail d = v.station("Q1BAD", 600, v.ago(20), -5, "FN43");
            v.addStation(d);
            d = v.station("Q3MAIL", 1250, v.ago(50), 4, "");
            v.addStation(d);
            d = v.station("Q4ACK", 1000, v.ago(15), -8, "JO22ab", 1);
            d.ackTimestamp = v.ago(30);
            v.addStation(d);
            d = v.station("Q5CQ", 800, v.ago(40), -3, "FN43");
            d.cqTimestamp = v.ago(40);
            v.addStation(d);
            d = v.station("Q8RELAY", 1500, v.ago(60), -18, "", 4);
            d.through = "Q0AAA>Q1BBB";
            v.addStation(d);
            v.addStation(v.station("Q9PLAIN", 1700, v.ago(20), -64, "FN43", 8));
            w.m_inboxCounts.insert("Q3MAIL", 1);
            w.m_inboxCounts.insert("@GROUP42", 2);
            w.markOffsetDirected(1000, false);
            w.displayActivity(true);
            // The second click clears the selection made by the first, so the picture shows the
            // band row as selected; the assertion below holds it to exactly one.
            ViewsWindow::click(v.calls(), v.callRowOf("Q4ACK"));
            ViewsWindow::click(v.band(), v.bandRowOf(1500));
            w.displayActivity(true);
            QTest::qWait(50); // let the repaint happen before grabbing
            ASSERT_TRUE(ViewsWindow::selectedRows(v.band()).size() == 1);

            // The scale is part of the file name, so runs at scale 1 and 2 do not write over each
            // other's pictures.
            auto const scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1");
            QString const name =
                QStringLiteral("activity_views_%1_%2_x%3")
                    .arg(high ? "high_contrast" : "normal", perMessage ? "per_message" : "per_offset", scale);
            QString const file = qvtest::saveScreenshot(&w, name);
            EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
            // Every mark is drawn with a glyph of the table's font (no empty boxes): the font has it.
            QFontMetrics const metrics{v.calls()->font()};
            // Going through the text by QChar works because each of these marks is a single UTF-16
            // unit. A mark beyond that range would be split in two halves and fail.
            for (QChar mark : QStringLiteral("✕⚑★☎⚟✓"))
                EXPECT_TRUE(metrics.inFontUcs4(mark.unicode())) << QString(mark).toStdString();
        }
    }
}

} // namespace
