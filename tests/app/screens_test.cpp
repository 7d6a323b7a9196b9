// The real main window on the screens operators have (1920 x 1080 at scale 1 and 2, 1366 x 768
// at scale 1; the test binary runs once per screen): its first start, its layout over restarts,
// and that it and its dialogs fit the screen.
#include "CAboutDlg.h"
#include "CPlotter.h"
#include "DriftingDateTime.h"
#include "FrequencyDialog.h"
#include "IARURegions.h"
#include "LogQSO.h"
#include "MessagePanel.h"
#include "MessageReplyDialog.h"
#include "Modes.h"
#include "NameDialog.h"
#include "NoticeQueue.h"
#include "StationDialog.h"
#include "WFPaletteDesigner.h"
#include "WideGraph.h"
#include "ZELMessageBox.h"
#include "support/window_fixture.h"
#include "ui_mainwindow.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <gtest/gtest.h>

namespace {

using qvtest::WindowFixture;

QString describe(QRect const &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString describe(QList<int> const &sizes)
{
    QStringList parts;
    for (int s : sizes)
        parts << QString::number(s);
    return parts.join(QLatin1Char(' '));
}

// The shown columns of a table whose headers are cut (narrower than their text) or that lie
// beyond the visible width, as "header (width < wanted)".
QStringList cutColumns(QTableView const *table, bool withinView = true)
{
    QStringList cut;
    auto const *header = table->horizontalHeader();
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i))
            continue;
        auto const title = table->model()->headerData(i, Qt::Horizontal).toString();
        if (header->sectionSize(i) < header->sectionSizeHint(i))
            cut << QStringLiteral("%1 (%2 < %3)")
                       .arg(title)
                       .arg(header->sectionSize(i))
                       .arg(header->sectionSizeHint(i));
        else if (withinView && header->sectionViewportPosition(i) + header->sectionSize(i) > table->viewport()->width())
            cut << QStringLiteral("%1 (beyond %2)").arg(title).arg(table->viewport()->width());
    }
    return cut;
}

// The screen's available area in the window's own units.
QRect room(QWidget const *w) { return w->screen()->availableGeometry(); }

// A frame inside the available area, and a least size the area holds.
void expectFits(QWidget const *w, char const *what)
{
    EXPECT_TRUE(room(w).contains(w->frameGeometry()))
        << what << ": frame " << describe(w->frameGeometry()).toStdString() << " on "
        << describe(room(w)).toStdString();
    EXPECT_LE(w->minimumWidth(), room(w).width()) << what;
    EXPECT_LE(w->minimumHeight(), room(w).height()) << what;
}

// Follows what the toolkit tells a window about modal windows that block it (a blocked window
// refuses the operator's input).
struct BlockWatch : QObject
{
    QSet<QObject const *> blocked;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowBlocked)
            blocked.insert(watched);
        else if (event->type() == QEvent::WindowUnblocked)
            blocked.remove(watched);
        return false;
    }
    bool usable(QWidget *w) const
    {
        QCoreApplication::processEvents();
        return w && w->isVisible() && !blocked.contains(w);
    }
};

QList<QMessageBox *> shownBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            boxes << box;
    return boxes;
}

// What the operator left and expects back: where the window is and how big, the inbox dock's
// width and the three splitters.
struct Layout
{
    QRect geometry;
    int dockWidth = 0;
    QList<int> main, text, messages;

    static Layout of(UI_Constructor &w)
    {
        return {w.geometry(), w.m_messageDock->isVisible() ? w.m_messageDock->width() : -1, w.ui->mainSplitter->sizes(),
                w.ui->textHorizontalSplitter->sizes(), w.ui->textVerticalSplitter->sizes()};
    }
    bool operator==(Layout const &) const = default;
    std::string str() const
    {
        return QStringLiteral("window %1, dock %2, main [%3], text [%4], messages [%5]")
            .arg(describe(geometry))
            .arg(dockWidth)
            .arg(describe(main), describe(text), describe(messages))
            .toStdString();
    }
};

// Shown and done with what the window does once it shows (deferred layout work, the dock's own
// adjustments): a check that nothing moves can only miss a fault on a slow machine.
void showSettled(UI_Constructor &w)
{
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    qvtest::runFor(500);
}

// The operator's own layout, left at exit, comes back exactly at each of three restarts: the
// window did not grow, the dock kept its width, the splitters their panes.
TEST(WindowScreens, LayoutComesBackExactlyOverThreeRestarts)
{
    WindowFixture f;
    Layout left;
    {
        auto &w = f.start();
        showSettled(w);
        QRect const room = w.screen()->availableGeometry();
        QSize const frame = w.frameGeometry().size() - w.size();
        QSize const size = QSize{room.width() * 3 / 4, room.height() * 3 / 4}
                               .expandedTo(w.minimumSize())
                               .boundedTo(room.size() - frame);
        // Inside the screen, off its centre.
        QSize const spare = room.size() - frame - size;
        w.setGeometry(QRect{room.topLeft() + QPoint{spare.width() / 3, spare.height() / 3}, size});
        // The inbox where a first start docked it (a screen too small for it beside the central
        // area keeps it in the View menu).
        if (w.m_messageDock->isVisible())
            w.resizeDocks({w.m_messageDock}, {w.m_messagePanel->minimumSizeHint().width() + 57}, Qt::Horizontal);
        auto const main = w.ui->mainSplitter->sizes();
        w.ui->mainSplitter->setSizes({main[0], main[1] - 20, main[2], main[3] + 20});
        auto const across = w.ui->textHorizontalSplitter->sizes();
        w.ui->textHorizontalSplitter->setSizes({across[0] + 30, across[1] - 30, across[2]});
        qvtest::runFor(300);
        left = Layout::of(w);
        f.stop();
    }
    for (int restart = 1; restart <= 3; ++restart) {
        SCOPED_TRACE(restart);
        auto &w = f.start();
        showSettled(w);
        Layout const back = Layout::of(w);
        EXPECT_EQ(back, left) << "left:  " << left.str() << "\nback:  " << back.str();
        f.stop();
    }
}

// The top bar's texts as the window first shows, before the event loop runs its first tick.
struct FirstShowTexts : QObject
{
    QString clock, callsign, mode;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (auto *w = qobject_cast<UI_Constructor *>(watched); w && event->type() == QEvent::Show && clock.isNull()) {
            clock = w->ui->labUTC->text();
            callsign = w->ui->labCallsign->text();
            mode = w->ui->modeButton->text();
        }
        return false;
    }
};

// The texts below `root` that show cut: labels, buttons and group box titles smaller than
// their text needs, a wrapped label lower than its lines, a tab narrower than its title; as
// "class name (size < wanted)".
QStringList cutTexts(QWidget const *root)
{
    QStringList cut;
    auto const note = [&](QWidget const *w, QSize has, QSize wanted) {
        if (has.width() < wanted.width() || has.height() < wanted.height())
            cut << QStringLiteral("%1 %2 (%3x%4 < %5x%6)")
                       .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                       .arg(has.width())
                       .arg(has.height())
                       .arg(wanted.width())
                       .arg(wanted.height());
    };
    for (QWidget const *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root) || w->isWindow())
            continue;
        if (auto const *label = qobject_cast<QLabel const *>(w)) {
            if (label->text().isEmpty() && !label->pixmap(Qt::ReturnByValue).isNull())
                continue;
            if (label->wordWrap())
                note(w, w->size(), {0, label->heightForWidth(w->width())});
            else if (!label->text().isEmpty())
                note(w, w->size(), label->minimumSizeHint());
        } else if (qobject_cast<QAbstractButton const *>(w) || qobject_cast<QGroupBox const *>(w)) {
            if (!qobject_cast<QToolButton const *>(w) || !static_cast<QAbstractButton const *>(w)->text().isEmpty())
                note(w, w->size(), w->minimumSizeHint());
        } else if (auto const *bar = qobject_cast<QTabBar const *>(w)) {
            // The title's width and the style's room beside it (the tab's own hint is not public).
            int const space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
            for (int i = 0; i < bar->count(); ++i) {
                QString const title = QString{bar->tabText(i)}.remove(QLatin1Char('&'));
                note(w, bar->tabRect(i).size(), {bar->fontMetrics().horizontalAdvance(title) + space, 0});
            }
        }
    }
    return cut;
}

// The width a window manager's title bar needs for the window's whole title: the title in bold
// beside the bar's icon and buttons.
int titleBarNeed(QWidget const *window)
{
    QFont bold = window->font();
    bold.setBold(true);
    return QFontMetrics{bold}.horizontalAdvance(window->windowTitle()) + 120;
}

// A first start (no stored layout), shown as the program shows it: the window fits the screen,
// centred. The top bar shows its clock, callsign and mode from the start (the layout is made by
// them), none of its texts cut. Where the screen has the room, the band activity, call activity
// and inbox columns show whole, and so does the waterfall's Control panel; the waterfall shows
// 0 to 3000 Hz.
TEST(WindowScreens, FirstStartFitsCentredWithColumnsAndControlsWhole)
{
    WindowFixture f;
    FirstShowTexts first;
    qApp->installEventFilter(&first);
    auto &w = f.startShown();
    qApp->removeEventFilter(&first);
    showSettled(w);
    EXPECT_TRUE(first.clock.contains(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy MMM dd"))))
        << first.clock.toStdString();
    EXPECT_EQ(first.callsign.toStdString(), "K1ABC");
    EXPECT_EQ(first.mode.toStdString(), w.ui->modeButton->text().toStdString());
    EXPECT_TRUE(cutTexts(w.ui->frame).isEmpty()) << cutTexts(w.ui->frame).join(", ").toStdString();
    f.screenshot(QStringLiteral("first_start_x%1").arg(qEnvironmentVariable("QT_SCALE_FACTOR", "1")));
    expectFits(&w, "main window");
    QPoint const off = w.frameGeometry().center() - room(&w).center();
    EXPECT_LE(std::abs(off.x()), 1) << describe(w.frameGeometry()).toStdString();
    EXPECT_LE(std::abs(off.y()), 1) << describe(w.frameGeometry()).toStdString();
    if (room(&w).width() >= 1300) {
        auto const *inbox = w.m_messagePanel->findChild<QTableView *>();
        ASSERT_NE(inbox, nullptr);
        for (QTableView const *table : {static_cast<QTableView const *>(w.ui->tableWidgetRXAll),
                                        static_cast<QTableView const *>(w.ui->tableWidgetCalls), inbox})
            EXPECT_TRUE(cutColumns(table).isEmpty())
                << table->objectName().toStdString() << ": " << cutColumns(table).join(", ").toStdString();
    }
    // The waterfall panel's page titles (Control, Display, Timing) whole.
    auto const *pages = w.m_wideGraph->findChild<QTabWidget *>("tabWidget")->tabBar();
    EXPECT_TRUE(cutTexts(pages->parentWidget()).isEmpty()) << cutTexts(pages->parentWidget()).join(", ").toStdString();
    if (room(&w).height() >= 1000) {
        auto const *controls = w.m_wideGraph->findChild<QWidget *>("controlTab")->findChild<QScrollArea *>();
        EXPECT_GE(controls->viewport()->height(), controls->widget()->minimumSizeHint().height());
    }
    auto const *plot = w.m_wideGraph->findChild<QWidget *>("widePlot");
    int const bins = w.m_wideGraph->findChild<QSpinBox *>("bppSpinBox")->value();
    EXPECT_EQ(w.m_wideGraph->nStartFreq(), 0);
    EXPECT_GE(plot->width() * bins * CPlotter::kBinWidth, 3000) << plot->width() << " px at " << bins << " bins";
    std::cerr << "PLOT " << plot->width() << " bins " << bins << "\n";
}

// Heard stations widen the call table's columns (the count in the first title, the cells): the
// last column, which takes the width the others leave, keeps its title whole all the same (the
// table scrolls sideways in a pane too narrow for them all), on every screen.
TEST(WindowScreens, CallTableKeepsItsLastTitleWhole)
{
    WindowFixture f;
    auto &w = f.startShown();
    showSettled(w);
    auto *calls = w.ui->tableWidgetCalls;
    for (QString const &call : {QStringLiteral("W1XYZ"), QStringLiteral("KB2DEF/P")}) {
        UI_Constructor::CallDetail d;
        d.call = call;
        d.offset = 1234;
        d.snr = -12;
        d.grid = QStringLiteral("FN42");
        d.utcTimestamp = DriftingDateTime::currentDateTimeUtc();
        w.m_callActivity.insert(d.call, d);
    }
    w.displayCallActivity();
    QCoreApplication::processEvents();
    EXPECT_TRUE(cutColumns(calls, false).isEmpty()) << cutColumns(calls, false).join(", ").toStdString();
    // Given the room again, the last column fills the table's width once more.
    auto const across = w.ui->textHorizontalSplitter->sizes();
    w.ui->textHorizontalSplitter->setSizes({across[0], across[1] - 400, across[2] + 400});
    QCoreApplication::processEvents();
    auto const *header = calls->horizontalHeader();
    int last = header->count() - 1;
    while (last > 0 && header->isSectionHidden(last))
        --last;
    EXPECT_EQ(header->sectionViewportPosition(last) + header->sectionSize(last), calls->viewport()->width());
}

// Reset Frame Sizes brings the waterfall's span back too, from a stored scale.
TEST(WindowScreens, ResetShowsTheWholeSpanAgain)
{
    WindowFixture f;
    f.setKey("WideGraph/StartFreq", 500);
    f.setKey("WideGraph/BinsPerPixel", 2);
    auto &w = f.start();
    showSettled(w);
    auto const *plot = w.m_wideGraph->findChild<QWidget *>("widePlot");
    auto const *bins = w.m_wideGraph->findChild<QSpinBox *>("bppSpinBox");
    EXPECT_EQ(w.m_wideGraph->nStartFreq(), 500); // a stored scale is kept at start
    EXPECT_EQ(bins->value(), 2);
    w.ui->actionReset_Window_Sizes->trigger();
    EXPECT_EQ(w.m_wideGraph->nStartFreq(), 0);
    EXPECT_GE(plot->width() * bins->value() * CPlotter::kBinWidth, 3000);
}

// A first start without a callsign or sound devices: each box shows alone, centred on the window,
// and says what is true; the settings dialog, opened after the callsign box, is usable with the
// others open, and each of them can be closed meanwhile.
TEST(WindowScreens, FirstStartBoxesOneAtATimeWithTheSettingsUsable)
{
    WindowFixture f;
    f.setKey("Configuration/MyCall", QVariant{});
    auto &w = f.start();
    BlockWatch watch;
    w.installEventFilter(&watch);
    QStringList seen;
    bool settingsUsable = false;
    // One box at a time, on the window; the operator closes it.
    auto takeBox = [&] {
        QMessageBox *box = w.m_notices ? w.m_notices->current() : nullptr;
        if (!box || !box->isVisible())
            return false;
        box->installEventFilter(&watch);
        seen << (box->informativeText().isEmpty() ? box->text() : box->text() + ": " + box->informativeText());
        EXPECT_EQ(shownBoxes(), QList<QMessageBox *>{box}) << seen.last().toStdString();
        QPoint const off = box->frameGeometry().center() - w.frameGeometry().center();
        EXPECT_LE(std::abs(off.x()), 1) << seen.last().toStdString();
        EXPECT_LE(std::abs(off.y()), 1) << seen.last().toStdString();
        EXPECT_TRUE(room(&w).contains(box->frameGeometry()));
        EXPECT_TRUE(watch.usable(box)) << seen.last().toStdString();
        box->button(QMessageBox::Ok)->click();
        return true;
    };
    f.guard().answerWith([&](QWidget *settings) {
        settings->installEventFilter(&watch);
        while (qvtest::waitFor([&] { return w.m_notices->current() && w.m_notices->current()->isVisible(); }, 5000))
            takeBox();
        settingsUsable = watch.usable(settings);
        qvtest::ModalGuard::reject(settings);
    });
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    while (qvtest::waitFor([&] { return w.m_notices && w.m_notices->current() && w.m_notices->current()->isVisible(); },
                           5000))
        takeBox();
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"Error in Sound Input: No audio input device configured.",
                                 "Error in Sound Output: No audio output device configured.",
                                 "Please enter your callsign in the settings."}));
    ASSERT_EQ(f.guard().count(), 1);
    EXPECT_EQ(f.guard().last().title, "Settings");
    EXPECT_TRUE(settingsUsable);
}

// The shown widgets inside a scroll area's contents that the contents cut (they end below or
// beside the contents widget), as "class name".
QStringList cutInside(QScrollArea const *area)
{
    QStringList cut;
    QWidget const *contents = area->widget();
    for (QWidget const *child : contents->findChildren<QWidget *>()) {
        if (!child->isVisibleTo(contents) || child->isWindow())
            continue;
        QRect const r{child->mapTo(contents, QPoint{0, 0}), child->size()};
        if (!contents->rect().contains(r))
            cut << QStringLiteral("%1 %2").arg(QString::fromLatin1(child->metaObject()->className()),
                                               child->objectName());
    }
    return cut;
}

// The settings dialog fits the screen on every page, with its OK and Cancel buttons on it, and
// no page cuts what it holds (a page taller than the screen scrolls).
TEST(WindowScreens, SettingsDialogFitsOnEveryPage)
{
    WindowFixture f;
    auto &w = f.start();
    showSettled(w);
    QStringList problems;
    f.guard().answerWith([&](QWidget *dialog) {
        QRect const screen = room(dialog);
        auto *tabs = dialog->findChild<QTabWidget *>("configuration_tabs");
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        if (!screen.contains(dialog->frameGeometry()))
            problems << "dialog " + describe(dialog->frameGeometry()) + " on " + describe(screen);
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            // Nested pages too (the Radio page's CAT Control and Rig Options).
            QList<QTabWidget *> nested = tabs->widget(i)->findChildren<QTabWidget *>();
            if (nested.isEmpty())
                nested << nullptr;
            for (QTabWidget *inner : nested)
                for (int j = 0; j < (inner ? inner->count() : 1); ++j) {
                    if (inner)
                        inner->setCurrentIndex(j);
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                    QCoreApplication::processEvents();
                    QString const page = tabs->tabText(i) + (inner ? " > " + inner->tabText(j) : QString{});
                    for (QAbstractButton *b : buttons->buttons()) {
                        QRect const r{b->mapToGlobal(QPoint{0, 0}), b->size()};
                        if (!b->isVisible() || !screen.contains(r))
                            problems << page + ": button " + b->text() + " at " + describe(r);
                    }
                    for (auto const *area :
                         (inner ? inner->widget(j) : tabs->widget(i))->findChildren<QScrollArea *>()) {
                        if (area->isVisible() && !cutInside(area).isEmpty())
                            problems << page + ": cut " + cutInside(area).join(", ");
                        // Where the screen has the room, the rig options show whole, their last
                        // one not cut by the end of the scroll area.
                        if (area->isVisible() && area->objectName() == "scrollArea_4" && screen.height() >= 1000 &&
                            area->viewport()->height() < area->widget()->minimumSizeHint().height())
                            problems << page + QStringLiteral(": %1 px shown of %2")
                                                   .arg(area->viewport()->height())
                                                   .arg(area->widget()->minimumSizeHint().height());
                    }
                    qvtest::saveScreenshot(dialog,
                                           QStringLiteral("settings_%1_x%2")
                                               .arg(QString{page}.remove('&').replace(" > ", "_").replace(' ', '_'),
                                                    qEnvironmentVariable("QT_SCALE_FACTOR", "1")));
                }
        }
        qvtest::ModalGuard::reject(dialog);
    });
    w.ui->actionSettings->trigger();
    EXPECT_EQ(f.guard().count(), 1);
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
}

// The main window's other dialogs fit the screen too, each with its texts and its title whole:
// the About box, the log dialog, the box a message is stored or answered in, the frequency and
// station editors, the configuration name dialogs, the palette designer and a message box.
TEST(WindowScreens, OtherDialogsFit)
{
    WindowFixture f;
    auto &w = f.start();
    showSettled(w);
    IARURegions regions;
    Modes modes;
    struct Case
    {
        char const *name;
        std::function<QDialog *()> make; // owned by the window
    };
    Case const cases[] = {
        {"about", [&] { return new CAboutDlg{&w}; }},
        {"log", [&]() -> QDialog * { return w.m_logQSO.get(); }},
        {"message",
         [&] {
             auto *d = new MessageReplyDialog{&w};
             d->setWindowTitle(QStringLiteral("Message"));
             d->setLabel(QStringLiteral("Store this message locally for K1ABC/P:"));
             return d;
         }},
        {"frequency",
         [&] {
             return new FrequencyDialog{&regions, &modes, &w};
         }},
        {"station",
         [&] {
             return new StationDialog{w.m_config->bands(), &w};
         }},
        {"name",
         [&] {
             return new NameDialog{QStringLiteral("Default"), {QStringLiteral("Default")}, &w};
         }},
        {"existing_name",
         [&] {
             return new ExistingNameDialog{{QStringLiteral("Default"), QStringLiteral("Portable")}, &w};
         }},
        {"palette",
         [&] {
             return new WF::Designer{{Qt::black, Qt::blue, Qt::yellow, Qt::white}, &w};
         }},
        {"box",
         [&] {
             return new ZELMessageBox{QMessageBox::Warning, QStringLiteral("The inbox could not be opened."),
                                      QMessageBox::Ok, &w};
         }},
    };
    QString const scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1");
    for (auto const &c : cases) {
        SCOPED_TRACE(c.name);
        QDialog *dialog = c.make();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        qvtest::saveScreenshot(dialog, QStringLiteral("%1_x%2").arg(QLatin1String(c.name), scale));
        expectFits(dialog, c.name);
        EXPECT_TRUE(cutTexts(dialog).isEmpty()) << cutTexts(dialog).join(", ").toStdString();
        EXPECT_GE(dialog->frameGeometry().width(), titleBarNeed(dialog))
            << "title cut: " << dialog->windowTitle().toStdString();
        if (auto const *text = dialog->findChild<QLabel *>("labelTxt"); qobject_cast<CAboutDlg *>(dialog))
            EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "the about text is cut";
        dialog->hide();
        if (dialog != w.m_logQSO.get())
            delete dialog;
    }
}

} // namespace
