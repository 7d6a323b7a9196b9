// Pill painting, spacing, line height and tool-tips of the compose box.
#include "PillRenderer.h"

#include "DirectedMessageHighlighter.h"
#include "TransmitTextEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMap>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace PillGeometry {

quint64 segmentKey(int pillIndex, int rangeStart, int lineIndex)
{
    const quint32 high = quint32(pillIndex >= 0 ? pillIndex : rangeStart);
    return (quint64(high) << 32) | quint32(lineIndex);
}

qreal roundToHalfPixel(qreal x) { return std::round(x * 2.0) / 2.0; }

QRectF segmentRect(qreal x1, qreal x2, QRectF const &lineRect, qreal ascent, qreal capHeight, QPointF corner)
{
    const qreal ext = (lineRect.height() - capHeight) * 0.35;
    return QRectF(std::min(x1, x2), lineRect.top() + ascent - capHeight - ext, std::abs(x2 - x1), capHeight + 2 * ext)
        .translated(corner);
}

QList<DrawnPill> arrangePills(QList<Segment> const &segments)
{
    struct Info
    {
        QColor colour;
        QRectF rect;
        int line;
    };
    QMap<quint64, Info> byKey;
    for (Segment const &s : segments) {
        auto it = byKey.find(s.key);
        if (it == byKey.end())
            byKey.insert(s.key, Info{s.colour, s.rect, s.line});
        else
            it->rect = it->rect.united(s.rect);
    }
    QMap<int, QList<DrawnPill>> byLine;
    for (Info const &info : byKey)
        byLine[info.line].append(DrawnPill{info.rect, info.rect.adjusted(-kPadX, -kPadY, kPadX, kPadY), info.colour});

    QList<DrawnPill> out;
    for (QList<DrawnPill> &line : byLine) {
        std::stable_sort(line.begin(), line.end(),
                         [](DrawnPill const &a, DrawnPill const &b) { return a.pillRect.left() < b.pillRect.left(); });
        for (int i = 1; i < line.size(); ++i) {
            DrawnPill &p = line[i - 1];
            DrawnPill &d = line[i];
            const qreal overlap = p.pillRect.right() - d.pillRect.left() + kTextGap;
            if (overlap > 0) {
                const qreal h = overlap / 2;
                p.pillRect.setRight(std::max(p.textRect.right() + kTextGap, p.pillRect.right() - h));
                d.pillRect.setLeft(std::min(d.pillRect.left() + h, d.textRect.left() - kTextGap));
            }
        }
        for (DrawnPill &d : line) {
            if (d.pillRect.left() < 1)
                d.pillRect.setLeft(1);
            out.append(d);
        }
    }
    return out;
}

qreal pillRadius(QRectF const &pill) { return std::clamp(pill.height() / 2, kMinRadius, kMaxRadius); }

} // namespace PillGeometry

namespace {

bool isPillSpacing(QTextCharFormat const &f)
{
    if (!f.hasProperty(QTextFormat::FontLetterSpacing) || f.fontLetterSpacingType() != QFont::AbsoluteSpacing)
        return false;
    const qreal s = f.fontLetterSpacing();
    return qFuzzyCompare(1 + s, 1 + PillRenderer::kSpacingAfterPill) ||
           qFuzzyCompare(1 + s, 1 + PillRenderer::kSpacingBeforePill);
}

} // namespace

PillRenderer::PillRenderer(TransmitTextEdit *editor, QObject *parent)
    : QObject(parent), editor_(editor), highlighter_(new DirectedMessageHighlighter(editor->document())),
      savedMargin_(editor->document()->documentMargin()), savedBlockFormat_(editor->document()->begin().blockFormat())
{
    QTextDocument *doc = editor_->document();
    const QSignalBlocker blocker(doc);
    editor_->beginInternalDocumentMutation();
    doc->setDocumentMargin(kMargin);
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat f;
        f.setLineHeight(kLineHeightPercent, QTextBlockFormat::ProportionalHeight);
        QTextCursor(b).mergeBlockFormat(f);
    }
    editor_->endInternalDocumentMutation();
}

void PillRenderer::setEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    highlighter_->setEnabled(enabled);
    editor_->highlight();
}

void PillRenderer::setPillColors(PillColorScheme const &scheme) { highlighter_->setPillColors(scheme); }

void PillRenderer::setSelectedCallsign(QString const &callsign)
{
    const QString upper = composeUpper(callsign);
    if (upper == selected_)
        return;
    selected_ = upper;
    highlighter_->setSelectedCallsign(upper);
    editor_->highlight();
}

void PillRenderer::applyPillHighlighting() { refreshPillState(); }

void PillRenderer::refreshPillState()
{
    QTextDocument *doc = editor_->document();
    doc->setDocumentMargin(enabled_ ? kMargin : savedMargin_);
    applyLineHeight(enabled_);
    // Pills are found in the part of the text that can be sent (the highlighter leaves the rest).
    const int end = composeFormattedEnd(doc);
    if (end == doc->characterCount() - 1) {
        highlighter_->rehighlight();
    } else {
        for (QTextBlock b = doc->begin(); b.isValid() && b.position() <= end; b = b.next())
            highlighter_->rehighlightBlock(b);
    }
    clearPillLetterSpacing();
    if (enabled_)
        applyPillLetterSpacing();
    editor_->viewport()->update();
}

void PillRenderer::applyLineHeight(bool enabled)
{
    const qreal height = enabled ? kLineHeightPercent : qreal(int(savedBlockFormat_.lineHeight()));
    const int type = enabled ? int(QTextBlockFormat::ProportionalHeight) : savedBlockFormat_.lineHeightType();
    const int end = composeFormattedEnd(editor_->document());
    for (QTextBlock b = editor_->document()->begin(); b.isValid() && b.position() <= end; b = b.next()) {
        const QTextBlockFormat current = b.blockFormat();
        if (current.lineHeight() == height && current.lineHeightType() == type)
            continue;
        QTextBlockFormat f;
        f.setLineHeight(height, type);
        QTextCursor(b).mergeBlockFormat(f);
    }
}

void PillRenderer::clearPillLetterSpacing()
{
    QTextDocument *doc = editor_->document();
    const QFont def = doc->defaultFont();
    QList<std::pair<int, int>> spans;
    const int end = composeFormattedEnd(doc);
    for (QTextBlock b = doc->begin(); b.isValid() && b.position() <= end; b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (isPillSpacing(it.fragment().charFormat()))
                spans.append({it.fragment().position(), it.fragment().length()});
    if (spans.isEmpty())
        return;
    QTextCharFormat reset;
    reset.setFontLetterSpacingType(def.letterSpacingType());
    reset.setFontLetterSpacing(def.letterSpacing());
    for (auto const &[pos, len] : spans) {
        QTextCursor c(doc);
        c.setPosition(pos);
        c.setPosition(pos + len, QTextCursor::KeepAnchor);
        c.mergeCharFormat(reset);
    }
}

void PillRenderer::applyPillLetterSpacing()
{
    struct SpaceInfo
    {
        int position;
        qreal spacing;
    };
    QList<SpaceInfo> spaces;
    QTextDocument *doc = editor_->document();
    const int last = composeFormattedEnd(doc);
    for (QTextBlock b = doc->begin(); b.isValid() && b.position() <= last; b = b.next()) {
        QTextLayout const *layout = b.layout();
        if (!layout)
            continue;
        QMap<int, int> ends; // pill index -> furthest end
        QList<int> starts;
        for (QTextLayout::FormatRange const &r : layout->formats()) {
            if (!r.format.hasProperty(DirectedMessageHighlighter::PillColorProperty))
                continue;
            const int index = r.format.hasProperty(DirectedMessageHighlighter::PillIndexProperty)
                                  ? r.format.intProperty(DirectedMessageHighlighter::PillIndexProperty)
                                  : -1;
            const int end = r.start + r.length;
            auto it = ends.find(index);
            if (it == ends.end())
                ends.insert(index, end);
            else
                *it = std::max(*it, end);
            starts.append(r.start);
        }
        const QString text = b.text();
        for (int end : ends) {
            if (end < 0 || end >= text.size() || text[end] != QLatin1Char(' '))
                continue;
            const bool pillFollows = starts.contains(end + 1);
            spaces.append({b.position() + end, pillFollows ? kSpacingBeforePill : kSpacingAfterPill});
        }
    }
    for (SpaceInfo const &s : spaces) {
        QTextCursor c(doc);
        c.setPosition(s.position);
        c.setPosition(s.position + 1, QTextCursor::KeepAnchor);
        QTextCharFormat f;
        f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        f.setFontLetterSpacing(s.spacing);
        c.mergeCharFormat(f);
    }
}

void PillRenderer::paintPills(QPaintEvent *)
{
    if (!enabled_)
        return;
    QTextDocument *doc = editor_->document();
    QAbstractTextDocumentLayout *docLayout = doc->documentLayout();
    QPainter painter(editor_->viewport());
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    const QPointF scroll(-editor_->horizontalScrollBar()->value(), -editor_->verticalScrollBar()->value());
    const qreal cap = QFontMetricsF(doc->defaultFont()).capHeight();
    const QRectF visible = QRectF(editor_->viewport()->rect()).translated(-scroll);

    const int end = composeFormattedEnd(doc);
    for (QTextBlock b = doc->begin(); b.isValid() && b.position() <= end; b = b.next()) {
        QTextLayout const *layout = b.layout();
        if (!layout)
            continue;
        const QRectF bounds = docLayout->blockBoundingRect(b);
        if (!bounds.intersects(visible.adjusted(0, -PillGeometry::kPadY, 0, PillGeometry::kPadY)))
            continue;
        const QPointF corner = bounds.topLeft() + scroll;
        QList<PillGeometry::Segment> segments;
        for (QTextLayout::FormatRange const &r : layout->formats()) {
            if (!r.format.hasProperty(DirectedMessageHighlighter::PillColorProperty))
                continue;
            const QColor colour =
                qvariant_cast<QColor>(r.format.property(DirectedMessageHighlighter::PillColorProperty));
            const int index = r.format.hasProperty(DirectedMessageHighlighter::PillIndexProperty)
                                  ? r.format.intProperty(DirectedMessageHighlighter::PillIndexProperty)
                                  : -1;
            const int s = r.start;
            const int e = r.start + r.length;
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const int lineStart = line.textStart();
                const int lineEnd = lineStart + line.textLength();
                if (lineEnd <= s || lineStart >= e)
                    continue;
                const qreal x1 = PillGeometry::roundToHalfPixel(line.cursorToX(std::max(lineStart, s)));
                const qreal x2 = PillGeometry::roundToHalfPixel(line.cursorToX(std::min(e, lineEnd)));
                segments.append({PillGeometry::segmentKey(index, s, i), i,
                                 PillGeometry::segmentRect(x1, x2, line.rect(), line.ascent(), cap, corner), colour});
            }
        }
        for (PillGeometry::DrawnPill const &pill : PillGeometry::arrangePills(segments)) {
            painter.setBrush(pill.colour);
            const qreal radius = PillGeometry::pillRadius(pill.pillRect);
            painter.drawRoundedRect(pill.pillRect, radius, radius, Qt::AbsoluteSize);
        }
    }
}

bool PillRenderer::handleTooltip(QHelpEvent *event)
{
    if (!enabled_)
        return false;
    QTextDocument *doc = editor_->document();
    const QPointF point =
        QPointF(event->pos()) + QPointF(editor_->horizontalScrollBar()->value(), editor_->verticalScrollBar()->value());
    const int pos = doc->documentLayout()->hitTest(point, Qt::ExactHit);
    if (pos >= 0) {
        const QTextBlock block = doc->findBlock(pos);
        if (block.isValid() && block.layout()) {
            const int rel = pos - block.position();
            for (QTextLayout::FormatRange const &r : block.layout()->formats()) {
                if (rel < r.start || rel >= r.start + r.length)
                    continue;
                const QString tip = r.format.toolTip();
                if (tip.isEmpty())
                    continue;
                QToolTip::showText(event->globalPos(), tip, editor_);
                return true;
            }
        }
    }
    QToolTip::hideText();
    return false;
}
