// Prints what the settings dialog costs with a full configuration: loading the form when the
// dialog opens (devices unchanged), accepting it with its write, a whole open-and-accept, the
// store's own cost per rig command with an open rig (form read, comparison, stamp, hand-over to
// the rig thread), and filling a device list; then, on a station with every rig listed, 100
// working frequencies, 50 schedule rows and 30 saved messages, building the whole form with the
// first fill (construction and exec to the first paint) and each later opening (exec to the
// first paint). Medians of several runs beside their targets. Run it with a sound server
// (tools/test-services.sh) for device figures that mean something.
#include "Configuration.h"
#include "ConfigurationImpl.h"
#include "MultiSettings.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QMediaDevices>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Times each call of work alone and returns the middle time. The optional prepare runs before the
// timer starts, so it can restore the state that work uses up without adding to the figure. With
// 15 runs the result is index 7 of the sorted times, the eighth smallest.
double median_ms(int runs, std::function<void()> const &work, std::function<void()> const &prepare = {})
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void report(char const *what, double value, double target, char const *unit)
{
    std::printf("%-62s %9.3f %s   (target < %5.0f %s) %s\n", what, value, unit, target, unit,
                value < target ? "ok" : "OVER");
}

// A rig object that takes every command and says nothing.
class QuietRig final : public Transceiver
{
public:
    // Commands end here without any work, so that the figure per rig command holds the store's own
    // cost and not that of a rig.
    void set(TransceiverState const &, unsigned) override {}
    void start(unsigned) override {}
    // The only signal this rig sends: a stop is answered at once with finished.
    void stop() override { Q_EMIT finished(); }
};

// Opens and closes its own group, so the caller passes the settings at the level where
// "Configuration" belongs. Keys not named here stay unset.
void write_full_configuration(QSettings &s)
{
    s.beginGroup("Configuration");
    s.setValue("MyCall", "K1ABC");
    s.setValue("MyGrid", "FN42");
    s.setValue("Rig", "Hamlib NET rigctl");
    s.setValue("CATNetworkPort", "127.0.0.1:4532");
    QStringList words;
    for (int i = 0; i < 40; ++i)
        words << QStringLiteral("W%1ABC").arg(i);
    for (auto const *key : {"AutoWhitelist", "AutoBlacklist", "HBBlacklist", "SpotBlacklist", "RXCallsignBlocklist",
                            "PrimaryHighlightWords", "SecondaryHighlightWords", "Macros"})
        s.setValue(key, words);
    FrequencyList_v3::FrequencyItems items;
    // The step of 17 kHz takes the entries from 1,800,000 Hz to 18,783,000 Hz at i = 999. The
    // regions go round the values 0 to 3, which gives 250 entries each.
    for (int i = 0; i < 1000; ++i)
        items << FrequencyList_v3::Item{Radio::Frequency(1'800'000 + 17'000ull * unsigned(i)), Modes::ZEL,
                                        IARURegions::Region(i % 4), QStringLiteral("entry %1").arg(i)};
    s.setValue("FrequenciesForRegionModes_v3", QVariant::fromValue(items));
    StationList::Stations stations;
    // Each row lasts an hour and its minute is its number: row 5 runs from 05:05 to 06:05. Row 23
    // runs from 23:23 to 00:23, and as both ends carry the same date, its end is the earlier of
    // the two values.
    for (int i = 0; i < 50; ++i)
        stations << StationList::Station{QStringLiteral("20m"), Radio::Frequency(14'078'000 + i),
                                         QDateTime{QDate{2000, 1, 1}, QTime{i % 24, i % 60}, Qt::UTC},
                                         QDateTime{QDate{2000, 1, 1}, QTime{(i + 1) % 24, i % 60}, Qt::UTC},
                                         QStringLiteral("antenna %1").arg(i)};
    s.setValue("stations", QVariant::fromValue(stations));
    for (auto const *key : {"cq", "hb", "ack", "directed", "inbox", "call_new", "call_old"}) {
        s.setValue(QStringLiteral("Notifications/%1/enabled").arg(QLatin1String(key)), true);
        s.setValue(QStringLiteral("Notifications/%1/path").arg(QLatin1String(key)),
                   QStringLiteral("/sounds/%1.wav").arg(QLatin1String(key)));
    }
    auto const inputs = QMediaDevices::audioInputs();
    auto const outputs = QMediaDevices::audioOutputs();
    // The first real device is stored, so that the configuration names one that is present.
    // Without any device the keys are left out.
    if (!inputs.isEmpty()) {
        s.setValue("SoundInId", inputs.first().id());
        s.setValue("SoundInName", inputs.first().description());
    }
    if (!outputs.isEmpty()) {
        for (auto const *key : {"SoundOutId", "NotificationSoundOutId"})
            s.setValue(key, outputs.first().id());
        for (auto const *key : {"SoundOutName", "NotificationSoundOutName"})
            s.setValue(key, outputs.first().description());
    }
    s.endGroup();
}

// A settings file of a station as the opening figures assume it.
void write_station(QSettings &s)
{
    s.beginGroup("Configuration");
    s.setValue("MyCall", "K1ABC");
    s.setValue("MyGrid", "FN42");
    FrequencyList_v3::FrequencyItems items;
    // A tenth of the rows at ten times the step covers about the same span as the full
    // configuration: the last entry is at 18,630,000 Hz.
    for (int i = 0; i < 100; ++i)
        items << FrequencyList_v3::Item{Radio::Frequency(1'800'000 + 170'000ull * unsigned(i)), Modes::ZEL,
                                        IARURegions::Region(i % 4), QStringLiteral("entry %1").arg(i)};
    s.setValue("FrequenciesForRegionModes_v3", QVariant::fromValue(items));
    StationList::Stations stations;
    for (int i = 0; i < 50; ++i)
        stations << StationList::Station{QStringLiteral("20m"), Radio::Frequency(14'078'000 + i),
                                         QDateTime{QDate{2000, 1, 1}, QTime{i % 24, i % 60}, Qt::UTC},
                                         QDateTime{QDate{2000, 1, 1}, QTime{(i + 1) % 24, i % 60}, Qt::UTC},
                                         QStringLiteral("antenna %1").arg(i)};
    s.setValue("stations", QVariant::fromValue(stations));
    QStringList macros;
    for (int i = 0; i < 30; ++i)
        macros << QStringLiteral("SAVED MESSAGE NUMBER %1 DE K1ABC").arg(i);
    s.setValue("Macros", macros);
    s.endGroup();
}

// Runs the dialog until its window is first painted, then closes it; the time from the call.
class FirstPaint final : public QObject
{
public:
    // The caller starts the timer, and so decides whether the construction of the dialog counts.
    // The timer must live until this returns. The result is -1 if the dialog closes without a
    // paint having been seen.
    double exec_ms(Configuration &config, QElapsedTimer const &since)
    {
        // Back to the unpainted mark, so that one object can measure several openings in turn.
        painted_ = -1.;
        since_ = &since;
        // Installed on the application, the filter sees the events of all widgets in the main
        // thread, so it needs no pointer to the dialog or to the child that happens to be painted
        // first.
        qApp->installEventFilter(this);
        config.exec();
        qApp->removeEventFilter(this);
        return painted_;
    }

protected:
    bool eventFilter(QObject *target, QEvent *event) override
    {
        // Once a time is noted, later paints pass through here without effect, so the dialog is
        // told to close only once per opening.
        if (event->type() == QEvent::Paint && painted_ < 0.) {
            auto *widget = qobject_cast<QWidget *>(target);
            // The paint may be that of any child widget, so its top-level window is looked up;
            // paints in windows that are not dialogs do not count.
            if (auto *dialog = widget ? qobject_cast<QDialog *>(widget->window()) : nullptr) {
                painted_ = double(since_->nsecsElapsed()) / 1e6;
                // The close is queued, because the filter runs before the widget gets its paint
                // event, and rejecting here would hide the dialog in the middle of painting. With
                // the dialog as context, the call is dropped if the dialog is gone by then.
                QTimer::singleShot(0, dialog, &QDialog::reject);
            }
        }
        // Lets the event go on to its target, so that the dialog behaves as it would without the
        // filter.
        return false;
    }

private:
    double painted_{-1.};
    QElapsedTimer const *since_{nullptr};
};

// Works on a settings folder and application name of its own and puts the previous ones back at
// the end, so that the measurements after it are not affected.
void opening_figures(QString const &root)
{
    auto const saved_config = qgetenv("XDG_CONFIG_HOME");
    auto const saved_data = qgetenv("XDG_DATA_HOME");
    auto const saved_name = QApplication::applicationName();
    QDir{}.mkpath(root + "/config");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
    // The same name as the base name of the ini file below; the two have to change together.
    QApplication::setApplicationName("qv-dialog-open-bench");
    {
        // The inner block ends the life of this object, which writes the file out before the first
        // MultiSettings is built.
        QSettings s{QDir{root + "/config"}.absoluteFilePath("qv-dialog-open-bench.ini"), QSettings::IniFormat};
        write_station(s);
    }
    constexpr int runs = 7;
    std::vector<double> first, later;
    double cold = 0.;
    int rigs = 0;
    // Each run builds the settings, the parent and the dialog anew, so that every run contributes
    // one true first opening and three later ones.
    for (int run = 0; run < runs; ++run) {
        MultiSettings multi;
        QWidget parent;
        QElapsedTimer timer;
        // Started between the settings and the dialog: the first figure covers the constructor and
        // exec, but not the opening of the settings file.
        timer.start();
        Configuration config{QDir{root}, multi.settings(), &parent};
        FirstPaint paint;
        first.push_back(paint.exec_ms(config, timer));
        // The very first run also pays for what the process loads only once. It is printed by
        // itself; in the median of seven runs a single slow value hardly shows.
        if (run == 0)
            cold = first.back();
        for (int again = 0; again < 3; ++again) {
            QElapsedTimer reopen;
            reopen.start();
            later.push_back(paint.exec_ms(config, reopen));
        }
        rigs = parent.findChild<QComboBox *>("rig_combo_box")->count();
    }
    std::sort(first.begin(), first.end());
    // Seven runs with three reopenings each make 21 times, of which index 10 is the median.
    std::sort(later.begin(), later.end());
    std::printf("station: %d rigs listed, 100 working frequencies, 50 schedule rows, 30 saved messages\n", rigs);
    report("first opening: form built and filled, exec to first paint", first[first.size() / 2], 300, "ms");
    report("later opening: exec to first paint", later[later.size() / 2], 100, "ms");
    std::printf("    the process's very first opening took %.3f ms\n", cold);
    qputenv("XDG_CONFIG_HOME", saved_config);
    qputenv("XDG_DATA_HOME", saved_data);
    QApplication::setApplicationName(saved_name);
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before the QApplication, which picks its platform plugin when it is constructed.
    // A platform set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath("config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath("data")));
    QApplication app{argc, argv};
    // first, while nothing of the dialog has been built in this process yet
    QTemporaryDir opening_root;
    opening_figures(opening_root.path());
    QApplication::setApplicationName("qv-dialog-bench");
    QDir{}.mkpath(root.filePath("config"));
    {
        QSettings s{QDir{root.filePath("config")}.absoluteFilePath("qv-dialog-bench.ini"), QSettings::IniFormat};
        write_full_configuration(s);
    }
    configuration_seams::set_rig_builder(
        [](TransceiverFactory &, TransceiverFactory::ParameterPack const &, QThread *thread) {
            auto rig = std::unique_ptr<Transceiver>{new QuietRig};
            // The rig is created in the calling thread and then moved, so that its queued calls
            // are handled in the rig thread. Qt allows the move only for an object without a
            // parent.
            rig->moveToThread(thread);
            return rig;
        });
    std::printf("sound devices: %lld inputs, %lld outputs\n",
                static_cast<long long>(QMediaDevices::audioInputs().size()),
                static_cast<long long>(QMediaDevices::audioOutputs().size()));

    MultiSettings multi;
    QWidget parent;
    Configuration config{QDir{root.path()}, multi.settings(), &parent};
    // The store is reached as a child of the parent widget, which gives the benchmark access to
    // steps the facade does not offer, such as loading the form alone.
    auto &store = *parent.findChild<Configuration::impl *>();
    constexpr int runs = 15;
    // validation needs devices to choose from; without a sound server the boxes get stand-ins
    auto ensure_devices = [&] {
        for (auto *box : {store.findChild<QComboBox *>("sound_input_combo_box"),
                          store.findChild<QComboBox *>("sound_output_combo_box"),
                          store.findChild<QComboBox *>("notification_sound_output_combo_box")})
            if (box->count() == 0)
                box->addItem("stand-in");
    };

    report("opening: the form loaded from the store, devices unchanged",
           median_ms(runs, [&] { store.initialize_models(); }), 100, "ms");
    report("accept with its write",
           median_ms(
               runs,
               [&] {
                   // The sync is part of the timed work, so that writing the file counts and is
                   // not left for later.
                   store.accept();
                   multi.settings()->sync();
               },
               [&] {
                   // Accepting closes the dialog, so each run first loads and shows it again,
                   // outside the timing.
                   store.initialize_models();
                   ensure_devices();
                   store.show();
               }),
           50, "ms");
    report("open and accept (exec round trip)",
           median_ms(runs,
                     [&] {
                         // exec blocks in its own event loop, so the accept is queued beforehand
                         // and runs once that loop turns.
                         QTimer::singleShot(0, &store, [&] {
                             ensure_devices();
                             store.accept();
                         });
                         config.exec();
                     }),
           150, "ms");

    // The first call is made before the timer starts, so that opening the rig is not part of the
    // figure per command.
    config.transceiver_online();
    constexpr int commands = 20000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < commands; ++i) {
        config.transceiver_online(); // form read and comparison: the rig is open already
        // The frequency differs by 1 Hz each time, from 14,078,000 to 14,097,999, so that no
        // command repeats the one before.
        config.transceiver_frequency(Radio::Frequency(14'078'000 + i));
    }
    // From nanoseconds to microseconds, then per round; one round holds both calls of the loop.
    auto const per_command_us = double(timer.nsecsElapsed()) / 1e3 / commands;
    report("store cost per rig command with an open rig", per_command_us, 50, "us");
    // Handles the events posted during the loop, which did not return to the event loop, before
    // the next measurement starts.
    QCoreApplication::processEvents();

    auto *box = store.findChild<QComboBox *>("sound_output_combo_box");
    auto current = config.audio_output_device();
    report("filling the output device list",
           median_ms(runs, [&] { store.load_audio_devices(QAudioDevice::Output, box, &current); }), 100, "ms");
    std::printf("    %d entries\n", box->count());
    configuration_seams::set_rig_builder({});
    return 0;
}
