#include "NetworkAccessManager.h"

#include <QWidget>

NetworkAccessManager::NetworkAccessManager(QWidget *parent) : QNetworkAccessManager(parent) {}

NetworkAccessManager::~NetworkAccessManager() = default;
