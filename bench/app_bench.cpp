// The main window's figures against their targets: start-up to a shown window (under 1 s, under
// 200 MB resident), the tick's cost (p99 under 5 ms) and its lateness past the 100-ms boundary with
// live audio and decodes running (p99 under 10 ms, never over 50 ms), and close to the end of the
// destructor (under 1 s; 2 s with a decode pass running).
//
//   app_bench [--minutes M]     (ten minutes by default; the test services' PulseAudio for audio)
#include "DriftingDateTime.h"
#include "MultiSettings.h"
#include "Radio.h"
#include "SoundOutput.h"
#include "TickPlan.h"
#include "UI_Constructor.h"
#include "ZELDecoder.h"
#include "dec_data.h"
#include "register_types.h"

#include <QApplication>
#include <QAudioDevice>
#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>
#include <QMediaDevices>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

double residentMB()
{
    QFile status{"/proc/self/status"};
    if (!status.open(QFile::ReadOnly))
        return 0;
    for (auto const &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

void figure(char const *what, double value, char const *unit, char const *target, bool met)
{
    std::printf("%-44s %10.2f %-3s (target %s) %s\n", what, value, unit, target, met ? "met" : "MISSED");
}

// White noise at 48 kHz into the sound input's sink, so that the decoder has a band to search.
class Noise : public QIODevice
{
public:
    Noise() { open(ReadOnly); }
    qint64 readData(char *data, qint64 max) override
    {
        auto *samples = reinterpret_cast<qint16 *>(data);
        for (qint64 i = 0; i < max / 2; ++i)
            samples[i] = qint16(dist(rng));
        return (max / 2) * 2;
    }
    qint64 writeData(char const *, qint64) override { return -1; }
    qint64 bytesAvailable() const override { return 1 << 16; }
    bool isSequential() const override { return true; }

private:
    std::mt19937 rng{1};
    std::normal_distribution<double> dist{0.0, 3000.0};
};

struct Station
{
    QTemporaryDir root;
    std::unique_ptr<MultiSettings> multi;
    std::unique_ptr<UI_Constructor> window;

    Station()
    {
        for (auto const *name : {"home", "config", "data", "tmp"})
            QDir{root.path()}.mkpath(QString::fromLatin1(name));
        qputenv("HOME", QFile::encodeName(root.filePath("home")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath("data")));
        qputenv("TMPDIR", QFile::encodeName(root.filePath("tmp")));
        qputenv("QUORVEX_SPOT_SERVER", "127.0.0.1:9");
        qputenv("QUORVEX_PSKREPORTER_SERVER", "127.0.0.1:9");
        QCoreApplication::setApplicationName("qv-app-bench");
        QSettings s{root.filePath("config/qv-app-bench.ini"), QSettings::IniFormat};
        s.setValue("Configuration/MyCall", "K1ABC");
        s.setValue("Configuration/MyGrid", "FN42");
        s.setValue("Configuration/CheckForUpdates", false);
        s.setValue("Common/SubMode", 8); // Ultra: a pass every 4 s
        auto const input = QMediaDevices::defaultAudioInput();
        auto const output = QMediaDevices::defaultAudioOutput();
        if (!input.isNull() && !output.isNull()) {
            s.setValue("Configuration/SoundInId", QString::fromUtf8(input.id()));
            s.setValue("Configuration/SoundInName", input.description());
            s.setValue("Configuration/SoundOutId", QString::fromUtf8(output.id()));
            s.setValue("Configuration/SoundOutName", output.description());
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    Radio::register_types();
    register_types();
    QApplication app{argc, argv};
    double minutes = 10;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray{argv[i]} == "--minutes")
            minutes = QByteArray{argv[i + 1]}.toDouble();

    Station station;
    bool const liveAudio = !QMediaDevices::defaultAudioInput().isNull();

    // Start-up to a shown window.
    QElapsedTimer clock;
    clock.start();
    station.multi = std::make_unique<MultiSettings>();
    station.window =
        std::make_unique<UI_Constructor>("bench", QDir{station.root.filePath("tmp")}, false, station.multi.get());
    auto &w = *station.window;
    w.show();
    QCoreApplication::processEvents();
    double const startupMs = clock.elapsed();
    double const startupMB = residentMB();
    figure("start-up to a shown window", startupMs, "ms", "< 1000 ms", startupMs < 1000);
    figure("resident memory with the window shown", startupMB, "MB", "< 200 MB", startupMB < 200);

    // The tick, wrapped: its cost and its lateness past the boundary it was armed for.
    std::vector<double> cost, lateness;
    qint64 expected = -1;
    QObject::disconnect(&w.m_guiTimer, &QTimer::timeout, &w, &UI_Constructor::guiUpdate);
    QObject::connect(&w.m_guiTimer, &QTimer::timeout, &w, [&] {
        qint64 const fired = DriftingDateTime::currentMSecsSinceEpoch();
        if (expected >= 0)
            lateness.push_back(double(fired - expected));
        QElapsedTimer tick;
        tick.start();
        w.guiUpdate();
        cost.push_back(double(tick.nsecsElapsed()) / 1e6);
        qint64 const armed = DriftingDateTime::currentMSecsSinceEpoch();
        expected = armed + tick::nextTickDelay(armed);
    });
    std::unique_ptr<SoundOutput> noiseOut;
    Noise noise;
    if (liveAudio) {
        // Monitoring as after the first rig report; noise into the captured sink.
        w.on_monitorButton_clicked(true);
        noiseOut = std::make_unique<SoundOutput>();
        noiseOut->setFormat(QMediaDevices::defaultAudioOutput(), 1, 0);
        noiseOut->restart(&noise);
    }
    QTimer::singleShot(int(minutes * 60000), &app, &QCoreApplication::quit);
    QApplication::exec();
    noiseOut.reset();
    double const late99 = percentile(lateness, 0.99);
    double const lateMax = lateness.empty() ? 0 : *std::max_element(lateness.begin(), lateness.end());
    std::printf("ticks: %zu over %.1f min, %s\n", cost.size(), minutes,
                liveAudio ? "live audio with noise, decodes every period" : "no sound devices: no live audio");
    figure("tick cost p99", percentile(cost, 0.99), "ms", "< 5 ms", percentile(cost, 0.99) < 5);
    figure("tick lateness p99", late99, "ms", "< 10 ms", late99 < 10);
    figure("tick lateness worst", lateMax, "ms", "never > 50 ms", lateMax <= 50);

    // Close to the end of the destructor, idle and with a decode pass running.
    clock.restart();
    w.close();
    station.window.reset();
    double const closeMs = clock.elapsed();
    figure("close to exit", closeMs, "ms", "< 1000 ms", closeMs < 1000);

    station.window =
        std::make_unique<UI_Constructor>("bench", QDir{station.root.filePath("tmp")}, false, station.multi.get());
    station.window->show();
    QCoreApplication::processEvents();
    {
        std::mt19937 rng{2};
        std::normal_distribution<double> dist{0.0, 3000.0};
        for (auto &sample : dec_data.samples)
            sample = qint16(dist(rng));
        dec_data.nsubmodes = 0x1F; // every submode over the whole minute
        for (int i = 0; i < qv::kSubmodeCount; ++i) {
            dec_data.window_start[i] = 0;
            dec_data.window_size[i] = qv::kDecodeSamples;
        }
        station.window->m_decoder->decode();
    }
    clock.restart();
    station.window->close();
    station.window.reset();
    double const closeBusyMs = clock.elapsed();
    figure("close to exit with a decode pass running", closeBusyMs, "ms", "< 2000 ms", closeBusyMs < 2000);
    station.multi.reset();
    return 0;
}
