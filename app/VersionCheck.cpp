#include "VersionCheck.h"

#include <QVersionNumber>

namespace qv::update {

QString remoteVersionText(QByteArray const &body) { return QString::fromUtf8(body.trimmed()); }

Comparison compareVersions(QString const &local, QString const &remote)
{
    QVersionNumber const theirs = QVersionNumber::fromString(remote);
    if (theirs.isNull())
        return Comparison::Unreadable;
    return QVersionNumber::fromString(local) < theirs ? Comparison::Newer : Comparison::NotNewer;
}

} // namespace qv::update
