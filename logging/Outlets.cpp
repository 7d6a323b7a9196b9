/*
 * Passes a logged contact to two outside loggers. For N3FJP, command turns the contact and its
 * extra ADIF fields into one tagged text, looking up names in N3FJP_ADIF_MAP and running values
 * through sanitize; Outlet::send then transmits it through the injected sender and schedules a log
 * check if that succeeded. For N1MM, send wraps the ADIF record in a datagram and writes it
 * straight to a UDP socket. The two paths share no state.
 */
#include "Outlets.h"

#include <QHostAddress>
#include <QTimer>
#include <QUdpSocket>

// clang-format off
QMap<QString, QString> const N3FJP_ADIF_MAP = [] {
    // Several ADIF names may lead to one target, as COMMENT and COMMENT_INTL both give
    // fldComments.
    static char const *const entries[][2] = {
        {"AGE", "fldAge"}, {"BAND", "fldBand"}, {"CALL", "fldCall"}, {"CHECK", "fldCheck"}, {"CLASS", "fldClass"},
        {"COMMENT", "fldComments"}, {"COMMENT_INTL", "fldComments"}, {"CONTEST_ID", "fldContestID"},
        {"CONT", "fldContinent"}, {"DXCC", "fldCountryDXCC"}, {"COUNTRY", "fldCountyR"},
        {"COUNTRY_INTL", "fldCountyR"}, {"MY_COUNTRY", "fldCountyS"}, {"MY_COUNTRY_INTL", "fldCountyS"},
        {"CQZ", "fldCQZone"}, {"QSO_DATE", "fldDateStr"}, {"FISTS", "fldFists"}, {"FISTS_CC", "fldFists"},
        {"FREQ", "fldFrequency"}, {"GRIDSQUARE", "fldGridR"}, {"MY_GRIDSQUARE", "fldGridS"}, {"IOTA", "fldIOTA"},
        {"ITUZ", "fldITUZone"}, {"MODE", "fldMode"}, {"CONTEST_ID", "fldModeContest"}, {"NAME", "fldNameR"},
        {"NAME_INTL", "fldNameR"}, {"MY_NAME", "fldNameS"}, {"MY_NAME_INTL", "fldNameS"},
        {"OPERATOR", "fldOperator"}, {"*1", "fldOther1"}, {"*2", "fldOther2"}, {"*3", "fldOther3"},
        {"*4", "fldOther4"}, {"*5", "fldOther5"}, {"*6", "fldOther6"}, {"*7", "fldOther7"}, {"*8", "fldOther8"},
        {"RX_PWR", "fldPower"}, {"TX_PWR", "fldPower"}, {"PRECEDENCE", "fldPrecedence"}, {"PFX", "fldPrefix"},
        {"PROP_MODE", "fldPropMode"}, {"QSL_RCVD_VIA", "fldQSLConfByR"}, {"QSL_SENT_VIA", "fldQSLConfByS"},
        {"QSL_RCVD", "fldQSLR"}, {"QSL_SENT", "fldQSLS"}, {"QTH", "fldQTHGroup"}, {"QTH_INTL", "fldQTHGroup"},
        {"RST_RCVD", "fldRstR"}, {"RST_SENT", "fldRstS"}, {"SAT_NAME", "fldSatName"}, {"ARRL_SECT", "fldSection"},
        {"SRX", "fldSerialNoR"}, {"STX", "fldSerialNoS"}, {"SRX_STRING", "fldSPC"}, {"SRX", "fldSPCNum"},
        {"STATE", "fldState"}, {"STATION_CALLSIGN", "fldStation"}, {"TEN_TEN", "fldTenTen"},
        {"TIME_OFF", "fldTimeOffStr"}, {"TIME_ON", "fldTimeOnStr"},
    };
    QMap<QString, QString> map;
    // Table order matters for a key listed twice: SRX is first stored as fldSerialNoR and then
    // overwritten, so a lookup gives fldSPCNum.
    for (auto const &e : entries)
        map.insert(QString::fromLatin1(e[0]), QString::fromLatin1(e[1])); // a repeated key: the later entry
    return map;
}();
// clang-format on

namespace N3FJP {

// Drops the characters instead of escaping them: "A<B>C" becomes "ABC". value is a copy, so the
// caller's text stays as it was.
QString sanitize(QString value)
{
    value.removeIf([](QChar c) { return c == u'<' || c == u'>' || c == u'\r' || c == u'\n' || c == u'\f'; });
    return value;
}

QString command(QDateTime const &dateTimeOn, QString const &call, QString const &grid, QString const &band,
                QString const &frequency, QString const &operatorCall, QString const &name, QString const &comments,
                QString const &rptSent, QString const &rptReceived, QVariantMap const &additionalFields)
{
    QString extras;
    int unnamed = 0;
    // The map iterates in key order, and the numbered slots are handed out in that order: FOO,
    // STATE and ZAP become fldOther1, fldState and fldOther2.
    for (auto it = additionalFields.cbegin(); it != additionalFields.cend(); ++it) {
        QString field = N3FJP_ADIF_MAP.value(it.key());
        // value() yields an empty string for an unknown key. The same holds for "*9", which is how
        // the test below notices that the slots have run out.
        if (field.isEmpty())
            field = N3FJP_ADIF_MAP.value(QStringLiteral("*%1").arg(++unnamed));
        if (field.isEmpty())
            break; // a ninth field without a name of its own ends the list
        // Values are cleaned here because extras goes into the template as it is; sanitizing it
        // there would strip its own tags.
        extras += QStringLiteral("<%1>%2</%1>").arg(field, sanitize(it.value().toString()));
    }
    QString bandText = band;
    bandText.remove(u'm');
    // One pass over the template, so that nothing in a value is taken for a place marker.
    return QStringLiteral("<CMD><ADDDIRECT><EXCLUDEDUPES>TRUE</EXCLUDEDUPES><STAYOPEN>FALSE</STAYOPEN>"
                          "<fldDateStr>%1</fldDateStr><fldTimeOnStr>%2</fldTimeOnStr><fldCall>%3</fldCall>"
                          "<fldGridR>%4</fldGridR><fldBand>%5</fldBand><fldFrequency>%6</fldFrequency>"
                          "<fldMode>ZEL</fldMode><fldOperator>%7</fldOperator><fldNameR>%8</fldNameR>"
                          "<fldComments>%9</fldComments><fldRstS>%10</fldRstS><fldRstR>%11</fldRstR>%12</CMD>")
        .arg(sanitize(dateTimeOn.toString(QStringLiteral("yyyy/MM/dd"))),
             sanitize(dateTimeOn.toString(QStringLiteral("H:mm"))), sanitize(call), sanitize(grid), sanitize(bandText),
             sanitize(frequency), sanitize(operatorCall), sanitize(name), sanitize(comments), sanitize(rptSent),
             sanitize(rptReceived), extras);
}

// send calls the sender without testing it, so it must be callable.
Outlet::Outlet(Sender sender, QObject *parent) : QObject{parent}, sender_{std::move(sender)} {}

bool Outlet::send(QString const &host, quint16 port, QString const &command)
{
    if (!sender_(host, port, command.toLocal8Bit(), true, kSendTimeoutMs))
        return false;
    // Host and port are captured by value because the caller's references may be gone when the
    // timer fires. With this object as context, destroying the Outlet cancels a pending check.
    QTimer::singleShot(kLogCheckDelayMs, Qt::PreciseTimer, this, [this, host, port] {
        // The results are ignored, since send has already reported the command as sent.
        sender_(host, port, QByteArrayLiteral("<CMD><CHECKLOG></CMD>"), true, kCheckTimeoutMs);
        sender_(host, port, QByteArrayLiteral("\r\n"), true, kCheckTimeoutMs);
    });
    return true;
}
} // namespace N3FJP

namespace N1MM {
// ADIF closes a record with this tag, so a record that already ended in one would carry two.
QByteArray datagram(QByteArray const &adif) { return adif + " <eor>"; }

qint64 send(QString const &host, quint16 port, QByteArray const &adif)
{
    QHostAddress const address(host);
    if (address.isNull())
        return -1; // a name, not an address (a null address would mean this host)
    // An unbound socket is enough for a single datagram. The returned byte count says that the
    // system took the data, not that the logger received it.
    QUdpSocket socket;
    return socket.writeDatagram(datagram(adif), address, port);
}
} // namespace N1MM
