#pragma once
// Syntax highlighter of the compose box: gives the tokens of each line (DirectedMessageParser)
// character formats that carry the pill colour, the pill index and the tool-tip; the
// PillRenderer paints the pills from them.
#include "DirectedMessageParser.h"
#include "PillColorScheme.h"

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class DirectedMessageHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    // Character-format properties of a pill range.
    static constexpr int PillColorProperty = QTextFormat::UserProperty + 1; // QColor
    static constexpr int PillIndexProperty = QTextFormat::UserProperty + 2; // int

    explicit DirectedMessageHighlighter(QTextDocument *document);

    // Each stores its value only; the owner re-highlights.
    void setEnabled(bool enabled);
    void setPillColors(PillColorScheme const &scheme);
    void setSelectedCallsign(QString const &callsign); // stored upper-cased

    bool isEnabled() const { return enabled_; }
    PillColorScheme const &pillColors() const { return scheme_; }
    QString const &selectedCallsign() const { return selected_; }

    static QTextCharFormat makePillFormat(QColor pill, QColor text, QColor background, int index,
                                          QString const &tooltip, bool emphasis);

protected:
    void highlightBlock(QString const &text) override;

private:
    PillColorScheme scheme_;
    QString selected_;
    bool enabled_ = true;
};
