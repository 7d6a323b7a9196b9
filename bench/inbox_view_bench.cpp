// Costs of the inbox views on real files of 10,000 messages: reloading the message panel (a
// quarter each held, read, unread and delivered; it lists at most 1,000 of each shown kind, so
// 3,000 rows), and the main window's recount of 10,000 unread messages from 300 stations into
// call activity. Runs offscreen unless a platform is given.
// Usage: inbox_view_bench [folder]   (default: a new temporary folder; give one on local disk)
#include "Inbox.h"
#include "MessagePanel.h"
#include "UI_Constructor.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <sqlite3.h>
#include <tuple>
#include <vector>

namespace {

struct Figures
{
    double p50, p95, mean;
};

// Sorts its own copy, so the caller's order is untouched. Needs at least one sample, as the index
// and the mean both rely on a size above zero.
Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms)
        sum += v;
    // With the 20 samples used in this program, p50 is ms[10] and p95 is ms[19], the slowest of
    // them. One slow run therefore shows up directly as p95.
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    return {at(0.5), at(0.95), sum / double(ms.size())};
}

// One duration in milliseconds for each call of body, which receives the call's index. The timer
// restarts for each call, so time spent between calls is left out.
std::vector<double> timeEach(int n, std::function<void(int)> const &body)
{
    std::vector<double> out;
    out.reserve(n);
    QElapsedTimer t;
    for (int i = 0; i < n; ++i) {
        t.start();
        body(i);
        out.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return out;
}

void report(const char *what, Figures f, double target)
{
    // A target of 0 stands for none: the figures are printed without a verdict.
    if (target > 0)
        std::printf("%-46s p50 %8.3f ms  p95 %8.3f ms  mean %8.3f ms  (target p50 <= %g ms: %s)\n", what, f.p50, f.p95,
                    f.mean, target, f.p50 <= target ? "met" : "MISSED");
    else
        std::printf("%-46s p50 %8.3f ms  p95 %8.3f ms  mean %8.3f ms\n", what, f.p50, f.p95, f.mean);
}

// Example: 27 gives K7BB. The letters repeat after 676 values and the digit after 10, so the full
// callsign repeats only after 3,380; indexes below that give distinct stations.
QString callOf(int i) { return QString("K%1%2%3").arg(i % 10).arg(QChar('A' + i / 26 % 26)).arg(QChar('A' + i % 26)); }

// 10,000 messages in one transaction (the per-use cost of storing is inbox_bench's business);
// kind(i) gives the type, the addressee and the sender of message i.
bool fillInbox(QString const &path, std::function<std::tuple<QString, QString, QString>(int)> const &kind)
{
    {
        // The raw INSERT below needs the inbox_v1 table, and the file may not exist yet, so an
        // Inbox opens it first. The inner block ends that object before the second connection is
        // made.
        Inbox schema(path);
        if (!schema.open())
            return false;
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO inbox_v1 (blob) VALUES (?);", -1, &st, nullptr);
    std::mt19937 rng(4711);
    QDateTime const now = QDateTime::currentDateTimeUtc();
    // A failed prepare leaves st null. The loop is then skipped, sqlite3_finalize accepts the null
    // pointer, and the function returns false.
    bool ok = st != nullptr;
    for (int i = 0; ok && i < 10000; ++i) {
        auto const [type, to, from] = kind(i);
        // About a quarter of the messages get a two-station path such as K7BB>W1RLY; in the others
        // the path is just the sender.
        bool const relayed = rng() % 4 == 0;
        QVariantMap params{{"UTC", now.addSecs(-qint64(rng() % (30 * 86400))).toString("yyyy-MM-dd hh:mm:ss")},
                           {"TO", to},
                           {"FROM", from},
                           {"PATH", relayed ? from + ">W1RLY" : from},
                           {"TDRIFT", 0.2f},
                           {"FREQ", 14079500},
                           {"DIAL", 14078000},
                           {"OFFSET", 1500},
                           {"CMD", " MSG"},
                           {"SNR", -10},
                           {"SUBMODE", 0},
                           {"TEXT", QString("MESSAGE %1 HELLO FROM THE BENCH").arg(i)}};
        QByteArray const json = Message(type, QString(), params).toJson();
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the statement does not
        // depend on json, which is destroyed at the end of each round.
        sqlite3_bind_text(st, 1, json.constData(), int(json.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE;
        // A stepped statement must be reset before it can be bound again in the next round.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // COMMIT stands left of && so that it runs even after a failed insert; the other way round,
    // the transaction would be left open. On such a failure the rows inserted before it are kept,
    // but the result is still false.
    ok = sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    sqlite3_close(db);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    // An empty variable counts as not set here. The choice has to be made before QApplication
    // starts.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    QString const folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    QDir().mkpath(folder);
    QString const inboxPath = QDir(folder).filePath("bench_view_inbox.db3");
    QFile::remove(inboxPath);
    std::printf("inbox_view_bench: files in %s\n", qPrintable(folder));
    QString const types[] = {"STORE", "READ", "UNREAD", "DELIVERED"};
    // Going by i % 4 gives exactly 2,500 messages of each type. Only STORE is addressed to the
    // other station; the rest are addressed to N0CALL.
    auto const mixed = [&types](int i) {
        QString const type = types[i % 4];
        QString const other = callOf(i);
        return std::tuple{type, type == "STORE" ? other : QString("N0CALL"),
                          type == "STORE" ? QString("N0CALL") : other};
    };
    if (!fillInbox(inboxPath, mixed)) {
        std::printf("could not fill the inbox\n");
        return 1;
    }

    // Covers construction, resizing and show(). No events are processed before the time is read,
    // so work that waits for the event loop is not in this figure.
    QElapsedTimer t;
    t.start();
    MessagePanel panel(inboxPath);
    panel.resize(1000, 700);
    panel.show();
    std::printf("%-46s %8.3f ms\n", "panel built and filled (first reload)", double(t.nsecsElapsed()) / 1e6);
    // Found by object name; if no such table exists the pointer is null and -1 is printed in place
    // of a row count.
    auto *table = panel.findChild<QTableWidget *>("messageTableWidget");
    std::printf("rows shown: %d of 10000 stored\n", table ? table->rowCount() : -1);

    Inbox reader(inboxPath);
    reader.open();
    // Keeps the result of the last fetch, which then serves as input for the populateMessages
    // series. That series therefore measures filling the table without any database work.
    QList<Inbox::Entry> list;
    report("fetchForCall of \"%\" (3,000 of 10,000)",
           figures(timeEach(20, [&](int) { list = reader.fetchForCall("%"); })), 0);
    report("populateMessages of 3,000 rows",
           figures(timeEach(20,
                            [&](int) {
                                panel.populateMessages(list);
                                // Lets the queued events, such as repaints, run inside the sample;
                                // otherwise their cost would drift into a later one.
                                app.processEvents();
                            })),
           0);
    report("panel reload (fetch, fill, sort, paint)",
           figures(timeEach(20,
                            [&](int) {
                                // Goes the whole way from the database to the screen, so its time
                                // can be set against the fetch and fill series above.
                                panel.refresh();
                                app.processEvents();
                            })),
           300);

    // The recount in the real main window: 10,000 unread messages for this station from 300
    // stations that call activity does not know yet.
    qvtest::WindowFixture fixture(QStringLiteral("inbox-view-bench"));
    UI_Constructor &window = fixture.start();
    QFile::remove(window.inboxPath());
    // Senders repeat every 300 messages, so the first 100 stations get 34 messages each and the
    // other 200 get 33.
    auto const unread = [](int i) { return std::tuple{QString("UNREAD"), QString("K1ABC"), callOf(i % 300)}; };
    if (!fillInbox(window.inboxPath(), unread)) {
        std::printf("could not fill the window's inbox\n");
        return 1;
    }
    // Timed by itself because the stations can be new only once; the series after it repeats the
    // recount with them already present.
    t.start();
    window.refreshInboxCounts();
    std::printf("%-46s %8.3f ms (%d stations counted, %d in call activity)\n", "first recount (adds 300 stations)",
                double(t.nsecsElapsed()) / 1e6, int(window.m_inboxCounts.size()), int(window.m_callActivity.size()));
    report("refreshInboxCounts of 10,000 unread", figures(timeEach(20, [&](int) { window.refreshInboxCounts(); })),
           200);
    return 0;
}
