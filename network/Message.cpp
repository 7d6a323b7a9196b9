/*
 * Holds a message's type, value and parameters in shared data and converts them to and from JSON.
 * Copies share one Data until a non-const method touches it, which detaches that copy first. The
 * compact JSON is made on the first request and kept in the shared data, so a change made through
 * the setters or the identifier methods must drop it. Parsing runs through three overloads, from
 * bytes to document to object, and the first two throw.
 */
#include "Message.h"

#include "DriftingDateTime.h"

#include <QJsonParseError>

namespace {
const QString kIdKey = QStringLiteral("_ID");
} // namespace

const std::error_category &MessageError::category()
{
    // Error codes compare equal only when their categories are the same object, so there must be
    // just this one instance.
    static const MessageError instance;
    return instance;
}

const char *MessageError::name() const noexcept { return "message"; }

std::string MessageError::message(int code) const
{
    switch (code) {
    case JsonParsingError:
        return "json parsing error";
    case JsonNotAnObject:
        return "json not an object";
    default:
        return "message error";
    }
}

void Message::Data::dropJson()
{
    // The mutex is not recursive: calling this while holding jsonLock would deadlock.
    QMutexLocker const lock(&jsonLock);
    json.clear();
    jsonMade = false;
}

qint64 Message::Data::insertId()
{
    qint64 const id = DriftingDateTime::currentMSecsSinceEpoch() - IdEpochMs;
    // Replaces an identifier already present. The number is stored as text: a clock 1500 ms past
    // IdEpochMs gives "1500", which id() reads back as 1500.
    params.insert(kIdKey, QString::number(id));
    dropJson();
    return this->id();
}

qint64 Message::Data::ensureId()
{
    // A missing, zero or non-numeric identifier reads as 0, so each of these is replaced.
    if (qint64 const existing = id(); existing != 0)
        return existing;
    return insertId();
}

qint64 Message::Data::id() const
{
    auto const it = params.constFind(kIdKey);
    if (it == params.constEnd())
        return 0;
    bool ok = false;
    qint64 const v = it->toLongLong(&ok);
    return ok ? v : 0;
}

Message::Message() : d(new Data) {}

Message::Message(QString const &type, QString const &value) : d(new Data)
{
    d->type = type;
    d->value = value;
    d->insertId();
}

Message::Message(QString const &type, QString const &value, QMap<QString, QVariant> const &params) : d(new Data)
{
    d->type = type;
    d->value = value;
    d->params = params;
    d->ensureId();
}

Message::~Message() = default;

QString Message::type() const { return d->type; }
QString Message::value() const { return d->value; }
QMap<QString, QVariant> Message::params() const { return d->params; }
void Message::setType(QString const &type)
{
    // Detaching starts a copy without JSON, but an unshared message keeps its own, hence the drop
    // below.
    d->type = type;
    d->dropJson();
}
void Message::setValue(QString const &value)
{
    d->value = value;
    d->dropJson();
}
qint64 Message::id() const { return d->id(); }
qint64 Message::ensureId() { return d->ensureId(); }

QJsonObject Message::toJsonObject() const
{
    // Writes all three members even when empty: a default message becomes
    // {"params":{},"type":"","value":""}.
    QJsonObject o;
    o.insert(QStringLiteral("type"), d->type);
    o.insert(QStringLiteral("value"), d->value);
    o.insert(QStringLiteral("params"), QJsonObject::fromVariantMap(d->params));
    return o;
}

QJsonDocument Message::toJsonDocument() const { return QJsonDocument(toJsonObject()); }

QByteArray Message::toJson() const
{
    // Held while the JSON is made, so a second thread sharing this data waits and then takes the
    // finished bytes.
    QMutexLocker const lock(&d->jsonLock);
    if (!d->jsonMade) {
        d->json = toJsonDocument().toJson(QJsonDocument::Compact);
        d->jsonMade = true;
    }
    return d->json;
}

QVariantMap Message::toVariantMap() const
{
    QVariantMap m;
    m.insert(QStringLiteral("type"), d->type);
    m.insert(QStringLiteral("value"), d->value);
    m.insert(QStringLiteral("params"), QVariant(d->params));
    return m;
}

Message Message::fromJson(QByteArray const &bytes)
{
    QJsonParseError err{};
    QJsonDocument const doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError)
        throw std::system_error(std::error_code(MessageError::JsonParsingError, MessageError::category()),
                                err.errorString().toStdString());
    return fromJson(doc);
}

Message Message::fromJson(QJsonDocument const &doc)
{
    if (!doc.isObject())
        throw std::system_error(std::error_code(MessageError::JsonNotAnObject, MessageError::category()));
    return fromJson(doc.object());
}

Message Message::fromJson(QJsonObject const &obj)
{
    // Starts without an identifier, so id() stays 0 unless the parameters bring one. Writing the
    // fields directly is fine here because no JSON has been made yet.
    Message m;
    if (auto const t = obj.value(QStringLiteral("type")); t.isString())
        m.d->type = t.toString();
    if (auto const v = obj.value(QStringLiteral("value")); v.isString())
        m.d->value = v.toString();
    if (auto const p = obj.value(QStringLiteral("params")); p.isObject())
        m.d->params = p.toObject().toVariantMap();
    return m;
}
