/*
 * Reduces a version file's body to one line of text, then ranks that text against the local
 * version.
 */
#include "VersionCheck.h"

#include <QVersionNumber>

namespace qv::update {

QString remoteVersionText(QByteArray const &body)
{
    QByteArray line = body.left(kMaxVersionBytes);
    if (qsizetype const end = line.indexOf('\n'); end >= 0)
        line.truncate(end);
    return QString::fromUtf8(line.trimmed());
}

Comparison compareVersions(QString const &local, QString const &remote)
{
    // A version begins with a digit (no sign, no blank).
    if (remote.isEmpty() || remote.front() < QLatin1Char('0') || remote.front() > QLatin1Char('9'))
        return Comparison::Unreadable;
    QVersionNumber const theirs = QVersionNumber::fromString(remote);
    // A leading digit is not enough: a first segment too large for an int also parses to null.
    if (theirs.isNull())
        return Comparison::Unreadable;
    // Local 2.9 against remote 2.10 gives Newer, since 10 > 9.
    return QVersionNumber::fromString(local) < theirs ? Comparison::Newer : Comparison::NotNewer;
}

} // namespace qv::update
