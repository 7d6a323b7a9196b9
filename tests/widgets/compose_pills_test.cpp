// Pills of the compose box: the highlighter's formats, the letter spacing, switching pills off
// and on, the pill geometry on plain rectangles, painted pills checked pixel by pixel in
// screenshots, and the pill tool-tips.
#include "DirectedMessageHighlighter.h"
#include "PillRenderer.h"
#include "TransmitTextEdit.h"
#include "artifacts.h"
#include "qt_wait.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>

#include <gtest/gtest.h>
#include <memory>

namespace {

// Default pill backgrounds that the tests expect. Relay chains share the recipient colour, so
// there is no fifth constant.
const QColor kRecipient(QStringLiteral("#2980b9"));
const QColor kCommand(QStringLiteral("#e67e22"));
const QColor kGroup(QStringLiteral("#16a085"));
const QColor kSender(QStringLiteral("#7f8c8d"));

// GoogleTest builds a new fixture for each test, so text, selection and colours set in one do not
// reach the next. The helpers read two separate sources: the layout formats written by the
// highlighter, and the document's own character formats, which hold letter spacing and strike-out.
class ComposePills : public ::testing::Test
{
protected:
    void SetUp() override
    {
        edit = std::make_unique<TransmitTextEdit>();
        // The pixel checks rely on this size and font; others could wrap a line or move the
        // characters away from the sampled points.
        edit->resize(560, 150);
        edit->setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
        edit->show();
        // Cursor rectangles and screenshots need a window that is on screen. A fatal failure in
        // SetUp also keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(edit.get()));
    }

    PillRenderer *pills() const { return edit->pillRenderer(); }

    // The highlighter's format of the character at a position of the first block (none: empty).
    QTextCharFormat pillFormatAt(int position) const
    {
        // The position counts through the whole document while format ranges count from the start
        // of their block, hence the subtraction below. In "K1ABC SNR?\nK2XYZ ACK", position 11 is
        // offset 0 of the second block.
        const QTextBlock b = edit->document()->findBlock(position);
        for (QTextLayout::FormatRange const &r : b.layout()->formats()) {
            const int rel = position - b.position();
            if (rel >= r.start && rel < r.start + r.length)
                return r.format;
        }
        return QTextCharFormat();
    }

    // The document's own format of the character at a position.
    QTextCharFormat charFormatAt(int position) const
    {
        QTextCursor c(edit->document());
        // A cursor reports the format of the character before it, so it has to stand one past the
        // wanted character. Highlighter formats live only in the layout and do not appear here.
        c.setPosition(position + 1);
        return c.charFormat();
    }

    // Left edge of a character in viewport coordinates. One past the last character gives the
    // right end of the text, which the tests use to reach the padding after it.
    qreal xAt(int position) const
    {
        QTextCursor c(edit->document());
        c.setPosition(position);
        return edit->cursorRect(c).left();
    }

    int midY(int position) const
    {
        QTextCursor c(edit->document());
        c.setPosition(position);
        return edit->cursorRect(c).center().y();
    }

    // The viewport as painted now, with a pixel reader in viewport coordinates.
    struct Shot
    {
        QImage image;
        // The image holds device pixels while the callers use logical ones. With a ratio of 2, the
        // point (10.5, 4) reads pixel (21, 8).
        qreal dpr;
        QColor at(qreal x, qreal y) const { return image.pixelColor(QPoint(int(x * dpr), int(y * dpr))); }
    };
    Shot shoot(QString const &name)
    {
        // Paints at once instead of waiting for the event loop, so that pending changes are on
        // screen before the screenshot is saved.
        edit->viewport()->repaint();
        qvtest::saveScreenshot(edit.get(), name);
        // Grabs the viewport and not the whole edit, so image coordinates share their origin with
        // cursorRect().
        const QPixmap pm = edit->viewport()->grab();
        return Shot{pm.toImage(), pm.devicePixelRatio()};
    }

    // Points the mouse at the left quarter of the character at a position, as a hover would.
    bool hover(int position)
    {
        // Left of the middle of the character, so that even a lookup rounding to the nearest
        // cursor position ends at this one and not at the next.
        const qreal x = xAt(position) + (xAt(position + 1) - xAt(position)) * 0.25;
        const QPoint p(int(x), midY(position));
        QHelpEvent help(QEvent::ToolTip, p, edit->viewport()->mapToGlobal(p));
        // sendEvent delivers synchronously, so the accepted flag can be read on the next line and
        // the event may live on the stack.
        QApplication::sendEvent(edit->viewport(), &help);
        return help.isAccepted();
    }

    std::unique_ptr<TransmitTextEdit> edit;
};

// All three channels must be within the tolerance, which leaves room for blending at edges. The
// recipient and command colours differ by only 2 in green but by 189 in red, so they are told
// apart.
bool near(QColor a, QColor b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Gives "#rrggbb" for the failure messages; alpha is left out.
std::string str(QColor c) { return c.name().toStdString(); }

} // namespace

TEST_F(ComposePills, FormatsCarryColourIndexTooltipAndBoldLastHop)
{
    struct Range
    {
        int position;
        QColor pill;
        // Place of the pill's token within its line: in "K1ABC: K2XYZ SNR?" the sender is 0, the
        // recipient 1 and the command 2. All characters of a relay chain share one index.
        int index;
        const char *tooltip;
        // Set only for the last hop of a relay chain: positions 12 to 16 in "K1ABC>K2XYZ>K3DEF",
        // but not the '>' at 5.
        bool bold;
    };
    struct Case
    {
        const char *text;
        std::vector<Range> ranges;
        std::vector<int> plain; // positions without a pill
    };
    const std::vector<Case> cases = {
        {"K1ABC: K2XYZ SNR?",
         {{0, kSender, 0, "Sent from K1ABC", false},
          {5, kSender, 0, "Sent from K1ABC", false},
          {7, kRecipient, 1, "Directed to K2XYZ", false},
          {13, kCommand, 2, "Query: Request signal report", false}},
         {6, 12}},
        {"K1ABC>K2XYZ>K3DEF SNR?",
         {{0, kRecipient, 0, "Routing through K1ABC and K2XYZ to K3DEF", false},
          {5, kRecipient, 0, "Routing through K1ABC and K2XYZ to K3DEF", false},
          {12, kRecipient, 0, "Routing through K1ABC and K2XYZ to K3DEF", true},
          {16, kRecipient, 0, "Routing through K1ABC and K2XYZ to K3DEF", true}},
         {17}},
        {"@allcall cq",
         {{0, kGroup, 0, "Group call to @ALLCALL", false},
          {9, kCommand, 1, "Calling all stations. Your location is not specified.", false}},
         {8}},
    };
    for (Case const &c : cases) {
        edit->setPlainText(QString::fromLatin1(c.text));
        for (Range const &r : c.ranges) {
            const QTextCharFormat f = pillFormatAt(r.position);
            // Fatal, because a format without the property would make the reads below fail with
            // misleading values.
            ASSERT_TRUE(f.hasProperty(DirectedMessageHighlighter::PillColorProperty)) << c.text << " @" << r.position;
            // Colour and index are read by number, UserProperty + 1 and + 2, so the test also pins
            // the numbers under which they are stored.
            EXPECT_EQ(qvariant_cast<QColor>(f.property(QTextFormat::UserProperty + 1)), r.pill) << c.text;
            EXPECT_EQ(f.intProperty(QTextFormat::UserProperty + 2), r.index) << c.text << " @" << r.position;
            EXPECT_EQ(f.toolTip().toStdString(), r.tooltip) << c.text;
            EXPECT_EQ(f.foreground().color(), QColor(Qt::white)) << c.text;
            EXPECT_EQ(f.background().color(), r.pill) << c.text;
            // The property is checked first because fontWeight() returns a default when no weight
            // was set.
            EXPECT_EQ(f.hasProperty(QTextFormat::FontWeight) && f.fontWeight() == 700, r.bold)
                << c.text << " @" << r.position;
        }
        for (int p : c.plain)
            EXPECT_FALSE(pillFormatAt(p).hasProperty(DirectedMessageHighlighter::PillColorProperty))
                << c.text << " @" << p;
    }
}

// Shift+Enter breaks the line like Enter, so the next line gets its own pills.
TEST_F(ComposePills, EveryLineGetsItsPills)
{
    edit->setFocus();
    QTest::keyClicks(edit.get(), QStringLiteral("k1abc snr?"));
    QTest::keyClick(edit.get(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(edit.get(), QStringLiteral("k2xyz ack"));
    // Typed in lower case, the text arrives in upper case.
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("K1ABC SNR?\nK2XYZ ACK"));
    // toPlainText() writes a soft line separator as "\n" too, so only the block count proves that
    // Shift+Enter started a new block.
    EXPECT_EQ(edit->document()->blockCount(), 2);
    // The first line has 10 characters and the break takes one position, so 11 is the K of K2XYZ
    // and 17 the A of ACK.
    EXPECT_EQ(pillFormatAt(11).toolTip(), QStringLiteral("Directed to K2XYZ"));
    EXPECT_EQ(pillFormatAt(17).toolTip(), QStringLiteral("Acknowledge receipt"));
}

TEST_F(ComposePills, SpacesNextToPills)
{
    struct Case
    {
        const char *text;
        // A space right after a pill gets 21 when the next pill follows at once and 8 otherwise;
        // other characters get none. The 21 equals 8 pixels of padding for each of the two pills
        // plus the 5-pixel gap seen in the geometry test.
        std::vector<std::pair<int, qreal>> spacing; // position, absolute letter spacing (0: none)
    };
    const std::vector<Case> cases = {
        {"K1ABC: K2XYZ SNR? HELLO", {{6, 21}, {12, 21}, {17, 8}, {18, 0}, {3, 0}}},
        {"K1ABC SNR?", {{5, 21}, {9, 0}}},
        {"K1ABC  SNR?", {{5, 8}, {6, 0}}}, // the next pill does not start right after the space
        {"HELLO K1ABC", {{5, 0}}},
    };
    for (Case const &c : cases) {
        edit->setPlainText(QString::fromLatin1(c.text));
        for (auto const &[pos, want] : c.spacing) {
            const QTextCharFormat f = charFormatAt(pos);
            // The type matters as much as the number: without absolute spacing the same value
            // would be read as a percentage.
            const bool absolute =
                f.hasProperty(QTextFormat::FontLetterSpacing) && f.fontLetterSpacingType() == QFont::AbsoluteSpacing;
            if (want == 0)
                EXPECT_FALSE(absolute && f.fontLetterSpacing() != 0) << c.text << " @" << pos;
            else
                EXPECT_TRUE(absolute && f.fontLetterSpacing() == want)
                    << c.text << " @" << pos << " spacing " << f.fontLetterSpacing();
        }
    }
    // Editing away the pill removes its spacing.
    edit->setPlainText(QStringLiteral("K1ABC SNR?"));
    // With HELLO in place of the callsign there is no target, and SNR? does not count without one.
    // Both pills disappear, and the 21 at position 5 must go with them.
    edit->replaceUnsentText(QStringLiteral("HELLO SNR?"), false);
    EXPECT_FALSE(charFormatAt(5).hasProperty(QTextFormat::FontLetterSpacing) &&
                 charFormatAt(5).fontLetterSpacingType() == QFont::AbsoluteSpacing &&
                 charFormatAt(5).fontLetterSpacing() != 0);
}

TEST_F(ComposePills, SwitchingOffRestoresTheDocumentAndOnAgainAppliesPills)
{
    // An untouched document supplies Qt's default margin, so the test does not depend on its
    // number.
    QTextDocument plain;
    const qreal defaultMargin = plain.documentMargin();
    edit->setPlainText(QStringLiteral("K1ABC: K2XYZ SNR? HELLO\nK2XYZ ACK"));
    ASSERT_EQ(edit->document()->documentMargin(), 8);
    for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next()) {
        // With the proportional type the value is a percentage, so 140 means 1.4 times the normal
        // line height.
        EXPECT_EQ(b.blockFormat().lineHeight(), 140);
        EXPECT_EQ(b.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
    }
    // Four pixels left of the first letter lies within the pill's 8 pixels of padding, where the
    // colour is not mixed with a glyph.
    const QPointF pad(xAt(0) - 4, midY(0));
    Shot on = shoot(QStringLiteral("compose_pills_on"));
    EXPECT_TRUE(near(on.at(pad.x(), pad.y()), kSender)) << str(on.at(pad.x(), pad.y()));

    pills()->setEnabled(false);
    EXPECT_EQ(edit->document()->documentMargin(), defaultMargin);
    for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next()) {
        // Zero with SingleHeight is what a block format reports when no line height was set.
        EXPECT_EQ(b.blockFormat().lineHeight(), 0);
        EXPECT_EQ(b.blockFormat().lineHeightType(), int(QTextBlockFormat::SingleHeight));
        EXPECT_TRUE(b.layout()->formats().isEmpty());
    }
    // The three spaces that held 21, 21 and 8 while pills were on.
    for (int pos : {6, 12, 17})
        EXPECT_FALSE(charFormatAt(pos).fontLetterSpacingType() == QFont::AbsoluteSpacing &&
                     charFormatAt(pos).fontLetterSpacing() != 0)
            << pos;
    Shot off = shoot(QStringLiteral("compose_pills_off"));
    // Measured again because the smaller margin has moved the text. Two pixels to the left still
    // fall inside the viewport with the default margin.
    const QPointF padOff(xAt(0) - 2, midY(0));
    EXPECT_TRUE(near(off.at(padOff.x(), padOff.y()), edit->palette().color(QPalette::Base)))
        << str(off.at(padOff.x(), padOff.y()));
    EXPECT_FALSE(near(off.at(xAt(7) - 4, midY(7)), kRecipient));

    // The text is not set again: switching on has to restore margin, line height, spacing and
    // formats for what is already in the document.
    pills()->setEnabled(true);
    EXPECT_EQ(edit->document()->documentMargin(), 8);
    EXPECT_EQ(edit->document()->begin().blockFormat().lineHeight(), 140);
    EXPECT_EQ(charFormatAt(6).fontLetterSpacing(), 21);
    EXPECT_TRUE(pillFormatAt(7).hasProperty(DirectedMessageHighlighter::PillColorProperty));
}

TEST_F(ComposePills, ColoursAndSelectionTakeEffect)
{
    edit->setPlainText(QStringLiteral("K1ABC SNR?"));
    // As the checks below show, the first two colours are the recipient's background and text, and
    // the third is the command's background.
    PillColorScheme scheme{Qt::red, Qt::yellow, Qt::green, Qt::black, Qt::cyan, Qt::black, Qt::gray, Qt::black};
    pills()->setPillColors(scheme);
    EXPECT_EQ(qvariant_cast<QColor>(pillFormatAt(0).property(QTextFormat::UserProperty + 1)), kRecipient)
        << "colours show at the next highlight";
    // New colours are only stored until the next highlight, so a caller has to ask for one.
    edit->highlight();
    EXPECT_EQ(qvariant_cast<QColor>(pillFormatAt(0).property(QTextFormat::UserProperty + 1)), QColor(Qt::red));
    EXPECT_EQ(pillFormatAt(0).foreground().color(), QColor(Qt::yellow));
    EXPECT_EQ(qvariant_cast<QColor>(pillFormatAt(6).property(QTextFormat::UserProperty + 1)), QColor(Qt::green));

    // Unlike the colours, a new selection shows in the tool-tips without a call to highlight().
    // The callsign is kept in upper case.
    pills()->setSelectedCallsign(QStringLiteral("k2xyz"));
    EXPECT_EQ(pills()->selectedCallsign(), QStringLiteral("K2XYZ"));
    EXPECT_EQ(pillFormatAt(0).toolTip(), QStringLiteral("Directed to K1ABC. Overrides selected K2XYZ."));
}

// Needs no window, as it works on numbers alone. In the first check the ends 30 and 10 come in
// reverse and still give x = 10 + 8 = 18 and width 20. The top is 40 + 2 + 15 - 10 - 3.5 = 43.5,
// and the height 10 + 2 * 3.5 = 17.
TEST(PillGeometry, SegmentsWidenTrimAndRound)
{
    using namespace PillGeometry;
    // Segment rectangle: ext = (20 - 10) * 0.35 = 3.5 above and below the cap height.
    EXPECT_EQ(segmentRect(30, 10, QRectF(0, 40, 100, 20), 15, 10, QPointF(8, 2)), QRectF(18, 43.5, 20, 17));
    // Doubling, rounding and halving gives these values: 10.26 becomes 20.52, then 21, then 10.5,
    // while 10.24 becomes 20.48, then 20, then 10.
    EXPECT_EQ(roundToHalfPixel(10.26), 10.5);
    EXPECT_EQ(roundToHalfPixel(10.24), 10.0);
    // The upper 32 bits hold the first argument and the lower ones the third. The second argument
    // steps in only when the first is negative, which is why 99 leaves no trace here and 7 does
    // below.
    EXPECT_EQ(segmentKey(2, 99, 1), (quint64(2) << 32) | 1u);
    EXPECT_EQ(segmentKey(-1, 7, 0), quint64(7) << 32);

    struct Case
    {
        const char *name;
        QList<Segment> segments;
        QList<QRectF> pills; // expected, line by line, left to right
    };
    const QColor c = Qt::blue;
    // Pills grow by 8 to the sides and 3 up and down. In the second case the neighbours meet at 48
    // and each gives up 2.5, leaving the 5-pixel gap from 45.5 to 50.5. In the third the limit
    // near the text wins, so the pills still overlap from 41 to 45. At the left border 3 - 8 is
    // raised to 1 while the right edge stays at 21, hence width 20. Rectangles sharing a key are
    // united before they grow: 20 to 70 becomes 12 to 78.
    const QList<Case> cases = {
        {"apart: widened by 8 and 3",
         {{0, 0, QRectF(20, 10, 30, 10), c}, {1ull << 32, 0, QRectF(80, 10, 20, 10), c}},
         {QRectF(12, 7, 46, 16), QRectF(72, 7, 36, 16)}},
        {"overlap trimmed by halves",
         {{0, 0, QRectF(10, 0, 30, 10), c}, {1ull << 32, 0, QRectF(56, 0, 24, 10), c}},
         // overlap = 48 - 48 + 5 = 5, h = 2.5
         {QRectF(2, -3, 43.5, 16), QRectF(50.5, -3, 37.5, 16)}},
        {"trim stops 5 pixels from the text",
         {{0, 0, QRectF(10, 0, 30, 10), c}, {1ull << 32, 0, QRectF(46, 0, 24, 10), c}},
         // overlap = 48 - 38 + 5 = 15, h = 7.5: right edge 45 (40 + 5), left edge 41 (46 - 5)
         {QRectF(2, -3, 43, 16), QRectF(41, -3, 37, 16)}},
        {"left edge at least 1", {{0, 0, QRectF(3, 0, 10, 10), c}}, {QRectF(1, -3, 20, 16)}},
        {"one key is one pill per line",
         {{5ull << 32, 0, QRectF(20, 0, 30, 10), c},
          {5ull << 32, 0, QRectF(50, 0, 20, 12), c},
          {(5ull << 32) | 1, 1, QRectF(8, 20, 40, 10), c}},
         {QRectF(12, -3, 66, 18), QRectF(1, 17, 55, 16)}},
        {"sorted by left edge",
         {{1ull << 32, 0, QRectF(200, 0, 10, 10), c}, {3ull << 32, 0, QRectF(100, 0, 10, 10), c}},
         {QRectF(92, -3, 26, 16), QRectF(192, -3, 26, 16)}},
    };
    for (Case const &k : cases) {
        const QList<DrawnPill> drawn = arrangePills(k.segments);
        // Fatal, so that the loop below cannot index past the end of either list.
        ASSERT_EQ(drawn.size(), k.pills.size()) << k.name;
        for (int i = 0; i < drawn.size(); ++i)
            EXPECT_EQ(drawn[i].pillRect, k.pills[i])
                << k.name << " pill " << i << ": " << drawn[i].pillRect.left() << "," << drawn[i].pillRect.top() << " "
                << drawn[i].pillRect.width() << "x" << drawn[i].pillRect.height();
    }

    // The radius is half the height, kept between 7 and 11: 15 drops to 11, 5 rises to 7, and 9
    // stays.
    EXPECT_EQ(pillRadius(QRectF(0, 0, 50, 30)), 11);
    EXPECT_EQ(pillRadius(QRectF(0, 0, 50, 10)), 7);
    EXPECT_EQ(pillRadius(QRectF(0, 0, 50, 18)), 9);
}

TEST_F(ComposePills, PaintedPills)
{
    // Sender, recipient and command on one line, with the gaps between them left unpainted.
    edit->setPlainText(QStringLiteral("K1ABC: K2XYZ SNR?"));
    {
        Shot s = shoot(QStringLiteral("compose_pills_line"));
        const int y = midY(0);
        EXPECT_TRUE(near(s.at(xAt(0) - 4, y), kSender)) << str(s.at(xAt(0) - 4, y));
        EXPECT_TRUE(near(s.at(xAt(7) - 4, y), kRecipient)) << str(s.at(xAt(7) - 4, y));
        // Position 17 is the end of the text, so four pixels further right is the command's right
        // padding.
        EXPECT_TRUE(near(s.at(xAt(17) + 4, y), kCommand)) << str(s.at(xAt(17) + 4, y));
        const QColor base = edit->palette().color(QPalette::Base);
        // The middle of the widened space lies beyond the padding of both neighbours, so the plain
        // background must show there.
        EXPECT_TRUE(near(s.at((xAt(6) + xAt(7)) / 2, y), base)) << "gap " << str(s.at((xAt(6) + xAt(7)) / 2, y));
        EXPECT_TRUE(near(s.at((xAt(12) + xAt(13)) / 2, y), base)) << "gap " << str(s.at((xAt(12) + xAt(13)) / 2, y));
    }
    // A relay chain is one pill across its hops, its last hop bold.
    edit->setPlainText(QStringLiteral("K1ABC>K2XYZ>K3DEF SNR?"));
    {
        Shot s = shoot(QStringLiteral("compose_pills_relay"));
        const int y = midY(0);
        const QFontMetricsF fm(edit->document()->defaultFont());
        // Sampling above the letters keeps the white '>' glyph out of the reading, so only the
        // pill's own colour counts.
        const qreal top = y - fm.capHeight() / 2 - 3; // inside the top padding, above the letters
        for (int pos : {5, 11})
            EXPECT_TRUE(near(s.at((xAt(pos) + xAt(pos + 1)) / 2, top), kRecipient))
                << "no gap at hop separator " << pos << ": " << str(s.at((xAt(pos) + xAt(pos + 1)) / 2, top));
        EXPECT_TRUE(near(s.at(xAt(17) + 4, y), kRecipient));
        EXPECT_EQ(pillFormatAt(12).fontWeight(), 700);
    }
    // A group pill.
    edit->setPlainText(QStringLiteral("@HB HEARTBEAT FN42"));
    {
        Shot s = shoot(QStringLiteral("compose_pills_group"));
        EXPECT_TRUE(near(s.at(xAt(0) - 4, midY(0)), kGroup)) << str(s.at(xAt(0) - 4, midY(0)));
        EXPECT_TRUE(near(s.at(xAt(18) + 4, midY(0)), kCommand)) << str(s.at(xAt(18) + 4, midY(0)));
    }
    // A sent prefix is struck out under the pills: the strike line crosses the gap.
    edit->setPlainText(QStringLiteral("K1ABC SNR? HELLO"));
    // Looks down the middle of the space between the two pills, 12 pixels either way, for one dark
    // pixel. The light background alone has none, so only a line crossing the gap makes this true.
    const auto darkInGap = [&](Shot const &s) {
        const qreal x = (xAt(5) + xAt(6)) / 2;
        for (int y = midY(0) - 12; y <= midY(0) + 12; ++y)
            if (s.at(x, y).lightness() < 100)
                return true;
        return false;
    };
    EXPECT_FALSE(darkInGap(shoot(QStringLiteral("compose_pills_unsent"))));
    // Twelve characters reach through "K1ABC SNR? H", so the strike-out covers the gap at position
    // 5 and both pills.
    edit->setCharsSent(12);
    {
        Shot s = shoot(QStringLiteral("compose_pills_sent"));
        EXPECT_TRUE(darkInGap(s));
        EXPECT_TRUE(near(s.at(xAt(0) - 4, midY(0)), kRecipient));
        // Below the strike line, which crosses the padding too.
        EXPECT_TRUE(near(s.at(xAt(6) - 4, midY(0) + 4), kCommand)) << str(s.at(xAt(6) - 4, midY(0) + 4));
        // Strike-out belongs to the document's character format, not to the highlighter's, so the
        // two can apply to the same character.
        EXPECT_TRUE(charFormatAt(3).fontStrikeOut());
    }
    // Styled for a dark theme, the pills sit on the new background.
    setTextEditStyle(edit.get(), QColor(QStringLiteral("#e0e0e0")), QColor(QStringLiteral("#202830")),
                     QFont(QStringLiteral("DejaVu Sans"), 12));
    edit->setFont(QFont(QStringLiteral("DejaVu Sans"), 12), QColor(QStringLiteral("#e0e0e0")),
                  QColor(QStringLiteral("#202830")));
    // Clears the strike-out first; its line would otherwise cross the gap at the height sampled
    // below.
    edit->setCharsSent(0);
    {
        Shot s = shoot(QStringLiteral("compose_pills_dark"));
        EXPECT_TRUE(near(s.at((xAt(5) + xAt(6)) / 2, midY(0)), QColor(QStringLiteral("#202830"))))
            << str(s.at((xAt(5) + xAt(6)) / 2, midY(0)));
        EXPECT_TRUE(near(s.at(xAt(0) - 4, midY(0)), kRecipient));
    }
}

TEST_F(ComposePills, Tooltips)
{
    // Hovers one character per row and expects the text shown on screen, which can say more than
    // the parser's own tool-tip. For ">K2XYZ>K3DEF" the parser names only the hops in the line,
    // while the shown text puts the selected K1ABC in front.
    struct Case
    {
        const char *text;
        const char *selected;
        int position;
        const char *tooltip; // empty: none shown
    };
    // clang-format off
    const Case cases[] = {
        {"K1ABC SNR? HELLO",  "",      1,  "Directed to K1ABC"},
        {"K1ABC SNR? HELLO",  "K2XYZ", 1,  "Directed to K1ABC. Overrides selected K2XYZ."},
        {"K1ABC SNR? HELLO",  "K1ABC", 1,  "Directed to K1ABC"},
        {"K1ABC SNR? HELLO",  "",      7,  "Query: Request signal report"},
        {">K2XYZ>K3DEF SNR?", "K1ABC", 3,  "Routing through K1ABC and K2XYZ to K3DEF"},
        {"K1ABC SNR? HELLO",  "",      13, ""},
    };
    // clang-format on
    for (Case const &c : cases) {
        edit->setPlainText(QString::fromLatin1(c.text));
        // Set for each row, empty ones included, because the edit keeps its selection from one row
        // to the next.
        pills()->setSelectedCallsign(QString::fromLatin1(c.selected));
        const bool handled = hover(c.position);
        if (*c.tooltip) {
            EXPECT_TRUE(handled) << c.text << " @" << c.position;
            EXPECT_EQ(QToolTip::text().toStdString(), c.tooltip) << c.text << " @" << c.position;
        } else {
            // Qt hides a tool-tip after a short delay, so the test waits instead of checking at
            // once. The row before has shown one, which gives this row something to hide.
            EXPECT_TRUE(qvtest::waitFor([] { return !QToolTip::isVisible(); })) << "plain text hides the tool-tip";
        }
    }
    pills()->setEnabled(false);
    edit->setPlainText(QStringLiteral("K1ABC SNR?"));
    // With pills on, position 1 would show "Directed to K1ABC".
    hover(1);
    EXPECT_TRUE(qvtest::waitFor([] { return !QToolTip::isVisible(); })) << "no pill tool-tips while off";
}
