// Prints the cost of the spotting clients' own work: packing 500 queued spots into IPFIX
// messages (target: under 2 ms) and one PSK Reporter addRemoteStation with 10,000 callsign and
// band keys known (target: under 10 us). The window's processSpots is measured with the window.
#include "PSKReporter.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

QString band_of(quint64 f) { return QString::number(f / 1000000) + QStringLiteral("MHz"); }

double us_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QUdpSocket sink;
    sink.bind(QHostAddress::LocalHost, 0);
    qint64 now = 1715000000;
    PSKReporter reporter{band_of, QStringLiteral("QuorvexMax 0.1.0"), QStringLiteral("127.0.0.1"), sink.localPort()};
    reporter.setTimingForTesting(3600000, 3600000);
    reporter.setDedupeClockForTesting([&] { return now; });
    reporter.start();
    reporter.setLocalStation(QStringLiteral("K1ABC"), QStringLiteral("FN42hk"), QStringLiteral("dipole"));
    QDateTime const heard = QDateTime::currentDateTimeUtc();

    // Packing: 500 distinct stations queued, then one forced report cycle.
    std::vector<double> pack;
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 500; ++i)
            reporter.addRemoteStation(QStringLiteral("R%1K%2").arg(round).arg(i), QStringLiteral("EM10"),
                                      14078000 + quint64(i), QStringLiteral("ZEL"), -10, heard);
        auto const start = Clock::now();
        reporter.sendReport(false);
        pack.push_back(us_since(start));
        while (sink.hasPendingDatagrams())
            sink.receiveDatagram();
    }
    std::sort(pack.begin(), pack.end());
    std::printf("%-52s median %8.1f us, max %8.1f us  (target < 2000 us) %s\n", "IPFIX packing of 500 queued spots",
                pack[pack.size() / 2], pack.back(), pack[pack.size() / 2] < 2000 ? "ok" : "OVER");

    // De-duplication with 10,000 keys known (all recent), the queue emptied by a report.
    now += 7200;
    for (int i = 0; i < 10000; ++i)
        reporter.addRemoteStation(QStringLiteral("KEY%1").arg(i), QStringLiteral("EM10"), 14078000,
                                  QStringLiteral("ZEL"), -10, heard);
    reporter.sendReport(false);
    while (sink.hasPendingDatagrams())
        sink.receiveDatagram();
    // Half new stations, half repeats of known ones whose spot went out; a report cycle every
    // 500 calls keeps the queue at the size of one cycle, as on the air (cycles not timed).
    int const calls = 20000;
    QStringList names;
    for (int i = 0; i < calls; ++i)
        names << (i % 2 ? QStringLiteral("KEY%1").arg(i % 10000) : QStringLiteral("NEW%1").arg(i));
    double total_us = 0;
    for (int from = 0; from < calls; from += 500) {
        auto const start = Clock::now();
        for (int i = from; i < from + 500; ++i)
            reporter.addRemoteStation(names[i], QStringLiteral("EM10"), 14078000, QStringLiteral("ZEL"), -10, heard);
        total_us += us_since(start);
        reporter.sendReport(false);
        while (sink.hasPendingDatagrams())
            sink.receiveDatagram();
    }
    double const each = total_us / calls;
    std::printf("%-52s %8.2f us/call  (target < 10 us) %s\n", "addRemoteStation, 10,000 keys known", each,
                each < 10 ? "ok" : "OVER");
    return 0;
}
