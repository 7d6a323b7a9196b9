// The main window's figures against their targets: start-up to a shown window (under 1 s, under
// 200 MB resident), the tick's cost (p99 under 5 ms) and its lateness past the 100-ms boundary with
// live audio and decodes running (p99 under 10 ms, never over 50 ms), and close to the end of the
// destructor (under 1 s; 2 s with a decode pass running). Then the tick again with the window's
// captions and countdowns live (heartbeat countdown, Send time, directed buttons, mode caption, the
// band-hop check on a schedule, a message being typed into the compose box), first on an empty band
// and then with 1,000 heard stations in the call and band activity (p99 under 5 ms), and the
// right-click menus of the activity tables, the receive text, the compose box and the dial frequency
// with those stations and 500 working frequencies, from the press to the menu's first paint (each
// under 50 ms). For each run of ticks it also shows where the slowest ticks (those at or over
// p99) spent their time, step by step, and how long the settings written between ticks took.
//
//   app_bench [--minutes M] [--live-minutes L]
//       (ten and two minutes by default; the test services' PulseAudio for audio)
#include "ActivityStateWriter.h"
#include "Configuration.h"
#include "DriftingDateTime.h"
#include "FrequencyList.h"
#include "MultiSettings.h"
#include "Radio.h"
#include "SoundOutput.h"
#include "StationList.h"
#include "TickPlan.h"
#include "TxLoop.h"
#include "UI_Constructor.h"
#include "ZELDecoder.h"
#include "dec_data.h"
#include "register_types.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QAudioDevice>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QIODevice>
#include <QKeyEvent>
#include <QMediaDevices>
#include <QMenu>
#include <QMouseEvent>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <time.h>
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

// p50 and p99 of a series against an upper limit that p99 must stay under.
void spread(char const *what, std::vector<double> const &values, double limit)
{
    double const p50 = percentile(values, 0.50);
    double const p99 = percentile(values, 0.99);
    bool const met = !values.empty() && p99 < limit;
    std::printf("%-44s p50 %7.2f ms  p99 %7.2f ms  (%zu, target p99 < %.0f ms) %s\n", what, p50, p99, values.size(),
                limit, met ? "met" : "MISSED");
}

// p50 and p99 of a part of the work, with no target of its own.
void part(char const *what, std::vector<double> const &values)
{
    std::printf("%-44s p50 %7.2f ms  p99 %7.2f ms  (%zu, a part of the above)\n", what, percentile(values, 0.50),
                percentile(values, 0.99), values.size());
}

// p50 and p99 of other work on the GUI thread, with no target of its own.
void besides(char const *what, std::vector<double> const &values)
{
    std::printf("%-44s p50 %7.2f ms  p99 %7.2f ms  (%zu, GUI thread outside the tick)\n", what,
                percentile(values, 0.50), percentile(values, 0.99), values.size());
}

// The GUI thread's CPU time in nanoseconds: against the wall clock it tells work from waiting
// (the machine's other load, the decoder's threads).
qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Where the time of a tick went: the steps it marked, each with the wall and CPU nanoseconds
// since the step before.
struct TickSteps
{
    struct Step
    {
        char const *name;
        qint64 wallNs, cpuNs;
    };
    double ms = 0;
    std::vector<Step> steps;
};

// The slowest ticks (those at or over the p99 of their cost), step by step: how many of them ran
// each step, and its mean and largest share of wall time, and its mean CPU time; "unmarked" is
// the rest of the tick's time.
void slowestSteps(std::vector<TickSteps> const &ticks)
{
    std::vector<double> cost;
    for (auto const &t : ticks)
        cost.push_back(t.ms);
    double const p99 = percentile(cost, 0.99);
    struct Total
    {
        char const *step;
        int count = 0;
        double sum = 0, max = 0, cpu = 0;
    };
    std::vector<Total> totals;
    int slow = 0;
    auto add = [&](char const *step, double ms, double cpuMs) {
        auto it =
            std::find_if(totals.begin(), totals.end(), [&](Total const &t) { return !std::strcmp(t.step, step); });
        if (it == totals.end())
            it = totals.insert(totals.end(), Total{step});
        ++it->count;
        it->sum += ms;
        it->max = std::max(it->max, ms);
        it->cpu += cpuMs;
    };
    for (auto const &t : ticks) {
        if (t.ms < p99)
            continue;
        ++slow;
        double marked = 0;
        for (auto const &step : t.steps) {
            add(step.name, double(step.wallNs) / 1e6, double(step.cpuNs) / 1e6);
            marked += double(step.wallNs) / 1e6;
        }
        add("unmarked", std::max(0.0, t.ms - marked), 0);
    }
    std::printf("  the %d ticks at or over p99 (%.2f ms), step by step:\n", slow, p99);
    for (auto const &t : totals)
        std::printf("    %-40s in %3d  mean %7.2f ms  max %7.2f ms  CPU mean %7.2f ms\n", t.step, t.count,
                    t.sum / t.count, t.max, t.cpu / t.count);
}

// K0AAA, K1AAA, ... K9ADV: a distinct callsign for each number below 6760.
QString callsign(int i)
{
    int const j = i / 10;
    return QStringLiteral("K%1%2%3%4")
        .arg(i % 10)
        .arg(QChar(u'A' + (j / 676) % 26))
        .arg(QChar(u'A' + (j / 26) % 26))
        .arg(QChar(u'A' + j % 26));
}

// `count` stations heard in the last ten minutes, each with a line in the band activity at an
// offset of its own.
void hearStations(UI_Constructor &w, int count)
{
    QDateTime const now = DriftingDateTime::currentDateTimeUtc();
    int const dial = int(w.dialFrequency());
    for (int i = 0; i < count; ++i) {
        QDateTime const heard = now.addSecs(-(i % 600));
        int const offset = 500 + 2 * i;
        UI_Constructor::CallDetail call;
        call.call = callsign(i);
        call.grid = QStringLiteral("FN%1").arg(10 + i % 90);
        call.dial = dial;
        call.offset = offset;
        call.utcTimestamp = heard;
        call.snr = -20 + i % 30;
        call.submode = w.m_nSubMode;
        w.m_callActivity.insert(call.call, call);
        UI_Constructor::ActivityDetail line;
        line.text = QStringLiteral("%1: %2 SNR -05 ").arg(call.call, callsign(i + 1));
        line.dial = dial;
        line.offset = offset;
        line.utcTimestamp = heard;
        line.snr = call.snr;
        line.submode = call.submode;
        line.shouldDisplay = true;
        w.m_bandActivity[offset].append(line);
    }
    w.displayActivity(true);
}

// `count` working frequencies, spread over ten bands.
void workingFrequencies(UI_Constructor &w, int count)
{
    static constexpr Radio::Frequency starts[] = {1840000,  3578000,  7078000,  10130000, 14078000,
                                                  18104000, 21078000, 24922000, 28078000, 50318000};
    FrequencyList_v3::FrequencyItems items;
    for (int i = 0; i < count; ++i)
        items.append({starts[i % 10] + Radio::Frequency(i / 10) * 500, Modes::ALL, IARURegions::ALL,
                      i % 3 == 0 ? QStringLiteral("Net %1").arg(i) : QString{}});
    w.m_config->frequencies()->frequency_list(items);
}

// A schedule row for every hour of the day, all on the dial the window is on: the hop check
// runs each period and finds nothing to change.
void hopSchedule(UI_Constructor &w)
{
    StationList::Stations rows;
    for (int h = 0; h < 24; ++h)
        rows.append({QString{}, w.dialFrequency(), QDateTime{QDate{2000, 1, 1}, QTime{h, 0}, Qt::UTC},
                     QDateTime{QDate{2000, 1, 1}, QTime{h, 59, 59, 999}, Qt::UTC}, QString{}});
    w.m_config->stations()->station_list(rows);
}

class FirstPaint : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// The milliseconds from `clock`'s start to the first paint of the menu now popped up, which is
// then closed and freed; -1 when no menu came up or it was not painted within 10 s.
double menuShown(QElapsedTimer const &clock)
{
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return -1;
    FirstPaint paint;
    menu->installEventFilter(&paint);
    QDeadlineTimer const deadline{10000};
    while (!paint.painted && !deadline.hasExpired())
        QCoreApplication::processEvents();
    double const ms = paint.painted ? double(clock.nsecsElapsed()) / 1e6 : -1;
    menu->removeEventFilter(&paint);
    menu->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return ms;
}

// A right-click as the window system delivers it: press, release, then the context-menu request.
double rightClick(QWidget *target, QPoint const &at)
{
    QElapsedTimer clock;
    clock.start();
    QPointF const global = target->mapToGlobal(QPointF(at));
    QMouseEvent press{QEvent::MouseButtonPress, QPointF(at), global, Qt::RightButton, Qt::RightButton, {}};
    QApplication::sendEvent(target, &press);
    QMouseEvent release{QEvent::MouseButtonRelease, QPointF(at), global, Qt::RightButton, Qt::NoButton, {}};
    QApplication::sendEvent(target, &release);
    QContextMenuEvent request{QContextMenuEvent::Mouse, at, global.toPoint()};
    QApplication::sendEvent(target, &request);
    return menuShown(clock);
}

double leftPress(QWidget *target, QPoint const &at)
{
    QElapsedTimer clock;
    clock.start();
    QMouseEvent press{QEvent::MouseButtonPress, QPointF(at),    target->mapToGlobal(QPointF(at)),
                      Qt::LeftButton,           Qt::LeftButton, {}};
    QApplication::sendEvent(target, &press);
    QMouseEvent release{
        QEvent::MouseButtonRelease, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::NoButton, {}};
    QApplication::sendEvent(target, &release);
    return menuShown(clock);
}

// Right-clicks on the first visible rows of a table in turn (at most ten), in the first column shown.
std::vector<double> tableMenus(QTableWidget *table, int times)
{
    int column = 0;
    while (column + 1 < table->columnCount() && table->isColumnHidden(column))
        ++column;
    QList<QPoint> cells;
    for (int row = 0; row < table->rowCount() && cells.size() < 10; ++row) {
        QRect const cell = table->visualRect(table->model()->index(row, column));
        if (table->viewport()->rect().contains(cell.center()))
            cells.append(cell.center());
    }
    std::vector<double> ms;
    for (int i = 0; i < times; ++i)
        ms.push_back(cells.isEmpty() ? -1 : rightClick(table->viewport(), cells.at(i % cells.size())));
    return ms;
}

std::vector<double> repeated(int times, auto &&open)
{
    std::vector<double> ms;
    for (int i = 0; i < times; ++i)
        ms.push_back(open());
    return ms;
}

// Runs the events for so long; a loop of its own, as the application's loop stops the window's
// timers when it ends.
void runFor(double minutes)
{
    QEventLoop loop;
    QTimer::singleShot(int(minutes * 60000), &loop, &QEventLoop::quit);
    loop.exec();
}

bool allShown(std::vector<double> const &ms)
{
    return std::none_of(ms.begin(), ms.end(), [](double v) { return v < 0; });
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
        s.setValue("Configuration/AutoSwitchBands", true);
        s.setValue("Configuration/ActivityAging", 0); // the heard stations stay for the whole run
        s.setValue("Configuration/CallsignAging", 0);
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
    double liveMinutes = 2;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray{argv[i]} == "--minutes")
            minutes = QByteArray{argv[i + 1]}.toDouble();
        if (QByteArray{argv[i]} == "--live-minutes")
            liveMinutes = QByteArray{argv[i + 1]}.toDouble();
    }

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
    std::vector<TickSteps> ticks;
    QElapsedTimer tick;
    qint64 lastMark = 0, lastCpu = 0;
    w.m_tickStepDone = [&](char const *step) {
        qint64 const at = tick.nsecsElapsed();
        qint64 const cpu = threadCpuNs();
        ticks.back().steps.push_back({step, at - lastMark, cpu - lastCpu});
        lastMark = at;
        lastCpu = cpu;
    };
    // The settings written on the GUI thread after a save that wrote the state file, between
    // ticks: how long each took, and how late the tick after it fired.
    std::vector<double> settingsMs, lateAfterSettings;
    bool settingsBefore = false;
    if (auto *writer = w.m_screenStateWriter.get()) {
        QObject::disconnect(writer, &activity_state::Writer::saved, &w, &UI_Constructor::screenStateSaved);
        QObject::connect(writer, &activity_state::Writer::saved, &w,
                         [&](activity_state::Outcome outcome, QString const &error) {
                             QElapsedTimer clock;
                             clock.start();
                             w.screenStateSaved(outcome, error);
                             if (outcome == activity_state::Outcome::Written) {
                                 settingsMs.push_back(double(clock.nsecsElapsed()) / 1e6);
                                 settingsBefore = true;
                             }
                         });
    }
    qint64 expected = -1;
    QObject::disconnect(&w.m_guiTimer, &QTimer::timeout, &w, &UI_Constructor::guiUpdate);
    QObject::connect(&w.m_guiTimer, &QTimer::timeout, &w, [&] {
        qint64 const fired = DriftingDateTime::currentMSecsSinceEpoch();
        if (expected >= 0) {
            lateness.push_back(double(fired - expected));
            if (settingsBefore)
                lateAfterSettings.push_back(lateness.back());
        }
        settingsBefore = false;
        ticks.emplace_back();
        lastMark = 0;
        lastCpu = threadCpuNs();
        tick.start();
        w.guiUpdate();
        cost.push_back(double(tick.nsecsElapsed()) / 1e6);
        ticks.back().ms = cost.back();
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
    runFor(minutes);
    double const late99 = percentile(lateness, 0.99);
    double const lateMax = lateness.empty() ? 0 : *std::max_element(lateness.begin(), lateness.end());
    std::printf("ticks: %zu over %.1f min, %s\n", cost.size(), minutes,
                liveAudio ? "live audio with noise, decodes every period" : "no sound devices: no live audio");
    figure("tick cost p99", percentile(cost, 0.99), "ms", "< 5 ms", percentile(cost, 0.99) < 5);
    figure("tick lateness p99", late99, "ms", "< 10 ms", late99 < 10);
    figure("tick lateness worst", lateMax, "ms", "never > 50 ms", lateMax <= 50);
    slowestSteps(ticks);

    // The tick with the captions and countdowns live: the heartbeat loop counting down (its first
    // transmission after the run), the multi-decoder and heartbeat options in the mode caption,
    // the band-hop check on a schedule, and a message typed into the compose box at five
    // characters a second (Send time and frame preview with its typing speed).
    w.resize(1200, 800);
    w.ui->actionModeMultiDecoder->setChecked(true);
    w.ui->actionModeZELHB->setChecked(true);
    hopSchedule(w);
    w.m_hbLoop->onTxLoopPeriodChangeStart(qint64(2 * liveMinutes + 10) * 60000);
    auto *edit = w.ui->extFreeTextMsgEdit;
    QString const typed = QStringLiteral("K0AAA HELLO FROM K1ABC IN FN42 RST 559 NAME JOE QTH BOSTON 73 ");
    int typedAt = 0;
    QTimer typist;
    QObject::connect(&typist, &QTimer::timeout, edit, [&] {
        if (typedAt == typed.size()) {
            edit->clear();
            typedAt = 0;
        }
        QChar const c = typed.at(typedAt++);
        QKeyEvent down{QEvent::KeyPress, int(c.unicode()), Qt::NoModifier, QString{c}}; // Qt::Key_A is 'A'
        QApplication::sendEvent(edit, &down);
        QKeyEvent up{QEvent::KeyRelease, down.key(), Qt::NoModifier, QString{c}};
        QApplication::sendEvent(edit, &up);
    });
    edit->setFocus();
    typist.start(200);
    auto liveTicks = [&](char const *what) {
        cost.clear();
        lateness.clear();
        ticks.clear();
        settingsMs.clear();
        lateAfterSettings.clear();
        expected = -1; // the tick armed before the set-up fires late
        runFor(liveMinutes);
        std::printf("ticks: %zu over %.1f min, %s; captions live (%s / %s / %s)\n", cost.size(), liveMinutes, what,
                    qPrintable(w.ui->hbMacroButton->text()), qPrintable(w.ui->startTxButton->text()),
                    qPrintable(w.ui->modeButton->text()));
        spread("tick cost, displays live", cost, 5);
        spread("tick lateness, displays live", lateness, 10);
        slowestSteps(ticks);
        besides("  settings written after a save, this run", settingsMs);
        besides("  lateness of the tick after such a write", lateAfterSettings);
    };
    // Parts of the tick: the redraw of both tables (at the start of each period and the second
    // after) and the activity state's hand-over to the writer's thread (each period). Then what
    // runs on the GUI thread outside the tick: the settings written after each save that wrote the
    // file (each period when anything changed, as the typed text does), and the synchronous save
    // of the close path.
    auto timed = [](auto &&work) {
        return repeated(20, [&] {
            QElapsedTimer clock;
            clock.start();
            work();
            return double(clock.nsecsElapsed()) / 1e6;
        });
    };
    auto stateParts = [&] {
        part("  both activity tables redrawn", timed([&] { w.displayActivity(true); }));
        part("  activity state handed to the writer", timed([&] { w.saveScreenStateInBackground(); }));
        w.m_screenStateWriter->waitForIdle();
        besides("settings written after a save", timed([&] {
                    w.writeSettings();
                    w.m_settings->sync();
                }));
        besides("activity state saved at close", timed([&] {
                    w.m_screenStateWriter->forgetLastWritten(); // written again as if changed
                    w.saveScreenState();
                }));
    };
    liveTicks("an empty band");
    stateParts();

    // Again with 1,000 heard stations, one of them selected (the directed buttons name it).
    hearStations(w, 1000);
    workingFrequencies(w, 500);
    w.ui->tableWidgetCalls->selectRow(0);
    liveTicks("1,000 heard stations");
    typist.stop();
    stateParts();

    // The right-click menus on those stations and frequencies, the tick and audio running on.
    QCoreApplication::processEvents();
    std::printf("menus: %d call rows, %d band rows, %zu working frequencies\n", w.ui->tableWidgetCalls->rowCount(),
                w.ui->tableWidgetRXAll->rowCount(), std::size_t(w.m_config->frequencies()->frequency_list().size()));
    int constexpr times = 40;
    auto const bandMenu = tableMenus(w.ui->tableWidgetRXAll, times);
    auto const callMenu = tableMenus(w.ui->tableWidgetCalls, times);
    QString receiveText;
    for (int i = 0; i < 1000; ++i)
        receiveText += QStringLiteral("%1: %2 SNR -05 \u2662\n").arg(callsign(i), callsign(i + 1));
    w.ui->textEditRX->setPlainText(receiveText);
    auto const receiveMenu = repeated(
        times, [&] { return rightClick(w.ui->textEditRX->viewport(), w.ui->textEditRX->viewport()->rect().center()); });
    edit->setPlainText(QStringLiteral("HELLO FROM K1ABC"));
    auto const composeMenu =
        repeated(times, [&] { return rightClick(edit->viewport(), edit->viewport()->rect().center()); });
    auto const dialMenu =
        repeated(times, [&] { return leftPress(w.ui->currentFreq, w.ui->currentFreq->rect().center()); });
    for (auto const &[what, ms] :
         {std::pair{"menu: band activity row", &bandMenu}, std::pair{"menu: call activity row", &callMenu},
          std::pair{"menu: receive text", &receiveMenu}, std::pair{"menu: compose box (relay via 1,000)", &composeMenu},
          std::pair{"menu: dial frequency (500 entries)", &dialMenu}}) {
        if (allShown(*ms))
            spread(what, *ms, 50);
        else
            std::printf("%-44s MISSED: a menu did not come up or was not painted\n", what);
    }
    noiseOut.reset();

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
