// Prints the cost of the station-data lookups against their targets: LogBook::init on a log of
// 50,000 contacts with the built-in country file (time and memory added) as the main window calls
// it (the first time, at a mode set-up, after a logged contact, after the log was replaced),
// worked-before, country lookups and azimuth/distance, cached and computed.
#include "ADIF.h"
#include "CountryDat.h"
#include "Geodesic.h"
#include "LogBook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

namespace {
// Times the log book, country and distance look-ups and prints each figure beside its target.
// Short look-ups go through nsPerCall, which averages a long loop, while the slow LogBook::init
// cases are timed run by run. Those cases share one book and one log file in a temporary directory
// and build on each other: first load, unchanged, appended to, just written, replaced, so their
// order matters. Results of the looped look-ups are summed in g_sink, which is printed at the end
// so that the compiler cannot drop the calls as unused.
std::uint64_t g_sink = 0;

// Mean time of one fn(i) in nanoseconds. The result of fn must convert to an integer, and
// iterations must be above zero because it is the divisor.
template <typename Fn>
double nsPerCall(long iterations, Fn &&fn)
{
    // Untimed warm-up of a tenth of the loop plus one call: 2,000,000 iterations get 200,001 calls
    // first. It counts from 0 like the timed loop, so it fills caches with the same inputs.
    for (long i = 0; i < iterations / 10 + 1; ++i)
        g_sink += static_cast<std::uint64_t>(fn(i));
    auto const start = std::chrono::steady_clock::now();
    for (long i = 0; i < iterations; ++i)
        g_sink += static_cast<std::uint64_t>(fn(i));
    auto const stop = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(stop - start).count() / double(iterations);
}

// Lower is better and the comparison is strict, so a value equal to its target prints OVER. The
// verdict is text only and leaves the exit code alone.
void report(char const *label, double value, char const *unit, double target)
{
    std::printf("%-58s %10.3f %-6s (target < %g %s) %s\n", label, value, unit, target, unit,
                value < target ? "ok" : "OVER");
}

// Resident memory in kB.
long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    // Without /proc both readings are 0, so the memory added is reported as 0 and the run goes on.
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (auto const &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return 0;
}

QStringList makeCalls(int count, std::mt19937 &rng)
{
    static char const *const prefixes[] = {"K",  "W",  "N",  "AA", "KG4", "VE", "DL",  "G",  "F",  "I",   "EA", "EA8",
                                           "JA", "VK", "ZL", "PY", "LU",  "UA", "UA9", "SP", "OK", "HB9", "ON", "PA",
                                           "OH", "SM", "LA", "OZ", "CT",  "ZS", "VU",  "BY", "HL", "YB"};
    // Both bounds of these distributions are inclusive, hence the size minus one.
    std::uniform_int_distribution<int> prefix(0, int(std::size(prefixes)) - 1), digit(0, 9), letter(0, 25),
        suffixLength(1, 3);
    QStringList calls;
    for (int i = 0; i < count; ++i) {
        // A prefix that already ends in a digit gets another: KG4 with digit 7 and letters A and B
        // gives KG47AB. Nothing stops a call from appearing twice in the list.
        QString call = QString::fromLatin1(prefixes[prefix(rng)]) + QChar(u'0' + digit(rng));
        for (int n = suffixLength(rng); n > 0; --n)
            call += QChar(u'A' + letter(rng));
        calls << call;
    }
    return calls;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The fixed seed gives the same calls, bands and probes on each run with the same standard
    // library, so figures can be compared.
    std::mt19937 rng{2029};
    QTemporaryDir dir;
    int const contacts = 50000;
    // 50,000 / 3 gives 16,666 calls; drawing 50,000 contacts from them at random makes about three
    // per call, though some are drawn more often and some not at all.
    QStringList const calls = makeCalls(contacts / 3, rng); // several contacts per call
    // Kept beyond the block below, because the replacement case writes these same bytes again.
    QByteArray original;
    {
        QList<QByteArray> records;
        QDateTime const on = QDateTime::fromString(QStringLiteral("2024-03-05T09:05:07Z"), Qt::ISODate);
        static char const *const bands[] = {"160m", "80m", "40m", "30m", "20m", "17m", "15m", "12m", "10m"};
        std::uniform_int_distribution<int> pick(0, int(calls.size()) - 1), band(0, 8);
        for (int i = 0; i < contacts; ++i)
            records << ADIF::QSOToADIF(calls[pick(rng)], QStringLiteral("FN42"), QStringLiteral("MFSK"),
                                       QStringLiteral("ZEL"), QStringLiteral("-10"), QStringLiteral("+02"), on, on,
                                       QString::fromLatin1(bands[band(rng)]), QStringLiteral("a short comment"),
                                       QStringLiteral("Name"), QStringLiteral("14.078000"), QStringLiteral("W9XY"),
                                       QStringLiteral("EN52"), {}, {});
        // This file object ends with the block, which flushes and closes the log before the book
        // reads it.
        QFile log(dir.filePath(QStringLiteral("quorvex_log.adi")));
        log.open(QIODevice::WriteOnly);
        original = ADIF::fileBytes(records, true);
        log.write(original);
        std::printf("log of %d contacts: %.1f MB\n", contacts, double(log.size()) / 1e6);
    }

    QString const logPath = dir.filePath(QStringLiteral("quorvex_log.adi"));
    LogBook book{[&dir] { return QDir(dir.path()); }};
    // Taken while the original bytes are already in memory, so they are part of both readings and
    // cancel out of the difference.
    long const before = residentKb();
    QElapsedTimer timer;
    timer.start();
    book.init();
    // The clock is read before the memory, so reading /proc is not counted in the load time.
    double const firstMs = double(timer.nsecsElapsed()) / 1e6;
    long const added = residentKb() - before;
    std::printf("contacts loaded %d, countries %d, worked %d\n", book.contactCount(), book.countryCount(),
                book.workedCountryCount());
    report("LogBook::init, 50,000 contacts (first)", firstMs, "ms", 200);
    report("LogBook::init memory added", double(added) / 1024.0, "MB", 64);

    // The median of runs of fn, each timed alone, in ms.
    auto medianMs = [&timer](int runs, auto &&fn) {
        std::vector<double> ms;
        for (int i = 0; i < runs; ++i) {
            timer.restart();
            fn(i);
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        // Only the middle element has to be in place, so a full sort is not needed: 21 runs take
        // index 10, the 11th smallest. With one run, index 0 is that run itself.
        std::nth_element(ms.begin(), ms.begin() + runs / 2, ms.end());
        return ms[size_t(runs / 2)];
    };
    // Untouched for a while, as a log usually is when the operator changes the mode: a change
    // within a file system's time resolution of the last one might not show in its stamp.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    report("LogBook::init at a mode set-up, log unchanged (median)", medianMs(21, [&](int) { book.init(); }), "ms", 1);
    // A logged contact as the dialog and the fan-out do it: the record appended, the contact added
    // to the book, then the book's init.
    QDateTime const loggedOn = QDateTime::fromString(QStringLiteral("2024-03-06T10:00:00Z"), Qt::ISODate);
    ADIF appender;
    appender.init(logPath);
    report("LogBook::init after a logged contact (median)",
           medianMs(11,
                    [&](int i) {
                        // K0NEW to K10NEW: a different call each run, so no run repeats the
                        // contact of the one before.
                        QString const call = QStringLiteral("K%1NEW").arg(i);
                        appender.addQSOToFile(ADIF::QSOToADIF(
                            call, QStringLiteral("FN42"), QStringLiteral("MFSK"), QStringLiteral("ZEL"),
                            QStringLiteral("-10"), QStringLiteral("+02"), loggedOn, loggedOn, QStringLiteral("20m"), {},
                            {}, QStringLiteral("14.078000"), QStringLiteral("W9XY"), QStringLiteral("EN52"), {}, {}));
                        book.addAsWorked(call, QStringLiteral("20m"), QStringLiteral("MFSK"), QStringLiteral("ZEL"),
                                         QStringLiteral("FN42"), QStringLiteral("20240306"), {}, {});
                        book.init();
                    }),
           "ms", 50);
    // Follows the appends without a pause, so the log's stamp is still fresh; the target is 50 ms
    // here against 1 ms for the log left alone.
    report("LogBook::init at a mode set-up, log just written (median)", medianMs(11, [&](int) { book.init(); }), "ms",
           50);
    {
        // Another program puts a log of its own in place: the one before the contacts above.
        QFile log(logPath + QStringLiteral(".new"));
        log.open(QIODevice::WriteOnly);
        log.write(original);
        // Closed before the rename, so the file that takes the log's place is complete.
        log.close();
        // QFile::rename does not overwrite an existing file, so the old log has to go first.
        QFile::remove(logPath);
        QFile::rename(logPath + QStringLiteral(".new"), logPath);
    }
    // A single run, since a second init would find the log already read and no longer measure the
    // replacement.
    report("LogBook::init after the log was replaced", medianMs(1, [&](int) { book.init(); }), "ms", 200);
    // The eleven contacts appended above are not in the restored bytes, so these counts show
    // whether the new file was taken up.
    std::printf("contacts now %d, worked countries %d\n", book.contactCount(), book.workedCountryCount());

    // 1,000 probes: half from the pool the log was drawn from, half freshly made and mostly not in
    // it, so both hits and misses are timed. Dividing by 1000 below turns nanoseconds into
    // microseconds.
    QStringList const probes = calls.mid(0, 500) + makeCalls(500, rng);
    report("LogBook::hasWorkedBefore (any band)",
           nsPerCall(2'000'000, [&](long i) { return book.hasWorkedBefore(probes[i % probes.size()], {}); }) / 1000,
           "us", 1);
    report("LogBook::hasWorkedBefore (20m)",
           nsPerCall(2'000'000,
                     [&](long i) { return book.hasWorkedBefore(probes[i % probes.size()], QStringLiteral("20m")); }) /
               1000,
           "us", 1);

    // A country table separate from the book's, read from the program's Qt resources; loading it
    // stays outside the timing.
    CountryDat cty;
    cty.init(QStringLiteral(":/cty.dat"));
    cty.load();
    QStringList const compound = {QStringLiteral("EA8/DL1ABC"), QStringLiteral("DL1ABC/P"), QStringLiteral("KG4ABC"),
                                  QStringLiteral("VP2EAB"), QStringLiteral("QQ1QQ")};
    QStringList const countryProbes = probes + compound;
    report("CountryDat::find",
           nsPerCall(1'000'000, [&](long i) { return cty.find(countryProbes[i % countryProbes.size()]).size(); }) /
               1000,
           "us", 2);

    QStringList locators;
    // Builds 200 different locators by stepping each place at its own rate: i = 25 gives H, N, 5,
    // 5, b, f, so HN55bf.
    for (int i = 0; i < 200; ++i)
        locators << QStringLiteral("%1%2%3%4%5%6")
                        .arg(QChar(u'A' + i % 18))
                        .arg(QChar(u'A' + (i * 7) % 18))
                        .arg(i % 10)
                        .arg((i * 3) % 10)
                        .arg(QChar(u'a' + i % 24))
                        .arg(QChar(u'a' + (i * 5) % 24));
    QString const home = QStringLiteral("FN42hn");
    // Only 50 destinations from one origin, which the warm-up has already asked for many times
    // before timing starts.
    report("Geodesic::vector, cached",
           nsPerCall(2'000'000, [&](long i) { return int(float(Geodesic::vector(home, locators[i % 50]).distance)); }) /
               1000,
           "us", 0.5);
    // 200 origins cycle through a first level of 100: every call misses and computes.
    report("Geodesic::vector, computed",
           nsPerCall(400'000, [&](long i) { return int(float(Geodesic::vector(locators[i % 200], home).distance)); }) /
               1000,
           "us", 5);
    std::printf("(sink %llu)\n", static_cast<unsigned long long>(g_sink % 10));
    return 0;
}
