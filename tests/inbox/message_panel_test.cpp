// The message panel on real inbox files built through Inbox in a temporary folder: titles and
// listed kinds, the cells, read marking, deleting, Reply, sorting by header clicks, how the
// unsortable sections are drawn, and a locked inbox (the sqlite3 program holding an exclusive
// lock) that leaves rows and flags as they were with a warning.
#include "DateItem.h"
#include "SemiSortableHeader.h"
#include "artifacts.h"
#include "modal_helper.h"
#include "panel_fixture.h"

#include <QAction>
#include <QImage>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace qvtest;

namespace {

// Each test calls makePanel() first, which fills the inbox file, opens the panel on it and sets
// the members that the helpers need. The helpers then act through mouse clicks and the Delete
// action and address messages by id, because row numbers change with sorting and deleting. Results
// are checked in the table, in the file and in the count of countsUpdated signals.
class PanelTest : public StoreTest
{
protected:
    // The expected cell texts are written for one locale, so it is fixed before a panel is built.
    // The default locale belongs to the whole process, which is why TearDown() sets it back to the
    // system's.
    void SetUp() override
    {
        StoreTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    void makePanel(QList<PanelMessage> const &messages = standardMessages())
    {
        ids = storeMessages(path, messages);
        panel = std::make_unique<MessagePanel>(path);
        panel->resize(900, 600);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        table = panelTable(panel.get());
        ASSERT_NE(table, nullptr);
        // The spy is attached last, so signals sent while the panel is built and shown are not
        // counted; a test starts from 0.
        counts = std::make_unique<QSignalSpy>(panel.get(), &MessagePanel::countsUpdated);
    }

    // Looks up the row at the time of the click, since the same id can be on another row after a
    // sort or a deletion. visualItemRect() is in viewport coordinates, so the click goes to the
    // viewport and not to the table. Control as modifier adds the row to the selection.
    void clickRowOf(int id, Qt::KeyboardModifiers mods = {})
    {
        int const row = rowOfId(table, id);
        ASSERT_GE(row, 0) << "no row for id " << id;
        QRect const r = table->visualItemRect(table->item(row, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, mods, r.center());
    }

    // Clicks the middle of the section, away from the edges, where a press would start resizing
    // the column.
    void clickHeader(int section)
    {
        QHeaderView *h = table->horizontalHeader();
        QPoint const at(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    }

    // Lists the cells from top to bottom as shown; with column 1, the ids, this gives the current
    // sort order.
    QStringList columnTexts(int column) const
    {
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r)
            out << cell(table, r, column);
        return out;
    }

    // The table's "Delete" action, bound to the Delete key while the table has focus.
    void pressDelete()
    {
        QAction *del = nullptr;
        for (QAction *a : table->actions())
            if (a->text() == QLatin1String("Delete"))
                del = a;
        ASSERT_NE(del, nullptr);
        EXPECT_EQ(del->shortcut(), QKeySequence(QKeySequence::Delete));
        EXPECT_EQ(del->shortcutContext(), Qt::WidgetWithChildrenShortcut);
        EXPECT_EQ(table->contextMenuPolicy(), Qt::ActionsContextMenu);
        // trigger() runs the action without a key press, so it does not depend on focus. The key
        // and its context are therefore checked as values above.
        del->trigger();
    }

    // Sorted by number, so that tests can ask which messages are listed without depending on the
    // order of the rows.
    QList<int> shownIds() const
    {
        QList<int> out;
        for (int r = 0; r < table->rowCount(); ++r)
            out << table->item(r, 1)->text().toInt();
        std::sort(out.begin(), out.end());
        return out;
    }

    QList<int> ids;
    std::unique_ptr<MessagePanel> panel;
    // Belongs to the panel and is valid only as long as the panel lives.
    QTableWidget *table = nullptr;
    // Declared after panel, so it is destroyed before the object it watches.
    std::unique_ptr<QSignalSpy> counts;
};

} // namespace

TEST_F(PanelTest, TitleAndListedKindsFollowTheCallsignPattern)
{
    makePanel();
    // "W%" shows both rules at once: 1 and 5 match by their senders W2XYZ and W4RLY, 3 by its
    // addressee W9HLD. Id 4 is in the file but in none of the lists, not even the one for "%".
    struct Case
    {
        const char *pattern;
        const char *title;
        QList<int> ids;
    };
    // Held messages by addressee, read and unread ones by sender; delivered ones never.
    const Case cases[] = {
        {"%", "Messages: All", {1, 2, 3, 5, 6}}, {"W2XYZ", "Messages: W2XYZ", {1}}, {"W9HLD", "Messages: W9HLD", {3}},
        {"@GROUP", "Messages: @GROUP", {6}},     {"W9OLD", "Messages: W9OLD", {}},  {"W%", "Messages: W%", {1, 3, 5}},
    };
    for (Case const &c : cases) {
        panel->setCall(QString::fromLatin1(c.pattern));
        EXPECT_EQ(panel->windowTitle().toStdString(), c.title) << c.pattern;
        EXPECT_EQ(shownIds(), c.ids) << c.pattern;
    }
}

TEST_F(PanelTest, CellsShowTheStoredMessage)
{
    // The standard messages take ids 1 to 6, so the two appended below become 7 and 8.
    QList<PanelMessage> messages = standardMessages();
    // A damaged or foreign row: no "UTC", no "DIAL", no "TEXT".
    messages.append({"UNREAD", "K1ABC", "N0BAD", "N0BAD", QString(), -1, QString()});
    // Stored here for a station (Store Message..., the local API): never heard, no frequency.
    messages.append({"STORE", "W9LOC", "K1ABC", "K1ABC", "2024-05-01 16:00:00", 0, "STORED HERE"});
    makePanel(messages);

    // The flag and the frequency are UTF-16 because they hold characters outside ASCII: the flag
    // sign and a no-break space. The type and the path are not shown as such; they are kept as
    // user data in the flag and sender cells. For id 5 the sender cell shows "W4RLY via K5ORG",
    // while its path is "K5ORG>W4RLY", the order in which a reply travels.
    struct Case
    {
        int id;
        const char16_t *flag;
        const char *type;
        const char *date;
        const char16_t *frequency;
        const char *from;
        const char *path;
        const char *to;
        const char *text;
    };
    // clang-format off
    const Case cases[] = {
        {1, u"\u2691", "UNREAD", "Wed May 1 10:00:00 2024", u"14.078\u00a0000 MHz", "W2XYZ",           "W2XYZ",       "K1ABC",  "HELLO THERE"},
        {2, u"",       "READ",   "Wed May 1 11:00:00 2024", u"7.078\u00a0000 MHz",  "N3AAA",           "N3AAA",       "K1ABC",  "ALREADY SEEN"},
        {3, u"",       "STORE",  "Wed May 1 12:00:00 2024", u"3.578\u00a0000 MHz",  "K1ABC",           "K1ABC",       "W9HLD",  "HELD FOR W9HLD"},
        {5, u"\u2691", "UNREAD", "Wed May 1 14:00:00 2024", u"10.130\u00a0000 MHz", "W4RLY via K5ORG", "K5ORG>W4RLY", "K1ABC",  "VIA A RELAY"},
        {6, u"",       "STORE",  "Wed May 1 15:00:00 2024", u"14.078\u00a0000 MHz", "N7GRP",           "N7GRP",       "@GROUP", "TO THE GROUP"},
        {7, u"\u2691", "UNREAD", "",                        u"",                    "N0BAD",           "N0BAD",       "K1ABC",  ""},
        {8, u"",       "STORE",  "Wed May 1 16:00:00 2024", u"",                    "K1ABC",           "K1ABC",       "W9LOC",  "STORED HERE"},
    };
    // clang-format on
    ASSERT_EQ(table->rowCount(), 7);
    for (Case const &c : cases) {
        int const row = rowOfId(table, c.id);
        ASSERT_GE(row, 0) << c.id;
        EXPECT_EQ(cell(table, row, 0), QString::fromUtf16(c.flag)) << c.id;
        EXPECT_EQ(table->item(row, 0)->data(Qt::UserRole).toString().toStdString(), c.type) << c.id;
        EXPECT_EQ(cell(table, row, 2).toStdString(), c.date) << c.id;
        EXPECT_EQ(cell(table, row, 3), QString::fromUtf16(c.frequency)) << c.id;
        EXPECT_EQ(cell(table, row, 4).toStdString(), c.from) << c.id;
        EXPECT_EQ(table->item(row, 4)->data(Qt::UserRole).toString().toStdString(), c.path) << c.id;
        EXPECT_EQ(cell(table, row, 5).toStdString(), c.to) << c.id;
        EXPECT_EQ(cell(table, row, 6).toStdString(), c.text) << c.id;
        EXPECT_EQ(table->item(row, 6)->data(Qt::UserRole).toString().toStdString(), c.text) << c.id;
        // An ordinary table item sorts by its shown text, which here begins with the weekday. The
        // date column needs its own item type to sort by time.
        EXPECT_NE(dynamic_cast<DateItem *>(table->item(row, 2)), nullptr) << c.id;
        for (int col = 0; col < 6; ++col)
            EXPECT_EQ(table->item(row, col)->textAlignment(), int(Qt::AlignCenter)) << c.id << " column " << col;
        EXPECT_EQ(table->item(row, 6)->textAlignment(), int(Qt::AlignVCenter | Qt::AlignLeft)) << c.id;
    }
    // The date key: whole seconds since the epoch, the smallest value for a missing time.
    EXPECT_EQ(table->item(rowOfId(table, 1), 2)->data(Qt::UserRole).toLongLong(),
              QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC).toSecsSinceEpoch());
    EXPECT_EQ(table->item(rowOfId(table, 7), 2)->data(Qt::UserRole).toLongLong(), std::numeric_limits<qint64>::min());
    // Newest first on opening; the row without a time is the oldest.
    EXPECT_EQ(columnTexts(1), (QStringList{"8", "6", "5", "3", "2", "1", "7"}));
}

TEST_F(PanelTest, SelectingAnUnreadRowStoresReadOnce)
{
    makePanel();
    // One click has three effects: the text appears, the flag goes and READ is written to the
    // file. A single signal reports the change.
    clickRowOf(1);
    EXPECT_EQ(panelText(panel.get())->toPlainText(), "HELLO THERE");
    EXPECT_EQ(cell(table, rowOfId(table, 1), 0), "");
    EXPECT_EQ(storedType(path, 1), "READ");
    EXPECT_EQ(counts->count(), 1);

    // A held message shows its text and stays as it is; so does a second look at the first.
    QByteArray const before = fileDigest(path);
    clickRowOf(3);
    EXPECT_EQ(panelText(panel.get())->toPlainText(), "HELD FOR W9HLD");
    clickRowOf(1);
    EXPECT_EQ(panelText(panel.get())->toPlainText(), "HELLO THERE");
    EXPECT_EQ(storedType(path, 3), "STORE");
    EXPECT_EQ(storedType(path, 1), "READ");
    // The digest was taken after the first click had written READ. An equal digest now shows that
    // neither the held message nor the second look at a read one changed the file.
    EXPECT_EQ(fileDigest(path), before);
    EXPECT_EQ(counts->count(), 1);
}

TEST_F(PanelTest, TwoSelectedRowsClearTheViewAndMarkNothing)
{
    makePanel();
    // Row 2 is READ already, so showing it writes nothing, and the signal count at the end can be
    // 0.
    clickRowOf(2);
    EXPECT_EQ(panelText(panel.get())->toPlainText(), "ALREADY SEEN");
    // The Control click also makes row 5 the current one. It stays unread all the same, because
    // marking depends on exactly one row being selected.
    clickRowOf(5, Qt::ControlModifier);
    EXPECT_EQ(table->selectionModel()->selectedRows().size(), 2);
    EXPECT_EQ(panelText(panel.get())->toPlainText(), "");
    EXPECT_EQ(cell(table, rowOfId(table, 5), 0), QStringLiteral("\u2691"));
    EXPECT_EQ(storedType(path, 5), "UNREAD");
    EXPECT_EQ(counts->count(), 0);
}

TEST_F(PanelTest, DeleteRemovesTheSelectedRowsBottomUpWithOneSignal)
{
    makePanel();
    QList<int> removedRows;
    QObject::connect(table->model(), &QAbstractItemModel::rowsAboutToBeRemoved,
                     [&](QModelIndex const &, int first, int) { removedRows << first; });
    clickRowOf(1);
    clickRowOf(3, Qt::ControlModifier);
    clickRowOf(5, Qt::ControlModifier);
    // Taken before the deletion, while the rows can still be found. Newest first, the ids stand as
    // 6, 5, 3, 2, 1, so 1, 3 and 5 are on rows 4, 2 and 1 and must go in that order. From the top
    // down, removing row 1 would move id 3 to row 1, and row 2 would then be id 2, which has to
    // stay.
    QList<int> const selectedRows{rowOfId(table, 1), rowOfId(table, 3), rowOfId(table, 5)};
    // The click on the unread message 1 marked it read and sent a signal. Clearing the spy leaves
    // the count to the deletion, which sends one signal for three rows.
    counts->clear();
    pressDelete();
    QList<int> expected = selectedRows;
    std::sort(expected.begin(), expected.end(), std::greater<int>());
    EXPECT_EQ(removedRows, expected);
    EXPECT_EQ(shownIds(), (QList<int>{2, 6}));
    // Id 4 is not listed in the panel, but it is still in the file and must survive the deletion.
    EXPECT_EQ(storedIds(path), "2,4,6");
    EXPECT_EQ(counts->count(), 1);

    // Nothing selected: nothing happens.
    table->clearSelection();
    panel->deleteSelectedMessages();
    EXPECT_EQ(storedIds(path), "2,4,6");
    EXPECT_EQ(counts->count(), 1);
}

TEST_F(PanelTest, ReplyIsAddressedAlongTheStoredPath)
{
    makePanel();
    QSignalSpy replies(panel.get(), &MessagePanel::replyMessage);
    auto *reply = panel->findChild<QPushButton *>(QStringLiteral("replyPushButton"));
    ASSERT_NE(reply, nullptr);

    // No current row: nothing.
    table->setCurrentIndex(QModelIndex());
    reply->click();
    EXPECT_EQ(replies.count(), 0);

    struct Case
    {
        int id;
        const char *reply;
    };
    // The reply starts with the stored path, not with the text in the sender cell: id 5 goes out
    // by way of K5ORG to W4RLY. For the group message 6 the reply is addressed to its sender N7GRP
    // and not to @GROUP.
    const Case cases[] = {{5, "K5ORG>W4RLY MSG [MESSAGE]"}, {1, "W2XYZ MSG [MESSAGE]"}, {6, "N7GRP MSG [MESSAGE]"}};
    for (Case const &c : cases) {
        clickRowOf(c.id);
        replies.clear();
        QTest::mouseClick(reply, Qt::LeftButton);
        ASSERT_EQ(replies.count(), 1) << c.id;
        EXPECT_EQ(replies.first().first().toString().toStdString(), c.reply) << c.id;
    }

    // Enter in the hidden reply box clicks Reply; Shift+Enter goes on to the box.
    auto *box = panel->findChild<QTextEdit *>(QStringLiteral("replytextEdit"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isVisible());
    replies.clear();
    // Row 6, the last one clicked, is still current here. Without a current row Reply sends
    // nothing, and the check for Shift+Enter would pass whatever the keys did.
    QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(replies.count(), 0);
    QTest::keyClick(box, Qt::Key_Enter);
    EXPECT_EQ(replies.count(), 1);
}

TEST_F(PanelTest, HeaderClicksSortAndReloadKeepsTheIndicator)
{
    // Times out of id order, ids past 9 so that text order differs from number order.
    QList<PanelMessage> messages;
    // The position gives the id and the value the hour: id 6 has hour 11 and is the newest, id 2
    // has hour 1. The hours are all different, so no tie can blur the expected order, and the
    // oldest-first list is the exact reverse.
    int const hours[] = {5, 1, 9, 3, 7, 11, 2, 8, 4, 10, 6};
    for (int h : hours)
        messages.append({"READ", "K1ABC", QStringLiteral("W%1AA").arg(h), QStringLiteral("W%1AA").arg(h),
                         QStringLiteral("2024-05-01 %1:00:00").arg(h, 2, 10, QLatin1Char('0')), 7078000, "X"});
    // Id 12 has no time and counts as the oldest: last with the newest first, first with the
    // oldest first.
    messages.append({"READ", "K1ABC", "N0BAD", "N0BAD", QString(), 7078000, "NO TIME"});
    makePanel(messages);
    auto *header = qobject_cast<SemiSortableHeader *>(table->horizontalHeader());
    ASSERT_NE(header, nullptr);

    QStringList const newestFirst{"6", "10", "3", "8", "5", "11", "1", "9", "4", "7", "2", "12"};
    QStringList oldestFirst = newestFirst;
    std::reverse(oldestFirst.begin(), oldestFirst.end());
    // Compared as text, "10", "11" and "12" come before "2".
    QStringList const idText{"1", "10", "11", "12", "2", "3", "4", "5", "6", "7", "8", "9"};

    EXPECT_EQ(columnTexts(1), newestFirst);
    EXPECT_EQ(header->sortIndicatorSection(), 2);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    struct Step
    {
        int click;
        QStringList order;
        int indicator;
        Qt::SortOrder direction;
    };
    // The steps build on each other. The clicks on 0 and 6 have to leave the state untouched, so
    // that the first click on Date meets a descending sort and turns it round. A click on another
    // column, ID, starts ascending.
    Step const steps[] = {
        {0, newestFirst, 2, Qt::DescendingOrder}, // "⚑" does nothing
        {6, newestFirst, 2, Qt::DescendingOrder}, // "Message" does nothing
        {2, oldestFirst, 2, Qt::AscendingOrder},  // Date: oldest first
        {2, newestFirst, 2, Qt::DescendingOrder}, // Date again: newest first
        {1, idText, 1, Qt::AscendingOrder},       // ID: ascending as text
    };
    for (Step const &s : steps) {
        clickHeader(s.click);
        EXPECT_EQ(columnTexts(1), s.order) << "click on " << s.click;
        EXPECT_EQ(header->sortIndicatorSection(), s.indicator) << "click on " << s.click;
        EXPECT_EQ(header->sortIndicatorOrder(), s.direction) << "click on " << s.click;
    }

    // A reload keeps what the header shows.
    panel->refresh();
    EXPECT_EQ(columnTexts(1), idText);
    EXPECT_EQ(header->sortIndicatorSection(), 1);

    // A header showing the flag column falls back to Date, keeping the order.
    {
        // Blocks the signal by which the table would sort at once. The header then merely shows
        // column 0, a state that a user's click cannot produce, and refresh() has to deal with it.
        QSignalBlocker const quiet(header);
        header->setSortIndicator(0, Qt::AscendingOrder);
    }
    panel->refresh();
    EXPECT_EQ(header->sortIndicatorSection(), 2);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(columnTexts(1), oldestFirst);
}

TEST(SemiSortableHeaderTest, SortSectionFollowsTheUnsortableSet)
{
    QTableWidget table(0, 3);
    auto *header = new SemiSortableHeader(Qt::Horizontal, &table);
    // Section 0 is excluded before the header is attached, so attachTo() has to choose 1 as the
    // first sort section. It also puts the header into the table and turns sorting on.
    header->setSectionUnsortable(0);
    header->attachTo(&table);
    EXPECT_EQ(table.horizontalHeader(), header);
    EXPECT_TRUE(table.isSortingEnabled());
    EXPECT_EQ(header->firstSortableSection(), 1);
    EXPECT_EQ(header->sortSection(), 1);
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortOrder(), Qt::DescendingOrder);

    // Marking the sort section unsortable moves the sort to the next sortable one.
    header->setSectionUnsortable(1);
    // The sort was on section 1, which has just been excluded, so it moves on to 2. The indicator
    // has to follow, or the arrow would stand on a column that does not sort.
    EXPECT_EQ(header->sortSection(), 2);
    EXPECT_EQ(header->sortIndicatorSection(), 2);
    // With none left: no section, ascending.
    header->setSectionUnsortable(2);
    EXPECT_EQ(header->firstSortableSection(), -1);
    EXPECT_EQ(header->sortSection(), -1);
    EXPECT_EQ(header->sortOrder(), Qt::AscendingOrder);
    // A click on an unsortable section, or on none, changes nothing.
    header->onSectionClicked(1);
    header->onSectionClicked(-1);
    EXPECT_EQ(header->sortSection(), -1);
}

TEST_F(PanelTest, UnsortableSectionsAreNeverDrawnPressedOrWithAnArrow)
{
    makePanel();
    QHeaderView *header = table->horizontalHeader();
    // A known width of 80 places the centre of section 0 at 40, which the press below uses, and
    // gives both compared sections the same size.
    header->resizeSection(0, 80);
    header->resizeSection(1, 80);
    // Renders just the rectangle of one section, so a change in a neighbouring section cannot
    // affect the comparison.
    auto section = [&](int s) {
        return header->viewport()
            ->grab(QRect(header->sectionViewportPosition(s), 0, header->sectionSize(s), header->height()))
            .toImage();
    };
    // With signals blocked, the rows are not sorted again and nothing moves the indicator back.
    // What changes is the painting, which is what this test compares.
    auto showIndicator = [&](int s) {
        QSignalBlocker const quiet(header);
        header->setSortIndicator(s, Qt::AscendingOrder);
    };

    showIndicator(2);
    // Both reference images are taken with the indicator on section 2, so neither of them contains
    // an arrow.
    QImage const flagPlain = section(0), idPlain = section(1);
    showIndicator(0);
    EXPECT_EQ(section(0), flagPlain) << "an arrow on the unsortable section";
    showIndicator(1);
    EXPECT_NE(section(1), idPlain) << "the style draws no arrow, so this check proves nothing";
    showIndicator(2);

    QPoint const flagCentre(header->sectionViewportPosition(0) + 40, header->height() / 2);
    // The image is taken between press and release, the time in which a header section is normally
    // drawn as pressed. The release then completes a click on section 0, and the indicator must
    // still be on 2.
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, flagCentre);
    EXPECT_EQ(section(0), flagPlain) << "the unsortable section looks pressed";
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, flagCentre);
    EXPECT_EQ(header->sortIndicatorSection(), 2);
    saveScreenshot(header, QStringLiteral("message_panel_header"));
}

TEST_F(PanelTest, LockedInboxLeavesRowsAndFlagsAndWarns)
{
    makePanel();
    QByteArray const before = fileDigest(path);
    // The guard's count runs on through the test: 1 after the failed marking, 2 after the failed
    // deletion, and still 2 at the end, which shows that the unlocked actions raised no warning.
    ModalGuard guard;
    {
        // The lock lasts until the end of this block; the checks on the file itself come after it.
        OutsideLock lock(path);
        ASSERT_TRUE(lock.locked());

        // The text is shown although READ could not be stored. The flag must stay, because it
        // stands for what the file says, and the file still says UNREAD.
        clickRowOf(1);
        ASSERT_TRUE(guard.waitForCount(1));
        EXPECT_EQ(guard.last().text, "The message could not be marked read.");
        EXPECT_TRUE(guard.last().informativeText.contains("locked")) << guard.last().informativeText.toStdString();
        EXPECT_EQ(panelText(panel.get())->toPlainText(), "HELLO THERE");
        EXPECT_EQ(cell(table, rowOfId(table, 1), 0), QStringLiteral("\u2691"));

        clickRowOf(3);
        // Row 3 is held and row 5 joins it as a second selected row, so neither click tries to
        // mark anything. The second warning can therefore come only from the deletion.
        clickRowOf(5, Qt::ControlModifier);
        pressDelete();
        ASSERT_TRUE(guard.waitForCount(2));
        EXPECT_EQ(guard.last().text, "Some messages could not be deleted.");
        EXPECT_TRUE(guard.last().informativeText.contains("locked")) << guard.last().informativeText.toStdString();
        EXPECT_EQ(shownIds(), (QList<int>{1, 2, 3, 5, 6}));
        EXPECT_EQ(cell(table, rowOfId(table, 5), 0), QStringLiteral("\u2691"));
        EXPECT_EQ(counts->count(), 0);
    }
    // The lock is gone: nothing changed in the file.
    EXPECT_EQ(fileDigest(path), before);
    EXPECT_EQ(storedIds(path), "1,2,3,4,5,6");
    EXPECT_EQ(storedType(path, 1), "UNREAD");

    // Unlocked, both work.
    clickRowOf(2);
    clickRowOf(1);
    EXPECT_EQ(cell(table, rowOfId(table, 1), 0), "");
    EXPECT_EQ(storedType(path, 1), "READ");
    EXPECT_EQ(counts->count(), 1);
    clickRowOf(3);
    pressDelete();
    EXPECT_EQ(shownIds(), (QList<int>{1, 2, 5, 6}));
    EXPECT_EQ(storedIds(path), "1,2,4,5,6");
    // One signal for the marking and one for the deletion.
    EXPECT_EQ(counts->count(), 2);
    EXPECT_EQ(guard.count(), 2);
}

// Makes a picture of the panel with a relayed message open and compares it with nothing.
TEST_F(PanelTest, Screenshot)
{
    makePanel();
    clickRowOf(5);
    saveScreenshot(panel.get(), QStringLiteral("message_panel"));
}
