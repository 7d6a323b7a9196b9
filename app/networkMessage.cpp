// The local API's requests: one table from request type to the function that serves it, the entry
// that dispatches on it, and the RIG and WINDOW requests.
#include "ApiValues.h"
#include "MessageLength.h"
#include "UI_Constructor.h"
#include "networkRequests.h"
#include "ui_mainwindow.h"

#include <QHash>

#include <exception>
#include <iterator>

namespace qv::api {

using namespace ::api; // the value conversions

// All parts but the window are held by value, so a Request copied for a later answer stays usable
// after the Message is gone. The window is held by reference and has to outlive every such copy.
Request::Request(UI_Constructor &window, Message const &message, ApiAsker const &from)
    : w{window}, type{message.type()}, value{message.value()}, params{message.params()}, id{message.id()}, asker{from}
{}

void Request::reply(QString const &replyType, QString const &replyValue, QVariantMap replyParams) const
{
    // The fourth argument selects the overload below, so this is no recursion; true lets the UDP
    // copy go out.
    reply(replyType, replyValue, std::move(replyParams), true);
}

void Request::reply(QString const &replyType, QString const &replyValue, QVariantMap replyParams, bool udp) const
{
    // The map arrived by value, so the caller's own is untouched. Inserting replaces an "_ID" that
    // a handler may have put in, so the reply carries the request's identifier whatever the
    // handler filled in.
    replyParams.insert(QStringLiteral("_ID"), id);
    send(w, replyType, replyValue, replyParams, udp, Sent::replyTo(asker));
}

// On true the caller has to stop and itself return true, as inboxStoreMessage does: the client
// already has its answer, and false would log the request as one that could not be processed.
bool refuseTooLong(Request const &r, QString const &text)
{
    if (ZEL::messageLengthFits(text.size()))
        return false;
    QString const reason = ZEL::messageTooLongText(text.size());
    qCWarning(mainwindow_zel) << "network message" << r.type << "refused:" << reason;
    r.reply(QStringLiteral("API.ERROR"), reason);
    return true;
}

// clang-format off
namespace {
// A new request type needs a row here and a handler declared in networkRequests.h. The type is
// matched exactly, capitals included.
Route const kRoutes[] = {
    {"RIG.GET_PTT",                         rigGetPtt},
    {"RIG.SET_TUNE",                        rigSetTune},
    {"RIG.TX_HALT",                         rigTxHalt},
    {"RIG.GET_FREQ",                        rigGetFreq},
    {"RIG.SET_FREQ",                        rigSetFreq},
    {"WINDOW.RAISE",                        windowRaise},
    {"STATION.GET_CALLSIGN",                stationGetCallsign},
    {"STATION.GET_GRID",                    stationGetGrid},
    {"STATION.SET_GRID",                    stationSetGrid},
    {"STATION.GET_INFO",                    stationGetInfo},
    {"STATION.SET_INFO",                    stationSetInfo},
    {"STATION.GET_STATUS",                  stationGetStatus},
    {"STATION.SET_STATUS",                  stationSetStatus},
    {"STATION.VERSION",                     stationVersion},
    {"STATION.GET_OS",                      stationGetOs},
    {"STATION.GET_SPOT",                    stationGetSpot},
    {"STATION.SET_SPOT",                    stationSetSpot},
    {"STATION.GET_CONFIG",                  stationGetConfig},
    {"STATION.SET_MONITOR",                 stationSetMonitor},
    {"STATION.SET_TX_ENABLED",              stationSetTxEnabled},
    {"STATION.SET_AUTO_REPLY",              stationSetAutoReply},
    {"STATION.SET_ZELHB",                   stationSetZelHb},
    {"STATION.SET_HBACK",                   stationSetHbAck},
    {"STATION.SET_MULTI_DECODER",           stationSetMultiDecoder},
    {"STATION.SET_HB_INTERVAL",             stationSetHbInterval},
    {"STATION.SET_HB_TIMER",                stationSetHbTimer},
    {"STATION.SEND_HB",                     stationSendHb},
    {"STATION.SET_AUTOREPLY_CONFIRMATION",  stationSetAutoreplyConfirmation},
    {"STATION.AUTOREPLY_CONFIRM_RESPONSE",  stationAutoreplyConfirmResponse},
    {"STATION.SET_GROUPS",                  stationSetGroups},
    {"STATION.SET_AVOID_ALLCALL",           stationSetAvoidAllcall},
    {"RX.GET_CALL_ACTIVITY",                rxGetCallActivity},
    {"RX.GET_CALL_SELECTED",                rxGetCallSelected},
    {"RX.GET_BAND_ACTIVITY",                rxGetBandActivity},
    {"RX.GET_TEXT",                         rxGetText},
    {"RX.GET_FREE_OFFSETS",                 rxGetFreeOffsets},
    {"RX.GET_FILTER",                       rxGetFilter},
    {"RX.SET_FILTER",                       rxSetFilter},
    {"RX.SET_FILTER_ENABLED",               rxSetFilterEnabled},
    {"TX.GET_TEXT",                         txGetText},
    {"TX.SET_TEXT",                         txSetText},
    {"TX.SEND_MESSAGE",                     txSendMessage},
    {"TX.GET_QUEUE_DEPTH",                  txGetQueueDepth},
    {"MODE.GET_SPEED",                      modeGetSpeed},
    {"MODE.SET_SPEED",                      modeSetSpeed},
    {"INBOX.GET_MESSAGES",                  inboxGetMessages},
    {"INBOX.STORE_MESSAGE",                 inboxStoreMessage},
};
// clang-format on

Handler handlerFor(QString const &type)
{
    // Built on the first call and kept from then on, so a later request costs one hash lookup
    // instead of a walk through the rows.
    static QHash<QString, Handler> const table = [] {
        QHash<QString, Handler> t;
        // Inserting replaces an equal key: of two rows with the same type, the later one would
        // serve the request.
        for (auto const &route : kRoutes)
            t.insert(QString::fromLatin1(route.type), route.handler);
        return t;
    }();
    // An unknown type gives null and adds no entry; networkMessage tests for null before it calls.
    return table.value(type, nullptr);
}
} // namespace

// The count is written unconditionally, so the pointer must be valid. The rows are static: the
// caller may keep the result but must not free it.
Route const *routes(qsizetype *count)
{
    *count = qsizetype(std::size(kRoutes));
    return kRoutes;
}

// ---- RIG and WINDOW ----

bool rigGetPtt(Request const &r)
{
    auto &w = r.w;
    // The message text is given only while transmitting, so a client cannot take an earlier text
    // for one on the air.
    r.reply(QStringLiteral("RIG.PTT_STATUS"), {},
            {{QStringLiteral("PTT"), w.m_transmitting},
             {QStringLiteral("MESSAGE"), w.m_transmitting ? w.m_txMessageText : QString{}}});
    return true;
}

bool rigSetTune(Request const &r)
{
    auto &w = r.w;
    bool const on = switchValue(r.value);
    // Setting the button's state from code does not emit clicked, so the slot has to be called by
    // hand afterwards.
    w.ui->tuneButton->setChecked(on);
    w.on_tuneButton_clicked(on); // as the menu's tune action does
    // The state is read back from the button after the slot has run: had the slot released the
    // button again, the reply would say false although the request said on.
    r.reply(QStringLiteral("RIG.SET_TUNE"), {}, {{QStringLiteral("value"), w.ui->tuneButton->isChecked()}});
    return true;
}

bool rigTxHalt(Request const &r)
{
    auto &w = r.w;
    w.on_stopTxButton_clicked();
    // Read after the halt, so the reply tells the button's state as the halt left it.
    r.reply(QStringLiteral("RIG.TX_HALT"), {}, {{QStringLiteral("value"), w.ui->monitorTxButton->isChecked()}});
    return true;
}

bool rigGetFreq(Request const &r)
{
    auto &w = r.w;
    // This request also triggers a KIVORA status, before the JSON reply and whether or not that
    // reply goes out over UDP.
    sendKivorStatus(w);
    // One reading serves both FREQ and DIAL, so the two cannot disagree within a reply.
    quint64 const dial = w.dialFrequency();
    qint64 const offset = w.m_freq;
    // With KIVORA on the UDP API's server and port, the JSON reply goes to TCP clients only.
    r.reply(QStringLiteral("RIG.FREQ"), {},
            {{QStringLiteral("FREQ"), quint64(frequencySum(qint64(dial), offset))},
             {QStringLiteral("DIAL"), dial},
             {QStringLiteral("OFFSET"), quint64(offset)}},
            !kivorShadowsUdpApi(*w.m_config));
    return true;
}

// Dial and offset are taken independently: a request may carry either or both, and a dial that is
// refused does not stop the offset from being applied. With neither usable, nothing changes and
// the request still counts as taken.
bool rigSetFreq(Request const &r)
{
    auto &w = r.w;
    // A dial outside 1 .. 2,147,483,647 Hz would reach the rig as a meaningless frequency.
    if (auto const dial = dialParam(r.params)) {
        w.setRig(Radio::Frequency(*dial));
        w.displayDialFrequency();
    }
    if (auto const offset = intParam(r.params, QStringLiteral("OFFSET")))
        w.changeFreq(*offset);
    return true; // no reply: RIG.GET_FREQ tells the outcome
}

bool windowRaise(Request const &r)
{
    auto &w = r.w;
    w.setWindowState(Qt::WindowActive); // active alone: ends a minimized or maximized state
    w.activateWindow();
    // Activating asks for the keyboard focus, raising changes the stacking order; neither does the
    // other's work on every platform.
    w.raise();
    return true;
}

} // namespace qv::api

// For requests that did not come from a TCP client: the empty asker means that no such client is
// named for the reply.
void UI_Constructor::networkMessage(Message const &message) { networkMessage(message, ApiAsker{}); }

void UI_Constructor::networkMessage(Message const &message, ApiAsker const &asker)
{
    QString const type = message.type();
    if (type == QLatin1String("PING"))
        return; // a client's keep-alive: no reply, no log line
    qCDebug(mainwindow_zel) << "try processing network message" << type << message.id();
    // Two cases fall through to the last log line: no handler for the type, and a handler that
    // returned false. The client gets no reply from here in either case.
    if (auto const handler = qv::api::handlerFor(type)) {
        try {
            // The Request is a temporary that ends with this call, so a handler that answers later
            // must copy it and not keep a reference.
            if (handler(qv::api::Request{*this, message, asker}))
                return;
        } catch (std::exception const &e) {
            // No handler may end the program from a client's request: the request gets no reply.
            qCWarning(mainwindow_zel) << "network message" << type << "failed:" << e.what();
            // Leaving here keeps a failed request from being logged a second time as one of an
            // unknown type.
            return;
        }
    }
    qCDebug(mainwindow_zel) << "Unable to process networkMessage:" << type;
}
