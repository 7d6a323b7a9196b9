// Decode scheduling: which decode windows are complete in the shared decode buffer, and the
// start of one decoder pass over them.
#include "Detector.h"
#include "DriftingDateTime.h"
#include "UI_Constructor.h"
#include "ZELSubmode.h"
#include "dec_data.h"

#include <QMutexLocker>

QLoggingCategory const &decoder_zel()
{
    static QLoggingCategory const category{"decoder.zel", QtWarningMsg};
    return category;
}

namespace {
int submodeIndex(int submode)
{
    switch (submode) {
    case 1:
        return 1;
    case 2:
        return 2;
    case 4:
        return 3;
    case 8:
        return 4;
    default:
        return 0;
    }
}
} // namespace

// One pass of the current submode each time the sample count enters a new period of it: the
// window is the whole period just completed.
void UI_Constructor::decode(int k)
{
    if (!m_monitoring || !m_decoder || !m_detector)
        return;
    int const submode = m_nSubMode;
    int const frames = ZEL::Submode::samplesPerPeriod(submode);
    int const cycle = ZEL::Submode::computeCycleForDecode(submode, k);
    int const previous = std::exchange(m_lastDecodeCycle, cycle);
    if (previous < 0 || previous == cycle || m_decoderBusy)
        return;

    int const period = ZEL::Submode::period(submode);
    qint64 const now = DriftingDateTime::currentMSecsSinceEpoch() / 1000;
    qint64 const periodStart = (now / period) * period - period; // the period that just ended
    auto const start = QDateTime::fromSecsSinceEpoch(periodStart, Qt::UTC).time();
    {
        QMutexLocker guard{m_detector->getMutex()};
        dec_data.period_start = start.hour() * 10000 + start.minute() * 100 + start.second();
        dec_data.rx_offset = m_freq;
        dec_data.newdat = true;
        dec_data.filter_low = 0;
        dec_data.filter_high = 5000;
        dec_data.sync_events = false;
        for (int i = 0; i < qv::kSubmodeCount; ++i) {
            dec_data.window_start[i] = 0;
            dec_data.window_size[i] = 0;
        }
        int const index = submodeIndex(submode);
        dec_data.window_start[index] = previous * frames;
        dec_data.window_size[index] = frames;
        dec_data.nsubmodes = 1 << index;
        decodeBusy(true);
        m_decodeDialFrequency = dialFrequency();
        m_decoder->decode();
    }
    qCDebug(decoder_zel) << "decode started for" << ZEL::Submode::name(submode) << "period" << dec_data.period_start
                         << "window" << previous * frames << frames;
}

bool UI_Constructor::decodeEnqueueReady(int, int) { return false; }

bool UI_Constructor::decodeEnqueueReadyExperiment(int, int) { return false; }

bool UI_Constructor::isDecodeReady(int, int, int, int *, int *, int *, int *, int *) { return false; }

bool UI_Constructor::decodeProcessQueue(int *) { return false; }

void UI_Constructor::decodeStart() {}

void UI_Constructor::decodeBusy(bool busy)
{
    m_decoderBusy = busy;
    if (busy)
        m_lastDecodeStart = QDateTime::currentDateTimeUtc();
}

void UI_Constructor::decodeDone() { decodeBusy(false); }
