// KIVORA client against an independent peer process (PyQt6): message bodies as the peer decodes
// them (and as the struct module reads them), server choice, repeats, schema negotiation,
// requests back and the faults they may carry.
#include "KIVORMessageClient.h"
#include "NetworkMessage.h"
#include "kivora_peer.h"
#include "log_capture.h"
#include "qt_wait.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>
#include <memory>

using qvtest::KivoraPeer;
using qvtest::waitFor;

namespace {
QString const loopback = QStringLiteral("127.0.0.1");

// The one-letter id, version and revision keep the datagrams short enough to check by hand. The
// interface list is empty, so this helper suits unicast servers only.
std::unique_ptr<KIVORMessageClient> client_for(quint16 port, QString const &server = loopback)
{
    return std::make_unique<KIVORMessageClient>(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("r"), server,
                                                port, QStringList{}, 1);
}

// Only the frequency and tx_message vary, so two calls with the same arguments make equal
// messages, which the client suppresses when nothing comes between. Tests change the frequency
// where a new message must go out.
void send_status(KIVORMessageClient &c, quint64 frequency, QString const &tx_message = QStringLiteral("K1ABC HI"))
{
    // The report and the last text but one are empty but not null; null strings have a test of
    // their own further down.
    c.status_update(frequency, QStringLiteral("ZEL"), QStringLiteral("K2XYZ"), QStringLiteral(""),
                    QStringLiteral("ZEL"), true, false, true, 1500, 1500, QStringLiteral("K1ABC"),
                    QStringLiteral("FN42"), QStringLiteral("EM10"), false, QStringLiteral("ZEL"), false, 0, 0xFFFFFFFFu,
                    0xFFFFFFFFu, QStringLiteral(""), tx_message);
}

// A Decode with a unique text: once the peer has it, everything sent before it has arrived.
void barrier(KIVORMessageClient &c, KivoraPeer &peer, QString const &text)
{
    // This Decode is itself a message, so it also ends a run of equal ones: a Status repeated
    // after a barrier is sent again. A failed ASSERT in here returns from the helper only.
    c.decode(true, QTime{1, 2, 3}, -7, 0.5f, 1234, QStringLiteral("ZEL"), text, false, false);
    ASSERT_TRUE(waitFor(
        [&] {
            for (auto const &d : peer.ofType(2))
                if (d[QStringLiteral("fields")][QStringLiteral("message")].toString() == text)
                    return true;
            return false;
        },
        20000))
        << text.toStdString();
}

// Builds one order for the peer process. extra is taken by value, so the name can be added without
// touching the caller's object.
QJsonObject cmd(char const *name, QJsonObject extra = {})
{
    extra[QStringLiteral("cmd")] = QString::fromLatin1(name);
    return extra;
}

std::size_t types_seen(KivoraPeer const &peer, int type) { return peer.ofType(type).size(); }

// GoogleTest builds a new fixture for each test, so the peer's list of datagrams starts empty. The
// peer also outlives the clients made in a test body and can still receive their Close.
class KivorClient : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no test has to check for a peer
    // that did not start.
    void SetUp() override { ASSERT_TRUE(peer.ready()) << peer.errors().toStdString(); }
    KivoraPeer peer;
};
} // namespace

TEST(KivorClientLocal, LiteralAddressBindsAndSendsTheHeartbeatBeforeTheConstructorReturns)
{
    QUdpSocket listener;
    // Port 0 lets the system pick a free port. The listener is bound before the client exists, so
    // a datagram sent from the constructor waits in its buffer.
    ASSERT_TRUE(listener.bind(QHostAddress::LocalHost, 0));
    auto client = client_for(listener.localPort());
    EXPECT_NE(client->local_port(), 0); // bound at once, to an ephemeral port
    EXPECT_EQ(client->server_address(), QHostAddress{QHostAddress::LocalHost});
    // The client's event loop has not run since: the datagram was written during construction.
    ASSERT_TRUE(listener.hasPendingDatagrams() || listener.waitForReadyRead(10000));
    QNetworkDatagram const d = listener.receiveDatagram();
    EXPECT_EQ(d.senderPort(), client->local_port());
    // Big-endian throughout: magic, schema 2, type 0 and the id "A" behind its count take 4 + 4 +
    // 4 + 5 = 17 bytes. Then the highest schema 3 (4 bytes), version "1" and revision "r" (5 bytes
    // each) follow, which makes 31.
    EXPECT_EQ(d.data().toHex(' '), QByteArray{"ad bc cb da 00 00 00 02 00 00 00 00 00 00 00 01 41 00 00 00 03 "
                                              "00 00 00 01 31 00 00 00 01 72"});
    EXPECT_EQ(d.data().size(), 31);
}

// Sends one message of each kind first and then checks them field by field; after that the same
// client is taken to schema 3 and destroyed, so later counts build on the earlier messages.
TEST_F(KivorClient, PeerDecodesEveryBodyTheClientSends)
{
    // Set up before the client, because the heartbeat is sent from the constructor and its log
    // line is counted below.
    qvtest::LogCapture log{QStringLiteral("kivor.zel.debug=true")};
    auto client = client_for(peer.port());
    ASSERT_TRUE(peer.waitForType(0));
    QJsonObject const hb = peer.ofType(0).front();
    EXPECT_EQ(hb[QStringLiteral("size")].toInt(), 31);
    EXPECT_TRUE(hb[QStringLiteral("struct_ok")].toBool());
    EXPECT_EQ(hb[QStringLiteral("fields")].toObject(),
              (QJsonObject{{"max_schema", 3}, {"version", "1"}, {"revision", "r"}}));

    send_status(*client, 14079500);
    client->decode(true, QTime{13, 45, 15}, -12, 0.5f, 1500, QStringLiteral("ZEL"), QStringLiteral("K1ABC: HELLO ✓"),
                   false, false);
    client->decodes_cleared();
    // Given in UTC, so the peer's text ends in Z and does not depend on the time zone of the
    // machine.
    QDateTime const off{QDate{2024, 5, 6}, QTime{7, 8, 9}, Qt::UTC};
    client->qso_logged(off, QStringLiteral("K2XYZ"), QStringLiteral("EM10"), 14078000, QStringLiteral("ZEL"),
                       QStringLiteral("-10"), QStringLiteral("-12"), QStringLiteral(""), QStringLiteral(""),
                       QStringLiteral(""), off, QStringLiteral(""), QStringLiteral("K1ABC"), QStringLiteral("FN42"),
                       QStringLiteral(""), QStringLiteral(""), QStringLiteral(""));
    // Sent last: once the peer has this type 12, the messages before it have arrived as well.
    client->logged_ADIF("<call:4>K2XY"); // 12 bytes
    ASSERT_TRUE(peer.waitForType(12));

    QJsonObject const status = peer.ofType(1).at(0);
    EXPECT_TRUE(status[QStringLiteral("struct_ok")].toBool());
    // The heartbeat offers schema 3, but messages stay at 2 until the server has answered with a
    // higher one.
    EXPECT_EQ(status[QStringLiteral("schema")].toInt(), 2);
    EXPECT_EQ(status[QStringLiteral("id")].toString(), QStringLiteral("A"));
    QJsonObject const sf = status[QStringLiteral("fields")].toObject();
    EXPECT_EQ(sf[QStringLiteral("frequency")].toInteger(), 14079500);
    EXPECT_EQ(sf[QStringLiteral("rx_df")].toInt(), 1500);
    // 0xFFFFFFFF does not fit an int, so toInt would give its default; toInteger reads it as 64
    // bits.
    EXPECT_EQ(sf[QStringLiteral("frequency_tolerance")].toInteger(), 0xFFFFFFFFll);
    EXPECT_EQ(sf[QStringLiteral("tx_message")].toString(), QStringLiteral("K1ABC HI"));
    // toString returns its argument when the value is not a string, so a JSON null would show up
    // here as "null" and fail.
    EXPECT_EQ(sf[QStringLiteral("report")].toString(QStringLiteral("null")), QStringLiteral("")); // empty, not null
    // One field for each of the 21 arguments of status_update.
    EXPECT_EQ(sf.size(), 21);

    QJsonObject const decode = peer.ofType(2).at(0);
    EXPECT_TRUE(decode[QStringLiteral("struct_ok")].toBool());
    QJsonObject const df = decode[QStringLiteral("fields")].toObject();
    EXPECT_EQ(df[QStringLiteral("time")].toString(), QStringLiteral("13:45:15.000"));
    EXPECT_EQ(df[QStringLiteral("snr")].toInt(), -12);
    EXPECT_EQ(df[QStringLiteral("delta_time")].toDouble(), 0.5);
    EXPECT_EQ(df[QStringLiteral("message")].toString(), QStringLiteral("K1ABC: HELLO ✓"));
    EXPECT_FALSE(df[QStringLiteral("off_air")].toBool());
    // header 17 bytes, is_new 1, time 4, snr 4: delta_time follows at offset 26
    EXPECT_EQ(decode[QStringLiteral("hex")].toString().mid(2 * 26, 16), QStringLiteral("3fe0000000000000"));

    QJsonObject const clear = peer.ofType(3).at(0);
    // The header alone, with no body: 12 fixed bytes, 4 for the count of the id and 1 for "A".
    EXPECT_EQ(clear[QStringLiteral("size")].toInt(), 17);
    EXPECT_TRUE(clear[QStringLiteral("struct_ok")].toBool());

    QJsonObject const qso = peer.ofType(5).at(0)[QStringLiteral("fields")].toObject();
    EXPECT_EQ(qso[QStringLiteral("time_off")].toString(), QStringLiteral("2024-05-06T07:08:09.000Z"));
    EXPECT_EQ(qso[QStringLiteral("time_on")].toString(), QStringLiteral("2024-05-06T07:08:09.000Z"));
    EXPECT_EQ(qso[QStringLiteral("dial_frequency")].toInteger(), 14078000);
    EXPECT_EQ(qso[QStringLiteral("my_grid")].toString(), QStringLiteral("FN42"));
    // One field for each of the 17 arguments of qso_logged.
    EXPECT_EQ(qso.size(), 17);

    QJsonObject const adif = peer.ofType(12).at(0);
    EXPECT_TRUE(adif[QStringLiteral("struct_ok")].toBool());
    QString const text = adif[QStringLiteral("fields")][QStringLiteral("adif")].toString();
    EXPECT_EQ(text, QStringLiteral("\n<adif_ver:5>3.1.0\n<programid:6>KIVORA\n<EOH>\n<call:4>K2XY <EOR>"));
    // The client's ADIF header takes 18 + 20 + 6 = 44 characters. A line break, the 12 characters
    // handed in and " <EOR>" add 1 + 12 + 6 = 19, which gives 63.
    EXPECT_EQ(text.size(), 63);
    EXPECT_EQ(log.count(QStringLiteral("ADIF length: 63")), 1) << log.all().toStdString();
    EXPECT_EQ(log.count(QStringLiteral("KIVORA: Sending Status message"), QStringLiteral("kivor.zel"), QtDebugMsg), 1);
    EXPECT_EQ(log.count(QStringLiteral("Magic: 0xadbccbda Size: 31 bytes")), 1);

    // The server's schema-3 heartbeat raises every later message; a schema-2 one does not lower it.
    ASSERT_TRUE(peer.send(cmd("heartbeat", {{"schema", 3}})));
    // The heartbeat is read only while the client's events run, so a Status sent without this wait
    // could still carry schema 2.
    ASSERT_TRUE(waitFor([&] { return client->negotiated_schema() == 3; }));
    // One hertz off the first Status, so this is a new message by its content as well.
    send_status(*client, 14079501);
    ASSERT_TRUE(peer.send(cmd("heartbeat", {{"schema", 2}})));
    barrier(*client, peer, QStringLiteral("AFTER SCHEMA 2"));
    // Back to the first frequency: this third Status has the same fields as the first, which the
    // comparison of the two dumps below needs.
    send_status(*client, 14079500);
    barrier(*client, peer, QStringLiteral("SECOND BARRIER"));
    auto const statuses = peer.ofType(1);
    ASSERT_EQ(statuses.size(), 3u);
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(statuses[i][QStringLiteral("schema")].toInt(), 3);
        EXPECT_TRUE(statuses[i][QStringLiteral("struct_ok")].toBool());
    }
    // Same field layout at schema 3: only the schema word of the header differs.
    QString const s2 = statuses[0][QStringLiteral("hex")].toString();
    QString const s3 = statuses[2][QStringLiteral("hex")].toString();
    // Digits 0 to 7 are the magic and 8 to 15 the schema, so left(8) and mid(16) join everything
    // except the schema word.
    EXPECT_EQ(s2.left(8) + s2.mid(16), s3.left(8) + s3.mid(16));
    EXPECT_EQ(s3.mid(8, 8), QStringLiteral("00000003"));

    client.reset(); // Close at destruction
    ASSERT_TRUE(peer.waitForType(6));
    // The Close is sent from the destructor and still uses the negotiated schema.
    EXPECT_EQ(peer.ofType(6).front()[QStringLiteral("schema")].toInt(), 3);
}

// Here the address comes from a lookup, whose answer is delivered by the event loop. Until then
// the client has no server.
TEST_F(KivorClient, HostNameIsLookedUpAndMessagesMeanwhileAreDropped)
{
    auto client = client_for(peer.port(), QStringLiteral("localhost"));
    // Still null right after construction, since no events have run in which the answer could
    // arrive.
    EXPECT_TRUE(client->server_address().isNull());
    send_status(*client, 7078000); // no address yet: dropped, never sent later
    ASSERT_TRUE(peer.waitForType(0));
    EXPECT_EQ(peer.received().front()[QStringLiteral("type")].toInt(), 0); // the heartbeat first
    barrier(*client, peer, QStringLiteral("AFTER LOOKUP"));
    // A Status held back for later would have gone out before the barrier, so a count of zero at
    // this point means it was dropped.
    EXPECT_EQ(types_seen(peer, 1), 0u);
    EXPECT_FALSE(client->server_address().isNull());
}

// Two ways of being silent: without a server name no socket is bound, while with port 0 the socket
// is bound and reads but does not write.
TEST_F(KivorClient, NoServerNameOrPortZeroSendsNothingButStillParses)
{
    auto none = client_for(peer.port(), QString{});
    EXPECT_EQ(none->local_port(), 0);
    QSignalSpy closed{none.get(), &KIVORMessageClient::close};
    // Setting an empty server emits close even though the client had none before, and does so
    // during the call, as the count is checked at once.
    none->set_server(QString{}, {});
    EXPECT_EQ(closed.count(), 1);
    send_status(*none, 1);

    // Port 0: nothing at all, not even heartbeats, while datagrams are still read.
    auto quiet = client_for(0);
    // A short interval, so that heartbeats would be due many times while the test waits for the
    // schema.
    quiet->set_heartbeat_interval(20);
    ASSERT_NE(quiet->local_port(), 0);
    // The peer has never heard from this client and so cannot know its port; it has to be told.
    ASSERT_TRUE(peer.send(cmd("target", {{"port", quiet->local_port()}})));
    ASSERT_TRUE(peer.send(cmd("heartbeat", {{"schema", 3}})));
    ASSERT_TRUE(waitFor([&] { return quiet->negotiated_schema() == 3; }));
    send_status(*quiet, 2);
    // Back to an hour before the port is set, or a heartbeat could slip in beside the barrier and
    // upset the count of one below.
    quiet->set_heartbeat_interval(3600000);
    quiet->set_server_port(peer.port());
    barrier(*quiet, peer, QStringLiteral("PORT SET"));
    // Shows that neither client has sent anything so far: not the two Status messages, and not a
    // heartbeat either.
    ASSERT_EQ(peer.received().size(), 1u); // the barrier alone
    EXPECT_EQ(peer.received().front()[QStringLiteral("schema")].toInt(), 3);
}

// The frequency never changes in this test, so whether a Status goes out depends only on what
// happened since the last one.
TEST_F(KivorClient, EqualMessagesGoOutOnceUntilAHeartbeatCloseOrReplayComesBetween)
{
    auto client = client_for(peer.port());
    // Close and replay requests are acted on only while the client is enabled.
    client->enable(true);
    ASSERT_TRUE(peer.waitForType(0));
    send_status(*client, 14078000);
    send_status(*client, 14078000);
    barrier(*client, peer, QStringLiteral("B1"));
    EXPECT_EQ(types_seen(peer, 1), 1u);

    send_status(*client, 14078000); // the barrier came between
    client->set_heartbeat_interval(20);
    // Waits for a second heartbeat, which makes the client forget its last message. The interval
    // then goes back to an hour, so no further heartbeat can separate the two sends that follow.
    ASSERT_TRUE(peer.waitForType(0, 2));
    client->set_heartbeat_interval(3600000);
    send_status(*client, 14078000);
    send_status(*client, 14078000);
    ASSERT_TRUE(waitFor([&] { return types_seen(peer, 1) == 3; }));

    // The spies do more than count: the client must have read the request before the next Status
    // is sent, otherwise that Status would still be a repeat.
    QSignalSpy closed{client.get(), &KIVORMessageClient::close};
    QSignalSpy replayed{client.get(), &KIVORMessageClient::replay};
    ASSERT_TRUE(peer.send(cmd("close")));
    ASSERT_TRUE(waitFor([&] { return closed.count() == 1; }));
    send_status(*client, 14078000);
    ASSERT_TRUE(peer.send(cmd("replay")));
    ASSERT_TRUE(waitFor([&] { return replayed.count() == 1; }));
    send_status(*client, 14078000);
    send_status(*client, 14078000);
    barrier(*client, peer, QStringLiteral("B2"));
    // One before B1, one after it, one after the heartbeat, one after the close and one after the
    // replay make 5; the second sends of the equal pairs are missing.
    EXPECT_EQ(types_seen(peer, 1), 5u);
}

// The broadcast address is refused when the server is set, and from then on the client behaves as
// if it had none: what is sent is dropped, without further errors.
TEST_F(KivorClient, BroadcastServerGivesOneErrorThenSilence)
{
    auto client = client_for(peer.port());
    ASSERT_TRUE(peer.waitForType(0));
    QSignalSpy errors{client.get(), &KIVORMessageClient::error};
    // No events run between this line and set_server, so the short interval cannot send an extra
    // heartbeat to the first server.
    client->set_heartbeat_interval(20);
    client->set_server(QStringLiteral("255.255.255.255"), {});
    // Checked without running events: the error is emitted inside set_server.
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(),
              QStringLiteral("IPv4 broadcast not supported, please specify the loop-back address, a server host "
                             "address, or multicast group address"));
    EXPECT_TRUE(client->server_address().isNull());
    send_status(*client, 1);
    client->logged_ADIF("<call:3>K1A");
    // Ticks pass without anything going out; a new server brings the heartbeat back.
    QTimer probe;
    int passed = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] { ++passed; });
    probe.start(20);
    // Ten probe ticks of 20 ms give the heartbeat timer, which has the same interval, about 200 ms
    // to fire.
    ASSERT_TRUE(waitFor([&] { return passed >= 10; }));
    client->set_heartbeat_interval(3600000);
    client->set_server(loopback, {});
    barrier(*client, peer, QStringLiteral("BACK"));
    // One heartbeat from construction and one from setting the loopback server again.
    EXPECT_EQ(types_seen(peer, 0), 2u);
    EXPECT_EQ(types_seen(peer, 1), 0u);
    EXPECT_EQ(types_seen(peer, 12), 0u);
    // Still the one from set_server; the dropped Status, the dropped ADIF record and the timer
    // ticks added none.
    EXPECT_EQ(errors.count(), 1);
}

// A server that is not running is an ordinary state for UDP, so the refusals must stay silent and
// leave the client fit for use.
TEST_F(KivorClient, ConnectionRefusedRaisesNoError)
{
    // Bound and closed again to get a port number on which nobody listens.
    QUdpSocket closed_port;
    ASSERT_TRUE(closed_port.bind(QHostAddress::LocalHost, 0));
    quint16 const dead = closed_port.localPort();
    closed_port.close();
    auto client = client_for(dead);
    QSignalSpy errors{client.get(), &KIVORMessageClient::error};
    // The frequency differs each time, 1000 to 1004, so none of the five is held back as a repeat.
    // Running events between them lets the socket report a refusal, if the system passes one on.
    for (int i = 0; i < 5; ++i) {
        send_status(*client, 1000 + i);
        QCoreApplication::processEvents();
    }
    // The same client is pointed at the live peer, so the barrier proves that its socket still
    // sends after the refusals.
    client->set_server_port(peer.port());
    barrier(*client, peer, QStringLiteral("LIVE AGAIN"));
    EXPECT_EQ(errors.count(), 0) << (errors.isEmpty() ? "" : errors.at(0).at(0).toString().toStdString());
}

// The same seven requests are sent twice, first to a disabled and then to an enabled client, so
// that enabling is the only difference.
TEST_F(KivorClient, RequestsFromTheServerBecomeSignalsOnlyWhileEnabled)
{
    auto client = client_for(peer.port());
    ASSERT_TRUE(peer.waitForType(0));
    QSignalSpy texts{client.get(), &KIVORMessageClient::free_text};
    QSignalSpy locations{client.get(), &KIVORMessageClient::location};
    QSignalSpy clears{client.get(), &KIVORMessageClient::clear_decodes};
    QSignalSpy replies{client.get(), &KIVORMessageClient::reply};
    QSignalSpy halts{client.get(), &KIVORMessageClient::halt_tx};
    QSignalSpy closes{client.get(), &KIVORMessageClient::close};
    QSignalSpy replays{client.get(), &KIVORMessageClient::replay};
    QSignalSpy errors{client.get(), &KIVORMessageClient::error};

    // replay stands last, so its signal in the enabled round means the six before it have been
    // read too.
    QJsonObject const requests[] = {
        cmd("freetext", {{"text", "CQ CQ"}, {"send", true}}),
        cmd("location", {{"text", "FN42"}}),
        cmd("clear", {{"window", 2}}),
        cmd("reply"),
        cmd("halttx", {{"auto_only", true}}),
        cmd("close"),
        cmd("replay"),
    };
    // Disabled: nothing acts, but the schema still rises.
    for (auto const &r : requests)
        ASSERT_TRUE(peer.send(r));
    // Sent after the requests as a marker: once its schema is seen, the seven datagrams before it
    // have been read, and a count of zero is more than a matter of timing.
    ASSERT_TRUE(peer.send(cmd("heartbeat", {{"schema", 3}})));
    ASSERT_TRUE(waitFor([&] { return client->negotiated_schema() == 3; }));
    EXPECT_EQ(texts.count() + locations.count() + clears.count() + replies.count() + halts.count() + closes.count() +
                  replays.count(),
              0);

    client->enable(true);
    for (auto const &r : requests)
        ASSERT_TRUE(peer.send(r));
    ASSERT_TRUE(waitFor([&] { return replays.count() == 1; }));
    ASSERT_EQ(texts.count(), 1);
    EXPECT_EQ(texts.at(0).at(0).toString(), QStringLiteral("CQ CQ"));
    EXPECT_TRUE(texts.at(0).at(1).toBool());
    ASSERT_EQ(locations.count(), 1);
    EXPECT_EQ(locations.at(0).at(0).toString(), QStringLiteral("FN42"));
    ASSERT_EQ(clears.count(), 1);
    EXPECT_EQ(clears.at(0).at(0).value<quint8>(), 2);
    ASSERT_EQ(replies.count(), 1);
    // The order for the reply passes no values, so the time, SNR, offset and text checked here are
    // the peer's own.
    EXPECT_EQ(replies.at(0).at(0).toTime(), QTime(12, 0, 15));
    EXPECT_EQ(replies.at(0).at(1).toInt(), -10);
    EXPECT_EQ(replies.at(0).at(2).toFloat(), 0.25f);
    EXPECT_EQ(replies.at(0).at(5).toString(), QStringLiteral("K1ABC SNR?"));
    ASSERT_EQ(halts.count(), 1);
    EXPECT_TRUE(halts.at(0).at(0).toBool());
    EXPECT_EQ(closes.count(), 1);
    EXPECT_EQ(errors.count(), 0);

    // Shorter forms: a FreeText without its flag is sent; with the flag false it is not.
    ASSERT_TRUE(peer.send(cmd("freetext", {{"text", "NO FLAG"}})));
    ASSERT_TRUE(peer.send(cmd("freetext", {{"text", "JUST FILL"}, {"send", false}})));
    // "CQ CQ" from the enabled round is entry 0, so the two new texts are entries 1 and 2.
    ASSERT_TRUE(waitFor([&] { return texts.count() == 3; }));
    EXPECT_TRUE(texts.at(1).at(1).toBool());
    EXPECT_FALSE(texts.at(2).at(1).toBool());
}

// Each bad datagram is followed by a good one, which shows both that the bad one has been dealt
// with and that the client goes on reading after it.
TEST_F(KivorClient, FaultyRequestsAndStrangersAreDroppedWithTheirLogLines)
{
    qvtest::LogCapture log{QStringLiteral("kivor.zel.debug=true")};
    auto client = client_for(peer.port());
    client->enable(true);
    ASSERT_TRUE(peer.waitForType(0));
    QSignalSpy texts{client.get(), &KIVORMessageClient::free_text};
    QSignalSpy locations{client.get(), &KIVORMessageClient::location};
    QSignalSpy errors{client.get(), &KIVORMessageClient::error};

    struct Case
    {
        // cut is the number of bytes that remain of the datagram. With 28, two bytes of text are
        // left after the count, which ends at 26, so the count claims too much. With 24 the count
        // itself is cut in half, and with 14 the datagram ends in the count of the id. Only the
        // first of these emits an error; the other two are just logged.
        QJsonObject request;
        QString error;   // emitted error text, empty for none
        QString warning; // a kivor.zel line that must appear
    };
    // "LOGGER" id: the header is 12 + 4 + 6 = 22 bytes; the text count follows.
    Case const cases[] = {
        // a count that claims more bytes than follow is refused before anything is read
        {cmd("freetext", {{"text", "CUT IN TEXT"}, {"send", true}, {"cut", 28}}),
         "Message serialization error: read corrupt data",
         {}},
        {cmd("freetext", {{"text", "CUT IN COUNT"}, {"cut", 24}}), {}, "cut inside a field"},
        {cmd("freetext"), {}, "carries no text"},
        {cmd("location"), {}, "carries no text"},
        {cmd("freetext", {{"text", "INFLATED"}, {"send", true}, {"inflate", true}}),
         "Message serialization error: read corrupt data",
         {}},
        {cmd("freetext", {{"text", "SCHEMA 7"}, {"schema", 7}}),
         "KIVORMessageClient exception: Unrecognized message schema",
         {}},
        {cmd("raw", {{"hex", "adbccb"}}), "KIVORMessageClient exception: Invalid message format", {}},
        {cmd("freetext", {{"text", "HEADER"}, {"cut", 14}}), {}, "ends inside its header"},
        {cmd("freetext", {{"text", "FROM A STRANGER"}, {"send", true}, {"from", "stranger"}}),
         {},
         "is not from the server"},
    };
    int barrier_count = 0;
    for (auto const &c : cases) {
        // The foreign sender needs a second loopback address. If that is missing the test fails,
        // but the other cases still run, and barrier_count stays in step because it has not been
        // raised yet.
        if (c.request[QStringLiteral("from")] == QStringLiteral("stranger") && !peer.strangerAvailable()) {
            ADD_FAILURE() << "the peer could not bind 127.0.0.2";
            continue;
        }
        SCOPED_TRACE(QJsonDocument{c.request}.toJson(QJsonDocument::Compact).toStdString());
        int const errors_before = errors.count();
        // Cleared so that the counts of 1 below belong to this case alone.
        log.clear();
        ASSERT_TRUE(peer.send(c.request));
        // The number makes the text different for each case. Since only these requests emit
        // location, the number of signals equals barrier_count once the good request has been
        // read.
        ASSERT_TRUE(peer.send(cmd("location", {{"text", QStringLiteral("BARRIER%1").arg(++barrier_count)}})));
        ASSERT_TRUE(waitFor([&] { return locations.count() == barrier_count; }));
        // None of the faulty texts may get through in any case, so the count stays at zero for the
        // whole loop.
        EXPECT_EQ(texts.count(), 0);
        if (c.error.isEmpty()) {
            EXPECT_EQ(errors.count(), errors_before);
        } else {
            ASSERT_EQ(errors.count(), errors_before + 1);
            EXPECT_EQ(errors.last().at(0).toString(), c.error);
            // The emitted text must also appear once as a warning in the log.
            EXPECT_EQ(log.count(c.error, QStringLiteral("kivor.zel"), QtWarningMsg), 1) << log.all().toStdString();
        }
        if (!c.warning.isEmpty()) {
            EXPECT_EQ(log.count(c.warning, QStringLiteral("kivor.zel")), 1) << log.all().toStdString();
        }
    }
}

// Receives as a member of the group on the loopback interface. The setup is tried out first and
// the test is skipped where the system does not allow or deliver this, so a failure points to the
// client.
TEST_F(KivorClient, MulticastGoesOutOncePerInterfaceInListOrder)
{
    QNetworkInterface const lo = QNetworkInterface::interfaceFromName(QStringLiteral("lo"));
    QHostAddress const group{QStringLiteral("239.255.77.77")};
    QUdpSocket member;
    if (!lo.isValid() || !member.bind(QHostAddress::AnyIPv4, 0, QUdpSocket::ShareAddress) ||
        !member.joinMulticastGroup(group, lo))
        GTEST_SKIP() << "loopback multicast is not available here";
    // Probe: does loopback deliver multicast at all?
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0);
    probe.setMulticastInterface(lo);
    probe.writeDatagram("probe", group, member.localPort());
    if (!member.waitForReadyRead(3000))
        GTEST_SKIP() << "loopback multicast is not delivered here";
    // Takes the probe out of the buffer, so that got holds datagrams of the client only.
    member.receiveDatagram();

    // The same interface is listed twice to act as two: each message must then arrive two times.
    auto client = std::make_unique<KIVORMessageClient>(QStringLiteral("A"), QStringLiteral("1"), QString{},
                                                       group.toString(), member.localPort(),
                                                       QStringList{QStringLiteral("lo"), QStringLiteral("lo")}, 1);
    send_status(*client, 14078000);
    std::vector<QByteArray> got;
    ASSERT_TRUE(waitFor(
        [&] {
            while (member.hasPendingDatagrams())
                got.push_back(member.receiveDatagram().data());
            return got.size() >= 4;
        },
        20000));
    ASSERT_EQ(got.size(), 4u); // heartbeat twice, then status twice
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(got[2], got[3]);
    // The type is the third big-endian word, bytes 8 to 11, so for small values byte 11 is the
    // type.
    EXPECT_EQ(quint8(got[0][11]), 0); // type Heartbeat
    EXPECT_EQ(quint8(got[2][11]), 1); // type Status

    // No interfaces: nothing is written.
    client->set_server(group.toString(), {});
    send_status(*client, 14078001);
    client->set_server(group.toString(), {QStringLiteral("lo")});
    // A frequency not used before, so it cannot be held back as a repeat.
    send_status(*client, 14078002);
    ASSERT_TRUE(waitFor(
        [&] {
            while (member.hasPendingDatagrams())
                got.push_back(member.receiveDatagram().data());
            return got.size() >= 6;
        },
        20000));
    EXPECT_EQ(quint8(got[4][11]), 0); // the heartbeat of the new start
    // The list now names the interface once, so one heartbeat and one Status bring the total from
    // 4 to 6.
    EXPECT_EQ(quint8(got[5][11]), 1);
}

// Texts the program has no value for arrive as null strings (the empty revision, an idle
// Status); on the wire every one is the empty text, count 0, never the null text FF FF FF FF.
TEST_F(KivorClient, NullTextsGoOutAsEmptyTexts)
{
    auto client = std::make_unique<KIVORMessageClient>(QStringLiteral("A"), QStringLiteral("1"), QString{}, loopback,
                                                       peer.port(), QStringList{}, 1);
    ASSERT_TRUE(peer.waitForType(0));
    QJsonObject const hb = peer.ofType(0).front();
    // 30 bytes, one less than with revision "r": the dump ends in the revision's count of zero
    // with no character behind it.
    EXPECT_EQ(hb[QStringLiteral("hex")].toString().toStdString(),
              "adbccbda0000000200000000000000014100000003000000013100000000");
    EXPECT_TRUE(hb[QStringLiteral("struct_ok")].toBool());

    client->status_update(14078000, QStringLiteral("ZEL"), QString{}, QString{}, QStringLiteral("ZEL"), false, false,
                          true, 0, 0, QStringLiteral("K1ABC"), QStringLiteral("FN42"), QString{}, false,
                          QStringLiteral("ZEL"), false, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, QString{}, QString{});
    QDateTime const off{QDate{2024, 5, 6}, QTime{7, 8, 9}, Qt::UTC};
    client->qso_logged(off, QStringLiteral("K2XYZ"), QString{}, 14078000, QStringLiteral("ZEL"), QString{}, QString{},
                       QString{}, QString{}, QString{}, off, QString{}, QStringLiteral("K1ABC"), QString{}, QString{},
                       QString{}, QString{});
    // Sent last, so once the peer has this Decode, the Status and the logged QSO have arrived as
    // well.
    client->decode(true, QTime{1, 2, 3}, -7, 0.5f, 1234, QString{}, QString{}, false, false);
    ASSERT_TRUE(peer.waitForType(2));
    for (int type : {1, 2, 5}) {
        QJsonObject const m = peer.ofType(type).at(0);
        EXPECT_TRUE(m[QStringLiteral("struct_ok")].toBool()) << type;
        QJsonObject const f = m[QStringLiteral("fields")].toObject();
        // Covers whatever fields the peer decoded: a null text on the wire would reach this point
        // as a JSON null.
        for (auto it = f.begin(); it != f.end(); ++it)
            EXPECT_FALSE(it.value().isNull()) << "type " << type << " field " << it.key().toStdString();
    }
    // An idle Status, byte by byte from dx_call on: dx_call and report are count 0.
    QString const status = peer.ofType(1).at(0)[QStringLiteral("hex")].toString();
    // In bytes the sum is 32: 17 of header, 8 of frequency and 7 for the mode, a 4-byte count and
    // three letters. Doubled, since the dump has two digits per byte, it gives position 64. The 16
    // digits read from there are the two counts of dx_call and report.
    qsizetype const dx = 2 * (17 + 8 + 7); // header, frequency, mode "ZEL"
    EXPECT_EQ(status.mid(dx, 16).toStdString(), "0000000000000000");
    EXPECT_TRUE(status.endsWith(QStringLiteral("0000000000000000"))) << status.toStdString(); // name, tx_message
}

// A host lookup still running when another server is chosen (a literal address, or none) never
// wins when it answers: the last choice holds, and only the chosen server is heard.
TEST_F(KivorClient, LateLookupAnswerNeverWinsOverTheLastServerChosen)
{
    struct Case
    {
        char const *name;
        QString next;
    };
    for (auto const &c : {Case{"no server", QString{}}, Case{"literal address", QStringLiteral("127.0.0.2")}}) {
        SCOPED_TRACE(c.name);
        qvtest::LogCapture log{QStringLiteral("kivor.zel.debug=true")};
        QUdpSocket chosen; // the new server, on the old one's port
        if (!c.next.isEmpty()) {
            // set_server changes the address but not the port, so the new server has to listen on
            // the peer's port number at another loopback address.
            ASSERT_TRUE(chosen.bind(QHostAddress{c.next}, peer.port())) << chosen.errorString().toStdString();
        }
        // Both cases share one peer, whose list keeps growing, so its size is compared with what
        // it was before.
        std::size_t const before = peer.received().size();
        auto client = client_for(peer.port());
        client->set_heartbeat_interval(3600000); // only the heartbeats of a start
        client->enable(true);
        QSignalSpy texts{client.get(), &KIVORMessageClient::free_text};
        // The first heartbeat must have arrived before heard is taken, or it would later look like
        // traffic after the change.
        ASSERT_TRUE(peer.waitForCount(before + 1));
        std::size_t const heard = peer.received().size();

        // No events run between the two calls, so the answer to this lookup cannot be handled
        // before the second choice is made.
        client->set_server(QStringLiteral("localhost"), {}); // a lookup of the old server's name
        client->set_server(c.next, {});                      // changed before it can answer
        // Either the answer re-points the client (the old server hears from it) or it is dropped.
        ASSERT_TRUE(waitFor([&] { return peer.received().size() > heard || log.count("earlier lookup") > 0; }))
            << log.all().toStdString();
        // If the late answer had won, this Status would go to the old server.
        send_status(*client, 7078000);
        EXPECT_EQ(peer.received().size(), heard) << "the old server was heard from after the change";
        if (c.next.isEmpty()) {
            EXPECT_TRUE(client->server_address().isNull());
            // Without a server there is no one to hear from, so the rest applies to the literal
            // address only.
            continue;
        }
        EXPECT_EQ(client->server_address(), QHostAddress{c.next});
        std::vector<int> types;
        ASSERT_TRUE(waitFor([&] {
            while (chosen.hasPendingDatagrams())
                types.push_back(quint8(chosen.receiveDatagram().data().at(11)));
            return types.size() >= 2;
        }));
        EXPECT_EQ(types, (std::vector<int>{0, 1})); // heartbeat, then the Status

        // Only the chosen server's requests are heard: the old one's FreeText is dropped.
        ASSERT_TRUE(peer.send(cmd("freetext", {{"text", "FROM THE OLD SERVER"}, {"send", false}})));
        QByteArray request;
        {
            // The inner scope ends the builder before the bytes it wrote into request are sent.
            NetworkMessage::Builder out{&request, NetworkMessage::FreeText, QStringLiteral("LOGGER"), 2};
            out << QByteArray{"FROM THE NEW SERVER"} << false;
        }
        chosen.writeDatagram(request, QHostAddress::LocalHost, client->local_port());
        // The two requests come from different sockets and may arrive in either order, so the wait
        // covers both outcomes: the accepted text and the log line for the dropped one.
        ASSERT_TRUE(waitFor([&] {
            return texts.count() >= 1 && log.count(QStringLiteral("is not from the server")) > 0;
        })) << log.all().toStdString();
        ASSERT_EQ(texts.count(), 1);
        EXPECT_EQ(texts.at(0).at(0).toString(), QStringLiteral("FROM THE NEW SERVER"));
    }
}
