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

// True when the character before the cursor carries the property with the value 1, in its
// own format or in an additional format range of its block's layout.
bool cursorHasProperty(QTextCursor const &cursor, int property)
{
    if (property < QTextFormat::UserProperty)
        return false;
    if (cursor.charFormat().property(property).toInt() == 1)
        return true;
    QTextLayout const *layout = cursor.block().layout();
    if (!layout)
        return false;
    int const p = cursor.positionInBlock();
    for (QTextLayout::FormatRange const &range : layout->formats())
        if (range.start < p && p <= range.start + range.length && range.format.property(property).toInt() == 1)
            return true;
    return false;
}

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

    bool const wasBlocked = document->blockSignals(true);
    cursor.beginEditBlock();
    cursor.setPosition(qBound(0, start, documentEnd));
    QTextCharFormat const misspelled = misspellingFormat();
    QTextCharFormat const plain;
    while (cursor.position() < end) {
        cursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
        if (cursor.selectedText() == QLatin1String("@")) {
            // A group name is examined together with its "@".
            cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            cursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
        }
        if (!cursorHasProperty(cursor, kMarkerProperty) && isMisspelled(cursor.selectedText().toUpper())) {
            cursor.mergeCharFormat(misspelled);
        } else {
            QTextCharFormat format = cursor.charFormat();
            format.setFontUnderline(plain.fontUnderline());
            format.setUnderlineColor(plain.underlineColor());
            format.setUnderlineStyle(plain.underlineStyle());
            cursor.setCharFormat(format);
        }
        // With a selection this only drops it; the next pass starts from the word's end.
        bool const hadSelection = cursor.hasSelection();
        if (!cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor) && !hadSelection)
            break;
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
