#pragma once
// The operator's view of the inbox: a table of the stored messages of one station (or of all),
// the text of the selected one, Reply and Delete. Selecting an unread message marks it read.
// The table only shows what the store accepted: a row is removed, or its flag cleared, after
// the store reports success; otherwise it stays and a warning gives the store's error.
#include "Inbox.h"

#include <QItemSelection>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class MessagePanel;
}

class MessagePanel : public QWidget
{
    Q_OBJECT
public:
    explicit MessagePanel(QString const &inboxPath, QWidget *parent = nullptr);
    ~MessagePanel() override;

    // "%1 MSG %2" with the path and the text.
    Q_INVOKABLE QString prepareReplyMessage(QString const &path, QString const &text) const;

    // The Delete action: the selected rows, bottom up.
    void deleteSelectedMessages();
    // Deletes one message from the store; the table is not touched.
    bool deleteMessage(int id);
    // Stores an unread message as read and clears its row's flag.
    void markMessageRead(int id);

signals:
    void replyMessage(QString const &text);
    // The inbox's read state or content changed, or the table was reloaded.
    void countsUpdated();

public slots:
    // A LIKE pattern of callsigns; "%" shows every station.
    void setCall(QString const &call);
    void refresh();
    void populateMessages(QList<QPair<int, Message>> const &msgs);

protected:
    // A new font (the program's fonts come after the panel was filled) widens the columns again.
    void changeEvent(QEvent *event) override;

private slots:
    void messageTableSelectionChanged(QItemSelection const &selected, QItemSelection const &deselected);
    void on_replyPushButton_clicked();

private:
    int rowOfId(int id) const;
    // Each column but the message as wide as its cells and its header's title.
    void fitColumns();
    void clearReadFlag(int row);
    void warnStoreFailure(QString const &what);

    std::unique_ptr<Ui::MessagePanel> ui_;
    std::unique_ptr<Inbox> inbox_;
    QString call_;
};
