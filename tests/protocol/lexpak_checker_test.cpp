// The compose editor's word checker on a real QTextEdit (offscreen platform).
#include "LEXPAK.h"
#include "LEXPAK_checker.h"

#include <QApplication>
#include <QDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

constexpr int kMarker = QTextFormat::UserProperty + 10;

// True when every character of the first occurrence of word (from position from) has the red
// wave underline; false when none has. A word that is half marked fails the test.
bool marked(QTextEdit &edit, QString const &word, int from = 0)
{
    QString const text = edit.toPlainText();
    int const at = static_cast<int>(text.indexOf(word, from));
    EXPECT_GE(at, 0) << word.toStdString();
    int wavy = 0;
    for (int i = at; i < at + word.size(); ++i) {
        QTextCursor c(edit.document());
        c.setPosition(i + 1);
        QTextCharFormat const f = c.charFormat();
        if (f.underlineStyle() == QTextCharFormat::WaveUnderline && f.underlineColor() == QColor(Qt::red))
            ++wavy;
    }
    EXPECT_TRUE(wavy == 0 || wavy == word.size()) << word.toStdString() << " is partly marked";
    return wavy == word.size();
}

void setMarker(QTextEdit &edit, int position)
{
    QTextCursor c(edit.document());
    c.setPosition(position);
    c.setPosition(position + 1, QTextCursor::KeepAnchor);
    QTextCharFormat f;
    f.setProperty(kMarker, 1);
    c.mergeCharFormat(f);
}

unsigned indexOf(QString const &w)
{
    unsigned i = 0;
    EXPECT_TRUE(LEXPAK::exists(w, &i)) << w.toStdString();
    return i;
}

} // namespace

TEST(LexpakChecker, MarksWordsThatAreNotWholeDictionaryWords)
{
    QTextEdit edit;
    edit.setPlainText(QStringLiteral(
        "HELLO QRZOOBLAX abc QXZ 12345678 Q1ABC hello helloqxz\nWORLD ALLCALL @ALLCALL @GROUPX @QRZOOBLAX 73 "
        "HELLOQXZ"));
    LEXPAKChecker::checkRange(&edit, 0, -1);

    struct Case
    {
        char const *word;
        bool expected;
    };
    for (Case const &c : {
             Case{"HELLO", false},                        // a dictionary word
             Case{"QRZOOBLAX", true},                     // not a word, not a callsign
             Case{"abc", false},                          // three characters or fewer
             Case{"QXZ", false}, Case{"12345678", false}, // digits only
             Case{"Q1ABC", false},                        // a valid callsign
             Case{"helloqxz", true},                      // examined in upper case
             Case{"hello", false}, Case{"WORLD", false}, Case{"ALLCALL", true},
             Case{"@ALLCALL", false},                   // examined together with its "@"
             Case{"@GROUPX", false},                    // a valid group name
             Case{"@QRZOOBLAX", true},                  // no valid group: marked with its "@"
             Case{"73", false}, Case{"HELLOQXZ", true}, // begins with a dictionary word only
         })
        EXPECT_EQ(marked(edit, QString::fromLatin1(c.word)), c.expected) << c.word;

    if (auto const dir = qEnvironmentVariable("QV_TEST_ARTIFACTS"); !dir.isEmpty()) {
        edit.resize(520, 120);
        edit.show();
        QApplication::processEvents();
        edit.grab().save(QDir(dir).filePath(QStringLiteral("lexpak_checker.png")));
    }
}

TEST(LexpakChecker, LeavesTheEditorCursorAndSignalsAloneAndMakesOneUndoStep)
{
    QTextEdit edit;
    edit.setPlainText(QStringLiteral("QRZOOBLAX HELLO ZORKTASTICO"));
    edit.document()->clearUndoRedoStacks();
    QTextCursor selection = edit.textCursor();
    selection.setPosition(2);
    selection.setPosition(20, QTextCursor::KeepAnchor); // inside words, as while typing
    edit.setTextCursor(selection);

    int changes = 0;
    QObject::connect(edit.document(), &QTextDocument::contentsChange, [&] { ++changes; });
    LEXPAKChecker::checkRange(&edit, 0, -1);

    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(edit.document()->signalsBlocked());
    EXPECT_EQ(edit.textCursor().anchor(), 2);
    EXPECT_EQ(edit.textCursor().position(), 20);
    EXPECT_TRUE(marked(edit, QStringLiteral("QRZOOBLAX")));
    EXPECT_TRUE(marked(edit, QStringLiteral("ZORKTASTICO")));
    edit.document()->undo(); // one step takes back every change of the pass
    EXPECT_FALSE(edit.document()->isUndoAvailable());
    EXPECT_FALSE(marked(edit, QStringLiteral("QRZOOBLAX")));
    EXPECT_FALSE(marked(edit, QStringLiteral("ZORKTASTICO")));
}

TEST(LexpakChecker, CorrectedAndExemptWordsLoseTheUnderline)
{
    QTextEdit edit;
    edit.setPlainText(QStringLiteral("HELLOQXZ QRZOOBLAX ZORKTASTICO"));
    LEXPAKChecker::checkRange(&edit, 0, -1);
    ASSERT_TRUE(marked(edit, QStringLiteral("HELLOQXZ")));
    ASSERT_TRUE(marked(edit, QStringLiteral("QRZOOBLAX")));
    ASSERT_TRUE(marked(edit, QStringLiteral("ZORKTASTICO")));

    // Correct the first word, mark the last character of the second one as exempt, and give
    // the third an exempt range in its block's layout, as a syntax highlighter does.
    QTextCursor c(edit.document());
    c.setPosition(5);
    c.setPosition(8, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    setMarker(edit, static_cast<int>(edit.toPlainText().indexOf(QStringLiteral("QRZOOBLAX"))) + 8);
    QTextLayout::FormatRange range;
    range.start = static_cast<int>(edit.toPlainText().indexOf(QStringLiteral("ZORKTASTICO")));
    range.length = 11;
    range.format.setProperty(kMarker, true);
    edit.document()->firstBlock().layout()->setFormats({range});

    LEXPAKChecker::checkRange(&edit, 0, -1);
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("HELLO QRZOOBLAX ZORKTASTICO"));
    EXPECT_FALSE(marked(edit, QStringLiteral("HELLO")));
    EXPECT_FALSE(marked(edit, QStringLiteral("QRZOOBLAX")));
    EXPECT_FALSE(marked(edit, QStringLiteral("ZORKTASTICO")));
}

TEST(LexpakChecker, ChecksOnlyTheRangeAndStopsAtTheDocumentEnd)
{
    QTextEdit edit;
    edit.setPlainText(QStringLiteral("QRZOOBLAX QRZOOBLAX QRZOOBLAX"));
    LEXPAKChecker::checkRange(&edit, 10, 15);
    EXPECT_FALSE(marked(edit, QStringLiteral("QRZOOBLAX"), 0));
    EXPECT_TRUE(marked(edit, QStringLiteral("QRZOOBLAX"), 10));
    EXPECT_FALSE(marked(edit, QStringLiteral("QRZOOBLAX"), 20));
    LEXPAKChecker::checkRange(&edit, 0, 100000); // an end beyond the document
    EXPECT_TRUE(marked(edit, QStringLiteral("QRZOOBLAX"), 20));
    LEXPAKChecker::checkRange(nullptr, 0, -1);
}

TEST(LexpakChecker, SuggestionsAreOrderedByDictionaryIndex)
{
    bool found = false;
    QStringList const s = LEXPAKChecker::suggestions(QStringLiteral("HELLOX"), 50, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(s.count(QStringLiteral("HELLO")), 1);
    EXPECT_FALSE(s.contains(QStringLiteral("H")));
    for (qsizetype i = 1; i < s.size(); ++i)
        EXPECT_LT(indexOf(s[i - 1]), indexOf(s[i])) << s[i].toStdString();
    EXPECT_EQ(LEXPAKChecker::suggestions(QStringLiteral("HELLOX"), 3, nullptr), s.mid(0, 3));

    found = false;
    EXPECT_TRUE(LEXPAKChecker::suggestions(QStringLiteral("HELLOX"), 0, &found).isEmpty());
    EXPECT_TRUE(found);
    found = true;
    EXPECT_TRUE(LEXPAKChecker::suggestions(QStringLiteral("HELLOX"), -1, &found).isEmpty());
    EXPECT_TRUE(found);

    // The longest dictionary prefix is one character: that character is not proposed.
    bool prefixFound = false;
    unsigned const x = LEXPAK::lookup(QStringLiteral("XQZJV"), &prefixFound);
    ASSERT_TRUE(prefixFound);
    ASSERT_EQ(LEXPAK::map[x].length, 1u);
    EXPECT_FALSE(LEXPAKChecker::suggestions(QStringLiteral("XQZJV"), 50, nullptr).contains(QStringLiteral("X")));

    // Only letters are added or put in place: a digit is never restored, a wrong one replaced.
    EXPECT_TRUE(LEXPAKChecker::suggestions(QStringLiteral("QS0"), 50, nullptr).contains(QStringLiteral("QSO")));
    EXPECT_FALSE(LEXPAKChecker::suggestions(QStringLiteral("7"), 1000, nullptr).contains(QStringLiteral("73")));
    EXPECT_TRUE(LEXPAKChecker::suggestions(QStringLiteral("5N"), 1000, nullptr).contains(QStringLiteral("5NN")));

    // No dictionary word begins the text, but deleting its first character gives one.
    found = true;
    EXPECT_TRUE(LEXPAKChecker::suggestions(QStringLiteral("\tQRZ"), 5, &found).contains(QStringLiteral("QRZ")));
    EXPECT_FALSE(found);
}
