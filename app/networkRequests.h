#pragma once
// The local API's request handlers: one function per request type, in the family files named
// below, and the one table from type to handler in networkMessage.cpp. A handler reads the request
// with the conversions of ApiValues.h and sends at most one reply through Request::reply; one that
// answers later keeps a copy of the Request, and with it the asker its answer goes to.
#include "ApiAsker.h"
#include "Message.h"

#include <QString>
#include <QVariantMap>

class Configuration;
class UI_Constructor;

namespace qv::api {

// One request being served: its parts as the handlers read them.
struct Request
{
    Request(UI_Constructor &window, Message const &message, ApiAsker const &from);

    UI_Constructor &w;
    QString type;
    QString value; // a JSON value that was not a string arrives as the empty text
    QVariantMap params;
    qint64 id;      // 0 when absent or not a number: the reply then gets a new one
    ApiAsker asker; // the TCP client that asked it, none for a request that came another way

    // The reply on every enabled transport, over TCP to the asker alone: params plus "_ID", the
    // request's identifier.
    void reply(QString const &type, QString const &value = {}, QVariantMap params = {}) const;
    // As reply, leaving the UDP copy out when udp is false.
    void reply(QString const &type, QString const &value, QVariantMap params, bool udp) const;
};

// A text to be sent that is longer than a message can be: answers "API.ERROR" with the reason,
// logs it and returns true (the request is refused); false when the text may go on.
bool refuseTooLong(Request const &r, QString const &text);

// False when the request is not taken: it ends like a type outside the request set.
using Handler = bool (*)(Request const &);

struct Route
{
    char const *type;
    Handler handler;
};

// The whole request set, type to handler (networkMessage.cpp).
Route const *routes(qsizetype *count);

// ---- Output helpers (networkOutput.cpp) ----

// KIVORA aimed at the UDP API's own server name and port: the JSON copy of the status and of the
// frequency reply must not go there as well.
bool kivorShadowsUdpApi(Configuration const &config);
// What a message sent to the local API is: the program's own, for every client (its "_ID" 0 or
// less), or a request's answer, for the TCP client that asked (none when it came another way)
// whatever the identifier, and over UDP also when alike the datagram before.
struct Sent
{
    static Sent unasked() { return {}; }
    static Sent replyTo(ApiAsker const &asker) { return {true, asker}; }

    bool reply = false;
    ApiAsker asker;
};
// The main window's sending step with the UDP copy left out when udp is false.
void send(UI_Constructor &w, QString const &type, QString const &value, QVariantMap const &params, bool udp, Sent sent);
// The KIVORA status of the station, when the mapper exists and the protocol is on.
void sendKivorStatus(UI_Constructor &w);
// The last 1024 characters of a text (RX.TEXT, TX.TEXT).
QString tail1024(QString const &text);

// ---- RIG and WINDOW (networkMessage.cpp) ----
bool rigGetPtt(Request const &);
bool rigSetTune(Request const &);
bool rigTxHalt(Request const &);
bool rigGetFreq(Request const &);
bool rigSetFreq(Request const &);
bool windowRaise(Request const &);

// ---- STATION (networkStation.cpp) ----
bool stationGetCallsign(Request const &);
bool stationGetGrid(Request const &);
bool stationSetGrid(Request const &);
bool stationGetInfo(Request const &);
bool stationSetInfo(Request const &);
bool stationGetStatus(Request const &);
bool stationSetStatus(Request const &);
bool stationVersion(Request const &);
bool stationGetOs(Request const &);
bool stationGetSpot(Request const &);
bool stationSetSpot(Request const &);
bool stationGetConfig(Request const &);
bool stationSetMonitor(Request const &);
bool stationSetTxEnabled(Request const &);
bool stationSetAutoReply(Request const &);
bool stationSetZelHb(Request const &);
bool stationSetHbAck(Request const &);
bool stationSetMultiDecoder(Request const &);
bool stationSetHbInterval(Request const &);
bool stationSetHbTimer(Request const &);
bool stationSendHb(Request const &);
bool stationSetAutoreplyConfirmation(Request const &);
bool stationAutoreplyConfirmResponse(Request const &);
bool stationSetGroups(Request const &);
bool stationSetAvoidAllcall(Request const &);

// ---- RX, TX and MODE (networkRxTx.cpp) ----
bool rxGetCallActivity(Request const &);
bool rxGetCallSelected(Request const &);
bool rxGetBandActivity(Request const &);
bool rxGetText(Request const &);
bool rxGetFreeOffsets(Request const &);
bool rxGetFilter(Request const &);
bool rxSetFilter(Request const &);
bool rxSetFilterEnabled(Request const &);
bool txGetText(Request const &);
bool txSetText(Request const &);
bool txSendMessage(Request const &);
bool txGetQueueDepth(Request const &);
bool modeGetSpeed(Request const &);
bool modeSetSpeed(Request const &);

// ---- INBOX (networkInbox.cpp) ----
bool inboxGetMessages(Request const &);
bool inboxStoreMessage(Request const &);

} // namespace qv::api
