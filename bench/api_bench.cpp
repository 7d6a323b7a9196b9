// The local API on loopback, in two halves that print one result line together. The transport
// half answers with a stand-in for the main window on the GUI thread; the window half asks the real
// main window (offscreen, private folders and settings, 500 stations heard). Each half measures
// round trips of a small and a large reply over TCP and UDP, then requests pipelined at a steady
// rate over TCP while a 100-ms GUI tick is watched, then the cost of one status broadcast with
// both transports on and a client connected (and, for the window, with both off). Last, against
// the window, a client that pipelines without waiting for its replies (mode changes and frequency
// reads, as fast as the server takes them) beside a polite one that waits for each reply: the
// polite client's round trips, the resident memory, and how long the window takes to answer once
// the greedy client stops.
// Usage: api_bench [seconds of each pipelined run, default 30] [seconds of the greedy run, default 20]
//        api_bench greedy [seconds of the greedy run, default 20]   (only the last part)
//        api_bench dial [seconds of the flood, default 20]   (only the dial-change flood, below)
//        api_bench logbook [contacts, default 50000]   (only the mode set-ups with a large log, below)
#include "ADIF.h"
#include "LogBook.h"
#include "Message.h"
#include "MessageClient.h"
#include "MessageServer.h"
#include "UI_Constructor.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

long rssKiB()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray const &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// The window's side: answers RIG.GET_FREQ and RX.GET_CALL_ACTIVITY (500 stations) on the GUI thread.
class Window : public QObject
{
    Q_OBJECT
public:
    MessageClient *udp = nullptr;
    bool toTcp = false, toUdp = false;

    Window()
    {
        for (int i = 0; i < 500; ++i) {
            activity.insert(QString("K%1ABC").arg(i), QVariantMap{{"SNR", -10 - i % 20},
                                                                  {"GRID", "FN42"},
                                                                  {"UTC", qint64(1700000000000LL + i)},
                                                                  {"OFFSET", 500 + i * 4}});
        }
    }
    void handle(Message const &r)
    {
        if (r.type() == "RIG.GET_FREQ")
            reply(Message(
                "RIG.FREQ", QString(),
                {{"FREQ", qint64(7079500)}, {"DIAL", qint64(7078000)}, {"OFFSET", qint64(1500)}, {"_ID", r.id()}}));
        else if (r.type() == "RX.GET_CALL_ACTIVITY") {
            QVariantMap p = activity;
            p.insert("_ID", r.id());
            reply(Message("RX.CALL_ACTIVITY", QString(), p));
        }
    }
    void reply(Message const &m)
    {
        if (toUdp && udp)
            udp->send(m);
        if (toTcp)
            emit apiSendMessage(m);
    }

signals:
    void apiSendMessage(Message const &m);

private:
    QVariantMap activity;
};

QByteArray request(QString const &type, qint64 id) { return Message(type, QString(), {{"_ID", id}}).toJson(); }

// A blocking TCP client on its own thread.
struct TcpPeer
{
    int fd = -1;
    std::string buf;
    bool connectTo(quint16 port)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    }
    bool sendAll(QByteArray const &b)
    {
        qsizetype off = 0;
        while (off < b.size()) {
            ssize_t const n = ::send(fd, b.constData() + off, size_t(b.size() - off), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            off += n;
        }
        return true;
    }
    bool readLine(std::string &line)
    {
        for (;;) {
            size_t const nl = buf.find('\n');
            if (nl != std::string::npos) {
                line = buf.substr(0, nl);
                buf.erase(0, nl + 1);
                return true;
            }
            char tmp[65536];
            ssize_t const n = ::recv(fd, tmp, sizeof tmp, 0);
            if (n <= 0)
                return false;
            buf.append(tmp, size_t(n));
        }
    }
    ~TcpPeer()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

qint64 replyId(std::string const &json)
{
    QJsonObject const o = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    return o.value("params").toObject().value("_ID").toVariant().toLongLong();
}

// Runs the event loop until done is set.
void runUntil(std::atomic<bool> const &done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    poll.start(5);
    loop.exec();
}

} // namespace

// ---- Mode set-ups with a long contact log ----
// api_bench logbook [contacts, default 50000]: the real window with an ADIF log of that many
// contacts in its data folder, last written an hour before; MODE.SET_SPEED one at a time (each
// sets the submode up again), its round trip.
namespace logbook_setups {

QByteArray longLog(int contacts)
{
    QList<QByteArray> records;
    QDateTime const on = QDateTime::fromString(QStringLiteral("2024-03-05T09:05:07Z"), Qt::ISODate);
    static char const *const bands[] = {"160m", "80m", "40m", "30m", "20m", "17m", "15m", "12m", "10m"};
    for (int i = 0; i < contacts; ++i)
        records << ADIF::QSOToADIF(QStringLiteral("K%1A%2").arg(i % 10).arg(i / 3 % 17000), QStringLiteral("FN42"),
                                   QStringLiteral("MFSK"), QStringLiteral("ZEL"), QStringLiteral("-10"),
                                   QStringLiteral("+02"), on, on, QString::fromLatin1(bands[i % 9]),
                                   QStringLiteral("a short comment"), QStringLiteral("Name"),
                                   QStringLiteral("14.078000"), QStringLiteral("W9XY"), QStringLiteral("EN52"), {}, {});
    return ADIF::fileBytes(records, true);
}

int run(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int const contacts = argc > 2 ? std::max(0, atoi(argv[2])) : 50000;
    qvtest::WindowFixture fixture;
    quint16 const port = qvtest::freeTcpPort();
    fixture.setKey("Configuration/TCPEnabled", true);
    fixture.setKey("Configuration/AcceptTCPRequests", true);
    fixture.setKey("Configuration/TCPServer", "127.0.0.1");
    fixture.setKey("Configuration/TCPServerPort", port);
    fixture.setKey("Configuration/UDPEnabled", false);
    QDir{}.mkpath(fixture.dataDir());
    {
        QFile log(QDir{fixture.dataDir()}.absoluteFilePath(QStringLiteral("quorvex_log.adi")));
        if (!log.open(QIODevice::WriteOnly) || log.write(longLog(contacts)) < 0) {
            std::printf("api_bench: cannot write the log\n");
            return 1;
        }
        log.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime);
    }
    UI_Constructor &w = fixture.start();
    std::printf("api_bench logbook: %d contacts in the window's log book\n", w.m_logBook->contactCount());
    {
        // The log's times settle: a change within a file system's time resolution of the last
        // one might not show in them, so until then a set-up looks at the content.
        QEventLoop loop;
        QTimer::singleShot(3500, &loop, &QEventLoop::quit);
        loop.exec();
    }

    std::vector<double> rt;
    std::atomic<bool> done{false};
    std::thread client([&] {
        TcpPeer peer;
        for (int attempt = 0; attempt < 100 && !peer.connectTo(port); ++attempt) {
            ::close(peer.fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::string line;
        for (int i = 0; i < 200; ++i) {
            qint64 const id = 6000000 + i;
            auto const t0 = Clock::now();
            if (!peer.sendAll(Message("MODE.SET_SPEED", QString(), {{"SPEED", i % 2}, {"_ID", id}}).toJson() + "\n"))
                break;
            bool ok = false;
            while ((ok = peer.readLine(line)) && replyId(line) != id) {
            }
            if (!ok)
                break;
            rt.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        done = true;
    });
    runUntil(done);
    client.join();
    std::printf("api_bench logbook: MODE.SET_SPEED one at a time with %d contacts logged: p50 %.2f ms p99 %.2f ms "
                "max %.2f ms (%zu answered)\n",
                contacts, percentile(rt, 0.5), percentile(rt, 0.99), percentile(rt, 1.0), rt.size());
    return 0;
}

} // namespace logbook_setups

const char *const kKinds[] = {"RIG.GET_FREQ", "RX.GET_CALL_ACTIVITY"};

struct Figures
{
    std::vector<double> tcpRt[2], udpRt[2];
    long received = 0, total = 0;
    bool inOrder = true;
    double tickLateMax = 0, tickLateP99 = 0;
    long rssEarly = 0, rssEnd = 0;
    double statusUs = 0, statusOffUs = -1;
};

// Round trips over TCP: each request waits for its reply (lines of other identifiers are events).
void tcpRoundTrips(quint16 port, Figures &f)
{
    std::atomic<bool> done{false};
    std::thread t([&] {
        TcpPeer peer;
        if (peer.connectTo(port)) {
            std::string line;
            for (int i = 0; i < 4000; ++i) {
                auto const t0 = Clock::now();
                qint64 const id = 1 + i;
                peer.sendAll(request(kKinds[i % 2], id) + "\n");
                bool ok = false;
                while ((ok = peer.readLine(line)) && replyId(line) != id) {
                }
                if (!ok)
                    break;
                if (i >= 200) // warmed up
                    f.tcpRt[i % 2].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            }
        }
        done = true;
    });
    runUntil(done);
    t.join();
}

// Round trips over UDP: fd is the API server's socket; the first datagram from the client (its
// PING) tells where it listens.
void udpRoundTrips(int fd, Figures &f)
{
    std::atomic<bool> done{false};
    std::thread t([&] {
        std::vector<char> buf(70000);
        sockaddr_in from{};
        socklen_t fl = sizeof from;
        ssize_t n = ::recvfrom(fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr *>(&from), &fl);
        for (int i = 0; n > 0 && i < 4000; ++i) {
            qint64 const id = 100000 + i;
            QByteArray const req = request(kKinds[i % 2], id);
            auto const t0 = Clock::now();
            ::sendto(fd, req.constData(), size_t(req.size()), 0, reinterpret_cast<sockaddr *>(&from), fl);
            while ((n = ::recv(fd, buf.data(), buf.size(), 0)) > 0 &&
                   replyId(std::string(buf.data(), size_t(n))) != id) {
            }
            if (n <= 0)
                break;
            if (i >= 200)
                f.udpRt[i % 2].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        done = true;
    });
    runUntil(done);
    t.join();
}

int udpServerSocket(quint16 *port)
{
    int const fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    int big = 4 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    timeval tv{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    *port = ntohs(a.sin_port);
    return fd;
}

// Pipelined requests at a steady rate over TCP, with the GUI tick watched.
void pipelined(quint16 port, int rate, int seconds, Figures &f)
{
    std::atomic<long> received{0};
    std::atomic<bool> inOrder{true}, done{false};
    long const total = long(rate) * seconds;
    std::vector<double> tickLate;
    QElapsedTimer since;
    since.start();
    qint64 expected = 100;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        qint64 const now = since.elapsed();
        tickLate.push_back(double(std::max<qint64>(0, now - expected)));
        expected = now + 100;
        if (f.rssEarly == 0 && now > 3000)
            f.rssEarly = rssKiB();
    });
    tick.start(100);

    TcpPeer peer;
    if (!peer.connectTo(port)) {
        std::printf("api_bench: cannot connect\n");
        return;
    }
    std::thread writer([&] {
        auto const start = Clock::now();
        long sent = 0;
        while (sent < total) {
            // Every 2 ms, as many as the rate allows by now.
            long const due =
                std::min(total, long(std::chrono::duration<double>(Clock::now() - start).count() * rate) + 1);
            QByteArray batch;
            for (; sent < due; ++sent)
                batch += request("RIG.GET_FREQ", 1000000 + sent) + "\n";
            if (!batch.isEmpty() && !peer.sendAll(batch))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::thread reader([&] {
        std::string line;
        qint64 next = 1000000;
        while (received < total && peer.readLine(line)) {
            qint64 const id = replyId(line);
            if (id <= 0)
                continue; // an event to every client
            if (id != next)
                inOrder = false;
            ++next;
            ++received;
        }
        done = true;
    });
    runUntil(done);
    writer.join();
    reader.join();
    tick.stop();
    f.rssEnd = rssKiB();
    f.received = received;
    f.total = total;
    f.inOrder = inOrder;
    f.tickLateMax = tickLate.empty() ? 0.0 : *std::max_element(tickLate.begin(), tickLate.end());
    f.tickLateP99 = percentile(tickLate, 0.99);
}

// A greedy client beside a polite one, against the window.
struct Crowd
{
    std::vector<double> modeRt;   // ms, MODE.SET_SPEED one at a time before the run
    std::vector<double> politeRt; // ms
    long politeTimeouts = 0;
    long greedySent = 0, greedyAnswered = 0;
    long rssStart = 0, rssMax = 0, rssEnd = 0;
    double catchUpMs = -1;   // from the greedy client's stop to the answer of a last polite request
    qint64 stoppedAtMs = -1; // when the run was ended early at 2 GiB
};

// Sends all of b, giving up when stop is set (the socket has a send time-out).
bool sendUnless(int fd, QByteArray const &b, std::atomic<bool> const &stop)
{
    qsizetype off = 0;
    while (off < b.size()) {
        ssize_t const n = ::send(fd, b.constData() + off, size_t(b.size() - off), MSG_NOSIGNAL);
        if (n > 0)
            off += n;
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !stop)
            continue;
        else
            return false;
    }
    return true;
}

void setTimeouts(int fd, int ms)
{
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

// Waits for the reply with this identifier, up to ceilingMs or until giveUp is set; false on a
// time-out or a lost connection.
bool awaitReply(TcpPeer &peer, qint64 id, int ceilingMs, std::atomic<bool> const *giveUp = nullptr)
{
    auto const t0 = Clock::now();
    std::string line;
    for (;;) {
        while (peer.buf.find('\n') != std::string::npos) {
            peer.readLine(line);
            if (replyId(line) == id)
                return true;
        }
        if (std::chrono::duration<double, std::milli>(Clock::now() - t0).count() > ceilingMs || (giveUp && *giveUp))
            return false;
        char tmp[65536];
        ssize_t const n = ::recv(peer.fd, tmp, sizeof tmp, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
            return false;
        if (n > 0)
            peer.buf.append(tmp, size_t(n));
    }
}

void printCrowd(int greedySeconds, Crowd const &crowded);

void crowd(quint16 port, int seconds, Crowd &c)
{
    std::atomic<bool> stop{false}, done{false};
    std::atomic<long> sent{0}, answered{0};
    std::mutex figures; // the polite client's figures, printed by the sampler when time runs out
    c.rssStart = c.rssMax = rssKiB();

    TcpPeer greedy, polite;
    if (!greedy.connectTo(port) || !polite.connectTo(port)) {
        std::printf("api_bench: cannot connect\n");
        return;
    }
    setTimeouts(greedy.fd, 100);
    setTimeouts(polite.fd, 100);

    // First, alone: mode changes one at a time (each sets up the submode again).
    {
        std::atomic<bool> measured{false};
        std::thread modes([&] {
            for (int i = 0; i < 200; ++i) {
                qint64 const id = 7000000 + i;
                auto const t0 = Clock::now();
                if (!polite.sendAll(Message("MODE.SET_SPEED", QString(), {{"SPEED", i % 2}, {"_ID", id}}).toJson() +
                                    "\n") ||
                    !awaitReply(polite, id, 10000))
                    break;
                c.modeRt.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            }
            measured = true;
        });
        runUntil(measured);
        modes.join();
    }
    std::thread writer([&] {
        for (long i = 0; !stop; i += 64) {
            QByteArray batch;
            for (long k = i; k < i + 64; ++k) {
                qint64 const id = 5000000 + k;
                batch +=
                    (k % 2 ? Message("MODE.SET_SPEED", QString(), {{"SPEED", int(k / 2 % 2)}, {"_ID", id}}).toJson()
                           : request("RIG.GET_FREQ", id)) +
                    "\n";
            }
            if (!sendUnless(greedy.fd, batch, stop))
                break;
            sent += 64;
        }
        ::shutdown(greedy.fd, SHUT_WR);
    });
    std::thread reader([&] {
        std::string line;
        char tmp[65536];
        while (!stop) {
            ssize_t const n = ::recv(greedy.fd, tmp, sizeof tmp, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                break;
            for (ssize_t k = 0; k < n; ++k)
                answered += tmp[k] == '\n' ? 1 : 0;
        }
    });
    std::thread asker([&] {
        for (qint64 id = 9000000; !stop; ++id) {
            auto const t0 = Clock::now();
            if (!polite.sendAll(request("RIG.GET_FREQ", id) + "\n"))
                break;
            bool const answeredInTime = awaitReply(polite, id, 10000);
            std::lock_guard<std::mutex> lock(figures);
            if (answeredInTime)
                c.politeRt.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            else
                ++c.politeTimeouts;
        }
        done = true;
    });

    // Memory is sampled on a thread of its own (a swamped GUI thread runs no timer); the run ends
    // early when the program's memory passes 2 GiB, and the wait for the last answer at 4 GiB:
    // the machine is shared.
    std::atomic<bool> sampling{true}, giveUp{false};
    std::atomic<long> rssMax{c.rssStart};
    std::atomic<qint64> stoppedAt{-1};
    std::thread sampler([&] {
        auto const t0 = Clock::now();
        while (sampling) {
            long const rss = rssKiB();
            rssMax = std::max(rssMax.load(), rss);
            auto const ms = qint64(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            if (!stop && (ms >= seconds * 1000 || rss > (2L << 20))) {
                if (rss > (2L << 20))
                    stoppedAt = ms;
                stop = true;
            }
            if (rss > (4L << 20))
                giveUp = true;
            // A window that has not caught up within 150 s after the run (or passes 6 GiB) gets
            // no more time: the figures so far are printed and the program ends.
            if (ms > seconds * 1000 + 150000 || rss > (6L << 20)) {
                std::lock_guard<std::mutex> lock(figures);
                c.rssMax = rssMax;
                c.rssEnd = rss;
                c.stoppedAtMs = stoppedAt;
                c.greedySent = sent;
                c.greedyAnswered = answered;
                printCrowd(seconds, c);
                std::printf("api_bench: the window had not caught up %.0f s after the run began; ended here\n",
                            double(ms) / 1000);
                std::fflush(stdout);
                std::_Exit(0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    runUntil(done);
    writer.join();
    reader.join();
    asker.join();
    c.greedySent = sent;
    c.greedyAnswered = answered;
    ::close(greedy.fd); // what it was sent and did not read is dropped with it
    greedy.fd = -1;

    // The greedy client has stopped sending: how long until a polite request is answered.
    std::atomic<bool> caught{false};
    std::thread last([&] {
        auto const t0 = Clock::now();
        if (polite.sendAll(request("RIG.GET_FREQ", 8000000) + "\n") && awaitReply(polite, 8000000, 120000, &giveUp))
            c.catchUpMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        caught = true;
    });
    runUntil(caught);
    last.join();
    sampling = false;
    sampler.join();
    c.rssMax = rssMax;
    c.stoppedAtMs = stoppedAt;
    c.rssEnd = rssKiB();
}

// The average cost of one call, in microseconds.
double perCallUs(int n, std::function<void(int)> const &call)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i)
        call(i);
    return double(t.nsecsElapsed()) / 1e3 / n;
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The real window with both transports on (or off), TCP on a free port, UDP to the bench's socket,
// and 500 stations heard.
struct RealWindow
{
    qvtest::WindowFixture fixture;
    quint16 tcpPort = 0;
    UI_Constructor *w = nullptr;

    RealWindow(bool on, quint16 udpPort)
    {
        tcpPort = freePort();
        fixture.setKey("Configuration/TCPEnabled", on);
        fixture.setKey("Configuration/AcceptTCPRequests", on);
        fixture.setKey("Configuration/TCPServer", "127.0.0.1");
        fixture.setKey("Configuration/TCPServerPort", tcpPort);
        fixture.setKey("Configuration/TCPMaxConnections", 4);
        fixture.setKey("Configuration/UDPEnabled", on);
        fixture.setKey("Configuration/AcceptUDPRequests", on);
        fixture.setKey("Configuration/UDPServer", "127.0.0.1");
        fixture.setKey("Configuration/UDPServerPort", udpPort);
        w = &fixture.start();
        QDateTime const now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < 500; ++i) {
            UI_Constructor::CallDetail cd;
            cd.call = QString("K%1ABC").arg(i);
            cd.grid = "FN42";
            cd.snr = -10 - i % 20;
            cd.offset = 500 + i * 4;
            cd.utcTimestamp = now;
            w->m_callActivity.insert(cd.call, cd);
        }
        w->m_rigState.rx_frequency = 7078000;
        settle(500); // start-up's zero-time work
    }
};
void printCrowd(int greedySeconds, Crowd const &crowded)
{
    std::printf("api_bench MODE.SET_SPEED alone, one at a time: p50 %.2f ms p99 %.2f ms (%zu)\n",
                percentile(crowded.modeRt, 0.5), percentile(crowded.modeRt, 0.99), crowded.modeRt.size());
    std::printf("api_bench greedy beside polite (%d s): polite RIG.GET_FREQ %zu answered, p50 %.2f ms p99 %.2f ms "
                "max %.2f ms, %ld waited over 10 s; greedy client sent %ld requests, %ld answered; RSS %ld KiB at "
                "start, %ld KiB at most, %ld KiB at the end; a polite request after the greedy client stopped "
                "answered in %.1f ms (-1: not within 120 s)\n",
                greedySeconds, crowded.politeRt.size(), percentile(crowded.politeRt, 0.5),
                percentile(crowded.politeRt, 0.99), percentile(crowded.politeRt, 1.0), crowded.politeTimeouts,
                crowded.greedySent, crowded.greedyAnswered, crowded.rssStart, crowded.rssMax, crowded.rssEnd,
                crowded.catchUpMs);
    if (crowded.stoppedAtMs >= 0)
        std::printf("api_bench greedy run ended early after %.1f s: resident memory over 2 GiB (the wait for the "
                    "last answer ends at 4 GiB)\n",
                    double(crowded.stoppedAtMs) / 1000);
}

// ---- Dial-change flood ----
// A client pipelining dial changes between two bands (7078000 and 14078000 Hz alternately), reading
// what comes back without waiting for anything, beside a polite client asking RIG.GET_FREQ one at
// a time; then 20 s of quiet. Resident memory at the start, at most, at the flood's end and 20 s
// after it.
struct DialFlood
{
    long sent = 0;
    std::vector<double> politeRt; // ms
    long rssStart = 0, rssMax = 0, rssFloodEnd = 0, rssAfter = 0;
    double catchUpMs = -1;
    qint64 lastDial = -1; // the dial RIG.GET_FREQ gives after the flood
};

void dialFlood(quint16 port, int seconds, int quietSeconds, DialFlood &d)
{
    std::atomic<bool> stop{false}, done{false};
    std::atomic<long> sent{0};
    std::mutex figures;
    d.rssStart = rssKiB();
    TcpPeer greedy, polite;
    if (!greedy.connectTo(port) || !polite.connectTo(port)) {
        std::printf("api_bench: cannot connect\n");
        return;
    }
    setTimeouts(greedy.fd, 100);
    setTimeouts(polite.fd, 100);
    QByteArray batch;
    for (int k = 0; k < 64; ++k)
        batch += QByteArray(R"({"type":"RIG.SET_FREQ","params":{"DIAL":)") + (k % 2 ? "14078000" : "7078000") + "}}\n";
    std::thread writer([&] {
        while (!stop && sendUnless(greedy.fd, batch, stop))
            sent += 64;
    });
    std::thread reader([&] {
        char tmp[65536];
        while (!stop) {
            ssize_t const n = ::recv(greedy.fd, tmp, sizeof tmp, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                break;
        }
    });
    std::thread asker([&] {
        for (qint64 id = 9500000; !stop; ++id) {
            auto const t0 = Clock::now();
            if (!polite.sendAll(request("RIG.GET_FREQ", id) + "\n"))
                break;
            if (awaitReply(polite, id, 10000, &stop)) {
                std::lock_guard<std::mutex> lock(figures);
                d.politeRt.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            }
        }
        done = true;
    });
    std::atomic<bool> sampling{true};
    std::atomic<long> rssMax{d.rssStart};
    std::thread sampler([&] {
        auto const t0 = Clock::now();
        while (sampling) {
            long const rss = rssKiB();
            rssMax = std::max(rssMax.load(), rss);
            if (Clock::now() - t0 >= std::chrono::seconds(seconds) || rss > (2L << 20))
                stop = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    runUntil(done);
    writer.join();
    reader.join();
    asker.join();
    d.sent = sent;
    ::close(greedy.fd);
    greedy.fd = -1;

    // The polite client after the flood: when its request is answered, and the dial then.
    std::atomic<bool> caught{false};
    std::thread last([&] {
        auto const t0 = Clock::now();
        std::string line;
        char tmp[65536];
        if (polite.sendAll(request("RIG.GET_FREQ", 9400000) + "\n")) {
            while (Clock::now() - t0 < std::chrono::seconds(120)) {
                size_t const nl = polite.buf.find('\n');
                if (nl == std::string::npos) {
                    ssize_t const n = ::recv(polite.fd, tmp, sizeof tmp, 0);
                    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                        break;
                    if (n > 0)
                        polite.buf.append(tmp, size_t(n));
                    continue;
                }
                line = polite.buf.substr(0, nl);
                polite.buf.erase(0, nl + 1);
                if (replyId(line) != 9400000)
                    continue;
                d.catchUpMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                QJsonObject const p =
                    QJsonDocument::fromJson(QByteArray::fromStdString(line)).object().value("params").toObject();
                d.lastDial = p.value("DIAL").toVariant().toLongLong();
                break;
            }
        }
        caught = true;
    });
    runUntil(caught);
    last.join();
    d.rssFloodEnd = rssKiB();
    settle(quietSeconds * 1000);
    sampling = false;
    sampler.join();
    d.rssMax = rssMax;
    d.rssAfter = rssKiB();
}

void printDialFlood(int seconds, int quietSeconds, DialFlood const &d)
{
    std::printf("api_bench dial-change flood (%d s) beside polite RIG.GET_FREQ: %ld RIG.SET_FREQ sent; polite %zu "
                "answered, p50 %.2f ms p99 %.2f ms; RSS %ld KiB at start, %ld KiB at most, %ld KiB at the flood's "
                "end, %ld KiB %d s later; a polite request after the flood answered in %.1f ms, dial then %lld Hz\n",
                seconds, d.sent, d.politeRt.size(), percentile(d.politeRt, 0.5), percentile(d.politeRt, 0.99),
                d.rssStart, d.rssMax, d.rssFloodEnd, d.rssAfter, quietSeconds, d.catchUpMs, (long long)d.lastDial);
}

int main(int argc, char **argv)
{
    if (argc > 1 && std::string(argv[1]) == "logbook")
        return logbook_setups::run(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool const greedyOnly = argc > 1 && std::string(argv[1]) == "greedy";
    if (argc > 1 && std::string(argv[1]) == "dial") {
        int const floodSeconds = argc > 2 ? std::max(1, atoi(argv[2])) : 20;
        DialFlood flood;
        RealWindow real{true, 9};
        dialFlood(real.tcpPort, floodSeconds, 20, flood);
        printDialFlood(floodSeconds, 20, flood);
        std::fflush(stdout); // the window's end may wait long for a rig with commands queued
        return 0;
    }
    int const seconds = argc > 1 && !greedyOnly ? std::max(1, atoi(argv[1])) : 30;
    int const greedySeconds = argc > 2 ? std::max(1, atoi(argv[2])) : 20;
    Crowd crowded;
    if (greedyOnly) {
        RealWindow real{true, 9};
        crowd(real.tcpPort, greedySeconds, crowded);
        printCrowd(greedySeconds, crowded);
        return 0;
    }
    int const rate = 5000;
    Figures transport, window;

    // ---- Transport half: a stand-in answers on the GUI thread ----
    {
        QThread network;
        auto *server = new MessageServer;
        server->moveToThread(&network);
        QObject::connect(&network, &QThread::finished, server, &QObject::deleteLater);
        network.start();
        Window stand;
        QObject::connect(server, &MessageServer::message, &stand, &Window::handle);
        QObject::connect(&stand, &Window::apiSendMessage, server, &MessageServer::send);

        quint16 port = 0;
        for (int attempt = 0; attempt < 20 && port == 0; ++attempt) {
            quint16 const p = freePort();
            bool ok = false;
            QMetaObject::invokeMethod(
                server,
                [&] {
                    server->setMaxConnections(1);
                    server->setServer("127.0.0.1", p);
                    ok = server->start();
                },
                Qt::BlockingQueuedConnection);
            if (ok)
                port = p;
        }
        if (port == 0) {
            std::printf("api_bench: cannot listen\n");
            return 1;
        }
        stand.toTcp = true;
        tcpRoundTrips(port, transport);
        stand.toTcp = false;
        {
            quint16 udpPort = 0;
            int const fd = udpServerSocket(&udpPort);
            MessageClient client("127.0.0.1", udpPort);
            stand.udp = &client;
            stand.toUdp = true;
            QObject::connect(&client, &MessageClient::message, &stand, &Window::handle);
            udpRoundTrips(fd, transport);
            stand.toUdp = false;
            stand.udp = nullptr;
            ::close(fd);
        }
        stand.toTcp = true;
        pipelined(port, rate, seconds, transport);
        stand.toTcp = false;
        {
            MessageClient client("127.0.0.1", 9); // discard port; datagrams go nowhere
            settle(50);
            TcpPeer peer;
            peer.connectTo(port);
            stand.udp = &client;
            stand.toUdp = stand.toTcp = true;
            transport.statusUs = perCallUs(20000, [&](int i) {
                stand.reply(Message("STATION.STATUS", QString(),
                                    {{"FREQ", qint64(7079500 + i)},
                                     {"DIAL", qint64(7078000)},
                                     {"OFFSET", qint64(1500 + i)},
                                     {"SPEED", 0},
                                     {"SELECTED", "K1ABC"},
                                     {"_ID", qint64(-1)}}));
            });
            stand.udp = nullptr;
            stand.toUdp = stand.toTcp = false;
            settle(200);
        }
        network.quit();
        network.wait();
    }

    // ---- Window half: the real main window answers ----
    {
        quint16 udpPort = 0;
        int const fd = udpServerSocket(&udpPort);
        RealWindow real{true, udpPort};
        udpRoundTrips(fd, window); // first: TCP replies go to this socket as well, unread
        tcpRoundTrips(real.tcpPort, window);
        pipelined(real.tcpPort, rate, seconds, window);
        crowd(real.tcpPort, greedySeconds, crowded);
        {
            TcpPeer peer; // a client that gets every status
            peer.connectTo(real.tcpPort);
            settle(100);
            window.statusUs = perCallUs(20000, [&](int i) {
                real.w->m_freq = 1500 + i % 1000; // a new status each time
                real.w->statusUpdate();
            });
            settle(200);
        }
        ::close(fd);
    }
    {
        RealWindow off{false, 9};
        window.statusOffUs = perCallUs(1000000, [&](int) { off.w->statusUpdate(); });
    }

    auto const half = [](char const *name, Figures const &f) {
        std::printf("%s: tcp RIG.GET_FREQ p50 %.3f ms p99 %.3f ms, RX.GET_CALL_ACTIVITY(500) p50 %.3f ms p99 %.3f ms; "
                    "udp RIG.GET_FREQ p50 %.3f ms p99 %.3f ms, RX.GET_CALL_ACTIVITY(500) p50 %.3f ms p99 %.3f ms; "
                    "pipelined %ld of %ld answered, %s, GUI tick late max %.0f ms p99 %.0f ms, RSS %ld -> %ld KiB; "
                    "status with both on and a client %.2f us",
                    name, percentile(f.tcpRt[0], 0.5), percentile(f.tcpRt[0], 0.99), percentile(f.tcpRt[1], 0.5),
                    percentile(f.tcpRt[1], 0.99), percentile(f.udpRt[0], 0.5), percentile(f.udpRt[0], 0.99),
                    percentile(f.udpRt[1], 0.5), percentile(f.udpRt[1], 0.99), f.received, f.total,
                    f.inOrder ? "in order" : "OUT OF ORDER", f.tickLateMax, f.tickLateP99, f.rssEarly, f.rssEnd,
                    f.statusUs);
        if (f.statusOffUs >= 0)
            std::printf(", with both off %.4f us", f.statusOffUs);
    };
    std::printf("api_bench (pipelined %d/s for %d s; targets p50 < 0.5 ms, p99 < 5 ms, tick late < 20 ms, status "
                "< 50 us on, < 1 us off): ",
                rate, seconds);
    half("transport", transport);
    std::printf(" | ");
    half("window", window);
    std::printf("\n");
    printCrowd(greedySeconds, crowded);
    return 0;
}

#include "api_bench.moc"
