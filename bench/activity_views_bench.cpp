// Prints the cost of the activity views in the real main window (offscreen, fake clock, the
// station-data fake behind the seam):
//  - the band table with 1,000 lines redrawn (median target 20 ms, worst 40 ms);
//  - the call table with 1,000 stations, labels, grids and log data redrawn (same targets);
//  - callsignSelected from a selected band row with 1,000 stations (target 200 us).
#include "views_fixture.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using qvtest::ViewsWindow;

double us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

QString callsign(int i)
{
    char const prefixes[] = "QXZV";
    QString c = QLatin1Char(prefixes[i % 4]) + QString::number((i / 4) % 10);
    int n = i / 40;
    for (int k = 0; k < 3; ++k) {
        c += QLatin1Char(char('A' + n % 26));
        n /= 26;
    }
    return c;
}

template <typename F>
void report(char const *what, int runs, F &&f)
{
    std::vector<double> t;
    f(); // the first redraw sizes the columns and polishes the items
    for (int i = 0; i < runs; ++i) {
        auto const start = Clock::now();
        f();
        t.push_back(us(Clock::now() - start));
    }
    std::sort(t.begin(), t.end());
    std::printf("%-58s median %9.1f us  worst %9.1f us  (%d runs)\n", what, t[t.size() / 2], t.back(), runs);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app{argc, argv};
    ViewsWindow v{QStringLiteral("qv-views-bench")};
    v.setKey(QStringLiteral("Configuration/MyGrid"), QStringLiteral("FN42"));
    v.setKey(QStringLiteral("Configuration/MyGroups"), QStringList{QStringLiteral("@GROUP42")});
    auto &w = v.start();
    auto &station = v.station();

    static QString const grids[] = {QStringLiteral("JO22ab"), QStringLiteral("IO91wm"), QStringLiteral("FN43"),
                                    QStringLiteral("EM12")};
    for (int g = 0; g < 4; ++g)
        station.setVector(QStringLiteral("FN42"), grids[g], 40.0 + g * 10, 1000.0 + g * 900);
    for (int i = 0; i < 1000; ++i) {
        QString const call = callsign(i);
        int const offset = 500 + i * 2;
        auto const time = v.ago(i % 500);
        v.addFrame(offset,
                   ViewsWindow::frame(call + QStringLiteral(": CQ CQ "), time.addSecs(-15), -10 + i % 20, 0, 1));
        v.addFrame(offset, ViewsWindow::frame(QStringLiteral("FN42 "), time, -12 + i % 20, 0, 2));
        auto d = ViewsWindow::station(call, offset, time, -20 + i % 40, grids[i % 4]);
        d.cqTimestamp = i % 7 == 0 ? time : QDateTime{};
        d.ackTimestamp = i % 11 == 0 ? time : QDateTime{};
        v.addStation(d);
        if (i % 5 == 0)
            station.log.insert(call, {{grids[i % 4], QStringLiteral("20240101"), QStringLiteral("Name %1").arg(i),
                                       QStringLiteral("Comment")},
                                      {QStringLiteral("40m")}});
        if (i % 50 == 0)
            w.m_inboxCounts.insert(call, 1);
    }
    for (char const *key : {"grid", "distance", "azimuth", "log", "logName", "logComment"})
        w.setShowColumn(QStringLiteral("call"), QString::fromLatin1(key), true);

    report("band table, 1,000 lines", 41, [&] { w.displayBandActivity(); });
    report("call table, 1,000 stations", 41, [&] { w.displayCallActivity(); });

    // A band row selected; the answer needs the stations sorted on every call.
    v.calls()->clearSelection();
    v.band()->selectRow(v.band()->rowCount() / 2);
    QString found;
    std::vector<double> t;
    for (int i = 0; i < 2001; ++i) {
        auto const start = Clock::now();
        found = w.callsignSelected(false);
        t.push_back(us(Clock::now() - start));
    }
    std::sort(t.begin(), t.end());
    std::printf("%-58s median %9.1f us  worst %9.1f us  (%s)\n", "callsignSelected from a band row, 1,000 stations",
                t[t.size() / 2], t.back(), qPrintable(found));
    return 0;
}
