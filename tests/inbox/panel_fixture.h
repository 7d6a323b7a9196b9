// Shared pieces of the message panel tests: an inbox file built through Inbox in a temporary
// folder with the panel's kinds of messages, and look-ups of the panel's form widgets.
#pragma once

#include "Inbox.h"
#include "MessagePanel.h"
#include "store_fixture.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QTextEdit>

#include <memory>

namespace qvtest {

struct PanelMessage
{
    QString type;
    QString to;
    QString from;
    QString path;
    QString utc; // null: no "UTC" parameter
    qint64 dial;
    QString text;
};

inline Message panelMessage(PanelMessage const &m)
{
    QVariantMap params{{"TO", m.to},     {"FROM", m.from}, {"PATH", m.path}, {"TDRIFT", 0.25f},
                       {"OFFSET", 1500}, {"CMD", " MSG"},  {"SNR", -7},      {"SUBMODE", 0}};
    if (!m.utc.isNull())
        params.insert("UTC", m.utc);
    if (m.dial >= 0) {
        params.insert("DIAL", m.dial);
        params.insert("FREQ", m.dial + 1500);
    }
    if (!m.text.isEmpty())
        params.insert("TEXT", m.text);
    return Message(m.type, QString(), params);
}

// Appends the messages in order; ids start at 1 in a new file.
inline QList<int> storeMessages(QString const &path, QList<PanelMessage> const &messages)
{
    Inbox inbox(path);
    EXPECT_TRUE(inbox.open()) << inbox.error().toStdString();
    QList<int> ids;
    for (auto const &m : messages) {
        int const id = inbox.append(panelMessage(m));
        EXPECT_GT(id, 0) << inbox.error().toStdString();
        ids << id;
    }
    return ids;
}

// The station of the tests is K1ABC; every kind of message the panel lists or leaves out.
inline QList<PanelMessage> standardMessages()
{
    return {
        {"UNREAD", "K1ABC", "W2XYZ", "W2XYZ", "2024-05-01 10:00:00", 14078000, "HELLO THERE"},
        {"READ", "K1ABC", "N3AAA", "N3AAA", "2024-05-01 11:00:00", 7078000, "ALREADY SEEN"},
        {"STORE", "W9HLD", "K1ABC", "K1ABC", "2024-05-01 12:00:00", 3578000, "HELD FOR W9HLD"},
        {"DELIVERED", "W9OLD", "K1ABC", "K1ABC", "2024-05-01 13:00:00", 3578000, "SENT ON"},
        {"UNREAD", "K1ABC", "W4RLY", "K5ORG>W4RLY", "2024-05-01 14:00:00", 10130000, "VIA A RELAY"},
        {"STORE", "@GROUP", "N7GRP", "N7GRP", "2024-05-01 15:00:00", 14078000, "TO THE GROUP"},
    };
}

inline QTableWidget *panelTable(MessagePanel *p)
{
    return p->findChild<QTableWidget *>(QStringLiteral("messageTableWidget"));
}
inline QTextEdit *panelText(MessagePanel *p) { return p->findChild<QTextEdit *>(QStringLiteral("messageTextEdit")); }

// The row showing the id, -1 when none does.
inline int rowOfId(QTableWidget *t, int id)
{
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, 1) && t->item(r, 1)->text() == QString::number(id))
            return r;
    return -1;
}

inline QString cell(QTableWidget *t, int row, int column)
{
    QTableWidgetItem const *item = t->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

// The stored type of one id, read by the sqlite3 program.
inline QString storedType(QString const &file, int id)
{
    return sqlite3Query(
        file, QStringLiteral("SELECT json_extract(blob, '$.type') FROM inbox_v1 WHERE id = %1;").arg(id).toUtf8());
}

inline QString storedIds(QString const &file)
{
    return sqlite3Query(file, "SELECT group_concat(id, ',') FROM (SELECT id FROM inbox_v1 ORDER BY id);");
}

} // namespace qvtest
