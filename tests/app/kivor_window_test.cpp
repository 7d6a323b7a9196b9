// The KIVORA protocol in the real main window offscreen, against the independent PyQt6 peer: a
// decoded frame reaches the peer as a Decode and the spot server (the Python listener) as a spot,
// the status follows the offset, the peer's requests act only when accepted and only from the
// server, logged contacts go out as QSOLogged and LoggedADIF, and the settings' changes reach
// the client.
#include "KIVORMessageClient.h"
#include "SpotClient.h"
#include "TransmitTextEdit.h"
#include "json_lines_process.h"
#include "kivora_peer.h"
#include "log_capture.h"
#include "receive_fixture.h"
#include "ui_mainwindow.h"

#include <QJsonArray>
#include <QMetaObject>

#include <gtest/gtest.h>

namespace {

using qvtest::KivoraPeer;
using qvtest::ReceiveFixture;

constexpr int kStatus = 1, kDecode = 2, kQsoLogged = 5, kLoggedAdif = 12;

QJsonObject fields(QJsonObject const &m) { return m.value("fields").toObject(); }

// The window with the protocol on at start, aimed at the peer.
struct KivorWindow
{
    KivoraPeer peer;
    ReceiveFixture r;

    UI_Constructor &start(bool accept)
    {
        EXPECT_TRUE(peer.ready()) << peer.errors().toStdString();
        r.window.setKey("Configuration/KIVORProtocolEnabled", true);
        r.window.setKey("Configuration/KIVORServer", "127.0.0.1");
        r.window.setKey("Configuration/KIVORServerPort", peer.port());
        r.window.setKey("Configuration/KIVORAcceptRequests", accept);
        auto &w = r.start();
        EXPECT_NE(w.m_kivorMapper, nullptr);
        // The first heartbeat tells the peer where to answer.
        EXPECT_TRUE(peer.waitForType(0));
        return w;
    }
    bool request(QJsonObject command) { return peer.send(command); }
};

TEST(KivorWindow, DecodedFrameIsSpottedAndReportedAndFreeTextReachesTheComposeBox)
{
    qvtest::JsonLinesProcess listener{QStringLiteral("python3"), {QStringLiteral(QV_SPOT_LISTENER_SCRIPT)}};
    ASSERT_TRUE(listener.waitForLines(1)) << listener.errors().toStdString();
    int const spotPort = listener.lines().front().value("port").toInt();

    KivorWindow k;
    qputenv("QUORVEX_SPOT_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(spotPort)); // the fixture restores it
    k.r.window.setKey("Configuration/PSKReporter", true);
    auto &w = k.start(true);
    QMetaObject::invokeMethod(
        w.m_spotClient, [c = w.m_spotClient] { c->setTickIntervalForTesting(100); }, Qt::BlockingQueuedConnection);

    // A heartbeat from K1ABC, decoded past the dial-change wait: the rig's first report (the dial
    // change the wait counts from) is in first, as a slow machine may bring it late.
    ASSERT_TRUE(qvtest::waitFor([&] { return w.m_lastDialChange != 0; }));
    k.r.advance(60000);
    auto const hb = qvtest::framesOf("K1ABC", "FN42", "", "@HB HEARTBEAT FN42", 0).first();
    ASSERT_TRUE(k.r.receive({{hb.first, hb.second, 0, 1500.f, 0.1f, -8}}));
    k.r.chain();
    EXPECT_TRUE(w.m_spotQueue.isEmpty());

    // The peer sees the Decode.
    ASSERT_TRUE(qvtest::waitFor([&] {
        for (auto const &d : k.peer.ofType(kDecode))
            if (fields(d).value("message").toString().contains("K1ABC"))
                return true;
        return false;
    }));
    for (auto const &d : k.peer.ofType(kDecode))
        if (fields(d).value("message").toString().contains("K1ABC")) {
            EXPECT_EQ(fields(d).value("snr").toInt(), -8);
            EXPECT_EQ(fields(d).value("delta_frequency").toInt(), 1500);
            EXPECT_FALSE(fields(d).value("off_air").toBool());
        }

    // The spot server sees the spot, with this station as "BY".
    ASSERT_TRUE(qvtest::waitFor([&] {
        for (auto const &l : listener.lines()) {
            auto const d = l.value("datagram").toObject();
            if (d.value("type") == "RX.SPOT" && d.value("params").toObject().value("CALLSIGN") == "K1ABC")
                return true;
        }
        return false;
    })) << listener.errors().toStdString();
    for (auto const &l : listener.lines()) {
        auto const p = l.value("datagram").toObject().value("params").toObject();
        if (p.value("CALLSIGN") == "K1ABC") {
            EXPECT_EQ(p.value("BY").toObject().value("CALLSIGN"), "W2DEF");
            EXPECT_EQ(p.value("OFFSET").toInt(), 1500);
            EXPECT_EQ(p.value("SNR").toInt(), -8);
        }
    }

    // A new offset gives a Status with it.
    w.setFreq(1234);
    ASSERT_TRUE(qvtest::waitFor([&] {
        for (auto const &s : k.peer.ofType(kStatus))
            if (fields(s).value("rx_df").toInt() == 1234)
                return true;
        return false;
    }));
    for (auto const &s : k.peer.ofType(kStatus))
        if (fields(s).value("rx_df").toInt() == 1234) {
            EXPECT_EQ(fields(s).value("de_call"), "W2DEF");
            EXPECT_EQ(fields(s).value("de_grid"), "FN20");
            EXPECT_EQ(fields(s).value("mode"), "ZEL");
        }

    // The peer's FreeText fills the compose box; with send it is also queued.
    ASSERT_TRUE(k.request({{"cmd", "freetext"}, {"text", "HELLO FROM THE LOGGER"}, {"send", false}}));
    ASSERT_TRUE(qvtest::waitFor([&] { return w.ui->extFreeTextMsgEdit->toPlainText() == "HELLO FROM THE LOGGER"; }));
    EXPECT_TRUE(w.m_txQueue.isEmpty());
}

// With accept-requests off nothing the peer asks for acts; with it on, a stranger's request does
// not either, while the server's does.
TEST(KivorWindow, RequestsActOnlyWhenAcceptedAndOnlyFromTheServer)
{
    struct Case
    {
        bool accept;
        bool stranger;
        bool acts;
    };
    for (auto const &c : {Case{false, false, false}, Case{true, true, false}, Case{true, false, true}}) {
        SCOPED_TRACE(testing::Message() << "accept " << c.accept << " stranger " << c.stranger);
        KivorWindow k;
        auto &w = k.start(c.accept);
        if (c.stranger && !k.peer.strangerAvailable()) {
            GTEST_SKIP() << "127.0.0.2 is not available here";
        }
        QString const gridBefore = w.m_config->my_grid();
        QJsonObject ft{{"cmd", "freetext"}, {"text", "STRANGE TEXT"}, {"send", true}};
        QJsonObject loc{{"cmd", "location"}, {"text", "JO62"}};
        if (c.stranger) {
            ft.insert("from", "stranger");
            loc.insert("from", "stranger");
        }
        // Text in the compose box keeps the queue waiting, so that a text to send stays there.
        if (c.accept) {
            ASSERT_TRUE(k.request({{"cmd", "freetext"}, {"text", "BUSY"}, {"send", false}}));
            ASSERT_TRUE(qvtest::waitFor([&] { return w.ui->extFreeTextMsgEdit->toPlainText() == "BUSY"; }));
        }
        ASSERT_TRUE(k.request(ft));
        ASSERT_TRUE(k.request(loc));
        // A server's request that does act when accepted, sent last: once it has, the earlier
        // ones have been read. Without accept-requests nothing acts, so wait for the schema
        // instead: a schema-3 heartbeat from the server raises it while disabled too.
        if (c.accept) {
            ASSERT_TRUE(k.request({{"cmd", "freetext"}, {"text", "MARKER"}, {"send", false}}));
            ASSERT_TRUE(qvtest::waitFor([&] { return w.ui->extFreeTextMsgEdit->toPlainText() == "MARKER"; }));
        } else {
            ASSERT_TRUE(k.request({{"cmd", "heartbeat"}, {"schema", 3}, {"max_schema", 3}}));
            ASSERT_TRUE(qvtest::waitFor([&] { return w.m_kivorClient->negotiated_schema() == 3; }));
        }
        if (c.acts) {
            ASSERT_EQ(w.m_txQueue.size(), 1u); // queued only: the box keeps the text it had
            EXPECT_EQ(w.m_txQueue.top().messageText, "STRANGE TEXT");
        } else {
            EXPECT_TRUE(w.m_txQueue.isEmpty());
            EXPECT_NE(w.ui->extFreeTextMsgEdit->toPlainText(), "STRANGE TEXT");
        }
        EXPECT_EQ(w.m_config->my_grid(), gridBefore); // a Location is never saved
    }
}

// The logged-contact fan-out's KIVORA step, and the settings' changes reaching the client.
TEST(KivorWindow, LoggedContactAndSettingsChanges)
{
    KivorWindow k;
    auto &w = k.start(false);
    QDateTime const off{QDate{2024, 3, 1}, QTime{12, 34, 56}, Qt::UTC};
    w.kivorContactLogged(off, "K1ABC", "FN42", 14078000, "ZEL", "-10", "-12", "W2DEF", "FN20", "<call:5>K1ABC<eor>");
    ASSERT_TRUE(k.peer.waitForType(kQsoLogged));
    ASSERT_TRUE(k.peer.waitForType(kLoggedAdif));
    auto const q = fields(k.peer.ofType(kQsoLogged).front());
    EXPECT_EQ(q.value("dx_call"), "K1ABC");
    EXPECT_EQ(q.value("dx_grid"), "FN42");
    EXPECT_EQ(q.value("dial_frequency").toInteger(), 14078000);
    EXPECT_EQ(q.value("report_sent"), "-10");
    EXPECT_EQ(q.value("my_call"), "W2DEF");

    // A new port from the settings: the next messages go to a second peer.
    KivoraPeer second;
    ASSERT_TRUE(second.ready());
    emit w.m_config->kivor_server_port_changed(second.port());
    w.setFreq(1777);
    ASSERT_TRUE(qvtest::waitFor([&] {
        for (auto const &s : second.ofType(kStatus))
            if (fields(s).value("rx_df").toInt() == 1777)
                return true;
        return false;
    }));
    emit w.m_config->kivor_TTL_changed(3); // reaches the client without upsetting it
    w.setFreq(1888);
    EXPECT_TRUE(qvtest::waitFor([&] {
        for (auto const &s : second.ofType(kStatus))
            if (fields(s).value("rx_df").toInt() == 1888)
                return true;
        return false;
    }));
}

// The texts the window has no value for (the revision, an idle station's dx_call, dx_grid and
// tx_message) go out as empty texts, count 0, like the report and the configuration name.
TEST(KivorWindow, IdleStatusAndHeartbeatCarryEmptyTextsNotNullOnes)
{
    KivorWindow k;
    auto &w = k.start(false);
    QJsonObject const hb = k.peer.ofType(0).front();
    EXPECT_EQ(fields(hb).value("revision").toString("(null)").toStdString(), "");
    EXPECT_TRUE(hb.value("struct_ok").toBool());
    EXPECT_TRUE(hb.value("hex").toString().endsWith("00000000")) << hb.value("hex").toString().toStdString();

    w.setFreq(1321);
    QJsonObject status;
    ASSERT_TRUE(qvtest::waitFor([&] {
        for (auto const &s : k.peer.ofType(kStatus))
            if (fields(s).value("rx_df").toInt() == 1321)
                status = s;
        return !status.isEmpty();
    }));
    EXPECT_TRUE(status.value("struct_ok").toBool());
    auto const f = fields(status);
    for (auto it = f.begin(); it != f.end(); ++it)
        EXPECT_FALSE(it.value().isNull()) << it.key().toStdString();
    for (auto const *key : {"dx_call", "dx_grid", "tx_message", "report", "configuration_name"})
        EXPECT_EQ(f.value(QString::fromLatin1(key)).toString("(null)").toStdString(), "") << key;
}

// The protocol switched off while a lookup of a new server name still runs: the answer, when it
// comes, does not bring the client back; switched on again, it talks to the server set.
TEST(KivorWindow, ProtocolSwitchedOffWhileALookupRunsStaysSilent)
{
    qvtest::LogCapture log{QStringLiteral("kivor.zel.debug=true")};
    KivorWindow k;
    auto &w = k.start(false);
    auto &client = *w.m_kivorClient;
    emit w.m_config->kivor_server_changed("localhost");
    emit w.m_config->kivor_protocol_enabled_changed(false);
    // Either the answer re-points the client to the looked-up server, or it is dropped.
    ASSERT_TRUE(
        qvtest::waitFor([&] { return !client.server_address().isNull() || log.count("earlier lookup") > 0; }, 60000));
    EXPECT_TRUE(client.server_address().isNull()) << "the lookup's answer brought the switched-off client back";

    std::size_t const heartbeats = k.peer.ofType(0).size();
    emit w.m_config->kivor_protocol_enabled_changed(true);
    EXPECT_EQ(client.server_address(), QHostAddress{QHostAddress::LocalHost});
    EXPECT_TRUE(k.peer.waitForType(0, heartbeats + 1)); // the start's heartbeat
}

} // namespace
