/*
 * Turns ages into captions and matching step numbers, and fills templates; both age functions must
 * keep the same thresholds.
 */
#include "text_helpers.h"

#include "DriftingDateTime.h"

#include <QRegularExpression>

QString since(QDateTime const &time)
{
    auto const now = DriftingDateTime::currentDateTimeUtc();
    qint64 const s = time.isValid() ? time.secsTo(now) : 0;
    if (s >= 86400)
        return QStringLiteral("%1d").arg(s / 86400);
    if (s >= 3600)
        return QStringLiteral("%1h").arg(s / 3600);
    if (s >= 60)
        return QStringLiteral("%1m").arg(s / 60);
    // Rounds down: 44 s shows "30s".
    if (s >= 15)
        return QStringLiteral("%1s").arg(s - s % 15);
    return QStringLiteral("now");
}

// The unit offsets keep equal counts apart: 60 s gives 1000000001, 3600 s gives 2000000001.
qint64 sinceStep(QDateTime const &time, QDateTime const &now)
{
    // One range per unit, each far wider than the counts it holds.
    qint64 const s = time.isValid() ? time.secsTo(now) : 0;
    if (s >= 86400)
        return 3000000000LL + s / 86400;
    if (s >= 3600)
        return 2000000000LL + s / 3600;
    if (s >= 60)
        return 1000000000LL + s / 60;
    if (s >= 15)
        return s - s % 15;
    return 0;
}

QString replaceMacros(QString const &text, QMap<QString, QString> const &values, bool prune)
{
    // Replacements run one after another, so a later key also matches inside a value already
    // inserted.
    QString result = text;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        result.replace(it.key(), it.value().toUpper(), Qt::CaseSensitive);
    // Runs last, so tokens brought in by values go too.
    if (prune) {
        static QRegularExpression const token{QStringLiteral("[<](?:[^>]+)[>]")};
        result.remove(token);
    }
    return result;
}
