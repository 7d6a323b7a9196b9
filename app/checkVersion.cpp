// The update check against the release site.
#include "SelfDestructMessageBox.h"
#include "UI_Constructor.h"
#include "Version.h"
#include "VersionCheck.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QUrl>

#ifndef QV_VERSION_URL
#define QV_VERSION_URL "https://quorvex.invalid/download/latest/version.txt"
#endif
#ifndef QV_RELEASES_URL
#define QV_RELEASES_URL "https://quorvex.invalid/releases/"
#endif

namespace {
// The version file's address: the build's, unless the read-only "Tune" key names another.
QUrl versionUrl(QSettings const &settings)
{
    QString const overridden = settings.value(QStringLiteral("Tune/Network/ReleaseVersionUrl")).toString();
    return QUrl{overridden.isEmpty() ? QStringLiteral(QV_VERSION_URL) : overridden};
}
} // namespace

void UI_Constructor::checkVersion(bool alertOnUpToDate)
{
    // A plain manager of its own: a certificate problem ends the check like any other error,
    // without asking the operator.
    auto *manager = new QNetworkAccessManager{this};
    connect(manager, &QNetworkAccessManager::finished, this, [this, manager, alertOnUpToDate](QNetworkReply *reply) {
        reply->deleteLater();
        manager->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            qCDebug(mainwindow_zel).noquote() << "Checking for Updates Error:" << reply->errorString();
            return;
        }
        QString const remote = qv::update::remoteVersionText(reply->read(qv::update::kMaxVersionBytes));
        QString const local = version();
        qCDebug(mainwindow_zel).noquote() << "Checking Version" << local << "with" << remote;

        QString title;
        QString text;
        switch (qv::update::compareVersions(local, remote)) {
        case qv::update::Comparison::Unreadable:
            // An error or log-in page in place of the version file: the check failed, so
            // nothing claims the program is up to date.
            qCDebug(mainwindow_zel) << "Checking for Updates Error: the reply holds no version number";
            return;
        case qv::update::Comparison::Newer:
            title = tr("New Updates Available");
            // The remote text is escaped: it comes from the network into rich text.
            text = tr("A new version (%1) of Quorvex Max is now available. Please see the %2 for more details.")
                       .arg(remote.toHtmlEscaped(),
                            QStringLiteral("<a href=\"%1\">%2</a>")
                                .arg(QStringLiteral(QV_RELEASES_URL).toHtmlEscaped(), tr("list of releases")));
            break;
        case qv::update::Comparison::NotNewer:
            if (!alertOnUpToDate)
                return;
            title = tr("No Updates Available");
            text = tr("Your version (%1) of Quorvex Max is up-to-date.").arg(local.toHtmlEscaped());
            break;
        }
        auto *box = new SelfDestructMessageBox{
            60, title, text, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok, false, this};
        box->setTextFormat(Qt::RichText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    });
    qCDebug(mainwindow_zel) << "Checking for Updates...";
    manager->get(QNetworkRequest{versionUrl(*m_settings)});
}
