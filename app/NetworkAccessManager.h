#pragma once
// The main window's network access manager, which asks the operator about secure-connection
// errors of its requests. The errors the operator chose to ignore are ignored for every later
// request through it while it lives (one run of the window); they are not saved.
#include <QList>
#include <QNetworkAccessManager>
#include <QSslError>

class QWidget;

class NetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    explicit NetworkAccessManager(QWidget *parent);
    ~NetworkAccessManager() override;

    QList<QSslError> const &acceptedSslErrors() const { return m_acceptedSslErrors; }

protected:
    // Every new reply already tolerates the errors accepted earlier.
    QNetworkReply *createRequest(Operation op, QNetworkRequest const &request, QIODevice *outgoingData) override;

private:
    // Asks about the errors not accepted before; Ignore accepts them for good.
    void filterSslErrors(QNetworkReply *reply, QList<QSslError> const &errors);

    QWidget *m_parent;
    QList<QSslError> m_acceptedSslErrors;
};
