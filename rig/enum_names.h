#ifndef QV_RIG_ENUM_NAMES_H
#define QV_RIG_ENUM_NAMES_H

// Text and stream forms of enumerations registered with the meta-object system. The stream form
// is the enumerator's name as a zero-terminated byte string (32-bit length counting the zero),
// length 0 for a value without a name; the number itself is never stored.

#include <QDataStream>
#include <QMetaEnum>
#include <QString>

template <typename E>
requires(bool(QtPrivate::IsQEnumHelper<E>::Value)) QString enum_to_qstring(E const &value)
{
    return QString::fromUtf8(QMetaEnum::fromType<E>().valueToKey(static_cast<int>(value)));
}

namespace rig_detail {
template <typename E>
QDataStream &write_enum_name(QDataStream &stream, E const &value)
{
    // operator<< (char const *) writes length 0 for a null pointer
    return stream << QMetaEnum::fromType<E>().valueToKey(static_cast<int>(value));
}

// An absent or unknown name reads back as the enumeration's first enumerator.
template <typename E>
QDataStream &read_enum_name(QDataStream &stream, E &value)
{
    auto const meta = QMetaEnum::fromType<E>();
    char *name{nullptr};
    stream >> name;
    bool known{false};
    int v = name ? meta.keyToValue(name, &known) : 0;
    delete[] name;
    value = static_cast<E>(known ? v : meta.value(0));
    return stream;
}
} // namespace rig_detail

#endif
