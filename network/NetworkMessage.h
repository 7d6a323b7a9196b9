#pragma once
// KIVORA framing: every message is one QDataStream serialisation that starts with magic, schema,
// type and sender id. The schema selects the stream version of the whole message.
#include "pimpl.h"

#include <QByteArray>
#include <QDataStream>
#include <QString>

class QIODevice;

namespace NetworkMessage {
// Message types on the wire (quint32). Numbers above 16 are read as Unknown.
enum Type : quint32 {
    Heartbeat = 0,
    Status = 1,
    Decode = 2,
    Clear = 3,
    Reply = 4,
    QSOLogged = 5,
    Close = 6,
    Replay = 7,
    HaltTx = 8,
    FreeText = 9,
    Reserved10 = 10,
    Location = 11,
    LoggedADIF = 12,
    Reserved13 = 13,
    Reserved14 = 14,
    Reserved15 = 15,
    Reserved16 = 16,
    Unknown = 17,
};

constexpr quint32 magic = 0xADBCCBDA;
// The highest schema this program writes and reads.
constexpr quint32 maximum_schema = 3;

// The stream version of a schema: 0 and 1 Qt_5_0, 2 Qt_5_2, 3 Qt_5_4; throws
// std::runtime_error("Unrecognized message schema") above 3.
int stream_version(quint32 schema);

// Writes a header; the caller then writes the body with the stream operators and checks status().
class Builder : public QDataStream
{
public:
    // Writes from the start of the array (an empty one in this program). A schema above 3 throws
    // before anything is written.
    Builder(QByteArray *, Type, QString const &id, quint32 schema);
    // The same on an open device.
    Builder(QIODevice *, Type, QString const &id, quint32 schema);

private:
    void common_initialization(Type, QString const &id, quint32 schema);
};

// Reads and vets a header; the stream is then positioned at the body. Bad magic throws
// "Invalid message format", a schema above 3 "Unrecognized message schema". A header cut short
// only shows in status().
class Reader : public QDataStream
{
public:
    explicit Reader(QByteArray const &);
    explicit Reader(QIODevice *);
    ~Reader();

    quint32 schema() const;
    Type type() const;
    QString id() const;

private:
    class impl;
    pimpl<impl> m_;
};

// The bytes of a text field: its UTF-8 form, and for a null text the empty one, so that every
// text goes out as a byte count and bytes (count 0 when empty), never as the null text
// 0xFFFFFFFF that some readers take for a length.
QByteArray wire_text(QString const &);

// Reads one text field (quint32 byte count, then the bytes; 0xFFFFFFFF is a null text). A count
// larger than the bytes left in the stream is refused before anything is allocated: the stream is
// then marked ReadCorruptData and the bytes are left unread. Returns the raw UTF-8 bytes.
QByteArray read_text(QDataStream &);
} // namespace NetworkMessage
