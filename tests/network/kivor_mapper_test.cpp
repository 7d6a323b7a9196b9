// KIVORA mapper: the fields it fills (as the PyQt6 peer decodes them) and the requests it hands
// to the program's request handler, here a recording one.
#include "KIVORMessageClient.h"
#include "KIVORMessageMapper.h"
#include "MessageLength.h"
#include "NetworkRequestHandler.h"
#include "kivora_peer.h"
#include "log_capture.h"
#include "qt_wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>
#include <memory>

using qvtest::KivoraPeer;
using qvtest::waitFor;

namespace {
// Both kinds of call go into one list, so a test can check their order against each other as well
// as their content.
class RecordingHandler : public NetworkRequestHandler
{
public:
    void networkMessage(Message const &m) override { requests.push_back({m.type(), m.value()}); }
    void sendFreeText(QString const &text) override { requests.push_back({QStringLiteral("send"), text}); }
    std::vector<std::pair<QString, QString>> requests;
};

// Takes extra by value and sets "cmd" last, so the name given here wins over one in extra.
QJsonObject cmd(char const *name, QJsonObject extra = {})
{
    extra[QStringLiteral("cmd")] = QString::fromLatin1(name);
    return extra;
}

class KivorMapper : public ::testing::Test
{
protected:
    // The peer must be ready first, since the client is given its port. Waiting for a message of
    // type 0 makes sure the client's traffic reaches the peer before a test begins. A fatal
    // failure here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(peer.ready()) << peer.errors().toStdString();
        client = std::make_unique<KIVORMessageClient>(QStringLiteral("QuorvexMax"), QStringLiteral("0.1"), QString{},
                                                      QStringLiteral("127.0.0.1"), peer.port(), QStringList{}, 1);
        mapper = std::make_unique<KIVORMessageMapper>(client.get(), &handler);
        ASSERT_TRUE(peer.waitForType(0));
    }
    // Waits for a location request to arrive as the barrier after the requests before it.
    void barrier(QString const &grid)
    {
        // Works only while the client accepts requests, as a refused location never reaches the
        // handler. The grid must differ from the value of the last recorded request, or the wait
        // would end before this one has arrived.
        ASSERT_TRUE(peer.send(cmd("location", {{"text", grid}})));
        ASSERT_TRUE(waitFor([&] { return !handler.requests.empty() && handler.requests.back().second == grid; }))
            << grid.toStdString();
    }

    // Members are destroyed from the bottom up: the mapper goes first, while the client and the
    // handler it was given as plain pointers still exist.
    KivoraPeer peer;
    RecordingHandler handler;
    std::unique_ptr<KIVORMessageClient> client;
    std::unique_ptr<KIVORMessageMapper> mapper;
};
} // namespace

TEST_F(KivorMapper, StatusDecodeAndLoggedContactCarryTheFixedValues)
{
    mapper->sendStatusUpdate(14078000, 1500, QStringLiteral("ZEL"), QStringLiteral("K2XYZ"), QStringLiteral("K1ABC"),
                             QStringLiteral("FN42"), QStringLiteral("EM10"), true, false, true,
                             QStringLiteral("K2XYZ SNR?"));
    mapper->sendDecode(true, QTime{12, 0, 15}, -9, 0.5f, 1234, QStringLiteral("ZEL"), QStringLiteral("K1ABC: HI"),
                       false);
    QDateTime const off{QDate{2024, 5, 6}, QTime{7, 8, 9}, Qt::UTC};
    mapper->sendQSOLogged(off, QStringLiteral("K2XYZ"), QStringLiteral("EM10"), 14078000, QStringLiteral("ZEL"),
                          QStringLiteral("-10"), QStringLiteral("-12"), QStringLiteral("K1ABC"),
                          QStringLiteral("FN42"));
    // The logged contact is sent last, so its arrival stands for all three messages; the status
    // and the decode are read below without a wait of their own.
    ASSERT_TRUE(peer.waitForType(5));

    QJsonObject const status = peer.ofType(1).at(0)[QStringLiteral("fields")].toObject();
    // The frequency is the sum of the first two arguments, 14078000 + 1500 = 14079500, and 1500
    // also comes back as both rx_df and tx_df. 4294967295 is the highest quint32, too large for an
    // int, so it is written as a double.
    QJsonObject const expected{{"frequency", 14079500},
                               {"mode", "ZEL"},
                               {"dx_call", "K2XYZ"},
                               {"report", ""},
                               {"tx_mode", "ZEL"},
                               {"tx_enabled", true},
                               {"transmitting", false},
                               {"decoding", true},
                               {"rx_df", 1500},
                               {"tx_df", 1500},
                               {"de_call", "K1ABC"},
                               {"de_grid", "FN42"},
                               {"dx_grid", "EM10"},
                               {"watchdog_timeout", false},
                               {"sub_mode", "ZEL"},
                               {"fast_mode", false},
                               {"special_op_mode", 0},
                               {"frequency_tolerance", 4294967295.0},
                               {"tr_period", 4294967295.0},
                               {"configuration_name", ""},
                               {"tx_message", "K2XYZ SNR?"}};
    // Walks the expected keys, so a field the peer adds beyond them does not fail the test.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(status[it.key()], it.value()) << it.key().toStdString();

    QJsonObject const decode = peer.ofType(2).at(0)[QStringLiteral("fields")].toObject();
    EXPECT_TRUE(decode[QStringLiteral("is_new")].toBool());
    EXPECT_FALSE(decode[QStringLiteral("off_air")].toBool());
    EXPECT_EQ(decode[QStringLiteral("delta_frequency")].toInt(), 1234);

    QJsonObject const qso = peer.ofType(5).at(0)[QStringLiteral("fields")].toObject();
    // The mapper is handed a single time and fills both fields with it. It goes in as UTC, so the
    // text must show 07:08:09 unshifted.
    EXPECT_EQ(qso[QStringLiteral("time_off")], qso[QStringLiteral("time_on")]);
    EXPECT_EQ(qso[QStringLiteral("time_on")].toString(), QStringLiteral("2024-05-06T07:08:09.000Z"));
    for (auto const *key :
         {"tx_power", "comments", "name", "operator_call", "exchange_sent", "exchange_rcvd", "propmode"})
        EXPECT_EQ(qso[QString::fromLatin1(key)], QJsonValue{""}) << key;
    // The two reports are easy to swap: -10 is passed first and -12 second, and the second is the
    // received one.
    EXPECT_EQ(qso[QStringLiteral("report_received")].toString(), QStringLiteral("-12"));
}

TEST_F(KivorMapper, FreeTextAndLocationBecomeApiRequestsOnlyWhenAccepted)
{
    // Accept-requests off: nothing reaches the handler.
    for (auto const &r : {cmd("freetext", {{"text", "OFF"}, {"send", true}}), cmd("location", {{"text", "AA00"}})})
        ASSERT_TRUE(peer.send(r));
    // The location barrier cannot serve while requests are refused. The heartbeat is sent after
    // the two requests, so once its schema 3 shows in the client they have had their turn, and an
    // empty list means refused, not late.
    ASSERT_TRUE(peer.send(cmd("heartbeat", {{"schema", 3}})));
    ASSERT_TRUE(waitFor([&] { return client->negotiated_schema() == 3; }));
    EXPECT_TRUE(handler.requests.empty());

    client->enable(true);
    ASSERT_TRUE(peer.send(cmd("freetext", {{"text", "FILL ONLY"}, {"send", false}})));
    ASSERT_TRUE(peer.send(cmd("freetext", {{"text", "K2XYZ HELLO"}, {"send", true}})));
    // Reply and halttx are accepted by the client but have no counterpart in the handler, so they
    // must leave no entry between the others in the list.
    ASSERT_TRUE(peer.send(cmd("reply")));
    ASSERT_TRUE(peer.send(cmd("halttx", {{"auto_only", false}})));
    // Sends from another source where the machine allows it. The expected list is the same either
    // way, as STRANGER must not appear in it.
    if (peer.strangerAvailable()) {
        ASSERT_TRUE(peer.send(cmd("freetext", {{"text", "STRANGER"}, {"send", true}, {"from", "stranger"}})));
    }
    barrier(QStringLiteral("FN42hk"));
    using R = std::vector<std::pair<QString, QString>>;
    // To send, the text is only queued: in the compose box as well it would block the queue.
    EXPECT_EQ(handler.requests,
              (R{{"TX.SET_TEXT", "FILL ONLY"}, {"send", "K2XYZ HELLO"}, {"STATION.SET_GRID", "FN42hk"}}));

    // Without a handler the requests are ignored.
    KIVORMessageMapper orphan{client.get(), nullptr};
    // Starts the count anew. The orphan listens to the same client as the fixture's mapper, so
    // both get NOBODY and EM10, and a count of 2 shows that one of them recorded.
    handler.requests.clear();
    ASSERT_TRUE(peer.send(cmd("freetext", {{"text", "NOBODY"}, {"send", true}})));
    barrier(QStringLiteral("EM10"));
    EXPECT_EQ(handler.requests.size(), 2u); // the recording mapper's one and its barrier
}

// A free text longer than a message can be is refused at the door, to send or to fill the box,
// with a warning that says why; one of the longest length passes. A streak of refusals is warned
// once, so a flood of them cannot flood the log; an accepted text ends the streak.
TEST_F(KivorMapper, FreeTextLongerThanAMessageIsRefusedWithOneWarningPerStreak)
{
    qvtest::LogCapture log;
    client->enable(true);
    // The two texts sit on either side of the limit, at exactly kMaxMessageLength and one
    // character more, so a check that is off by one fails here.
    QString const longest(ZEL::kMaxMessageLength, QLatin1Char('Q'));
    QString const tooLong = longest + QLatin1Char('Q');
    struct Step
    {
        QString text;
        bool send;
    };
    // Steps 1 to 3 are one streak of refusals and give one warning, though sending and filling
    // alternate. Step 4 is accepted and ends it, so step 5 warns again and step 6 stays silent:
    // five refusals, two warnings.
    std::vector<Step> const steps{{tooLong, true},  {tooLong, false}, {tooLong, true}, {longest, true},
                                  {tooLong, false}, {tooLong, true},  {longest, false}};
    for (auto const &s : steps)
        ASSERT_TRUE(peer.send(cmd("freetext", {{"text", s.text}, {"send", s.send}})));
    // Placed after all the steps, so the list and the log are complete when they are checked.
    barrier(QStringLiteral("FN42"));
    using R = std::vector<std::pair<QString, QString>>;
    // The refused texts leave nothing behind, not even a shortened version: seven steps give two
    // entries, plus the barrier's own.
    EXPECT_EQ(handler.requests, (R{{"send", longest}, {"TX.SET_TEXT", longest}, {"STATION.SET_GRID", "FN42"}}));
    // The expected text is built from the refused length, and the count is limited to the mapper's
    // category and to warnings, so other log lines do not disturb it.
    EXPECT_EQ(log.count(ZEL::messageTooLongText(tooLong.size()), QStringLiteral("kivor.mapper.zel"), QtWarningMsg), 2)
        << log.all().toStdString();
}
