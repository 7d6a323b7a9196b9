#include "LEXPAK_checker.h"

#include "LEXPAK.h"
#include "Varicode.h"

#include <QMultiMap>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <vector>

Q_LOGGING_CATEGORY(lexpak_checker_zel, "lexpak_checker.zel", QtWarningMsg)

namespace {

// The letters used to make edit candidates.
QString const ALPHABET = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");

// A word whose last character carries this property with the value 1 is never examined.
constexpr int kMarkerProperty = QTextFormat::UserProperty + 10;

QTextCharFormat misspellingFormat()
{
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    format.setUnderlineColor(Qt::red);
    return format;
}

// The positions of a block whose character carries the property with the value 1, in its own
// format or in an additional format range of the block's layout; made once per block.
class PropertyMarks
{
public:
    explicit PropertyMarks(int property) : property_(property) {}

    // True when the character before the cursor is marked.
    bool before(QTextCursor const &cursor)
    {
        if (property_ < QTextFormat::UserProperty)
            return false;
        if (cursor.charFormat().property(property_).toInt() == 1)
            return true;
        QTextBlock const block = cursor.block();
        if (block != block_)
            load(block);
        int const p = cursor.positionInBlock();
        return p > 0 && p <= int(marked_.size()) && marked_[std::size_t(p - 1)];
    }

private:
    void load(QTextBlock const &block)
    {
        block_ = block;
        marked_.assign(std::size_t(std::max(0, block.length())), false);
        QTextLayout const *layout = block.layout();
        if (!layout)
            return;
        for (QTextLayout::FormatRange const &range : layout->formats()) {
            if (range.format.property(property_).toInt() != 1)
                continue;
            int const from = std::max(0, range.start);
            int const to = std::min(int(marked_.size()), range.start + range.length);
            for (int i = from; i < to; ++i)
                marked_[std::size_t(i)] = true;
        }
    }

    int property_;
    QTextBlock block_;
    std::vector<bool> marked_;
};

bool isNumeric(QString const &text)
{
    static QRegularExpression const re(QStringLiteral("^\\d+$"));
    return re.match(text).hasMatch();
}

// The word with one letter added in front or at the end, one character replaced by a letter,
// or (with deletions) one character removed.
QSet<QString> oneEdit(QString const &word, bool additions, bool deletions)
{
    QSet<QString> edits;
    for (QChar const letter : ALPHABET) {
        if (additions) {
            edits.insert(letter + word);
            edits.insert(word + letter);
        }
        for (qsizetype i = 0; i < word.size(); ++i) {
            QString replaced = word;
            replaced[i] = letter;
            edits.insert(replaced);
        }
    }
    if (deletions && !word.isEmpty())
        for (qsizetype i = 0; i < word.size(); ++i)
            edits.insert(QString(word).remove(i, 1));
    return edits;
}

// The edit candidates that are dictionary words, ranked by dictionary index.
QMultiMap<unsigned int, QString> candidates(QString const &word, bool twoEdits)
{
    QSet<QString> edits = oneEdit(word, true, true);
    if (twoEdits) {
        QSet<QString> more;
        for (QString const &edit : std::as_const(edits))
            more.unite(oneEdit(edit, false, false));
        edits.unite(more);
    }
    QMultiMap<unsigned int, QString> ranked;
    for (QString const &edit : std::as_const(edits)) {
        unsigned int index = 0;
        if (LEXPAK::exists(edit, &index))
            ranked.insert(index, edit);
    }
    return ranked;
}

// The character after the cursor, upper-cased.
[[maybe_unused]] QString nextChar(QTextCursor cursor)
{
    cursor.clearSelection();
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    return cursor.selectedText().toUpper();
}

// True when the text is exactly one word character.
[[maybe_unused]] bool isWordChar(QString const &text)
{
    static QRegularExpression const re(QStringLiteral("^\\w$"));
    return re.match(text).hasMatch();
}

bool isMisspelled(QString const &word)
{
    if (word.size() < 4 || isNumeric(word))
        return false;
    bool found = false;
    unsigned int const index = LEXPAK::lookup(word, &found);
    if (found && LEXPAK::map[index].length == static_cast<std::size_t>(word.size()))
        return false;
    return !Varicode::isValidCallsign(word, nullptr);
}

} // namespace

LEXPAKChecker::LEXPAKChecker(QObject *parent) : QObject(parent) {}

void LEXPAKChecker::checkRange(QTextEdit *edit, int start, int end)
{
    if (!edit)
        return;
    QTextDocument *document = edit->document();
    QTextCursor cursor = edit->textCursor();
    cursor.movePosition(QTextCursor::End);
    int const documentEnd = cursor.position();
    // An end beyond the document would never be reached.
    if (end == -1 || end > documentEnd)
        end = documentEnd;

    // First the words are found and judged, with the document as it is: a change of format makes
    // the block's text be analysed again at the next word move, which over one long paragraph
    // would cost its whole length for every word.
    struct Word
    {
        int from;
        int to;
        bool misspelled;
    };
    std::vector<Word> words;
    PropertyMarks exempt(kMarkerProperty);
    cursor.setPosition(qBound(0, start, documentEnd));
    while (cursor.position() < end) {
        cursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
        if (cursor.selectedText() == QLatin1String("@")) {
            // A group name is examined together with its "@".
            cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            cursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
        }
        // Without a selection there is nothing to format.
        bool const hadSelection = cursor.hasSelection();
        if (hadSelection)
            words.push_back({cursor.anchor(), cursor.position(),
                             !exempt.before(cursor) && isMisspelled(cursor.selectedText().toUpper())});
        // With a selection this only drops it; the next pass starts from the word's end.
        if (!cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor) && !hadSelection)
            break;
    }

    bool const wasBlocked = document->blockSignals(true);
    cursor.beginEditBlock();
    QTextCharFormat const misspelled = misspellingFormat();
    QTextCharFormat const plain;
    for (Word const &word : words) {
        cursor.setPosition(word.from);
        cursor.setPosition(word.to, QTextCursor::KeepAnchor);
        if (word.misspelled) {
            cursor.mergeCharFormat(misspelled);
        } else {
            QTextCharFormat format = cursor.charFormat();
            format.setFontUnderline(plain.fontUnderline());
            format.setUnderlineColor(plain.underlineColor());
            format.setUnderlineStyle(plain.underlineStyle());
            cursor.setCharFormat(format);
        }
    }
    cursor.endEditBlock();
    document->blockSignals(wasBlocked);
}

QStringList LEXPAKChecker::suggestions(QString word, int n, bool *found)
{
    QMultiMap<unsigned int, QString> ranked;
    bool prefixFound = false;
    unsigned int const index = LEXPAK::lookup(word, &prefixFound);
    if (prefixFound && LEXPAK::map[index].length > 1) {
        LEXPAK::Entry const &e = LEXPAK::map[index];
        ranked.insert(index, QString::fromLatin1(e.text, static_cast<qsizetype>(e.length)));
    }
    ranked.unite(candidates(word, false));

    QStringList out;
    if (n > 0) {
        for (unsigned int const key : ranked.uniqueKeys()) {
            if (out.size() >= n)
                break;
            out.append(ranked.value(key));
        }
    }
    if (found)
        *found = prefixFound;
    return out;
}
