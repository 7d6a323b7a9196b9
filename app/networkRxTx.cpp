// The local API's RX, TX and MODE requests: what the station hears, free audio offsets, the
// waterfall's passband filter, the compose box, queued messages and the submode.
#include "ApiValues.h"
#include "DriftingDateTime.h"
#include "Locator.h"
#include "MessageLength.h"
#include "TransmitDecisions.h"
#include "TransmitTextEdit.h"
#include "UI_Constructor.h"
#include "WideGraph.h"
#include "ZELSubmode.h"
#include "networkRequests.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QTextEdit>

namespace qv::api {

using namespace ::api; // the value conversions

namespace {
// A heard station counts for free offsets when its last frame is at most this old.
constexpr qint64 kFreeOffsetsHeardSeconds = 29;

// Answers a client's requests about what was heard, the filter, the text to send and the submode.
// A handler gets one Request, works on the window it carries in r.w and replies from there, so a
// setter's answer shows the state the window ended up with, not the value asked for. It returns
// true once the request is dealt with, even if the answer was an error; only an empty message to
// send gives false. Heard data comes from m_callActivity and m_bandActivity, which these handlers
// just read.
QVariantMap filterParams(WideGraph const &graph)
{
    return {{QStringLiteral("CENTER"), graph.filterCenter()},
            {QStringLiteral("WIDTH"), graph.filterWidth()},
            {QStringLiteral("ENABLED"), graph.filterEnabled()}};
}
} // namespace

bool rxGetCallActivity(Request const &r)
{
    auto &w = r.w;
    QDateTime const now = DriftingDateTime::currentDateTimeUtc();
    int const agingMinutes = w.m_config->callsign_aging();
    QVariantMap calls;
    for (auto const &cd : std::as_const(w.m_callActivity)) {
        // An aging of 0 lists calls of any age. Otherwise whole minutes are compared: with an
        // aging of 5, a call heard 299 seconds ago gives 4 and is listed, one heard 300 seconds
        // ago gives 5 and is left out.
        if (agingMinutes != 0 && cd.utcTimestamp.secsTo(now) / 60 >= agingMinutes)
            continue;
        calls.insert(cd.call, QVariantMap{{QStringLiteral("SNR"), cd.snr},
                                          {QStringLiteral("GRID"), qv::reportableLocator(cd.grid)},
                                          {QStringLiteral("UTC"), cd.utcTimestamp.toMSecsSinceEpoch()}});
    }
    r.reply(QStringLiteral("RX.CALL_ACTIVITY"), {}, std::move(calls));
    return true;
}

bool rxGetCallSelected(Request const &r)
{
    r.reply(QStringLiteral("RX.CALL_SELECTED"), r.w.callsignSelected(false));
    return true;
}

bool rxGetBandActivity(Request const &r)
{
    QVariantMap offsets;
    for (auto it = r.w.m_bandActivity.cbegin(); it != r.w.m_bandActivity.cend(); ++it) {
        // The check must stay ahead of last(), which needs a non-empty list. Only the newest frame
        // of an offset is reported.
        if (it->isEmpty())
            continue;
        auto const &d = it->last();
        // The map's keys are strings, so the offsets come out in text order: "1000" stands before
        // "500".
        offsets.insert(QString::number(it.key()),
                       QVariantMap{{QStringLiteral("FREQ"), frequencySum(d.dial, d.offset)},
                                   {QStringLiteral("DIAL"), d.dial},
                                   {QStringLiteral("OFFSET"), d.offset},
                                   {QStringLiteral("TEXT"), d.text},
                                   {QStringLiteral("SNR"), d.snr},
                                   {QStringLiteral("UTC"), d.utcTimestamp.toMSecsSinceEpoch()}});
    }
    r.reply(QStringLiteral("RX.BAND_ACTIVITY"), {}, std::move(offsets));
    return true;
}

bool rxGetText(Request const &r)
{
    r.reply(QStringLiteral("RX.TEXT"), tail1024(r.w.ui->textEditRX->toPlainText()));
    return true;
}

bool rxGetFreeOffsets(Request const &r)
{
    auto &w = r.w;
    // A SPEED that names no submode falls back to the current one, named in the reply.
    int const submode = freeOffsetsSubmode(r.params, w.m_nSubMode);
    qint64 const low = intParam(r.params, QStringLiteral("LOW"), 500);
    qint64 const high = intParam(r.params, QStringLiteral("HIGH"), 2500);
    qint64 const bandwidth = ZEL::Submode::bandwidth(submode);

    QDateTime const now = DriftingDateTime::currentDateTimeUtc();
    QList<HeardStation> heard;
    for (auto it = w.m_bandActivity.cbegin(); it != w.m_bandActivity.cend(); ++it) {
        if (it->isEmpty())
            continue;
        auto const &last = it->last();
        // A frame 29 seconds old still counts and one of 30 does not. A frame stamped later than
        // now gives a negative age and counts too.
        if (last.utcTimestamp.secsTo(now) > kFreeOffsetsHeardSeconds)
            continue;
        // The width taken up follows from the submode of the station's own last frame, while the
        // width looked for follows from the submode asked for; the two may differ.
        heard.append({qint64(it.key()), qint64(ZEL::Submode::bandwidth(last.submode))});
    }

    QVariantList free;
    for (auto const &stretch : freeOffsets(heard, bandwidth, low, high))
        free.append(QVariantMap{{QStringLiteral("LOW"), stretch.low},
                                {QStringLiteral("HIGH"), stretch.high},
                                {QStringLiteral("WIDTH"), stretch.width}});
    // The submode and bounds really used go back with the result, so a client that left some out
    // learns which defaults applied.
    r.reply(QStringLiteral("RX.FREE_OFFSETS"), {},
            {{QStringLiteral("FREE"), free},
             {QStringLiteral("SPEED"), submode},
             {QStringLiteral("BANDWIDTH"), bandwidth},
             {QStringLiteral("LOW"), low},
             {QStringLiteral("HIGH"), high}});
    return true;
}

bool rxGetFilter(Request const &r)
{
    r.reply(QStringLiteral("RX.FILTER"), {}, filterParams(*r.w.m_wideGraph));
    return true;
}

bool rxSetFilter(Request const &r)
{
    auto &graph = *r.w.m_wideGraph;
    // CENTER and WIDTH are independent: one that yields no number leaves that half of the filter
    // alone, and the reply still reports both.
    if (auto const center = intParam(r.params, QStringLiteral("CENTER")))
        graph.setFilterCenter(*center);
    if (auto const width = intParam(r.params, QStringLiteral("WIDTH")))
        graph.setFilterWidth(*width);
    r.reply(QStringLiteral("RX.FILTER"), {}, filterParams(graph));
    return true;
}

bool rxSetFilterEnabled(Request const &r)
{
    auto &graph = *r.w.m_wideGraph;
    graph.setFilterEnabled(switchValue(r.value));
    r.reply(QStringLiteral("RX.SET_FILTER_ENABLED"), {}, {{QStringLiteral("ENABLED"), graph.filterEnabled()}});
    return true;
}

bool txGetText(Request const &r)
{
    r.reply(QStringLiteral("TX.TEXT"), tail1024(r.w.ui->extFreeTextMsgEdit->toPlainText()));
    return true;
}

bool txSetText(Request const &r)
{
    // A refusal counts as a handled request, hence true, and leaves the compose box as it was.
    if (refuseTooLong(r, r.value))
        return true;
    r.w.addMessageText(r.value, true, false); // nothing changes while a message is queued for transmit
    r.reply(QStringLiteral("TX.TEXT"), tail1024(r.w.ui->extFreeTextMsgEdit->toPlainText()));
    return true;
}

bool txSendMessage(Request const &r)
{
    if (r.value.isEmpty())
        return false;
    if (refuseTooLong(r, r.value))
        return true;
    // A message that does not get into the queue is reported as an error and processTxQueue is not
    // run for it.
    if (!r.w.enqueueMessage(100, r.value, -1, nullptr)) {
        r.reply(QStringLiteral("API.ERROR"), qv::tx::txQueueFullText());
        return true;
    }
    r.w.processTxQueue();
    return true; // no reply
}

bool txGetQueueDepth(Request const &r)
{
    auto const &w = r.w;
    // A message on the air with nothing waiting behind it still reports 1, so a client does not
    // take the station for idle. With 3 queued while transmitting the answer is 3, not 4.
    qint64 const queued = qint64(w.m_txQueue.size());
    r.reply(QStringLiteral("TX.QUEUE_DEPTH"), {},
            {{QStringLiteral("DEPTH"), queued == 0 && w.m_transmitting ? 1 : queued}});
    return true;
}

bool modeGetSpeed(Request const &r)
{
    r.reply(QStringLiteral("MODE.SPEED"), {}, {{QStringLiteral("SPEED"), r.w.m_nSubMode}});
    return true;
}

bool modeSetSpeed(Request const &r)
{
    auto &w = r.w;
    bool const present = r.params.contains(QStringLiteral("SPEED"));
    auto const asked = intParam(r.params, QStringLiteral("SPEED"));
    // Three cases: without SPEED the current submode is applied again; a number is tried as the
    // new submode; a SPEED that is present but yields no number changes nothing, and the reply
    // just names the current submode.
    if (!present || asked) {
        int const submode = asked.value_or(w.m_nSubMode);
        if (isSubmode(submode))
            w.setSubmode(submode); // its action goes on, the others off
        w.setupZEL();              // also for a number that names no submode: the current one again
    }
    r.reply(QStringLiteral("MODE.SET_SPEED"), {}, {{QStringLiteral("SPEED"), w.m_nSubMode}});
    return true;
}

} // namespace qv::api
