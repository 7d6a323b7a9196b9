// The message reply dialog on a real offscreen widget: the character filter for typed, pasted
// and set text with its cursor rule, and Enter against Shift+Enter.
#include "MessageReplyDialog.h"
#include "artifacts.h"
#include "input.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test gets a fresh dialog that is already shown and exposed. The dialog owns box, which is
// looked up by object name, so renaming "textEdit" in the form fails every test here in SetUp.
class ReplyDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialog = std::make_unique<MessageReplyDialog>();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        box = dialog->findChild<QPlainTextEdit *>(QStringLiteral("textEdit"));
        ASSERT_NE(box, nullptr);
        box->setFocus();
    }

    // The starting text passes through setTextValue(), so it is filtered too. textCursor() returns
    // a copy, so the move takes effect only once setTextCursor() hands it back.
    void start(QString const &text, int cursor)
    {
        dialog->setTextValue(text);
        QTextCursor c = box->textCursor();
        c.setPosition(cursor);
        box->setTextCursor(c);
    }

    std::unique_ptr<MessageReplyDialog> dialog;
    QPlainTextEdit *box = nullptr;
};

} // namespace

// The expected texts pin the order of the filter: upper-casing comes first and goes letter by
// letter, then what is still outside ASCII is dropped. So the dotless i survives as I, while sharp
// s vanishes instead of growing into SS.
TEST_F(ReplyDialog, TypedAndPastedTextIsFiltered)
{
    struct Case
    {
        const char *name;
        const char16_t *initial;
        int cursor;
        bool paste; // else typed
        const char16_t *input;
        const char *text;
        // Counted from the unfiltered input and capped at the length of the result. Pasting three
        // characters at 2 into ABCD gives 5, although only X and Y stay; pasting five at 2 into AB
        // would give 7, but ABX ends at 3.
        int cursorAfter;
    };
    // clang-format off
    const Case cases[] = {
        {"lower case at the end",      u"HELL",   4, false, u"o",                 "HELLO",  5},
        {"lower case in the middle",   u"HLLO",   1, false, u"e",                 "HELLO",  2},
        {"tab joins two words",        u"",       0, true,  u"two\twords",        "TWOWORDS", 8},
        {"umlaut and sharp s vanish",  u"",       0, true,  u"x\u00fcy\u00dfz",   "XYZ",    3},
        {"dotless i and long s",       u"",       0, true,  u"\u0131\u017f",      "IS",     2},
        {"carriage return goes",       u"",       0, true,  u"a\r\nb",            "A\nB",   3},
        {"filtered paste mid-text",    u"ABCD",   2, true,  u"x\u00fcy",          "ABXYCD", 5},
        {"cursor at the shorter end",  u"AB",     2, true,  u"\u00df\u00df\u00df\u00dfx", "ABX", 3},
        {"ascii punctuation stays",    u"",       0, true,  u"a~!{}|",            "A~!{}|", 6},
    };
    // clang-format on
    for (Case const &c : cases) {
        start(QString::fromUtf16(c.initial), c.cursor);
        if (c.paste)
            qvtest::pasteText(box, QString::fromUtf16(c.input));
        else
            qvtest::typeText(box, QString::fromUtf16(c.input));
        EXPECT_EQ(dialog->textValue().toStdString(), c.text) << c.name;
        EXPECT_EQ(box->textCursor().position(), c.cursorAfter) << c.name;
        // A selection left behind by rewriting the text would be overwritten by the user's next
        // key.
        EXPECT_FALSE(box->textCursor().hasSelection()) << c.name;
    }
}

TEST_F(ReplyDialog, SetTextValueIsFiltered)
{
    // The tab goes without leaving a space, and the space before the dropped euro sign stays, so
    // the result is not trimmed.
    dialog->setTextValue(QStringLiteral("store this\tplease \u20ac"));
    EXPECT_EQ(dialog->textValue(), QStringLiteral("STORE THISPLEASE "));
    EXPECT_EQ(box->toPlainText(), dialog->textValue());
}

TEST_F(ReplyDialog, EnterAcceptsAndShiftEnterBreaksTheLine)
{
    start(QStringLiteral("A"), 1);
    QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
    qvtest::typeText(box, QStringLiteral("b"));
    EXPECT_EQ(dialog->textValue(), QStringLiteral("A\nB"));
    EXPECT_TRUE(dialog->isVisible());

    int accepted = 0;
    QObject::connect(dialog.get(), &QDialog::accepted, [&] { ++accepted; });
    // The keypad key has its own key code and carries KeypadModifier, so a handler that knows only
    // Key_Return, or wants no modifiers at all, would miss it.
    QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(dialog->result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog->textValue(), QStringLiteral("A\nB")) << "Enter inserts nothing";

    // Accepting hid the dialog, so it is shown again before the main Return key gets its turn; the
    // counter runs on to 2.
    dialog->show();
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(accepted, 2);
    EXPECT_EQ(dialog->textValue(), QStringLiteral("A\nB"));
}

TEST_F(ReplyDialog, Screenshot)
{
    dialog->setWindowTitle(QStringLiteral("Store Message"));
    dialog->setLabel(QStringLiteral("Store this message locally for K1ABC:"));
    qvtest::pasteText(box, QStringLiteral("meet me on 7.078 at 1800z \u00fcber \u00df"));
    EXPECT_EQ(dialog->textValue(), QStringLiteral("MEET ME ON 7.078 AT 1800Z BER "));
    qvtest::saveScreenshot(dialog.get(), QStringLiteral("message_reply_dialog"));

    const QImage image = dialog->grab().toImage();
    const qreal dpr = dialog->grab().devicePixelRatio();
    // Counts dark pixels under a widget, one sample per logical pixel. The image is in device
    // pixels, hence the factor: at a ratio of 2, x = 10 reads column 20. The count says something
    // about text only on a light background.
    const auto darkIn = [&](QWidget *w) {
        const QRect r(w->mapTo(dialog.get(), QPoint(0, 0)), w->size());
        int dark = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                dark += image.pixelColor(QPoint(int(x * dpr), int(y * dpr))).lightness() < 96;
        return dark;
    };
    QLabel *label = dialog->findChild<QLabel *>(QStringLiteral("label"));
    EXPECT_GT(darkIn(label), 20) << "the prompt is drawn";
    EXPECT_GT(darkIn(box->viewport()), 20) << "the text is drawn";
    QDialogButtonBox *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    // geometry() is relative to the parent, so this comparison holds for direct children of the
    // dialog.
    EXPECT_TRUE(dialog->rect().contains(buttons->geometry())) << "buttons inside the dialog";
    EXPECT_TRUE(dialog->rect().contains(label->geometry()));
    EXPECT_GE(label->width(), label->sizeHint().width()) << "prompt not cut off";
}
