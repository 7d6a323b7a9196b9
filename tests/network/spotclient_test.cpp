// Spot server client against a stand-in spot server (a Python UDP listener parsing JSON).
#include "SpotClient.h"
#include "json_lines_process.h"
#include "log_capture.h"
#include "qt_wait.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

using qvtest::waitFor;

namespace {
// Runs the server as a child process that prints one JSON object per line: first its port, then
// one line for each datagram received. The interpreter and script paths are macros defined outside
// this code.
class Listener : public qvtest::JsonLinesProcess
{
public:
    Listener() : JsonLinesProcess{QStringLiteral(QV_PYTHON), {QStringLiteral(QV_SPOT_LISTENER)}} {}
    quint16 port()
    {
        // Starting the interpreter can be slow, hence the long wait. Port 0 means that no line
        // came, and the test checks for it before creating a client.
        if (!waitForLines(1, 30000))
            return 0;
        return quint16(lines().front()[QStringLiteral("port")].toInt());
    }
    // Datagrams received so far (the first line is the port).
    std::vector<QJsonObject> datagrams() const { return {lines().begin() + (lines().empty() ? 0 : 1), lines().end()}; }
    // n counts all datagrams since the start, and the extra line is the one with the port.
    bool waitForDatagrams(std::size_t n) { return waitForLines(n + 1); }
};

QJsonObject params_of(QJsonObject const &line)
{
    // A missing member gives an empty object and not an error, so a malformed line fails in the
    // comparisons that follow.
    return line[QStringLiteral("datagram")][QStringLiteral("params")].toObject();
}
} // namespace

TEST(SpotClient, ReportsWaitForTheTickAndGoOutInOrderAsJson)
{
    Listener listener;
    quint16 const port = listener.port();
    ASSERT_NE(port, 0) << listener.errors().toStdString();
    qvtest::LogCapture log{QStringLiteral("spotclient.zel.debug=true")};
    SpotClient client{QStringLiteral("127.0.0.1"), port, QStringLiteral("0.1.0")};
    // Holds the queue back while the test fills it; the interval is shortened once everything is
    // in place.
    client.setTickIntervalForTesting(3600000);
    QSignalSpy errors{&client, &SpotClient::error};
    // The station is read when a report is queued, not when it is sent: this one goes out with an
    // empty BY although the station is known by the time of the tick.
    client.enqueueSpot(QStringLiteral("K2XYZ"), QStringLiteral("EM10"), 0, 14078000, 1500, -12); // before any local
    client.start();
    client.start(); // one lookup only
    client.setLocalStation(QStringLiteral("K1ABC"), QStringLiteral("FN42"), QStringLiteral("QRP"));
    // Repeated on purpose. Until a tick has passed even an unchanged station is queued again,
    // which is why two RX.LOCAL reports are expected below.
    client.setLocalStation(QStringLiteral("K1ABC"), QStringLiteral("FN42"), QStringLiteral("QRP"));
    client.enqueueCmd(QStringLiteral("SNR?"), QStringLiteral("K2XYZ"), QStringLiteral("@ALLCALL"), QString{},
                      QStringLiteral("HI"), QStringLiteral("EM10"), QString{}, 1, 7078000, 900, 5);
    ASSERT_TRUE(waitFor([&] { return log.count(QStringLiteral("SpotClient Host:")) == 1; }));
    EXPECT_TRUE(listener.datagrams().empty()); // nothing before the first tick

    client.setTickIntervalForTesting(20);
    ASSERT_TRUE(listener.waitForDatagrams(4));
    auto const d = listener.datagrams();
    QStringList types;
    for (auto const &line : d)
        types << line[QStringLiteral("datagram")][QStringLiteral("type")].toString();
    EXPECT_EQ(types, (QStringList{"RX.SPOT", "RX.LOCAL", "RX.LOCAL", "RX.DIRECTED"}));

    QJsonObject const spot = params_of(d[0]);
    EXPECT_EQ(spot[QStringLiteral("BY")].toObject(), (QJsonObject{{"CALLSIGN", ""}, {"GRID", ""}}));
    // Dial frequency plus offset: 14078000 + 1500.
    EXPECT_EQ(spot[QStringLiteral("FREQ")].toInt(), 14079500);
    EXPECT_EQ(spot[QStringLiteral("SNR")].toInt(), -12);
    // The Python types of the parsed values. "int" shows that the numbers were written without a
    // fraction or exponent, which Python would read as float.
    QJsonObject const types0 = d[0][QStringLiteral("types")].toObject();
    for (auto const *key : {"FREQ", "DIAL", "OFFSET", "SNR", "SPEED"})
        EXPECT_EQ(types0[QString::fromLatin1(key)].toString(), QStringLiteral("int")) << key;
    // The identifier must be text: toString() on a JSON number gives an empty string, which would
    // convert to 0 and fail here.
    EXPECT_GT(spot[QStringLiteral("_ID")].toString().toLongLong(), 0); // each report its own id

    // Comparing whole objects also rules out extra members. The identifier depends on the clock,
    // so the received one is copied into the expected object.
    EXPECT_EQ(params_of(d[1]), (QJsonObject{{"CALLSIGN", "K1ABC"},
                                            {"GRID", "FN42"},
                                            {"INFO", "QRP"},
                                            {"VERSION", "0.1.0"},
                                            {"_ID", params_of(d[1])[QStringLiteral("_ID")]}}));
    QJsonObject const cmd = params_of(d[3]);
    EXPECT_EQ(cmd[QStringLiteral("BY")].toObject(), (QJsonObject{{"CALLSIGN", "K1ABC"}, {"GRID", "FN42"}}));
    EXPECT_EQ(cmd[QStringLiteral("CMD")].toString(), QStringLiteral("SNR?"));
    EXPECT_EQ(cmd[QStringLiteral("TO")].toString(), QStringLiteral("@ALLCALL"));
    EXPECT_EQ(cmd[QStringLiteral("FREQ")].toInt(), 7078900);
    EXPECT_EQ(cmd[QStringLiteral("SPEED")].toInt(), 1);
    EXPECT_EQ(d[3][QStringLiteral("types")][QStringLiteral("SPEED")].toString(), QStringLiteral("int"));

    // After a tick an unchanged local station is not queued again; a changed grid is.
    client.setTickIntervalForTesting(3600000);
    client.setLocalStation(QStringLiteral("K1ABC"), QStringLiteral("FN42"), QStringLiteral("QRP"));
    client.setLocalStation(QStringLiteral("K1ABC"), QStringLiteral("FN43"), QStringLiteral("QRP"));
    client.enqueueSpot(QStringLiteral("K3DEF"), QStringLiteral("EM11"), 2, 14078000, 1000, 0);
    client.setTickIntervalForTesting(20);
    ASSERT_TRUE(listener.waitForDatagrams(6));
    auto const later = listener.datagrams();
    EXPECT_EQ(later[4][QStringLiteral("datagram")][QStringLiteral("type")].toString(), QStringLiteral("RX.LOCAL"));
    EXPECT_EQ(params_of(later[4])[QStringLiteral("GRID")].toString(), QStringLiteral("FN43"));
    // The spot was queued after the grid changed, so it already carries the new one.
    EXPECT_EQ(params_of(later[5])[QStringLiteral("BY")][QStringLiteral("GRID")].toString(), QStringLiteral("FN43"));
    EXPECT_EQ(errors.count(), 0);
}

TEST(SpotClient, AFailedLookupIsLoggedAndThenNothingIsEverSent)
{
    qvtest::LogCapture log;
    // The spaces make this an invalid host name, so the lookup fails without depending on a real
    // host.
    SpotClient client{QStringLiteral("not a host name"), 50000, QStringLiteral("0.1.0")};
    // Ticks are frequent here, so a queued report would have had its chance to go out; the silence
    // comes from the failed lookup and not from a long interval.
    client.setTickIntervalForTesting(20);
    QSignalSpy errors{&client, &SpotClient::error};
    client.enqueueSpot(QStringLiteral("K2XYZ"), QStringLiteral("EM10"), 0, 14078000, 1500, -12);
    client.start();
    ASSERT_TRUE(waitFor([&] { return errors.count() == 1; }));
    EXPECT_TRUE(errors.at(0).at(0).toString().startsWith(QStringLiteral("Host lookup failed: ")));
    EXPECT_EQ(log.count(QStringLiteral("Host lookup failed: "), QStringLiteral("spotclient.zel"), QtWarningMsg), 1);
    // Opened only after the failure, so it counts just the messages caused by the calls below.
    qvtest::LogCapture debug{QStringLiteral("spotclient.zel.debug=true")};
    client.setLocalStation(QStringLiteral("K1ABC"), QStringLiteral("FN42"), QString{});
    client.enqueueSpot(QStringLiteral("K2XYZ"), QStringLiteral("EM10"), 0, 14078000, 1500, -12);
    EXPECT_EQ(debug.count(QStringLiteral("SpotClient Set Local Station:")), 1); // stored, not queued
    // Further reports after the failure do not raise the error again.
    EXPECT_EQ(errors.count(), 1);
}
