// The compose editor on a real offscreen widget: normalisation, the protected sent prefix,
// tail replacement with undo, drops, the view helpers, and a seeded random editing run.
#include "DirectedMessageParser.h"
#include "MessageLength.h"
#include "TransmitTextEdit.h"
#include "artifacts.h"
#include "input.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {

class ComposeEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        edit = std::make_unique<TransmitTextEdit>();
        edit->resize(480, 160);
        edit->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(edit.get()));
        edit->setFocus();
    }

    // The visible document's text, which may still hold lower case.
    QString display() const { return edit->document()->toPlainText(); }

    void setCursor(int anchor, int position)
    {
        QTextCursor c = edit->textCursor();
        c.setPosition(anchor);
        c.setPosition(position, QTextCursor::KeepAnchor);
        edit->setTextCursor(c);
    }

    QPoint pointAt(int position) const
    {
        QTextCursor c(edit->document());
        c.setPosition(position);
        return edit->cursorRect(c).center();
    }

    void clickAt(int position) { QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, pointAt(position)); }

    void start(QString const &text, int sent)
    {
        edit->setPlainText(text);
        edit->setCharsSent(sent);
    }

    std::unique_ptr<TransmitTextEdit> edit;
};

} // namespace

TEST_F(ComposeEditor, TypingIsUpperCasedAndUnsendableCharactersAreDropped)
{
    struct Case
    {
        const char16_t *typed;  // typed key by key
        const char16_t *pasted; // then pasted
        const char16_t *mirror;
    };
    // clang-format off
    const Case cases[] = {
        {u"cq de w1",  u"",         u"CQ DE W1"},
        {u"",          u"HELLO \u20ac", u"HELLO "},   // a euro sign is beyond Latin-1
        {u"ma\u00df",  u"",         u"MA"},           // sharp s has no one-unit upper case
        {u"",          u"gro\u00dfe", u"GROE"},
        {u"\ufb01x",   u"",         u"X"},            // the fi ligature neither
        {u"",          u"\ufb01ne", u"NE"},
        {u"\u00e4h",   u"\u00e9",   u"\u00c4H\u00c9"}, // a-umlaut and e-acute upper-case to codec characters
        {u"a\tb",      u"c\r\nd",   u"ABC\nD"},       // tabs and carriage returns go, line breaks stay
        {u"\u00ff",    u"\u00b5\u0131", u"I"},        // y-diaeresis and micro leave Latin-1; dotless i becomes I
    };
    // clang-format on
    for (Case const &c : cases) {
        edit->clear();
        qvtest::typeText(edit.get(), QString::fromUtf16(c.typed));
        if (*c.pasted)
            qvtest::pasteText(edit.get(), QString::fromUtf16(c.pasted));
        const QString want = QString::fromUtf16(c.mirror);
        EXPECT_EQ(edit->toPlainText(), want) << QString::fromUtf16(c.typed).toStdString();
        EXPECT_EQ(composeUpper(display()), want) << "display and mirror agree unit by unit";
        EXPECT_EQ(edit->textCursor().position(), want.size()) << "cursor after the input";
    }
    // Lower-case letters stay lower case in the display; the font shows capitals.
    edit->clear();
    qvtest::typeText(edit.get(), QStringLiteral("cq de w1"));
    EXPECT_EQ(display(), QStringLiteral("cq de w1"));
    QTextCursor c(edit->document());
    c.setPosition(2);
    EXPECT_EQ(c.charFormat().fontCapitalization(), QFont::AllUppercase);
}

TEST_F(ComposeEditor, SentPrefixIsProtected)
{
    enum Action { ClickAt, TypeX, TypeWord, Backspace, DeleteWordBack, DeleteKey, SelectAllThenType, MoveHomeThenType };
    struct Case
    {
        const char *name;
        int anchor, position; // cursor before the action
        Action action;
        int actionArg;
        const char *text; // text afterwards
        int cursor;       // cursor afterwards
    };
    // clang-format off
    const Case cases[] = {
        {"click in the sent letters",    11, 11, ClickAt,           1, "HELLO WORLD",  5},
        {"click after the boundary",     11, 11, ClickAt,           8, "HELLO WORLD",  8},
        {"type at the boundary",         11, 11, TypeX,             2, "HELLOX WORLD", 6},
        {"type a word at the boundary",   5,  5, TypeWord,          0, "HELLO AGAIN WORLD", 11},
        {"backspace at the boundary",     5,  5, Backspace,         0, "HELLO WORLD",  5},
        {"backspace over 5..8",           5,  8, Backspace,         0, "HELLORLD",     5},
        {"backspace after the boundary",  7,  7, Backspace,         0, "HELLO ORLD",   6},
        {"word delete at 6",              6,  6, DeleteWordBack,    0, "HELLO WORLD",  6},
        {"word delete at 8",              8,  8, DeleteWordBack,    0, "HELLO RLD",    6},
        {"delete key at the boundary",    5,  5, DeleteKey,         0, "HELLOWORLD",   5},
        {"select all while sent",        11, 11, SelectAllThenType, 0, "HELLOZ",       6},
        {"start of text, then type",      8,  8, MoveHomeThenType,  0, "HELLOZ WORLD", 6},
    };
    // clang-format on
    for (Case const &c : cases) {
        start(QStringLiteral("HELLO WORLD"), 5);
        setCursor(c.anchor, c.position);
        switch (c.action) {
        case ClickAt:
            clickAt(c.actionArg);
            break;
        case TypeX:
            clickAt(c.actionArg);
            qvtest::typeText(edit.get(), QStringLiteral("x"));
            break;
        case TypeWord: // every key after the first lies past the boundary
            qvtest::typeText(edit.get(), QStringLiteral(" again"));
            break;
        case Backspace:
            QTest::keyClick(edit.get(), Qt::Key_Backspace);
            break;
        case DeleteWordBack:
            ASSERT_TRUE(qvtest::pressStandardKey(edit.get(), QKeySequence::DeleteStartOfWord));
            break;
        case DeleteKey:
            ASSERT_TRUE(qvtest::pressStandardKey(edit.get(), QKeySequence::Delete));
            break;
        case SelectAllThenType:
            ASSERT_TRUE(qvtest::pressStandardKey(edit.get(), QKeySequence::SelectAll));
            EXPECT_EQ(edit->textCursor().selectionStart(), 5) << c.name;
            EXPECT_EQ(edit->textCursor().selectionEnd(), 11) << c.name;
            qvtest::typeText(edit.get(), QStringLiteral("z"));
            break;
        case MoveHomeThenType:
            ASSERT_TRUE(qvtest::pressStandardKey(edit.get(), QKeySequence::MoveToStartOfDocument));
            qvtest::typeText(edit.get(), QStringLiteral("z"));
            break;
        }
        EXPECT_EQ(edit->toPlainText().toStdString(), c.text) << c.name;
        EXPECT_EQ(edit->textCursor().position(), c.cursor) << c.name;
        EXPECT_EQ(edit->sentText(), QStringLiteral("HELLO")) << c.name;
        EXPECT_EQ(edit->charsSent(), 5) << c.name;
    }
}

// A word delete removes back to the previous word's start; where punctuation splits words that
// start lies in the sent text although the current word starts at the boundary.
TEST_F(ComposeEditor, WordDeleteNeverReachesIntoTheSentText)
{
    start(QStringLiteral("HELLO1.X"), 6);
    setCursor(6, 6);
    ASSERT_TRUE(qvtest::pressStandardKey(edit.get(), QKeySequence::DeleteStartOfWord));
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("HELLO1.X"));
    setCursor(8, 8);
    ASSERT_TRUE(qvtest::pressStandardKey(edit.get(), QKeySequence::DeleteStartOfWord));
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("HELLO1."));
    EXPECT_EQ(edit->sentText(), QStringLiteral("HELLO1"));
}

// A cursor that a growing sent count leaves inside the sent text moves to the boundary, so that
// a line break (which the key filter lets through) cannot land in the sent text.
TEST_F(ComposeEditor, GrowingSentCountMovesTheCursorOut)
{
    start(QStringLiteral("HELLO WORLD"), 0);
    setCursor(3, 3);
    edit->setCharsSent(5);
    EXPECT_EQ(edit->textCursor().position(), 5);
    QTest::keyClick(edit.get(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(edit->sentText(), QStringLiteral("HELLO"));
    EXPECT_TRUE(edit->toPlainText().startsWith(QStringLiteral("HELLO\n"))) << edit->toPlainText().toStdString();
}

TEST_F(ComposeEditor, SentCountIsClampedAndStruckOut)
{
    start(QStringLiteral("0123456789"), 100);
    EXPECT_EQ(edit->charsSent(), 10);
    EXPECT_EQ(edit->sentText(), QStringLiteral("0123456789"));
    edit->setCharsSent(-4);
    EXPECT_EQ(edit->charsSent(), 0);
    EXPECT_EQ(edit->sentText(), QString());

    edit->setCharsSent(4);
    QTextCursor c(edit->document());
    c.setPosition(4);
    EXPECT_TRUE(c.charFormat().fontStrikeOut()) << "last sent character";
    c.setPosition(5);
    EXPECT_FALSE(c.charFormat().fontStrikeOut()) << "first unsent character";
}

TEST_F(ComposeEditor, ReplaceUnsentTextIsOneUndoStep)
{
    start(QStringLiteral("HELLO WORLD"), 5);
    setCursor(8, 8); // three characters from the end
    edit->setTextDirty(false);
    edit->replaceUnsentText(QStringLiteral("more text"), true);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("HELLOMORE TEXT"));
    EXPECT_EQ(edit->textCursor().position(), 14 - 3);
    EXPECT_FALSE(edit->textCursor().hasSelection());
    EXPECT_TRUE(edit->isTextDirty());
    EXPECT_EQ(edit->charsSent(), 5);

    ASSERT_TRUE(qvtest::pressStandardKey(edit.get(), QKeySequence::Undo));
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("HELLO WORLD"));
    EXPECT_EQ(display(), QStringLiteral("HELLO WORLD"));
    EXPECT_EQ(edit->charsSent(), 5);
    ASSERT_TRUE(qvtest::pressStandardKey(edit.get(), QKeySequence::Redo));
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("HELLOMORE TEXT"));

    // Without keepCursor the cursor goes where the edit left it; a cursor in the sent part is
    // never kept.
    edit->replaceUnsentText(QStringLiteral("x"), false);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("HELLOX"));
    EXPECT_GE(edit->textCursor().position(), 5);
}

TEST_F(ComposeEditor, UndoBelowTheSentCountLowersIt)
{
    qvtest::typeText(edit.get(), QStringLiteral("abc"));
    edit->replaceUnsentText(QStringLiteral("abcdefg"), true);
    edit->setCharsSent(7);
    edit->undo();
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("ABC"));
    EXPECT_EQ(edit->charsSent(), 3);
    EXPECT_EQ(edit->sentText(), QStringLiteral("ABC"));
    EXPECT_EQ(display(), QStringLiteral("ABC"));
}

TEST_F(ComposeEditor, SetPlainTextAndClear)
{
    start(QStringLiteral("hello"), 3);
    edit->setPlainText(QStringLiteral("k1abc: snr? \u20ac"));
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("K1ABC: SNR? "));
    EXPECT_EQ(display(), QStringLiteral("K1ABC: SNR? "));
    EXPECT_EQ(edit->charsSent(), 0);
    EXPECT_EQ(edit->sentText(), QString());
    // One undo step back to the former text.
    edit->undo();
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("HELLO"));

    edit->clear();
    EXPECT_EQ(edit->toPlainText(), QString());
    EXPECT_EQ(display(), QString());
    // Clearing an empty editor still marks it dirty.
    edit->setTextDirty(false);
    edit->clear();
    EXPECT_TRUE(edit->isTextDirty());
    EXPECT_EQ(edit->charsSent(), 0);
}

TEST_F(ComposeEditor, DropsIntoTheSentTextAreRefused)
{
    struct Case
    {
        int position;
        bool accepted;
        const char *text;
    };
    const Case cases[] = {
        {2, false, "HELLO WORLD"},   // inside the sent text
        {5, true, "HELLOXY WORLD"},  // at the boundary
        {8, true, "HELLO WOXYRLD"},  // after it
        {11, true, "HELLO WORLDXY"}, // at the end
    };
    for (Case const &c : cases) {
        start(QStringLiteral("HELLO WORLD"), 5);
        const qvtest::DragResult r = qvtest::dragTextTo(edit->viewport(), pointAt(c.position), QStringLiteral("xy"));
        EXPECT_EQ(r.enterAccepted, c.accepted) << c.position;
        EXPECT_EQ(r.moveAccepted, c.accepted) << c.position;
        EXPECT_EQ(r.dropAccepted, c.accepted) << c.position;
        EXPECT_EQ(edit->toPlainText().toStdString(), c.text) << c.position;
        EXPECT_EQ(composeUpper(display()), edit->toPlainText());
        EXPECT_EQ(edit->sentText(), QStringLiteral("HELLO"));
    }
    // Without sent text a drop anywhere works.
    start(QStringLiteral("HELLO WORLD"), 0);
    const qvtest::DragResult r = qvtest::dragTextTo(edit->viewport(), pointAt(2), QStringLiteral("\u20acxy"));
    EXPECT_TRUE(r.dropAccepted);
    EXPECT_EQ(display().toStdString(), "HEXYLLO WORLD");
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("HEXYLLO WORLD"));
}

// A message holds at most what the air carries in reasonable time: a key past the limit and a
// paste or drop that would pass it are refused whole, with the reason; what fits goes in.
TEST_F(ComposeEditor, MessageLengthIsLimitedForTypingPastingAndDropping)
{
    qsizetype const max = ZEL::kMaxMessageLength;
    QSignalSpy refused{edit.get(), &TransmitTextEdit::textRefused};
    auto lastReason = [&] { return refused.isEmpty() ? std::string{} : refused.last().at(0).toString().toStdString(); };

    // Typing: the keys up to the limit go in, the next one does not.
    start(QString(max - 2, 'A'), 0);
    edit->moveCursor(QTextCursor::End);
    qvtest::typeText(edit.get(), QStringLiteral("bcd"));
    EXPECT_EQ(edit->toPlainText().size(), max);
    EXPECT_TRUE(edit->toPlainText().endsWith(QStringLiteral("ABC")));
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(lastReason(), ZEL::messageTooLongText(max + 1).toStdString());
    EXPECT_EQ(lastReason(), "Message too long: 501 characters, at most 500 can be sent");
    // A key that replaces a selection keeps the length; a key that is no character is no text.
    setCursor(0, 1);
    qvtest::typeText(edit.get(), QStringLiteral("z"));
    EXPECT_TRUE(edit->toPlainText().startsWith(QStringLiteral("ZA")));
    QTest::keyClick(edit.get(), Qt::Key_Backspace);
    EXPECT_EQ(edit->toPlainText().size(), max - 1);
    EXPECT_EQ(refused.count(), 1);

    // Pasting: a text that would pass the limit is refused whole; counted as it enters (upper
    // case, unsendable characters gone), one that fits goes in whole.
    start(QString(max - 5, 'A'), 0);
    edit->moveCursor(QTextCursor::End);
    qvtest::pasteText(edit.get(), QStringLiteral("HELLO WORLD"));
    EXPECT_EQ(edit->toPlainText(), QString(max - 5, 'A'));
    ASSERT_EQ(refused.count(), 2);
    EXPECT_EQ(lastReason(), ZEL::messageTooLongText(max + 6).toStdString());
    qvtest::pasteText(edit.get(), QStringLiteral("h€ello"));
    EXPECT_EQ(edit->toPlainText(), QString(max - 5, 'A') + QStringLiteral("HELLO"));
    EXPECT_EQ(refused.count(), 2);
    // Over a selection the selected text makes room.
    setCursor(0, 5);
    qvtest::pasteText(edit.get(), QStringLiteral("12345"));
    EXPECT_TRUE(edit->toPlainText().startsWith(QStringLiteral("12345A")));
    EXPECT_EQ(edit->toPlainText().size(), max);

    // Dropping: the same rule.
    start(QString(max - 1, 'A'), 0);
    qvtest::dragTextTo(edit->viewport(), pointAt(0), QStringLiteral("xy"));
    EXPECT_EQ(edit->toPlainText(), QString(max - 1, 'A'));
    EXPECT_EQ(refused.count(), 3);
    qvtest::dragTextTo(edit->viewport(), pointAt(0), QStringLiteral("x"));
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("X") + QString(max - 1, 'A'));
    EXPECT_EQ(refused.count(), 3);
}

// Line breaks and input-method text are held to the limit as typed characters are: one that
// would pass it is refused with the reason, one that reaches it goes in.
TEST_F(ComposeEditor, LineBreaksAndInputMethodTextHoldTheMessageLength)
{
    qsizetype const max = ZEL::kMaxMessageLength;
    QSignalSpy refused{edit.get(), &TransmitTextEdit::textRefused};
    struct Case
    {
        const char *name;
        Qt::Key key; // Qt::Key_unknown: the text comes from an input method
        Qt::KeyboardModifiers modifiers;
        const char16_t *committed;
        qsizetype added; // characters the input adds
    };
    // clang-format off
    const Case cases[] = {
        {"Return",                 Qt::Key_Return,  Qt::NoModifier,                          u"",       1},
        {"Enter",                  Qt::Key_Enter,   Qt::KeypadModifier,                      u"",       1},
        {"Shift+Return",           Qt::Key_Return,  Qt::ShiftModifier,                       u"",       1},
        {"Shift+Enter",            Qt::Key_Enter,   Qt::ShiftModifier | Qt::KeypadModifier,  u"",       1},
        {"input method, a letter", Qt::Key_unknown, Qt::NoModifier,                          u"\u00e4", 1},
        {"input method, a word",   Qt::Key_unknown, Qt::NoModifier,                          u"hallo",  5},
    };
    // clang-format on
    for (Case const &c : cases) {
        auto input = [&] {
            if (c.key != Qt::Key_unknown) {
                QTest::keyClick(edit.get(), c.key, c.modifiers);
                return;
            }
            QInputMethodEvent event;
            event.setCommitString(QString::fromUtf16(c.committed));
            QApplication::sendEvent(edit.get(), &event);
        };
        const QString passing(max - c.added + 1, QLatin1Char('A'));
        start(passing, 0);
        edit->moveCursor(QTextCursor::End);
        const auto before = refused.count();
        input();
        EXPECT_EQ(edit->toPlainText().toStdString(), passing.toStdString()) << c.name;
        EXPECT_EQ(composeUpper(display()), edit->toPlainText()) << c.name;
        EXPECT_EQ(refused.count(), before + 1) << c.name;
        if (refused.count() > before) {
            EXPECT_EQ(refused.last().at(0).toString().toStdString(), ZEL::messageTooLongText(max + 1).toStdString());
        }

        start(QString(max - c.added, QLatin1Char('A')), 0);
        edit->moveCursor(QTextCursor::End);
        input();
        EXPECT_EQ(edit->toPlainText().size(), max) << c.name;
        EXPECT_EQ(refused.count(), before + 1) << c.name;
    }
}

// A text longer than can be sent, as a draft saved before the limit comes back, is kept whole;
// what lies past the limit is painted as too long, what can be sent is not. Cut back to the
// limit, nothing is painted so.
TEST_F(ComposeEditor, ATextPastTheLimitIsKeptWholeAndItsExcessShownAsTooLong)
{
    qsizetype const max = ZEL::kMaxMessageLength;
    QString text;
    while (text.size() < max + 100)
        text += QStringLiteral("HELLO THERE AND ");
    edit->setPlainText(text);
    EXPECT_EQ(edit->toPlainText().toStdString(), text.toStdString());

    // The background in the middle of a space, scrolled into view.
    auto backgroundAt = [&](int position) {
        QTextCursor c(edit->document());
        c.setPosition(position);
        edit->setTextCursor(c);
        edit->ensureCursorVisible();
        QTextCursor next = c;
        next.setPosition(position + 1);
        const QRect from = edit->cursorRect(c);
        const QRect to = edit->cursorRect(next);
        const QImage image = edit->viewport()->grab().toImage();
        const QPointF point((from.left() + to.left()) / 2.0, from.center().y());
        return image.pixelColor((point * image.devicePixelRatio()).toPoint()).name().toStdString();
    };
    const std::string base = edit->palette().color(QPalette::Base).name().toStdString();
    const int sendable = int(text.lastIndexOf(QLatin1Char(' '), max - 5));
    const int past = int(text.indexOf(QLatin1Char(' '), max + 5));
    EXPECT_EQ(backgroundAt(sendable), base);
    EXPECT_NE(backgroundAt(past), base);
    backgroundAt(int(max));
    qvtest::saveScreenshot(edit.get(), QStringLiteral("compose_too_long") + qvtest::scaleSuffix());

    setCursor(int(max), int(text.size()));
    QTest::keyClick(edit.get(), Qt::Key_Backspace);
    EXPECT_EQ(edit->toPlainText().toStdString(), text.left(max).toStdString());
    EXPECT_EQ(backgroundAt(int(text.lastIndexOf(QLatin1Char(' '), max - 1))), base);
}

TEST_F(ComposeEditor, ViewHelpersStyleAndFont)
{
    QTextEdit view;
    view.setPlainText(QStringLiteral("abc\ndef"));
    QFont f(QStringLiteral("Monospace"), 15);
    f.setBold(true);
    setTextEditFont(&view, f);
    EXPECT_EQ(view.font().capitalization(), QFont::AllUppercase);
    EXPECT_EQ(view.document()->defaultFont().pointSize(), 15);
    for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) {
        EXPECT_EQ(b.charFormat().fontCapitalization(), QFont::AllUppercase);
        EXPECT_EQ(b.charFormat().fontWeight(), QFont::Bold);
    }

    QTextBlock b = view.document()->begin();
    highlightBlock(b, QFont(QStringLiteral("Serif"), 9), QColor(Qt::red), QColor(Qt::blue));
    QTextCursor c(b);
    c.setPosition(1);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(Qt::red));
    EXPECT_EQ(c.charFormat().fontPointSize(), 9);
    EXPECT_EQ(c.charFormat().fontCapitalization(), QFont::AllUppercase);
    EXPECT_FALSE(c.charFormat().hasProperty(QTextFormat::BackgroundBrush)) << "background is not applied";
}

namespace {

// Whether a random step must leave the recorded sent prefix as it was.
enum class Step { Keep, Reset };

} // namespace

TEST_F(ComposeEditor, RandomEditingKeepsTheMirrorAndTheSentPrefix)
{
    const unsigned firstSeed = qEnvironmentVariableIsSet("QV_SEED") ? qEnvironmentVariableIntValue("QV_SEED") : 2024u;
    std::mt19937 rng;
    const auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    const QString chars = QStringLiteral("abcxyzKQ019 ?>@:/.\u00e4\u00df\u20ac\u00ff\ufb01\t\u0131\u00c9");
    const auto randomText = [&](int maxLen) {
        QString s;
        const int n = pick(maxLen + 1);
        for (int i = 0; i < n; ++i)
            s += pick(12) == 0 ? QChar(QLatin1Char('\n')) : chars[pick(int(chars.size()))];
        return s;
    };
    const QKeySequence::StandardKey keys[] = {
        QKeySequence::Delete,
        QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord,
        QKeySequence::DeleteEndOfLine,
        QKeySequence::DeleteCompleteLine,
        QKeySequence::MoveToNextChar,
        QKeySequence::MoveToPreviousChar,
        QKeySequence::MoveToNextWord,
        QKeySequence::MoveToPreviousWord,
        QKeySequence::SelectNextChar,
        QKeySequence::SelectPreviousChar,
        QKeySequence::SelectPreviousWord,
        QKeySequence::SelectNextWord,
        QKeySequence::MoveToStartOfLine,
        QKeySequence::MoveToEndOfLine,
        QKeySequence::SelectStartOfLine,
        QKeySequence::SelectEndOfDocument,
        QKeySequence::MoveToStartOfDocument,
        QKeySequence::MoveToPreviousLine,
        QKeySequence::MoveToNextLine,
        QKeySequence::SelectPreviousLine,
        QKeySequence::SelectAll,
        QKeySequence::Cut,
    };

    for (unsigned seed = firstSeed; seed < firstSeed + 4; ++seed) {
        rng.seed(seed);
        edit->clear();
        QString prefix; // the sent text as recorded when it was marked
        const int steps = 2500;
        for (int step = 0; step < steps; ++step) {
            Step kind = Step::Keep;
            std::string what;
            const int len = int(edit->toPlainText().size());
            switch (pick(16)) {
            case 0:
            case 1:
            case 2: {
                const QString t = randomText(4);
                what = "type";
                qvtest::typeText(edit.get(), t);
                break;
            }
            case 3:
                what = "backspace";
                QTest::keyClick(edit.get(), Qt::Key_Backspace);
                break;
            case 4:
                what = "return";
                QTest::keyClick(edit.get(), Qt::Key_Return);
                break;
            case 5:
            case 6: {
                const auto key = keys[pick(int(std::size(keys)))];
                what = "standard key " + std::to_string(int(key));
                qvtest::pressStandardKey(edit.get(), key);
                break;
            }
            case 7:
                what = "click";
                QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, pointAt(pick(len + 1)));
                break;
            case 8:
                what = "paste";
                qvtest::pasteText(edit.get(), randomText(6));
                break;
            case 9:
                what = "drop";
                qvtest::dragTextTo(edit->viewport(), pointAt(pick(len + 1)), randomText(5));
                break;
            case 10:
                what = "undo";
                kind = Step::Reset;
                qvtest::pressStandardKey(edit.get(), QKeySequence::Undo);
                break;
            case 11:
                what = "redo";
                kind = Step::Reset;
                qvtest::pressStandardKey(edit.get(), QKeySequence::Redo);
                break;
            case 12:
            case 13:
                what = "setCharsSent";
                edit->setCharsSent(edit->charsSent() + pick(5));
                prefix = edit->sentText();
                break;
            case 14:
                what = "replaceUnsentText";
                edit->replaceUnsentText(randomText(8), pick(2) == 0);
                break;
            case 15:
                kind = Step::Reset;
                if (pick(4) == 0) {
                    what = "clear";
                    edit->clear();
                } else if (pick(3) == 0) {
                    what = "setPlainText";
                    edit->setPlainText(randomText(20));
                } else {
                    what = "select range";
                    setCursor(pick(len + 1), pick(len + 1));
                    kind = Step::Keep;
                }
                break;
            }
            const QString mirror = edit->toPlainText();
            const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step) + " (" + what +
                                      ") text \"" + mirror.toStdString() + "\"";
            ASSERT_EQ(TransmitTextEdit::normalizeText(mirror), mirror) << where;
            ASSERT_EQ(composeUpper(display()), mirror) << where;
            ASSERT_LE(edit->charsSent(), mirror.size()) << where;
            ASSERT_EQ(edit->sentText(), mirror.left(edit->charsSent())) << where;
            // The display's layout answers hit tests where it draws the cursor.
            const int probe = pick(int(mirror.size()) + 1);
            ASSERT_EQ(edit->cursorForPosition(pointAt(probe)).position(), probe) << "layout: " << where;
            if (kind == Step::Keep)
                ASSERT_EQ(edit->sentText(), prefix) << "sent prefix changed: " << where;
            else
                prefix = edit->sentText();
        }
    }
}
