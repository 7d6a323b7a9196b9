// The local API's transports on loopback: round trips of a small and a large reply over TCP and
// UDP, then requests pipelined at a steady rate over TCP while the GUI thread's 100-ms tick is
// watched, then the cost of handing one status message to both transports. A stand-in for the
// main window answers on the GUI thread; the server runs on its own thread, as in the program.
// Prints one result line. Usage: api_bench [seconds of the pipelined run, default 30]
#include "Message.h"
#include "MessageClient.h"
#include "MessageServer.h"

#include <QCoreApplication>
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
#include <chrono>
#include <cstdio>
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

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int const seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    int const rate = 5000;

    QThread network;
    auto *server = new MessageServer;
    server->moveToThread(&network);
    QObject::connect(&network, &QThread::finished, server, &QObject::deleteLater);
    network.start();
    Window window;
    QObject::connect(server, &MessageServer::message, &window, &Window::handle);
    QObject::connect(&window, &Window::apiSendMessage, server, &MessageServer::send);

    quint16 port = 0;
    for (int attempt = 0; attempt < 20 && port == 0; ++attempt) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        quint16 const p = probe.serverPort();
        probe.close();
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

    // Round trips over TCP.
    const char *const kinds[] = {"RIG.GET_FREQ", "RX.GET_CALL_ACTIVITY"};
    std::vector<double> tcpRt[2], udpRt[2];
    window.toTcp = true;
    {
        std::atomic<bool> done{false};
        std::thread t([&] {
            TcpPeer peer;
            if (peer.connectTo(port)) {
                std::string line;
                for (int i = 0; i < 4000; ++i) {
                    auto const t0 = Clock::now();
                    peer.sendAll(request(kinds[i % 2], 1 + i) + "\n");
                    if (!peer.readLine(line))
                        break;
                    replyId(line);
                    if (i >= 200) // warmed up
                        tcpRt[i % 2].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                }
            }
            done = true;
        });
        runUntil(done);
        t.join();
    }
    window.toTcp = false;

    // Round trips over UDP: the bench's socket is the API server.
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
        MessageClient client("127.0.0.1", ntohs(a.sin_port));
        window.udp = &client;
        window.toUdp = true;
        QObject::connect(&client, &MessageClient::message, &window, &Window::handle);
        std::atomic<bool> done{false};
        std::thread t([&] {
            std::vector<char> buf(70000);
            sockaddr_in from{};
            socklen_t fl = sizeof from;
            // The first datagram is the client's PING: it tells where the client listens.
            ssize_t n = ::recvfrom(fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr *>(&from), &fl);
            for (int i = 0; n > 0 && i < 4000; ++i) {
                QByteArray const req = request(kinds[i % 2], 100000 + i);
                auto const t0 = Clock::now();
                ::sendto(fd, req.constData(), size_t(req.size()), 0, reinterpret_cast<sockaddr *>(&from), fl);
                n = ::recv(fd, buf.data(), buf.size(), 0);
                if (n <= 0)
                    break;
                replyId(std::string(buf.data(), size_t(n)));
                if (i >= 200)
                    udpRt[i % 2].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            }
            done = true;
        });
        runUntil(done);
        t.join();
        window.toUdp = false;
        window.udp = nullptr;
        ::close(fd);
    }

    // Pipelined requests at a steady rate over TCP, with the GUI tick watched.
    window.toTcp = true;
    std::atomic<long> received{0};
    std::atomic<bool> inOrder{true}, writerDone{false}, done{false};
    long const total = long(rate) * seconds;
    long rssEarly = 0;
    std::vector<double> tickLate;
    {
        QElapsedTimer since;
        since.start();
        qint64 expected = 100;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            qint64 const now = since.elapsed();
            tickLate.push_back(double(std::max<qint64>(0, now - expected)));
            expected = now + 100;
            if (rssEarly == 0 && now > 3000)
                rssEarly = rssKiB();
        });
        tick.start(100);

        TcpPeer peer;
        if (!peer.connectTo(port)) {
            std::printf("api_bench: cannot connect\n");
            return 1;
        }
        std::thread writer([&] {
            auto const start = Clock::now();
            long sent = 0;
            while (sent < total) {
                // Ten batches a... every 10 ms, as many as the rate allows by now.
                long const due =
                    std::min(total, long(std::chrono::duration<double>(Clock::now() - start).count() * rate) + 1);
                QByteArray batch;
                for (; sent < due; ++sent)
                    batch += request("RIG.GET_FREQ", 1000000 + sent) + "\n";
                if (!batch.isEmpty() && !peer.sendAll(batch))
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            writerDone = true;
        });
        std::thread reader([&] {
            std::string line;
            qint64 next = 1000000;
            while (received < total && peer.readLine(line)) {
                if (replyId(line) != next)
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
    }
    long const rssEnd = rssKiB();
    window.toTcp = false;

    // Handing one status message to both transports, with a client connected.
    double statusUs = 0;
    {
        MessageClient client("127.0.0.1", 9); // discard port; datagrams go nowhere
        QEventLoop settle;
        QTimer::singleShot(50, &settle, &QEventLoop::quit);
        settle.exec();
        TcpPeer peer;
        peer.connectTo(port);
        window.udp = &client;
        window.toUdp = window.toTcp = true;
        int const n = 20000;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i)
            window.reply(Message("STATION.STATUS", QString(),
                                 {{"FREQ", qint64(7079500 + i)},
                                  {"DIAL", qint64(7078000)},
                                  {"OFFSET", qint64(1500 + i)},
                                  {"SPEED", 0},
                                  {"SELECTED", "K1ABC"},
                                  {"_ID", qint64(-1)}}));
        statusUs = double(t.nsecsElapsed()) / 1e3 / n;
        window.udp = nullptr;
        window.toUdp = window.toTcp = false;
        QEventLoop drain;
        QTimer::singleShot(200, &drain, &QEventLoop::quit);
        drain.exec();
    }

    network.quit();
    network.wait();

    std::printf("api_bench: tcp RIG.GET_FREQ p50 %.3f ms p99 %.3f ms, RX.GET_CALL_ACTIVITY(500) p50 %.3f ms p99 %.3f "
                "ms; udp RIG.GET_FREQ p50 %.3f ms p99 %.3f ms, RX.GET_CALL_ACTIVITY(500) p50 %.3f ms p99 %.3f ms "
                "(targets p50 < 0.5, p99 < 5); pipelined %d/s for %d s: %ld of %ld answered, %s, GUI tick late max "
                "%.0f ms p99 %.0f ms (target < 20), RSS %ld -> %ld KiB; status to both transports %.1f us "
                "(target < 50)\n",
                percentile(tcpRt[0], 0.5), percentile(tcpRt[0], 0.99), percentile(tcpRt[1], 0.5),
                percentile(tcpRt[1], 0.99), percentile(udpRt[0], 0.5), percentile(udpRt[0], 0.99),
                percentile(udpRt[1], 0.5), percentile(udpRt[1], 0.99), rate, seconds, received.load(), total,
                inOrder ? "in order" : "OUT OF ORDER",
                tickLate.empty() ? 0.0 : *std::max_element(tickLate.begin(), tickLate.end()),
                percentile(tickLate, 0.99), rssEarly, rssEnd, statusUs);
    return 0;
}

#include "api_bench.moc"
