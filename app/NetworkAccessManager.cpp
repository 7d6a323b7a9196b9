#include "NetworkAccessManager.h"

#include "ZELMessageBox.h"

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

void NetworkAccessManager::filterSslErrors(QNetworkReply *reply, QList<QSslError> const &errors)
{
    QString message;
    QList<QSslError> fresh;
    for (QSslError const &error : errors) {
        if (m_acceptedSslErrors.contains(error))
            continue;
        fresh << error;
        message +=
            QLatin1Char('\n') + reply->request().url().toDisplayString() + QStringLiteral(": ") + error.errorString();
    }
    if (fresh.isEmpty()) {
        reply->ignoreSslErrors(m_acceptedSslErrors);
        return;
    }
    QString details;
    for (QSslCertificate const &certificate : reply->sslConfiguration().peerCertificateChain())
        details += certificate.toText() + QLatin1Char('\n');
    // The box runs a nested event loop, in which the reply's owner may abort and delete it.
    QPointer<QNetworkReply> const guarded{reply};
    // Abort is the default: Enter alone must not accept a certificate the operator has not read.
    if (ZELMessageBox::query_message(m_parent, tr("Network SSL Errors"), message, details,
                                     ZELMessageBox::Abort | ZELMessageBox::Ignore,
                                     ZELMessageBox::Abort) == ZELMessageBox::Ignore) {
        m_acceptedSslErrors << fresh;
        if (guarded)
            reply->ignoreSslErrors(m_acceptedSslErrors);
    }
}

QNetworkReply *NetworkAccessManager::createRequest(Operation op, QNetworkRequest const &request,
                                                   QIODevice *outgoingData)
{
    QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, outgoingData);
    reply->ignoreSslErrors(m_acceptedSslErrors);
    return reply;
}
