// Decode scheduling: after every audio block, which windows of the 60-second ring are ready per
// submode, whether a pass may start now, the parameter block of the shared decode buffer, and
// the start and end of one pass. The rules themselves are in decode_rules.
#include "Detector.h"
#include "DriftingDateTime.h"
#include "TextLogs.h"
#include "UI_Constructor.h"
#include "WideGraph.h"
#include "ZELSubmode.h"
#include "dec_data.h"
#include "decode_rules.h"
#include "ui_mainwindow.h"

#include <QFile>
#include <QMutexLocker>

// Created on first use. The warning level keeps the many debug lines of this file silent until
// logging rules enable them.
QLoggingCategory const &decoder_zel()
{
    static QLoggingCategory const category{"decoder.zel", QtWarningMsg};
    return category;
}

namespace {
// Elapsed times since a decode start or a stall warning are measured on this clock, whereas period
// starts use currentDateTimeUtc. Times from the two should not be mixed in one difference.
QDateTime plainUtcNow() { return QDateTime::fromMSecsSinceEpoch(DriftingDateTime::systemMSecsSinceEpoch(), Qt::UTC); }

bool multiDecoding(UI_Constructor const &w) { return w.ui && w.ui->actionModeMultiDecoder->isChecked(); }
} // namespace

// Runs with the sample count after an audio block. It queues the windows that are ready, checks
// whether a pass must wait, lets decodeProcessQueue fill the shared buffer and then calls
// decodeStart. Any step may end the call; windows still queued wait for a later one.
void UI_Constructor::decode(int k)
{
    // Stored before any return, so the next call compares with this block even if nothing was
    // decoded.
    const int k0 = std::exchange(m_decodeK0, k);
    qCDebug(decoder_zel) << "decoder checking if ready..."
                         << "k" << k << "k0" << k0 << "busy?" << (m_decoderBusy ? "true" : "false") << "lock exists?"
                         << (QFile::exists(m_config->temp_dir().absoluteFilePath(QStringLiteral(".lock"))) ? "true"
                                                                                                           : "false");
    if (k == k0) {
        qCDebug(decoder_zel) << "--> decoder stream has not advanced";
        return;
    }
    if (!m_monitoring) {
        qCDebug(decoder_zel) << "--> decoder stream is not active";
        return;
    }
    // Queueing comes before the hold check below, so windows that become ready during a
    // transmission or pause are not lost. The enqueue call must stay on the left of the "||", or a
    // filled queue would skip it.
    if (decodeEnqueueReadyExperiment(k, k0) || !m_decodeQueue.isEmpty())
        qCDebug(decoder_zel) << "--> decoder is ready to be run with" << m_decodeQueue.size() << "decode periods";

    const int postTransmitDelay = qv::rx::postTransmitDelayMs(m_nSubMode);
    // -1 stands for no pass started yet.
    const qint64 lastStart = m_lastDecodeStart.isValid() ? m_lastDecodeStart.toMSecsSinceEpoch() : -1;
    // A transmit stop in the future (the clock was stepped back) holds nothing back either.
    const bool afterTransmit = !m_transmitting && isInDecodeDelayThreshold(postTransmitDelay) &&
                               m_lastTxStopTime <= DriftingDateTime::currentDateTimeUtc();
    switch (qv::rx::decodeHold(m_transmitting, lastStart, DriftingDateTime::systemMSecsSinceEpoch(), afterTransmit)) {
    case qv::rx::DecodeHold::Transmitting:
        qCDebug(decoder_zel) << "--> decoder paused during transmit";
        return;
    case qv::rx::DecodeHold::AfterStart:
        qCDebug(decoder_zel) << "--> decoder paused for 1000 ms after last decode start";
        return;
    case qv::rx::DecodeHold::AfterTransmit:
        qCDebug(decoder_zel) << "--> decoder paused for" << postTransmitDelay << "ms after transmit stop";
        return;
    case qv::rx::DecodeHold::None:
        break;
    }
    int submode = -1;
    if (decodeProcessQueue(&submode))
        decodeStart();
}

bool UI_Constructor::decodeEnqueueReady(int, int) { return false; }

bool UI_Constructor::isDecodeReady(int, int, int, int *, int *, int *, int *, int *) { return false; }

// Tells whether this call added windows, not whether any are waiting; decode tests the queue
// itself for that.
bool UI_Constructor::decodeEnqueueReadyExperiment(int k, int)
{
    qv::rx::EnqueueInput in;
    in.k = k;
    in.multi = multiDecoding(*this);
    in.currentSubmode = m_nSubMode;
    WideGraph const *waterfall = m_wideGraph.data();
    // Without a waterfall no submode is auto-synced.
    in.autoSync = [waterfall](int s) { return waterfall && waterfall->shouldAutoSyncSubmode(s); };
    const QList<qv::rx::DecodeWindow> windows = qv::rx::readyWindows(in, m_lastEnqueuePosition, m_lastFullCycleStart);
    for (auto const &w : windows)
        m_decodeQueue.append(DecodeParams{w.submode, w.start, w.size});
    return !windows.isEmpty();
}

// Moves queued windows into the shared decode buffer and fills in its parameters. True means that
// the buffer is ready for decodeStart; while a pass is running the queue is left alone and the
// result is false.
bool UI_Constructor::decodeProcessQueue(int *submode)
{
    if (!m_detector)
        return false;
    // The same mutex that dataSink hands to the spectrum step, so the buffer's fields are not
    // changed under other holders of the lock.
    QMutexLocker lock{m_detector->getMutex()};
    const QDateTime now = plainUtcNow();
    if (m_decoderBusy) {
        const qint64 s = m_lastDecodeStart.isValid() ? m_lastDecodeStart.secsTo(now) : 0;
        switch (qv::rx::busyStage(s)) {
        case qv::rx::BusyStage::Busy:
            qCDebug(decoder_zel) << "--> decoder is busy!";
            break;
        case qv::rx::BusyStage::Hanging:
            qCDebug(decoder_zel) << "--> decoder is hanging!" << QStringLiteral("(%1 seconds)").arg(s);
            break;
        case qv::rx::BusyStage::Hung: {
            qCDebug(decoder_zel) << "--> decoder should be killed!" << QStringLiteral("(%1 seconds)").arg(s);
            // A pass that never ends blocks every later one; say so once a minute instead of
            // showing "Decoding" for ever. The mark stays: the one worker may still finish.
            const qint64 sinceWarning = m_lastHungWarning.isValid() ? m_lastHungWarning.secsTo(now) : -1;
            // -1 means no warning yet, so the first comes at once and the next after 60 seconds. A
            // clock set back also gives a negative value and warns again.
            if (sinceWarning < 0 || sinceWarning >= 60) {
                m_lastHungWarning = now;
                qCWarning(decoder_zel) << "the decoder has not finished its pass for" << s << "seconds";
                const QString text = tr("Decoder not responding (%1 s)").arg(s);
                m_txStatusLabel.setText(tr("Decoder stalled"));
                // Released early so that showing the message does not hold up the detector.
                // Nothing after this touches the shared buffer.
                lock.unlock();
                showStatusMessage(text);
            }
            break;
        }
        }
        return false;
    }
    if (m_decodeQueue.isEmpty()) {
        qCDebug(decoder_zel) << "--> decoder has nothing to process!";
        return false;
    }
    const bool multi = multiDecoding(*this);
    if (m_decodeQueue.size() > qv::rx::maxWindowsPerPass(multi))
        qCDebug(decoder_zel) << "--> decoder skipping at least 1 decode cycle"
                             << "count" << m_decodeQueue.size() << "max" << qv::rx::maxWindowsPerPass(multi);

    const qv::rx::Drain drained = qv::rx::drainWindows(m_decodeQueue, multi, m_nSubMode, dec_data);
    // A negative submode means that draining left no window to decode, so no pass starts.
    if (drained.smallest < 0) {
        qCDebug(decoder_zel) << "--> decoder has no segments to decode!";
        return false;
    }
    WideGraph const *waterfall = m_wideGraph.data();
    // Sync events are wanted for either reason: to display decode attempts or to feed auto-sync.
    dec_data.sync_events = waterfall && (waterfall->shouldDisplayDecodeAttempts() || waterfall->isAutoSyncEnabled());
    dec_data.newdat = true;
    // The period is that of the smallest submode drained, which sets the start time given to the
    // whole pass.
    const auto start =
        qv::rx::periodStart(DriftingDateTime::currentDateTimeUtc(), ZEL::Submode::period(drained.smallest));
    dec_data.period_start = start.hhmmss;
    dec_data.rx_offset = m_freq;
    const bool filter = waterfall && waterfall->filterEnabled();
    // With the filter off, or without a waterfall, the range is 0 to 5000.
    dec_data.filter_low = filter ? waterfall->filterMinimum() : 0;
    dec_data.filter_high = filter ? waterfall->filterMaximum() : 5000;

    // The receive log's header goes before the first line of a new UTC day of the passes.
    if (qv::rx::newLogDay(m_lastDecodePeriodDate, start.date))
        m_textLogs->setHeaderDue(true);
    m_lastDecodePeriod = start.hhmmss;
    // Must come after the newLogDay test above, which compares the previous pass's date with the
    // new one.
    m_lastDecodePeriodDate = start.date;
    if (submode)
        *submode = drained.smallest;
    return true;
}

void UI_Constructor::decodeStart()
{
    if (!m_detector || !m_decoder)
        return;
    QMutexLocker lock{m_detector->getMutex()};
    // decodeProcessQueue has given up the lock in between, so the flag is tested again under this
    // one.
    if (m_decoderBusy) {
        qCDebug(decoder_zel) << "--> decoder cannot start...busy (busy flag)";
        return;
    }
    decodeBusy(true);
    // The trace loops over the submodes, so it is built only when debug output is on. A start of
    // 1200 with a size of 600 prints 1200, 1800 and (600).
    if (decoder_zel().isDebugEnabled()) {
        QDebug trace = QMessageLogger(__FILE__, __LINE__, Q_FUNC_INFO, decoder_zel().categoryName()).debug();
        trace << "--> decoder starting"
              << " --> kin:" << dec_data.kin << " --> newdat:" << (dec_data.newdat ? "true" : "false")
              << " --> nsubmodes:" << dec_data.nsubmodes;
        for (int s : qv::rx::kSubmodes) {
            const int slot = qv::rx::submodeSlot(s);
            trace << QStringLiteral(" --> %1:").arg(QChar::fromLatin1(qv::rx::submodeLetter(s)))
                  << dec_data.window_start[slot] << dec_data.window_start[slot] + dec_data.window_size[slot]
                  << QStringLiteral("(%1)").arg(dec_data.window_size[slot]);
        }
    }
    // Settings are read anew for each pass, so a change takes effect at the next start.
    m_decoder->setDeepDecoding(m_config->deep_decoding());
    m_decoder->setCallsignHints(m_config->callsign_hints());
    m_decoder->setMyCall(m_config->my_callsign());
    m_decoder->decode();
}

void UI_Constructor::decodeBusy(bool busy)
{
    m_decoderBusy = busy;
    if (busy) {
        m_txStatusLabel.setText(tr("Decoding"));
        m_lastDecodeStart = plainUtcNow();
        // Keeps the dial frequency at which the pass began, as the radio may be retuned before it
        // ends. The start time above feeds the pause in decode and the stall check in
        // decodeProcessQueue.
        m_decodeDialFrequency = dialFrequency();
    }
    statusUpdate();
}

// Ends a pass: the buffer is marked as used, old cached frames are dropped, and the cleared busy
// flag lets the next decode call take up what has queued meanwhile.
void UI_Constructor::decodeDone()
{
    if (m_detector) {
        QMutexLocker lock{m_detector->getMutex()};
        dec_data.newdat = false;
    }
    // The header flag stays until writeAllTxt has written it: a day change noticed by a pass
    // without decodes still heads the day's first line.
    qv::rx::pruneFrameCache(m_frameCache, plainUtcNow());
    m_decoderBusy = false;
    // Forgetting the last warning makes a stall in a later pass reported at once, not after the
    // rest of the 60 seconds.
    m_lastHungWarning = QDateTime();
    statusUpdate();
}
