// The program's message boxes run for real and are answered through the modal helper: default
// button rules, answers, the help window's error texts and the self-closing box's countdown.
#include "HelpTextWindow.h"
#include "SelfDestructMessageBox.h"
#include "Version.h"
#include "ZELMessageBox.h"
#include "artifacts.h"
#include "modal_helper.h"
#include "qt_wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {
// Runs the program's message boxes and checks what the operator would see and what the caller gets
// back. A modal box blocks its caller, so a ModalGuard is set up first; its callback answers the
// box from inside the box's own loop, and the guard's record is checked after the call returns.
// The self-closing boxes are watched without a guard, through their button labels, their counting
// state and a failsafe timer. The fixture sets the application name and version that the expected
// window titles are built from.
class MessageBoxes : public ::testing::Test
{
protected:
    // Runs before each test, so the longer application name that the last test sets cannot leak
    // into the title checks of another.
    void SetUp() override
    {
        QCoreApplication::setApplicationName("Quorvex Max");
        QCoreApplication::setApplicationVersion(version());
    }
};

using Shower = QMessageBox::StandardButton (*)(QWidget *, QString const &, QString const &, QString const &,
                                               QMessageBox::StandardButtons, QMessageBox::StandardButton);
} // namespace

// Each case is one rule. With no default asked, Yes/No gets none, while OK or Retry becomes the
// default where present; a default that is asked for wins, so Save beats OK in the third case.
TEST_F(MessageBoxes, DefaultButtonRulesIconsAndAnswers)
{
    using MB = QMessageBox;
    struct Case
    {
        char const *what;
        // A plain function pointer, which lets one loop drive the question, warning, information
        // and critical functions; their signatures must stay identical for this.
        Shower show;
        MB::Icon icon;
        MB::StandardButtons buttons;
        MB::StandardButton default_button;
        QStringList expected_buttons;
        char const *expected_default; // "" for none
        // Wherever a case has more than one button, this differs from the default, so the expected
        // result can only come from the click.
        char const *click;
        MB::StandardButton expected_result;
    };
    Case const cases[] = {
        {"Yes/No without default",
         &ZELMessageBox::query_message,
         MB::Question,
         MB::Yes | MB::No,
         MB::NoButton,
         {"Yes", "No"},
         "",
         "No",
         MB::No},
        {"Ok/Save/Cancel without default",
         &ZELMessageBox::warning_message,
         MB::Warning,
         MB::Ok | MB::Save | MB::Cancel,
         MB::NoButton,
         {"OK", "Save", "Cancel"},
         "OK",
         "Save",
         MB::Save},
        {"Ok/Save/Cancel, Save asked",
         &ZELMessageBox::warning_message,
         MB::Warning,
         MB::Ok | MB::Save | MB::Cancel,
         MB::Save,
         {"OK", "Save", "Cancel"},
         "Save",
         "OK",
         MB::Ok},
        {"Ok alone",
         &ZELMessageBox::information_message,
         MB::Information,
         MB::Ok,
         MB::NoButton,
         {"OK"},
         "OK",
         "OK",
         MB::Ok},
        {"Yes/No, No asked",
         &ZELMessageBox::critical_message,
         MB::Critical,
         MB::Yes | MB::No,
         MB::No,
         {"Yes", "No"},
         "No",
         "Yes",
         MB::Yes},
        {"Retry/Cancel given in reverse",
         &ZELMessageBox::critical_message,
         MB::Critical,
         MB::Cancel | MB::Retry,
         MB::NoButton,
         {"Retry", "Cancel"},
         "Retry",
         "Cancel",
         MB::Cancel},
    };
    for (auto const &c : cases) {
        qvtest::ModalGuard guard;
        MB::Icon icon = MB::NoIcon;
        // The callback has to be in place before the box is shown. It reads the icon while the box
        // is still open, then clicks, which ends the blocking call below.
        guard.answerWith([&](QWidget *w) {
            icon = qobject_cast<QMessageBox *>(w)->icon();
            qvtest::clickButton(w, c.click);
        });
        auto const result = c.show(nullptr, "main", "informative", QString{}, c.buttons, c.default_button);
        // Stops here if no box was recorded, because everything below reads the last record.
        ASSERT_EQ(guard.count(), 1) << c.what;
        auto const seen = guard.last();
        EXPECT_EQ(seen.title, "Quorvex Max") << c.what;
        EXPECT_EQ(seen.text, "main") << c.what;
        EXPECT_EQ(seen.informativeText, "informative") << c.what;
        // The platform style decides the order of dialog buttons, so both lists are sorted and
        // only the set of labels is compared.
        QStringList shown = seen.buttons;
        std::sort(shown.begin(), shown.end());
        QStringList expected = c.expected_buttons;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected) << c.what;
        EXPECT_EQ(seen.defaultButton, QString{c.expected_default}) << c.what;
        EXPECT_EQ(icon, c.icon) << c.what;
        EXPECT_EQ(result, c.expected_result) << c.what;
    }
}

TEST_F(MessageBoxes, ResultMinusOneAnswersCancel)
{
    qvtest::ModalGuard guard;
    // Ends the box without a click, with a code that belongs to no standard button. The caller
    // must still get a usable answer, and that is Cancel.
    guard.answerWith([](QWidget *w) { qobject_cast<QDialog *>(w)->done(-1); });
    EXPECT_EQ(ZELMessageBox::query_message(nullptr, "Quit?"), QMessageBox::Cancel);
    EXPECT_EQ(guard.count(), 1);
}

TEST_F(MessageBoxes, WarningWithAllThreeTexts)
{
    qvtest::ModalGuard guard;
    QString shot;
    guard.answerWith([&](QWidget *w) {
        // This button expands the box instead of closing it, so the callback can go on working
        // with the open box.
        qvtest::clickButton(w, "Show Details..."); // the detailed text shows too
        // Pending layout events must run first, or the size hint could still be that of the box
        // without its details.
        QCoreApplication::processEvents();
        w->resize(w->sizeHint());
        shot = qvtest::saveScreenshot(w, "message_box_warning");
        // Has to come last: it closes the box, and the screenshot needs it open.
        qvtest::clickButton(w, "OK");
    });
    ZELMessageBox::warning_message(nullptr, "Rig Control Error", "Failed to open connection to rig",
                                   "Hamlib error: Communication timed out while opening connection to rig");
    auto const seen = guard.last();
    EXPECT_EQ(seen.text, "Rig Control Error");
    EXPECT_EQ(seen.informativeText, "Failed to open connection to rig");
    EXPECT_EQ(seen.detailedText, "Hamlib error: Communication timed out while opening connection to rig");
    // Loading the image back shows that the screenshot was written and can be decoded.
    EXPECT_FALSE(QPixmap{shot}.isNull());
}

TEST_F(MessageBoxes, PlainBoxAndAboutAreTitledWithNameAndVersion)
{
    ZELMessageBox plain;
    // The number repeats what version() returns, so a new version has to be entered here and in
    // the about box check below.
    EXPECT_EQ(plain.windowTitle(), "Quorvex Max 1.0.8");
    ZELMessageBox rig_box{QMessageBox::Critical, "Rig error", QMessageBox::Ok};
    // A box built with icon, text and buttons carries the name alone; only the plain box and the
    // about box add the version.
    EXPECT_EQ(rig_box.windowTitle(), "Quorvex Max");
    EXPECT_EQ(rig_box.text(), "Rig error");

    qvtest::ModalGuard guard;
    guard.answer("OK");
    ZELMessageBox::about_message(nullptr, "About text");
    ASSERT_EQ(guard.count(), 1);
    EXPECT_EQ(guard.last().title, "Quorvex Max 1.0.8");
    EXPECT_EQ(guard.last().text, "About text");
}

TEST_F(MessageBoxes, CenteredCheckBox)
{
    QWidget parent;
    QCheckBox *box = nullptr;
    // The returned cell is a child of the parent and the check box a child of the cell, so the
    // parent on the stack deletes both.
    QWidget *cell = centeredCheckBox(&parent, &box);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(cell->parent(), &parent);
    EXPECT_EQ(box->parentWidget(), cell);
    auto *layout = qobject_cast<QHBoxLayout *>(cell->layout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->contentsMargins(), QMargins(1, 1, 1, 1));
    EXPECT_EQ(layout->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);

    // The out pointer is optional. With null the check box is still made and can be reached as a
    // child of the cell.
    QWidget *unnamed = centeredCheckBox(&parent, nullptr);
    auto *inner = unnamed->findChild<QCheckBox *>();
    ASSERT_NE(inner, nullptr);
    inner->click();
    EXPECT_TRUE(inner->isChecked());
}

TEST_F(MessageBoxes, HelpTextWindow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString const missing = dir.filePath("no-such-help.txt");
    {
        qvtest::ModalGuard guard;
        guard.answer("OK");
        // The error box runs inside the constructor, so the guard must exist before the window
        // does, and the count is final on the next line.
        HelpTextWindow window{"Keyboard shortcuts", missing, QFont{}};
        ASSERT_EQ(guard.count(), 1);
        auto const seen = guard.last();
        EXPECT_EQ(seen.text, "Help file error");
        EXPECT_EQ(seen.informativeText, QStringLiteral("Cannot open \"%1\" for reading").arg(missing));
        EXPECT_EQ(seen.detailedText, "Error: No such file or directory");
        // A file that cannot be read leaves a window that exists but is empty; the constructor
        // does not throw.
        EXPECT_TRUE(window.text().isEmpty());
    }
    QString const present = dir.filePath("help.txt");
    {
        QFile f{present};
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        // The temporary stream flushes when this statement ends and the file closes with the
        // block, so the text is on disk before the window reads it.
        QTextStream{&f} << "F5 opens the log dialog\nEsc stops sending\n";
    }
    QFont font{"Monospace", 11};
    HelpTextWindow window{"Keyboard shortcuts", present, font};
    EXPECT_EQ(window.text(), "F5 opens the log dialog\nEsc stops sending\n");
    EXPECT_EQ(window.windowTitle(), "Quorvex Max - Keyboard shortcuts");
    EXPECT_EQ(window.margin(), 10);
    EXPECT_TRUE(window.autoFillBackground());
    // The font reaches the window through its style sheet: family Monospace and size 11 become
    // these two lines.
    EXPECT_TRUE(window.styleSheet().contains(" font-family: Monospace;\n font-size: 11pt;"));
}

namespace {
// Gives null for a standard button the box does not have, so ask only for buttons it was built
// with.
QAbstractButton *button(QMessageBox &box, QMessageBox::StandardButton which) { return box.button(which); }
QString label(QMessageBox &box, QMessageBox::StandardButton which)
{
    return qvtest::plainButtonText(box.button(which));
}
} // namespace

TEST_F(MessageBoxes, SelfDestructCountsOnTheDefaultButtonAndAClickStopsIt)
{
    // Showing the box takes the first step of the count, so 60 reads 59 at once and 58 after one
    // tick. No default is named here, and the count lands on OK.
    SelfDestructMessageBox box{60, "Update", "New version", QMessageBox::Information};
    EXPECT_FALSE(box.counting());
    box.show();
    EXPECT_EQ(label(box, QMessageBox::Ok), "OK (59) "); // at once
    EXPECT_TRUE(box.counting());
    // The next tick relabels without repeating the old count.
    ASSERT_TRUE(qvtest::waitFor([&] { return label(box, QMessageBox::Ok) != "OK (59) "; }, 30000));
    EXPECT_EQ(label(box, QMessageBox::Ok), "OK (58) ");
    EXPECT_EQ(label(box, QMessageBox::Cancel), "Cancel");
    EXPECT_EQ(box.text(), "New version");
    // A click on any button, not just the counting one, has to stop the count, or the default
    // could still be clicked later.
    button(box, QMessageBox::Cancel)->click();
    EXPECT_FALSE(box.counting());
    EXPECT_EQ(box.clickedButton(), button(box, QMessageBox::Cancel));
}

TEST_F(MessageBoxes, SelfDestructClicksItsDefaultButton)
{
    // Run modally for real with a count of 2: the default is clicked a second after showing.
    SelfDestructMessageBox box{
        2, "Band hop", "Switch band?", QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No};
    QString shown_label;
    // exec() blocks, so the label is read from inside its loop: the zero timer fires once that
    // loop runs, when 2 has already become 1.
    QTimer::singleShot(0, &box, [&] { shown_label = label(box, QMessageBox::No); });
    QTimer failsafe;
    failsafe.setSingleShot(true);
    // If the countdown never clicks, this ends the box after 60 seconds with a code no button has,
    // so the test fails instead of hanging.
    QObject::connect(&failsafe, &QTimer::timeout, &box, [&] { box.done(12345); });
    failsafe.start(60000);
    auto const result = box.exec();
    EXPECT_EQ(result, QMessageBox::No);
    EXPECT_EQ(shown_label, "No (1) ");
    EXPECT_EQ(box.clickedButton(), button(box, QMessageBox::No));
    EXPECT_FALSE(box.counting());

    // A count below 1 counts as 1: the default is clicked as soon as the box shows, also when it
    // runs modally (the click waits for the dialog's own loop).
    SelfDestructMessageBox at_once{0, "Title", "Text", QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok};
    // Drops the link to the first box, so a timeout now ends only the second one; starting the
    // timer again gives it a full 60 seconds.
    failsafe.disconnect();
    QObject::connect(&failsafe, &QTimer::timeout, &at_once, [&] { at_once.done(12345); });
    failsafe.start(60000);
    EXPECT_EQ(at_once.exec(), QMessageBox::Ok);
}

TEST_F(MessageBoxes, SelfDestructCountdownInTextAndWithoutDefault)
{
    SelfDestructMessageBox in_text{30,
                                   "Confirm",
                                   "Sending in %1 s",
                                   QMessageBox::Question,
                                   QMessageBox::Ok | QMessageBox::Cancel,
                                   QMessageBox::Ok,
                                   true};
    // The last argument moves the count from the button into the text: 30 becomes 29 in place of
    // %1, and the OK label stays plain.
    in_text.show();
    EXPECT_EQ(in_text.text(), "Sending in 29 s");
    EXPECT_EQ(label(in_text, QMessageBox::Ok), "OK");
    in_text.close();
    EXPECT_FALSE(in_text.counting());

    // Neither a default button nor the flag: the count runs out and the box stays open.
    SelfDestructMessageBox open{2, "Info", "Stays", QMessageBox::Information, QMessageBox::Ok, QMessageBox::NoButton};
    open.show();
    EXPECT_EQ(label(open, QMessageBox::Ok), "OK");
    // A count of 2 loses one on showing and runs out on the next tick; the long limit only allows
    // for a slow machine.
    ASSERT_TRUE(qvtest::waitFor([&] { return !open.counting(); }, 30000));
    EXPECT_TRUE(open.isVisible());
    EXPECT_EQ(open.text(), "Stays");
    EXPECT_EQ(open.clickedButton(), nullptr);
}

// A short text does not cut the title: the window manager's title bar has room for the whole
// application name (with a rig name) and its buttons. Many buttons keep their own room.
TEST_F(MessageBoxes, TitleShowsWhole)
{
    {
        ZELMessageBox box{QMessageBox::Critical, "Rig Control Error",
                          QMessageBox::Ok | QMessageBox::Retry | QMessageBox::Cancel};
        box.addButton("Configurations...", QMessageBox::ActionRole);
        box.setDetailedText("Hamlib error: IO error while opening connection to rig at 127.0.0.1:9");
        box.show();
        // Widths are compared only after the window is really on screen, when the layout has given
        // the buttons their final sizes.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        for (QAbstractButton *b : box.buttons())
            EXPECT_GE(b->width(), b->minimumSizeHint().width()) << b->text().toStdString();
        // The row is checked as well as each button, since it also needs room for the spacing
        // between them.
        auto *buttons = box.findChild<QDialogButtonBox *>();
        EXPECT_GE(buttons->width(), buttons->minimumSizeHint().width());
    }
    QCoreApplication::setApplicationName("Quorvex Max - Dummy");
    qvtest::ModalGuard guard;
    int width = 0;
    int least = 0;
    guard.answerWith([&](QWidget *w) {
        QFont bold = w->font();
        bold.setBold(true);
        // The title is measured in bold, with 120 pixels added for the title bar's own buttons: a
        // title 200 pixels wide asks for a box of at least 320.
        least = QFontMetrics{bold}.horizontalAdvance(w->windowTitle()) + 120;
        width = w->width();
        qvtest::ModalGuard::reject(w);
    });
    // The text is kept very short so that it cannot be what makes the box wide enough.
    ZELMessageBox::critical_message(nullptr, "OK?");
    EXPECT_GE(width, least);
}
