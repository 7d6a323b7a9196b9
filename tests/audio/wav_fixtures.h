#pragma once
// Builds WAVE files byte by byte for the wave file and notification tests.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <cstdint>
#include <utility>
#include <vector>

namespace wavfix {

inline QByteArray u16(quint16 v, bool big)
{
    char b[2];
    big ? qToBigEndian(v, b) : qToLittleEndian(v, b);
    return QByteArray(b, 2);
}

inline QByteArray u32(quint32 v, bool big)
{
    char b[4];
    big ? qToBigEndian(v, b) : qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// One chunk: descriptor, content and the pad byte of an odd size. `declared` overrides the size.
inline QByteArray chunk(QByteArray const &id, QByteArray const &content, bool big = false, qint64 declared = -1)
{
    QByteArray c = id.left(4) + u32(quint32(declared >= 0 ? declared : content.size()), big) + content;
    if (content.size() % 2)
        c.append('\0');
    return c;
}

inline QByteArray fmtContent(quint16 tag, quint16 channels, quint32 rate, quint16 bits, bool big = false,
                             int align = -1, QByteArray extra = {})
{
    const quint16 a = align >= 0 ? quint16(align) : quint16(channels * ((bits + 7) / 8));
    return u16(tag, big) + u16(channels, big) + u32(rate, big) + u32(rate * a, big) + u16(a, big) + u16(bits, big) +
           extra;
}

struct Wav
{
    bool big = false;
    std::vector<QByteArray> chunks; // complete chunks, in file order
    qint64 topSize = -1;            // declared size of the top chunk, -1 for the true one

    QByteArray bytes() const
    {
        QByteArray body = "WAVE";
        for (auto const &c : chunks)
            body += c;
        return QByteArray(big ? "RIFX" : "RIFF") + u32(quint32(topSize >= 0 ? topSize : body.size()), big) + body;
    }
};

// A plain file: "fmt " then "data".
inline QByteArray simple(quint16 tag, quint16 channels, quint32 rate, quint16 bits, QByteArray const &data,
                         bool big = false)
{
    Wav w;
    w.big = big;
    w.chunks = {chunk("fmt ", fmtContent(tag, channels, rate, bits, big), big), chunk("data", data, big)};
    return w.bytes();
}

inline bool save(QString const &path, QByteArray const &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray load(QString const &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray int16Samples(std::vector<std::int16_t> const &s, bool big = false)
{
    QByteArray out;
    for (auto v : s)
        out += u16(quint16(v), big);
    return out;
}

} // namespace wavfix
