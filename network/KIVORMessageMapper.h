#pragma once
// Between the program and its KIVORA client: the station's status, decodes and logged contacts
// out as Status, Decode and QSOLogged messages (fixed values where the program has none), and the
// server's free-text and location requests in, as the local API requests "TX.SET_TEXT",
// "TX.SEND_MESSAGE" and "STATION.SET_GRID". GUI thread.
#include <QDateTime>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QTime>

class KIVORMessageClient;
class NetworkRequestHandler;

// Category "kivor.mapper.zel": warnings on by default.
QLoggingCategory const &kivor_mapper_zel();

class KIVORMessageMapper : public QObject
{
    Q_OBJECT
public:
    // Neither pointer is owned; without a handler the requests are ignored.
    KIVORMessageMapper(KIVORMessageClient *client, NetworkRequestHandler *handler, QObject *parent = nullptr);

    void sendStatusUpdate(quint64 dial_freq, quint64 offset, QString const &mode, QString const &dx_call,
                          QString const &de_call, QString const &de_grid, QString const &dx_grid, bool tx_enabled,
                          bool transmitting, bool decoding, QString const &tx_message);
    void sendDecode(bool is_new, QTime time, int snr, float delta_time, unsigned delta_frequency, QString const &mode,
                    QString const &message, bool low_confidence);
    void sendQSOLogged(QDateTime time_off, QString const &dx_call, QString const &dx_grid, quint64 dial_frequency,
                       QString const &mode, QString const &report_sent, QString const &report_received,
                       QString const &my_call, QString const &my_grid);

private slots:
    void handleReply(QTime, int snr, float delta_time, unsigned delta_frequency, QString const &mode,
                     QString const &message_text, bool low_confidence, quint8 modifiers);
    void handleFreeText(QString const &text, bool send);
    void handleHaltTx(bool auto_only);
    void handleLocation(QString const &location);

private:
    KIVORMessageClient *client;
    NetworkRequestHandler *handler;
    bool tooLongWarned = false; // a free text was refused as too long since one was last accepted
};
