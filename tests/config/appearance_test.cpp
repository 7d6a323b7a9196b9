// The appearance editors of the settings dialog: each colour button writes its pending colour and
// repaints exactly its previews, through a fresh colour dialog with the program's custom colours;
// cancelled pickers change nothing; font buttons name the pending font; the style sheet applies at
// once and is not stored.
#include "support/editor_helpers.h"
#include "support/settings_dialog.h"
#include "ui_Configuration.h"

#include <QColorDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using qvtest::SettingsDialog;

// Snapshots cover just these labels, so a preview missing from this list could be repainted by the
// wrong button without failing a test. A new preview label belongs here as well as in the rows of
// the first test.
QStringList const preview_names{"tableForegroundLabel",
                                "tableBackgroundLabel",
                                "tableSelectionBackgroundLabel",
                                "cqMessagesLabel",
                                "labMyCall",
                                "primaryHighlightLabel",
                                "secondaryHighlightLabel",
                                "rxLabel",
                                "rxForegroundLabel",
                                "txForegroundLabel",
                                "composeLabel",
                                "pillRecipientLabel",
                                "pillCommandLabel",
                                "pillGroupLabel",
                                "pillSenderLabel"};

// Reads the style sheets off the live labels into a map keyed by label name. Comparing two such
// maps whole catches a preview that should have changed and did not, as well as one that changed
// and should not have.
QMap<QString, QString> preview_sheets(SettingsDialog const &d)
{
    QMap<QString, QString> sheets;
    for (auto const &name : preview_names)
        sheets[name] = d.w<QLabel>(name.toLatin1().constData())->styleSheet();
    return sheets;
}

// A station that passes validation, so that OK is taken.
void write_usable_station(SettingsDialog &d)
{
    // Call this before start(), as the tests below do. The QSettings object writes its values to
    // the ini file at the latest when it is destroyed at the end of this function.
    QSettings settings{d.dirs.ini_path(), QSettings::IniFormat};
    settings.beginGroup("Configuration");
    settings.setValue("MyCall", "K1ABC");
    settings.setValue("MyGrid", "FN42");
}

// The previews are compared as plain strings, so spacing, order and the lower-case hex digits all
// count: sheet("#ffffff", "#123456") gives "background: #ffffff; color: #123456".
QString sheet(char const *background, char const *text)
{
    return QStringLiteral("background: %1; color: %2").arg(QLatin1String(background), QLatin1String(text));
}

// Picks a colour in the colour dialog (or cancels when the colour is invalid), checking the custom
// colours it offers; the dialog is kept to see that it goes away after use.
qvtest::ModalGuard::Action pick(QColor colour, QList<QColor> *customs, QPointer<QColorDialog> *dialog)
{
    // Captured by value, because the action runs after pick() has returned. The list and the
    // QPointer behind the two pointers belong to the caller and must live until the dialog has
    // been answered.
    return [=](QWidget *w) {
        auto *colours = qobject_cast<QColorDialog *>(w);
        // Any other window is rejected as well as reported, since a modal window left open would
        // keep the click that opened it from returning.
        if (!colours) {
            ADD_FAILURE() << "no colour dialog";
            qvtest::ModalGuard::reject(w);
            return;
        }
        *dialog = colours;
        // The list is reused from one pick to the next; without clearing it, a second pick would
        // leave eight colours instead of four.
        customs->clear();
        for (int slot = 0; slot < 4; ++slot)
            *customs << QColorDialog::customColor(slot);
        // A default-constructed QColor is invalid, which is how a caller asks for the cancelled
        // case.
        if (!colour.isValid()) {
            colours->reject();
            return;
        }
        colours->setCurrentColor(colour);
        qvtest::clickButton(w, "OK");
    };
}

TEST(AppearanceEditors, EachColourButtonRepaintsExactlyItsPreviews)
{
    // One row per button. Previews not named in a row must keep their look: the row for
    // tableForegroundButton names seven labels, as they share that text colour, while
    // rxBackgroundButton changes three backgrounds and txForegroundLabel keeps its text at
    // #ff0000.
    struct Case
    {
        char const *button;
        char const *title;
        char const *colour;
        QMap<QString, QString> repainted; // every preview whose look changes, with its new look
    };
    // clang-format off
    Case const cases[] = {
        {"tableForegroundButton", "Table Foreground Color", "#123456",
         {{"tableForegroundLabel", sheet("#ffffff", "#123456")}, {"tableBackgroundLabel", sheet("#ffffff", "#123456")},
          {"tableSelectionBackgroundLabel", sheet("#3498db", "#123456")}, {"cqMessagesLabel", sheet("#66ff66", "#123456")},
          {"labMyCall", sheet("#ff6666", "#123456")}, {"primaryHighlightLabel", sheet("#f1c40f", "#123456")},
          {"secondaryHighlightLabel", sheet("#ffff66", "#123456")}}},
        {"tableBackgroundButton", "Table Background Color", "#fafafa",
         {{"tableForegroundLabel", sheet("#fafafa", "#000000")}, {"tableBackgroundLabel", sheet("#fafafa", "#000000")}}},
        {"tableSelectedRowBackgroundButton", "Table Selected Row Background Color", "#0000ff",
         {{"tableSelectionBackgroundLabel", sheet("#0000ff", "#000000")}}},
        {"cqMessagesButton", "CQ Messages Color", "#00ff00", {{"cqMessagesLabel", sheet("#00ff00", "#000000")}}},
        {"pbMyCall", "Directed Messages Color", "#abcdef", {{"labMyCall", sheet("#abcdef", "#000000")}}},
        {"primaryHighlightButton", "Primary Highlight Color", "#111111", {{"primaryHighlightLabel", sheet("#111111", "#000000")}}},
        {"secondaryHighlightButton", "Secondary Highlight Color", "#222222", {{"secondaryHighlightLabel", sheet("#222222", "#000000")}}},
        {"rxBackgroundButton", "Received Messages Background Color", "#202020",
         {{"rxLabel", sheet("#202020", "#000000")}, {"rxForegroundLabel", sheet("#202020", "#000000")},
          {"txForegroundLabel", sheet("#202020", "#ff0000")}}},
        {"rxForegroundButton", "Received Messages Foreground Color", "#333333",
         {{"rxLabel", sheet("#ffeaa7", "#333333")}, {"rxForegroundLabel", sheet("#ffeaa7", "#333333")}}},
        {"txForegroundButton", "Transmitted Messages Foreground Color", "#00aa00", {{"txForegroundLabel", sheet("#ffeaa7", "#00aa00")}}},
        {"composeBackgroundButton", "Compose Messages Background Color", "#eeeeee", {{"composeLabel", sheet("#eeeeee", "#000000")}}},
        {"composeForegroundButton", "Compose Messages Foreground Color", "#444444", {{"composeLabel", sheet("#ffffff", "#444444")}}},
        {"pillRecipientBgButton", "Recipient Pill Background", "#550000", {{"pillRecipientLabel", sheet("#550000", "#ffffff")}}},
        {"pillRecipientFgButton", "Recipient Pill Font", "#ff00ff", {{"pillRecipientLabel", sheet("#2980b9", "#ff00ff")}}},
        {"pillCommandBgButton", "Command Pill Background", "#005500", {{"pillCommandLabel", sheet("#005500", "#ffffff")}}},
        {"pillCommandFgButton", "Command Pill Font", "#010101", {{"pillCommandLabel", sheet("#e67e22", "#010101")}}},
        {"pillGroupBgButton", "Group Pill Background", "#000055", {{"pillGroupLabel", sheet("#000055", "#ffffff")}}},
        {"pillGroupFgButton", "Group Pill Font", "#020202", {{"pillGroupLabel", sheet("#16a085", "#020202")}}},
        {"pillSenderBgButton", "Sender Pill Background", "#010203", {{"pillSenderLabel", sheet("#010203", "#ffffff")}}},
        {"pillSenderFgButton", "Sender Pill Font", "#030303", {{"pillSenderLabel", sheet("#7f8c8d", "#030303")}}},
    };
    // clang-format on
    QList<QColor> const program_customs{QColor{"#66FF66"}, QColor{"#FF6666"}, QColor{"#FFEAA7"}, QColor{"#3498DB"}};
    for (auto const &c : cases) {
        // Names the button in failures, which would otherwise all point at the same lines of the
        // loop.
        SCOPED_TRACE(c.button);
        // A new SettingsDialog for each row, because the expected sheets count on the untouched
        // half being at its default: the second row expects text #000000 although the first row
        // picked #123456.
        SettingsDialog d;
        d.start();
        QMap<QString, QString> before;
        // The false that ends this call has the settings dialog cancelled; run() without it closes
        // the dialog with OK.
        d.run(
            [&] {
                d.w<QTabWidget>("configuration_tabs")->setCurrentWidget(d.w<QWidget>("colors_tab"));
                auto *button = d.w<QPushButton>(c.button);
                before = preview_sheets(d);
                QList<QColor> customs;
                QPointer<QColorDialog> dialog;

                // cancelled: nothing changes
                QColorDialog::setCustomColor(0, Qt::darkCyan); // the operator's own choice, overwritten
                // The answer has to be in place before the click, since click() returns only once
                // the modal colour dialog has closed.
                d.guard.answerWith(pick(QColor{}, &customs, &dialog));
                button->click();
                // Slot 0 held dark cyan just before the click, so finding #66FF66 there shows that
                // the custom colours are set again on each use and not just once.
                EXPECT_EQ(customs, program_customs);
                EXPECT_EQ(preview_sheets(d), before);
                EXPECT_EQ(d.guard.last().title, c.title);

                d.guard.answerWith(pick(QColor{c.colour}, &customs, &dialog));
                QTest::mouseClick(button, Qt::LeftButton);
                // A QPointer turns null when its object is destroyed. A dialog that was merely
                // hidden and kept for the next pick would still be set here.
                EXPECT_TRUE(dialog.isNull()) << "a fresh colour dialog per use";
                // Starts from the full snapshot and replaces the row's entries. For
                // cqMessagesButton that is one new sheet, and the other fourteen must equal their
                // old ones.
                auto expected = before;
                for (auto it = c.repainted.cbegin(); it != c.repainted.cend(); ++it)
                    expected[it.key()] = it.value();
                EXPECT_EQ(preview_sheets(d), expected);
            },
            false);
        // cancelled settings dialog: the colours in force stay, the previews show them again
        EXPECT_EQ(preview_sheets(d), before);
        // A second visit, because opening the dialog could still bring back a pending colour that
        // the cancelled visit left behind.
        d.run([&] { EXPECT_EQ(preview_sheets(d), before); }, false);
    }
}

// Three visits to one dialog, and their order matters: a cancelled pick, an OK without a pick,
// then an OK with two picks. Configuration and signal log carry over from visit to visit.
TEST(AppearanceEditors, CancelForgetsAPickedColourAndOkCommitsAndAlwaysSignals)
{
    SettingsDialog d;
    write_usable_station(d);
    d.start();
    QList<QColor> customs;
    QPointer<QColorDialog> dialog;
    // With auto this is a copy, so a later change in the configuration cannot alter both sides of
    // the comparisons.
    auto const before = d.config->color_CQ();
    d.run(
        [&] {
            d.guard.answerWith(pick(QColor{"#123123"}, &customs, &dialog));
            d.w<QPushButton>("cqMessagesButton")->click();
            EXPECT_EQ(d.w<QLabel>("cqMessagesLabel")->styleSheet(), sheet("#123123", "#000000"));
        },
        false);
    EXPECT_EQ(d.config->color_CQ(), before);
    EXPECT_FALSE(d.log->entries.contains("colors_changed()"));
    // the next opening shows the colour in force, and an OK without a pick keeps it
    d.run([&] {
        EXPECT_EQ(d.w<QLabel>("cqMessagesLabel")->styleSheet(), sheet("#66ff66", "#000000"));
        // The visits in this file that end with OK add an entry here and the cancelled ones do
        // not. Keep that pattern in new tests; in an empty combo box the first item added becomes
        // the current one.
        d.w<QComboBox>("sound_input_combo_box")->addItem("test input");
    });
    EXPECT_EQ(d.config->color_CQ(), before);
    EXPECT_EQ(d.log->entries.count("colors_changed()"), 1) << "OK signals even without a change";
    d.run([&] {
        d.guard.answerWith(pick(QColor{"#123123"}, &customs, &dialog));
        d.w<QPushButton>("cqMessagesButton")->click();
        d.guard.answerWith(pick(QColor{"#0a0b0c"}, &customs, &dialog));
        d.w<QPushButton>("pillGroupFgButton")->click();
        d.w<QComboBox>("sound_input_combo_box")->addItem("test input");
    });
    EXPECT_EQ(d.config->color_CQ(), QColor{"#123123"});
    EXPECT_EQ(d.config->color_pill_group_fg(), QColor{"#0a0b0c"});
    // The log is never cleared, so the count is a running total: one from the previous OK and one
    // from this OK, although two colours changed.
    EXPECT_EQ(d.log->entries.count("colors_changed()"), 2);
}

TEST(AppearanceEditors, FontButtonsNameThePendingFont)
{
    SettingsDialog d;
    QFont pixel_font{QFontDatabase::systemFont(QFontDatabase::FixedFont)};
    // A font sized in pixels reports a pointSize() of -1, which is the number the button text is
    // expected to show.
    pixel_font.setPixelSize(15);
    {
        // The inner block destroys the QSettings object, and so gets the font into the file,
        // before start().
        QSettings settings{d.dirs.ini_path(), QSettings::IniFormat};
        settings.setValue("Configuration/tableFont", pixel_font.toString());
    }
    write_usable_station(d);
    d.start();
    auto *table_button = d.w<QPushButton>("tableFontButton");
    EXPECT_EQ(table_button->text(), QString{"Font (%1 -1)"}.arg(pixel_font.family())) << "a pixel-sized font";

    QFont chosen{QFontDatabase::systemFont(QFontDatabase::GeneralFont)};
    chosen.setPointSize(17);
    QString title;
    bool non_native = false;
    auto choose = [&](bool accept) {
        // accept is copied because it is a parameter of the outer lambda, gone by the time the
        // dialog opens. The rest are locals of the test and can be held by reference.
        return [&, accept](QWidget *w) {
            auto *fonts = qobject_cast<QFontDialog *>(w);
            ASSERT_NE(fonts, nullptr);
            title = fonts->windowTitle();
            // Qt's own dialog is needed here: a native one would offer no Qt OK button to click.
            non_native = fonts->testOption(QFontDialog::DontUseNativeDialog);
            if (!accept) {
                fonts->reject();
                return;
            }
            fonts->setCurrentFont(chosen);
            qvtest::clickButton(w, "OK");
        };
    };
    d.run(
        [&] {
            d.guard.answerWith(choose(false));
            table_button->click();
            EXPECT_EQ(title, "Font Chooser");
            EXPECT_TRUE(non_native);
            EXPECT_EQ(table_button->text(), QString{"Font (%1 -1)"}.arg(pixel_font.family())) << "cancelled";

            d.guard.answerWith(choose(true));
            QTest::mouseClick(d.w<QPushButton>("rxFontButton"), Qt::LeftButton);
            EXPECT_EQ(d.w<QPushButton>("rxFontButton")->text(), QString{"Font (%1 17)"}.arg(chosen.family()));
            d.guard.answerWith(choose(true));
            d.w<QPushButton>("font_push_button")->click();
            EXPECT_EQ(d.w<QPushButton>("font_push_button")->text(),
                      QString{"Application Font (%1 17)"}.arg(chosen.family()));
        },
        false);
    // cancelled: the buttons name the fonts in force again
    EXPECT_EQ(d.w<QPushButton>("rxFontButton")->text(),
              QString{"Font (%1 %2)"}.arg(d.config->rx_text_font().family()).arg(d.config->rx_text_font().pointSize()));
    // The log entries carry the font family as an argument, so the search looks for a part of the
    // joined text instead of a whole entry.
    EXPECT_FALSE(d.log->entries.join(" ").contains("font_changed"));
    d.run([&] {
        d.guard.answerWith(choose(true));
        d.w<QPushButton>("composeFontButton")->click();
        d.w<QComboBox>("sound_input_combo_box")->addItem("test input");
    });
    EXPECT_EQ(d.config->compose_text_font().pointSize(), 17);
    EXPECT_TRUE(d.log->entries.contains(QString{"compose_text_font_changed(%1)"}.arg(chosen.family())));
    // The received-text font was picked in the cancelled visit. Its signal missing after this OK
    // shows that the old pick did not come back.
    EXPECT_FALSE(d.log->entries.join(" ").contains("rx_text_font_changed"));
}

TEST(AppearanceEditors, TheStyleSheetAppliesAtOnceAndIsNotStored)
{
    // The style sheet belongs to the whole process, so it is saved here and put back at the end
    // for the tests that run afterwards.
    auto const previous = qApp->styleSheet();
    SettingsDialog d;
    write_usable_station(d);
    d.start();
    auto const path = d.dirs.root() + "/night.qss";
    QByteArray const style{"QLabel#composeLabel { border: 2px solid #123456; }\n"};
    {
        QFile file{path};
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(style);
    }
    // A marker that is never dereferenced. As it is not null, the later check for nullptr can pass
    // only if the chooser did open and its parent was read.
    QWidget *parent = reinterpret_cast<QWidget *>(1);
    d.run([&] {
        d.guard.answerWith([&](QWidget *w) {
            parent = w->parentWidget();
            qvtest::choose_file(path)(w);
        });
        d.w<QPushButton>("style_push_button")->click();
        // Checked while the settings dialog is still open, so the sheet is in force before OK is
        // pressed.
        EXPECT_EQ(qApp->styleSheet(), QString::fromLatin1(style));
        EXPECT_EQ(d.w<QPushButton>("style_push_button")->text(), "Application Stylesheet (night.qss)");
        EXPECT_EQ(d.guard.last().title, "Open Stylesheet");
        d.w<QComboBox>("sound_input_combo_box")->addItem("test input");
    });
    EXPECT_EQ(parent, nullptr) << "the chooser has no parent";
    // These digits come from the border colour in the style text, so they would turn up if the
    // sheet's content had been written to the ini file.
    EXPECT_FALSE(d.dirs.read_ini().contains("123456")) << "not a setting";
    d.run([] {}, false);
    EXPECT_EQ(qApp->styleSheet(), QString::fromLatin1(style)) << "cancelling does not undo it";
    qApp->setStyleSheet(previous);
}

} // namespace
