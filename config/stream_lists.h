#pragma once
// Reading of counted lists (the QList stream form: a 32-bit count, then the elements) from data
// that may be damaged: no memory is taken on trust from the count, and a list that ends early
// reads as empty with the stream's status set.
#include <QDataStream>
#include <QList>

namespace stream_lists {

template <typename T>
QDataStream &read_counted(QDataStream &stream, QList<T> &list)
{
    list.clear();
    quint32 count = 0;
    stream >> count;
    for (quint32 i = 0; stream.status() == QDataStream::Ok && i < count; ++i) {
        T element;
        stream >> element;
        if (stream.status() != QDataStream::Ok)
            break;
        list.append(std::move(element));
    }
    if (stream.status() != QDataStream::Ok)
        list.clear();
    return stream;
}

} // namespace stream_lists
