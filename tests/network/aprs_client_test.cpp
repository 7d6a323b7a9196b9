// APRS-IS client: passcode, login, frame formats, grid conversion, queue rules and incoming
// lines, against a stand-in APRS-IS server on its own thread.
#include "APRSISClient.h"
#include "DriftingDateTime.h"
#include "fake_aprs_server.h"
#include "log_capture.h"
#include "qt_wait.h"

#include <QSignalSpy>

#include <deque>
#include <gtest/gtest.h>

using qvtest::FakeAprsServer;
using qvtest::waitFor;

namespace {
QString const kCall = QStringLiteral("K1ABC");
// Matches the hash of kCall. The client queues nothing under a passcode that doesn't match, so
// change the two together.
QString const kPass = QStringLiteral("14993");

// Moves the computer's clock under the drift-corrected one for one test.
class ClockOverride
{
public:
    // Time starts at the real clock and then stands still until advanceSecs moves it, which is
    // what lets tests check 300 s against 301 s exactly.
    ClockOverride() : ms_{QDateTime::currentMSecsSinceEpoch()}
    {
        // The lambda holds this, so the object must stay where it is and outlive each use of the
        // clock. Tests declare it before the client, so the client is destroyed first.
        DriftingDateTime::setSystemClockForTesting([this] { return ms_; });
    }
    // An empty function takes the override away; left in place, it would read ms_ of a dead object
    // in the next test.
    ~ClockOverride() { DriftingDateTime::setSystemClockForTesting({}); }
    void advanceSecs(qint64 s) { ms_ += s * 1000; }

private:
    qint64 ms_;
};

// The port is read at construction, so the server has to exist before the client. Declaring the
// server first also makes it outlive the client.
std::unique_ptr<APRSISClient> client_for(FakeAprsServer const &server)
{
    auto client = std::make_unique<APRSISClient>(QStringLiteral("127.0.0.1"), server.port());
    client->setLocalStation(kCall, kPass);
    client->setTimingForTesting(3600000, 50);
    return client;
}

// The login line as the server records it, without the line end. The form without a filter keeps a
// trailing blank, because the separator is written even when the filter is empty.
QByteArray login(bool filter)
{
    return filter ? QByteArray{"user K1ABC pass 14993 ver QuorvexMax filter t/m"}
                  : QByteArray{"user K1ABC pass 14993 ver QuorvexMax "};
}

// A client whose writes fail for frames that hold "FAIL".
class FailingWrites : public APRSISClient
{
public:
    using APRSISClient::APRSISClient;

protected:
    // Stands in at the lowest write step, so the queue code above it sees an ordinary device
    // error. The login holds no "FAIL" and still goes through.
    qint64 writeData(char const *data, qint64 size) override
    {
        // Wraps the bytes without copying and with an explicit size, since a device buffer need
        // not end in a zero byte.
        if (QByteArray::fromRawData(data, size).contains("FAIL"))
            return -1;
        return APRSISClient::writeData(data, size);
    }
};
} // namespace

TEST(AprsStatic, PasscodesLoginLinesAndCallsignForms)
{
    // The SSID and the letter case don't enter the hash, so all three forms share one passcode.
    for (auto const &call : {"N0CALL", "N0CALL-7", "n0call"})
        EXPECT_EQ(APRSISClient::hashCallsign(QString::fromLatin1(call)), 13023u) << call;
    EXPECT_EQ(APRSISClient::hashCallsign(QStringLiteral("K1ABC")), 14993u); // odd length
    EXPECT_EQ(APRSISClient::loginFrame(QStringLiteral("K1ABC"), QString{}),
              QStringLiteral("user K1ABC pass 14993 ver QuorvexMax \n"));
    // The passcode is that of the base call, while the user name keeps its "-7".
    EXPECT_EQ(APRSISClient::loginFrame(QStringLiteral("K1ABC-7"), QStringLiteral("filter t/m")),
              QStringLiteral("user K1ABC-7 pass 14993 ver QuorvexMax filter t/m\n"));

    struct Form
    {
        char const *call, *base, *aprs;
    };
    // Whatever surrounds the base call is dropped, except that the first part made of digits
    // becomes the SSID: "VE3/N0CALL/12/3" loses "VE3", takes 12 and ignores 3. A letter suffix
    // like "/P" leaves no trace.
    for (auto const &f : {Form{"N0CALL", "N0CALL", "N0CALL"}, Form{"N0CALL/7", "N0CALL", "N0CALL-7"},
                          Form{"N0CALL/P", "N0CALL", "N0CALL"}, Form{"VE3/N0CALL/12/3", "N0CALL", "N0CALL-12"}})
        EXPECT_EQ(APRSISClient::replaceCallsignSuffixWithSSID(QString::fromLatin1(f.call), QString::fromLatin1(f.base)),
                  QString::fromLatin1(f.aprs))
            << f.call;
    EXPECT_EQ(APRSISClient::stripSSID(QStringLiteral("k1abc-9")), QStringLiteral("K1ABC"));
    // The APRS form the login and every frame use: base callsign, a "/digits" part as SSID.
    for (auto const &f : {Form{"K1ABC", "", "K1ABC"}, Form{"K1ABC/P", "", "K1ABC"}, Form{"K1ABC/7", "", "K1ABC-7"},
                          Form{"K1ABC/7/12", "", "K1ABC-7"}})
        EXPECT_EQ(APRSISClient::aprsCallsign(QString::fromLatin1(f.call)), QString::fromLatin1(f.aprs)) << f.call;
    // Each entry is the whole match followed by its groups. Matches don't overlap, so "345" yields
    // 34 and the 5 is left over.
    auto const all = findall(QRegularExpression{QStringLiteral("(\\d)(\\d)")}, QStringLiteral("ab12cd345"));
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[1], (QStringList{"34", "3", "4"}));
}

// The position is the south-west corner of the square, not its centre. For FN42hk the longitude is
// 5 * 20 + 4 * 2 - 180 = -72 degrees, and h adds 7 * 5 = 35 minutes, giving 71 degrees 25 minutes
// west. Latitude is 13 * 10 + 2 - 90 = 42 degrees, and k adds 10 * 2.5 = 25 minutes.
TEST(AprsStatic, GridTableAndMalformedGrids)
{
    struct Row
    {
        char const *grid, *lat, *lon;
    };
    // clang-format off
    Row const rows[] = {
        {"FN42", "4200.00N", "07200.00W"},     {"FN42hk", "4225.00N", "07125.00W"},
        {"FN42HK55", "4226.25N", "07122.50W"}, {"JO65ab", "5502.50N", "01200.00E"},
        {"IO91wm", "5130.00N", "00010.00W"},   {"QF56od", "3352.50S", "15110.00E"},
        {"AA00aa", "9000.00S", "18000.00W"},   {"RR99xx", "8957.50N", "17955.00E"},
    };
    // clang-format on
    for (auto const &r : rows) {
        // Latitude comes first, although a grid names longitude first. South of the equator extra
        // minutes shrink the figure: QF56 starts at 34 degrees south, and d adds 7.5 minutes
        // northward, leaving 33 degrees 52.5 minutes.
        auto const [lat, lon] = APRSISClient::grid2aprs(QString::fromLatin1(r.grid));
        EXPECT_EQ(lat, QString::fromLatin1(r.lat)) << r.grid;
        EXPECT_EQ(lon, QString::fromLatin1(r.lon)) << r.grid;
        EXPECT_TRUE(APRSISClient::isWellFormedGrid(QString::fromLatin1(r.grid))) << r.grid;
    }
    // Letters must stay in range, at most R in the first pair and X in the third, and the length
    // must be 4, 6 or 8. "FN42\n" is listed because a plain "$" in a regular expression also
    // matches just before a final line break.
    for (auto const &bad : {"", "F", "FN4", "SN42", "FN42ABCD", "FN42YY", "FNAA", "42FN", "FN42hk5", "F N42", "FN42\n",
                            "FN42HK55AB", " FN42"})
        EXPECT_FALSE(APRSISClient::isWellFormedGrid(QString::fromLatin1(bad))) << bad;
    // Slots no pair fills count 0: the digit slot after "AB" of FN42ABCD adds nothing.
    auto const odd = APRSISClient::grid2deg(QStringLiteral("FN42ABCD"));
    auto const plain = APRSISClient::grid2deg(QStringLiteral("FN42AB"));
    EXPECT_FLOAT_EQ(odd.first, plain.first);
    EXPECT_FLOAT_EQ(odd.second, plain.second);
    // An empty grid yields the same corner as AA00 rather than an error, so the numbers alone
    // can't show that the input was bad. Check isWellFormedGrid first.
    auto const none = APRSISClient::grid2deg(QString{});
    EXPECT_EQ(none.first, -90.f);
    EXPECT_EQ(none.second, -180.f);
}

TEST(AprsClient, FramesGoOutAfterTheLoginAndTheRelayOffConnectionHangsUp)
{
    FakeAprsServer server;
    auto client = client_for(server);
    // Exactly as long as a spot comment may be. The second spot adds an "X" as character 43, and
    // the expected frame comes without it.
    QString const c42 = QString{42, QLatin1Char('c')};
    client->enqueueSpot(QStringLiteral("K1ABC"), QStringLiteral("K2XYZ-7"), QStringLiteral("FN42hk"), c42);
    client->enqueueSpot(QStringLiteral("K1ABC"), QStringLiteral("K2XYZ"), QStringLiteral("FN42"), c42 + "X");
    // This spot and the next have malformed grids and are dropped when queued, as is the
    // acknowledgement with an empty id further down. Eight calls therefore leave five frames.
    client->enqueueSpot(QStringLiteral("K1ABC"), QStringLiteral("K2XYZ"), QStringLiteral("FN42ABCD"), c42);
    client->enqueueSpot(QStringLiteral("K1ABC"), QStringLiteral("K2XYZ"), QStringLiteral("ZZ99"), c42);
    // Control characters are removed from the text. A line break left in would end the frame early
    // and make the server read the rest as a frame of its own.
    client->enqueueThirdParty(QStringLiteral("K1ABC"), QStringLiteral("K3DEF"),
                              QStringLiteral("HELLO\nK9EVIL>APRS::FORGED\r\tX"));
    // The addressee field is exactly nine characters wide: "K4LONGCALL" loses its last letter and
    // "K4A" is filled up with six blanks.
    client->enqueueMessageAck(QStringLiteral("K2XYZ"), QStringLiteral("K4LONGCALL"), QStringLiteral("AB12"));
    client->enqueueMessageAck(QStringLiteral("K2XYZ"), QStringLiteral("K4A"), QStringLiteral("7"));
    client->enqueueMessageAck(QStringLiteral("K2XYZ"), QStringLiteral("K4A"), QString{});
    EXPECT_EQ(client->queuedFrames().size(), 5);

    client->sendReports();
    // Both conditions are needed, because openCount is also 0 before the client has connected.
    ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 1 && server.openCount() == 0; }, 20000));
    QList<QByteArray> const expected = {
        login(false),
        "K2XYZ-7>APQVRX,qAS,K1ABC:=4225.00N/07125.00WG#ZEL " + c42.toLatin1(),
        "K2XYZ>APQVRX,qAS,K1ABC:=4200.00N/07200.00WG#ZEL " + c42.toLatin1(),
        "K3DEF>APQVRX,qAS,K1ABC:HELLOK9EVIL>APRS::FORGEDX",
        "K2XYZ>APRS,TCPIP*::K4LONGCAL:ackAB12",
        "K2XYZ>APRS,TCPIP*::K4A      :ack7",
    };
    // Comparing the whole list also fixes the order: login first, then the frames as they were
    // queued.
    EXPECT_EQ(server.lines(0), expected);
    EXPECT_TRUE(client->queuedFrames().isEmpty());
    EXPECT_FALSE(client->isLoggedIn());
}

TEST(AprsClient, WrongPasscodeNoCallOrPauseSendNothing)
{
    FakeAprsServer server;
    auto client = client_for(server);
    client->setLocalStation(kCall, QStringLiteral("12345"));
    client->enqueueThirdParty(kCall, QStringLiteral("K3DEF"), QStringLiteral("HI"));
    // The mismatch is caught when queuing, so nothing waits to go out later under a corrected
    // passcode.
    EXPECT_TRUE(client->queuedFrames().isEmpty());

    client->setLocalStation(kCall, kPass);
    client->enqueueThirdParty(kCall, QStringLiteral("K3DEF"), QStringLiteral("HI"));
    client->setPaused(true);
    client->sendReports();
    // The station is cleared only after a frame was queued under a valid one. This shows that the
    // missing call stops the sending pass itself, and that clearing the call doesn't empty the
    // queue.
    client->setLocalStation(QString{}, QString{});
    client->setPaused(false);
    // Starts after the paused pass, so the count below covers just the one call that follows. The
    // rule switches on the debug output the message is written to.
    qvtest::LogCapture log{QStringLiteral("aprsisclient.zel.debug=true")};
    client->sendReports();
    EXPECT_EQ(log.count(QStringLiteral("APRSISClient Abort ProcessQueue: No Local Call")), 1);
    EXPECT_EQ(client->queuedFrames().size(), 1);
    EXPECT_EQ(client->state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST(AprsClient, FramesExpireAfterThreeHundredSecondsConnectedOrNot)
{
    ClockOverride clock;
    FakeAprsServer server;
    auto client = client_for(server);
    qvtest::LogCapture log{QStringLiteral("aprsisclient.zel.debug=true")};
    client->enqueueThirdParty(kCall, QStringLiteral("K3DEF"), QStringLiteral("OLD"));
    clock.advanceSecs(1);
    client->enqueueThirdParty(kCall, QStringLiteral("K3DEF"), QStringLiteral("EDGE"));
    clock.advanceSecs(300); // OLD is 301 s old, EDGE 300 s
    client->sendReports();
    // Read before the event loop turns, so the old frame was dropped ahead of any connection. The
    // limit is inclusive: 300 s is kept, 301 s is not.
    EXPECT_EQ(client->queuedFrames(), QStringList{"K3DEF>APQVRX,qAS,K1ABC:EDGE\n"});
    EXPECT_EQ(log.count(QStringLiteral("APRSISClient Packet Timeout:")), 1);
    ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 1 && server.openCount() == 0; }, 20000));
    EXPECT_EQ(server.lines(0), (QList<QByteArray>{login(false), "K3DEF>APQVRX,qAS,K1ABC:EDGE"}));

    // Unreachable server: the pass still drops what has expired.
    client->setServer(QStringLiteral("127.0.0.1"), 1);
    client->enqueueThirdParty(kCall, QStringLiteral("K3DEF"), QStringLiteral("LOST"));
    // EDGE has already gone out, so LOST is the sole frame left and is now one second past the
    // limit.
    clock.advanceSecs(301);
    client->sendReports();
    EXPECT_TRUE(client->queuedFrames().isEmpty());
}

TEST(AprsClient, SkipFractionOneDefersEveryFrameUntilItExpires)
{
    ClockOverride clock;
    FakeAprsServer server;
    auto client = client_for(server);
    // At 1 no random draw lets a frame through. Each pass still connects, logs in and hangs up.
    client->setSkipPercent(1.f);
    client->enqueueThirdParty(kCall, QStringLiteral("K3DEF"), QStringLiteral("ONE"));
    client->enqueueThirdParty(kCall, QStringLiteral("K3DEF"), QStringLiteral("TWO"));
    for (int pass = 1; pass <= 3; ++pass) {
        client->sendReports();
        // With the relay off each pass opens a connection of its own, so the count equals the pass
        // number. Waiting for the close keeps passes from overlapping.
        ASSERT_TRUE(waitFor([&] { return server.connectionCount() == pass && server.openCount() == 0; }, 20000));
        EXPECT_EQ(client->queuedFrames().size(), 2);
        clock.advanceSecs(100);
    }
    client->sendReports(); // 300 s: still kept
    ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 4 && server.openCount() == 0; }, 20000));
    EXPECT_EQ(client->queuedFrames().size(), 2);
    clock.advanceSecs(1);
    // The clock now stands at 301 s, so both frames go by age without having been sent. Deferring
    // a frame doesn't renew its time.
    client->sendReports();
    EXPECT_TRUE(client->queuedFrames().isEmpty());
    for (auto const &l : server.allLines())
        EXPECT_TRUE(l.startsWith("user ")) << l.toStdString();
}

TEST(AprsClient, QueueHoldsAtMostAThousandFramesWithOneWarning)
{
    qvtest::LogCapture log;
    // No server is needed, since the test never starts a sending pass.
    APRSISClient client{QString{}, 0};
    client.setLocalStation(kCall, kPass);
    // Ten more than fit. The oldest make room, so texts 0 to 9 vanish and the queue runs from 10
    // to 1009.
    for (int i = 0; i < 1010; ++i)
        client.enqueueThirdParty(kCall, QStringLiteral("K3DEF"), QString::number(i));
    QStringList const frames = client.queuedFrames();
    ASSERT_EQ(frames.size(), 1000);
    EXPECT_EQ(frames.first(), QStringLiteral("K3DEF>APQVRX,qAS,K1ABC:10\n"));
    EXPECT_EQ(frames.last(), QStringLiteral("K3DEF>APQVRX,qAS,K1ABC:1009\n"));
    // Ten frames were discarded but one warning is written, which keeps a long outage from
    // flooding the log.
    EXPECT_EQ(log.count(QStringLiteral("queue full"), QStringLiteral("aprsisclient.zel"), QtWarningMsg), 1);
}

TEST(AprsClient, AWriteErrorKeepsTheFailingAndTheDeferredFrames)
{
    FakeAprsServer server;
    FailingWrites client{QStringLiteral("127.0.0.1"), server.port()};
    client.setLocalStation(kCall, kPass);
    client.setTimingForTesting(3600000, 50);
    client.setSkipPercent(0.5f);
    // At a skip fraction of 0.5 a draw of 0 defers a frame and 99 sends it. F4 has no draw of its
    // own because the pass ends at the failing frame.
    std::deque<quint32> draws{99, 0, 99}; // send, defer, send (fails)
    client.setRandomSourceForTesting([&] {
        quint32 const d = draws.empty() ? 99 : draws.front();
        if (!draws.empty())
            draws.pop_front();
        return d;
    });
    for (auto const *t : {"F1", "F2", "FAIL3", "F4"})
        client.enqueueThirdParty(kCall, QStringLiteral("K3DEF"), QString::fromLatin1(t));
    client.sendReports();
    // Two lines are the login and F1. Once F1 has arrived, the outcome of the pass can be read
    // from the queue.
    ASSERT_TRUE(waitFor([&] { return server.lines(0).size() == 2; }, 20000));
    // The failing frame goes to the front, then the deferred F2, then F4, which was never tried.
    // F1 is gone because its write succeeded.
    EXPECT_EQ(client.queuedFrames(), (QStringList{"K3DEF>APQVRX,qAS,K1ABC:FAIL3\n", "K3DEF>APQVRX,qAS,K1ABC:F2\n",
                                                  "K3DEF>APQVRX,qAS,K1ABC:F4\n"}));
    EXPECT_EQ(server.lines(0).at(1), QByteArray{"K3DEF>APQVRX,qAS,K1ABC:F1"});
    EXPECT_EQ(client.state(), QAbstractSocket::ConnectedState); // the connection stays
    EXPECT_EQ(server.openCount(), 1);
}

TEST(AprsClient, RelayOnLogsInWithFilterReadsMessagesAndReconnects)
{
    FakeAprsServer server;
    auto client = client_for(server);
    qvtest::LogCapture log{QStringLiteral("aprsisclient.zel.debug=true")};
    // The signal carries sender, addressee, message text and message id, in that order.
    QSignalSpy messages{client.get(), &APRSISClient::messageReceived};
    client->setIncomingRelayEnabled(true); // connects even with nothing queued
    ASSERT_TRUE(waitFor([&] { return client->isLoggedIn() && server.lines(0).size() == 1; }, 20000));
    EXPECT_EQ(server.lines(0).front(), login(true));

    // The addressee is padded to nine characters before the colon, as the message format requires.
    QByteArray const head = "K1ABC>APRS,TCPIP*,qAC,T2TEST::K2XYZ    :";
    QByteArray const over(513, 'x');
    // The lines end in a mix of CR LF and bare LF, and both must be accepted. An id may lack its
    // closing brace, but "{AB-12}" and "{}" are no ids and stay part of the text. The server
    // comment and the line for K2XYZ-7 yield no message.
    server.push("# aprsc 2.1 server comment\r\n" + head + "hello{AB12}\r\n" + head + "hello{AB12\n" + head +
                "hello{AB-12}\n" + head + "hello{}\n" + head + "{ab}\n" + "K1ABC>APRS::K2XYZ-7  :ssid\n" + head + over +
                "\n" + QByteArray(600, 'y'));
    // The y bytes of the previous push and these z bytes form one overlong line split across two
    // reads. It must be discarded up to its line break and no further, or "last" would be lost
    // with it.
    server.push(QByteArray(600, 'z') + "\n" + head + "last\n");
    ASSERT_TRUE(waitFor([&] { return messages.count() == 6; }, 20000)) << log.all().toStdString();
    struct Expect
    {
        char const *message, *id;
    };
    // Five messages come from the first push and "last" from the second. In "{ab}" the text is
    // empty and the id alone remains.
    Expect const expected[] = {{"hello", "AB12"}, {"hello", "AB12"}, {"hello{AB-12}", ""},
                               {"hello{}", ""},   {"", "ab"},        {"last", ""}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(messages.at(i).at(0).toString(), kCall);
        EXPECT_EQ(messages.at(i).at(1).toString(), QStringLiteral("K2XYZ"));
        EXPECT_EQ(messages.at(i).at(2).toString(), QString::fromLatin1(expected[i].message)) << i;
        EXPECT_EQ(messages.at(i).at(3).toString(), QString::fromLatin1(expected[i].id)) << i;
    }
    EXPECT_EQ(log.count(QStringLiteral("APRSISClient: No Regex Match for:")), 1);
    // One warning for each overlong line, even for the one that arrived in two pieces.
    EXPECT_EQ(log.count(QStringLiteral("byte limit"), QStringLiteral("aprsisclient.zel"), QtWarningMsg), 2);
    EXPECT_EQ(client->state(), QAbstractSocket::ConnectedState);

    // Frames go over the open connection; a dropped connection comes back after the delay.
    client->enqueueThirdParty(kCall, QStringLiteral("K3DEF"), QStringLiteral("KEPT OPEN"));
    client->sendReports();
    // Line two on connection 0 is the frame; a second login or a new connection would show up in
    // these counts. With the relay off the client would have hung up here.
    ASSERT_TRUE(waitFor([&] { return server.lines(0).size() == 2; }, 20000));
    EXPECT_EQ(server.openCount(), 1);
    server.dropAll();
    // Connection 1 is the client's own reconnect, as nothing in the test asks for it. The login
    // must carry the filter again, since the server knows nothing of the earlier session.
    ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 2 && server.lines(1).size() == 1; }, 20000));
    EXPECT_EQ(server.lines(1).front(), login(true));

    client->setIncomingRelayEnabled(false); // nothing queued: hangs up at once
    ASSERT_TRUE(waitFor([&] { return server.openCount() == 0; }, 20000));
}

TEST(AprsClient, NoLogLineOfARelayConnectionHoldsThePasscode)
{
    // Debug output is on for all categories, not just the client's, so a passcode printed by
    // another layer would be caught as well.
    qvtest::LogCapture log{QStringLiteral("*.debug=true")};
    {
        // The inner scope destroys client and server before the log is examined, so messages
        // written during teardown are checked too.
        FakeAprsServer server;
        auto client = client_for(server);
        client->enqueueSpot(kCall, QStringLiteral("K2XYZ"), QStringLiteral("FN42"), QStringLiteral("14.078MHz"));
        client->setIncomingRelayEnabled(true);
        ASSERT_TRUE(waitFor([&] { return server.lines(0).size() == 2; }, 20000));
        server.push("K1ABC>APRS::K2XYZ    :hi{1}\n");
        // Created after the push, yet nothing is missed: the client reads its socket when this
        // thread's event loop runs, which first happens inside waitFor.
        QSignalSpy messages{client.get(), &APRSISClient::messageReceived};
        ASSERT_TRUE(waitFor([&] { return messages.count() == 1; }, 20000));
        server.dropAll();
        ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 2 && server.lines(1).size() == 1; }, 20000));
    }
    // Guards the two checks below, which would pass trivially on an empty log.
    EXPECT_GT(log.count(QStringLiteral("APRSISClient")), 5);
    EXPECT_FALSE(log.all().contains(kPass)) << log.all().toStdString();
    // Looks for the login's keyword as well, so a login line logged with a different or shortened
    // passcode also fails.
    EXPECT_FALSE(log.all().contains(QStringLiteral("pass "))) << log.all().toStdString();
}
