#pragma once
// KIVORA UDP client: heartbeats, status, decodes and logged contacts to one outside logger, and
// the logger's requests back as signals (only while enabled). Lives on the GUI thread.
#include "pimpl.h"

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>

// Category "kivor.zel": warnings on by default, debug lines on request.
QLoggingCategory const &kivor_zel();

class KIVORMessageClient : public QObject
{
    Q_OBJECT
public:
    using port_type = quint16;

    // A literal server address starts at once (socket bound, first heartbeat sent before this
    // returns); a host name starts a lookup.
    KIVORMessageClient(QString const &id, QString const &version, QString const &revision, QString const &server_name,
                       port_type server_port, QStringList const &network_interface_names, int TTL,
                       QObject *parent = nullptr);
    ~KIVORMessageClient() override; // sends Close when a server is set

    QHostAddress server_address() const;
    port_type server_port() const;
    // The local port the answers arrive on (0 until the socket is bound).
    port_type local_port() const;
    quint32 negotiated_schema() const;

    // Heartbeat period in ms (15000 by default); tests shorten it.
    void set_heartbeat_interval(int ms);

    // The parse step of every received datagram, with the address it came from.
    void process_datagram(QByteArray const &datagram, QHostAddress const &sender);

public slots:
    void set_server(QString const &server_name, QStringList const &network_interface_names);
    void set_server_port(port_type server_port = 0u);
    void set_TTL(int TTL);
    void enable(bool);

    void status_update(quint64 frequency, QString const &mode, QString const &dx_call, QString const &report,
                       QString const &tx_mode, bool tx_enabled, bool transmitting, bool decoding, quint32 rx_df,
                       quint32 tx_df, QString const &de_call, QString const &de_grid, QString const &dx_grid,
                       bool watchdog_timeout, QString const &sub_mode, bool fast_mode, quint8 special_op_mode,
                       quint32 frequency_tolerance, quint32 tr_period, QString const &configuration_name,
                       QString const &tx_message);
    void decode(bool is_new, QTime time, qint32 snr, float delta_time, quint32 delta_frequency, QString const &mode,
                QString const &message, bool low_confidence, bool off_air);
    void decodes_cleared();
    void qso_logged(QDateTime time_off, QString const &dx_call, QString const &dx_grid, quint64 dial_frequency,
                    QString const &mode, QString const &report_sent, QString const &report_received,
                    QString const &tx_power, QString const &comments, QString const &name, QDateTime time_on,
                    QString const &operator_call, QString const &my_call, QString const &my_grid,
                    QString const &exchange_sent, QString const &exchange_rcvd, QString const &propmode);
    void logged_ADIF(QByteArray const &ADIF_record);

signals:
    void clear_decodes(quint8 window);
    void reply(QTime, qint32 snr, float delta_time, quint32 delta_frequency, QString const &mode,
               QString const &message_text, bool low_confidence, quint8 modifiers);
    void close();
    void replay();
    void halt_tx(bool auto_only);
    void free_text(QString const &, bool send);
    void location(QString const &);
    void error(QString const &) const;

private:
    class impl;
    pimpl<impl> m_;
};

// A message for the debug log: magic, size and a hex dump of the first 64 bytes.
QString dump_payload(QByteArray const &);
