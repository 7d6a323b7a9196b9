#pragma once
// Spreading one logged contact to everything else that wants it, in a fixed order: the log
// book's worked-before data, local API clients ("LOG.QSO"), N1MM Logger, the N3FJP logger,
// KIVORA listeners, and a reload of the log book. No step stops the ones after it: a failed
// outlet shows its warning and the next one follows.
#include "Outlets.h"
#include "Radio.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>

class LogBook;
class QWidget;

// One logged contact, as the log-contact dialog hands it on.
struct LoggedContact
{
    QDateTime dateTimeOff; // UTC
    QString call;
    QString grid;
    Radio::Frequency dialFrequency = 0;
    QString mode;
    QString submode;
    QString rptSent;
    QString rptReceived;
    QString comments;
    QString name;
    QDateTime dateTimeOn; // UTC
    QString operatorCall;
    QString myCall;
    QString myGrid;
    QByteArray adif; // the record as the dialog wrote it (UTF-8), without its end marker
    QVariantMap additionalFields;
};

// The settings the fan-out reads, taken from the settings store at each contact.
struct FanOutSettings
{
    bool udpEnabled = false;
    bool tcpEnabled = false;
    bool broadcastToN1mm = false;
    bool validN1mmInfo = false;
    QString n1mmHost;
    quint16 n1mmPort = 0;
    bool broadcastToN3fjp = false;
    bool validN3fjpInfo = false;
    QString n3fjpHost;
    quint16 n3fjpPort = 0;
    bool kivoraEnabled = false;
};

// Where the fan-out hands things to the rest of the program.
struct FanOutOutlets
{
    // The band table's name for a frequency (empty outside every band).
    std::function<QString(Radio::Frequency)> bandName;
    // The main window's API output: type, value, parameters.
    std::function<void(QString const &, QString const &, QVariantMap const &)> sendNetworkMessage;
    // The KIVORA mapper's QSOLogged and the client's LoggedADIF; left empty when the program
    // holds no mapper or client.
    std::function<void(LoggedContact const &)> kivoraQSOLogged;
    std::function<void(QByteArray const &)> kivoraLoggedADIF;
    // A modal warning box: text, informative text.
    std::function<void(QString const &, QString const &)> warning;
};

class ContactFanOut : public QObject
{
public:
    // n3fjpSender is the logger TCP client's sendNetworkMessage.
    ContactFanOut(LogBook &logBook, N3FJP::Outlet::Sender n3fjpSender, QObject *parent = nullptr);

    // While a warning box is up this dialog is hidden, then given back its state.
    void setLogDialog(QWidget *dialog) { logDialog_ = dialog; }

    // Steps of the main window's acceptQSO up to the reload of the log book; currentDial is the
    // main window's dial frequency now. The window then resets its own per-contact state.
    void accept(LoggedContact const &contact, Radio::Frequency currentDial, FanOutSettings const &settings,
                FanOutOutlets const &outlets);

    // The parameters of "LOG.QSO".
    static QVariantMap logQsoParams(LoggedContact const &contact);

private:
    void warn(FanOutOutlets const &outlets, QString const &text, QString const &informative);

    LogBook &logBook_;
    N3FJP::Outlet n3fjp_;
    QPointer<QWidget> logDialog_;
};
