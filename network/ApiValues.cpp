#include "ApiValues.h"

#include "Varicode.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace api {

bool switchValue(QString const &value)
{
    return !(value.isEmpty() || value == QLatin1String("0") ||
             value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

std::optional<qint32> intParam(QVariantMap const &params, QString const &key)
{
    auto const it = params.constFind(key);
    if (it == params.constEnd())
        return std::nullopt;
    QVariant const &v = *it;
    constexpr qint64 lo = std::numeric_limits<qint32>::min();
    constexpr qint64 hi = std::numeric_limits<qint32>::max();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar: {
        qint64 const n = v.toLongLong();
        if (n < lo || n > hi)
            return std::nullopt;
        return qint32(n);
    }
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar: {
        quint64 const n = v.toULongLong();
        if (n > quint64(hi))
            return std::nullopt;
        return qint32(n);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        double const d = v.toDouble();
        if (!std::isfinite(d) || d != std::trunc(d) || d < double(lo) || d > double(hi))
            return std::nullopt;
        return qint32(d);
    }
    case QMetaType::QString: {
        bool ok = false;
        qint32 const n = v.toString().toInt(&ok, 10);
        if (!ok)
            return std::nullopt;
        return n;
    }
    default:
        return std::nullopt;
    }
}

qint32 intParam(QVariantMap const &params, QString const &key, qint32 fallback)
{
    return intParam(params, key).value_or(fallback);
}

QString textParam(QVariantMap const &params, QString const &key)
{
    auto const it = params.constFind(key);
    if (it == params.constEnd())
        return {};
    return it->toString();
}

std::optional<quint64> dialParam(QVariantMap const &params)
{
    auto const dial = intParam(params, QStringLiteral("DIAL"));
    if (!dial || *dial < 1)
        return std::nullopt;
    return quint64(*dial);
}

qint32 hbIntervalParam(QVariantMap const &params)
{
    return std::max<qint32>(0, intParam(params, QStringLiteral("INTERVAL"), 0));
}

qint64 hbIntervalMs(qint32 minutes) { return qint64(minutes) * 60000; }

bool isSubmode(qint64 id) { return id == 0 || id == 1 || id == 2 || id == 4 || id == 8; }

int freeOffsetsSubmode(QVariantMap const &params, int current)
{
    auto const asked = intParam(params, QStringLiteral("SPEED"));
    return asked && isSubmode(*asked) ? *asked : current;
}

QString storedCallsign(QString const &callsign) { return callsign.trimmed().toUpper(); }

GroupsParam groupsParam(QVariantMap const &params)
{
    GroupsParam out;
    QVariant const groups = params.value(QStringLiteral("GROUPS"));
    if (groups.typeId() != QMetaType::QVariantList && groups.typeId() != QMetaType::QStringList)
        return out;
    for (QVariant const &element : groups.toList()) {
        QString const text = element.toString().trimmed();
        if (text.isEmpty() || !text.startsWith(QLatin1Char('@')))
            continue;
        if (!Varicode::isGroupAllowed(text))
            return {{}, QStringLiteral("Group not allowed: %1").arg(text)};
        if (!Varicode::isCompoundCallsign(text))
            return {{}, QStringLiteral("Invalid group name: %1").arg(text)};
        out.groups << text;
    }
    return out;
}

QList<FreeStretch> freeOffsets(QList<HeardStation> const &heard, qint64 bandwidth, qint64 low, qint64 high)
{
    struct Interval
    {
        qint64 start, end;
    };
    QList<Interval> busy;
    busy.reserve(heard.size());
    for (auto const &h : heard) {
        qint64 const half = bandwidth / 2 + h.bandwidth / 2;
        busy.append({h.offset - half, h.offset + half});
    }
    std::sort(busy.begin(), busy.end(), [](Interval const &a, Interval const &b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    QList<Interval> merged;
    for (auto const &b : busy) {
        if (merged.isEmpty() || b.start > merged.last().end)
            merged.append(b);
        else
            merged.last().end = std::max(merged.last().end, b.end);
    }
    QList<FreeStretch> out;
    qint64 cursor = low;
    for (auto const &m : merged) {
        if (cursor >= high)
            break;
        if (m.end <= cursor)
            continue;
        if (m.start > cursor) {
            qint64 const top = std::min(m.start, high);
            qint64 const width = top - cursor;
            if (cursor < high && width >= bandwidth)
                out.append({cursor, top, width});
        }
        cursor = std::max(cursor, m.end);
    }
    if (high - cursor > 0 && high - cursor >= bandwidth)
        out.append({cursor, high, high - cursor});
    return out;
}

} // namespace api
