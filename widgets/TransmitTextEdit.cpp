// The compose box and the text-view helpers of the main window.
#include "TransmitTextEdit.h"

#include "DirectedMessageParser.h"
#include "MessageLength.h"
#include "PillRenderer.h"
#include "Varicode.h"
#include "qt_helpers.h"

#include <QAbstractTextDocumentLayout>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <bitset>
#include <cmath>

// Keeps a compose box whose text exists twice: the display document of the editor, which carries
// the formatting, and a plain mirror document, which toPlainText() reads and which holds the undo
// history. An edit in the display arrives through on_textContentsChanged, is normalised to
// upper-case characters the codec carries, copied to the mirror and ended by finishEdit, which
// formats the text anew. Changes made by the program go to the mirror first and then to the
// display, with nested counters or blocked signals keeping them from being applied twice. The
// first charsSent_ characters are locked: the cursor, the key filter and the drop handlers all
// keep edits behind that boundary. Free functions at the end style other text views and give the
// position up to which text is formatted.
Q_LOGGING_CATEGORY(transmittextedit_zel, "transmittextedit.zel", QtWarningMsg)

// ---------------------------------------------------------------------------------------------
// The hidden mirror document: the truth for the text and the owner of undo and redo.
// ---------------------------------------------------------------------------------------------
class TransmitTextEdit::source_mirror
{
public:
    // A selection in display positions. Anchor and position are equal when nothing is selected,
    // and the anchor is the larger one when the selection was made backwards.
    struct CursorState
    {
        int anchor = 0;
        int position = 0;
    };

    // The document is a child of the editor, so Qt deletes it together with the editor. This class
    // does not delete it.
    explicit source_mirror(TransmitTextEdit *editor) : editor_(editor), doc_(new QTextDocument(editor))
    {
        doc_->setUndoRedoEnabled(true);
    }

    QString plainText() const { return doc_->toPlainText(); }
    QTextDocument *document() const { return doc_; }

    CursorState captureCursorState() const
    {
        const QTextCursor c = editor_->textCursor();
        return {c.anchor(), c.position()};
    }

    // Positions are clamped because the text may have become shorter since the capture: a saved 12
    // in a text of 8 becomes 8. Setting the anchor first and then the position with KeepAnchor
    // keeps the direction of the selection.
    void restoreCursorState(CursorState state)
    {
        // The qualified call reads the display. The editor's own toPlainText() would return the
        // mirror's text, which can differ in length while the two are being brought together.
        const int last = int(editor_->QTextEdit::toPlainText().size());
        QTextCursor c = editor_->textCursor();
        c.setPosition(std::clamp(state.anchor, 0, last));
        c.setPosition(std::clamp(state.position, 0, last), QTextCursor::KeepAnchor);
        editor_->setTextCursor(c);
    }

    // Replaces the whole text through a cursor and not with QTextDocument::setPlainText, which
    // would drop the undo history. Removal and insertion share one edit block, so a single undo
    // brings the former text back.
    void syncDocument(QString const &text)
    {
        // Equal text must not be written again: it would add an undo step that changes nothing to
        // see.
        if (plainText() == text)
            return;
        QTextCursor c(doc_);
        c.beginEditBlock();
        c.select(QTextCursor::Document);
        c.removeSelectedText();
        c.insertText(text);
        c.endEditBlock();
    }

    // Repeats one display edit on the mirror as one undo step. Both ends of the removal are held
    // inside the text: with length 5, position 3 and 4 characters removed, only 3 to 5 is
    // selected.
    void applyChange(int position, int removed, QString const &inserted)
    {
        const int length = int(plainText().size());
        const int p = std::clamp(position, 0, length);
        QTextCursor c(doc_);
        c.beginEditBlock();
        c.setPosition(p);
        if (removed > 0) {
            c.setPosition(std::min(length, p + removed), QTextCursor::KeepAnchor);
            c.removeSelectedText();
        }
        if (!inserted.isEmpty())
            c.insertText(inserted);
        c.endEditBlock();
    }

    // Replaces what follows the first `sent` characters and leaves those as they are. The count is
    // clamped, so one beyond the text turns the call into an append.
    void replaceUnsentText(int sent, QString const &text)
    {
        const int length = int(plainText().size());
        QTextCursor c(doc_);
        c.beginEditBlock();
        c.setPosition(std::clamp(sent, 0, length));
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        c.insertText(text);
        c.endEditBlock();
    }

    // Brings the display to the mirror's text. The rewrite is an ordinary document edit, so a
    // caller must hold a guard or raise a counter, or on_textContentsChanged would treat it as
    // typing. undo and redo do both.
    void syncDisplayFromSource(CursorState state, bool restoreCursor)
    {
        const QString text = plainText();
        if (editor_->QTextEdit::toPlainText() != text) {
            QTextCursor c(editor_->document());
            c.beginEditBlock();
            c.select(QTextCursor::Document);
            c.removeSelectedText();
            c.insertText(text);
            c.endEditBlock();
        }
        // Rewriting the text moves the editor's cursor, so it has to be placed afresh: at the
        // saved selection, or at the end of the text.
        if (restoreCursor) {
            restoreCursorState(state);
        } else {
            QTextCursor c = editor_->textCursor();
            c.movePosition(QTextCursor::End);
            editor_->setTextCursor(c);
        }
    }

    // Must run after the mirror has its new text and before charsSent_ is used for formatting.
    // When the text shrinks from 10 to 4 characters with 6 sent, the count drops to 4 and the
    // cached sent text is those 4.
    void updateSentCache()
    {
        const QString text = plainText();
        editor_->charsSent_ = std::clamp(editor_->charsSent_, 0, int(text.size()));
        editor_->sentText_ = text.left(editor_->charsSent_);
    }

    // Suppression means that the mirror already holds the text now being put into the display:
    // on_textContentsChanged then skips copying the edit but still finishes it. Like the two pairs
    // below it is a depth counter, so calls can nest, and it does not go under zero.
    void beginSuppression() { ++suppression_; }
    void endSuppression() { suppression_ = std::max(0, suppression_ - 1); }
    bool isSuppressing() const { return suppression_ > 0; }

    // Raised while undo or redo writes the mirror's text into the display. on_textContentsChanged
    // then returns at once, and the caller does the bookkeeping and the formatting.
    void beginSyncFromSource() { ++syncFromSource_; }
    void endSyncFromSource() { syncFromSource_ = std::max(0, syncFromSource_ - 1); }
    bool isSyncingFromSource() const { return syncFromSource_ > 0; }

    // Raised through ScopedDocumentMutation for changes that must not count as edits, formatting
    // among them.
    void beginInternalMutation() { ++internalMutation_; }
    void endInternalMutation() { internalMutation_ = std::max(0, internalMutation_ - 1); }
    bool isInternalMutationActive() const { return internalMutation_ > 0; }

private:
    TransmitTextEdit *editor_;
    QTextDocument *doc_;
    int suppression_ = 0;
    int syncFromSource_ = 0;
    int internalMutation_ = 0;
};

namespace {

// Blocks the display document's signals and marks an internal mutation for its lifetime.
class ScopedDocumentMutation
{
public:
    // While this lives, on_textContentsChanged is not called, so whoever creates it must update
    // the mirror and run the formatting itself. Edit blocks opened under it must also be closed
    // under it, because the document reports its change when the block ends.
    ScopedDocumentMutation(TransmitTextEdit *editor, QTextDocument *doc)
        : editor_(editor), doc_(doc), previous_(doc->signalsBlocked())
    {
        doc_->blockSignals(true);
        editor_->beginInternalDocumentMutation();
    }
    ~ScopedDocumentMutation()
    {
        editor_->endInternalDocumentMutation();
        // The earlier state is put back, not plain false, so an inner guard does not unblock
        // signals that an outer one still needs blocked.
        doc_->blockSignals(previous_);
    }
    ScopedDocumentMutation(ScopedDocumentMutation const &) = delete;
    ScopedDocumentMutation &operator=(ScopedDocumentMutation const &) = delete;

private:
    TransmitTextEdit *editor_;
    QTextDocument *doc_;
    bool previous_;
};

// clang-format off
struct KeyMove
{
    QKeySequence::StandardKey key;
    QTextCursor::MoveOperation op;
};
// Tells eventFilter where to move a copy of the cursor to test whether a key would reach the sent
// text. Selecting keys share the move of their plain counterparts, since only the place reached
// matters. The first matching row wins.
KeyMove const kKeyMoves[] = {
    {QKeySequence::Delete,                QTextCursor::PreviousCharacter},
    {QKeySequence::DeleteStartOfWord,     QTextCursor::StartOfWord},
    {QKeySequence::DeleteEndOfWord,       QTextCursor::EndOfWord},
    {QKeySequence::DeleteCompleteLine,    QTextCursor::StartOfLine},
    {QKeySequence::DeleteEndOfLine,       QTextCursor::EndOfLine},
    {QKeySequence::MoveToNextChar,        QTextCursor::Right},
    {QKeySequence::SelectNextChar,        QTextCursor::Right},
    {QKeySequence::MoveToPreviousChar,    QTextCursor::Left},
    {QKeySequence::SelectPreviousChar,    QTextCursor::Left},
    {QKeySequence::MoveToNextWord,        QTextCursor::WordRight},
    {QKeySequence::SelectNextWord,        QTextCursor::WordRight},
    {QKeySequence::MoveToPreviousWord,    QTextCursor::WordLeft},
    {QKeySequence::SelectPreviousWord,    QTextCursor::WordLeft},
    {QKeySequence::MoveToStartOfLine,     QTextCursor::StartOfLine},
    {QKeySequence::SelectStartOfLine,     QTextCursor::StartOfLine},
    {QKeySequence::MoveToEndOfLine,       QTextCursor::EndOfLine},
    {QKeySequence::SelectEndOfLine,       QTextCursor::EndOfLine},
    {QKeySequence::MoveToStartOfBlock,    QTextCursor::StartOfBlock},
    {QKeySequence::SelectStartOfBlock,    QTextCursor::StartOfBlock},
    {QKeySequence::MoveToEndOfBlock,      QTextCursor::EndOfBlock},
    {QKeySequence::SelectEndOfBlock,      QTextCursor::EndOfBlock},
    {QKeySequence::MoveToStartOfDocument, QTextCursor::Start},
    {QKeySequence::SelectStartOfDocument, QTextCursor::Start},
    {QKeySequence::MoveToEndOfDocument,   QTextCursor::End},
    {QKeySequence::SelectEndOfDocument,   QTextCursor::End},
    {QKeySequence::MoveToPreviousLine,    QTextCursor::Up},
    {QKeySequence::SelectPreviousLine,    QTextCursor::Up},
    {QKeySequence::MoveToNextLine,        QTextCursor::Down},
    {QKeySequence::SelectNextLine,        QTextCursor::Down},
};
// clang-format on

QTextCursor::MoveOperation movementKeyEventToMoveOperation(QKeyEvent *e)
{
    for (KeyMove const &row : kKeyMoves)
        if (e->matches(row.key))
            return row.op;
    // eventFilter takes NoMove as the sign of a key that is not in the table, such as a letter or
    // Backspace, and judges it by the current selection.
    return QTextCursor::NoMove;
}

// The format every character of the compose box and the receive views gets from its font and
// colour.
QTextCharFormat baseCharFormat(QFont const &font, QColor const &textColour)
{
    QTextCharFormat f;
    f.setFont(font, QTextCharFormat::FontPropertiesAll);
    // Has to follow setFont, which with FontPropertiesAll also writes the font's own
    // capitalisation. It changes only how letters look: the display may hold lower-case letters
    // while the mirror holds upper-case ones.
    f.setFontCapitalization(QFont::AllUppercase);
    // Without a valid colour the foreground stays unset, and the text takes the colour of the
    // widget's palette.
    if (textColour.isValid())
        f.setForeground(textColour);
    return f;
}

// Behind the characters past what can be sent.
QColor const kTooLongBackground(255, 0, 0, 56);

// These keys remove a word or a line at once, so they can reach the sent text from a cursor that
// stands well behind the boundary. eventFilter therefore tests where they would end.
bool isDeleteKeyEvent(QKeyEvent *e)
{
    return e->matches(QKeySequence::DeleteStartOfWord) || e->matches(QKeySequence::DeleteEndOfWord) ||
           e->matches(QKeySequence::DeleteCompleteLine) || e->matches(QKeySequence::DeleteEndOfLine);
}

// Which characters of Latin-1 and beyond the codec carries besides printable ASCII.
std::bitset<65536> const &extendedCharSet()
{
    // Built once, on the first call. There is one bit for each possible UTF-16 unit, so a lookup
    // with any QChar stays in range.
    static std::bitset<65536> const set = [] {
        std::bitset<65536> s;
        for (QChar c : Varicode::extendedChars())
            s.set(c.unicode());
        return s;
    }();
    return set;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TransmitTextEdit
// ---------------------------------------------------------------------------------------------
TransmitTextEdit::TransmitTextEdit(QWidget *parent) : QTextEdit(parent), mirror_(new source_mirror(this))
{
    connect(this, &QTextEdit::selectionChanged, this, &TransmitTextEdit::on_selectionChanged);
    connect(this, &QTextEdit::cursorPositionChanged, this, &TransmitTextEdit::on_selectionChanged);
    // Tied to the document the editor has now. If another one were installed with setDocument, its
    // edits would not reach the mirror.
    connect(document(), &QTextDocument::contentsChange, this, &TransmitTextEdit::on_textContentsChanged);
    // The editor filters its own events, so eventFilter sees a key press before keyPressEvent does
    // and can drop it.
    installEventFilter(this);
    // The display's history would also record formatting changes and rewrites by the program. Undo
    // and redo run on the mirror instead.
    document()->setUndoRedoEnabled(false);
    // Pasted or dropped markup would bring frames and lists into the display; the text is plain.
    setAcceptRichText(false);
    pillRenderer_ = new PillRenderer(this, this);
}

TransmitTextEdit::~TransmitTextEdit() = default;

// Works on single UTF-16 units, so the result is never longer than the input. "ab" becomes "AB",
// and a character that is neither in the fixed ranges nor in the extended set is dropped. A line
// break (0x0A) is outside those ranges and stays only if the extended set holds it.
QString TransmitTextEdit::normalizeText(QString const &text)
{
    const std::bitset<65536> &extended = extendedCharSet();
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const QChar u = c.toUpper();
        const char16_t code = u.unicode();
        if ((code >= 0x20 && code <= 0x7F) || code == 0x10 || code == 0x1A || extended.test(code))
            out.append(u);
    }
    return out;
}

// Hides the base class function of the same name. Code here that needs the displayed text calls
// QTextEdit::toPlainText() explicitly.
QString TransmitTextEdit::toPlainText() const { return mirror_->plainText(); }

// Starts a new text with nothing sent. The count is reset before any text changes, so that the old
// boundary is not applied to the new text. The mirror's undo history survives.
void TransmitTextEdit::setPlainText(QString const &text)
{
    sentText_.clear();
    charsSent_ = 0;
    const QString norm = normalizeText(text);
    mirror_->syncDocument(norm);
    if (QTextEdit::toPlainText() == norm) {
        finishEdit(norm);
        return;
    }
    // The base class clears the document before inserting, which reports two content changes;
    // the mirror is already up to date, so the display is replaced quietly and finished here.
    {
        ScopedDocumentMutation guard(this, document());
        QTextEdit::setPlainText(norm);
    }
    finishEdit(norm);
}

void TransmitTextEdit::clear()
{
    sentText_.clear();
    charsSent_ = 0;
    mirror_->syncDocument(QString());
    if (!QTextEdit::toPlainText().isEmpty()) {
        // Quietly, as in setPlainText: the formatting then runs once the document is complete.
        ScopedDocumentMutation guard(this, document());
        QTextEdit::clear();
    }
    finishEdit(QString());
}

// Changes the mirror first, then the display under suppression. Signals stay on, so closing the
// edit block calls on_textContentsChanged, which leaves the mirror alone but formats the result
// through finishEdit.
void TransmitTextEdit::replaceUnsentText(QString const &text, bool keepCursor)
{
    const QString norm = normalizeText(text);
    mirror_->replaceUnsentText(charsSent_, norm);
    mirror_->beginSuppression();
    // Taken before the display changes. The cursor is kept by its distance from the end: at 8 in a
    // text of 10 the distance is 2, and in a new text of 14 the cursor goes to 12. A selection
    // collapses to where its start was.
    const auto [fromStart, fromEnd] = relativeTextCursorPosition(textCursor());
    Q_UNUSED(fromEnd);
    QTextCursor c(document());
    c.beginEditBlock();
    c.setPosition(std::clamp(charsSent_, 0, int(QTextEdit::toPlainText().size())));
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    c.insertText(norm);
    c.endEditBlock();
    if (keepCursor) {
        c.movePosition(QTextCursor::End);
        c.setPosition(std::max(0, c.position() - fromStart));
        setTextCursor(c);
    }
    mirror_->endSuppression();
}

// Unlike setPlainText this keeps the sent count, which finishEdit only cuts to the length of the
// new text.
void TransmitTextEdit::replacePlainText(QString const &text, bool keepCursor)
{
    const QString norm = normalizeText(text);
    mirror_->syncDocument(norm);
    mirror_->beginSuppression();
    replaceVisiblePlainText(norm, keepCursor);
    mirror_->endSuppression();
}

// Touches the display alone. Callers bring the mirror into line and decide, by suppression or a
// guard, how the change is reported.
void TransmitTextEdit::replaceVisiblePlainText(QString const &text, bool keepCursor)
{
    const auto [fromStart, fromEnd] = relativeTextCursorPosition(textCursor());
    Q_UNUSED(fromEnd);
    QTextCursor c(document());
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    c.removeSelectedText();
    c.insertText(text);
    c.endEditBlock();
    if (keepCursor) {
        c.movePosition(QTextCursor::End);
        c.setPosition(std::max(0, c.position() - fromStart));
        setTextCursor(c);
    }
}

// The count is held between 0 and the text length: 50 for a text of 20 gives 20, and a negative
// one gives 0. Formatting runs from the base up, so a lower count also takes the strike-out off
// the characters that are no longer sent.
void TransmitTextEdit::setCharsSent(int n)
{
    charsSent_ = std::max(0, std::min(n, int(mirror_->plainText().size())));
    mirror_->updateSentCache();
    highlight();
    // A cursor that the new count leaves inside the sent text goes to the boundary, as after any
    // cursor change: keys that pass the filter untouched (a line break) must not land there.
    on_selectionChanged();
}

void TransmitTextEdit::setFont(QFont const &font)
{
    font_ = font;
    highlight();
}

void TransmitTextEdit::setFont(QFont const &font, QColor const &textColour, QColor const &background)
{
    font_ = font;
    textColour_ = textColour;
    background_ = background;
    highlight();
}

void TransmitTextEdit::beginInternalDocumentMutation() { mirror_->beginInternalMutation(); }
void TransmitTextEdit::endInternalDocumentMutation() { mirror_->endInternalMutation(); }
bool TransmitTextEdit::isInternalDocumentMutationActive() const { return mirror_->isInternalMutationActive(); }

// True at the boundary itself as well: with 5 sent, a selection starting at 5 is protected and one
// starting at 6 is not. Typing at the boundary is still legitimate, so callers that allow it must
// tell that case apart.
bool TransmitTextEdit::cursorShouldBeProtected(QTextCursor const &cursor) const
{
    if (charsSent_ <= 0 || cursor.selectionStart() > charsSent_)
        return false;
    qCDebug(transmittextedit_zel) << "cursor in protected zone" << cursor.selectionStart() << "<=" << charsSent_;
    return true;
}

// Distances of the selection's start and end from the end of the document: a selection from 3 to 6
// in a text of 10 gives {7, 4}.
std::pair<int, int> TransmitTextEdit::relativeTextCursorPosition(QTextCursor const &cursor) const
{
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    return {end.position() - cursor.selectionStart(), end.position() - cursor.selectionEnd()};
}

// Pushes a selection out of the sent text and keeps its unsent part. With 5 sent, a selection from
// 2 to 8 becomes 5 to 8, and a bare cursor at 2 goes to 5.
void TransmitTextEdit::on_selectionChanged()
{
    const QTextCursor current = textCursor();
    const bool prot = cursorShouldBeProtected(current);
    if (prot) {
        const int last = int(QTextEdit::toPlainText().size());
        const int boundary = std::min(charsSent_, last);
        QTextCursor c(document());
        c.setPosition(boundary);
        c.setPosition(std::min(last, boundary + std::max(0, current.selectionEnd() - charsSent_)),
                      QTextCursor::KeepAnchor);
        // setTextCursor would emit the signals that lead here and call this method again from
        // within itself.
        const QSignalBlocker blocker(this);
        setTextCursor(c);
    }
    // Stays true for a cursor moved to the boundary, since that position counts as protected.
    // eventFilter reads it for the next key.
    protected_ = prot;
}

// The entry point for edits in the display. Format changes are reported by the same signal, which
// is why highlight runs under a guard: otherwise it would come back here as an edit.
void TransmitTextEdit::on_textContentsChanged(int position, int charsRemoved, int charsAdded)
{
    if (mirror_->isInternalMutationActive() || (charsRemoved == 0 && charsAdded == 0) || mirror_->isSyncingFromSource())
        return;
    const QString raw = QTextEdit::toPlainText();
    const QString upper = composeUpper(raw);
    const QString norm = normalizeText(raw);
    // An edit that leaves the normalised text as it was needs no work, unless the display now
    // holds a character that normalisation drops (typing one at the end leaves the normalised
    // text unchanged): that character must still leave the display.
    if (!mirror_->isSuppressing() && norm == lastNormalized_ && norm == upper)
        return;
    int changedFrom = position;
    if (norm == upper) {
        if (!mirror_->isSuppressing()) {
            const int p = std::clamp(position, 0, int(mirror_->plainText().size()));
            mirror_->applyChange(p, charsRemoved, upper.mid(p, charsAdded));
        }
    } else {
        // The display holds something normalisation removes, so positions in the two texts no
        // longer match and the single edit cannot be copied. Both are replaced whole, the display
        // quietly, and formatting starts from 0.
        ScopedDocumentMutation guard(this, document());
        replaceVisiblePlainText(norm, true);
        mirror_->syncDocument(norm);
        changedFrom = 0;
    }
    // Covers an edit whose reported position and counts did not lead to the same text in the
    // mirror. Whatever was reported, the mirror ends up equal to the normalised text.
    if (mirror_->plainText() != norm)
        mirror_->syncDocument(norm);
    finishEdit(norm, changedFrom);
}

// The common end of edits whose text is already in both documents. The sent count is corrected
// first, because the formatting and the cursor check below both depend on it.
void TransmitTextEdit::finishEdit(QString const &norm, int changedFrom)
{
    mirror_->updateSentCache();
    textDirty_ = true;
    lastNormalized_ = norm;
    // An edit wholly past what the box formats (in a text longer than can be sent) leaves the
    // formatted part as it was. Formatting it again would also have the document laid out anew
    // from its start to the edit.
    if (changedFrom <= composeFormattedEnd(document()))
        highlight();
    // An edit moves the cursor while the editor's signals are blocked: the protected flag follows
    // the cursor here, or a key typed at the boundary would leave it set for the next key.
    on_selectionChanged();
}

// The order matters: highlightBase replaces character formats outright, so the strike-out and the
// pills must come after it or they would be wiped. The flag turns a nested call into a no-op.
void TransmitTextEdit::highlight()
{
    if (highlighting_)
        return;
    highlighting_ = true;
    {
        ScopedDocumentMutation guard(this, document());
        // One edit block: the changed blocks are laid out once, not after every format change.
        QTextCursor group(document());
        group.beginEditBlock();
        highlightBase();
        highlightCharsSent();
        pillRenderer_->applyPillHighlighting();
        // Closed while the guard is still alive, because the document would report the formatting
        // as a content change at this point.
        group.endEditBlock();
    }
    highlighting_ = false;
}

void TransmitTextEdit::highlightBase()
{
    const int end = composeFormattedEnd(document());
    for (QTextBlock b = document()->begin(); b.isValid() && b.position() <= end; b = b.next()) {
        // A block's length includes its separator, hence the -1. A block at 10 with length 6 ends
        // at 15: if the limit is 12, only 10 to 12 is formatted below.
        if (b.position() + b.length() - 1 <= end) {
            highlightBlock(b, font_, textColour_, background_);
            continue;
        }
        // The block in which the part that can be sent ends: up to there.
        QTextCursor c(b);
        c.setPosition(end, QTextCursor::KeepAnchor);
        c.setCharFormat(baseCharFormat(font_, textColour_));
    }
}

void TransmitTextEdit::highlightCharsSent()
{
    if (charsSent_ <= 0 || textCursor().isNull())
        return;
    QTextCursor c(document());
    c.setPosition(0);
    c.setPosition(std::min(charsSent_, int(QTextEdit::toPlainText().size())), QTextCursor::KeepAnchor);
    QTextCharFormat f;
    f.setUnderlineStyle(QTextCharFormat::NoUnderline);
    f.setUnderlineColor(QTextCharFormat().underlineColor());
    f.setFontStrikeOut(true);
    // Merging sets only the properties given here, so the font and colour from highlightBase
    // remain.
    c.mergeCharFormat(f);
}

// Steps the mirror back and rewrites the display from it. lastNormalized_ has to follow, or the
// next edit would be compared with the text from before the undo and could be taken for no change.
void TransmitTextEdit::undo()
{
    if (!mirror_->document()->isUndoAvailable())
        return;
    // Captured before the display is rewritten, as that moves the cursor.
    const auto state = mirror_->captureCursorState();
    mirror_->document()->undo();
    mirror_->updateSentCache();
    lastNormalized_ = mirror_->plainText();
    textDirty_ = true;
    mirror_->beginSyncFromSource();
    {
        ScopedDocumentMutation guard(this, document());
        mirror_->syncDisplayFromSource(state, true);
    }
    mirror_->endSyncFromSource();
    highlight();
}

// Goes the same way as undo, in the same order, with the mirror's redo step.
void TransmitTextEdit::redo()
{
    if (!mirror_->document()->isRedoAvailable())
        return;
    const auto state = mirror_->captureCursorState();
    mirror_->document()->redo();
    mirror_->updateSentCache();
    lastNormalized_ = mirror_->plainText();
    textDirty_ = true;
    mirror_->beginSyncFromSource();
    {
        ScopedDocumentMutation guard(this, document());
        mirror_->syncDisplayFromSource(state, true);
    }
    mirror_->endSyncFromSource();
    highlight();
}

bool TransmitTextEdit::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip && pillRenderer_->handleTooltip(static_cast<QHelpEvent *>(e)))
        return true;
    return QTextEdit::event(e);
}

// Returning true drops the key before the editor sees it, and false lets it go on. This is where
// keys are kept from altering sent text.
bool TransmitTextEdit::eventFilter(QObject *watched, QEvent *e)
{
    if (watched != this || e->type() != QEvent::KeyPress)
        return QTextEdit::eventFilter(watched, e);
    auto *k = static_cast<QKeyEvent *>(e);
    // Undo and redo are carried out in keyPressEvent. Line breaks pass unchecked and rely on
    // on_selectionChanged having moved the cursor out of the sent text.
    if (k->key() == Qt::Key_Escape || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter ||
        k->matches(QKeySequence::Undo) || k->matches(QKeySequence::Redo))
        return false;

    const QTextCursor::MoveOperation op = movementKeyEventToMoveOperation(k);
    const QTextCursor current = textCursor();
    // Moves a copy, so the visible cursor stays where it is. With NoMove the probe equals the
    // current cursor.
    QTextCursor probe = current;
    probe.movePosition(op, QTextCursor::MoveAnchor);
    const bool wouldProtect = cursorShouldBeProtected(probe);

    if (isDeleteKeyEvent(k)) {
        if (wouldProtect) {
            k->ignore();
            return true;
        }
        const int pos = current.position();
        // After a space the first probe may stop short of the word before it, so a second one
        // starts before the space. With "HELLO ", 3 characters sent and the cursor at 6, it starts
        // at 5 and reaches 0, and the key is refused.
        if (pos > 0 && document()->characterAt(pos - 1).isSpace()) {
            QTextCursor back = current;
            back.setPosition(pos - 1);
            back.movePosition(op, QTextCursor::MoveAnchor);
            if (cursorShouldBeProtected(back)) {
                k->ignore();
                return true;
            }
        }
        // The base class deletes back to the previous word's start, which the start-of-word probe
        // misses where punctuation splits words ("1." is two words): refuse when that reaches the
        // sent text.
        if (k->matches(QKeySequence::DeleteStartOfWord) && !current.hasSelection()) {
            QTextCursor reach = current;
            reach.movePosition(QTextCursor::PreviousWord, QTextCursor::MoveAnchor);
            if (charsSent_ > 0 && reach.position() < charsSent_) {
                k->ignore();
                return true;
            }
        }
    }

    // Only keys outside the move table are judged here. A selection starting exactly at the
    // boundary lies in unsent text, so typing there passes, and so does Backspace with a
    // selection. Backspace without one would remove the last sent character and is dropped.
    if ((wouldProtect || protected_) && op == QTextCursor::NoMove) {
        const int s = current.selectionStart();
        const bool backspace = k->key() == Qt::Key_Backspace;
        if (s == charsSent_ && !backspace)
            return false;
        if (s == charsSent_ && backspace && current.hasSelection())
            return false;
        return true;
    }
    return false;
}

void TransmitTextEdit::keyPressEvent(QKeyEvent *e)
{
    if (e->matches(QKeySequence::Undo)) {
        undo();
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Redo)) {
        redo();
        e->accept();
        return;
    }
    // Checked before the general insertion test because the key is replaced: the break must first
    // fit the length limit, and then goes to the base class as a Return key.
    if (e->matches(QKeySequence::InsertLineSeparator)) {
        if (!admitsInsertion(textCursor(), QStringLiteral("\n"))) {
            e->accept();
            return;
        }
        // A soft line break would keep two lines in one block, and the pills are found per
        // block; the text is the same, so the break becomes a new paragraph.
        QKeyEvent paragraph(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QTextEdit::keyPressEvent(&paragraph);
        // The caller looks at the original event, so it takes over the outcome of its substitute.
        e->setAccepted(paragraph.isAccepted());
        return;
    }
    // A key that the base class inserts as text: a printable character, a tab or a line break.
    QString const typed = e->matches(QKeySequence::InsertParagraphSeparator) ? QStringLiteral("\n") : e->text();
    bool const inserts =
        !typed.isEmpty() &&
        (typed.at(0).isPrint() || typed.at(0) == QLatin1Char('\t') || typed.at(0) == QLatin1Char('\n')) &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    if (inserts && !admitsInsertion(textCursor(), typed)) {
        e->accept();
        return;
    }
    QTextEdit::keyPressEvent(e);
}

// Works out the length after the insertion, which replaces the selection: 100 characters with 10
// selected and 15 inserted give 105. Characters that normalisation drops are not counted. A
// refusal changes no text and emits textRefused with the reason.
bool TransmitTextEdit::admitsInsertion(QTextCursor const &at, QString const &inserted)
{
    qsizetype const length =
        toPlainText().size() - (at.selectionEnd() - at.selectionStart()) + normalizeText(inserted).size();
    // An edit that does not lengthen the text passes even above the limit, so a text that is
    // already too long can be cut down: at 120, replacing 20 characters by 5 gives 105 and is let
    // through.
    if (length <= toPlainText().size() || ZEL::messageLengthFits(length))
        return true;
    QString const reason = ZEL::messageTooLongText(length);
    qCDebug(transmittextedit_zel) << "input refused:" << reason;
    emit textRefused(reason);
    return false;
}

void TransmitTextEdit::insertFromMimeData(QMimeData const *source)
{
    // Pasted or dropped text goes in whole or not at all: a message cut at the limit could say
    // something else.
    if (source && source->hasText() && !admitsInsertion(textCursor(), source->text()))
        return;
    QTextEdit::insertFromMimeData(source);
}

void TransmitTextEdit::inputMethodEvent(QInputMethodEvent *e)
{
    // The text an input method commits goes in whole or not at all, as a paste does; what it is
    // still composing stays on show.
    if (e->commitString().isEmpty() || admitsInsertion(textCursor(), e->commitString())) {
        QTextEdit::inputMethodEvent(e);
        return;
    }
    QInputMethodEvent composing(e->preeditString(), e->attributes());
    QTextEdit::inputMethodEvent(&composing);
    e->accept();
}

// Pills and the too-long marking are painted before the base class draws, so the text lies on top
// of them.
void TransmitTextEdit::paintEvent(QPaintEvent *e)
{
    pillRenderer_->paintPills(e);
    paintTooLong(e);
    QTextEdit::paintEvent(e);
}

// Marks what lies past composeFormattedEnd by painting, without touching character formats, so a
// long excess costs no new layout.
void TransmitTextEdit::paintTooLong(QPaintEvent *e)
{
    QTextDocument *doc = document();
    const int end = composeFormattedEnd(doc);
    if (end >= doc->characterCount() - 1)
        return;
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    // Added to a document position, this gives a viewport position: scrolled down by 40, a line at
    // 100 is drawn at 60. The exposed rectangle goes the other way, to be compared with block
    // bounds.
    const QPointF scroll(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const QRectF exposed = QRectF(e->rect()).translated(-scroll);
    QPainter painter(viewport());
    painter.setPen(Qt::NoPen);
    painter.setBrush(kTooLongBackground);
    // Only the lines shown are painted: from the first one in view, or the one the excess begins
    // in when that comes later.
    const int top = cursorForPosition(e->rect().topLeft()).position();
    for (QTextBlock b = doc->findBlock(std::max(end, top)); b.isValid(); b = b.next()) {
        const QRectF bounds = layout->blockBoundingRect(b);
        if (bounds.top() > exposed.bottom())
            break;
        QTextLayout const *lines = b.layout();
        for (int i = 0; lines && i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const int lineEnd = line.textStart() + line.textLength();
            // Positions in a line count from the start of its block. With the limit at 100 and a
            // block at 90, painting starts at 10. In a block wholly past the limit the difference
            // is negative and the line start is used.
            const int from = std::max(line.textStart(), end - b.position());
            if (from >= lineEnd)
                continue;
            const qreal x1 = line.cursorToX(from);
            const qreal x2 = line.cursorToX(lineEnd);
            // In right-to-left text the later character has the smaller x, so the rectangle is
            // built from the smaller x and the absolute width.
            painter.drawRect(QRectF(std::min(x1, x2), line.y(), std::abs(x2 - x1), line.height())
                                 .translated(bounds.topLeft() + scroll));
        }
    }
}

// Strictly less: a drop exactly at the boundary goes in after the sent text and is allowed.
// cursorForPosition expects viewport coordinates.
bool TransmitTextEdit::dropLandsInSentText(QPointF const &viewportPos) const
{
    return charsSent_ > 0 && cursorForPosition(viewportPos.toPoint()).position() < charsSent_;
}

// Dropped text lands where the mouse is, before any cursor change could be checked; a drop into
// the sent part would edit text that is already on the air, so it is refused there.
void TransmitTextEdit::dragEnterEvent(QDragEnterEvent *e)
{
    QTextEdit::dragEnterEvent(e);
    if (dropLandsInSentText(e->position())) {
        // The base class has already begun handling the drag, so it is given a leave event to end
        // that. ignore() comes last, to override an acceptance by the base class.
        QDragLeaveEvent leave;
        QTextEdit::dragLeaveEvent(&leave);
        e->ignore();
    }
}

void TransmitTextEdit::dragMoveEvent(QDragMoveEvent *e)
{
    // Tested on every move, so a drag refused over the sent text is taken up again once it passes
    // the boundary.
    if (dropLandsInSentText(e->position())) {
        QDragLeaveEvent leave;
        QTextEdit::dragLeaveEvent(&leave);
        e->ignore();
        return;
    }
    QTextEdit::dragMoveEvent(e);
}

void TransmitTextEdit::dropEvent(QDropEvent *e)
{
    if (dropLandsInSentText(e->position())) {
        QDragLeaveEvent leave;
        QTextEdit::dragLeaveEvent(&leave);
        e->ignore();
        return;
    }
    QTextEdit::dropEvent(e);
}

// ---------------------------------------------------------------------------------------------
// Text-view helpers
// ---------------------------------------------------------------------------------------------
void setTextEditFont(QTextEdit *edit, QFont font)
{
    font.setCapitalization(QFont::AllUppercase);
    edit->QWidget::setFont(font);
    edit->setFontFamily(font.family());
    edit->setFontItalic(font.style() != QFont::StyleNormal);
    // A font sized in pixels reports -1 here, which is no usable point size.
    if (font.pointSizeF() > 0)
        edit->setFontPointSize(font.pointSizeF());
    edit->setFontUnderline(font.underline());
    edit->setFontWeight(font.weight());
    // The font is set at several levels: the calls above affect text typed next, this one text
    // without a font of its own, and the merge below the blocks' own character format, which also
    // serves empty blocks.
    edit->document()->setDefaultFont(font);
    QTextCursor c(edit->document());
    c.select(QTextCursor::Document);
    QTextCharFormat f;
    f.setFont(font, QTextCharFormat::FontPropertiesAll);
    f.setFontCapitalization(QFont::AllUppercase);
    c.mergeBlockCharFormat(f);
    edit->updateGeometry();
}

void setTextEditStyle(QTextEdit *edit, QColor const &textColour, QColor const &background, QFont const &font)
{
    // Colours go in as #RRGGBB, so any alpha is left out here. The palette below receives the same
    // colours in full.
    edit->setStyleSheet(
        QStringLiteral("QTextEdit { color:%1; background: %2; %3; }")
            .arg(textColour.name(QColor::HexRgb), background.name(QColor::HexRgb), font_as_stylesheet(font)));
    QPalette p = edit->palette();
    for (QPalette::ColorGroup g : {QPalette::All, QPalette::Active, QPalette::Disabled, QPalette::Inactive}) {
        p.setColor(g, QPalette::Base, background);
        p.setColor(g, QPalette::Text, textColour);
    }
    edit->setBackgroundRole(QPalette::Base);
    edit->setForegroundRole(QPalette::Text);
    edit->setPalette(p);
    edit->updateGeometry();
    edit->update();
}

void highlightBlock(QTextBlock block, QFont const &font, QColor const &textColour, QColor const &background)
{
    Q_UNUSED(background);
    QTextCursor c(block);
    c.movePosition(QTextCursor::StartOfBlock);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    // Replaces the whole format of the block's characters, so a strike-out or pill format there is
    // lost and must be applied again afterwards, as highlight does.
    c.setCharFormat(baseCharFormat(font, textColour));
}

// characterCount() includes the final paragraph separator, so the text length is one less. A text
// that fits gives its full length, a longer one the limit: if that were 100, a text of 120 would
// give 100.
int composeFormattedEnd(QTextDocument const *document)
{
    const int length = document->characterCount() - 1;
    return ZEL::messageLengthFits(length) ? length : int(ZEL::kMaxMessageLength);
}
