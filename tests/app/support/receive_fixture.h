#pragma once
// The receive road of the real main window on a fake clock: the window offscreen from the
// window fixture (rig None, own folders and settings), its sound input stopped so that only the
// test writes audio, the GUI tick stopped so that the test runs the activity chain itself, and
// decode passes planted in the real decoder thread: each pass records the parameter block it
// was given and reports the frames the test put on the air for it.
//
//   ReceiveFixture r;                        // clock at r.now
//   auto &w = r.start();                     // W2DEF in FN20, monitoring
//   r.receive({{frame, bits, 0, 1000.f}});   // one pass through the decoder thread
//   r.chain();                               // the activity chain in tick order
#include "APRSISClient.h"
#include "Detector.h"
#include "DriftingDateTime.h"
#include "NotificationAudio.h"
#include "PSKReporter.h"
#include "SoundInput.h"
#include "SpotClient.h"
#include "Varicode.h"
#include "WideGraph.h"
#include "ZELDecoder.h"
#include "window_fixture.h"
#include "zelcore/legacy_decoder.hpp"

#include <QCheckBox>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>

#include <atomic>
#include <functional>

namespace qvtest {

// A frame as a planted pass reports it.
struct Heard
{
    QString frame;
    int bits = 0;
    int submode = 0;
    float frequency = 1000.f;
    float dt = 0.f;
    int snr = -10;
    float quality = 1.f;
};

// What a planted pass was given.
struct PassRecord
{
    int utc = 0;
    int nsubmodes = 0;
    std::array<int, 5> starts{};
    std::array<int, 5> sizes{};
    bool syncEvents = false;
    int rxOffset = 0;
    int low = 0;
    int high = 0;
    qint64 startedMs = 0; // the fake clock when the pass ran
};

// The frames of a message as the transmit side builds them.
inline QList<QPair<QString, int>> framesOf(QString const &myCall, QString const &myGrid, QString const &selected,
                                           QString const &text, int submode, bool identify = false)
{
    return Varicode::buildMessageFrames(myCall, myGrid, selected, text, identify, false, submode);
}

// The waterfall's automatic drift correction on or off, without its stop after some decodes.
inline bool setAutoSync(UI_Constructor &w, bool on)
{
    auto *stop = w.m_wideGraph->findChild<QCheckBox *>(QStringLiteral("autoDriftAutoStopCheckBox"));
    auto *button = w.m_wideGraph->findChild<QPushButton *>(QStringLiteral("autoDriftButton"));
    if (!stop || !button)
        return false;
    stop->setChecked(false);
    button->setChecked(on);
    return w.m_wideGraph->isAutoSyncEnabled() == on;
}

class PlantedPasses
{
public:
    // `clock` is read when a pass runs (the decoder thread).
    explicit PlantedPasses(std::function<qint64()> clock) : clock_(std::move(clock))
    {
        ZEL::Decoder::setDecodePassForTesting(
            [this](zelcore::DecodeState const &s, zelcore::events::Callback cb) { return run(s, cb); });
    }
    ~PlantedPasses() { ZEL::Decoder::setDecodePassForTesting({}); }
    PlantedPasses(PlantedPasses const &) = delete;
    PlantedPasses &operator=(PlantedPasses const &) = delete;

    // The frames the next pass reports (passes without planted frames report none).
    void plant(QList<Heard> frames)
    {
        QMutexLocker lock{&mutex_};
        pending_.append(std::move(frames));
    }
    // While held, a pass waits before it reports anything (a decoder that hangs).
    void hold(bool on) { held_ = on; }
    // Passes run the decoder core on the audio they were given (still recorded).
    void useRealDecoder(bool on) { real_ = on; }

    QList<PassRecord> records() const
    {
        QMutexLocker lock{&mutex_};
        return records_;
    }
    int count() const
    {
        QMutexLocker lock{&mutex_};
        return int(records_.size());
    }

private:
    std::int64_t run(zelcore::DecodeState const &s, zelcore::events::Callback const &cb)
    {
        QList<Heard> frames;
        {
            QMutexLocker lock{&mutex_};
            PassRecord r;
            r.utc = s.utc;
            r.nsubmodes = s.nsubmodes;
            for (int i = 0; i < 5; ++i) {
                r.starts[std::size_t(i)] = s.starts[std::size_t(i)];
                r.sizes[std::size_t(i)] = s.sizes[std::size_t(i)];
            }
            r.syncEvents = s.sync_events;
            r.rxOffset = s.frequency;
            r.low = s.low_frequency;
            r.high = s.high_frequency;
            r.startedMs = clock_();
            records_.append(r);
            if (!pending_.isEmpty())
                frames = pending_.takeFirst();
        }
        if (real_)
            return zelcore::legacy_decode(s, cb);
        while (held_)
            QThread::msleep(2);
        cb(zelcore::events::DecodeStarted{s.nsubmodes});
        int lastSlot = -1;
        for (auto const &h : frames) {
            // As the core does: each submode's events follow its window's SyncStart.
            const int slot = h.submode == 8 ? 4 : h.submode == 4 ? 3 : h.submode;
            if (s.sync_events && slot != lastSlot && slot >= 0 && slot < 5) {
                cb(zelcore::events::SyncStart{s.starts[std::size_t(slot)], s.sizes[std::size_t(slot)]});
                lastSlot = slot;
            }
            zelcore::events::Decoded d;
            d.utc = s.utc;
            d.snr = h.snr;
            d.dt = h.dt;
            d.frequency = h.frequency;
            d.data = h.frame.toStdString();
            d.type = h.bits;
            d.quality = h.quality;
            d.submode = h.submode;
            cb(d);
        }
        cb(zelcore::events::DecodeFinished{std::int64_t(frames.size())});
        return std::int64_t(frames.size());
    }

    std::function<qint64()> clock_;
    mutable QMutex mutex_;
    QList<QList<Heard>> pending_;
    QList<PassRecord> records_;
    std::atomic<bool> held_{false};
    std::atomic<bool> real_{false};
};

class ReceiveFixture
{
public:
    static constexpr char const *kMe = "W2DEF";

    explicit ReceiveFixture(qint64 startMs = QDateTime{QDate{2024, 3, 1}, QTime{12, 0, 0}, Qt::UTC}.toMSecsSinceEpoch())
        : now(startMs), passes([this] { return now.load(); })
    {
        DriftingDateTime::setSystemClockForTesting([this] { return now.load(); });
        DriftingDateTimeSingleton::getSingleton()->setDriftInner(0);
        window.setKey(QStringLiteral("Configuration/MyCall"), QString::fromLatin1(kMe));
        window.setKey(QStringLiteral("Configuration/MyGrid"), QStringLiteral("FN20"));
        window.setKey(QStringLiteral("Configuration/Rig"), QStringLiteral("None"));
        // A receiving station: its automatic answers are queued but never keyed, so no decode
        // window is lost to sending.
        window.setKey(QStringLiteral("Configuration/TransmitOFF"), true);
    }

    // Builds the window. With `audio` the detector still feeds the audio sink (the test writes the
    // detector); otherwise the test calls decode(k) itself.
    UI_Constructor &start(bool audio = false)
    {
        auto &w = window.start();
        QMetaObject::invokeMethod(w.m_soundInput, &SoundInput::stop, Qt::BlockingQueuedConnection);
        // The worker threads have taken their objects over (Qt moves running timers with a queued
        // call; a thread ended before it ran leaves their list behind).
        for (QObject *worker : {static_cast<QObject *>(w.m_spotClient), static_cast<QObject *>(w.m_pskReporter),
                                static_cast<QObject *>(w.m_aprsClient), static_cast<QObject *>(w.m_notificationAudio)})
            if (worker)
                QMetaObject::invokeMethod(
                    worker, [] {}, Qt::BlockingQueuedConnection);
        if (!audio)
            QObject::disconnect(w.m_detector, &Detector::framesWritten, &w, &UI_Constructor::dataSink);
        w.m_guiTimer.stop();
        w.m_monitoring = true;
        w.m_freq = 2900; // away from the stations of the tests unless they say otherwise
        return w;
    }
    UI_Constructor &w() { return window.window(); }

    void advance(qint64 ms) { now += ms; }
    void set(qint64 ms) { now = ms; }
    QDateTime utc() const { return QDateTime::fromMSecsSinceEpoch(now.load(), Qt::UTC); }

    // One decode pass through the real decoder thread reporting `frames`; returns when the window
    // has handled its end.
    bool receive(QList<Heard> frames)
    {
        passes.plant(std::move(frames));
        auto &win = w();
        win.decodeBusy(true);
        win.m_decoder->decode();
        return waitFor([&win] { return !win.m_decoderBusy; });
    }

    // The activity chain in the tick's order.
    void chain()
    {
        auto &win = w();
        win.processRxActivity();
        win.processIdleActivity();
        win.processCompoundActivity();
        win.processBufferedActivity();
        win.processCommandActivity();
        win.processSpots();
    }

    std::atomic<qint64> now;
    PlantedPasses passes;
    WindowFixture window; // goes first: no pass runs once the planted passes are gone
};

} // namespace qvtest
