#include "NetworkAccessManager.h"

#include "ZELMessageBox.h"

#include <QCryptographicHash>
#include <QNetworkReply>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>
#include <QWidget>

NetworkAccessManager::NetworkAccessManager(QWidget *parent) : QNetworkAccessManager(parent), m_parent{parent}
{
    connect(this, &QNetworkAccessManager::sslErrors, this, &NetworkAccessManager::filterSslErrors,
            Qt::DirectConnection);
}

NetworkAccessManager::~NetworkAccessManager() = default;

namespace {
QString serverKey(QUrl const &url)
{
    int const defaultPort = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    return url.host().toLower() + QLatin1Char(':') + QString::number(url.port(defaultPort));
}
} // namespace

QList<QSslError> NetworkAccessManager::acceptedSslErrors(QUrl const &url) const
{
    return m_acceptedSslErrors.value(serverKey(url));
}

void NetworkAccessManager::filterSslErrors(QNetworkReply *reply, QList<QSslError> const &errors)
{
    QString const server = serverKey(reply->request().url());
    QList<QSslError> &accepted = m_acceptedSslErrors[server];
    QString message;
    QList<QSslError> fresh;
    for (QSslError const &error : errors) {
        if (accepted.contains(error))
            continue;
        fresh << error;
        message +=
            QLatin1Char('\n') + reply->request().url().toDisplayString() + QStringLiteral(": ") + error.errorString();
    }
    if (fresh.isEmpty()) {
        reply->ignoreSslErrors(accepted);
        return;
    }
    // Each certificate with its SHA-256 fingerprint, to compare with one the operator knows.
    QString details;
    for (QSslCertificate const &certificate : reply->sslConfiguration().peerCertificateChain())
        details += QStringLiteral("SHA-256: ") +
                   QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper()) +
                   QLatin1Char('\n') + certificate.toText() + QLatin1Char('\n');
    // The box runs a nested event loop, in which the reply's owner may abort and delete it.
    QPointer<QNetworkReply> const guarded{reply};
    // Abort is the default: Enter alone must not accept a certificate the operator has not read.
    if (ZELMessageBox::query_message(m_parent, tr("Network SSL Errors"), message, details,
                                     ZELMessageBox::Abort | ZELMessageBox::Ignore,
                                     ZELMessageBox::Abort) == ZELMessageBox::Ignore) {
        // The nested loop may have run other questions: look the server's list up again.
        QList<QSslError> &list = m_acceptedSslErrors[server];
        list << fresh;
        if (guarded)
            reply->ignoreSslErrors(list);
    }
}

QNetworkReply *NetworkAccessManager::createRequest(Operation op, QNetworkRequest const &request,
                                                   QIODevice *outgoingData)
{
    QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, outgoingData);
    reply->ignoreSslErrors(m_acceptedSslErrors.value(serverKey(request.url())));
    return reply;
}
