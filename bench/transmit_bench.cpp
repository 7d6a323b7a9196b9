// Prints the costs and timings of the transmit road:
//   - preparing a 500-character message (macros, frames and the unpacked text the other station
//     reads), its typeahead rebuild, and the codec alone;
//   - push and dequeue on the prioritised queue with 1,000 messages waiting;
//   - over N periods (default 100) of the real GUI tick in the real main window, keyed through the
//     bench's own rigctld: the opening edge's lateness against one lead before the boundary, the
//     rigctld PTT round trip, the modulator's first tone against boundary plus start delay (a
//     second modulator pulled at real-time pace), and the first tone heard on a private null sink.
// The timed part needs PulseAudio (QV_PULSE_SINK, as test.sh sets it) and rigctld; without them it
// is skipped. Usage: transmit_bench [periods]
#include "../tests/app/support/window_fixture.h"
#include "../tests/app/transmit_support.h"
#include "../tests/audio/audio_test_support.h"
#include "DriftingDateTime.h"
#include "Modulator.h"
#include "QPriorityQueue.h"
#include "TransceiverFactory.h"
#include "TransmitDecisions.h"
#include "TransmitTextEdit.h"
#include "UI_Constructor.h"
#include "Varicode.h"
#include "ZELSubmode.h"
#include "rig_daemon.h"
#include "text_helpers.h"
#include "udp_listener.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// Keeps the fraction of a millisecond, which matters because many of the timed steps are far
// shorter than one. The steady clock is not moved by changes to the system time.
double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The zero defaults double as the result for an empty sample list, so a line printed with n 0
// means nothing was measured, not that the cost was zero.
struct Figures
{
    double p50 = 0, p95 = 0, max = 0;
    std::size_t n = 0;
};

// Takes the vector by value because it sorts it: the caller's list keeps its order in time.
Figures figures(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    // The index is q times the size, rounded down, without interpolation. 200 samples give v[100]
    // for p50 and v[190] for p95. The clamp to the last element keeps q = 1.0 inside the vector.
    auto at = [&](double q) { return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))]; };
    return {at(0.5), at(0.95), v.back(), v.size()};
}

void report(char const *what, Figures f, char const *unit = "ms")
{
    std::printf("%-58s p50 %8.3f %s  p95 %8.3f %s  max %8.3f %s  (n %zu)\n", what, f.p50, unit, f.p95, unit, f.max,
                unit, f.n);
}

// A 500-character message of the kind an operator types: words, numbers, a directed start, macros.
QString longMessage(int length)
{
    // The opening always comes first, so the message starts with a callsign and holds three macros
    // to expand. The fixed seed makes the text the same from run to run, so figures can be
    // compared.
    QString text = QStringLiteral("K2XYZ <MYCALL> HERE IN <MYGRID4> WITH <MYINFO>. ");
    std::mt19937 rng(7);
    static QStringList const words{"THE", "WEATHER", "IS",      "FINE", "ANTENNA", "DIPOLE", "AT",
                                   "10M", "RIG",     "RUNNING", "5W",   "QRP",     "TODAY",  "73",
                                   "AND", "GOOD",    "DX",      "1234", "TNX"};
    std::uniform_int_distribution<int> pick(0, int(words.size()) - 1);
    // Whole words are added until the text is at least the wanted length, then left() trims it to
    // exactly that, so the last word may be cut short.
    while (text.size() < length)
        text += words[pick(rng)] + QLatin1Char(' ');
    return text.left(length);
}

void benchPreparation()
{
    // Several of these values hold macros themselves (info and cq both use <MYGRID4>), so the
    // preparation is also timed with macros inside macro values.
    qv::tx::MacroInputs in;
    in.myCall = "K1ABC";
    in.myGrid = "FN42AB";
    in.info = "QTH <MYGRID4> RIG 100W";
    in.hb = "HB <MYGRID4>";
    in.cq = "CQ CQ CQ <MYGRID4>";
    in.reply = "HW CPY?";
    in.status = "IDLE <MYIDLE> VERSION <MYVERSION>";
    in.version = "1.0.8";
    QString const text = longMessage(500);
    // Runs macro replacement and frame building in one go. The macro values are rebuilt on each
    // call, so their cost is part of both the whole and the typeahead figure.
    auto prepare = [&](QString const &body, bool forceData) {
        qv::tx::FrameRequest request;
        request.myCall = "K1ABC";
        request.myGrid = "FN42AB";
        request.selectedCall = "K2XYZ";
        request.text = replaceMacros(body, qv::tx::buildMacroValues(in), false);
        request.forceIdentify = true;
        request.forceData = forceData;
        request.submode = Varicode::Normal;
        return qv::tx::buildFrames(request);
    };
    // An untimed run first: it supplies the frame and character counts printed below and keeps
    // first-use costs out of the samples.
    auto const once = prepare(text, false);
    std::vector<double> whole, typeahead, codec;
    for (int i = 0; i < 200; ++i) {
        auto start = Clock::now();
        auto const built = prepare(text, false);
        whole.push_back(msSince(start));
        start = Clock::now();
        auto const rebuilt = prepare(text.mid(12), true); // the unsent rest after the first frame
        typeahead.push_back(msSince(start));
        start = Clock::now();
        // The codec gets the raw text with its macros unexpanded, so its input is not quite the
        // one the full preparation encodes, and the two figures cannot simply be subtracted.
        auto const frames = Varicode::buildMessageFrames("K1ABC", "FN42", "K2XYZ", text, true, false, 0);
        codec.push_back(msSince(start));
        // Checked after the last clock reading, so the test costs nothing in the figures. An empty
        // result would mean that a time was taken for work that was not done.
        if (built.frames.isEmpty() || rebuilt.frames.isEmpty() || frames.isEmpty())
            std::printf("no frames!\n");
    }
    std::printf("500-character message: %lld frames, read as %lld characters\n",
                static_cast<long long>(once.frames.size()), static_cast<long long>(once.received.size()));
    report("prepared (macros, frames, unpacked text)", figures(whole));
    report("typeahead rebuild of the unsent rest", figures(typeahead));
    report("codec alone (Varicode::buildMessageFrames)", figures(codec));
}

void benchQueue()
{
    QPriorityQueue<UI_Constructor::PrioritizedMessage> queue;
    std::mt19937 rng(11);
    // Three priorities drawn at random, so that a push has to find its place among messages of
    // higher, equal and lower priority.
    int const prios[] = {11, 100, 1000};
    std::uniform_int_distribution<int> pick(0, 2);
    quint64 seq = 0;
    QDateTime const t0 = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    auto make = [&](qint64 ms) {
        UI_Constructor::PrioritizedMessage m;
        m.date = t0.addMSecs(ms);
        m.priority = prios[pick(rng)];
        m.messageText = QStringLiteral("K2XYZ SNR -05");
        m.sequence = ++seq;
        return m;
    };
    // The waiting messages are dated 37 ms apart, the last at 999 * 37 = 36963 ms. The timed ones
    // start at 1000000 ms, so they are all newer than these.
    for (int i = 0; i < 1000; ++i)
        queue.push(make(i * 37));
    constexpr int kRounds = 200000;
    auto const start = Clock::now();
    // Each push is paired with one dequeue, so every round begins with 1,000 messages and the cost
    // does not drift with the queue's length. The figure includes building the message and drawing
    // its priority.
    for (int i = 0; i < kRounds; ++i) {
        queue.push(make(1000000 + i));
        (void)queue.dequeue();
    }
    // Milliseconds for the whole loop become microseconds per round: 100 ms over 200,000 rounds is
    // 0.5 us.
    double const us = msSince(start) * 1000.0 / kRounds;
    std::printf("%-58s %8.3f us per push and dequeue (%d rounds)\n", "queue with 1,000 messages waiting", us, kRounds);
}

// A modulator of the bench's own, fed the window's start and stop requests (without a sound
// output), pulled at real-time pace on a thread of its own: records when the first non-silent
// sample of each start plays on that schedule.
class PulledModulator
{
public:
    // Both objects move before the thread starts, so the queued calls run over there. The first
    // one, pull(), does not return until stop is set. It therefore blocks the thread's own event
    // loop and has to process events itself for start() and end() to get through.
    PulledModulator()
    {
        worker.moveToThread(&thread);
        modulator.moveToThread(&thread);
        thread.start(QThread::TimeCriticalPriority);
        QMetaObject::invokeMethod(
            &worker, [this] { pull(); }, Qt::QueuedConnection);
    }
    ~PulledModulator()
    {
        // The flag must come first: quit() only ends the event loop, which cannot go on until
        // pull() has returned. Waiting then makes sure the thread no longer uses the members when
        // they are destroyed.
        stop = true;
        thread.quit();
        thread.wait();
    }
    void start(double frequency, int submode, double delay, AudioDevice::Channel channel)
    {
        // Called from the GUI thread, this is queued to the worker's thread, so the arguments are
        // captured by copy. The counters are reset there too, between two passes of pull(), which
        // is why they need no lock.
        QMetaObject::invokeMethod(&worker, [=, this] {
            // With no sound output given, nothing but pull() reads the samples.
            modulator.start(frequency, submode, delay, nullptr, channel);
            startedAt = txtest::nowMs(); // sample 0 plays now
            frames = 0;
            heard = false;
        });
    }
    void end(bool quick)
    {
        QMetaObject::invokeMethod(&worker, [=, this] { modulator.stop(quick); });
    }
    std::vector<qint64> firstTones() const
    {
        // Returns a copy under the lock, because the worker thread may be appending while the GUI
        // thread asks.
        QMutexLocker lock(&mutex);
        return tones;
    }

private:
    void pull()
    {
        // 240 samples of 16 bits, which is 5 ms at 48 kHz. One sample counts as one frame
        // throughout this loop.
        std::vector<char> buffer(240 * 2);
        while (!stop) {
            QCoreApplication::processEvents(); // starts and stops arrive queued
            // 48 frames are due for each elapsed millisecond: 100 ms after the start that is 4800
            // frames, or 20 full buffers. Before the first start startedAt is 0 and this number is
            // huge, but a modulator that is not open is not read.
            qint64 const due = (txtest::nowMs() - startedAt) * 48;
            while (modulator.isOpen() && frames < due) {
                qint64 const got = modulator.read(buffer.data(), qint64(buffer.size()));
                // Without this break a read that yields nothing would spin here, since frames
                // would never reach due. The next pass tries again.
                if (got <= 0)
                    break;
                auto const *s = reinterpret_cast<std::int16_t const *>(buffer.data());
                // Looks for the first sample above 1000 (full scale is 32767), so silence and very
                // faint samples do not count. Once heard is set, the rest of this transmission is
                // not searched.
                for (qint64 i = 0; i < got / 2 && !heard; ++i)
                    if (std::abs(int(s[i])) > 1000) {
                        heard = true;
                        QMutexLocker lock(&mutex);
                        // The instant comes from the sample's position, not from the clock, so the
                        // sleep below adds no jitter. Sample 48 of a buffer that begins at frame
                        // 24000 plays 24048 * 1000 / 48000 = 501 ms after the start.
                        tones.push_back(startedAt + (frames + i) * 1000 / 48000);
                    }
                frames += got / 2;
            }
            QThread::usleep(2000);
        }
    }

    QThread thread;
    QObject worker;
    Modulator modulator;
    // Atomic because the destructor sets it on one thread while pull() reads it on another.
    std::atomic<bool> stop{false};
    // This and the next two are touched only on the worker's thread once it runs.
    qint64 startedAt = 0;
    qint64 frames = 0;
    bool heard = false;
    mutable QMutex mutex;
    std::vector<qint64> tones;
};

void benchRealTick(int periods)
{
    if (qEnvironmentVariableIsEmpty("QV_PULSE_SINK") || qvtest::RigDaemon::program().isEmpty()) {
        std::printf("real tick: skipped (needs PulseAudio as test.sh starts it, and rigctld)\n");
        return;
    }
    int const submode = Varicode::Ultra;
    qint64 const period = qint64(ZEL::Submode::period(submode)) * 1000;
    qint64 const startDelay = ZEL::Submode::startDelayMS(submode);
    // In seconds, and used only for the expected edge and the printout. It is not passed to the
    // window, so the lateness figure holds only if the window keys with the same lead.
    double const lead = 0.2;

    audiotest::PrivateSoundDevices devices;
    qvtest::RigDaemon daemon(1, {"--set-conf=ptt_type=RIG"});
    qvtest::UdpListener api;
    if (devices.output().isNull() || !daemon.listening()) {
        std::printf("real tick: skipped (%s)\n", qPrintable(devices.error() + daemon.log()));
        return;
    }
    // All settings, and the Hamlib file below, are written before fixture.start() brings up the
    // window.
    qvtest::WindowFixture fixture;
    fixture.setKey("Configuration/Rig", "Hamlib NET rigctl");
    fixture.setKey("Configuration/CATNetworkPort", QString{"127.0.0.1:%1"}.arg(daemon.port()));
    fixture.setKey("Configuration/Polling", 1);
    fixture.setKey("Configuration/PTTMethod", QVariant::fromValue(TransceiverFactory::PTT_method_CAT));
    fixture.setKey("Configuration/SoundOutId", QString::fromUtf8(devices.output().id()));
    fixture.setKey("Configuration/SoundOutName", devices.output().description());
    fixture.setKey("Configuration/SoundInId", QString::fromUtf8(devices.input().id()));
    fixture.setKey("Configuration/SoundInName", devices.input().description());
    // The window's UDP messages are the source of the opening edges: the listener collects them
    // and they are read after the run.
    fixture.setKey("Configuration/UDPEnabled", true);
    fixture.setKey("Configuration/UDPServer", "127.0.0.1");
    fixture.setKey("Configuration/UDPServerPort", api.port());
    QDir{}.mkpath(fixture.root() + "/config/qv-window-test");
    QFile json{fixture.root() + "/config/qv-window-test/hamlib_settings.json"};
    json.open(QIODevice::WriteOnly);
    // A zero timeout turns off Hamlib's cache, so that rig state is read from the daemon and not
    // from a remembered value.
    json.write(R"({"config": {"cache_timeout": 0}})");
    json.close();
    UI_Constructor &w = fixture.start();
    if (!qvtest::waitFor([&] { return w.m_rigState.online; }, 60000)) {
        std::printf("real tick: skipped (the rig never came online)\n");
        return;
    }
    w.findChild<QPushButton *>("monitorTxButton")->setChecked(true);
    w.setSubmode(submode);
    w.setupZEL();
    w.changeFreq(1500);

    PulledModulator pulled;
    // The bench's modulator gets the same frequency, submode, delay and channel as the window's
    // own. The sound output is dropped, as this one is pulled by the thread above.
    QObject::connect(
        &w, &UI_Constructor::sendMessage, &w,
        [&](double f, int sm, double d, SoundOutput *, AudioDevice::Channel ch) { pulled.start(f, sm, d, ch); });
    QObject::connect(&w, &UI_Constructor::endTransmitMessage, &w, [&](bool quick) { pulled.end(quick); });
    txtest::AirCapture capture(devices.input());
    std::vector<qint64> confirmed; // when the rig's report with PTT on started the modulator
    QObject::connect(&w, &UI_Constructor::sendMessage, &w, [&] { confirmed.push_back(txtest::nowMs()); });

    auto *compose = w.findChild<TransmitTextEdit *>("extFreeTextMsgEdit");
    compose->setFocus();
    compose->insertPlainText(longMessage(2000));
    std::printf("real tick: %d periods of %s, lead %.1f s, output buffer setting %d ms ...\n", periods,
                qPrintable(ZEL::Submode::name(submode)), lead, w.m_audioOutputBufferMs);
    std::fflush(stdout);
    QTest::keyClick(compose, Qt::Key_Return);
    // Ends early when the message runs out and auto transmit goes off. The limit allows five spare
    // periods and a minute: with a period of 4000 ms and 100 periods it is 4000 * 105 + 60000 =
    // 480000 ms.
    qvtest::waitFor([&] { return int(confirmed.size()) >= periods || !w.m_autoTx; },
                    int(period) * (periods + 5) + 60000);
    qint64 const lastFrame = txtest::nowMs();
    w.on_stopTxButton_clicked();
    // The capture has to run a second past the last frame, or the search for its first sound could
    // reach beyond what was recorded.
    qvtest::waitFor([&] { return capture.endMs() > lastFrame + 1000; }, 30000);

    // The RIG.PTT "on" messages carry the instant of each opening edge.
    std::vector<qint64> edges;
    for (auto const &d : api.datagrams()) {
        auto const o = QJsonDocument::fromJson(d.data()).object();
        if (o.value("type").toString() == "RIG.PTT" && o.value("value").toString() == "on")
            edges.push_back(qint64(o.value("params").toObject().value("UTC").toDouble()));
    }
    std::vector<double> lateness, roundTrip, modulatorError, sinkLatency;
    for (qint64 edge : edges) {
        // The first boundary after the edge. With a period of 4000 ms an edge at 11830 gives (2 +
        // 1) * 4000 = 12000. It was expected at 11800, one lead earlier, so its lateness is 30 ms.
        qint64 const boundary = (edge / period + 1) * period;
        lateness.push_back(double(edge - (boundary - qint64(lead * 1000))));
        // Both lists run in time order, so this finds the first confirmation at or after the edge.
        // One that comes only after the boundary is left out, so that an unanswered edge is not
        // paired with a later period.
        auto const c = std::find_if(confirmed.begin(), confirmed.end(), [&](qint64 t) { return t >= edge; });
        if (c != confirmed.end() && *c < boundary)
            roundTrip.push_back(double(*c - edge));
        qint64 const due = boundary + startDelay;
        // Half a period to either side assigns a tone to one boundary only. The error is stored
        // without its sign, unlike the lateness and the sink figure, which can be negative.
        for (qint64 t : pulled.firstTones())
            if (t > boundary - period / 2 && t < boundary + period / 2)
                modulatorError.push_back(std::abs(double(t - due)));
        // A result of 0 means no sound was found in the window, and adds no sample.
        if (qint64 const onset = capture.firstSoundMs(boundary - 500, boundary + 1500))
            sinkLatency.push_back(double(onset - due));
    }
    // Each list has its own condition for a sample, so n may differ between these four lines.
    report("opening edge after one lead before the boundary", figures(lateness));
    report("rigctld PTT round trip (PTT asked to report with PTT on)", figures(roundTrip));
    report("modulator first tone against boundary + start delay", figures(modulatorError));
    report("first tone on the null sink after boundary + start delay", figures(sinkLatency));
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // An argument that is not a number reads as 0 and is raised to 1.
    int const periods = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    benchPreparation();
    benchQueue();
    benchRealTick(periods);
    return 0;
}
