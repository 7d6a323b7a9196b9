// Seeded fuzz of spotting's outside input: mutated APRS-IS server lines into the client and the
// relay, random grids into the grid conversions, and random spot sets into the IPFIX packer
// (every datagram must decode back and none may pass 10,000 bytes). Runs in the ASan+UBSan build.
#include "APRSISClient.h"
#include "AprsInboundRelay.h"
#include "DriftingDateTime.h"
#include "PSKReporter.h"
#include "fake_aprs_server.h"
#include "qt_wait.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QUdpSocket>

#include <cmath>
#include <gtest/gtest.h>
#include <random>

using qvtest::waitFor;

namespace {
// Runs three fuzz tests, each with its own generator started from this seed, so a failing run can
// be repeated with the same build and seed. Random text goes to the grid conversions. Mutated
// lines go through a loopback server into the client, whose messageReceived signal drives the
// relay, whose acknowledgements return to the client's queue. Random spots go to a reporter that
// sends to a local UDP socket, and decode_spots then reads every datagram back. QV_FUZZ_SEED
// replaces the default; text that is no number gives seed 0.
unsigned seed()
{
    return qEnvironmentVariableIsSet("QV_FUZZ_SEED") ? unsigned(qEnvironmentVariableIntValue("QV_FUZZ_SEED"))
                                                     : 20240502u;
}

// The length runs from 0 to max_len inclusive, so empty text occurs. The alphabet must not be
// empty, because its size is the divisor. Characters are drawn by UTF-16 unit, so one outside the
// basic plane is split and yields lone surrogates.
QString random_text(std::mt19937 &rng, int max_len, QString const &alphabet)
{
    QString out;
    int const n = int(rng() % unsigned(max_len + 1));
    for (int i = 0; i < n; ++i)
        out += alphabet.at(int(rng() % unsigned(alphabet.size())));
    return out;
}

class AllowAll : public AprsRelaySettings
{
public:
    bool spot_to_aprs_relay() const override { return true; }
    // One of the seed lines below is addressed to K9BAD/P, so the blacklist is also met with a
    // suffixed form of its entry.
    QSet<QString> spot_blacklist() const override { return {QStringLiteral("K9BAD")}; }
    int callsign_aging() const override { return 10; }
};

// Each byte goes through quint8 first, because a signed char of 0x80 or more would fill the upper
// bits with ones. Bytes 0x27 0x10 give 10000. The caller must know that at + 1 is inside the
// array.
quint16 be16(QByteArray const &b, qsizetype at) { return quint16((quint8(b[at]) << 8) | quint8(b[at + 1])); }

// Decodes one message by the two templates; returns the spot records or -1 when malformed.
int decode_spots(QByteArray const &m, QStringList &calls)
{
    // The size test comes first so that the header reads stay in bounds. An IPFIX header has 16
    // bytes, starts with version 10 and then gives the length of the whole message.
    if (m.size() < 16 || be16(m, 0) != 10 || be16(m, 2) != m.size())
        return -1;
    int spots = 0;
    qsizetype at = 16;
    while (at < m.size()) {
        if (at + 4 > m.size())
            return -1;
        quint16 const id = be16(m, at);
        quint16 const len = be16(m, at + 2);
        // The set length counts its own 4-byte header. Without the lower bound a length of 0 would
        // leave the position unchanged and the loop would never end.
        if (len < 4 || len % 4 || at + len > m.size())
            return -1;
        QByteArray const body = m.mid(at + 4, len - 4);
        // Sets with another id are stepped over by their length alone and add no spots.
        if (id == 20707) {
            qsizetype p = 0;
            // Reads one length byte and that many bytes of text; 05 followed by K1ABC moves p by
            // 6. On failure p stays where it was, and a null target skips the text.
            auto str = [&](QString *out) {
                if (p >= body.size())
                    return false;
                int const n = quint8(body[p]);
                if (p + 1 + n > body.size())
                    return false;
                if (out)
                    *out = QString::fromUtf8(body.mid(p + 1, n));
                p += 1 + n;
                return true;
            };
            // A record starts with the length of its call, so a zero there is taken as the start
            // of padding. This works because the calls sent by the test are never empty.
            while (p < body.size() && body[p] != '\0') {
                QString call;
                if (!str(&call) || p + 6 > body.size())
                    return -1;
                p += 6; // frequency and SNR
                if (!str(nullptr) || !str(nullptr) || p + 5 > body.size())
                    return -1;
                p += 5; // information source and time
                calls << call;
                ++spots;
            }
            // Padding has to be zero up to the end of the set. Any other byte means the record
            // loop lost its place, which counts as malformed.
            for (; p < body.size(); ++p)
                if (body[p] != '\0')
                    return -1;
        }
        at += len;
    }
    return spots;
}
} // namespace

TEST(SpottingFuzz, GridConversionsStayInRangeForAnyText)
{
    std::mt19937 rng{seed()};
    QString const alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -/.\n");
    for (int i = 0; i < 20000; ++i) {
        QString const grid = random_text(rng, 30, alphabet);
        auto const [lat, lon] = APRSISClient::grid2deg(grid);
        ASSERT_TRUE(std::isfinite(lat) && std::isfinite(lon)) << grid.toStdString();
        auto const [tlat, tlon] = APRSISClient::grid2aprs(grid);
        ASSERT_FALSE(tlat.isEmpty());
        ASSERT_FALSE(tlon.isEmpty());
        // Arbitrary text only has to give finite numbers and non-empty strings. The ranges and
        // fixed widths are demanded of well-formed grids alone: 4200.00N has 8 characters and
        // 07200.00W has 9.
        if (APRSISClient::isWellFormedGrid(grid)) {
            ASSERT_GE(lat, -90.f) << grid.toStdString();
            ASSERT_LE(lat, 90.f) << grid.toStdString();
            ASSERT_GE(lon, -180.f) << grid.toStdString();
            ASSERT_LE(lon, 180.f) << grid.toStdString();
            ASSERT_EQ(tlat.size(), 8) << grid.toStdString();
            ASSERT_EQ(tlon.size(), 9) << grid.toStdString();
        }
    }
}

TEST(SpottingFuzz, MutatedServerLinesIntoClientAndRelay)
{
    std::mt19937 rng{seed()};
    qvtest::FakeAprsServer server;
    APRSISClient client{QStringLiteral("127.0.0.1"), server.port()};
    client.setLocalStation(QStringLiteral("K1ABC"), QString::number(APRSISClient::hashCallsign("K1ABC")));
    client.setTimingForTesting(3600000, 50);
    AllowAll settings;
    int transmitted = 0;
    // The lookup accepts any non-empty callsign as active right now. The last callback feeds
    // fuzzed senders and ids back into the client, and the frames built from them are checked at
    // the end.
    AprsInboundRelay relay{
        &settings,
        [](QString const &call) {
            return AprsInboundRelay::CallActivityInfo{!call.isEmpty(), DriftingDateTime::currentDateTimeUtc()};
        },
        {},
        [&](QString const &text) {
            EXPECT_TRUE(text.startsWith(QStringLiteral("@APRSIS MSG to:")));
            ++transmitted;
            return true;
        },
        [&](QString const &from, QString const &to, QString const &id) { client.enqueueMessageAck(from, to, id); }};
    QObject::connect(&client, &APRSISClient::messageReceived, &relay, &AprsInboundRelay::onMessageReceived);
    QSignalSpy messages{&client, &APRSISClient::messageReceived};
    client.setIncomingRelayEnabled(true);
    // The server writes only to connections open at the moment of the push, so lines pushed before
    // the login could be lost.
    ASSERT_TRUE(waitFor([&] { return client.isLoggedIn(); }, 20000));

    QList<QByteArray> const seeds = {"K2XYZ>APRS,TCPIP*,qAC,T2::K1ABC    :hello{AB12}",
                                     "K2XYZ>APRS::K1ABC    :ack12",
                                     "# server comment",
                                     "K2XYZ>APRS::K9BAD/P  :blocked{1}",
                                     "K2XYZ>APRS::K1ABC    :{ab}",
                                     "K2XYZ>APPX:=4200.00N/07200.00WG#ZEL"};
    // The noise holds the separators of the line format, both line end characters, which can split
    // one line into two, and the byte 0xff, which never occurs in valid UTF-8.
    QByteArray const noise = "{}<>:/\\-#%1 \t\r\n\x01\x7f\xc3\xa9\xff";
    QByteArray batch;
    for (int i = 0; i < 3000; ++i) {
        QByteArray line = seeds[int(rng() % seeds.size())];
        // With 0 to 4 edits about one line in five, some 600 of the 3000, goes out unchanged. That
        // keeps the minimum counts at the end within reach.
        int const edits = int(rng() % 5);
        for (int e = 0; e < edits && !line.isEmpty(); ++e) {
            int const at = int(rng() % line.size());
            switch (rng() % 4) {
            case 0:
                line[at] = noise[int(rng() % noise.size())];
                break;
            case 1:
                // One insertion in three is a run of 600 equal bytes, which makes an overlong
                // line; the others add a single byte.
                line.insert(at, QByteArray(int(rng() % 3 ? 1 : 600), noise[int(rng() % noise.size())]));
                break;
            case 2:
                line.remove(at, 1 + int(rng() % 4));
                break;
            default:
                line.insert(at, char(rng()));
                break;
            }
        }
        batch += line + (rng() % 2 ? "\r\n" : "\n");
        // TCP keeps no line boundaries, so large batches also let a line reach the client in two
        // pieces.
        if (batch.size() > 8000) {
            server.push(batch);
            batch.clear();
        }
    }
    // This unmutated line goes last. Bytes arrive in order, so once its text is the latest
    // message, everything pushed before it has been read.
    batch += "K2XYZ>APRS::K1ABC    :THE END{Z9}\n";
    server.push(batch);
    ASSERT_TRUE(waitFor(
        [&] { return !messages.isEmpty() && messages.last().at(2).toString() == QStringLiteral("THE END"); }, 60000));
    // The lower bounds show that the fuzz got through to the parser and the relay instead of being
    // thrown away as a whole.
    EXPECT_GT(messages.count(), 100);
    EXPECT_GT(transmitted, 10);
    EXPECT_EQ(client.state(), QAbstractSocket::ConnectedState);
    // Acknowledgements built from fuzzed ids hold no line end of their own.
    for (auto const &frame : client.queuedFrames())
        ASSERT_EQ(frame.count(QLatin1Char('\n')), 1) << frame.toStdString();
}

TEST(SpottingFuzz, RandomSpotSetsPackIntoDecodableMessages)
{
    std::mt19937 rng{seed()};
    QUdpSocket collector;
    ASSERT_TRUE(collector.bind(QHostAddress::LocalHost, 0));
    std::vector<QByteArray> datagrams;
    QObject::connect(&collector, &QUdpSocket::readyRead, [&] {
        while (collector.hasPendingDatagrams())
            datagrams.push_back(collector.receiveDatagram().data());
    });
    qint64 clock = 1715000000;
    PSKReporter reporter{[](quint64 f) { return QString::number(f / 1000000); }, QStringLiteral("QuorvexMax 0.1"),
                         QStringLiteral("127.0.0.1"), collector.localPort()};
    reporter.setTimingForTesting(3600000, 3600000);
    reporter.setDedupeClockForTesting([&] { return clock; });
    reporter.start();
    QString const alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/é✓𝄞");
    int queued_calls = 0;
    for (int round = 0; round < 40; ++round) {
        // Up to 300 units can exceed the 255 bytes that a one-byte length can state, so the packer
        // meets text too long for its field.
        reporter.setLocalStation(random_text(rng, 300, alphabet), random_text(rng, 10, alphabet),
                                 random_text(rng, 300, alphabet));
        int const n = int(rng() % 300);
        for (int i = 0; i < n; ++i) {
            // Round and index form the start of the call, as in R3C17. The C keeps R1C11 apart
            // from R11C1, and the leading R lets the final check notice a decoder reading at the
            // wrong offset.
            reporter.addRemoteStation(QStringLiteral("R%1C%2").arg(round).arg(i) + random_text(rng, 260, alphabet),
                                      random_text(rng, 8, alphabet), 1800000 + quint64(rng() % 30000000),
                                      QStringLiteral("ZEL"), int(rng() % 256) - 128,
                                      QDateTime::fromSecsSinceEpoch(qint64(rng() % 2000000000), Qt::UTC));
            ++queued_calls;
        }
        clock += 7200;
        std::size_t const before = datagrams.size();
        reporter.sendReport(false);
        // Even a round with no new spots must produce a datagram, or this wait fails. An empty
        // socket alone would not do, since it is also empty before anything arrives.
        ASSERT_TRUE(waitFor([&] { return datagrams.size() > before && !collector.hasPendingDatagrams(); }, 20000));
        QCoreApplication::processEvents();
    }
    reporter.sendReport(false);
    reporter.sendReport(false); // the last carried-over record, if any
    waitFor([&] { return !collector.hasPendingDatagrams(); });
    QCoreApplication::processEvents();
    int total = 0;
    for (auto const &d : datagrams) {
        ASSERT_LE(d.size(), 10000);
        QStringList calls;
        int const spots = decode_spots(d, calls);
        ASSERT_GE(spots, 0) << d.toHex().toStdString();
        for (auto const &c : calls)
            ASSERT_TRUE(c.startsWith(QLatin1Char('R'))) << c.toStdString();
        total += spots;
    }
    EXPECT_EQ(total, queued_calls); // every call distinct: nothing merged, nothing lost
}
