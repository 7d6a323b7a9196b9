// Spot dispatch and the APRS-IS glue in the real main window offscreen: what reaches the spot
// server, PSK Reporter, APRS-IS and local API clients, when (the dial-change wait) and what never
// does (block list, spotting off), the clients' set-up from the settings, and the inbound relay
// against a fake APRS-IS server on loopback.
#include "APRSISClient.h"
#include "DecodedText.h"
#include "Inbox.h"
#include "Message.h"
#include "fake_aprs_server.h"
#include "receive_fixture.h"
#include "tshark_ipfix.h"
#include "udp_listener.h"
#include "ui_mainwindow.h"

#include <QMetaObject>

#include <gtest/gtest.h>
#include <ostream>
#include <random>

// Readable lists in failure messages.
inline void PrintTo(QStringList const &list, std::ostream *os) { *os << list.join(" | ").toStdString(); }

namespace {

using qvtest::ReceiveFixture;

// Every signal of the window towards the three spotting clients and the API server, in order.
struct Recorder
{
    QStringList events;

    explicit Recorder(UI_Constructor &w)
    {
        auto *ctx = &w;
        QObject::connect(&w, &UI_Constructor::spotClientEnqueueSpot, ctx,
                         [this](QString c, QString g, int sm, int dial, int off, int snr) {
                             add("spot", {c, g, QString::number(sm), QString::number(dial), QString::number(off),
                                          QString::number(snr)});
                         });
        QObject::connect(
            &w, &UI_Constructor::pskReporterAddRemoteStation, ctx,
            [this](QString c, QString g, Radio::Frequency f, QString mode, int snr, QDateTime t) {
                add("psk", {c, g, QString::number(f), mode, QString::number(snr), t.toString(Qt::ISODate)});
            });
        QObject::connect(&w, &UI_Constructor::apiSendMessage, ctx, [this](Message const &m) {
            if (m.type() != QLatin1String("RX.SPOT"))
                return;
            auto const p = m.params();
            add("api", {p.value("CALL").toString(), p.value("GRID").toString(), p.value("FREQ").toString(),
                        p.value("DIAL").toString(), p.value("OFFSET").toString(), p.value("SNR").toString(),
                        p.value("_ID").toString()});
        });
        QObject::connect(&w, &UI_Constructor::spotClientEnqueueCmd, ctx,
                         [this](QString cmd, QString from, QString to, QString path, QString text, QString grid,
                                QString extra, int sm, int dial, int off, int snr) {
                             add("cmd", {cmd, from, to, path, text, grid, extra, QString::number(sm),
                                         QString::number(dial), QString::number(off), QString::number(snr)});
                         });
        QObject::connect(&w, &UI_Constructor::aprsClientEnqueueSpot, ctx,
                         [this](QString by, QString from, QString grid, QString comment) {
                             add("aprsSpot", {by, from, grid, comment});
                         });
        QObject::connect(&w, &UI_Constructor::aprsClientEnqueueThirdParty, ctx,
                         [this](QString by, QString from, QString text) {
                             add("aprsText", {by, from, text});
                         });
        QObject::connect(&w, &UI_Constructor::aprsClientSetSkipPercent, ctx,
                         [this](float f) { add("skip", {QString::number(double(f))}); });
        QObject::connect(&w, &UI_Constructor::aprsClientSetServer, ctx, [this](QString h, quint16 p) {
            add("server", {h, QString::number(p)});
        });
        QObject::connect(&w, &UI_Constructor::aprsClientSetLocalStation, ctx, [this](QString call, QString pass) {
            add("login", {call, pass});
        });
        QObject::connect(&w, &UI_Constructor::aprsClientSetPaused, ctx,
                         [this](bool b) { add("paused", {b ? "1" : "0"}); });
        QObject::connect(&w, &UI_Constructor::aprsClientSetIncomingRelayEnabled, ctx,
                         [this](bool b) { add("relay", {b ? "1" : "0"}); });
        QObject::connect(&w, &UI_Constructor::spotClientSetLocalStation, ctx, [this](QString c, QString g, QString i) {
            add("spotLocal", {c, g, i});
        });
        QObject::connect(&w, &UI_Constructor::pskReporterSetLocalStation, ctx, [this](QString c, QString g, QString i) {
            add("pskLocal", {c, g, i});
        });
    }
    void add(QString const &name, QStringList const &args) { events << name + "(" + args.join(",") + ")"; }
    QStringList take() { return std::exchange(events, {}); }
    QStringList named(QString const &prefix) const { return events.filter(QRegularExpression("^" + prefix + "\\(")); }
};

UI_Constructor::CallDetail heard(QString const &call, QString const &grid, int offset, int snr, QDateTime const &t)
{
    UI_Constructor::CallDetail d;
    d.call = call;
    d.grid = grid;
    d.dial = 14078000;
    d.offset = offset;
    d.snr = snr;
    d.submode = 0;
    d.utcTimestamp = t;
    return d;
}

// A window with spotting on (the rig "None" counts as online) and the TCP API on, so that
// "RX.SPOT" is sent; the test's keys first.
struct SpotWindow
{
    ReceiveFixture r;
    std::unique_ptr<Recorder> rec;

    UI_Constructor &start(std::initializer_list<std::pair<char const *, QVariant>> keys = {})
    {
        r.window.setKey("Configuration/PSKReporter", true);
        r.window.setKey("Configuration/TCPEnabled", true);
        r.window.setKey("Configuration/TCPServer", "127.0.0.1");
        r.window.setKey("Configuration/TCPServerPort", 0);
        for (auto const &[k, v] : keys)
            r.window.setKey(QString::fromLatin1(k), v);
        auto &w = r.start();
        // The rig's first report is a dial change that starts the spot wait: in before the tests
        // move the clock, as a slow machine may bring it late.
        EXPECT_TRUE(qvtest::waitFor([&] { return w.m_lastDialChange != 0; }));
        rec = std::make_unique<Recorder>(w);
        return w;
    }
};

qint64 secs(qint64 ms) { return ms / 1000; }
std::string j(QStringList const &l) { return l.join(" | ").toStdString(); }

TEST(SpotDispatch, DialChangeWaitPerPeriod)
{
    struct Case
    {
        int period, waitedSecs;
        bool drained;
    };
    // clang-format off
    Case const cases[] = {
        {15, 12, false}, {15, 13, true}, {10, 8, false}, {10, 9, true},
        {6, 4, false},   {6, 5, true},   {30, 24, false}, {30, 25, true}, {4, 3, false}, {4, 4, true},
    };
    // clang-format on
    SpotWindow s;
    auto &w = s.start();
    ASSERT_TRUE(w.m_config->spot_to_reporting_networks()) << "the rig None is online";
    for (auto const &c : cases) {
        SCOPED_TRACE(testing::Message() << "period " << c.period << " waited " << c.waitedSecs);
        s.r.set((s.r.now / 1000 + 60) * 1000); // on a whole second: the wait counts whole seconds
        // A new dial from the rig while PTT is off restarts the wait.
        auto state = w.m_rigState;
        state.rx_frequency = state.rx_frequency == 14078000 ? 7078000 : 14078000;
        state.ptt = false;
        w.handle_transceiver_update(state);
        ASSERT_EQ(w.m_lastDialChange, secs(s.r.now));
        w.m_TRperiod = c.period;
        s.rec->take();
        w.m_spotQueue = {heard("K2XYZ", "FN31", 1500, -7, s.r.utc()), heard("VE3HB", "FN03", 900, 3, s.r.utc())};
        s.r.advance(c.waitedSecs * 1000 + 999); // whole seconds count
        w.processSpots();
        if (!c.drained) {
            EXPECT_EQ(w.m_spotQueue.size(), 2);
            EXPECT_TRUE(s.rec->named("spot").isEmpty());
            continue;
        }
        EXPECT_TRUE(w.m_spotQueue.isEmpty());
        // Per station: spot server, PSK Reporter (dial + offset), then the API copy, in queue order.
        QString const t =
            QDateTime::fromMSecsSinceEpoch((s.r.now - c.waitedSecs * 1000 - 999), Qt::UTC).toString(Qt::ISODate);
        EXPECT_EQ(
            s.rec->events,
            (QStringList{"spot(K2XYZ,FN31,0,14078000,1500,-7)", "psk(K2XYZ,FN31,14079500,ZEL,-7," + t + ")",
                         "api(K2XYZ,FN31,14079500,14078000,1500,-7,-1)", "spot(VE3HB,FN03,0,14078000,900,3)",
                         "psk(VE3HB,FN03,14078900,ZEL,3," + t + ")", "api(VE3HB,FN03,14078900,14078000,900,3,-1)"}));
    }
}

// A station signing a compound callsign sends its grid in a compound frame, which unpacks with a
// leading blank: call activity keeps the bare locator, and so do the spot server, "RX.DIRECTED"
// and "RX.SPOT" to API clients, and the IPFIX record that reaches a loopback PSK Reporter
// collector (decoded by tshark).
TEST(SpotDispatch, CompoundFrameGridGoesOutAsTheLocator)
{
    qvtest::UdpListener collector;
    ASSERT_NE(collector.port(), 0);
    SpotWindow s;
    qputenv("QUORVEX_PSKREPORTER_SERVER", "127.0.0.1:" + QByteArray::number(collector.port())); // restored
    auto &w = s.start();
    QStringList directed;
    QObject::connect(&w, &UI_Constructor::apiSendMessage, &w, [&directed](Message const &m) {
        if (m.type() == QLatin1String("RX.DIRECTED"))
            directed << m.params().value("FROM").toString() + "," + m.params().value("GRID").toString();
    });
    s.r.advance(60000); // past the dial-change wait

    auto const frames = qvtest::framesOf("VE3/K2XYZ", "FN31", "", "W2DEF SNR?", 0);
    ASSERT_EQ(frames.size(), 2);
    ASSERT_EQ(DecodedText(frames[0].first, frames[0].second, 0).extra(), " FN31") << "the frame's own form";
    for (auto const &f : frames) {
        ASSERT_TRUE(s.r.receive({{f.first, f.second, 0, 1200.f, 0.1f, -7}}));
        s.r.chain();
        s.r.advance(15000);
    }
    s.r.chain();
    ASSERT_TRUE(w.m_callActivity.contains("VE3/K2XYZ"));
    EXPECT_EQ(w.m_callActivity.value("VE3/K2XYZ").grid, "FN31");
    EXPECT_EQ(directed, QStringList{"VE3/K2XYZ,FN31"});
    auto const spots = s.rec->named("spot");
    ASSERT_EQ(spots.size(), 1) << j(s.rec->events);
    EXPECT_TRUE(spots.first().startsWith("spot(VE3/K2XYZ,FN31,")) << spots.first().toStdString();
    auto const api = s.rec->named("api");
    ASSERT_EQ(api.size(), 1) << j(s.rec->events);
    EXPECT_TRUE(api.first().startsWith("api(VE3/K2XYZ,FN31,")) << api.first().toStdString();

    // The report cycle of the real client, on its thread.
    QMetaObject::invokeMethod(
        w.m_pskReporter, [p = w.m_pskReporter] { p->sendReport(false); }, Qt::BlockingQueuedConnection);
    std::vector<QByteArray> payloads;
    ASSERT_TRUE(qvtest::waitFor([&] {
        payloads.clear();
        bool spotted = false;
        for (auto const &d : collector.datagrams()) {
            payloads.push_back(d.data());
            spotted = spotted || d.data().contains("VE3/K2XYZ");
        }
        return spotted;
    }));
    QString errors;
    auto const rows = qvtest::tsharkFields(payloads, {QStringLiteral("cflow.enterprise_private_entry")}, &errors);
    QStringList entries;
    for (auto const &row : rows)
        entries += row.value(QStringLiteral("cflow.enterprise_private_entry"));
    qsizetype const call = entries.indexOf(QString::fromLatin1(QByteArray("VE3/K2XYZ").toHex()));
    ASSERT_GE(call, 0) << entries.join(' ').toStdString() << errors.toStdString();
    ASSERT_LT(call + 4, entries.size());
    EXPECT_EQ(QByteArray::fromHex(entries[call + 4].toLatin1()), "FN31") << "the record's sender locator";
}

// Whatever grid a record holds, only a locator of 2, 4, 6 or 8 characters (without surrounding
// blanks) leaves the station: to the spot server (spots and commands), PSK Reporter, "RX.SPOT",
// "RX.DIRECTED" and "RX.CALL_ACTIVITY"; anything else goes out as no grid at all.
TEST(SpotDispatch, OnlyALocatorIsReported)
{
    struct Case
    {
        QString grid, reported;
    };
    // clang-format off
    Case const cases[] = {
        {"FN31", "FN31"}, {" FN31", "FN31"}, {"FN31 ", "FN31"}, {"fn31ab", "fn31ab"}, {"FN31AB12", "FN31AB12"},
        {"FN", "FN"},     {"FN31AB12CD", ""}, {"FN3", ""},       {"SN31", ""},         {"FN31YY", ""},
        {"FN 31", ""},    {"FN31\n", "FN31"}, {"", ""},
    };
    // clang-format on
    SpotWindow s;
    auto &w = s.start();
    QStringList api;
    QObject::connect(&w, &UI_Constructor::apiSendMessage, &w, [&api](Message const &m) {
        if (m.type() == QLatin1String("RX.DIRECTED"))
            api << "directed(" + m.params().value("GRID").toString() + ")";
    });
    QObject::connect(&w, &UI_Constructor::apiSendReply, &w, [&api](Message const &m) {
        if (m.type() == QLatin1String("RX.CALL_ACTIVITY"))
            api << "calls(" + m.params().value("K2XYZ").toMap().value("GRID").toString() + ")";
    });
    s.r.advance(60000); // past the dial-change wait
    for (auto const &c : cases) {
        SCOPED_TRACE(c.grid.toStdString());
        s.rec->take();
        api.clear();
        w.m_spotQueue = {heard("K2XYZ", c.grid, 1500, -7, s.r.utc())};
        w.processSpots();
        UI_Constructor::CommandDetail d;
        d.from = "K2XYZ";
        d.to = "@GROUP";
        d.cmd = " CMD";
        d.grid = c.grid;
        d.dial = 14078000;
        d.offset = 1500;
        d.utcTimestamp = s.r.utc();
        w.m_rxCommandQueue = {d};
        w.processCommandActivity();
        w.m_callActivity["K2XYZ"].grid = c.grid;
        w.networkMessage(Message{"RX.GET_CALL_ACTIVITY", ""});
        QString const g = c.reported;
        EXPECT_EQ(s.rec->named("spot"), QStringList{"spot(K2XYZ," + g + ",0,14078000,1500,-7)"});
        ASSERT_EQ(s.rec->named("psk").size(), 1);
        EXPECT_TRUE(s.rec->named("psk").first().startsWith("psk(K2XYZ," + g + ",14079500,"));
        ASSERT_EQ(s.rec->named("api").size(), 1);
        EXPECT_TRUE(s.rec->named("api").first().startsWith("api(K2XYZ," + g + ",14079500,"));
        ASSERT_EQ(s.rec->named("cmd").size(), 1);
        EXPECT_TRUE(s.rec->named("cmd").first().startsWith("cmd(CMD,K2XYZ,@GROUP,,," + g + ",")) << j(s.rec->events);
        EXPECT_EQ(api, (QStringList{"directed(" + g + ")", "calls(" + g + ")"}));
    }
}

// A PTT-on report does not restart the wait; the same dial again does not either.
TEST(SpotDispatch, OnlyANewDialWithPttOffRestartsTheWait)
{
    SpotWindow s;
    auto &w = s.start();
    auto state = w.m_rigState;
    state.rx_frequency = 7078000;
    state.ptt = false;
    w.handle_transceiver_update(state);
    qint64 const first = w.m_lastDialChange;
    s.r.advance(20000);
    w.handle_transceiver_update(state); // same dial
    EXPECT_EQ(w.m_lastDialChange, first);
    state.rx_frequency = 10130000;
    state.ptt = true;
    w.handle_transceiver_update(state); // while transmitting
    EXPECT_EQ(w.m_lastDialChange, first);
    // The local station goes out again on a counted change.
    s.rec->take();
    state.ptt = false;
    state.rx_frequency = 14078000;
    w.handle_transceiver_update(state);
    EXPECT_EQ(w.m_lastDialChange, secs(s.r.now));
    auto const ev = s.rec->events;
    EXPECT_EQ(ev.filter(QRegularExpression("^(spotLocal|pskLocal|login)\\(")),
              (QStringList{"spotLocal(W2DEF,FN20,)", "pskLocal(W2DEF,FN20,)",
                           "login(W2DEF," + QString::number(APRSISClient::hashCallsign("W2DEF")) + ")"}));
}

// "K1ABC" on the block list withholds "K1ABC/P" from every network and from API clients; an
// empty callsign is skipped; spotting off empties the queue for good.
TEST(SpotDispatch, BlockListEmptyCallsAndSpottingOff)
{
    SpotWindow s;
    auto &w = s.start({{"Configuration/SpotBlacklist", QStringList{"K1ABC"}}});
    s.r.advance(60000);
    w.m_TRperiod = 15;
    auto const t = s.r.utc();
    w.m_spotQueue = {heard("K1ABC/P", "FN42", 1000, 0, t), heard("", "FN42", 1100, 0, t),
                     heard("K1ABC", "FN42", 1200, 0, t), heard("K2XYZ", "", 1300, -20, t),
                     heard("VE3/K1ABC", "FN42", 1400, 0, t)};
    s.rec->take();
    w.processSpots();
    EXPECT_EQ(j(s.rec->named("spot")), "spot(K2XYZ,,0,14078000,1300,-20)");
    EXPECT_EQ(s.rec->named("psk").size(), 1);
    EXPECT_EQ(s.rec->named("api").size(), 1);

    // Directed commands and APRS-IS reports from the blocked station go nowhere either.
    UI_Constructor::CommandDetail cmd;
    cmd.from = "K1ABC/P";
    cmd.to = "@APRSIS";
    cmd.cmd = " CMD";
    cmd.text = "HELLO";
    s.rec->take();
    w.spotCmd(cmd);
    w.spotAprsCmd(cmd);
    w.spotAprsGrid(14078000, 1000, -5, "K1ABC/P", "FN42");
    EXPECT_TRUE(s.rec->events.isEmpty()) << s.rec->events.join(" ").toStdString();

    // Spotting off: the queue is dropped at the next drain and never spotted later.
    w.m_spotQueue = {heard("K2XYZ", "FN31", 1500, -7, t)};
    w.on_spotButton_clicked(false);
    EXPECT_FALSE(w.ui->spotButton->isChecked());
    w.processSpots();
    EXPECT_TRUE(w.m_spotQueue.isEmpty());
    w.on_spotButton_clicked(true);
    EXPECT_TRUE(w.ui->spotButton->isChecked());
    s.rec->take();
    w.processSpots();
    w.spotReport(0, 14078000, 1500, -7, "K2XYZ", "FN31"); // a direct report while on still goes
    EXPECT_EQ(s.rec->events, QStringList{"spot(K2XYZ,FN31,0,14078000,1500,-7)"});
}

// The signals of prepareSpotting, in order, for each combination of the three switches.
TEST(SpotDispatch, PrepareSpottingSignalOrder)
{
    QString const pass = QString::number(APRSISClient::hashCallsign("W2DEF"));
    struct Case
    {
        bool spotting, aprs, relay;
        QStringList expected;
    };
    Case const cases[] = {
        {false, true, true, {"paused(1)", "relay(0)"}},
        {true, false, false, {"spotLocal(W2DEF,FN20,)", "pskLocal(W2DEF,FN20,)", "relay(0)", "paused(1)"}},
        {true,
         true,
         false,
         {"spotLocal(W2DEF,FN20,)", "pskLocal(W2DEF,FN20,)", "login(W2DEF," + pass + ")", "skip(0.25)",
          "server(127.0.0.1,14999)", "relay(0)", "paused(0)"}},
        {true,
         true,
         true,
         {"spotLocal(W2DEF,FN20,)", "pskLocal(W2DEF,FN20,)", "login(W2DEF," + pass + ")", "skip(0.25)",
          "server(127.0.0.1,14999)", "relay(1)", "paused(0)"}},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(testing::Message() << c.spotting << c.aprs << c.relay);
        SpotWindow s;
        auto &w = s.start({{"Configuration/PSKReporter", c.spotting},
                           {"Configuration/SpotToAPRS", c.aprs},
                           {"Configuration/APRSISRelay", c.relay},
                           {"Configuration/aprsServer", "127.0.0.1"},
                           {"Configuration/aprsServerPort", 14999}});
        w.prepareSpotting();
        EXPECT_EQ(s.rec->take(), c.expected);
        EXPECT_EQ(w.ui->spotButton->isChecked(), c.spotting);
    }
}

// What the directed-command processing hands over: the spot server's command (leading blanks
// gone unless it is blank), APRS-IS positions and texts in APRS callsign form.
TEST(SpotDispatch, CommandsAndAprsHandOver)
{
    SpotWindow s;
    auto &w = s.start({{"Configuration/MyCall", "W2DEF/7"}});
    UI_Constructor::CommandDetail d;
    d.from = "K1ABC";
    d.to = "@APRSIS";
    d.relayPath = "K2XYZ>K1ABC";
    d.text = "HI THERE";
    d.grid = "FN42";
    d.extra = "X";
    d.submode = 1;
    d.dial = 7078000;
    d.offset = 1200;
    d.snr = -3;
    struct CmdCase
    {
        QString cmd, forwarded;
    };
    for (auto const &c : {CmdCase{" QUERY MSGS", "QUERY MSGS"}, CmdCase{"   ", "   "}, CmdCase{" SNR?", "SNR?"}}) {
        d.cmd = c.cmd;
        s.rec->take();
        w.spotCmd(d);
        EXPECT_EQ(s.rec->events,
                  QStringList{"cmd(" + c.forwarded + ",K1ABC,@APRSIS,K2XYZ>K1ABC,HI THERE,FN42,X,1,7078000,1200,-3)"});
    }

    struct GridCase
    {
        QString call, grid;
        int snr;
        QString expected; // empty: nothing queued
    };
    // clang-format off
    GridCase const grids[] = {
        {"K1ABC",       "FN42",   -10, "aprsSpot(W2DEF-7,K1ABC,FN42,7.079200MHz -10dB)"},
        {"K1ABC/P",     "FN42AB", 5,   "aprsSpot(W2DEF-7,K1ABC,FN42AB,K1ABC/P 7.079200MHz +05dB)"},
        {"K1ABC/12/P",  "FN42",   0,   "aprsSpot(W2DEF-7,K1ABC-12,FN42,K1ABC/12/P 7.079200MHz +00dB)"},
        {"K1ABC",       "FN42",   99,  "aprsSpot(W2DEF-7,K1ABC,FN42,7.079200MHz dB)"},
        {"K1ABC",       "FN4",    0,   ""},
    };
    // clang-format on
    for (auto const &g : grids) {
        SCOPED_TRACE(g.call.toStdString() + " " + g.grid.toStdString());
        s.rec->take();
        w.spotAprsGrid(7078000, 1200, g.snr, g.call, g.grid);
        EXPECT_EQ(s.rec->events, g.expected.isEmpty() ? QStringList{} : QStringList{g.expected});
    }

    for (auto const &cmd : {QString(" CMD"), QString(" cmd"), QString("CMD"), QString(" CMD ")}) {
        d.cmd = cmd;
        d.from = "K1ABC/9";
        s.rec->take();
        w.spotAprsCmd(d);
        EXPECT_EQ(s.rec->events, cmd == " CMD" ? QStringList{"aprsText(W2DEF-7,K1ABC-9,HI THERE)"} : QStringList{})
            << cmd.toStdString();
    }
}

// APRS spotting off: neither APRS operation emits, the spot server and PSK Reporter still get
// their reports.
TEST(SpotDispatch, AprsOffLeavesTheOtherNetworks)
{
    SpotWindow s;
    auto &w = s.start({{"Configuration/SpotToAPRS", false}});
    UI_Constructor::CommandDetail d;
    d.from = "K1ABC";
    d.cmd = " CMD";
    d.text = "HI";
    w.spotAprsCmd(d);
    w.spotAprsGrid(14078000, 1000, 0, "K1ABC", "FN42");
    w.spotReport(0, 14078000, 1000, 0, "K1ABC", "FN42");
    w.pskLogReport("ZEL", 14078000, 1000, 0, "K1ABC", "FN42", s.r.utc());
    EXPECT_EQ(s.rec->named("aprs.*").size(), 0);
    EXPECT_EQ(s.rec->named("spot").size(), 1);
    EXPECT_EQ(s.rec->named("psk").size(), 1);
}

// Against the fake APRS-IS server: the login names this station, a heard station's position
// goes up, and a message from APRS-IS to a heard station enters the transmit queue at priority
// 1000 with its acknowledgement in the next pass. The passcode appears in no log output.
TEST(AprsGlue, RelayAndPositionThroughTheFakeServer)
{
    qvtest::FakeAprsServer server;
    SpotWindow s;
    auto &w = s.start({{"Configuration/SpotToAPRS", true},
                       {"Configuration/APRSISRelay", true},
                       {"Configuration/aprsServer", "127.0.0.1"},
                       {"Configuration/aprsServerPort", server.port()}});
    QMetaObject::invokeMethod(
        w.m_aprsClient, [c = w.m_aprsClient] { c->setTimingForTesting(200, 200); }, Qt::BlockingQueuedConnection);
    // The relay opened the connection at start: the login names W2DEF with its own passcode.
    QByteArray const login =
        "user W2DEF pass " + QByteArray::number(APRSISClient::hashCallsign("W2DEF")) + " ver QuorvexMax filter t/m";
    ASSERT_TRUE(qvtest::waitFor([&] { return server.allLines().contains(login); }))
        << server.allLines().join("|").toStdString();

    // A heard station announces its grid to @APRSIS.
    w.spotAprsGrid(14078000, 1500, -10, "K2XYZ/P", "FN31");
    ASSERT_TRUE(qvtest::waitFor([&] {
        for (auto const &l : server.allLines())
            if (l.startsWith("K2XYZ>APQVRX,qAS,W2DEF:=") && l.contains("#ZEL K2XYZ/P 14.079500MHz -10dB"))
                return true;
        return false;
    })) << server.allLines().join("|").toStdString();

    // K2XYZ was heard a minute ago; APRS-IS has a message for it.
    UI_Constructor::CallDetail k2;
    k2.call = "K2XYZ";
    k2.utcTimestamp = s.r.utc().addSecs(-60);
    w.m_callActivity.insert("K2XYZ", k2);
    w.m_txQueue.clear();
    server.push("K1ABC>APRS,TCPIP*::K2XYZ    :HELLO{AB12}\r\n");
    ASSERT_TRUE(qvtest::waitFor([&] { return !w.m_txQueue.isEmpty(); }));
    EXPECT_EQ(w.m_txQueue.top().messageText, "@APRSIS MSG to:K2XYZ HELLO DE K1ABC");
    EXPECT_EQ(w.m_txQueue.top().priority, 1000);
    EXPECT_EQ(w.m_txQueue.top().offset, -1);
    ASSERT_TRUE(qvtest::waitFor([&] {
        for (auto const &l : server.allLines())
            if (l.contains(":K1ABC    :ackAB12"))
                return true;
        return false;
    })) << server.allLines().join("|").toStdString();

    // A message for a station never heard goes nowhere.
    w.m_txQueue.clear();
    server.push("K1ABC>APRS,TCPIP*::N0HEAR   :HELLO{AB13}\r\n");
    server.push("K1ABC>APRS,TCPIP*::K2XYZ    :AGAIN{AB14}\r\n"); // a marker that the first was read
    ASSERT_TRUE(qvtest::waitFor([&] { return !w.m_txQueue.isEmpty(); }));
    EXPECT_EQ(w.m_txQueue.size(), 1u);
    EXPECT_EQ(w.m_txQueue.top().messageText, "@APRSIS MSG to:K2XYZ AGAIN DE K1ABC");
}

// A message from APRS-IS reaches its addressee through a relaying station. B (W2DEF) takes it
// from the fake APRS-IS server and sends it as its transmit road sends any queued text (no
// checksum on a message to "@APRSIS"); A (K1ABC) hears those frames, one per Normal period, and
// holds the message in its inbox, as B has already acknowledged it to APRS-IS in A's name.
TEST(AprsGlue, RelayedMessageReachesTheAddresseesInbox)
{
    QList<qvtest::Heard> air;
    {
        qvtest::FakeAprsServer server;
        SpotWindow s;
        auto &b = s.start({{"Configuration/SpotToAPRS", true},
                           {"Configuration/APRSISRelay", true},
                           {"Configuration/aprsServer", "127.0.0.1"},
                           {"Configuration/aprsServerPort", server.port()},
                           {"Configuration/TransmitOFF", false}});
        QMetaObject::invokeMethod(
            b.m_aprsClient, [c = b.m_aprsClient] { c->setTimingForTesting(200, 200); }, Qt::BlockingQueuedConnection);
        ASSERT_TRUE(qvtest::waitFor([&] {
            for (auto const &l : server.allLines())
                if (l.startsWith("user W2DEF "))
                    return true;
            return false;
        })) << server.allLines().join("|").toStdString();
        UI_Constructor::CallDetail a;
        a.call = "K1ABC";
        a.utcTimestamp = s.r.utc().addSecs(-60);
        b.m_callActivity.insert("K1ABC", a);
        b.m_txQueue.clear();
        server.push("N0CALL>APRS,TCPIP*::K1ABC    :HELLO ONE{AB12}\r\n");
        ASSERT_TRUE(qvtest::waitFor([&] { return !b.m_txQueue.isEmpty(); }));
        ASSERT_TRUE(qvtest::waitFor([&] {
            for (auto const &l : server.allLines())
                if (l.contains(":N0CALL   :ackAB12"))
                    return true;
            return false;
        })) << server.allLines().join("|").toStdString();

        // B's transmit road: the queue serves the text into the compose box and starts sending;
        // each frame as it is keyed.
        b.processTxQueue();
        ASSERT_FALSE(b.m_currentFrame.isEmpty()) << b.ui->extFreeTextMsgEdit->toPlainText().toStdString();
        QString sent;
        do {
            air.append({b.m_currentFrame, b.m_currentFrameBits, 0, 1500.f});
            sent += DecodedText(b.m_currentFrame, b.m_currentFrameBits, 0).message();
        } while (b.prepareNextMessageFrame());
        EXPECT_EQ(sent, "W2DEF: @APRSIS MSG TO: K1ABC HELLO ONE DE N0CALL") << sent.toStdString();
    }
    ASSERT_GE(air.size(), 2);

    ReceiveFixture r;
    r.window.setKey("Configuration/MyCall", "K1ABC");
    auto &a = r.start();
    for (auto const &f : air) {
        ASSERT_TRUE(r.receive({f}));
        r.chain();
        r.advance(15000);
    }
    EXPECT_TRUE(a.m_messageBuffers.isEmpty());
    Inbox inbox{a.inboxPath()};
    ASSERT_TRUE(inbox.open()) << inbox.error().toStdString();
    auto const unread = inbox.values(QStringLiteral("UNREAD"), Inbox::Field::Whole, QStringLiteral("%"), 0, 10);
    ASSERT_EQ(unread.size(), 1) << "the relayed message is in the addressee's inbox";
    auto const p = unread.first().second.params();
    EXPECT_EQ(p.value("FROM").toString(), "APRS");
    EXPECT_EQ(p.value("TO").toString(), "K1ABC");
    EXPECT_EQ(p.value("TEXT").toString(), "HELLO ONE DE N0CALL");
}

// Seeded random commands from the air (control characters, line feeds, odd callsigns and grids)
// through the three hand-overs: no crash, and every line reaching the fake APRS-IS server is one
// frame of this station's making, none forged by a line feed in the text.
TEST(AprsGlue, RandomAirTextForgesNoAprsLine)
{
    qvtest::FakeAprsServer server;
    SpotWindow s;
    auto &w = s.start({{"Configuration/SpotToAPRS", true},
                       {"Configuration/aprsServer", "127.0.0.1"},
                       {"Configuration/aprsServerPort", server.port()}});
    QMetaObject::invokeMethod(
        w.m_aprsClient, [c = w.m_aprsClient] { c->setTimingForTesting(100, 100); }, Qt::BlockingQueuedConnection);
    std::mt19937 rng{20261226};
    auto text = [&](int maxLen) {
        static QString const alphabet = QStringLiteral("ABCXYZ0123456789/ -+?@<>{}\n\r\t\x01\x7f:;,.");
        QString t;
        for (int n = int(rng() % unsigned(maxLen + 1)); n > 0; --n)
            t += alphabet.at(int(rng() % unsigned(alphabet.size())));
        return t;
    };
    int const rounds = 300;
    for (int i = 0; i < rounds; ++i) {
        UI_Constructor::CommandDetail d;
        d.from = text(12);
        d.to = "@APRSIS";
        d.cmd = rng() % 2 ? QStringLiteral(" CMD") : text(8);
        d.text = text(80);
        d.grid = text(8);
        d.relayPath = text(20);
        d.dial = int(rng() % 30000000u);
        d.offset = int(rng() % 5000u);
        d.snr = int(rng() % 200u) - 100;
        w.spotCmd(d);
        w.spotAprsCmd(d);
        w.spotAprsGrid(d.dial, d.offset, d.snr, d.from, rng() % 2 ? QStringLiteral("FN42") : d.grid);
        w.m_spotQueue.append(heard(d.from, d.grid, d.offset, d.snr, s.r.utc()));
    }
    s.r.advance(60000);
    w.processSpots();
    EXPECT_TRUE(w.m_spotQueue.isEmpty());
    // One well-formed " CMD" marks the end: once it is on the server, the rest went before it.
    UI_Constructor::CommandDetail last;
    last.from = "K9END";
    last.cmd = " CMD";
    last.text = "THE END";
    w.spotAprsCmd(last);
    ASSERT_TRUE(qvtest::waitFor([&] {
        for (auto const &l : server.allLines())
            if (l.startsWith("K9END>"))
                return true;
        return false;
    }));
    for (auto const &l : server.allLines()) {
        if (l.startsWith("user "))
            continue;
        // Every frame names this station as the one that heard it; nothing forged a line of its own.
        EXPECT_TRUE(l.contains(">APQVRX,qAS,W2DEF:")) << l.toStdString();
        for (char ch : l)
            EXPECT_FALSE((unsigned char)ch < 0x20 && ch != '\r') << l.toStdString();
    }
}

} // namespace
