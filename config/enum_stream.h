#pragma once
// Stream form of the model enumerations: the enumerator's key name as a QDataStream C string
// (32-bit length counting the terminating zero, then the bytes), length 0 for a value without a
// name. Reading matches the key name exactly; no string, an unknown name or damaged bytes give
// the enumeration's first value. The stream's status reports truncated data.
#include <QByteArray>
#include <QDataStream>
#include <QMetaEnum>
#include <QString>

namespace enum_stream {

template <typename E>
QDataStream &write(QDataStream &stream, E value)
{
    // operator<<(char const *) writes length 0 for a null pointer
    return stream << QMetaEnum::fromType<E>().valueToKey(static_cast<int>(value));
}

template <typename E>
QDataStream &read(QDataStream &stream, E &value)
{
    auto const meta = QMetaEnum::fromType<E>();
    char *raw = nullptr;
    uint length = 0;
    stream.readBytes(raw, length); // no terminator is added: compare by length
    QByteArray name{raw, raw ? int(length) : 0};
    delete[] raw;
    value = static_cast<E>(meta.value(0));
    if (stream.status() != QDataStream::Ok || !name.endsWith('\0'))
        return stream;
    name.chop(1);
    for (int i = 0; i < meta.keyCount(); ++i)
        if (name == meta.key(i)) {
            value = static_cast<E>(meta.value(i));
            break;
        }
    return stream;
}

template <typename E>
QString to_qstring(E value)
{
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(static_cast<int>(value)));
}

} // namespace enum_stream
