#pragma once
// The record of the local JSON API and the inbox's stored form: a type, a value and named
// parameters, one of which ("_ID") ties a request to its replies. Implicitly shared, copy on write.
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMetaType>
#include <QMutex>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QVariant>

#include <system_error>

// Failures of turning JSON text into a Message; thrown as std::system_error with this category.
class MessageError : public std::error_category
{
public:
    enum Code { JsonParsingError = -1001, JsonNotAnObject = -1002 };

    static const std::error_category &category();

    const char *name() const noexcept override;
    std::string message(int code) const override;
};

class Message
{
public:
    // Milliseconds between the Unix epoch and 2017-07-06 00:00:00 UTC: the origin of generated ids.
    static constexpr qint64 IdEpochMs = 1499299200000LL;

    Message();
    // Always generates a new identifier.
    Message(QString const &type, QString const &value);
    // Keeps a non-zero "_ID" of params, else generates one.
    Message(QString const &type, QString const &value, QMap<QString, QVariant> const &params);

    Message(Message const &) = default;
    Message(Message &&) noexcept = default;
    Message &operator=(Message const &) = default;
    Message &operator=(Message &&) noexcept = default;
    ~Message();

    QString type() const;
    QString value() const;
    QMap<QString, QVariant> params() const;
    void setType(QString const &type);
    void setValue(QString const &value);

    // The identifier as a signed 64-bit number; 0 when absent or not a number.
    qint64 id() const;
    // Guarantees a non-zero identifier and returns it; a non-zero one stays with its variant type.
    qint64 ensureId();

    QJsonObject toJsonObject() const;
    QJsonDocument toJsonDocument() const;
    // Compact UTF-8 JSON, no trailing line break.
    QByteArray toJson() const;
    QVariantMap toVariantMap() const;

    // Throw std::system_error (MessageError::category()) on text that is not JSON or not an object.
    static Message fromJson(QByteArray const &bytes);
    static Message fromJson(QJsonDocument const &doc);
    // Never fails: members of the wrong JSON type are ignored.
    static Message fromJson(QJsonObject const &obj);

    struct Data : QSharedData
    {
        Data() = default;
        // A copy is made to be changed: it starts without the serialized form.
        Data(Data const &other) : QSharedData(other), type(other.type), value(other.value), params(other.params) {}

        QString type;
        QString value;
        QMap<QString, QVariant> params;

        // The compact JSON once made, so that a message sent on several transports (and threads)
        // is serialized once; every change drops it.
        mutable QMutex jsonLock;
        mutable QByteArray json;
        mutable bool jsonMade = false;
        void dropJson();

        qint64 insertId();
        qint64 ensureId();
        qint64 id() const;
    };

private:
    QSharedDataPointer<Data> d;
};

Q_DECLARE_METATYPE(Message)
