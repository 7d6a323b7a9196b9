// The local API's STATION requests: the station's identity, its reported texts and its operating
// options, and a client's answer to an automatic reply that waits for confirmation.
#include "ApiValues.h"
#include "SelfDestructMessageBox.h"
#include "TxLoop.h"
#include "UI_Constructor.h"
#include "Version.h"
#include "networkRequests.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QSysInfo>

#include <algorithm>

namespace qv::api {

using namespace ::api; // the value conversions

namespace {
// The joined groups as a list, sorted so that equal sets read the same.
QStringList groupList(Configuration const &config)
{
    // Serves requests that read or change the station's settings and operating switches. Plain
    // settings live in the configuration, while switches are the window's own buttons and actions,
    // changed through their toggled handlers or, for spotting and monitoring, by calling the click
    // slot, so that a client's change has the same effects as the operator's. Most setters then
    // read the state back for the reply. Answers to waiting automatic replies work on
    // m_pendingConfirmations, where taking an entry out decides who settles it. Every handler
    // returns true, also when its reply carries an error.
    QStringList groups = config.my_groups().values();
    std::sort(groups.begin(), groups.end());
    return groups;
}

// A checkable button or action set as a program change: its toggled handler runs only when the
// state changes.
template <typename Checkable>
bool setChecked(Checkable *item, bool on)
{
    item->setChecked(on);
    // Read after the change rather than returning the argument: if a handler flips the item back,
    // the caller reports the real state.
    return item->isChecked();
}
} // namespace

bool stationGetCallsign(Request const &r)
{
    r.reply(QStringLiteral("STATION.CALLSIGN"), r.w.m_config->my_callsign());
    return true;
}

bool stationGetGrid(Request const &r)
{
    r.reply(QStringLiteral("STATION.GRID"), r.w.m_config->my_grid());
    return true;
}

bool stationSetGrid(Request const &r)
{
    // The value is handed over as it came. The reply carries the grid the configuration then
    // holds, so a client can compare it with what it sent.
    r.w.m_config->set_dynamic_location(r.value);
    r.reply(QStringLiteral("STATION.GRID"), r.w.m_config->my_grid());
    return true;
}

bool stationGetInfo(Request const &r)
{
    r.reply(QStringLiteral("STATION.INFO"), r.w.m_config->my_info());
    return true;
}

bool stationSetInfo(Request const &r)
{
    if (refuseTooLong(r, r.value)) // sent as the answer to a query
        return true;
    // Reached only after the length check, so a refused text leaves the old info in place;
    // stationSetStatus keeps the same order.
    r.w.m_config->set_dynamic_station_info(r.value);
    r.reply(QStringLiteral("STATION.INFO"), r.w.m_config->my_info());
    return true;
}

bool stationGetStatus(Request const &r)
{
    r.reply(QStringLiteral("STATION.STATUS"), r.w.m_config->my_status());
    return true;
}

bool stationSetStatus(Request const &r)
{
    if (refuseTooLong(r, r.value)) // sent as the answer to a query
        return true;
    r.w.m_config->set_dynamic_station_status(r.value);
    r.reply(QStringLiteral("STATION.STATUS"), r.w.m_config->my_status());
    return true;
}

bool stationVersion(Request const &r)
{
    r.reply(QStringLiteral("STATION.VERSION"), {}, {{QStringLiteral("VERSION"), version()}});
    return true;
}

bool stationGetOs(Request const &r)
{
    r.reply(QStringLiteral("STATION.GET_OS"), {},
            {{QStringLiteral("OS_NAME"), QSysInfo::prettyProductName()},
             {QStringLiteral("OS_KERNEL"), QSysInfo::kernelType()},
             {QStringLiteral("OS_KERNEL_VERSION"), QSysInfo::kernelVersion()}});
    return true;
}

bool stationGetSpot(Request const &r)
{
    r.reply(QStringLiteral("STATION.SPOT"), {}, {{QStringLiteral("value"), r.w.ui->spotButton->isChecked()}});
    return true;
}

bool stationSetSpot(Request const &r)
{
    // The slot is called directly because setting the button's state from code emits no click. It
    // stores the setting and runs prepareSpotting, which sets the button from the configuration;
    // that is why the button can be read for the reply.
    r.w.on_spotButton_clicked(switchValue(r.value));
    r.reply(QStringLiteral("STATION.SPOT"), {}, {{QStringLiteral("value"), r.w.ui->spotButton->isChecked()}});
    return true;
}

bool stationGetConfig(Request const &r)
{
    auto &w = r.w;
    auto const &config = *w.m_config;
    // HB_TIMER_ACTIVE is taken from the heartbeat loop itself here, whereas stationSetHbTimer
    // reports the state of the button under the same name.
    r.reply(QStringLiteral("STATION.CONFIG"), {},
            {{QStringLiteral("AUTO_REPLY"), w.ui->actionModeAutoreply->isChecked()},
             {QStringLiteral("ZELHB"), w.ui->actionModeZELHB->isChecked()},
             {QStringLiteral("HBACK"), w.ui->actionHeartbeatAcknowledgements->isChecked()},
             {QStringLiteral("MULTI_DECODER"), w.ui->actionModeMultiDecoder->isChecked()},
             {QStringLiteral("HB_INTERVAL"), w.m_hbInterval},
             {QStringLiteral("HB_TIMER_ACTIVE"), w.m_hbLoop->isActive()},
             {QStringLiteral("MONITOR"), w.ui->monitorButton->isChecked()},
             {QStringLiteral("TX_ENABLED"), w.ui->monitorTxButton->isChecked()},
             {QStringLiteral("SPEED"), w.m_nSubMode},
             {QStringLiteral("CAN_HB"), w.canCurrentModeSendHeartbeat()},
             {QStringLiteral("AUTOREPLY_CONFIRMATION"), config.autoreply_confirmation()},
             {QStringLiteral("MY_GROUPS"), groupList(config)},
             {QStringLiteral("AVOID_ALLCALL"), config.avoid_allcall()}});
    return true;
}

bool stationSetMonitor(Request const &r)
{
    auto &w = r.w;
    // During a transmission the monitor state is left alone. The reply has the usual MONITOR field
    // with the unchanged state, plus an ERROR field that tells a client why nothing happened.
    if (w.m_transmitting) {
        r.reply(QStringLiteral("STATION.SET_MONITOR"), {},
                {{QStringLiteral("MONITOR"), w.ui->monitorButton->isChecked()},
                 {QStringLiteral("ERROR"), QStringLiteral("Cannot change RX while transmitting")}});
        return true;
    }
    // Calls the slot itself, since a state set from code would not raise the click signal.
    w.on_monitorButton_clicked(switchValue(r.value));
    r.reply(QStringLiteral("STATION.SET_MONITOR"), {}, {{QStringLiteral("MONITOR"), w.ui->monitorButton->isChecked()}});
    return true;
}

bool stationSetTxEnabled(Request const &r)
{
    bool const on = setChecked(r.w.ui->monitorTxButton, switchValue(r.value));
    r.reply(QStringLiteral("STATION.SET_TX_ENABLED"), {}, {{QStringLiteral("TX_ENABLED"), on}});
    return true;
}

bool stationSetAutoReply(Request const &r)
{
    bool const on = setChecked(r.w.ui->actionModeAutoreply, switchValue(r.value));
    r.reply(QStringLiteral("STATION.SET_AUTO_REPLY"), {}, {{QStringLiteral("AUTO_REPLY"), on}});
    return true;
}

bool stationSetZelHb(Request const &r)
{
    bool const on = setChecked(r.w.ui->actionModeZELHB, switchValue(r.value));
    r.reply(QStringLiteral("STATION.SET_ZELHB"), {}, {{QStringLiteral("ZELHB"), on}});
    return true;
}

bool stationSetHbAck(Request const &r)
{
    bool const on = setChecked(r.w.ui->actionHeartbeatAcknowledgements, switchValue(r.value));
    r.reply(QStringLiteral("STATION.SET_HBACK"), {}, {{QStringLiteral("HBACK"), on}});
    return true;
}

bool stationSetMultiDecoder(Request const &r)
{
    bool const on = setChecked(r.w.ui->actionModeMultiDecoder, switchValue(r.value));
    r.reply(QStringLiteral("STATION.SET_MULTI_DECODER"), {}, {{QStringLiteral("MULTI_DECODER"), on}});
    return true;
}

bool stationSetHbInterval(Request const &r)
{
    auto &w = r.w;
    // A negative interval is stored as 0: no loop runs with a period of 0 or less.
    qint32 const minutes = hbIntervalParam(r.params);
    w.m_hbInterval = minutes;
    // The loop is restarted with the new period only while the heartbeat button is down and the
    // interval is positive. With the button up, an interval of 15 is just stored and shown.
    if (w.ui->hbMacroButton->isChecked() && minutes > 0)
        w.m_hbLoop->onTxLoopPeriodChangeStart(hbIntervalMs(minutes));
    w.updateHBButtonDisplay();
    r.reply(QStringLiteral("STATION.SET_HB_INTERVAL"), {}, {{QStringLiteral("HB_INTERVAL"), w.m_hbInterval}});
    return true;
}

bool stationSetHbTimer(Request const &r)
{
    // Asking for the state the button already has runs no handler, so a second "on" does not start
    // the heartbeat again.
    setChecked(r.w.ui->hbMacroButton, switchValue(r.value));
    // Read back: with an interval of 0 the handler sends one heartbeat and releases the button.
    r.reply(QStringLiteral("STATION.SET_HB_TIMER"), {},
            {{QStringLiteral("HB_TIMER_ACTIVE"), r.w.ui->hbMacroButton->isChecked()}});
    return true;
}

bool stationSendHb(Request const &r)
{
    r.w.sendHB();
    // The reply says only that sendHB was called; it carries no result of the heartbeat.
    r.reply(QStringLiteral("STATION.SEND_HB"));
    return true;
}

bool stationSetAutoreplyConfirmation(Request const &r)
{
    bool const on = switchValue(r.value);
    r.w.m_config->set_autoreply_confirmation(on);
    // Unlike most setters here, this one echoes the value asked for instead of reading the setting
    // back.
    r.reply(QStringLiteral("STATION.AUTOREPLY_CONFIRMATION"), {}, {{QStringLiteral("AUTOREPLY_CONFIRMATION"), on}});
    return true;
}

bool stationAutoreplyConfirmResponse(Request const &r)
{
    auto &w = r.w;
    // Both values are read into locals and captured by copy, so the lambda does not depend on the
    // request, which could be gone by the time a queued call runs.
    int const confirmId = intParam(r.params, QStringLiteral("CONFIRM_ID"), 0);
    bool const accepted = switchValue(r.value);
    // Whichever comes first, this answer or the entry's expiry, takes the entry; the other finds
    // nothing. Runs at once on the window's own thread.
    QMetaObject::invokeMethod(
        &w,
        [&w, confirmId, accepted] {
            auto const it = w.m_pendingConfirmations.find(confirmId);
            // An id that is unknown or already settled ends here without any message to the
            // clients. A request without CONFIRM_ID looks up 0.
            if (it == w.m_pendingConfirmations.end())
                return;
            // Copied before the erase, which invalidates the iterator; the steps below need the
            // entry's timer, text and box. The entry has to leave the map before the box is
            // closed, or the box's finish would still find it.
            UI_Constructor::PendingConfirmation const entry = it.value();
            w.m_pendingConfirmations.erase(it);
            // Ends the expiry countdown, which has nothing left to settle once the entry is taken.
            if (entry.timer) {
                entry.timer->stop();
                delete entry.timer;
            }
            // Accepted only if queued: a yes that the full transmit queue refuses will not go out.
            bool const queued = accepted && w.enqueueTxMessage(entry.priority, entry.messageText, entry.offset,
                                                               entry.callback, entry.markersMaySend);
            // ACCEPTED is false both for a no and for a yes that the queue refused, so a client
            // cannot tell these apart from this field alone.
            w.sendNetworkMessage(QStringLiteral("STATION.AUTOREPLY_CONFIRMED"), QString{},
                                 {{QStringLiteral("_ID"), -1},
                                  {QStringLiteral("CONFIRM_ID"), confirmId},
                                  {QStringLiteral("ACCEPTED"), queued},
                                  {QStringLiteral("MESSAGE"), entry.messageText}});
            if (entry.box)
                entry.box->close(); // its finish finds no entry and only disposes of the box
        },
        Qt::AutoConnection);
    return true; // no reply of its own
}

bool stationSetGroups(Request const &r)
{
    auto &w = r.w;
    auto const asked = groupsParam(r.params);
    // All or nothing: on an error the configuration is not touched and the groups joined before
    // remain.
    if (!asked.error.isEmpty()) {
        r.reply(QStringLiteral("STATION.SET_GROUPS"), {}, {{QStringLiteral("ERROR"), asked.error}});
        return true;
    }
    w.m_config->setMyGroups(asked.groups);
    // The list is taken from the configuration, sorted, so its order may differ from the one the
    // client sent.
    r.reply(QStringLiteral("STATION.SET_GROUPS"), {}, {{QStringLiteral("GROUPS"), groupList(*w.m_config)}});
    return true;
}

bool stationSetAvoidAllcall(Request const &r)
{
    r.w.m_config->set_avoid_allcall(switchValue(r.value));
    r.reply(QStringLiteral("STATION.SET_AVOID_ALLCALL"), {},
            {{QStringLiteral("AVOID_ALLCALL"), r.w.m_config->avoid_allcall()}});
    return true;
}

} // namespace qv::api
