// Prints the cost of the receive road in the real main window (offscreen, fake clock, the
// decoder's events handed in directly):
//  - one Decoded event with 100 active offsets and 20 open message buffers, receive log on and
//    off (median and 99th percentile; targets 50 us and 500 us);
//  - a busy period: 500 frames of 100 stations, then its activity-chain pass (targets 50 ms
//    each, within one 100 ms tick);
//  - decode(k) for an audio block that starts nothing (target 2 us);
//  - a simulated day: 100 stations at a time, 500 frames per Normal period, 3,000 callsigns,
//    three bands cached in turn; the size of each structure every hour (after the first hour
//    growth only per new callsign, under 1 kB each; under 64 MB at the end) and the resident
//    size. The spot server client sends its queue on a 60 s timer of the real clock, which a
//    day simulated in about a minute reaches once at most, leaving a day of reports queued: the
//    bench fires that timer once per simulated minute, so the queue holds a minute of reports
//    as on the air (the day's time includes those sends, made while the window waits).
// The first argument, when given, is the length of the simulated day in hours (shorter for a
// heap profiler).
#include "DriftingDateTime.h"
#include "SpotClient.h"
#include "Varicode.h"
#include "ZELDecoderEvent.h"
#include "qt_wait.h"
#include "receive_fixture.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Window = UI_Constructor;

double us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

QString callsign(int i)
{
    // Distinct standard callsigns: prefix letter, digit, three letters.
    const char prefixes[] = "KWNG";
    QString c = QLatin1Char(prefixes[i % 4]) + QString::number((i / 4) % 10);
    int n = i / 40;
    for (int k = 0; k < 3; ++k) {
        c += QLatin1Char(char('A' + n % 26));
        n /= 26;
    }
    return c;
}

// The frames a station sends: its heartbeat and a four-frame message to another station.
struct Station
{
    QString call;
    QList<QPair<QString, int>> frames;
};

Station makeStation(int i)
{
    Station s;
    s.call = callsign(i);
    s.frames =
        Varicode::buildMessageFrames(s.call, "FN42", callsign(i + 1),
                                     callsign(i + 1) + " MSG GOOD MORNING AND THANKS FOR THE REPORT", false, false, 0);
    s.frames.prepend(Varicode::buildMessageFrames(s.call, "FN42", "", "@HB HEARTBEAT FN42", false, false, 0).first());
    while (s.frames.size() > 5)
        s.frames.removeAt(3); // five frames: heartbeat, first, data, ..., last
    return s;
}

ZEL::Event::Decoded decoded(QString const &frame, int bits, float frequency)
{
    ZEL::Event::Decoded d;
    d.utc = 120000;
    d.snr = -12;
    d.frequency = frequency;
    d.data = frame.toStdString();
    d.type = bits;
    d.quality = 0.9f;
    d.submode = 0;
    return d;
}

// Rough heap sizes of the receive road's structures.
std::size_t textBytes(QString const &s) { return std::size_t(s.capacity()) * 2 + 24; }
std::size_t activityBytes(Window::ActivityDetail const &a) { return sizeof a + textBytes(a.text); }
std::size_t bandBytes(Window::BandActivity const &b)
{
    std::size_t n = 0;
    for (auto const &row : b) {
        n += 48;
        for (auto const &a : row)
            n += activityBytes(a);
    }
    return n;
}
std::size_t callBytes(Window::CallActivity const &c)
{
    std::size_t n = 0;
    for (auto it = c.cbegin(); it != c.cend(); ++it)
        n += 48 + textBytes(it.key()) + sizeof(Window::CallDetail) + textBytes(it->call) + textBytes(it->grid);
    return n;
}
std::size_t graphBytes(QMap<QString, QSet<QString>> const &g)
{
    std::size_t n = 0;
    for (auto it = g.cbegin(); it != g.cend(); ++it) {
        n += 48 + textBytes(it.key());
        for (auto const &s : *it)
            n += 16 + textBytes(s);
    }
    return n;
}
std::size_t rssBytes()
{
    QFile f{"/proc/self/statm"};
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const auto parts = f.readAll().split(' ');
    return parts.size() > 1 ? std::size_t(parts[1].toULongLong()) * 4096 : 0;
}

struct Sizes
{
    std::size_t band, calls, buffers, frameCache, graphs, caches, rxText, queues;
    std::size_t total() const { return band + calls + buffers + frameCache + graphs + caches + rxText + queues; }
};

Sizes sizes(Window &w)
{
    Sizes s{};
    s.band = bandBytes(w.m_bandActivity);
    s.calls = callBytes(w.m_callActivity);
    for (auto const &b : w.m_messageBuffers) {
        s.buffers += sizeof b + textBytes(b.cmd.text);
        for (auto const &a : b.msgs)
            s.buffers += activityBytes(a);
        s.buffers += std::size_t(b.compound.size()) * sizeof(Window::CallDetail);
    }
    for (auto const &[key, time] : w.m_frameCache)
        s.frameCache += 48 + textBytes(key.frame);
    s.graphs = graphBytes(w.m_hearingGraph) + graphBytes(w.m_heardByGraph);
    // The caches share their data with what they were taken from until either side changes;
    // counted here in full, as the worst case.
    for (auto const &b : w.m_bandActivityByBand)
        s.caches += bandBytes(b);
    for (auto const &c : w.m_callActivityByBand)
        s.caches += callBytes(c);
    for (auto const &t : w.m_rxTextByBand)
        s.caches += textBytes(t);
    for (auto const &g : w.m_hearingGraphByBand)
        s.caches += graphBytes(g);
    for (auto const &g : w.m_heardByGraphByBand)
        s.caches += graphBytes(g);
    s.rxText = std::size_t(w.ui->textEditRX->document()->characterCount()) * 2;
    s.queues = std::size_t(w.m_rxActivityQueue.size() + w.m_spotQueue.size()) * 160 +
               std::size_t(w.m_rxCommandQueue.size() + w.m_standIns.commands.size()) * 200;
    return s;
}

void chain(Window &w)
{
    w.processRxActivity();
    w.processIdleActivity();
    w.processCompoundActivity();
    w.processBufferedActivity();
    w.processCommandActivity();
    w.processSpots();
}

void perEvent(std::vector<Station> const &stations, bool log)
{
    qvtest::ReceiveFixture r;
    r.window.setKey("Configuration/WriteLogs", log);
    auto &w = r.start();
    // 100 active offsets with full rows, 20 open buffers (first frames heard, no last yet).
    for (int i = 0; i < 100; ++i)
        for (int k = 0; k < 150; ++k) {
            r.advance(50);
            auto const &f = stations[std::size_t((i + k * 7) % stations.size())].frames.first();
            w.processDecodeEvent(decoded(f.first, f.second, 500.f + 20.f * float(i)));
        }
    for (int i = 0; i < 20; ++i) {
        auto const &f = stations[std::size_t(i)].frames.at(1);
        w.processDecodeEvent(decoded(f.first, f.second, 500.f + 20.f * float(i)));
    }
    chain(w);
    std::vector<double> t;
    const int n = 5000;
    for (int i = 0; i < n; ++i) {
        r.advance(3);
        auto const &st = stations[std::size_t(i % stations.size())]; // no frame twice: no duplicates
        // Data frames (not last) into the open buffers, heartbeats elsewhere.
        auto const &f = i % 2 ? st.frames.at(2) : st.frames.first();
        const float frequency = i % 2 ? 500.f + 20.f * float(i % 20) : 500.f + 20.f * float(i % 100);
        const auto e = decoded(f.first, f.second, frequency);
        const auto t0 = Clock::now();
        w.processDecodeEvent(e);
        t.push_back(us(Clock::now() - t0));
        if (i % 500 == 499) {
            w.m_rxActivityQueue.clear();
            w.m_rxCommandQueue.clear();
        }
    }
    const QFileInfo allTxt{QDir{w.m_config->writeable_data_dir()}.absoluteFilePath("ALL.TXT")};
    std::printf("Decoded event, 100 offsets, %lld open buffers, log %s (%lld kB): median %.1f us, p99 %.1f us "
                "(targets 50 / 500)\n",
                (long long)w.m_messageBuffers.size(), log ? "on " : "off", (long long)(allTxt.size() / 1024),
                percentile(t, 0.5), percentile(t, 0.99));
}

void busyPeriod(std::vector<Station> const &stations)
{
    qvtest::ReceiveFixture r;
    auto &w = r.start();
    double worstFrames = 0, worstChain = 0;
    for (int period = 0; period < 8; ++period) {
        r.advance(13000);
        const auto t0 = Clock::now();
        for (int s = 0; s < 100; ++s)
            for (auto const &f : stations[std::size_t(s)].frames)
                w.processDecodeEvent(decoded(f.first, f.second, 500.f + 20.f * float(s)));
        w.processDecodeEvent(ZEL::Event::DecodeFinished{500});
        const auto t1 = Clock::now();
        chain(w);
        const auto t2 = Clock::now();
        worstFrames = std::max(worstFrames, us(t1 - t0) / 1000);
        worstChain = std::max(worstChain, us(t2 - t1) / 1000);
        r.advance(2000);
    }
    std::printf("Busy period, 500 frames of 100 stations: %.1f ms, its chain pass %.1f ms, together %.1f ms "
                "(targets 50 + 50, one 100 ms tick)\n",
                worstFrames, worstChain, worstFrames + worstChain);
}

void decodeStartingNothing()
{
    qvtest::ReceiveFixture r;
    auto &w = r.start();
    w.ui->actionModeMultiDecoder->setChecked(false);
    std::vector<double> t;
    // Normal, blocks 8 .. 40 of a cycle: past the near-start windows, before the needed count.
    for (int round = 0; round < 200; ++round) {
        for (int b = 8; b < 40; ++b) {
            const int k = b * 3096;
            const auto t0 = Clock::now();
            w.decode(k);
            t.push_back(us(Clock::now() - t0));
        }
        w.m_decodeK0 = 0;
    }
    std::printf("decode(k) starting nothing: median %.2f us, p99 %.2f us (target 2)\n", percentile(t, 0.5),
                percentile(t, 0.99));
}

// The spot server client's 60 s send timer, once its host lookup has started it; null when it
// never starts. Read on the client's own thread.
QTimer *spotSendTimer(Window &w)
{
    QTimer *found = nullptr;
    auto const started = [&] {
        QMetaObject::invokeMethod(
            w.m_spotClient,
            [&] {
                for (auto *timer : w.m_spotClient->findChildren<QTimer *>())
                    if (timer->isActive() && timer->interval() == 60000)
                        found = timer;
            },
            Qt::BlockingQueuedConnection);
        return found != nullptr;
    };
    return w.m_spotClient && qvtest::waitFor(started) ? found : nullptr;
}

void simulatedDay(std::vector<Station> const &pool, int hours)
{
    qvtest::ReceiveFixture r{QDateTime{QDate{2024, 3, 1}, QTime{0, 0, 0}, Qt::UTC}.toMSecsSinceEpoch()};
    r.window.setKey("Configuration/WriteLogs", false);
    auto &w = r.start();
    QTimer *const spotTimer = spotSendTimer(w);
    if (!spotTimer)
        std::printf("Simulated day: the spot server client never started its send timer\n");
    const int callsigns = int(pool.size());
    std::vector<int> active(100);
    for (int i = 0; i < 100; ++i)
        active[std::size_t(i)] = i;
    int next = 100;
    const int periodsPerHour = 240;
    const QStringList bands{"20m", "40m", "80m"};
    int band = 0;
    std::size_t previousTotal = 0;
    int previousCalls = 0;
    std::printf("Simulated day: hour, band rows, calls, buffers, frame cache, graphs, caches, receive text, queues, "
                "total (kB); new callsigns; growth per new callsign (bytes); RSS (MB)\n");
    const auto start = Clock::now();
    for (int hour = 0; hour < hours; ++hour) {
        if (hour > 0 && hour % 8 == 0) { // a band change
            w.cacheActivity(bands[band]);
            band = (band + 1) % 3;
            w.clearActivity(true);
            w.restoreActivity(bands[band]);
        }
        for (int p = 0; p < periodsPerHour; ++p) {
            const qint64 periodStart = r.now;
            // About one new station in two periods replaces an old one: 3,000 callsigns a day.
            if (p % 2 == 0 && next < callsigns) {
                const int id = next++;
                active[std::size_t((next * 37) % 100)] = id;
            }
            r.set(periodStart + 13000);
            for (int s = 0; s < 100; ++s)
                for (auto const &f : pool[std::size_t(active[std::size_t(s)])].frames)
                    w.processDecodeEvent(decoded(f.first, f.second, 500.f + 20.f * float(s)));
            w.processDecodeEvent(ZEL::Event::DecodeFinished{500});
            r.set(periodStart + 15000);
            chain(w);
            if (spotTimer && p % 4 == 3) // a minute: the client sends what it queued
                QMetaObject::invokeMethod(spotTimer, "timeout", Qt::BlockingQueuedConnection);
        }
        const Sizes s = sizes(w);
        const int calls = int(w.m_callActivity.size());
        const int newCalls = calls - previousCalls; // negative after a band change: the calls stay behind
        const double perCall =
            hour == 0 || newCalls <= 0 ? 0.0 : (double(s.total()) - double(previousTotal)) / double(newCalls);
        std::printf("  %2d  %7zu %6zu %6zu %6zu %6zu %7zu %5zu %6zu  %7zu   %4d  %7.0f  %6.1f\n", hour + 1,
                    s.band / 1024, s.calls / 1024, s.buffers / 1024, s.frameCache / 1024, s.graphs / 1024,
                    s.caches / 1024, s.rxText / 1024, s.queues / 1024, s.total() / 1024, newCalls, perCall,
                    double(rssBytes()) / 1048576.0);
        previousTotal = s.total();
        previousCalls = calls;
    }
    std::printf("Simulated day: %.1f s, %d callsigns heard (%d on the last band), structures %.1f MB at the end "
                "(target 64)\n",
                us(Clock::now() - start) / 1e6, next, int(w.m_callActivity.size()),
                double(sizes(w).total()) / 1048576.0);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app{argc, argv};
    const int hours = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 240) : 24;
    std::vector<Station> stations;
    for (int i = 0; i < 3000; ++i)
        stations.push_back(makeStation(i));
    perEvent(stations, false);
    perEvent(stations, true);
    busyPeriod(stations);
    decodeStartingNothing();
    simulatedDay(stations, hours);
    return 0;
}
