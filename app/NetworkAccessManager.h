#pragma once
// The main window's network access manager, which asks the operator about secure-connection
// errors of its requests.
#include <QNetworkAccessManager>

class QWidget;

class NetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    explicit NetworkAccessManager(QWidget *parent);
    ~NetworkAccessManager() override;
};
