// Inbound APRS relay: which messages go on the air, duplicates and acknowledgements; and end to
// end, a message pushed by the stand-in APRS-IS server reaching the transmit callback, with the
// acknowledgement back at the server in the next pass.
#include "APRSISClient.h"
#include "AprsInboundRelay.h"
#include "DriftingDateTime.h"
#include "fake_aprs_server.h"
#include "log_capture.h"
#include "qt_wait.h"

#include <QThread>

#include <gtest/gtest.h>

using qvtest::waitFor;

namespace {
// Each override returns its public field at the time of the call, so a test may change a field
// after the relay has been given the pointer. The object has to outlive that relay.
class Settings : public AprsRelaySettings
{
public:
    bool spot_to_aprs_relay() const override { return relay; }
    QSet<QString> spot_blacklist() const override { return blocked; }
    int callsign_aging() const override { return aging; }

    bool relay = true;
    QSet<QString> blocked;
    // Zero means no age limit, so with the defaults any station that has been heard is accepted.
    int aging = 0;
};

// The roles are swapped against the message: from is the station the message was for, to is its
// sender. The defaulted comparison lets a whole vector of these go into one EXPECT_EQ.
struct Ack
{
    QString from, to, id;
    bool operator==(Ack const &) const = default;
};

// Plays the relay's surroundings: the callbacks answer from plain members or append to them, so a
// test sets up the state, delivers a message and reads the lists. The callbacks capture this, so a
// Recorder must stay where it was built.
class Recorder
{
public:
    explicit Recorder(AprsRelaySettings const *settings)
        : relay{settings,
                [this](QString const &call) {
                    AprsInboundRelay::CallActivityInfo info;
                    // For a call that is not in the table, info goes back just as it was
                    // constructed.
                    if (heard.contains(call)) {
                        info.found = true;
                        info.lastHeard = heard.value(call);
                    }
                    return info;
                },
                [this](QDateTime const &, QString const &text) { notices << text; },
                [this](QString const &text) {
                    // The return value tells the relay whether the text was taken. A refused text
                    // is kept apart, so a test can tell an offer that was turned down from no
                    // offer at all.
                    if (!accepting) {
                        refused << text;
                        return false;
                    }
                    sent << text;
                    return true;
                },
                [this](QString const &from, QString const &to, QString const &id) {
                    acks.push_back({from, to, id});
                }}
    {}
    QHash<QString, QDateTime> heard;
    QStringList notices;
    QStringList sent;
    QStringList refused; // offered while the transmit queue takes nothing
    bool accepting = true;
    std::vector<Ack> acks;
    // Declared last on purpose: the relay is built after the containers its callbacks use and
    // destroyed before them.
    AprsInboundRelay relay;
};

// Freezes DriftingDateTime at the moment of construction; from then on time moves only through
// advanceSecs. Create it before taking time stamps in a test, so that they and the relay's checks
// use the same clock.
class ClockOverride
{
public:
    ClockOverride() : ms_{QDateTime::currentMSecsSinceEpoch()}
    {
        DriftingDateTime::setSystemClockForTesting([this] { return ms_; });
    }
    // The installed function captures this, so it must be removed before the object goes. An empty
    // function is put back, not an earlier override, so two of these must not overlap.
    ~ClockOverride() { DriftingDateTime::setSystemClockForTesting({}); }
    void advanceSecs(qint64 s) { ms_ += s * 1000; }

private:
    qint64 ms_;
};
} // namespace

// Each case is one condition away from a message that would be relayed, so the expected log line
// names the reason for the refusal. The three lists must stay empty whatever the reason.
TEST(AprsRelay, RefusalsNeitherTransmitNorAcknowledge)
{
    struct Case
    {
        char const *name;
        bool relay;
        QSet<QString> blocked;
        int aging;
        char const *to;
        char const *message;
        char const *log; // expected default-category line, empty for a silent drop
    };
    // The blacklist holds only K2XYZ in both blocked cases; K2XYZ/P must be caught through its
    // base call. For the aged case the station was heard 600 s ago, which a limit of 5 refuses and
    // 0 lets through.
    Case const cases[] = {
        {"relay off", false, {}, 0, "K2XYZ", "HELLO", "DEBUG: APRS relay disabled"},
        {"never heard", true, {}, 0, "K9NEW", "HELLO", "DEBUG: Destination not in heard list:"},
        {"aged out", true, {}, 5, "K2XYZ", "HELLO", "DEBUG: Destination aged out:"},
        {"blocked exactly", true, {"K2XYZ"}, 0, "K2XYZ", "HELLO", "DEBUG: Destination in spot blacklist:"},
        {"blocked by base call", true, {"K2XYZ"}, 0, "K2XYZ/P", "HELLO", "DEBUG: Destination in spot blacklist:"},
        {"acknowledgement", true, {}, 0, "K2XYZ", "ack12", ""},
        {"acknowledgement, upper case", true, {}, 0, "K2XYZ", "ACK12", ""},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings;
        settings.relay = c.relay;
        settings.blocked = c.blocked;
        settings.aging = c.aging;
        Recorder r{&settings};
        QDateTime const tenMinutesAgo = DriftingDateTime::currentDateTimeUtc().addSecs(-600);
        // Both spellings are entered as heard, so the K2XYZ/P case cannot be refused merely for
        // being unknown.
        r.heard.insert(QStringLiteral("K2XYZ"), tenMinutesAgo);
        r.heard.insert(QStringLiteral("K2XYZ/P"), tenMinutesAgo);
        // A new capture for each case keeps the count of 1 from including lines of earlier cases.
        qvtest::LogCapture log;
        r.relay.onMessageReceived(QStringLiteral("K1ABC"), QString::fromLatin1(c.to), QString::fromLatin1(c.message),
                                  QStringLiteral("AB12"));
        EXPECT_TRUE(r.sent.isEmpty());
        EXPECT_TRUE(r.notices.isEmpty());
        EXPECT_TRUE(r.acks.empty());
        if (*c.log) {
            EXPECT_EQ(log.count(QString::fromLatin1(c.log)), 1) << log.all().toStdString();
        }
    }

    // A relay without settings must refuse too: the station was heard just now, yet nothing may be
    // sent.
    Recorder none{nullptr};
    none.heard.insert(QStringLiteral("K2XYZ"), DriftingDateTime::currentDateTimeUtc());
    none.relay.onMessageReceived(QStringLiteral("K1ABC"), QStringLiteral("K2XYZ"), QStringLiteral("HI"), {});
    EXPECT_TRUE(none.sent.isEmpty());
}

// All six messages go through one relay, so the lists also show that the order is kept and that
// different texts are not taken for duplicates.
TEST(AprsRelay, AcceptedMessagesGoOnTheAirWithTheirNotice)
{
    Settings settings;
    Recorder r{&settings};
    r.heard.insert(QStringLiteral("K2XYZ"), DriftingDateTime::currentDateTimeUtc().addSecs(-600));
    struct Case
    {
        char const *message, *id, *onAir;
    };
    // Only "ack" with an id directly behind it is an acknowledgement, so "ack" and "ack 12" are
    // ordinary text. The %1 and %2 must come through unchanged, which they would not if later
    // values were filled into a string that already held the message. A trailing {id} is taken off
    // before sending.
    Case const cases[] = {
        {"HELLO", "AB12", "@APRSIS MSG to:K2XYZ HELLO DE K1ABC"},
        {"ack", "", "@APRSIS MSG to:K2XYZ ack DE K1ABC"},
        {"ack 12", "", "@APRSIS MSG to:K2XYZ ack 12 DE K1ABC"},
        {"RATE 100%1 %2", "", "@APRSIS MSG to:K2XYZ RATE 100%1 %2 DE K1ABC"},
        {"AGAIN {CD34}", "EF56", "@APRSIS MSG to:K2XYZ AGAIN DE K1ABC"},
        {"RECOVERED {GH78}", "", "@APRSIS MSG to:K2XYZ RECOVERED DE K1ABC"},
    };
    for (auto const &c : cases)
        r.relay.onMessageReceived(QStringLiteral("K1ABC"), QStringLiteral("K2XYZ"), QString::fromLatin1(c.message),
                                  QString::fromLatin1(c.id));
    // ASSERT, because the loop below indexes six entries.
    ASSERT_EQ(r.sent.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(r.sent[i], QString::fromLatin1(cases[i].onAir));
    EXPECT_EQ(r.notices.front(), QStringLiteral("APRS-IS Relay: K1ABC -> K2XYZ: HELLO"));
    // From the addressee to the sender; the client's id counts over one left in the text.
    EXPECT_EQ(r.acks,
              (std::vector<Ack>{{"K2XYZ", "K1ABC", "AB12"}, {"K2XYZ", "K1ABC", "EF56"}, {"K2XYZ", "K1ABC", "GH78"}}));

    settings.aging = 0; // no limit: heard a day ago still counts
    r.heard.insert(QStringLiteral("K5OLD"), DriftingDateTime::currentDateTimeUtc().addDays(-1));
    r.relay.onMessageReceived(QStringLiteral("K1ABC"), QStringLiteral("K5OLD"), QStringLiteral("HI"), {});
    // The six from the table and this one make seven.
    EXPECT_EQ(r.sent.size(), 7);
}

// Follows one message through the duplicate window, with the sent count and the acknowledgement
// count checked apart, since a duplicate raises only the second.
TEST(AprsRelay, DuplicatesWithinTwoMinutesAreAcknowledgedButNotSent)
{
    ClockOverride clock;
    Settings settings;
    Recorder r{&settings};
    r.heard.insert(QStringLiteral("K2XYZ"), DriftingDateTime::currentDateTimeUtc());
    qvtest::LogCapture log{QStringLiteral("mainwindow.zel.debug=true")};
    auto deliver = [&](char const *from, char const *id) {
        r.relay.onMessageReceived(QString::fromLatin1(from), QStringLiteral("K2XYZ"), QStringLiteral("HELLO"),
                                  QString::fromLatin1(id));
    };
    deliver("K1ABC", "AB12");
    clock.advanceSecs(60);
    deliver("k1abc", "ab12"); // other letter case: the same message
    EXPECT_EQ(r.sent.size(), 1);
    // The repeat is acknowledged again because the first acknowledgement may have been lost;
    // without a second one the sender would go on repeating.
    EXPECT_EQ(r.acks.size(), 2u);
    EXPECT_EQ(log.count(QStringLiteral("APRS relay dedupe skip")), 1);
    clock.advanceSecs(61); // 121 s after the first
    // The window runs from the message that was sent, not from the last repeat: the duplicate came
    // at 60 s, only 61 s ago, and this one still goes out.
    deliver("K1ABC", "AB12");
    EXPECT_EQ(r.sent.size(), 2);
    EXPECT_EQ(r.acks.size(), 3u);
    // Without an id there is nothing to acknowledge, so sent rises from 2 to 4 while the
    // acknowledgements stay at 3.
    deliver("K1ABC", "");
    deliver("K1ABC", "");
    EXPECT_EQ(r.sent.size(), 4); // without an id: every time, never acknowledged
    EXPECT_EQ(r.acks.size(), 3u);
}

// A message the transmit queue refuses (full) is not acknowledged: the sender on APRS-IS keeps it
// and tries again, and the next try is relayed, not taken for a duplicate.
TEST(AprsRelay, MessageTheQueueRefusesIsNeitherAcknowledgedNorRemembered)
{
    ClockOverride clock;
    Settings settings;
    Recorder r{&settings};
    r.heard.insert(QStringLiteral("K2XYZ"), DriftingDateTime::currentDateTimeUtc());
    qvtest::LogCapture log;
    r.accepting = false;
    r.relay.onMessageReceived(QStringLiteral("K1ABC"), QStringLiteral("K2XYZ"), QStringLiteral("HELLO"),
                              QStringLiteral("AB12"));
    // Shows that the relay did offer the finished text and was turned down, not that it dropped
    // the message earlier.
    EXPECT_EQ(r.refused, QStringList{QStringLiteral("@APRSIS MSG to:K2XYZ HELLO DE K1ABC")});
    EXPECT_TRUE(r.acks.empty()) << "acknowledged in the addressee's name, never sent";
    EXPECT_TRUE(r.notices.isEmpty());
    EXPECT_EQ(log.count(QStringLiteral("not queued for the air"), QStringLiteral("mainwindow.zel"), QtWarningMsg), 1)
        << log.all().toStdString();

    // 30 s is well inside the two-minute window, so a message remembered at the refused try would
    // be skipped here as a duplicate.
    clock.advanceSecs(30); // the sender's retry
    r.accepting = true;
    r.relay.onMessageReceived(QStringLiteral("K1ABC"), QStringLiteral("K2XYZ"), QStringLiteral("HELLO"),
                              QStringLiteral("AB12"));
    EXPECT_EQ(r.sent, QStringList{QStringLiteral("@APRSIS MSG to:K2XYZ HELLO DE K1ABC")});
    EXPECT_EQ(r.acks, (std::vector<Ack>{{"K2XYZ", "K1ABC", "AB12"}}));
    EXPECT_EQ(r.notices.size(), 1);
}

// The client works in its own thread while relay, recorder and checks stay in the test's thread,
// so calls and signals between them have to travel through event queues.
TEST(AprsRelay, PushedMessageReachesTheAirAndItsAcknowledgementTheServer)
{
    qvtest::FakeAprsServer server;
    QThread network;
    network.start();
    auto *client = new APRSISClient{QStringLiteral("127.0.0.1"), server.port()};
    client->setTimingForTesting(3600000, 50);
    // The client has no parent, which Qt requires of an object that is moved to another thread.
    client->moveToThread(&network);
    QObject::connect(&network, &QThread::finished, client, &QObject::deleteLater);

    Settings settings;
    QObject window; // stands for the main window's queued signal to the client
    Recorder r{&settings};
    r.heard.insert(QStringLiteral("K2XYZ"), DriftingDateTime::currentDateTimeUtc().addSecs(-30));
    // The relay belongs to the test's thread, so this connection is queued: the message is handled
    // while waitFor runs events, and the recorder's lists are touched by one thread only.
    QObject::connect(client, &APRSISClient::messageReceived, &r.relay, &AprsInboundRelay::onMessageReceived);
    // Runs f in the client's thread. Calls posted this way to the same object run in the order
    // they were posted.
    auto queued = [&](auto f) { QMetaObject::invokeMethod(client, f, Qt::QueuedConnection); };
    queued([client] {
        client->setLocalStation(QStringLiteral("K1ABC"), QString::number(APRSISClient::hashCallsign("K1ABC")));
        client->setIncomingRelayEnabled(true);
    });
    ASSERT_TRUE(waitFor([&] { return server.lines(0).size() == 1; }, 20000));

    // APRS pads the addressee to nine characters, so K2XYZ is followed by four blanks before the
    // colon.
    server.push("K1ABC>APRS,TCPIP*,qAC,T2::K2XYZ    :HELLO{AB12}\r\n");
    ASSERT_TRUE(waitFor([&] { return r.sent.size() == 1; }, 20000));
    EXPECT_EQ(r.sent.front(), QStringLiteral("@APRSIS MSG to:K2XYZ HELLO DE K1ABC"));
    ASSERT_EQ(r.acks.size(), 1u);
    // Copied, and captured by value below, because the lambda runs later in the other thread.
    Ack const ack = r.acks.front();
    queued([client, ack] { client->enqueueMessageAck(ack.from, ack.to, ack.id); });
    queued([client] { client->sendReports(); });
    ASSERT_TRUE(waitFor([&] { return server.lines(0).size() == 2; }, 20000));
    // The line is sent in the name of K2XYZ, and the id AB12 follows "ack" without a blank.
    EXPECT_EQ(server.lines(0).at(1), QByteArray{"K2XYZ>APRS,TCPIP*::K1ABC    :ackAB12"});

    // The thread must have ended before its QThread object is destroyed; its finished signal also
    // gets the client deleted.
    network.quit();
    network.wait();
}
