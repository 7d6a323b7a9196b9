/*
 * Takes one logged contact and passes it on in a fixed order: the worked table first, then the
 * network message, N1MM, N3FJP and the Kivora callbacks, and last a fresh init of the log book.
 * Settings decide which outlets run, and an unset callback is skipped. A failed N1MM or N3FJP send
 * raises a warning but does not stop the outlets after it.
 */
#include "ContactFanOut.h"

#include "LogBook.h"

#include <QCoreApplication>
#include <QLocale>
#include <QWidget>

namespace {
QString uiTr(char const *text) { return QCoreApplication::translate("UI_Constructor", text); }
} // namespace

ContactFanOut::ContactFanOut(LogBook &logBook, N3FJP::Outlet::Sender n3fjpSender, QObject *parent)
    : QObject{parent}, logBook_{logBook}, n3fjp_{std::move(n3fjpSender), this}
{}

// Times go out as milliseconds since the epoch, so 1970-01-01 00:01 UTC becomes 60000; the
// frequency is the contact's own dial frequency as an unsigned 64-bit number.
QVariantMap ContactFanOut::logQsoParams(LoggedContact const &c)
{
    return {
        {QStringLiteral("_ID"), -1},
        {QStringLiteral("UTC.ON"), c.dateTimeOn.toMSecsSinceEpoch()},
        {QStringLiteral("UTC.OFF"), c.dateTimeOff.toMSecsSinceEpoch()},
        {QStringLiteral("CALL"), c.call},
        {QStringLiteral("GRID"), c.grid},
        {QStringLiteral("FREQ"), QVariant::fromValue<quint64>(c.dialFrequency)},
        {QStringLiteral("MODE"), c.mode},
        {QStringLiteral("SUBMODE"), c.submode},
        {QStringLiteral("RPT.SENT"), c.rptSent},
        {QStringLiteral("RPT.RECV"), c.rptReceived},
        {QStringLiteral("NAME"), c.name},
        {QStringLiteral("COMMENTS"), c.comments},
        {QStringLiteral("STATION.OP"), c.operatorCall},
        {QStringLiteral("STATION.CALL"), c.myCall},
        {QStringLiteral("STATION.GRID"), c.myGrid},
        {QStringLiteral("EXTRA"), c.additionalFields},
    };
}

void ContactFanOut::warn(FanOutOutlets const &outlets, QString const &text, QString const &informative)
{
    if (!outlets.warning)
        return;
    // A QPointer turns null when its widget is destroyed, so the dialog may go away while the
    // warning callback runs; it is tested again before its visibility is restored.
    QPointer<QWidget> const dialog = logDialog_;
    bool const wasVisible = dialog && dialog->isVisible();
    if (dialog)
        dialog->hide();
    outlets.warning(text, informative);
    if (dialog)
        dialog->setVisible(wasVisible);
}

void ContactFanOut::accept(LoggedContact const &c, Radio::Frequency currentDial, FanOutSettings const &settings,
                           FanOutOutlets const &outlets)
{
    auto bandOf = [&outlets](Radio::Frequency f) { return outlets.bandName ? outlets.bandName(f) : QString{}; };
    // Formatted in the time zone dateTimeOn carries, without conversion: 5 March 2024 gives
    // "20240305".
    QString const date = c.dateTimeOn.toString(QStringLiteral("yyyyMMdd"));
    // The band here comes from currentDial, while the N3FJP command below takes it from the
    // contact's dialFrequency; the two can differ once the dial has moved. Without a bandName
    // callback both are empty.
    logBook_.addAsWorked(c.call, bandOf(currentDial), c.mode, c.submode, c.grid, date, c.name, c.comments);

    // The record is the log file's UTF-8 bytes: read as such, so that names and comments arrive whole.
    if ((settings.udpEnabled || settings.tcpEnabled) && outlets.sendNetworkMessage)
        outlets.sendNetworkMessage(QStringLiteral("LOG.QSO"), QString::fromUtf8(c.adif), logQsoParams(c));

    if (settings.broadcastToN1mm && settings.validN1mmInfo) {
        qint64 const result = N1MM::send(settings.n1mmHost, settings.n1mmPort, c.adif);
        // Only -1 counts as failure, so the informative text reads: Write returned "-1".
        if (result == -1)
            warn(outlets, uiTr("Error sending log to N1MM"), uiTr("Write returned \"%1\"").arg(result));
    }

    if (settings.broadcastToN3fjp && settings.validN3fjpInfo) {
        QString const command = N3FJP::command(c.dateTimeOn, c.call, c.grid, bandOf(c.dialFrequency),
                                               Radio::frequency_MHz_string(c.dialFrequency, QLocale()), c.operatorCall,
                                               c.name, c.comments, c.rptSent, c.rptReceived, c.additionalFields);
        if (!n3fjp_.send(settings.n3fjpHost, settings.n3fjpPort, command))
            warn(outlets, uiTr("Error sending log to N3FJP"),
                 uiTr("Write failed for \"%1:%2\"").arg(settings.n3fjpHost).arg(settings.n3fjpPort));
    }

    if (settings.kivoraEnabled && outlets.kivoraQSOLogged) {
        outlets.kivoraQSOLogged(c);
        // Reached only when kivoraQSOLogged is set too; the record then follows the contact as the
        // unchanged ADIF bytes.
        if (outlets.kivoraLoggedADIF)
            outlets.kivoraLoggedADIF(c.adif);
    }

    // Runs whatever the outlets did, since no branch above returns early.
    logBook_.init();
}
