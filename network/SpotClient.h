#pragma once
// Spot server client: reports the local station, heard stations and received directed commands
// to the program's own spot server as JSON datagrams, queued and sent once a minute after the
// host lookup succeeded. Lives on the network thread; driven by queued signals.
#include "pimpl.h"

#include <QLoggingCategory>
#include <QObject>
#include <QString>

#ifndef QV_SPOT_DEFAULT_HOST
#define QV_SPOT_DEFAULT_HOST "spot.quorvex.invalid"
#endif
#ifndef QV_SPOT_DEFAULT_PORT
#define QV_SPOT_DEFAULT_PORT 50000
#endif

// Category "spotclient.zel": warnings on by default.
QLoggingCategory const &spotclient_zel();

class SpotClient : public QObject
{
    Q_OBJECT
public:
    SpotClient(QString const &host, quint16 port, QString const &version, QObject *parent = nullptr);
    ~SpotClient() override;

    // Test seam: the send tick (60 s); applies at once when the timer runs, else when it starts.
    void setTickIntervalForTesting(int ms);

public slots:
    void start();
    void setLocalStation(QString const &callsign, QString const &grid, QString const &info);
    void enqueueSpot(QString const &callsign, QString const &grid, int submode, int dial, int offset, int snr);
    void enqueueCmd(QString const &cmd, QString const &from, QString const &to, QString const &path,
                    QString const &text, QString const &grid, QString const &extra, int submode, int dial, int offset,
                    int snr);

signals:
    void error(QString const &) const;

private:
    class impl;
    pimpl<impl> m_;
};
