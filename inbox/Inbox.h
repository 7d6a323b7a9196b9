#pragma once
// The station's message inbox: one SQLite file holding received and held messages (each the JSON
// of a Message) and the deliveries of held group messages. One connection per object; every call
// runs and finalizes its own statement. Failures are return values and error(), never logs.
#include "Message.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

struct sqlite3;

class Inbox
{
public:
    // The message members a listing or count may filter on; the JSON paths stay code constants.
    enum class Field { To, From, Whole };

    using Entry = QPair<int, Message>;
    using ParamsEntry = QPair<int, QJsonObject>;

    explicit Inbox(QString const &path);
    ~Inbox();
    Inbox(Inbox const &) = delete;
    Inbox &operator=(Inbox const &) = delete;

    // Opens the file when no connection is held, then runs the schema; true when both worked. A
    // failed schema keeps the connection, so a caller may call open() before every use.
    bool open();
    bool isOpen() const;
    void close();
    // SQLite's message for the most recent failure: of the connection while one is held, else of
    // the failed open; empty when nothing failed.
    QString error() const;
    // Whether SQLite finds the file damaged: no database, or its quick integrity check fails. A
    // file that cannot be read for another reason (locked, no permission) is not damaged. why
    // (when given) gets SQLite's words. Opens the connection when none is held, without the schema.
    bool isDamaged(QString *why = nullptr);

    // The type is the storage type ("STORE", "DELIVERED", "UNREAD", "READ"); the pattern is a LIKE
    // pattern ("%" matches every station).
    int count(QString const &type, Field field, QString const &pattern);
    QList<Entry> values(QString const &type, Field field, QString const &pattern, int offset, int limit);
    // The rows of values() with each message's params as parsed, not converted to a Message: for
    // callers that read a few params of many rows. A value's toVariant() is what the Message holds.
    QList<ParamsEntry> paramsOf(QString const &type, Field field, QString const &pattern, int offset, int limit);
    Message value(int id);
    int append(Message const &message);
    bool set(int id, Message const &message);
    bool del(int id);

    QList<Entry> fetchForCall(QString const &call);
    int countUnreadFrom(QString const &call);
    Entry firstUnreadFrom(QString const &call);
    int countUnreadForCallsign(QString const &callsign);
    int getLookaheadMessageIdForCallsign(QString const &callsign, int id);

    QMap<QString, int> getGroupMessageCounts();
    bool markGroupMsgDeliveredForCallsign(int id, QString const &callsign);
    int getNextGroupMessageIdForCallsign(QString const &group, QString const &callsign);
    int getLookaheadGroupMessageIdForCallsign(QString const &group, QString const &callsign, int id);
    int countGroupUnreadForCallsign(QString const &group, QString const &callsign);

    // The text of the schema script, run at every open.
    static const char *const SCHEMA;

private:
    QString path_;
    sqlite3 *db_ = nullptr;
    QString openError_;
};
