#include "NetworkMessage.h"

#include <QDebug>
#include <QIODevice>

#include <stdexcept>

namespace NetworkMessage {
int stream_version(quint32 schema)
{
    switch (schema) {
    case 0:
    case 1:
        return QDataStream::Qt_5_0;
    case 2:
        return QDataStream::Qt_5_2;
    case 3:
        return QDataStream::Qt_5_4;
    default:
        throw std::runtime_error{"Unrecognized message schema"};
    }
}

QByteArray wire_text(QString const &text)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.isNull())
        return QByteArray{""}; // empty, not null
    return bytes;
}

QByteArray read_text(QDataStream &in)
{
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || count == 0xFFFFFFFFu)
        return {};
    QIODevice *device = in.device();
    qint64 const left = device ? device->bytesAvailable() : 0;
    if (static_cast<qint64>(count) > left) {
        in.setStatus(QDataStream::ReadCorruptData);
        return {};
    }
    QByteArray bytes(static_cast<qsizetype>(count), Qt::Uninitialized);
    if (count > 0 && in.readRawData(bytes.data(), static_cast<int>(count)) != static_cast<int>(count)) {
        in.setStatus(QDataStream::ReadPastEnd);
        return {};
    }
    if (count == 0)
        return QByteArray{""}; // empty, not null
    return bytes;
}

Builder::Builder(QByteArray *bytes, Type type, QString const &id, quint32 schema)
    : QDataStream{bytes, QIODevice::WriteOnly}
{
    common_initialization(type, id, schema);
}

Builder::Builder(QIODevice *device, Type type, QString const &id, quint32 schema) : QDataStream{device}
{
    common_initialization(type, id, schema);
}

void Builder::common_initialization(Type type, QString const &id, quint32 schema)
{
    setVersion(stream_version(schema)); // throws before anything is written
    *this << magic << schema << static_cast<quint32>(type) << wire_text(id);
}

class Reader::impl
{
public:
    void read_header(Reader &in)
    {
        quint32 m = 0;
        in >> m;
        if (m != magic)
            throw std::runtime_error{"Invalid message format"};
        in >> schema_;
        in.setVersion(stream_version(schema_)); // throws above 3
        quint32 t = 0;
        in >> t;
        id_ = read_text(in);
        if (t > Reserved16) {
            qDebug() << "Unrecognized message type:" << t << "from id:" << id_;
            type_ = Unknown;
        } else {
            type_ = t;
        }
    }

    quint32 schema_ = 0;
    quint32 type_ = Unknown;
    QByteArray id_;
};

Reader::Reader(QByteArray const &bytes) : QDataStream{bytes} { m_->read_header(*this); }

Reader::Reader(QIODevice *device) : QDataStream{device} { m_->read_header(*this); }

Reader::~Reader() = default;

quint32 Reader::schema() const { return m_->schema_; }

Type Reader::type() const { return static_cast<Type>(m_->type_); }

QString Reader::id() const { return QString::fromUtf8(m_->id_); }
} // namespace NetworkMessage
