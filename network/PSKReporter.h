#pragma once
// PSK Reporter client: queues heard stations (one per callsign and band within an hour, every
// report near a solar eclipse) and sends them as IPFIX (version 10) messages over UDP every two
// minutes or so, with the receiver's own data and, after each connection and hour, the templates.
// Lives on the network thread; driven by queued signals.
#include "pimpl.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

#ifndef QV_PSKREPORTER_DEFAULT_HOST
#define QV_PSKREPORTER_DEFAULT_HOST "report.pskreporter.info"
#endif
#ifndef QV_PSKREPORTER_DEFAULT_PORT
#define QV_PSKREPORTER_DEFAULT_PORT 4739
#endif

class PSKReporter : public QObject
{
    Q_OBJECT
public:
    // The band name of a frequency in hertz (empty outside every band): the settings' band table.
    using BandLookup = std::function<QString(quint64 frequency)>;

    PSKReporter(BandLookup bands, QString const &program_info,
                QString const &host = QStringLiteral(QV_PSKREPORTER_DEFAULT_HOST),
                quint16 port = QV_PSKREPORTER_DEFAULT_PORT);
    ~PSKReporter() override;

    // Test seams: the report and descriptor timer intervals (120-125 s and one hour) and the
    // de-duplication clock (seconds since 1970 of the system clock by default).
    void setTimingForTesting(int reportMs, int descriptorMs);
    void setDedupeClockForTesting(std::function<qint64()> nowSecs);
    quint32 observationDomain() const;

public slots:
    void start();
    void setLocalStation(QString const &call, QString const &grid, QString const &antenna);
    void addRemoteStation(QString const &call, QString const &grid, quint64 frequency, QString const &mode, int snr,
                          QDateTime const &time);
    void sendReport(bool last = false);

signals:
    void errorOccurred(QString const &reason);

private:
    class impl;
    pimpl<impl> m_;
};
