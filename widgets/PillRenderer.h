#pragma once
// Paints the compose box's pills: rounded shapes behind the sender, target and command of each
// line, from the formats of the DirectedMessageHighlighter. It also widens the spaces next to
// pills, shows their tool-tips and gives the document the margin and line height pills need.
#include "PillColorScheme.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QTextBlockFormat>

class DirectedMessageHighlighter;
class QHelpEvent;
class QPaintEvent;
class TransmitTextEdit;

// The pill geometry, free of painting so that it can be checked on plain rectangles.
namespace PillGeometry {

constexpr qreal kPadX = 8;      // pill beyond its text, left and right
constexpr qreal kPadY = 3;      // pill beyond its text, above and below
constexpr qreal kTextGap = 5;   // nearest a trimmed pill edge comes to its own text
constexpr qreal kMinRadius = 7; // corner radius limits
constexpr qreal kMaxRadius = 11;

// One line's part of one pill range, in viewport coordinates; key = (pill index or range
// start) * 2^32 + line index: all parts with one key form one pill.
struct Segment
{
    quint64 key;
    int line;
    QRectF rect;
    QColor colour;
};

struct DrawnPill
{
    QRectF textRect;
    QRectF pillRect;
    QColor colour;
};

quint64 segmentKey(int pillIndex, int rangeStart, int lineIndex);
qreal roundToHalfPixel(qreal x);
// The text rectangle of a segment from x1 to x2 on a line (rectangle, ascent) of a block whose
// top-left corner is at corner; capHeight is that of the document's default font.
QRectF segmentRect(qreal x1, qreal x2, QRectF const &lineRect, qreal ascent, qreal capHeight, QPointF corner);
// Unites the segments per key, widens them, trims the overlaps of neighbours on a line and keeps
// left edges at 1 or more; returns the pills line by line, left to right.
QList<DrawnPill> arrangePills(QList<Segment> const &segments);
// Both corner radii of a pill: half its height, limited to 7 to 11 pixels.
qreal pillRadius(QRectF const &pill);

} // namespace PillGeometry

class PillRenderer : public QObject
{
    Q_OBJECT
public:
    static constexpr qreal kMargin = 8;
    static constexpr qreal kLineHeightPercent = 140;
    static constexpr qreal kSpacingBeforePill = 21;
    static constexpr qreal kSpacingAfterPill = 8;

    PillRenderer(TransmitTextEdit *editor, QObject *parent);

    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    void setPillColors(PillColorScheme const &scheme);
    void setSelectedCallsign(QString const &callsign);
    QString const &selectedCallsign() const { return selected_; }
    DirectedMessageHighlighter *highlighter() const { return highlighter_; }

    void applyPillHighlighting();
    void refreshPillState();
    void applyLineHeight(bool enabled);
    void clearPillLetterSpacing();
    void applyPillLetterSpacing();

    void paintPills(QPaintEvent *event);
    bool handleTooltip(QHelpEvent *event);

private:
    TransmitTextEdit *editor_;
    DirectedMessageHighlighter *highlighter_;
    qreal savedMargin_;
    QTextBlockFormat savedBlockFormat_;
    bool enabled_ = true;
    QString selected_;
};
