#pragma once
// The main window's network access manager, which asks the operator about secure-connection
// errors of its requests. The errors the operator chose to ignore are ignored for every later
// request to the same server (host and port) through it while it lives (one run of the window),
// never for another server; they are not saved.
#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QSslError>

class QUrl;
class QWidget;

class NetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    explicit NetworkAccessManager(QWidget *parent);
    ~NetworkAccessManager() override;

    // The errors accepted for the server of this address.
    QList<QSslError> acceptedSslErrors(QUrl const &url) const;

protected:
    // Every new reply already tolerates the errors accepted earlier.
    QNetworkReply *createRequest(Operation op, QNetworkRequest const &request, QIODevice *outgoingData) override;

private:
    // Asks about the errors not accepted before; Ignore accepts them for good.
    void filterSslErrors(QNetworkReply *reply, QList<QSslError> const &errors);

    QWidget *m_parent;
    QHash<QString, QList<QSslError>> m_acceptedSslErrors; // by "host:port"
};
