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
    if (s >= 15)
        return QStringLiteral("%1s").arg(s - s % 15);
    return QStringLiteral("now");
}

QString replaceMacros(QString const &text, QMap<QString, QString> const &values, bool prune)
{
    QString result = text;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        result.replace(it.key(), it.value().toUpper(), Qt::CaseSensitive);
    if (prune) {
        static QRegularExpression const token{QStringLiteral("[<](?:[^>]+)[>]")};
        result.remove(token);
    }
    return result;
}
