/*
 * Builds command frames for both framings and takes binary replies apart. The writer and the
 * reader share the header layout, so a change to one has to be made in the other.
 */
#include "HRDFraming.h"

#include <QtEndian>

namespace hrd_framing {
QByteArray text_frame(QString const &text) { return (text + QLatin1Char('\r')).toLocal8Bit(); }

QByteArray binary_frame(QString const &text)
{
    auto const n = text.size();
    QByteArray frame(header_size + 2 * n + 2, '\0');
    auto *p = frame.data();
    // The total counts 16 header bytes, two per UTF-16 unit and the closing zero: "get id" has 6
    // units and gives 30. The zero itself comes from the fill of the array.
    qToLittleEndian<quint32>(quint32(2 * n + 18), p);
    qToLittleEndian<quint32>(magic_1, p + 4);
    qToLittleEndian<quint32>(magic_2, p + 8);
    qToLittleEndian<quint32>(0, p + 12);
    for (qsizetype i = 0; i < n; ++i) {
        qToLittleEndian<quint16>(text[i].unicode(), p + header_size + 2 * i);
    }
    return frame;
}

std::optional<Header> read_header(QByteArray const &reply)
{
    if (reply.size() < header_size)
        return std::nullopt;
    auto const *p = reply.constData();
    return Header{qFromLittleEndian<quint32>(p), qFromLittleEndian<quint32>(p + 4), qFromLittleEndian<quint32>(p + 8),
                  qFromLittleEndian<quint32>(p + 12)};
}

bool recognised(Header const &h) { return h.magic_1 == magic_1 || h.magic_2 == magic_2; }

bool plausible_size(Header const &h) { return h.size >= header_size + 2 && h.size <= max_reply_size; }

QString binary_text(QByteArray const &reply)
{
    QString text;
    auto end = reply.size();
    if (auto const h = read_header(reply)) {
        end = std::min<qsizetype>(end, h->size);
    }
    // Testing pos + 1 means a lone last byte is not read as half a character.
    for (qsizetype pos = header_size; pos + 1 < end; pos += 2) {
        auto const unit = qFromLittleEndian<quint16>(reply.constData() + pos);
        if (!unit)
            break;
        text += QChar(unit);
    }
    return text;
}

QString context_prefix(quint32 radio) { return QStringLiteral("[%1] ").arg(radio); }
} // namespace hrd_framing
