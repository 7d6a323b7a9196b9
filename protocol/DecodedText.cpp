/*
 * Unpacks a frame once, in the main constructor, and keeps the results for the getters. The two
 * shorter constructors delegate to it. Bit 4 of the frame bits selects fast data; without it the
 * data, heartbeat, compound and directed unpackers are tried in that order until one accepts. Each
 * unpacker changes the members only after its Varicode call succeeded, so a refused frame leaves
 * no traces for the next attempt. If none accepts, the type stays FrameUnknown and the message
 * stays the raw frame text.
 */
#include "DecodedText.h"

#include "Varicode.h"

namespace {
constexpr int kFastData = 4;
// Decodes with a quality strictly below this are marked as low confidence; exactly 0.17f is not.
constexpr float kLowConfidenceQuality = 0.17f;

// The first two entries, leaving out empty ones, joined with "/".
QString buildCompound(QList<QString> const &parts)
{
    QStringList kept;
    for (const QString &p : parts.mid(0, 2))
        if (!p.isEmpty())
            kept.append(p);
    // "K1ABC" and "P" give "K1ABC/P"; an empty first entry and "K1ABC" give "K1ABC" without a
    // slash.
    return kept.join(QChar('/'));
}

QChar submodeLetter(int submode)
{
    switch (submode) {
    case Varicode::Normal:
        return 'A';
    case Varicode::Fast:
        return 'B';
    case Varicode::Turbo:
        return 'C';
    case Varicode::Slow:
        return 'E';
    case Varicode::Ultra:
        return 'I';
    default:
        return '~';
    }
}
} // namespace

DecodedText::DecodedText(QString const &frame, int bits, int submode, bool isLowConfidence, int time,
                         int frequencyOffset, float snr, float dt)
    : frameType_(Varicode::FrameUnknown), frame_(frame), isLowConfidence_(isLowConfidence), message_(frame),
      bits_(bits), submode_(submode), time_(time), frequencyOffset_(frequencyOffset), snr_(int(snr)), dt_(dt)
{
    const QString m = message_.trimmed();
    // Text that is too short or contains a blank cannot be a packed frame, so it is kept as it is.
    if (m.size() < 12 || m.contains(QChar(' ')))
        return;
    // Fast data is decided by the bit alone: bits 5 (binary 101) has it, bits 3 does not. When
    // unpacking fails, no other kind is tried.
    if (bits_ & kFastData) {
        tryUnpackFastData(m);
        return;
    }
    if (tryUnpackData(m))
        return;
    // The order matters, because the first unpacker to accept the frame fixes its type and
    // message.
    if (tryUnpackHeartbeat(m) || tryUnpackCompound(m) || tryUnpackDirected(m))
        return;
}

DecodedText::DecodedText(ZEL::Event::Decoded const &decoded)
    : DecodedText(QString::fromStdString(decoded.data), decoded.type, decoded.submode,
                  decoded.quality < kLowConfidenceQuality, decoded.utc, int(decoded.frequency), float(decoded.snr),
                  decoded.dt)
{}

DecodedText::DecodedText(QString const &frame, int bits, int submode)
    : DecodedText(frame, bits, submode, false, 0, 0, 0.0f, 0.0f)
{}

bool DecodedText::tryUnpackFastData(QString const &m)
{
    if (!(bits_ & kFastData))
        return false;
    const QString data = Varicode::unpackFastDataMessage(m);
    if (data.isEmpty())
        return false;
    message_ = data;
    frameType_ = Varicode::FrameData;
    return true;
}

bool DecodedText::tryUnpackData(QString const &m)
{
    if (bits_ & kFastData)
        return false;
    const QString data = Varicode::unpackDataMessage(m);
    if (data.isEmpty())
        return false;
    message_ = data;
    frameType_ = Varicode::FrameData;
    return true;
}

bool DecodedText::tryUnpackHeartbeat(QString const &m)
{
    if (bits_ & kFastData)
        return false;
    quint8 type = Varicode::FrameUnknown;
    quint8 bits3 = 0;
    bool isAlt = false;
    const QStringList parts = Varicode::unpackHeartbeatMessage(m, &type, &isAlt, &bits3);
    if (parts.size() < 2)
        return false;

    frameType_ = type;
    isHeartbeat_ = true;
    isAlt_ = isAlt;
    // Empty when there are only two parts, since value() tolerates a missing index.
    extra_ = parts.value(2);
    compound_ = buildCompound(parts);
    QString kind;
    if (isAlt_)
        kind = QStringLiteral("@ALLCALL ") + Varicode::cqString(bits3);
    else
        kind =
            QStringLiteral("@HB ") + Varicode::hbString(bits3).replace(QLatin1String("HB"), QLatin1String("HEARTBEAT"));
    // With the parts "K1ABC", "" and "FN42", and "HB" from hbString(), this reads "K1ABC: @HB
    // HEARTBEAT FN42 ".
    message_ = compound_ + QStringLiteral(": ") + kind + QStringLiteral(" ") + extra_ + QStringLiteral(" ");
    return true;
}

bool DecodedText::tryUnpackCompound(QString const &m)
{
    if (bits_ & kFastData)
        return false;
    quint8 type = Varicode::FrameUnknown;
    quint8 bits3 = 0;
    const QStringList parts = Varicode::unpackCompoundMessage(m, &type, &bits3);
    if (parts.size() < 2)
        return false;

    frameType_ = type;
    const QStringList rest = parts.mid(2);
    extra_ = rest.join(QChar(' '));
    compound_ = buildCompound(parts);
    if (type == Varicode::FrameCompoundDirected) {
        // No blank goes between callsign and extra, so one appears only if the first remaining
        // part brings it: "K1ABC/P" and " SNR" give "K1ABC/P SNR ".
        message_ = compound_ + extra_ + QStringLiteral(" ");
        // The frame does not name its sender, so a placeholder keeps the sender, recipient,
        // command order. isDirectedMessage() is true only if at least one part follows the
        // callsign.
        directed_ = QStringList{QStringLiteral("<....>"), compound_} + rest;
    } else {
        // Only the callsign is shown here; the remaining parts can be read through extra().
        message_ = compound_ + QStringLiteral(": ");
    }
    return true;
}

bool DecodedText::tryUnpackDirected(QString const &m)
{
    if (bits_ & kFastData)
        return false;
    quint8 type = Varicode::FrameUnknown;
    const QStringList parts = Varicode::unpackDirectedMessage(m, &type);
    if (parts.isEmpty())
        return false;

    directed_ = parts;
    frameType_ = type;
    // "K1ABC", "W9XYZ", " SNR" and "-10" become "K1ABC: W9XYZ SNR -10 ". Any other number of parts
    // is joined without separators.
    if (parts.size() == 3 || parts.size() == 4)
        message_ =
            parts.at(0) + QStringLiteral(": ") + parts.at(1) + parts.mid(2).join(QChar(' ')) + QStringLiteral(" ");
    else
        message_ = parts.join(QString());
    return true;
}

QStringList DecodedText::messageWords() const
{
    // The list is never empty: even an empty message gives one entry.
    QStringList words{message_};
    words.append(message_.split(QChar(' '), Qt::SkipEmptyParts));
    return words;
}

// The time is a number with the digits hhmmss: 93015 splits into 93015 / 10000 = 9, 3015 / 100 =
// 30 and 93015 % 100 = 15, shown as 09:30:15.
QString DecodedText::string() const
{
    // One pass over the format, so that nothing in the frame text is taken for a place marker.
    return QStringLiteral("%1:%2:%3%4 %5 %6 %7  %8         %9   ")
        .arg(QStringLiteral("%1").arg(time_ / 10000, 2, 10, QChar('0')),
             QStringLiteral("%1").arg((time_ % 10000) / 100, 2, 10, QChar('0')),
             QStringLiteral("%1").arg(time_ % 100, 2, 10, QChar('0')), QStringLiteral("%1").arg(snr_, 3),
             QStringLiteral("%1").arg(double(dt_), 4, 'f', 1), QStringLiteral("%1").arg(frequencyOffset_, 4),
             QString(submodeLetter(submode_)), frame_, QString::number(bits_));
}
