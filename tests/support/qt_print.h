// GoogleTest printers for the Qt values the rig tests compare.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

// Kept in the global namespace, where Qt declares its types, so GoogleTest finds these by
// argument-dependent lookup.
inline void PrintTo(QString const &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

inline void PrintTo(QStringList const &list, std::ostream *os)
{
    *os << '{';
    // An empty list prints {}, a list of one empty string {""}.
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i ? ", \"" : "\"") << list[i].toStdString() << '"';
    *os << '}';
}

// Hex keeps unprintable bytes visible: 0x01 0xff prints as bytes(01 ff).
inline void PrintTo(QByteArray const &bytes, std::ostream *os)
{
    *os << "bytes(" << bytes.toHex(' ').toStdString() << ')';
}
