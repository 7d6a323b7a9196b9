// Costs of the SQLite stores on a real file: 10,000 messages of mixed types for 300 callsigns,
// each stored with its own open as the main window stores them, then the panel's listing, the
// look-ups and counts of command handling, and the heartbeat rate limiter's open-read-upsert-close.
// Then the same inbox under the real main window (offscreen): its storing of commands and the
// look-ups and counts that command handling calls, each with its per-use open.
// Usage: inbox_bench [folder]   (default: a new temporary folder; give one on local disk)
#include "HBBlockingDB.h"
#include "Inbox.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

// Summary of one timed series, with every value in milliseconds.
struct Figures
{
    double p50, p95, mean;
};

// Takes the samples by value, so the sort below works on a private copy. The vector must hold at
// least one sample: with none, size() - 1 would wrap around and the mean would divide by zero.
Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms)
        sum += v;
    // Picks an actual sample at the truncated index q * n and does not interpolate. With 200
    // samples p50 is ms[100] and p95 is ms[190]; with 30 they are ms[15] and ms[28], since 28.5 is
    // cut to 28. The min keeps the index inside the vector when q reaches 1.
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    return {at(0.5), at(0.95), sum / double(ms.size())};
}

// Calls body(0) to body(n - 1) and returns one duration per call, in call order, ready for
// figures(). Everything inside body is paid for, including destructors of its locals.
std::vector<double> timeEach(int n, std::function<void(int)> const &body)
{
    std::vector<double> out;
    // Memory for the results is taken up front, so the vector does not grow between samples.
    out.reserve(n);
    QElapsedTimer t;
    for (int i = 0; i < n; ++i) {
        t.start();
        body(i);
        // The elapsed time is read before push_back runs, so storing the sample is not part of it.
        // Nanoseconds divided by 1e6 give milliseconds.
        out.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return out;
}

// Judges by the median alone; p95 and mean are printed for information. A missed target only
// changes the printed word, not the exit code of the program.
void report(const char *what, Figures f, double target)
{
    std::printf("%-46s p50 %8.3f ms  p95 %8.3f ms  mean %8.3f ms  (target p50 <= %g ms: %s)\n", what, f.p50, f.p95,
                f.mean, target, f.p50 <= target ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication is constructed, because that is when Qt picks its platform
    // plugin. A value already in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Lives until main returns and then deletes its folder with the database files in it. Files in
    // a folder given on the command line stay there after the run.
    QTemporaryDir tmp;
    QString const folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    QDir().mkpath(folder);
    QString const inboxPath = QDir(folder).filePath("bench_inbox.db3");
    QString const hbPath = QDir(folder).filePath("bench_hb_blocking.db3");
    // Databases left by an earlier run in the same folder would add rows to every listing and give
    // the limiter old timestamps, so both start from nothing.
    QFile::remove(inboxPath);
    QFile::remove(hbPath);
    std::printf("inbox_bench: files in %s\n", qPrintable(folder));

    // The fixed seed repeats the same choices of type, station and age on each run, which keeps
    // runs comparable.
    std::mt19937 rng(12345);
    QStringList calls;
    // The two letters encode i / 26 and i % 26, so the 300 callsigns are all different: 0 gives
    // K0AA, 27 gives K7BB and 299 gives K9LN.
    for (int i = 0; i < 300; ++i)
        calls << QString("K%1%2%3").arg(i % 10).arg(QChar('A' + i / 26 % 26)).arg(QChar('A' + i % 26));
    QStringList const groups{"@GROUPA", "@GROUPB", "@GROUPC"};
    // The repetition sets the weights of a uniform draw: four in ten STORE, three UNREAD, two READ
    // and one DELIVERED.
    QString const types[] = {"STORE",  "STORE",  "STORE", "STORE", "UNREAD",
                             "UNREAD", "UNREAD", "READ",  "READ",  "DELIVERED"};
    QDateTime const now = QDateTime::currentDateTimeUtc();

    // STORE messages go from N0CALL to another station or, about one time in five, to a group; the
    // other types come from that station to N0CALL. Times fall within the three days before now.
    // The group draw happens only for STORE, so adding or moving an rng() call changes all
    // messages that follow.
    auto makeMessage = [&](int i) {
        QString const type = types[rng() % 10];
        bool const group = type == "STORE" && rng() % 5 == 0;
        QString const other = calls[int(rng() % 300)];
        QVariantMap params{{"UTC", now.addSecs(-qint64(rng() % (3 * 86400))).toString("yyyy-MM-dd hh:mm:ss")},
                           {"TO", group ? groups[int(rng() % 3)] : (type == "STORE" ? other : "N0CALL")},
                           {"FROM", type == "STORE" ? "N0CALL" : other},
                           {"PATH", other},
                           {"TDRIFT", 0.2f},
                           {"FREQ", 7079500},
                           {"DIAL", 7078000},
                           {"OFFSET", 1500},
                           {"CMD", " MSG"},
                           {"SNR", -10},
                           {"SUBMODE", 0}};
        // About one message in eight goes without a TEXT entry, so the data holds messages both
        // with and without text.
        if (rng() % 8)
            params.insert("TEXT", QString("MESSAGE %1 HELLO FROM THE BENCH").arg(i));
        return Message(type, QString(), params);
    };

    int failures = 0;
    // Opening, building the message, appending and closing all fall inside the sample. A failed
    // open skips the append and counts as one failure, as does an append result of zero or less.
    auto const store = figures(timeEach(10000, [&](int i) {
        Inbox inbox(inboxPath);
        if (!inbox.open() || inbox.append(makeMessage(i)) <= 0)
            ++failures;
    }));
    report("append with per-use open (10,000 messages)", store, 15);
    if (failures)
        std::printf("  %d appends failed\n", failures);

    // One connection stays open for both listings, so unlike the look-ups further down these
    // samples do not include an open.
    Inbox panel(inboxPath);
    panel.open();
    size_t rows = 0;
    auto const one = figures(timeEach(200, [&](int i) { rows += size_t(panel.fetchForCall(calls[i % 300]).size()); }));
    report("fetchForCall of one callsign", one, 20);
    auto const all = figures(timeEach(30, [&](int) { rows += size_t(panel.fetchForCall("%").size()); }));
    report("fetchForCall of \"%\"", all, 60);

    struct Lookup
    {
        const char *name;
        std::function<void(Inbox &, QString const &)> call;
    };
    // Each entry gets an inbox that the loop below has just opened, and a callsign. The results
    // are dropped, as only the time matters.
    Lookup const lookups[] = {
        {"next held message (per-use open)",
         [](Inbox &b, QString const &c) { b.getLookaheadMessageIdForCallsign(c, 0); }},
        {"held messages with text (per-use open)", [](Inbox &b, QString const &c) { b.countUnreadForCallsign(c); }},
        {"unread from a station (per-use open)", [](Inbox &b, QString const &c) { b.countUnreadFrom(c); }},
        {"message history, three counts (per-use open)",
         [](Inbox &b, QString const &c) {
             b.count("STORE", Inbox::Field::To, c);
             b.count("UNREAD", Inbox::Field::From, c);
             b.count("READ", Inbox::Field::From, c);
         }},
        {"next group message (per-use open)",
         [](Inbox &b, QString const &c) { b.getNextGroupMessageIdForCallsign("@GROUPA", c); }},
        {"group messages not yet delivered (per-use open)",
         [](Inbox &b, QString const &c) { b.countGroupUnreadForCallsign("@GROUPB", c); }},
        {"group message counts (per-use open)", [](Inbox &b, QString const &) { b.getGroupMessageCounts(); }},
    };
    // Indexes calls[i] without a modulo, which holds only because the 300 runs match the 300
    // callsigns. Keep the two numbers in step.
    for (auto const &l : lookups) {
        auto const f = figures(timeEach(300, [&](int i) {
            Inbox inbox(inboxPath);
            inbox.open();
            l.call(inbox, calls[i]);
        }));
        report(l.name, f, 10);
    }

    // 2000 beats go round the 300 callsigns six times and then cover 200 of them once more, so
    // after the first 300 beats every look-up is for a callsign seen before.
    int const beats = 2000;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < beats; ++i) {
        HBBlockingDB db(hbPath);
        if (!db.open())
            break;
        QDateTime const last = db.getTimestamp(calls[i % 300]);
        if (!last.isValid() || last.secsTo(now) >= 0)
            db.upsertTimestamp(calls[i % 300], now.addSecs(i));
    }
    // Taken over the whole loop rather than per beat: 2000 beats in 4 seconds would print 500 per
    // second.
    double const perSecond = beats / (double(t.nsecsElapsed()) / 1e9);
    std::printf("%-46s %8.0f per second  (target >= 50: %s)\n", "heartbeat limiter open-read-upsert-close", perSecond,
                perSecond >= 50 ? "met" : "MISSED");
    std::printf("(%zu rows listed)\n", rows);

    // The main window's members on a copy of that inbox in its data folder.
    std::printf("main window, same inbox:\n");
    qvtest::WindowFixture fixture(QStringLiteral("inbox-bench"));
    UI_Constructor &w = fixture.start();
    // QFile::copy does not overwrite, so a file already at that path has to go first.
    QFile::remove(w.inboxPath());
    QFile::copy(inboxPath, w.inboxPath());
    int stored = 0;
    // Every third message, starting with 0, goes through addCommandToStorage as a STORE for
    // another station; the rest go through addCommandToMyInbox. That makes 334 and 666 of the
    // 1,000, reported as one figure.
    auto const storing = figures(timeEach(1000, [&](int i) {
        UI_Constructor::CommandDetail d;
        d.from = calls[i % 300];
        d.to = i % 3 ? QStringLiteral("N0CALL") : calls[(i * 7) % 300];
        d.cmd = i % 3 ? QStringLiteral(" MSG ") : QStringLiteral(" MSG TO:");
        d.text = QStringLiteral("MESSAGE %1 FROM THE WINDOW").arg(i);
        d.dial = 7078000;
        d.offset = 1500;
        d.snr = -10;
        d.utcTimestamp = now;
        d.relayPath = d.from;
        // The comparison yields 0 or 1, so stored counts the calls that returned a positive value.
        stored += (i % 3 ? w.addCommandToMyInbox(d) : w.addCommandToStorage(QStringLiteral("STORE"), d)) > 0;
    }));
    report("addCommandToStorage with per-use open (1,000)", storing, 15);
    if (stored != 1000)
        std::printf("  %d stores failed\n", 1000 - stored);

    struct WindowLookup
    {
        const char *name;
        std::function<void(QString const &)> call;
    };
    // Adding "/P" or "X" makes callsigns that are not in the list, such as K0AA/P and K0AAX. The
    // lambdas hold w by reference, so the fixture has to stay started until the loop below is
    // done.
    WindowLookup const windowLookups[] = {
        {"getNextMessageIdForCallsign (base retry)",
         [&](QString const &c) { w.getNextMessageIdForCallsign(c + "/P"); }},
        {"getLookaheadMessageIdForCallsign", [&](QString const &c) { w.getLookaheadMessageIdForCallsign(c, 1); }},
        {"countUnreadForCallsign", [&](QString const &c) { w.countUnreadForCallsign(c); }},
        {"getNextGroupMessageIdForCallsign",
         [&](QString const &c) { w.getNextGroupMessageIdForCallsign("@GROUPA", c); }},
        {"countGroupUnreadForCallsign", [&](QString const &c) { w.countGroupUnreadForCallsign("@GROUPB", c); }},
        {"hasMessageHistory", [&](QString const &c) { w.hasMessageHistory(c); }},
        {"hasMessageHistory of a station without any", [&](QString const &c) { w.hasMessageHistory(c + "X"); }},
    };
    for (auto const &l : windowLookups)
        report(l.name, figures(timeEach(300, [&](int i) { l.call(calls[i]); })), 10);
    fixture.stop();
    return 0;
}
