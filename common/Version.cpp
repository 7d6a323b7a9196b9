/*
 * Builds the version and title texts from build-time macros and from the application name and
 * version held by QCoreApplication, which are read afresh on each call, so a renamed application
 * shows in the next title.
 */
#include "Version.h"

#include "qv_revision.h"

#include <QCoreApplication>

namespace version_detail {
QString version_text(QString const &built_in, QString const &revision)
{
    if (built_in == QLatin1String("0.0.0"))
        return QStringLiteral("Development Build %1").arg(revision);
    return built_in;
}

QString source_revision() { return QStringLiteral(QV_SOURCE_REVISION); }
} // namespace version_detail

QString version()
{
    return version_detail::version_text(QStringLiteral(QV_VERSION_TEXT), version_detail::source_revision());
}

QString program_title()
{
    return QStringLiteral("%1 %2").arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion());
}

QString program_version() { return program_title(); }
