// Prints the GUI-thread cost of one processSpots drain of 500 queued stations in the real main
// window (offscreen, fake clock), with spotting and APRS spotting on, the TCP API on (so each
// station also becomes an "RX.SPOT" message) and 100 callsigns on the block list; median and
// worst of 50 drains (target: under 2 ms), with debug output off and with the per-station debug
// line written.
#include "receive_fixture.h"

#include <QApplication>
#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

QString callsign(int i)
{
    QString c = QLatin1Char("KWNG"[i % 4]) + QString::number((i / 4) % 10);
    int n = i / 40;
    for (int k = 0; k < 3; ++k) {
        c += QLatin1Char(char('A' + n % 26));
        n /= 26;
    }
    return c;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app{argc, argv};
    qvtest::ReceiveFixture r;
    QStringList blocked;
    for (int i = 0; i < 100; ++i)
        blocked << callsign(10000 + i);
    r.window.setKey(QStringLiteral("Configuration/PSKReporter"), true);
    r.window.setKey(QStringLiteral("Configuration/SpotToAPRS"), true);
    r.window.setKey(QStringLiteral("Configuration/SpotBlacklist"), blocked);
    r.window.setKey(QStringLiteral("Configuration/TCPEnabled"), true);
    r.window.setKey(QStringLiteral("Configuration/TCPServer"), QStringLiteral("127.0.0.1"));
    r.window.setKey(QStringLiteral("Configuration/TCPServerPort"), 0);
    auto &w = r.start();
    if (!w.m_config->spot_to_reporting_networks()) {
        std::printf("spotting is off: no figure\n");
        return 1;
    }
    QList<UI_Constructor::CallDetail> queue;
    for (int i = 0; i < 500; ++i) {
        UI_Constructor::CallDetail d;
        d.call = i % 50 == 0 ? callsign(10000 + i / 50) : callsign(i); // a few blocked
        d.grid = QStringLiteral("FN42");
        d.dial = 14078000;
        d.offset = 500 + i * 4;
        d.snr = -10 + i % 20;
        d.utcTimestamp = r.utc();
        queue << d;
    }
    auto drains = [&](char const *label) {
        std::vector<double> ms;
        for (int k = 0; k < 50; ++k) {
            r.advance(60000); // past the dial-change wait
            w.m_spotQueue = queue;
            auto const t0 = Clock::now();
            w.processSpots();
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            QCoreApplication::processEvents(); // the queued signals reach the network thread between drains
        }
        std::sort(ms.begin(), ms.end());
        double const median = ms[ms.size() / 2];
        std::printf("processSpots, 500 stations, %-28s median %8.3f ms (target < 2 ms) %s, worst %8.3f ms\n", label,
                    median, median < 2 ? "met" : "MISSED", ms.back());
    };
    // The per-station debug line costs a write to the error stream when debug output is on.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    drains("debug output off");
    QLoggingCategory::setFilterRules(QStringLiteral("mainwindow.zel.debug=true"));
    drains("the debug line on");
    return 0;
}
