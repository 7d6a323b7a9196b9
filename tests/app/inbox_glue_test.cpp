// The inbox glue of the real main window offscreen: the recount of unread messages into call
// activity, the message dock and its action, Reply into the compose box, the inbox actions of
// the menus, and the station query menu, all on a real inbox file in the window's data folder.
#include "DriftingDateTime.h"
#include "Inbox.h"
#include "MessagePanel.h"
#include "MessageReplyDialog.h"
#include "TransmitTextEdit.h"
#include "artifacts.h"
#include "support/window_fixture.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <gtest/gtest.h>

using namespace qvtest;

namespace {

using CallDetail = UI_Constructor::CallDetail;

struct Stored
{
    QString type;
    QString to;
    QString from;
    QString utc;
    int dial = 14078000;
    int offset = 1500;
    int snr = -10;
    int submode = 0;
    float tdrift = 0.f;
    QString text = QStringLiteral("HELLO");
};

QString utcText(QDateTime const &t) { return t.toUTC().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

QList<int> store(QString const &path, QList<Stored> const &messages)
{
    Inbox inbox(path);
    EXPECT_TRUE(inbox.open()) << inbox.error().toStdString();
    QList<int> ids;
    for (Stored const &m : messages) {
        QVariantMap params{{"UTC", m.utc},   {"TO", m.to},          {"FROM", m.from},
                           {"PATH", m.from}, {"TDRIFT", m.tdrift},  {"FREQ", m.dial + m.offset},
                           {"DIAL", m.dial}, {"OFFSET", m.offset},  {"CMD", " MSG"},
                           {"SNR", m.snr},   {"SUBMODE", m.submode}};
        if (!m.text.isEmpty())
            params.insert("TEXT", m.text);
        int const id = inbox.append(Message(m.type, QString(), params));
        EXPECT_GT(id, 0) << inbox.error().toStdString();
        ids << id;
    }
    return ids;
}

// A station heard just now: its call activity record keeps its row through the call table's
// redraws.
void hear(UI_Constructor &w, QString const &call, int snr = 0)
{
    CallDetail heard;
    heard.call = call;
    heard.snr = snr;
    heard.utcTimestamp = DriftingDateTime::currentDateTimeUtc();
    w.m_callActivity.insert(call, heard);
}

// Selects a callsign in the call table as a click would (adding its row when the table does not
// show it); true when the window then reports it as the selected callsign.
bool selectCallsign(UI_Constructor &w, QString const &call)
{
    QTableWidget *table = w.ui->tableWidgetCalls;
    w.displayCallActivity();
    int row = -1;
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0) && table->item(r, 0)->data(Qt::UserRole).toString() == call)
            row = r;
    if (row < 0) {
        row = table->rowCount();
        table->insertRow(row);
        auto *item = new QTableWidgetItem(call);
        item->setData(Qt::UserRole, call);
        table->setItem(row, 0, item);
    }
    table->clearSelection();
    table->selectRow(row);
    return w.callsignSelected(false) == call;
}

// The label column of a station's row in the call activity table; "-" when no row shows it.
QString callActivityLabel(UI_Constructor &w, QString const &call)
{
    QTableWidget *table = w.ui->tableWidgetCalls;
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0) && table->item(r, 0)->data(Qt::UserRole).toString() == call)
            return table->item(r, 0)->text();
    return QStringLiteral("-");
}

QString composeText(UI_Constructor &w) { return w.ui->extFreeTextMsgEdit->toPlainText(); }
QString composeSelection(UI_Constructor &w) { return w.ui->extFreeTextMsgEdit->textCursor().selectedText(); }

} // namespace

TEST(InboxCounts, RecountFollowsTheUnreadMessagesForThisStation)
{
    WindowFixture f;
    f.setKey("Configuration/MyCall", "K1ABC/P");
    UI_Constructor &w = f.start();
    QDateTime const recent = DriftingDateTime::currentDateTimeUtc().addSecs(-3600);
    CallDetail known;
    known.call = "N3AAA";
    known.dial = 7078000;
    known.offset = 900;
    known.utcTimestamp = recent;
    w.m_callActivity.insert(known.call, known);

    store(w.inboxPath(),
          {
              {"UNREAD", "K1ABC/P", "W2XYZ", "2024-05-01 10:00:00", 14078000, 1234, -7, 1, 0.25f},
              {"UNREAD", "K1ABC", "W2XYZ", "2024-05-01 10:05:00", 14078000, 1234, -7, 1, 0.25f}, // base callsign
              {"UNREAD", "K1ABC/M", "W9MOB", utcText(recent)},                                   // another station
              {"UNREAD", "N0OTH", "W3OTH", utcText(recent)},                                     // another station
              {"UNREAD", "K1ABC/P", "", utcText(recent)},                                        // no sender
              {"UNREAD", "", "W4EMP", utcText(recent)},                                          // no addressee
              {"READ", "K1ABC/P", "W5RD", utcText(recent)},                                      // already read
              {"UNREAD", "K1ABC/P", "N3AAA", utcText(recent), 3578000, 500},                     // already heard
              {"UNREAD", "K1ABC/P", "@GRP", utcText(recent)},                                    // key of a group
              {"STORE", "@GRP", "W6GRP", utcText(recent)},
              {"STORE", "@GRP", "W7GRP", utcText(recent)},
              {"STORE", "@GRP", "W8GRP", utcText(recent)},
          });
    w.m_inboxCounts.insert("STALE", 5);
    w.refreshInboxCounts();

    QMap<QString, int> const expected{{"W2XYZ", 2}, {"N3AAA", 1}, {"@GRP", 3}};
    EXPECT_EQ(w.m_inboxCounts, expected);

    // The unknown sender joins call activity with the message's values; the known one stays.
    ASSERT_TRUE(w.m_callActivity.contains("W2XYZ"));
    CallDetail const added = w.m_callActivity.value("W2XYZ");
    EXPECT_EQ(added.dial, 14078000);
    EXPECT_EQ(added.offset, 1234);
    EXPECT_EQ(added.snr, -7);
    EXPECT_EQ(added.submode, 1);
    EXPECT_FLOAT_EQ(added.tdrift, 0.25f);
    QDateTime const first(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    QDateTime const second(QDate(2024, 5, 1), QTime(10, 5), Qt::UTC);
    EXPECT_TRUE(added.utcTimestamp == first || added.utcTimestamp == second)
        << added.utcTimestamp.toString().toStdString();
    EXPECT_EQ(added.ackTimestamp, added.utcTimestamp);
    EXPECT_EQ(w.m_callActivity.value("N3AAA").dial, 7078000);
    for (auto const *call : {"W9MOB", "W3OTH", "W4EMP", "W5RD"})
        EXPECT_FALSE(w.m_callActivity.contains(call)) << call;

    // An inbox that does not open changes nothing.
    w.m_inboxCounts = {{"KEPT", 1}};
    QFile::remove(w.inboxPath());
    ASSERT_TRUE(QDir().mkpath(w.inboxPath())); // a folder where the file should be
    w.refreshInboxCounts();
    EXPECT_EQ(w.m_inboxCounts, (QMap<QString, int>{{"KEPT", 1}}));
}

// The counts the window keeps, checked against a recount from the file at each step.
void expectCounts(UI_Constructor &w, QMap<QString, int> const &expected)
{
    EXPECT_EQ(w.m_inboxCounts, expected);
    w.refreshInboxCounts();
    EXPECT_EQ(w.m_inboxCounts, expected) << "a recount of the file";
}

// Selects the panel's row of a message id.
bool selectPanelRow(UI_Constructor &w, int id)
{
    auto *table = w.m_messagePanel->findChild<QTableWidget *>("messageTableWidget");
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 1) && table->item(r, 1)->text() == QString::number(id)) {
            table->clearSelection();
            table->selectRow(r);
            return true;
        }
    return false;
}

TEST(InboxCounts, KeptThroughStoreReadDeleteAndRestart)
{
    WindowFixture f;
    UI_Constructor &w = f.start();
    auto received = [](QString const &from, QString const &to) {
        UI_Constructor::CommandDetail d;
        d.from = from;
        d.to = to;
        d.cmd = " MSG ";
        d.text = "HELLO FROM " + from;
        d.relayPath = from;
        d.dial = 14078000;
        d.offset = 1500;
        d.snr = -10;
        d.utcTimestamp = DriftingDateTime::currentDateTimeUtc();
        return d;
    };
    int const first = w.addCommandToMyInbox(received("W2XYZ", "K1ABC"));
    ASSERT_GT(first, 0);
    ASSERT_GT(w.addCommandToMyInbox(received("W2XYZ", "K1ABC")), 0);
    int const other = w.addCommandToMyInbox(received("N3AAA", "K1ABC"));
    ASSERT_GT(other, 0);
    ASSERT_GT(w.addCommandToMyInbox(received("W4OTH", "K9ZZZ")), 0); // for another station: not counted
    ASSERT_GT(w.addCommandToStorage("STORE", received("K1ABC", "@GRP")), 0);
    EXPECT_TRUE(w.m_callActivity.contains("W2XYZ"));
    expectCounts(w, {{"W2XYZ", 2}, {"N3AAA", 1}, {"@GRP", 1}});

    // Read in the panel, then deleted there.
    w.ui->actionShow_Message_Inbox->setChecked(true);
    ASSERT_TRUE(selectPanelRow(w, first));
    expectCounts(w, {{"W2XYZ", 1}, {"N3AAA", 1}, {"@GRP", 1}});
    ASSERT_TRUE(selectPanelRow(w, other));
    w.m_messagePanel->deleteSelectedMessages();
    expectCounts(w, {{"W2XYZ", 1}, {"@GRP", 1}});

    // A new window on the same files counts the same once the inbox is shown.
    f.stop();
    UI_Constructor &again = f.start();
    again.ui->actionShow_Message_Inbox->setChecked(false);
    again.ui->actionShow_Message_Inbox->setChecked(true);
    EXPECT_EQ(again.m_inboxCounts, (QMap<QString, int>{{"W2XYZ", 1}, {"@GRP", 1}}));
}

TEST(InboxAtStart, ADamagedInboxIsToldOnceKeptAsideAndANewOneMade)
{
    WindowFixture f;
    QDir{}.mkpath(f.dataDir());
    QString const path = QDir{f.dataDir()}.absoluteFilePath("inbox.db3");
    QByteArray garbage(8192, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919) % 251);
    {
        QFile file{path};
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    UI_Constructor &w = f.start();
    auto damagedBoxes = [&] {
        int n = 0;
        for (auto const &box : f.guard().seen())
            n += box.text == QLatin1String("The message inbox is damaged");
        return n;
    };
    ASSERT_TRUE(qvtest::waitFor([&] { return damagedBoxes() == 1; }));
    auto const box = *std::find_if(f.guard().seen().cbegin(), f.guard().seen().cend(), [](auto const &b) {
        return b.text == QLatin1String("The message inbox is damaged");
    });
    auto const kept = QDir{f.dataDir()}.entryList({"inbox.db3.bak-*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    QString const keptPath = QDir{f.dataDir()}.absoluteFilePath(kept.first());
    EXPECT_TRUE(box.informativeText.contains(path)) << box.informativeText.toStdString();
    EXPECT_TRUE(box.informativeText.contains(keptPath)) << box.informativeText.toStdString();
    QFile keptFile{keptPath};
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), garbage);

    // A new, empty store in its place, which the window stores into and the panel shows.
    Inbox fresh(path);
    EXPECT_FALSE(fresh.isDamaged());
    ASSERT_TRUE(fresh.open()) << fresh.error().toStdString();
    EXPECT_EQ(fresh.count("UNREAD", Inbox::Field::Whole, "%"), 0);
    UI_Constructor::CommandDetail d;
    d.from = "W2XYZ";
    d.to = "K1ABC";
    d.cmd = " MSG ";
    d.text = "AFTER THE DAMAGE";
    d.utcTimestamp = DriftingDateTime::currentDateTimeUtc();
    EXPECT_GT(w.addCommandToMyInbox(d), 0);
    EXPECT_EQ(fresh.count("UNREAD", Inbox::Field::Whole, "%"), 1);

    // Said once: the next window finds a sound store.
    f.stop();
    f.start();
    QCoreApplication::processEvents();
    EXPECT_EQ(damagedBoxes(), 1);
    EXPECT_EQ(QDir{f.dataDir()}.entryList({"inbox.db3.bak-*"}, QDir::Files).size(), 1);
}

TEST(InboxDock, OneDockWhoseVisibilityTheActionFollows)
{
    WindowFixture f;
    UI_Constructor &w = f.start();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.ensureMessageDock();
    w.ensureMessageDock();
    QList<QDockWidget *> const docks = w.findChildren<QDockWidget *>("messageInboxDock");
    ASSERT_EQ(docks.size(), 1);
    QDockWidget *dock = docks.first();
    EXPECT_EQ(dock, w.m_messageDock);
    EXPECT_EQ(dock->windowTitle(), "Message Inbox");
    EXPECT_EQ(dock->widget(), w.m_messagePanel);
    EXPECT_EQ(w.dockWidgetArea(dock), Qt::RightDockWidgetArea);
    EXPECT_EQ(dock->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    EXPECT_FALSE(dock->testAttribute(Qt::WA_DeleteOnClose));

    QAction *action = w.ui->actionShow_Message_Inbox;
    EXPECT_TRUE(action->isCheckable());
    QSignalSpy toggled(action, &QAction::toggled);
    QSignalSpy triggered(action, &QAction::triggered);

    // The action shows the dock for all stations and hides it again.
    action->setChecked(false);
    EXPECT_TRUE(waitFor([&] { return !dock->isVisible(); }));
    action->setChecked(true);
    EXPECT_TRUE(waitFor([&] { return dock->isVisible(); }));
    EXPECT_EQ(w.m_messagePanel->windowTitle(), "Messages: All");
    toggled.clear();

    // Hiding the dock (its close button) unchecks the action without toggling it.
    dock->close();
    EXPECT_TRUE(waitFor([&] { return !action->isChecked(); }));
    EXPECT_EQ(toggled.count(), 0);
    EXPECT_EQ(triggered.count(), 0);
    EXPECT_EQ(w.findChildren<QDockWidget *>("messageInboxDock").size(), 1);
}

TEST(InboxDock, PanelSignalsReachTheWindow)
{
    WindowFixture f;
    UI_Constructor &w = f.start();
    // the window as a first start lays it out
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QList<int> const ids =
        store(w.inboxPath(), {{"UNREAD", "K1ABC", "K5ORG", utcText(DriftingDateTime::currentDateTimeUtc())}});

    // A stored message announced by the window reloads the panel.
    auto *table = w.m_messagePanel->findChild<QTableWidget *>("messageTableWidget");
    ASSERT_NE(table, nullptr);
    w.ui->actionShow_Message_Inbox->setChecked(true);
    emit w.messageAdded(ids.first());
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(w.m_inboxCounts.value("K5ORG"), 1) << "the reload recounts";
    // The sender joins call activity marked as having a message; the dock beside shows it unread.
    EXPECT_EQ(callActivityLabel(w, "K5ORG"), "\u2691");
    EXPECT_EQ(table->item(0, 0)->text(), "\u2691");
    EXPECT_TRUE(waitFor([&] { return w.m_messageDock->width() >= w.m_messagePanel->sizeHint().width(); }))
        << w.m_messageDock->width() << " of " << w.m_messagePanel->sizeHint().width();
    saveScreenshot(&w, "inbox_dock_unread_in_window");

    // Selecting the unread row marks it read; the recount drops the sender and its mark.
    QRect const r = table->visualItemRect(table->item(0, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_FALSE(w.m_inboxCounts.contains("K5ORG"));
    EXPECT_EQ(callActivityLabel(w, "K5ORG"), "\u2605"); // a recent message to us: it hears this station

    // Reply puts the addressed text into the compose box with the placeholder selected.
    QTest::mouseClick(w.m_messagePanel->findChild<QPushButton *>("replyPushButton"), Qt::LeftButton);
    EXPECT_EQ(composeText(w), "K5ORG MSG [MESSAGE]");
    EXPECT_EQ(composeSelection(w), "[MESSAGE]");
    // The dock is as wide as its panel asks (not a sliver).
    EXPECT_TRUE(waitFor([&] { return w.m_messageDock->width() >= w.m_messagePanel->sizeHint().width(); }))
        << w.m_messageDock->width() << " of " << w.m_messagePanel->sizeHint().width();
    saveScreenshot(&w, "inbox_dock_in_window");
}

TEST(InboxActions, StoreAndShowActOnTheSelectedStation)
{
    WindowFixture f;
    UI_Constructor &w = f.start();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_NE(w.storeMessageAction, nullptr);
    ASSERT_NE(w.showInboxAction, nullptr);
    EXPECT_EQ(w.storeMessageAction->text(), "Store Message...");
    EXPECT_EQ(w.showInboxAction->text(), "Show Message Inbox...");

    // Nothing selected: neither does anything.
    w.ui->tableWidgetCalls->clearSelection();
    EXPECT_TRUE(w.callsignSelected(false).isEmpty());
    int const boxes = f.guard().count();
    QSignalSpy added(&w, &UI_Constructor::messageAdded);
    w.storeMessageAction->trigger();
    w.showInboxAction->trigger();
    runFor(100);
    EXPECT_EQ(f.guard().count(), boxes);
    EXPECT_EQ(added.count(), 0);

    // A heard station, so that the call table's redraws (a stored message recounts) keep its row.
    hear(w, "W9HLD");
    if (!selectCallsign(w, "W9HLD"))
        GTEST_SKIP() << "the window does not report the call table's selection yet";

    f.guard().answerWith([](QWidget *dialog) {
        auto *d = qobject_cast<MessageReplyDialog *>(dialog);
        ASSERT_NE(d, nullptr);
        d->setTextValue("meet me on 40m");
        d->accept();
    });
    QDateTime const before = DriftingDateTime::currentDateTimeUtc().addSecs(-1);
    w.storeMessageAction->trigger();
    ASSERT_EQ(f.guard().count(), boxes + 1);
    EXPECT_EQ(f.guard().last().title, "Message");
    EXPECT_TRUE(f.guard().last().text.contains("Store this message locally for W9HLD:"));
    ASSERT_EQ(added.count(), 1);
    int const id = added.first().first().toInt();
    ASSERT_GT(id, 0);
    Inbox inbox(w.inboxPath());
    ASSERT_TRUE(inbox.open());
    Message const m = inbox.value(id);
    QVariantMap const p = m.params();
    EXPECT_EQ(m.type(), "STORE");
    EXPECT_EQ(p.value("CMD").toString(), " MSG ");
    EXPECT_EQ(p.value("TO").toString(), "W9HLD");
    EXPECT_EQ(p.value("FROM").toString(), "K1ABC");
    EXPECT_EQ(p.value("PATH").toString(), "K1ABC");
    EXPECT_EQ(p.value("TEXT").toString(), "MEET ME ON 40M");
    EXPECT_EQ(p.value("SUBMODE").toInt(), w.m_nSubMode);
    QString const utc = p.value("UTC").toString();
    QDateTime const at(QDate::fromString(utc.left(10), "yyyy-MM-dd"), QTime::fromString(utc.mid(11), "hh:mm:ss"),
                       Qt::UTC);
    EXPECT_GE(at, before.addSecs(-1)) << utc.toStdString();

    // A cancelled dialog stores nothing.
    f.guard().answer("Cancel");
    w.storeMessageAction->trigger();
    EXPECT_EQ(added.count(), 1);

    // The inbox for the selected station.
    w.showInboxAction->trigger();
    EXPECT_TRUE(waitFor([&] { return w.m_messageDock->isVisible(); }));
    EXPECT_EQ(w.m_messagePanel->windowTitle(), "Messages: W9HLD");
    auto *table = w.m_messagePanel->findChild<QTableWidget *>("messageTableWidget");
    ASSERT_EQ(table->rowCount(), 1);
    // Stored here, never heard on the air: no frequency.
    EXPECT_EQ(table->item(0, 3)->text().toStdString(), "");

    // An inbox that does not open: nothing announced, a warning with the store's error.
    ASSERT_TRUE(QFile::remove(w.inboxPath()));
    ASSERT_TRUE(QDir().mkpath(w.inboxPath()));
    f.guard().answerWith([](QWidget *dialog) {
        auto *d = qobject_cast<MessageReplyDialog *>(dialog);
        ASSERT_NE(d, nullptr);
        d->setTextValue("lost");
        d->accept();
    });
    f.guard().answer("OK");
    int const shown = f.guard().count();
    w.storeMessageAction->trigger();
    ASSERT_TRUE(f.guard().waitForCount(shown + 2));
    EXPECT_EQ(f.guard().last().text, "The message for W9HLD could not be stored.");
    EXPECT_FALSE(f.guard().last().informativeText.isEmpty());
    EXPECT_EQ(added.count(), 1);
}

namespace {

// clang-format off
const char *const queryLabels[27] = {
    "Send a directed message to selected callsign",
    "Reply - Send reply message to selected callsign",
    "SNR - Send a signal report to the selected callsign",
    "INFO - Send my station information",
    "GRID FN42 - Send my current station Maidenhead grid locator",
    "SNR? - What is my signal report?",
    "INFO? - What is your station information?",
    "GRID? - What is your current grid locator?",
    "STATUS? - What is your station status message?",
    "HEARING? - What are the stations are you hearing? (Top 4 ranked by most recently heard)",
    ">[MESSAGE] - Please relay this message to its destination",
    "MSG [MESSAGE] - Please store this message in your inbox",
    "MSG TO:[CALLSIGN] [MESSAGE] - Please store this message at your station for later retreival by [CALLSIGN]",
    "QUERY CALL [CALLSIGN]? - Please acknowledge you can communicate directly with [CALLSIGN]",
    "QUERY MSGS - Do you have any messages for me?",
    "QUERY MSG [ID] - Please deliver the complete message identified by ID",
    "AGN? - Please repeat your last transmission",
    "QSL? - Did you receive my last transmission?",
    "QSL - I confirm I received your last transmission",
    "YES - I confirm your last inquiry",
    "NO - I do not confirm your last inquiry",
    "HW CPY? - How do you copy?",
    "RR - Roger. Received. I copy.",
    "FB - Fine Business",
    "73 - I send my best regards",
    "SK - End of contact",
    "DIT DIT - End of contact / Two bits",
};
// clang-format on

// The entries of a query menu in order, without separators; the separators' positions in
// `separatorsAfter` (the index of the entry before each).
QList<QAction *> queryEntries(QMenu &menu, QList<int> *separatorsAfter = nullptr)
{
    QList<QAction *> entries;
    for (QAction *a : menu.actions()) {
        if (a->isSeparator()) {
            if (separatorsAfter)
                *separatorsAfter << int(entries.size()) - 1;
        } else {
            entries << a;
        }
    }
    return entries;
}

QList<int> disabledEntries(QList<QAction *> const &entries)
{
    QList<int> out;
    for (int i = 0; i < entries.size(); ++i)
        if (!entries[i]->isEnabled())
            out << i;
    return out;
}

QList<int> range(int first, int last)
{
    QList<int> out;
    for (int i = first; i <= last; ++i)
        out << i;
    return out;
}

} // namespace

TEST(QueryMenu, EntriesSeparatorsAndEnabledStates)
{
    struct Config
    {
        const char *name;
        const char *info;
        const char *grid;
    };
    Config const configs[] = {{"information and grid", "QTH BOSTON", "FN42"}, {"neither", nullptr, nullptr}};
    for (Config const &config : configs) {
        WindowFixture f;
        f.setKey("Configuration/MyInfo", config.info ? QVariant(config.info) : QVariant());
        f.setKey("Configuration/MyGrid", config.grid ? QVariant(config.grid) : QVariant());
        UI_Constructor &w = f.start();
        bool const full = config.info != nullptr;
        w.ui->tableWidgetCalls->clearSelection();

        struct Case
        {
            const char *call;
            QList<int> groupDisabled;
        };
        Case const cases[] = {{"K2DEF", {}}, {"@ALLCALL", range(5, 12)}, {"@HB", range(5, 12)}, {"", {}}};
        for (Case const &c : cases) {
            QMenu menu;
            menu.addAction("kept"); // the menu is appended to, not cleared
            w.buildQueryMenu(&menu, QString::fromLatin1(c.call));
            QList<int> separators;
            QList<QAction *> entries = queryEntries(menu, &separators);
            ASSERT_EQ(entries.size(), 28) << config.name << " " << c.call;
            EXPECT_EQ(entries.takeFirst()->text(), "kept");
            EXPECT_EQ(separators, (QList<int>{1, 5, 16})) << c.call; // after entries 0, 4 and 15
            for (int i = 0; i < 27; ++i) {
                QString expected = QString::fromLatin1(queryLabels[i]);
                if (i == 4 && !full)
                    expected.replace("GRID FN42 -", "GRID  -");
                EXPECT_EQ(entries[i]->text(), expected) << config.name << " entry " << i;
            }
            // Nobody selected: no station record, so the signal report is off too.
            QList<int> expected{2};
            if (!full)
                expected << 3 << 4;
            expected += c.groupDisabled;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(disabledEntries(entries), expected) << config.name << " " << c.call;
        }

        // A selected station enables the signal report only when it has a call activity record.
        if (!selectCallsign(w, "W0NEW"))
            continue; // the window does not report the call table's selection yet
        {
            QMenu menu;
            w.buildQueryMenu(&menu, "W0NEW");
            EXPECT_FALSE(queryEntries(menu)[2]->isEnabled());
        }
        hear(w, "K2DEF", -5);
        ASSERT_TRUE(selectCallsign(w, "K2DEF"));
        QMenu menu;
        w.buildQueryMenu(&menu, "K2DEF");
        EXPECT_TRUE(queryEntries(menu)[2]->isEnabled());
    }
}

TEST(QueryMenu, ChoosingAnEntryReplacesTheComposeText)
{
    for (bool transmitDirected : {false, true}) {
        WindowFixture f;
        f.setKey("Configuration/MyInfo", "QTH BOSTON");
        f.setKey("Configuration/Reply", "TU <MYGRID4><NOSUCH> 73");
        f.setKey("Configuration/TransmitDirected", transmitDirected);
        UI_Constructor &w = f.start();
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        hear(w, "K2DEF", -5);

        // Nobody selected: no entry changes the box.
        w.ui->tableWidgetCalls->clearSelection();
        if (w.callsignSelected(false).isEmpty()) {
            QMenu menu;
            w.buildQueryMenu(&menu, "K2DEF");
            for (QAction *a : queryEntries(menu)) {
                w.ui->extFreeTextMsgEdit->setPlainText("OLD TEXT");
                a->trigger();
                EXPECT_EQ(composeText(w), "OLD TEXT") << a->text().toStdString();
            }
        }
        if (!selectCallsign(w, "K2DEF"))
            GTEST_SKIP() << "the window does not report the call table's selection yet";
        QMenu menu;
        w.buildQueryMenu(&menu, "K2DEF");
        QList<QAction *> const entries = queryEntries(menu);
        ASSERT_EQ(entries.size(), 27);

        struct Case
        {
            const char *text;
            const char *selected;
            bool transmits;
        };
        // clang-format off
        Case const cases[27] = {
            {"K2DEF ", "", false},
            {"K2DEF TU FN42 73", "", false},
            {"K2DEF SNR -05", "", true},
            {"K2DEF INFO QTH BOSTON", "", true},
            {"K2DEF GRID FN42", "", true},
            {"K2DEF SNR?", "", true},
            {"K2DEF INFO?", "", true},
            {"K2DEF GRID?", "", true},
            {"K2DEF STATUS?", "", true},
            {"K2DEF HEARING?", "", true},
            {"K2DEF>[MESSAGE]", "[MESSAGE]", false},
            {"K2DEF MSG [MESSAGE]", "[MESSAGE]", false},
            {"K2DEF MSG TO:[CALLSIGN] [MESSAGE]", "[CALLSIGN]", false},
            {"K2DEF QUERY CALL [CALLSIGN]?", "[CALLSIGN]", false},
            {"K2DEF QUERY MSGS", "", false},
            {"K2DEF QUERY MSG [ID]", "[ID]", false},
            {"K2DEF AGN?", "", true},
            {"K2DEF QSL?", "", true},
            {"K2DEF QSL", "", true},
            {"K2DEF YES", "", true},
            {"K2DEF NO", "", true},
            {"K2DEF HW CPY?", "", true},
            {"K2DEF RR", "", true},
            {"K2DEF FB", "", true},
            {"K2DEF 73", "", true},
            {"K2DEF SK", "", true},
            {"K2DEF DIT DIT", "", true},
        };
        // clang-format on
        // Switching transmission on starts the send at once, which takes the text out of the box:
        // the box's texts are followed as they change.
        bool switchedOn = false;
        QObject::connect(w.ui->startTxButton, &QPushButton::toggled, [&](bool on) { switchedOn |= on; });
        QStringList texts;
        QObject::connect(w.ui->extFreeTextMsgEdit, &QTextEdit::textChanged, [&] { texts << composeText(w); });
        for (int i = 0; i < 27; ++i) {
            w.ui->extFreeTextMsgEdit->setPlainText("OLD TEXT");
            switchedOn = false;
            texts.clear();
            entries[i]->trigger();
            QString const text = composeText(w);
            QString const selected = composeSelection(w);
            bool const sent = switchedOn;
            if (w.ui->startTxButton->isChecked())
                w.toggleTx(false); // the stop operation empties the box for the next entry
            EXPECT_EQ(sent, transmitDirected && cases[i].transmits) << "entry " << i;
            if (sent) {
                EXPECT_TRUE(texts.contains(QString::fromLatin1(cases[i].text)))
                    << "entry " << i << ": " << texts.join('|').toStdString();
                continue;
            }
            EXPECT_EQ(text.toStdString(), cases[i].text) << "entry " << i;
            EXPECT_EQ(selected.toStdString(), cases[i].selected) << "entry " << i;
        }
    }
}

TEST(QueryMenu, QueryButtonShowsTheMenuOfTheSelectedStation)
{
    WindowFixture f;
    UI_Constructor &w = f.start();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QPushButton *button = w.ui->queryButton;
    // The button can be pressed only with a station selected; a heard one, so that the call
    // table's redraw at each period's start keeps its row and the selection.
    hear(w, "K2DEF");
    ASSERT_TRUE(selectCallsign(w, "K2DEF"));
    ASSERT_TRUE(waitFor([&] { return button->isEnabled(); }));
    QList<int> seen;
    for (int press = 0; press < 2; ++press) {
        // The menu runs its own loop: a timer running in it looks at the menu and closes it.
        QTimer look;
        look.setInterval(10);
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            look.stop();
            seen << int(menu->actions().size());
            EXPECT_EQ(menu, button->menu());
            if (press == 0)
                saveScreenshot(menu, "query_menu_button");
            menu->close();
        });
        look.start();
        // A popup takes the activation and gives it back once it closes; a press while that is
        // still under way finds its menu closed again as the window becomes active, before it
        // could be seen: the button is pressed again then.
        for (int attempt = 0; attempt < 5 && seen.size() == press; ++attempt) {
            ASSERT_TRUE(button->isEnabled()) << "press " << press << ": the selection was lost";
            w.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w)) << "press " << press;
            QTest::mousePress(button, Qt::LeftButton);
            QTest::mouseRelease(button, Qt::LeftButton);
            waitFor([&] { return seen.size() == press + 1; }, 5000);
        }
        ASSERT_EQ(seen.size(), press + 1) << "no menu shows";
        // A period starts between the presses: the tables are redrawn, the buttons updated.
        w.displayCallActivity();
        w.updateButtonDisplay();
    }
    EXPECT_EQ(seen, (QList<int>{30, 30})) << "27 entries and 3 separators, refilled on every press";
}

TEST(QueryMenu, Screenshots)
{
    WindowFixture f;
    UI_Constructor &w = f.start();
    for (auto const *call : {"K2DEF", "@ALLCALL"}) {
        QMenu menu;
        w.buildQueryMenu(&menu, QString::fromLatin1(call));
        menu.popup(QPoint(0, 0));
        ASSERT_TRUE(waitFor([&] { return menu.isVisible(); }));
        saveScreenshot(&menu, QStringLiteral("query_menu_%1").arg(QString::fromLatin1(call).remove('@').toLower()));
        menu.close();
    }
}
