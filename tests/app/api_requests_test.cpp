// The local API's request set against the real main window offscreen, asked by the independent
// Python client over a real TCP connection: dispatch and the value conversions, then the RIG,
// WINDOW, STATION, RX, TX, MODE and INBOX requests from the edge cases of their rules. A request
// that must not be answered is followed by one that is: the window serves them in order, so a
// reply to the first would have arrived by then.
#include "ApiValues.h"
#include "ConfigurationImpl.h"
#include "DriftingDateTime.h"
#include "Inbox.h"
#include "MessageLength.h"
#include "SelfDestructMessageBox.h"
#include "TransmitDecisions.h"
#include "TransmitTextEdit.h"
#include "TxLoop.h"
#include "Version.h"
#include "WideGraph.h"
#include "ZELSubmode.h"
#include "log_capture.h"
#include "rig_daemon.h"
#include "support/api_window.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QFileInfo>
#include <QMutex>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QWaitCondition>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using qvtest::ApiWindow;

// Fixed moment used as the present by the tests that need exact ages: 2024-05-01 12:00:07 UTC in
// milliseconds. The seconds are not zero on purpose for checks such as the stored UTC text
// "2024-05-01 12:00:07", which would show a time cut to the minute.
qint64 const kNow = QDateTime{QDate{2024, 5, 1}, QTime{12, 0, 7}, Qt::UTC}.toMSecsSinceEpoch();

// Replaces the clock behind DriftingDateTime with one that stands still at ms. Time does not pass
// between filling the window's activity and asking for it, so an entry placed exactly on an age
// limit stays exactly on it.
void fixClock(qint64 ms)
{
    DriftingDateTime::setSystemClockForTesting([ms] { return ms; });
}

// Counts back from kNow, not from the real clock, so it matches the window's idea of time only
// after fixClock(kNow). Fractions are cut to whole milliseconds: 29.9 gives 29900 ms before kNow.
QDateTime secondsAgo(double s) { return QDateTime::fromMSecsSinceEpoch(kNow - qint64(s * 1000), Qt::UTC); }

QJsonObject params(QJsonObject const &m) { return ApiWindow::params(m); }

// Takes the expected value from the program's own conversion. That is enough for the tests that
// use it, because the table in SwitchValuesAndTheTuneButton spells out the results word by word.
bool api_switch(QString const &value) { return api::switchValue(value); }

// Sorted, so that lists can be compared whatever order the window gives them in. A missing or
// non-array value yields an empty list, and an element that is not a string becomes an empty
// string.
QStringList texts(QJsonValue const &list)
{
    QStringList out;
    for (auto const &v : list.toArray())
        out << v.toString();
    out.sort();
    return out;
}

// ---- Dispatch ----

TEST(ApiDispatch, PingIsSilentAndTypesOutsideTheSetAreNotAnswered)
{
    // The log category has to be switched on for debug output before any request is served, since
    // part of what the cases check is visible in the log alone.
    qvtest::LogCapture log{QStringLiteral("mainwindow.zel.debug=true")};
    ApiWindow a;
    a.start();
    struct Case
    {
        QString type;
        bool logged; // "try processing network message" and "Unable to process networkMessage:"
    };
    // Types are matched exactly: small letters, a trailing space or a trailing newline make a
    // known type unknown, and even "ping" is not PING. The empty type is handled as an unknown one
    // too.
    for (auto const &c : {Case{"PING", false}, Case{"ping", true}, Case{"RIG.GET_PTT ", true}, Case{"", true},
                          Case{"rig.get_ptt", true}, Case{"RIG.GET_PTT\n", true}}) {
        SCOPED_TRACE(c.type.toStdString());
        // Cleared for each case, so that the counts below belong to this one type.
        log.clear();
        EXPECT_TRUE(a.tell(c.type).isEmpty());
        // The threshold is above one, not above zero, because the request sent after a silent one
        // to prove the silence can log this line as well. Two or more lines mean that the type
        // under test was logged itself.
        EXPECT_EQ(log.count("try processing network message", "mainwindow.zel") > 1, c.logged)
            << log.all().toStdString();
        EXPECT_EQ(log.count("Unable to process networkMessage:", "mainwindow.zel"), c.logged ? 1 : 0)
            << log.all().toStdString();
    }
    // A request without "_ID" gets the one the server gave it; the reply carries the same.
    auto const before = a.linesOfType("STATION.CALLSIGN").size();
    // Written as a raw line because the helpers add an "_ID" of their own. The newline ends the
    // request.
    a.sendRaw(R"({"type":"STATION.GET_CALLSIGN","value":""})"
              "\n");
    // With no id known beforehand the reply cannot be matched by id, so it is recognised by the
    // count of its type going up by one.
    ASSERT_TRUE(qvtest::waitFor([&] { return a.linesOfType("STATION.CALLSIGN").size() == before + 1; }));
    EXPECT_GT(ApiWindow::idOf(a.linesOfType("STATION.CALLSIGN").last()), 0);
}

// Only "false" in any letter case, "0" and the empty text switch off; other words switch on, even
// "no" and "off". The rows alternate between on and off, so each request has to change the button
// and none can pass because the state was already right.
TEST(ApiDispatch, SwitchValuesAndTheTuneButton)
{
    ApiWindow a;
    auto &w = a.start();
    QSignalSpy tone{&w, &UI_Constructor::tune};
    struct Case
    {
        QJsonValue value;
        bool on;
    };
    // clang-format off
    Case const cases[] = {
        {"true", true},  {"FALSE", false}, {"no", true},   {"0", false}, {"off", true},
        {"False", false}, {"1", true},     {"", false},    {"yes", true}, {true, false}, // JSON true arrives empty
    };
    // clang-format on
    for (auto const &c : cases) {
        // A QJsonDocument holds an array or an object but no bare value, so the value is wrapped
        // in an array to be printed.
        SCOPED_TRACE(QJsonDocument(QJsonArray{c.value}).toJson(QJsonDocument::Compact).toStdString());
        auto const r = a.ask("RIG.SET_TUNE", c.value);
        EXPECT_EQ(r.value("type"), "RIG.SET_TUNE");
        EXPECT_EQ(params(r).value("value"), c.on);
        // The reply and the button are checked separately: an answer that merely echoed the
        // request would pass the line above and fail here.
        EXPECT_EQ(w.ui->tuneButton->isChecked(), c.on);
    }
    // The last row switches tuning off, so the latest signal has to carry false. The size is
    // asserted first because last() on an empty list is not allowed.
    ASSERT_GE(tone.size(), 1);
    EXPECT_EQ(tone.last().at(0).toBool(), false);
    // Tuning started by a client; one click of the operator stops it.
    a.ask("RIG.SET_TUNE", "true");
    EXPECT_EQ(tone.last().at(0).toBool(), true);
    w.ui->tuneButton->click();
    EXPECT_FALSE(w.ui->tuneButton->isChecked());
    EXPECT_EQ(tone.last().at(0).toBool(), false);
}

// ---- RIG and WINDOW ----

TEST(ApiRig, PttFrequencySumsAndDialRules)
{
    ApiWindow a;
    auto &w = a.start();
    w.m_guiTimer.stop(); // the test sets the transmit state itself: no tick may change it meanwhile
    auto ptt = a.ask("RIG.GET_PTT");
    EXPECT_EQ(ptt.value("type"), "RIG.PTT_STATUS");
    EXPECT_EQ(params(ptt).value("PTT"), false);
    EXPECT_EQ(params(ptt).value("MESSAGE"), "");
    // The message text alone must not show up in the status. It is reported while m_transmitting
    // is set, and the third request below checks that the same text is withheld again afterwards.
    w.m_txMessageText = QStringLiteral("K1ABC: HELLO ");
    w.m_transmitting = true;
    ptt = a.ask("RIG.GET_PTT");
    // Reset before the checks, so that the window is back in its idle state whatever they find.
    w.m_transmitting = false;
    EXPECT_EQ(params(ptt).value("PTT"), true);
    EXPECT_EQ(params(ptt).value("MESSAGE"), "K1ABC: HELLO ");
    EXPECT_EQ(params(a.ask("RIG.GET_PTT")).value("MESSAGE"), ""); // the text stays, but no frame is on the air

    // The reported FREQ is the dial plus the offset: 7078000 + 1500 = 7079500.
    w.m_rigState.rx_frequency = 7078000;
    w.changeFreq(1500);
    auto const f = params(a.ask("RIG.GET_FREQ"));
    EXPECT_EQ(f.value("FREQ").toInteger(), 7079500);
    EXPECT_EQ(f.value("DIAL").toInteger(), 7078000);
    EXPECT_EQ(f.value("OFFSET").toInteger(), 1500);
    // Above 2^32 the sum must not wrap as 32 bits would.
    w.m_rigState.rx_frequency = 5000000000ULL;
    // 5000000000 + 1500 is 5000001500; cut to 32 bits it would come out as 705034204.
    EXPECT_EQ(params(a.ask("RIG.GET_FREQ")).value("FREQ").toInteger(), 5000001500LL);

    // RIG.SET_FREQ never replies; DIAL counts only from 1 to 2,147,483,647.
    struct Case
    {
        char const *name;
        QJsonObject params;
        bool transmitting;
        // Zero can stand for "unchanged" because a dial of 0 is itself refused and so is never an
        // expected result. Text that reads as a whole number is accepted, while 7074000.5 and
        // 3000000000 are not.
        quint64 dial; // the dial the window then wants (0: unchanged)
        // The offset the window has after the row. All rows share one window, so values carry
        // over: 1200 from the first row holds until -20 brings it to 0, the 1500 sent during
        // transmission and the value true leave it at 0, and the last row sets 900. The first row
        // also shows that a bad DIAL does not stop a good OFFSET in the same request.
        int offset;
    };
    // clang-format off
    Case const cases[] = {
        {"DIAL not a number, OFFSET set", {{"DIAL", "abc"}, {"OFFSET", 1200}}, false, 0, 1200},
        {"neither",                       {},                                  false, 0, 1200},
        {"DIAL 0",                        {{"DIAL", 0}},                       false, 0, 1200},
        {"DIAL -5",                       {{"DIAL", -5}},                      false, 0, 1200},
        {"DIAL 3000000000",               {{"DIAL", 3000000000.0}},            false, 0, 1200},
        {"DIAL fractional",               {{"DIAL", 7074000.5}},               false, 0, 1200},
        {"DIAL as text",                  {{"DIAL", "7074000"}},               false, 7074000, 1200},
        {"DIAL at the top",               {{"DIAL", 2147483647}},              false, 2147483647, 1200},
        {"OFFSET -20",                    {{"OFFSET", -20}},                   false, 0, 0},
        {"OFFSET while sending",          {{"OFFSET", 1500}},                  true,  0, 0},
        {"OFFSET true",                   {{"OFFSET", true}},                  false, 0, 0},
        {"both",                          {{"DIAL", 14078000}, {"OFFSET", 900}}, false, 14078000, 900},
    };
    // clang-format on
    for (auto const &c : cases) {
        SCOPED_TRACE(c.name);
        // Read before the request, since a refused dial must leave whatever an earlier row had
        // set.
        quint64 const before = w.m_freqNominal;
        // The flag is up only while the request is served; tell returns after that, so it can be
        // taken down on the next line.
        w.m_transmitting = c.transmitting;
        auto const replies = a.tell("RIG.SET_FREQ", "", c.params);
        w.m_transmitting = false;
        EXPECT_TRUE(replies.isEmpty());
        EXPECT_EQ(w.m_freqNominal, c.dial ? c.dial : before);
        EXPECT_EQ(w.m_freq, c.offset);
    }
}

// Follows a dial change from the client through the window to a real rigctld and back through
// polling. The settings and the Hamlib file are written before start(), because the window opens
// its rig from them.
TEST(ApiRig, SetFreqReachesTheRigDaemon)
{
    if (qvtest::RigDaemon::program().isEmpty())
        GTEST_SKIP() << "rigctld not installed";
    qvtest::RigDaemon daemon{1};
    ASSERT_TRUE(daemon.listening()) << daemon.log().toStdString();
    ApiWindow a;
    QDir{}.mkpath(a.f.root() + "/config/qv-window-test");
    QFile json{a.f.root() + "/config/qv-window-test/hamlib_settings.json"};
    ASSERT_TRUE(json.open(QIODevice::WriteOnly));
    // A cache timeout of 0 makes Hamlib ask the daemon at each read instead of repeating a value
    // it remembers, so a poll reports the dial as it is now.
    json.write(R"({"config": {"cache_timeout": 0}})");
    json.close();
    a.f.setKey("Configuration/Rig", "Hamlib NET rigctl");
    a.f.setKey("Configuration/CATNetworkPort", QString{"127.0.0.1:%1"}.arg(daemon.port()));
    a.f.setKey("Configuration/Polling", 1);
    auto &w = a.start();
    // A frequency request is worth sending only once the rig is online and the window is
    // monitoring. The long limit leaves room for the connection to the daemon on a loaded machine.
    ASSERT_TRUE(qvtest::waitFor([&] { return w.m_rigState.online && w.m_monitoring; }, 60000))
        << daemon.log().toStdString();
    // A second connection to the daemon that bypasses the program, so the dial is confirmed by the
    // rig's side and not by the window's own state.
    qvtest::DaemonClient rig{daemon.port()};
    ASSERT_TRUE(rig.connected);
    EXPECT_TRUE(a.tell("RIG.SET_FREQ", "", {{"DIAL", 7074000}}).isEmpty());
    EXPECT_TRUE(qvtest::waitFor([&] { return rig.one("f") == "7074000"; }, 30000));
    EXPECT_TRUE(
        qvtest::waitFor([&] { return params(a.ask("RIG.GET_FREQ")).value("DIAL").toInteger() == 7074000; }, 30000));
    // Refused dials never reach the rig.
    for (auto const &bad : {QJsonValue{-5}, QJsonValue{0}, QJsonValue{3000000000.0}, QJsonValue{"abc"}})
        a.tell("RIG.SET_FREQ", "", {{"DIAL", bad}});
    EXPECT_EQ(rig.one("f"), "7074000");
}

// A rig that takes its commands one at a time, as the store hands them to its thread, reports
// each like a real rig, and can be held in one, as a slow rig is.
class HeldRig final : public Transceiver
{
public:
    // State shared by the test's thread and the rig's thread; both hold mutex for any access. It
    // lives outside the rig, so the test can still read it and release the rig without touching an
    // object that belongs to another thread.
    struct Record
    {
        QMutex mutex;
        QWaitCondition released;
        // Set by the test; while it is true, set() blocks the rig's thread at the next command.
        bool hold = false;
        bool holding = false; // a command is held now
        // Dials in the order the rig took them. A command is added when it gets through, not when
        // it arrives, so a held one is missing until the release.
        QList<Radio::Frequency> dials;
    };
    explicit HeldRig(std::shared_ptr<Record> record) : record_{std::move(record)} {}

    // Reports the rig as online on 14078000 at once, with no device behind it. The sequence number
    // n goes back with the update, as it does for each later command.
    void start(unsigned n) override
    {
        Q_EMIT resolution(1);
        state_.online = true;
        state_.rx_frequency = 14078000;
        Q_EMIT update(state_, n);
    }
    // Carries out one command, or waits inside it while the record is on hold. Since this blocks
    // the rig's own thread, later commands have to wait in front of it, which is the situation the
    // flood test needs.
    void set(TransceiverState const &s, unsigned n) override
    {
        {
            QMutexLocker lock{&record_->mutex};
            record_->holding = record_->hold;
            // The wait gives up the mutex while it sleeps, so the test can take it to clear hold.
            // The loop checks again after each wake-up, because a condition may wake without the
            // flag having changed.
            while (record_->hold)
                record_->released.wait(&record_->mutex);
            record_->holding = false;
            record_->dials << s.rx_frequency;
        }
        // A frequency of 0 in a command means that no dial was asked for, so the rig keeps its
        // current one.
        if (s.rx_frequency)
            state_.rx_frequency = s.rx_frequency;
        state_.ptt = s.ptt;
        // Emitted after the lock's block has ended, so no receiver runs while the mutex is held.
        Q_EMIT update(state_, n);
    }
    void stop() override { Q_EMIT finished(); }

private:
    // Shared ownership keeps the record alive for whichever of the two, test or rig, lets go of it
    // last.
    std::shared_ptr<Record> record_;
    TransceiverState state_;
};

// Blocks the rig in one command, sends 1001 more dial requests, and then counts what reached the
// rig. The window has to drop dials that were overtaken, yet must end on the last one asked for.
TEST(ApiRig, DialChangesFasterThanTheRigLeaveItOnlyTheLatestToCatchUpWith)
{
    auto const record = std::make_shared<HeldRig::Record>();
    // Puts a HeldRig in place of whatever rig the configuration would build, so it has to be
    // installed before the window starts. The rig is moved to the thread handed in, because
    // blocking it in the test's own thread would stop the window as well.
    configuration_seams::set_rig_builder([record](TransceiverFactory &, TransceiverFactory::ParameterPack const &,
                                                  QThread *thread) -> std::unique_ptr<Transceiver> {
        auto rig = std::make_unique<HeldRig>(record);
        rig->moveToThread(thread);
        return rig;
    });
    // Clears the flag under the mutex and then wakes the rig. Changing hold without the lock could
    // fall between the rig's check and its wait, and the wake-up would be lost.
    auto const release = [record] {
        QMutexLocker lock{&record->mutex};
        record->hold = false;
        record->released.wakeAll();
    };
    // The guards end in reverse order: first the hold is released, then the window closes, and
    // last the builder is reset. The builder is global to the process, so leaving it set would
    // hand later tests this rig.
    auto const restore = qScopeGuard([] { configuration_seams::set_rig_builder({}); });
    ApiWindow a;
    auto const unhold = qScopeGuard(release); // before the window ends: its end waits for the rig's thread
    auto &w = a.start();
    ASSERT_TRUE(qvtest::waitFor([&] { return w.m_rigState.online && w.m_monitoring; }));

    // The rig is held in a dial change while a client pipelines 1000 more between two bands.
    {
        QMutexLocker lock{&record->mutex};
        record->hold = true;
    }
    // 7074000 differs from the rig's starting dial of 14078000, so it has to become a command. The
    // wait that follows ensures the rig is really inside that command before the flood starts.
    a.tell("RIG.SET_FREQ", "", {{"DIAL", 7074000}});
    ASSERT_TRUE(qvtest::waitFor([&] {
        QMutexLocker lock{&record->mutex};
        return record->holding;
    }));
    // The number of dials taken so far. The held command is not in it yet, so the part of the list
    // from this index on begins with 7074000.
    qsizetype held = 0;
    {
        QMutexLocker lock{&record->mutex};
        held = record->dials.size();
    }
    QByteArray flood;
    // Odd rounds ask for 14078000 and even ones for 7078000, so each request differs from the one
    // before and cannot be skipped as a repeat.
    for (int i = 0; i < 1000; ++i)
        flood += ApiWindow::line("RIG.SET_FREQ", "", {{"DIAL", i % 2 ? 14078000 : 7078000}});
    // A third dial that occurs nowhere in the flood, which makes the final one unmistakable in the
    // record.
    flood += ApiWindow::line("RIG.SET_FREQ", "", {{"DIAL", 10136000}});
    a.sendRaw(flood);
    a.sync(); // the window has taken every one of them
    // The window's wanted dial follows the requests at once, even though the rig has not moved
    // yet.
    EXPECT_EQ(w.m_freqNominal, 10136000u);

    release();
    // The size check comes first: it keeps last() off an empty list and demands a command newer
    // than the hold.
    ASSERT_TRUE(qvtest::waitFor([&] {
        QMutexLocker lock{&record->mutex};
        return record->dials.size() > held && record->dials.last() == 10136000;
    }));
    QList<Radio::Frequency> taken;
    {
        QMutexLocker lock{&record->mutex};
        taken = record->dials.mid(held);
    }
    // The held command and the few that may wait behind it, not one per request; the latest last.
    EXPECT_LE(taken.size(), 1 + Configuration::impl::max_waiting_rig_commands)
        << taken.size() << " commands reached the rig after it was held";
    // The held command itself is not withdrawn; it completes first and only those waiting behind
    // it are thinned out.
    EXPECT_EQ(taken.first(), 7074000u);
    // The rig's report of the latest command is the window's dial.
    EXPECT_TRUE(qvtest::waitFor([&] { return params(a.ask("RIG.GET_FREQ")).value("DIAL").toInteger() == 10136000; }));
}

// The request returns the window to its normal state from either extreme: minimized, where it must
// become visible, and maximized, where it loses its full size.
TEST(ApiWindowRaise, RestoresAMinimizedWindowWithoutAReply)
{
    ApiWindow a;
    auto &w = a.start();
    w.show();
    w.showMinimized();
    // Minimizing may take effect later than the call, so the state is awaited; otherwise the check
    // after the request could pass with nothing restored.
    ASSERT_TRUE(qvtest::waitFor([&] { return w.isMinimized(); }));
    EXPECT_TRUE(a.tell("WINDOW.RAISE").isEmpty());
    EXPECT_FALSE(w.isMinimized());
    EXPECT_FALSE(w.isMaximized());
    w.showMaximized();
    a.tell("WINDOW.RAISE");
    EXPECT_FALSE(w.isMaximized());
}

// ---- STATION ----

TEST(ApiStation, IdentityTextsFollowAutoGrid)
{
    // One fresh window for each setting, since AutoGrid has to be stored before the start. With it
    // on, clients may replace the station's texts; with it off, the reply gives the value still in
    // use.
    for (bool autoGrid : {false, true}) {
        SCOPED_TRACE(autoGrid);
        ApiWindow a;
        a.f.setKey("Configuration/AutoGrid", autoGrid);
        a.f.setKey("Configuration/MyInfo", "QRP 5W");
        a.f.setKey("Configuration/MyStatus", "AWAY");
        a.start();
        auto const callsign = a.ask("STATION.GET_CALLSIGN");
        EXPECT_EQ(callsign.value("type"), "STATION.CALLSIGN");
        EXPECT_EQ(callsign.value("value"), "K1ABC");
        EXPECT_EQ(a.ask("STATION.GET_GRID").value("value"), "FN42");
        struct Case
        {
            // Request type, reply type, value sent and value expected back. The rows run in order
            // in one window. "FN3" is expected to give "FN42" even after "FN31PR" was accepted, so
            // a short grid leads back to the stored one and not to the previous one. An empty info
            // or status leaves the old text.
            char const *request, *reply, *sent, *used;
        };
        // clang-format off
        Case const cases[] = {
            {"STATION.SET_GRID",   "STATION.GRID",   "FN31PR", autoGrid ? "FN31PR" : "FN42"},
            {"STATION.SET_GRID",   "STATION.GRID",   "FN3",    "FN42"}, // too short even with AutoGrid
            {"STATION.SET_INFO",   "STATION.INFO",   "",       "QRP 5W"},
            {"STATION.SET_INFO",   "STATION.INFO",   "QRO",    autoGrid ? "QRO" : "QRP 5W"},
            {"STATION.SET_STATUS", "STATION.STATUS", "",       "AWAY"},
            {"STATION.SET_STATUS", "STATION.STATUS", "BUSY",   autoGrid ? "BUSY" : "AWAY"},
        };
        // clang-format on
        for (auto const &c : cases) {
            SCOPED_TRACE(std::string(c.request) + " " + c.sent);
            auto const r = a.ask(c.request, c.sent);
            EXPECT_EQ(r.value("type"), c.reply);
            EXPECT_EQ(r.value("value"), c.used);
            // The answer is carried by "value"; the parameters hold nothing but the id.
            EXPECT_EQ(params(r).keys(), QStringList{"_ID"});
        }
        // Reads the texts back by a separate request, so that the replies above are known to
        // describe what was kept.
        EXPECT_EQ(a.ask("STATION.GET_INFO").value("value"), autoGrid ? "QRO" : "QRP 5W");
        EXPECT_EQ(a.ask("STATION.GET_STATUS").value("value"), autoGrid ? "BUSY" : "AWAY");
    }
}

TEST(ApiStation, VersionSystemSpotAndConfiguration)
{
    ApiWindow a;
    auto &w = a.start();
    EXPECT_EQ(params(a.ask("STATION.VERSION")).value("VERSION"), version());
    auto const os = a.ask("STATION.GET_OS");
    EXPECT_EQ(os.value("type"), "STATION.GET_OS");
    EXPECT_EQ(params(os).value("OS_NAME"), QSysInfo::prettyProductName());
    EXPECT_EQ(params(os).value("OS_KERNEL"), QSysInfo::kernelType());
    EXPECT_EQ(params(os).value("OS_KERNEL_VERSION"), QSysInfo::kernelVersion());
    auto const spot = a.ask("STATION.GET_SPOT");
    EXPECT_EQ(spot.value("type"), "STATION.SPOT");
    // Compared with the button and not with a fixed value, because the reply is meant to mirror
    // what the operator sees.
    EXPECT_EQ(params(spot).value("value"), w.ui->spotButton->isChecked());
    // What the spotting set-up leaves on the button is read back.
    auto const spotSet = a.ask("STATION.SET_SPOT", "true");
    EXPECT_EQ(spotSet.value("type"), "STATION.SPOT");
    EXPECT_EQ(params(spotSet).value("value"), w.ui->spotButton->isChecked());

    // Set directly, without the request that normally sets it. HB_INTERVAL must then be 15 while
    // HB_TIMER_ACTIVE stays false: an interval alone does not mean that heartbeats are running.
    w.m_hbInterval = 15;
    auto const c = a.ask("STATION.GET_CONFIG");
    EXPECT_EQ(c.value("type"), "STATION.CONFIG");
    // The whole object is compared, so a key that is added, dropped or renamed fails the test as a
    // wrong value does. The id is copied from the reply because it differs from run to run.
    QJsonObject const expected{{"AUTO_REPLY", w.ui->actionModeAutoreply->isChecked()},
                               {"ZELHB", w.ui->actionModeZELHB->isChecked()},
                               {"HBACK", w.ui->actionHeartbeatAcknowledgements->isChecked()},
                               {"MULTI_DECODER", w.ui->actionModeMultiDecoder->isChecked()},
                               {"HB_INTERVAL", 15},
                               {"HB_TIMER_ACTIVE", false},
                               {"MONITOR", w.ui->monitorButton->isChecked()},
                               {"TX_ENABLED", w.ui->monitorTxButton->isChecked()},
                               {"SPEED", 0},
                               {"CAN_HB", true},
                               {"AUTOREPLY_CONFIRMATION", false},
                               {"MY_GROUPS", QJsonArray{}},
                               {"AVOID_ALLCALL", false},
                               {"_ID", ApiWindow::idOf(c)}};
    EXPECT_EQ(params(c), expected);
}

TEST(ApiStation, SwitchesActionsAndMonitorWhileSending)
{
    ApiWindow a;
    auto &w = a.start();
    w.m_guiTimer.stop(); // the test sets the transmit state itself: no tick may change it meanwhile
    struct Case
    {
        char const *type, *param;
        QAction *action;
    };
    // These four requests share one rule: the reply repeats the request's type and reports the
    // state under its own parameter name, and the menu action follows.
    Case const actions[] = {{"STATION.SET_AUTO_REPLY", "AUTO_REPLY", w.ui->actionModeAutoreply},
                            {"STATION.SET_ZELHB", "ZELHB", w.ui->actionModeZELHB},
                            {"STATION.SET_HBACK", "HBACK", w.ui->actionHeartbeatAcknowledgements},
                            {"STATION.SET_MULTI_DECODER", "MULTI_DECODER", w.ui->actionModeMultiDecoder}};
    for (auto const &c : actions) {
        SCOPED_TRACE(c.type);
        c.action->setChecked(false);
        // Created after the action was unchecked, so that preparation is not counted. The four
        // values give on, on, on, off, which is two changes.
        QSignalSpy toggled{c.action, &QAction::toggled};
        for (auto const *value : {"true", "true", "no", "FALSE"}) {
            auto const r = a.ask(c.type, value);
            EXPECT_EQ(r.value("type"), c.type);
            EXPECT_EQ(params(r).value(c.param), api_switch(value));
            EXPECT_EQ(c.action->isChecked(), api_switch(value));
        }
        EXPECT_EQ(toggled.size(), 2); // the second "true" and "no" change nothing: no handler runs
    }
    auto const tx = a.ask("STATION.SET_TX_ENABLED", "1");
    EXPECT_EQ(params(tx).value("TX_ENABLED"), true);
    EXPECT_TRUE(w.ui->monitorTxButton->isChecked());

    // Receive cannot be switched while a frame is on the air.
    a.ask("STATION.SET_MONITOR", "true");
    ASSERT_TRUE(w.ui->monitorButton->isChecked());
    w.m_transmitting = true;
    // The refusal is an ordinary reply: it reports the state that still holds, true, together with
    // an ERROR text.
    auto const refused = a.ask("STATION.SET_MONITOR", "false");
    w.m_transmitting = false;
    EXPECT_EQ(params(refused).value("MONITOR"), true);
    EXPECT_EQ(params(refused).value("ERROR"), "Cannot change RX while transmitting");
    EXPECT_TRUE(w.ui->monitorButton->isChecked());
    // The same request goes through once the transmission flag is down, which shows that the
    // refusal came from that state and not from the value.
    auto const off = a.ask("STATION.SET_MONITOR", "false");
    EXPECT_EQ(params(off).value("MONITOR"), false);
    EXPECT_FALSE(params(off).contains("ERROR"));
    EXPECT_FALSE(w.m_monitoring);

    auto const avoid = a.ask("STATION.SET_AVOID_ALLCALL", "true");
    EXPECT_EQ(params(avoid).value("AVOID_ALLCALL"), true);
    auto const confirm = a.ask("STATION.SET_AUTOREPLY_CONFIRMATION", "yes");
    EXPECT_EQ(confirm.value("type"), "STATION.AUTOREPLY_CONFIRMATION");
    EXPECT_EQ(params(confirm).value("AUTOREPLY_CONFIRMATION"), true);
    EXPECT_TRUE(w.m_config->autoreply_confirmation());
    // Besides the running configuration the settings file is read, since these two choices have to
    // survive a restart.
    EXPECT_EQ(a.f.storedValue("Configuration/AvoidAllcall").toBool(), true);
    EXPECT_EQ(a.f.storedValue("Configuration/AutoreplyConfirmation").toBool(), true);
}

TEST(ApiStation, HeartbeatIntervalTimerAndSending)
{
    ApiWindow a;
    auto &w = a.start();
    w.m_guiTimer.stop(); // the test sets the transmit state itself: no tick may change it meanwhile
    w.ui->extFreeTextMsgEdit->setPlainText("TYPING"); // heartbeats then wait in the queue
    auto const queued = [&] { return w.m_txQueue.size(); };
    // With no interval the button sends one heartbeat and is released.
    auto const once = a.ask("STATION.SET_HB_TIMER", "true");
    // The reply to "true" says false here: with an interval of 0 there is nothing to repeat, so
    // the request results in one heartbeat and no loop.
    EXPECT_EQ(params(once).value("HB_TIMER_ACTIVE"), false);
    EXPECT_FALSE(w.m_hbLoop->isActive());
    ASSERT_EQ(queued(), 1u);
    EXPECT_TRUE(w.m_txQueue.top().messageText.contains(" HEARTBEAT "));

    struct Case
    {
        // What the client sends as INTERVAL, in minutes. The rows build on each other: the button
        // pressed in the second row stays pressed, and 5 minutes become 300000 ms, 10 minutes
        // 600000 ms.
        QJsonValue interval;
        int stored;
        bool buttonOn;
        // A stored 0 does not stop a running loop, which is why the last three rows still expect
        // the 600000 ms of the interval 10. Stopping takes STATION.SET_HB_TIMER with "false".
        qint64 loopPeriodMs; // 0: the loop does not run
    };
    // clang-format off
    Case const cases[] = {
        {5,      5,  false, 0},
        {5,      5,  true,  300000}, // the button starts the loop at 5 minutes
        {10,     10, true,  600000}, // a new interval restarts it
        {0,      0,  true,  600000}, // 0 is stored, the loop left running
        {-3,     0,  true,  600000}, // negative is stored as 0
        {"abc",  0,  true,  600000},
    };
    // clang-format on
    for (auto const &c : cases) {
        SCOPED_TRACE(QJsonDocument(QJsonArray{c.interval}).toJson(QJsonDocument::Compact).toStdString());
        auto const r = a.ask("STATION.SET_HB_INTERVAL", "", {{"INTERVAL", c.interval}});
        EXPECT_EQ(params(r).value("HB_INTERVAL").toInt(), c.stored);
        EXPECT_EQ(w.m_hbInterval, c.stored);
        // The button is pressed only when the row wants it on and it is not on already, that is
        // once, in the second row. The third row therefore tests a new interval on a loop that is
        // running.
        if (c.buttonOn && !w.ui->hbMacroButton->isChecked()) {
            EXPECT_EQ(params(a.ask("STATION.SET_HB_TIMER", "true")).value("HB_TIMER_ACTIVE"), true);
        }
        EXPECT_EQ(w.m_hbLoop->isActive(), c.loopPeriodMs != 0);
        if (c.loopPeriodMs) {
            EXPECT_EQ(w.m_hbLoop->loopPeriodMs(), c.loopPeriodMs);
        }
    }
    EXPECT_EQ(params(a.ask("STATION.GET_CONFIG")).value("HB_TIMER_ACTIVE"), true);
    EXPECT_EQ(params(a.ask("STATION.SET_HB_TIMER", "false")).value("HB_TIMER_ACTIVE"), false);
    EXPECT_FALSE(w.m_hbLoop->isActive());

    // Counted relative to the present length, because heartbeats from the steps above are still
    // waiting in the queue.
    auto const before = queued();
    auto const sent = a.ask("STATION.SEND_HB");
    EXPECT_EQ(sent.value("type"), "STATION.SEND_HB");
    EXPECT_EQ(queued(), before + 1);
}

TEST(ApiStation, ConfirmationAnsweredOnceByTheClient)
{
    ApiWindow a;
    auto &w = a.start();
    w.m_guiTimer.stop(); // the test sets the transmit state itself: no tick may change it meanwhile
    w.ui->extFreeTextMsgEdit->setPlainText("HOLD"); // the queue keeps what is accepted
    int runs = 0;
    // Two automatic replies wait for confirmation; each question is announced to the clients.
    auto ask = [&](QString const &text) {
        // The counter holds the id that the next question will get, so it has to be read before
        // the call. The check after the call confirms that the question was filed under it.
        int const id = w.m_confirmationCounter;
        // The 100, the 1250 and the final false return at the end of the test as priority, offset
        // and markersMaySend of the queued message. The callback counts its runs, so an early or a
        // double run would show.
        w.confirmThenEnqueueMessage(
            90, 100, text, 1250, [&runs] { ++runs; }, false);
        EXPECT_TRUE(w.m_pendingConfirmations.contains(id));
        return id;
    };
    int const refusedId = ask("K2XYZ SNR -10");
    int const acceptedId = ask("K3DEF SNR -12");
    // Taken before any answer, because the entry disappears with it. A QPointer turns null when
    // its object is deleted, which lets the test see the deletion without touching a dead object.
    QPointer<QTimer> const refusedTimer = w.m_pendingConfirmations.value(refusedId).timer;
    QPointer<SelfDestructMessageBox> const refusedBox = w.m_pendingConfirmations.value(refusedId).box;
    QPointer<SelfDestructMessageBox> const acceptedBox = w.m_pendingConfirmations.value(acceptedId).box;
    ASSERT_TRUE(refusedBox && refusedBox->isVisible());
    struct Case
    {
        int id;
        char const *answer;
        bool accepted;
        char const *text;
    };
    // One question is refused and the other accepted, in the order they were asked, so each answer
    // must find its own entry by id.
    for (auto const &c :
         {Case{refusedId, "false", false, "K2XYZ SNR -10"}, Case{acceptedId, "yes", true, "K3DEF SNR -12"}}) {
        SCOPED_TRACE(c.id);
        // The answer itself gets no reply; the outcome goes to every client with "_ID" -1.
        EXPECT_TRUE(a.tell("STATION.AUTOREPLY_CONFIRM_RESPONSE", c.answer, {{"CONFIRM_ID", c.id}}).isEmpty());
        EXPECT_FALSE(w.m_pendingConfirmations.contains(c.id));
        auto const confirmed = a.linesOfType("STATION.AUTOREPLY_CONFIRMED");
        ASSERT_FALSE(confirmed.isEmpty());
        // ACCEPTED reports the outcome, and MESSAGE repeats the text, so a client that did not ask
        // can tell which reply was decided.
        EXPECT_EQ(params(confirmed.last()),
                  (QJsonObject{{"_ID", -1}, {"CONFIRM_ID", c.id}, {"ACCEPTED", c.accepted}, {"MESSAGE", c.text}}));
        // Again: nothing at all.
        a.tell("STATION.AUTOREPLY_CONFIRM_RESPONSE", c.answer, {{"CONFIRM_ID", c.id}});
        // Since the entry is gone after the first answer, the second finds nothing to act on and
        // sends no second outcome.
        EXPECT_EQ(a.linesOfType("STATION.AUTOREPLY_CONFIRMED").size(), confirmed.size());
    }
    // The timer went at once; the boxes closed and went without a notice of their own.
    EXPECT_TRUE(refusedTimer.isNull());
    EXPECT_TRUE(qvtest::waitFor([&] { return refusedBox.isNull() && acceptedBox.isNull(); }));
    a.sync();
    EXPECT_TRUE(a.linesOfType("STATION.AUTOREPLY_CONFIRM_EXPIRED").isEmpty());
    EXPECT_TRUE(a.linesOfType("STATION.AUTOREPLY_CONFIRM_ACCEPTED").isEmpty());
    ASSERT_EQ(w.m_txQueue.size(), 1u); // only the accepted reply, with its own priority, offset and flag
    EXPECT_EQ(w.m_txQueue.top().messageText, "K3DEF SNR -12");
    EXPECT_EQ(w.m_txQueue.top().priority, 100);
    EXPECT_EQ(w.m_txQueue.top().offset, 1250);
    EXPECT_FALSE(w.m_txQueue.top().markersMaySend);
    // The test calls the queued callback itself. A count of exactly 1 afterwards shows that it was
    // passed on intact, and that neither the acceptance nor the refusal had run one already.
    w.m_txQueue.top().callback();
    EXPECT_EQ(runs, 1);
    // An id never issued, and none at all.
    a.tell("STATION.AUTOREPLY_CONFIRM_RESPONSE", "true", {{"CONFIRM_ID", 99}});
    a.tell("STATION.AUTOREPLY_CONFIRM_RESPONSE", "true");
    // Two in total, one for each real question: an unknown id and a missing id produce no outcome.
    EXPECT_EQ(a.linesOfType("STATION.AUTOREPLY_CONFIRMED").size(), 2);
}

// A confirmed reply that the full transmit queue refuses is never reported as accepted: it
// will not go out.
TEST(ApiStation, ConfirmedReplyTheFullQueueRefusesIsNotReportedAccepted)
{
    ApiWindow a;
    auto &w = a.start();
    w.m_guiTimer.stop();
    w.ui->extFreeTextMsgEdit->setPlainText("HOLD"); // the queue keeps what it takes
    // The queue is filled to its limit through the same entry point the program uses, and each
    // call has to report success, so the next message is the first without room.
    for (qsizetype i = 0; i < qv::tx::kTxQueueLimit; ++i)
        ASSERT_TRUE(w.enqueueTxMessage(100, QStringLiteral("K2XYZ MESSAGE %1").arg(i), -1, nullptr, false));
    int runs = 0;
    // Two questions are opened against the full queue, one for each way to say yes: byClient is
    // answered through the API, byBox through the button in the dialog.
    int const byClient = w.m_confirmationCounter;
    w.confirmThenEnqueueMessage(
        90, 100, "K2XYZ SNR -10", -1, [&runs] { ++runs; }, false);
    int const byBox = w.m_confirmationCounter;
    w.confirmThenEnqueueMessage(
        90, 100, "K3DEF SNR -12", -1, [&runs] { ++runs; }, false);
    ASSERT_TRUE(w.m_pendingConfirmations.contains(byBox));

    // The client agrees, but the queue has no room, so the outcome announced below is ACCEPTED
    // false. Waiting for confirmation does not reserve a place in the queue.
    a.tell("STATION.AUTOREPLY_CONFIRM_RESPONSE", "yes", {{"CONFIRM_ID", byClient}});
    auto const confirmed = a.linesOfType("STATION.AUTOREPLY_CONFIRMED");
    ASSERT_EQ(confirmed.size(), 1);
    EXPECT_EQ(params(confirmed.last()),
              (QJsonObject{{"_ID", -1}, {"CONFIRM_ID", byClient}, {"ACCEPTED", false}, {"MESSAGE", "K2XYZ SNR -10"}}));

    auto *box = w.m_pendingConfirmations.value(byBox).box;
    ASSERT_NE(box, nullptr);
    // A yes in the dialog that cannot be queued is announced as expired, the notice that tells
    // clients no message will follow.
    box->button(QMessageBox::Yes)->click();
    a.sync();
    EXPECT_TRUE(a.linesOfType("STATION.AUTOREPLY_CONFIRM_ACCEPTED").isEmpty());
    auto const expired = a.linesOfType("STATION.AUTOREPLY_CONFIRM_EXPIRED");
    ASSERT_EQ(expired.size(), 1);
    EXPECT_EQ(params(expired.last()).value("CONFIRM_ID").toInt(), byBox);
    EXPECT_EQ(qsizetype(w.m_txQueue.size()), qv::tx::kTxQueueLimit);
    // Neither callback may run, because neither message entered the queue.
    EXPECT_EQ(runs, 0);
}

// A request replaces the whole list of groups or changes nothing. Names are trimmed, and entries
// that do not start with "@" are skipped, but one reserved or invalid name refuses the entire
// request.
TEST(ApiStation, GroupsListsAndRefusals)
{
    ApiWindow a;
    auto &w = a.start();
    struct Case
    {
        char const *name;
        QJsonObject params;
        // Rows depend on the ones before: the two refused rows expect @ONE and @TWO from the first
        // row, although each also names a group that would be valid alone. The fourth replaces
        // both with @NINE. The last two, a plain text and no parameter at all, empty the list.
        QStringList groups; // joined afterwards
        QString error;
    };
    // clang-format off
    Case const cases[] = {
        {"list with blanks and non-groups", {{"GROUPS", QJsonArray{"@ONE", " @TWO ", "THREE", ""}}}, {"@ONE", "@TWO"}, {}},
        {"reserved group",                  {{"GROUPS", QJsonArray{"@ONE", "@APRSIS"}}},              {"@ONE", "@TWO"}, "Group not allowed: @APRSIS"},
        {"invalid name",                    {{"GROUPS", QJsonArray{"@THREE", "@BAD GROUP!"}}},       {"@ONE", "@TWO"}, "Invalid group name: @BAD GROUP!"},
        {"elements of other types",         {{"GROUPS", QJsonArray{12, true, QJsonValue{}, "@NINE"}}}, {"@NINE"},       {}},
        {"single text",                     {{"GROUPS", "@ONE"}},                                     {},               {}},
        {"absent",                          {},                                                       {},               {}},
    };
    // clang-format on
    for (auto const &c : cases) {
        SCOPED_TRACE(c.name);
        auto const r = a.ask("STATION.SET_GROUPS", "", c.params);
        EXPECT_EQ(r.value("type"), "STATION.SET_GROUPS");
        if (c.error.isEmpty()) {
            EXPECT_EQ(texts(params(r).value("GROUPS")), c.groups);
            EXPECT_FALSE(params(r).contains("ERROR"));
        } else {
            EXPECT_EQ(params(r).value("ERROR"), c.error);
            // A refusal carries only the error, so a client cannot mistake an old list for a new
            // one.
            EXPECT_FALSE(params(r).contains("GROUPS"));
        }
        // The configuration is read as well, because the reply could list the groups without
        // having joined them. The values are sorted for the comparison.
        QStringList joined = w.m_config->my_groups().values();
        joined.sort();
        EXPECT_EQ(joined, c.groups);
        EXPECT_EQ(texts(params(a.ask("STATION.GET_CONFIG")).value("MY_GROUPS")), c.groups);
    }
}

// ---- RX, TX and MODE ----

UI_Constructor::ActivityDetail heard(int offset, QDateTime when, int submode = 0, QString text = "K2XYZ: HELLO",
                                     int dial = 7078000)
{
    // Builds one heard entry. The SNR is fixed at -12 and the dial defaults to 7078000, values
    // that the band activity checks below rely on. The timestamp has to come from secondsAgo for
    // its age to mean anything under the fixed clock.
    UI_Constructor::ActivityDetail d;
    d.dial = dial;
    d.offset = offset;
    d.text = std::move(text);
    d.snr = -12;
    d.utcTimestamp = std::move(when);
    d.submode = submode;
    return d;
}

TEST(ApiRx, CallActivityAgesAtTheMinuteAndBandActivityGivesTheLatest)
{
    // Callsign aging in minutes, where 0 switches it off and everything heard stays listed.
    for (int aging : {0, 10}) {
        SCOPED_TRACE(aging);
        ApiWindow a;
        a.f.setKey("Configuration/CallsignAging", aging);
        auto &w = a.start();
        // Stopped before any activity is entered, so that an age of exactly ten minutes is still
        // exactly that when the request is served.
        fixClock(kNow);
        auto const nothing = a.ask("RX.GET_CALL_ACTIVITY");
        EXPECT_EQ(nothing.value("type"), "RX.CALL_ACTIVITY");
        // With nothing heard, the reply still comes, holding only its id.
        EXPECT_EQ(params(nothing).keys(), QStringList{"_ID"});
        struct Heard
        {
            char const *call;
            double secondsAgo;
            bool listed; // with aging 10
        };
        // Around the limit of 600 s: 605 s and 600 s are gone, 599.9 s is still listed. The limit
        // itself therefore already counts as too old.
        Heard const calls[] = {{"K2AAA", 10 * 60 + 5, false},
                               {"K2BBB", 10 * 60, false},
                               {"K2CCC", 9 * 60 + 59.9, true},
                               {"K2DDD", 0, true}};
        for (auto const &h : calls) {
            UI_Constructor::CallDetail cd;
            cd.call = h.call;
            cd.grid = "EM73";
            cd.snr = -7;
            cd.utcTimestamp = secondsAgo(h.secondsAgo);
            w.m_callActivity.insert(cd.call, cd);
        }
        auto const r = params(a.ask("RX.GET_CALL_ACTIVITY"));
        for (auto const &h : calls) {
            SCOPED_TRACE(h.call);
            // With aging off, all four calls are expected, whatever the row says.
            bool const listed = aging == 0 || h.listed;
            ASSERT_EQ(r.contains(h.call), listed);
            if (listed) {
                EXPECT_EQ(r.value(h.call).toObject(),
                          (QJsonObject{
                              {"SNR", -7}, {"GRID", "EM73"}, {"UTC", secondsAgo(h.secondsAgo).toMSecsSinceEpoch()}}));
            }
        }

        // Band activity: the latest entry of each offset, named by its digits; the sum in 64 bits.
        w.m_bandActivity[1250] = {heard(1250, secondsAgo(40), 0, "FIRST"), heard(1250, secondsAgo(20), 0, "SECOND"),
                                  heard(1250, secondsAgo(5), 0, "THIRD")};
        // An offset whose list is empty must be left out of the reply and not read as if it had a
        // last entry.
        w.m_bandActivity[800] = {};
        // 2147483000 + 2000 = 2147485000 lies above the 32-bit maximum of 2147483647, while the
        // dial alone still fits.
        w.m_bandActivity[2000] = {heard(2000, secondsAgo(1), 1, "HIGH DIAL", 2147483000)};
        auto const band = a.ask("RX.GET_BAND_ACTIVITY");
        EXPECT_EQ(band.value("type"), "RX.BAND_ACTIVITY");
        QStringList keys = params(band).keys();
        // The object gives its keys in sorted order, so the list can be compared directly; 800 is
        // missing because nothing is stored there.
        EXPECT_EQ(keys, (QStringList{"1250", "2000", "_ID"}));
        EXPECT_EQ(params(band).value("1250").toObject(), (QJsonObject{{"FREQ", 7079250},
                                                                      {"DIAL", 7078000},
                                                                      {"OFFSET", 1250},
                                                                      {"TEXT", "THIRD"},
                                                                      {"SNR", -12},
                                                                      {"UTC", secondsAgo(5).toMSecsSinceEpoch()}}));
        EXPECT_EQ(params(band).value("2000").toObject().value("FREQ").toInteger(), 2147485000LL);
    }
}

// A heard station blocks its offset by half its own bandwidth plus half of the wanted one on
// either side, and what remains between LOW and HIGH is listed. For two stations of the same
// submode that makes one full bandwidth B on each side.
TEST(ApiRx, FreeOffsets)
{
    ApiWindow a;
    auto &w = a.start();
    // Ages have to be exact here: an entry heard 29.9 s ago still blocks its place, one of 30 s
    // does not.
    fixClock(kNow);
    int const B = ZEL::Submode::bandwidth(0);
    int const Bfast = ZEL::Submode::bandwidth(1);
    // The table computes with B / 2 and 3 * B / 2; with an odd bandwidth the integer halves would
    // lose a hertz and the expected edges would be off.
    ASSERT_EQ(B % 2, 0);
    using Heard = QList<UI_Constructor::ActivityDetail>;
    struct Case
    {
        char const *name;
        // Stations by offset. Only the last entry of a list counts, so one whose last entry is 45
        // s old blocks nothing, even with a 5 s old entry in front of it.
        QMap<int, Heard> band;
        QJsonObject params;
        // The values the reply should echo after its fallbacks: without parameters LOW is 500 and
        // HIGH 2500, and a SPEED that is no submode gives the current one.
        int speed, low, high;
        // Pairs of LOW and HIGH. A gap can be too small to list: if B were 50, the station at 575
        // would block 525 to 625, and the remaining 500 to 525 is not reported. Between two
        // stations 2 * B apart nothing is left at all.
        QList<std::array<qint64, 2>> free;
    };
    // clang-format off
    Case const cases[] = {
        {"nothing heard", {}, {}, 0, 500, 2500, {{500, 2500}}},
        {"LOW above HIGH", {}, {{"LOW", 2000}, {"HIGH", 1000}}, 0, 2000, 1000, {}},
        {"one station 10 s ago", {{1000, {heard(1000, secondsAgo(10))}}}, {}, 0, 500, 2500,
         {{500, 1000 - B}, {1000 + B, 2500}}},
        {"29 s old still counts", {{1000, {heard(1000, secondsAgo(29.9))}}}, {}, 0, 500, 2500,
         {{500, 1000 - B}, {1000 + B, 2500}}},
        {"30 s old does not", {{1000, {heard(1000, secondsAgo(30))}}}, {}, 0, 500, 2500, {{500, 2500}}},
        {"only the latest entry counts", {{1000, {heard(1000, secondsAgo(5)), heard(1000, secondsAgo(45))}}}, {},
         0, 500, 2500, {{500, 2500}}},
        {"touching end to end", {{1000, {heard(1000, secondsAgo(1))}}, {1000 + 2 * B, {heard(1000 + 2 * B, secondsAgo(1))}}},
         {}, 0, 500, 2500, {{500, 1000 - B}, {1000 + 3 * B, 2500}}},
        {"a station of another submode", {{1500, {heard(1500, secondsAgo(1), 1)}}}, {}, 0, 500, 2500,
         {{500, 1500 - B / 2 - Bfast / 2}, {1500 + B / 2 + Bfast / 2, 2500}}},
        {"too narrow a gap", {{500 + 3 * B / 2, {heard(500 + 3 * B / 2, secondsAgo(1))}}}, {{"LOW", 500}, {"HIGH", 2500}},
         0, 500, 2500, {{500 + 5 * B / 2, 2500}}},
        {"SPEED 3 falls back", {}, {{"SPEED", 3}}, 0, 500, 2500, {{500, 2500}}},
        {"SPEED text", {}, {{"SPEED", "x"}, {"LOW", "1000"}}, 0, 1000, 2500, {{1000, 2500}}},
        {"SPEED 1", {}, {{"SPEED", 1}}, 1, 500, 2500, {{500, 2500}}},
        {"extreme bounds in 64 bits", {}, {{"LOW", -2147483647 - 1}, {"HIGH", 2147483647}}, 0, -2147483647 - 1,
         2147483647, {{-2147483648LL, 2147483647}}},
    };
    // clang-format on
    for (auto const &c : cases) {
        SCOPED_TRACE(c.name);
        // The window is shared by all rows, so the stations of the previous one have to go first.
        w.m_bandActivity.clear();
        for (auto it = c.band.cbegin(); it != c.band.cend(); ++it)
            w.m_bandActivity.insert(it.key(), it.value());
        auto const r = a.ask("RX.GET_FREE_OFFSETS", "", c.params);
        ASSERT_EQ(r.value("type"), "RX.FREE_OFFSETS");
        auto const p = params(r);
        EXPECT_EQ(p.value("SPEED").toInt(), c.speed);
        EXPECT_EQ(p.value("BANDWIDTH").toInt(), ZEL::Submode::bandwidth(c.speed));
        // The bounds are echoed as sent even when LOW lies above HIGH; the list of free ranges is
        // then empty.
        EXPECT_EQ(p.value("LOW").toInteger(), c.low);
        EXPECT_EQ(p.value("HIGH").toInteger(), c.high);
        QJsonArray expected;
        // The widths are computed in 64 bits. From -2147483648 to 2147483647 the width is
        // 4294967295, which a 32-bit integer cannot hold.
        for (auto const &f : c.free)
            expected.append(QJsonObject{{"LOW", f[0]}, {"HIGH", f[1]}, {"WIDTH", f[1] - f[0]}});
        EXPECT_EQ(p.value("FREE").toArray(), expected);
    }
    // The current submode is the fallback.
    a.ask("MODE.SET_SPEED", "", {{"SPEED", 4}});
    // The rows above ran at speed 0, where a fallback to the current submode looks the same as a
    // fixed 0. At speed 4 the two can be told apart.
    EXPECT_EQ(params(a.ask("RX.GET_FREE_OFFSETS", "", {{"SPEED", 9}})).value("SPEED").toInt(), 4);
}

TEST(ApiRx, TextsFilterAndSelection)
{
    ApiWindow a;
    auto &w = a.start();
    // 5000 characters, of which the reply may carry 1024. The two letters show which end is kept:
    // the expected text is 24 times A followed by all 1000 B.
    QString const conversation = QString(4000, 'A') + QString(1000, 'B');
    w.ui->textEditRX->setPlainText(conversation);
    auto const text = a.ask("RX.GET_TEXT");
    EXPECT_EQ(text.value("type"), "RX.TEXT");
    EXPECT_EQ(text.value("value").toString(), conversation.right(1024));
    w.ui->textEditRX->setPlainText("SHORT");
    EXPECT_EQ(a.ask("RX.GET_TEXT").value("value"), "SHORT");
    auto const selected = a.ask("RX.GET_CALL_SELECTED");
    EXPECT_EQ(selected.value("type"), "RX.CALL_SELECTED");
    EXPECT_EQ(selected.value("value"), w.callsignSelected(false));

    auto const &graph = *w.m_wideGraph;
    // Reads the wide graph anew at each call, so the replies are compared with the filter as it is
    // at that moment.
    auto filter = [&] {
        return QJsonObject{
            {"CENTER", graph.filterCenter()}, {"WIDTH", graph.filterWidth()}, {"ENABLED", graph.filterEnabled()}};
    };
    auto got = a.ask("RX.GET_FILTER");
    EXPECT_EQ(got.value("type"), "RX.FILTER");
    // The id changes with each request and is removed before the objects are compared.
    auto withoutId = [](QJsonObject p) {
        p.remove("_ID");
        return p;
    };
    EXPECT_EQ(withoutId(params(got)), filter());
    got = a.ask("RX.SET_FILTER", "", {{"CENTER", 1600}, {"WIDTH", 400}});
    // The graph is checked with plain numbers before the reply is compared with it; otherwise a
    // request that changed nothing could agree with an unchanged graph.
    EXPECT_EQ(graph.filterCenter(), 1600);
    EXPECT_EQ(graph.filterWidth(), 400);
    EXPECT_EQ(withoutId(params(got)), filter());
    a.ask("RX.SET_FILTER", "", {{"CENTER", "x"}, {"WIDTH", QJsonValue{}}}); // ignored, still answered
    EXPECT_EQ(graph.filterCenter(), 1600);
    EXPECT_EQ(graph.filterWidth(), 400);
    for (auto const *value : {"true", "0"}) {
        auto const on = a.ask("RX.SET_FILTER_ENABLED", value);
        EXPECT_EQ(on.value("type"), "RX.SET_FILTER_ENABLED");
        EXPECT_EQ(params(on).value("ENABLED"), api_switch(value));
        EXPECT_EQ(graph.filterEnabled(), api_switch(value));
    }
}

TEST(ApiTx, ComposeTextMessagesAndQueueDepth)
{
    ApiWindow a;
    auto &w = a.start();
    w.m_guiTimer.stop(); // the test sets the transmit state itself: no tick may change it meanwhile
    w.ui->actionModeAutoreply->setChecked(false); // served messages then wait in the box
    // The reply shows the text as the box holds it, in capitals, and not as it was sent.
    auto const set = a.ask("TX.SET_TEXT", "hello world");
    EXPECT_EQ(set.value("type"), "TX.TEXT");
    EXPECT_EQ(set.value("value"), "HELLO WORLD");
    EXPECT_EQ(a.ask("TX.GET_TEXT").value("value"), "HELLO WORLD");
    // While a message is queued for transmit the box keeps its text.
    w.m_txFrameCount = 1;
    // The reply to a request that could not change the box is the text still in it, not an error.
    EXPECT_EQ(a.ask("TX.SET_TEXT", "other").value("value"), "HELLO WORLD");
    w.m_txFrameCount = 0;
    QString const typed = QString(1500, 'X'); // longer than a message: set in the box directly
    w.ui->extFreeTextMsgEdit->setPlainText(typed);
    EXPECT_EQ(a.ask("TX.GET_TEXT").value("value").toString(), typed.right(1024));

    // With text in the box the queue waits: messages pile up there.
    a.ask("TX.SET_TEXT", "K1ABC: TYPING");
    // Asks for the depth through the API, so the numbers below are those a client would get.
    auto depth = [&] { return params(a.ask("TX.GET_QUEUE_DEPTH")).value("DEPTH").toInt(); };
    EXPECT_EQ(depth(), 0);
    EXPECT_TRUE(a.tell("TX.SEND_MESSAGE", "").isEmpty());   // nothing queued
    EXPECT_TRUE(a.tell("TX.SEND_MESSAGE", true).isEmpty()); // not a text: empty
    EXPECT_EQ(depth(), 0);
    w.m_transmitting = true;
    EXPECT_EQ(depth(), 1); // a frame on the air counts as one
    w.m_transmitting = false;
    EXPECT_TRUE(a.tell("TX.SEND_MESSAGE", "K2XYZ HELLO").isEmpty());
    ASSERT_EQ(w.m_txQueue.size(), 1u);
    // Messages from clients enter with priority 100 and offset -1, and their text is queued
    // unchanged.
    EXPECT_EQ(w.m_txQueue.top().priority, 100);
    EXPECT_EQ(w.m_txQueue.top().offset, -1);
    EXPECT_EQ(w.m_txQueue.top().messageText, "K2XYZ HELLO");
    a.tell("TX.SEND_MESSAGE", "K2XYZ AGAIN");
    w.m_transmitting = true;
    // Two messages are waiting and a frame is on the air, yet the depth is 2 and not 3. The frame
    // adds its one only when the queue is otherwise empty, as in the check before.
    EXPECT_EQ(depth(), 2);
    w.m_transmitting = false;
    // An empty box lets the queue serve the front message into it.
    w.ui->extFreeTextMsgEdit->clear();
    a.tell("TX.SEND_MESSAGE", "K2XYZ THIRD");
    // Three messages were queued and one has moved to the box, so two remain.
    EXPECT_EQ(w.m_txQueue.size(), 2u);
    EXPECT_EQ(w.ui->extFreeTextMsgEdit->toPlainText(), "K2XYZ THIRD"); // the last queued goes first
}

// A text longer than a message can be refuses the request with an error that says so, and
// changes nothing; one of the longest length is taken.
TEST(ApiTx, TextsLongerThanAMessageAreRefusedWithAnError)
{
    ApiWindow a;
    auto &w = a.start();
    w.m_guiTimer.stop();
    w.ui->actionModeAutoreply->setChecked(false);
    qsizetype const max = ZEL::kMaxMessageLength;
    // "K2XYZ " has 6 characters, so max - 6 letters fill the text to exactly the longest length.
    QString const longest = QStringLiteral("K2XYZ ") + QString(max - 6, 'Q');
    QString const tooLong = longest + QLatin1Char('Q');
    // A refusal names the length it was given, max + 1, and has an id above 0. It is thus the
    // answer to one request and not a broadcast, which would carry -1.
    auto isLengthError = [&](QJsonObject const &reply) {
        return reply.value("type") == "API.ERROR" &&
               reply.value("value").toString() == ZEL::messageTooLongText(max + 1) && ApiWindow::idOf(reply) > 0;
    };
    a.ask("TX.SET_TEXT", "K1ABC: TYPING"); // keeps the queue waiting
    EXPECT_TRUE(isLengthError(a.ask("TX.SET_TEXT", tooLong)));
    // The refused text must not replace or shorten what was in the box.
    EXPECT_EQ(w.ui->extFreeTextMsgEdit->toPlainText(), "K1ABC: TYPING");

    // A message that is taken gets no reply, a refused one does. That is why the refusals use ask,
    // which waits for an answer, and the accepted message uses tell.
    EXPECT_TRUE(isLengthError(a.ask("TX.SEND_MESSAGE", tooLong)));
    EXPECT_TRUE(w.m_txQueue.isEmpty());
    EXPECT_TRUE(a.tell("TX.SEND_MESSAGE", longest).isEmpty()); // taken: no reply
    ASSERT_EQ(w.m_txQueue.size(), 1u);
    EXPECT_EQ(w.m_txQueue.top().messageText, longest);

    // The signal reports a stored message, so an empty spy shows that the refused text did not
    // reach the inbox.
    QSignalSpy added{&w, &UI_Constructor::messageAdded};
    EXPECT_TRUE(isLengthError(a.ask("INBOX.STORE_MESSAGE", "", {{"CALLSIGN", "K2XYZ"}, {"TEXT", tooLong}})));
    EXPECT_TRUE(added.isEmpty());
    EXPECT_GT(
        params(a.ask("INBOX.STORE_MESSAGE", "", {{"CALLSIGN", "K2XYZ"}, {"TEXT", longest}})).value("ID").toInteger(-1),
        0);

    EXPECT_EQ(a.ask("TX.SET_TEXT", longest.toLower()).value("value").toString(), longest); // the box was free

    // The station's texts go on the air as the answers to queries.
    QString const info = w.m_config->my_info(), status = w.m_config->my_status();
    EXPECT_TRUE(isLengthError(a.ask("STATION.SET_INFO", tooLong)));
    EXPECT_TRUE(isLengthError(a.ask("STATION.SET_STATUS", tooLong)));
    // Compared with the values read before, which shows that neither text was altered by the
    // refused requests.
    EXPECT_EQ(w.m_config->my_info(), info);
    EXPECT_EQ(w.m_config->my_status(), status);
    EXPECT_EQ(a.ask("STATION.SET_INFO", "QRP 5W").value("type"), "STATION.INFO");
}

// Past the transmit queue's bound a message is refused with an error that says so.
TEST(ApiTx, SendMessagePastTheQueueBoundIsRefusedWithAnError)
{
    ApiWindow a;
    auto &w = a.start();
    w.m_guiTimer.stop();
    a.ask("TX.SET_TEXT", "K1ABC: TYPING"); // keeps the queue waiting
    for (qsizetype i = 0; i < qv::tx::kTxQueueLimit; ++i)
        a.tell("TX.SEND_MESSAGE", QStringLiteral("K2XYZ MESSAGE %1").arg(i));
    // Checked before the extra message is sent: if one of the messages had been served or dropped,
    // there would still be room and the refusal could not be tested.
    ASSERT_EQ(qsizetype(w.m_txQueue.size()), qv::tx::kTxQueueLimit);
    // Accepted messages are silent, but this one is answered, so the client learns that its
    // message will not be sent.
    auto const refused = a.ask("TX.SEND_MESSAGE", "K2XYZ ONE TOO MANY");
    EXPECT_EQ(refused.value("type"), "API.ERROR");
    EXPECT_EQ(refused.value("value").toString().toStdString(), qv::tx::txQueueFullText().toStdString());
    // The refused message must not push out one that is already waiting.
    EXPECT_EQ(qsizetype(w.m_txQueue.size()), qv::tx::kTxQueueLimit);
    EXPECT_EQ(params(a.ask("TX.GET_QUEUE_DEPTH")).value("DEPTH").toInt(), qv::tx::kTxQueueLimit);
}

TEST(ApiMode, SpeedSetOnlyToSubmodes)
{
    ApiWindow a;
    auto &w = a.start();
    QSignalSpy applied{&w, &UI_Constructor::FFTSize}; // emitted by each submode set-up
    auto const got = a.ask("MODE.GET_SPEED");
    EXPECT_EQ(got.value("type"), "MODE.SPEED");
    EXPECT_EQ(params(got).value("SPEED"), 0);
    struct Case
    {
        // The rows run in order: 3 and 9 are no submodes and leave the 2 of the first row, and the
        // empty object keeps the 8 that was set from the text "8".
        QJsonObject params;
        int speed;
        // Whether the submode is set up again, which is a separate matter from whether it changes.
        // An invalid number or a missing SPEED still runs the set-up for the current speed; "x",
        // which is no number, does not.
        bool setUp;
        QAction *action;
    };
    // clang-format off
    Case const cases[] = {
        {{{"SPEED", 2}},   2, true,  w.ui->actionModeZELTurbo},
        {{{"SPEED", 3}},   2, true,  w.ui->actionModeZELTurbo},
        {{{"SPEED", 9}},   2, true,  w.ui->actionModeZELTurbo},
        {{{"SPEED", "x"}}, 2, false, w.ui->actionModeZELTurbo},
        {{{"SPEED", "8"}}, 8, true,  w.ui->actionModeZELUltra},
        {{},               8, true,  w.ui->actionModeZELUltra},
        {{{"SPEED", 4}},   4, true,  w.ui->actionModeZELSlow},
        {{{"SPEED", 1}},   1, true,  w.ui->actionModeZELFast},
        {{{"SPEED", 0}},   0, true,  w.ui->actionModeZELNormal},
    };
    // clang-format on
    for (auto const &c : cases) {
        SCOPED_TRACE(QJsonDocument(c.params).toJson(QJsonDocument::Compact).toStdString());
        auto const before = applied.size();
        auto const r = a.ask("MODE.SET_SPEED", "", c.params);
        EXPECT_EQ(r.value("type"), "MODE.SET_SPEED");
        EXPECT_EQ(params(r).value("SPEED").toInt(), c.speed);
        EXPECT_EQ(w.m_nSubMode, c.speed);
        EXPECT_EQ(applied.size() > before, c.setUp);
        EXPECT_TRUE(c.action->isChecked());
        EXPECT_EQ(w.m_TRperiod, ZEL::Submode::period(c.speed));
        // Heartbeats are possible at speeds 0, 1 and 4, so CAN_HB has to be false for 2 and 8.
        EXPECT_EQ(params(a.ask("STATION.GET_CONFIG")).value("CAN_HB"), c.speed == 0 || c.speed == 1 || c.speed == 4);
    }
}

// A stored speed other than Normal holds at start, and a later speed takes effect in the reply,
// the menu and the status, also back to Normal.
TEST(ApiMode, SpeedFromTheSettingsThenAsked)
{
    ApiWindow a;
    // Stored before start(), so the window has to come up in this speed without any request.
    a.f.setKey("Common/SubMode", int(Varicode::Turbo));
    auto &w = a.start();
    EXPECT_EQ(w.m_nSubMode, Varicode::Turbo);
    EXPECT_EQ(w.m_TRperiod, ZEL::Submode::period(Varicode::Turbo));
    EXPECT_EQ(params(a.ask("MODE.GET_SPEED")).value("SPEED").toInt(), Varicode::Turbo);
    struct Case
    {
        int speed;
        QAction *action;
    };
    for (auto const &c :
         {Case{Varicode::Ultra, w.ui->actionModeZELUltra}, Case{Varicode::Normal, w.ui->actionModeZELNormal},
          Case{Varicode::Turbo, w.ui->actionModeZELTurbo}}) {
        SCOPED_TRACE(c.speed);
        // The number of lines received so far. Only later ones are searched for a status, so a
        // broadcast from an earlier speed cannot satisfy this round.
        auto const seen = a.peer.lines("c").size();
        // The default of -1 keeps a missing SPEED apart from Normal, whose value is 0; the checks
        // of the status below do the same.
        EXPECT_EQ(params(a.ask("MODE.SET_SPEED", "", {{"SPEED", c.speed}})).value("SPEED").toInt(-1), c.speed);
        // The last status since the request: the set-up broadcasts one.
        QJsonObject status;
        auto const lines = a.peer.lines("c");
        for (auto i = seen; i < lines.size(); ++i)
            if (lines.at(i).value("type") == "STATION.STATUS")
                status = lines.at(i);
        ASSERT_FALSE(status.isEmpty());
        EXPECT_EQ(params(status).value("SPEED").toInt(-1), c.speed);
        EXPECT_EQ(w.m_nSubMode, c.speed);
        // Counts the checked speed actions: a second one left checked would go unnoticed if only
        // the expected action were looked at.
        int checked = 0;
        for (auto *action : {w.ui->actionModeZELNormal, w.ui->actionModeZELFast, w.ui->actionModeZELTurbo,
                             w.ui->actionModeZELSlow, w.ui->actionModeZELUltra})
            checked += action->isChecked() ? 1 : 0;
        EXPECT_EQ(checked, 1);
        EXPECT_TRUE(c.action->isChecked());
    }
}

// ---- INBOX ----

Message stored(QString const &type, QString const &to, QString const &from, QString const &utc, QString const &text)
{
    // Builds a message with an empty value and the parameters the listing works with. The tests
    // vary its type, recipient, sender, time and text, and use the text to recognise it in a
    // reply.
    return Message{
        type, QString{}, {{"UTC", utc}, {"TO", to}, {"FROM", from}, {"TEXT", text}, {"CMD", " MSG "}, {"SNR", 0}}};
}

TEST(ApiInbox, ListingsNewestFirstWithTheirLimits)
{
    ApiWindow a;
    {
        // Filled before the window opens it, where writes need not reach a disk.
        QTemporaryDir fast{QDir{"/dev/shm"}.exists() ? "/dev/shm/qv-inbox-XXXXXX" : QString{}};
        ASSERT_TRUE(fast.isValid());
        Inbox inbox{fast.filePath("inbox.db3")};
        ASSERT_TRUE(inbox.open()) << inbox.error().toStdString();
        // The same second: held, then read, then unread; by row id within one list.
        QString const same = "2024-05-01 12:00:00";
        // The unread message is stored first although it is expected last among those of the same
        // second. The order in the reply therefore cannot be the plain order of the rows.
        ASSERT_GT(inbox.append(stored("UNREAD", "K1ABC", "K2XYZ", same, "U1")), 0);
        ASSERT_GT(inbox.append(stored("READ", "K1ABC", "K2XYZ", same, "R1")), 0);
        ASSERT_GT(inbox.append(stored("STORE", "K2XYZ", "K1ABC", same, "S1")), 0);
        ASSERT_GT(inbox.append(stored("STORE", "K2XYZ", "K1ABC", same, "S2")), 0);
        ASSERT_GT(inbox.append(stored("STORE", "K2XYZ", "K1ABC", "2024-05-01 12:30:00", "NEWER")), 0);
        // The newest of the messages for K2XYZ, but already delivered. It appears in none of the
        // expected lists.
        ASSERT_GT(inbox.append(stored("DELIVERED", "K2XYZ", "K1ABC", "2024-05-01 13:00:00", "GONE")), 0);
        ASSERT_GT(inbox.append(stored("STORE", "K3DEF", "K1ABC", "2024-05-01 11:00:00", "OTHER")), 0);
        // 1200 held for a group: a listing gives the 1000 with the lowest row ids.
        for (int i = 0; i < 1200; ++i)
            ASSERT_GT(inbox.append(stored("STORE", "@GROUP", "K1ABC", "2024-05-02 00:00:00", QString::number(i))), 0);
        // Closed before the copy, so that everything written is in the file and no connection is
        // open on it.
        inbox.close();
        ASSERT_TRUE(QDir{}.mkpath(a.f.dataDir()));
        ASSERT_TRUE(QFile::copy(fast.filePath("inbox.db3"), a.f.dataDir() + "/inbox.db3"));
    }
    auto &w = a.start();
    // Makes sure that the window reads the prepared file; with another one the listings would fail
    // for a reason that is hard to see. Absolute paths keep a different spelling of the same place
    // from mattering.
    ASSERT_EQ(QFileInfo{w.inboxPath()}.absoluteFilePath(), QFileInfo{a.f.dataDir() + "/inbox.db3"}.absoluteFilePath());
    auto textsOf = [](QJsonObject const &reply) {
        QStringList out;
        for (auto const &m : params(reply).value("MESSAGES").toArray())
            out << m.toObject().value("params").toObject().value("TEXT").toString();
        return out;
    };
    struct Case
    {
        QJsonObject params;
        QStringList texts;
    };
    // clang-format off
    Case const cases[] = {
        {{{"CALLSIGN", "K2XYZ"}}, {"NEWER", "S1", "S2", "R1", "U1"}},
        {{{"CALLSIGN", "k2xyz"}}, {"NEWER", "S1", "S2", "R1", "U1"}}, // letters compare without case
        {{{"CALLSIGN", "K3%"}},   {"OTHER"}},                          // a LIKE pattern
        {{{"CALLSIGN", "K9ZZZ"}}, {}},
    };
    // clang-format on
    for (auto const &c : cases) {
        SCOPED_TRACE(QJsonDocument(c.params).toJson(QJsonDocument::Compact).toStdString());
        auto const r = a.ask("INBOX.GET_MESSAGES", "", c.params);
        EXPECT_EQ(r.value("type"), "INBOX.MESSAGES");
        // The order is part of the check: NEWER by its time, then S1 and S2 held, R1 read and U1
        // unread, all four of the same second.
        EXPECT_EQ(textsOf(r), c.texts);
    }
    // Each listed message is the stored one's variant map, its own "_ID" included.
    auto const one = params(a.ask("INBOX.GET_MESSAGES", "", {{"CALLSIGN", "K3DEF"}})).value("MESSAGES").toArray();
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].toObject().value("type"), "STORE");
    EXPECT_EQ(one[0].toObject().value("value"), "");
    EXPECT_GT(one[0].toObject().value("params").toObject().value("_ID").toVariant().toLongLong(), 0);

    auto const many = textsOf(a.ask("INBOX.GET_MESSAGES", "", {{"CALLSIGN", "@GROUP"}}));
    // Of the 1200 messages, those numbered 0 to 999 are listed. They share one time, so they come
    // in the order of their row ids.
    ASSERT_EQ(many.size(), 1000);
    EXPECT_EQ(many.first(), "0");
    EXPECT_EQ(many.last(), "999");
    // Without a callsign: every station.
    auto const all = textsOf(a.ask("INBOX.GET_MESSAGES"));
    ASSERT_EQ(all.size(), 1000 + 2); // 1000 held of all, a read and an unread one
    // The limit of 1000 held messages is filled by row id: S1, S2, NEWER and OTHER come first,
    // which leaves 996 for the group. The group's messages are a day newer and head the list, so
    // the six others start at index 996, OTHER last because it is the oldest.
    EXPECT_EQ(all.mid(996), (QStringList{"NEWER", "S1", "S2", "R1", "U1", "OTHER"}));
}

// The stored row as the SQLite file holds it: its message decoded from the blob, or an empty
// object when there is no such row.
QJsonObject inboxRow(QString const &path, qint64 id)
{
    // Reads the file through SQLite directly and read-only, so what the window wrote is checked
    // without the Inbox class that may have written it.
    sqlite3 *db = nullptr;
    QJsonObject row;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT blob FROM inbox_v1 WHERE id = ?1", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(st, 1, id);
            // The text is copied into a QByteArray here because SQLite's pointer is valid only
            // until the statement is stepped again or finalized.
            if (sqlite3_step(st) == SQLITE_ROW)
                row = QJsonDocument::fromJson(QByteArray(reinterpret_cast<char const *>(sqlite3_column_text(st, 0)),
                                                         sqlite3_column_bytes(st, 0)))
                          .object();
        }
        sqlite3_finalize(st);
    }
    // Also reached when opening failed: SQLite may hand out a handle even then, and closing a null
    // one does nothing.
    sqlite3_close(db);
    return row;
}

TEST(ApiInbox, StoredMessageHeldForTheRecipientInCapitals)
{
    ApiWindow a;
    auto &w = a.start();
    fixClock(kNow);
    QSignalSpy added{&w, &UI_Constructor::messageAdded};
    struct Case
    {
        // The callsign as sent, the callsign expected in the row, and the text. The recipient is
        // trimmed and put into capitals, so " k2xyz " is held for K2XYZ.
        QString callsign, stored, text;
    };
    Case const cases[] = {
        {" k2xyz ", "K2XYZ", "hello <b>there</b>"}, // the text stays as sent, lower case and markup
        {"@group", "@GROUP", "QSY 7.078"},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.callsign.toStdString());
        // The spy outlives the rows, so it is emptied to make the count of one belong to this
        // message.
        added.clear();
        auto const r = a.ask("INBOX.STORE_MESSAGE", "", {{"CALLSIGN", c.callsign}, {"TEXT", c.text}});
        EXPECT_EQ(r.value("type"), "INBOX.MESSAGE");
        EXPECT_EQ(r.value("value"), "");
        QJsonObject const p = params(r);
        EXPECT_EQ(p.keys(), (QStringList{"ID", "_ID"}));
        qint64 const id = p.value("ID").toInteger(-1);
        ASSERT_GT(id, 0);
        ASSERT_EQ(added.size(), 1); // the panel reloads
        // The signal carries the same row id as the reply, which ties the notice to the message
        // that was just stored.
        EXPECT_EQ(added.first().at(0).toInt(), id);

        QJsonObject const row = inboxRow(w.inboxPath(), id);
        EXPECT_EQ(row.value("type").toString(), "STORE");
        EXPECT_EQ(row.value("value"), "");
        QJsonObject const stored = row.value("params").toObject();
        EXPECT_EQ(stored.value("TO").toString(), c.stored);
        EXPECT_EQ(stored.value("FROM").toString(), "K1ABC");
        // The message was not relayed, so its path is the station's own callsign alone.
        EXPECT_EQ(stored.value("PATH").toString(), "K1ABC");
        EXPECT_EQ(stored.value("CMD").toString(), " MSG ");
        EXPECT_EQ(stored.value("TEXT").toString(), c.text);
        EXPECT_EQ(stored.value("UTC").toString(), "2024-05-01 12:00:07");
        // The default of -1 separates a missing key from a stored 0. The loop below does the same
        // for the values that a message not heard on the air does not have.
        EXPECT_EQ(stored.value("SUBMODE").toInt(-1), w.m_nSubMode);
        for (auto const *zero : {"FREQ", "DIAL", "OFFSET", "SNR", "TDRIFT"})
            EXPECT_EQ(stored.value(zero).toDouble(-1), 0) << zero;
        EXPECT_FALSE(stored.contains("GRID"));
        EXPECT_FALSE(stored.contains("EXTRA"));
    }
}

TEST(ApiInbox, UnopenableInboxAndMissingParams)
{
    ApiWindow a;
    auto &w = a.start();
    // The file has to go first, because a folder of the same name cannot be made beside it. SQLite
    // cannot open a folder, so each access to the inbox fails from here on.
    QFile::remove(w.inboxPath());
    ASSERT_TRUE(QDir{}.mkpath(w.inboxPath())); // a folder where the file should be
    // A store that cannot open the file says so with the id -1.
    auto const refused = a.ask("INBOX.STORE_MESSAGE", "", {{"CALLSIGN", "K2XYZ"}, {"TEXT", "HELLO"}});
    EXPECT_EQ(refused.value("type"), "INBOX.MESSAGE");
    // The default of 0 makes a missing ID differ from the -1 that is expected.
    EXPECT_EQ(params(refused).value("ID").toInteger(0), -1);
    // Otherwise no reply at all.
    EXPECT_TRUE(a.tell("INBOX.GET_MESSAGES").isEmpty());
    EXPECT_TRUE(a.tell("INBOX.STORE_MESSAGE", "", {{"TEXT", "HELLO"}}).isEmpty());
    EXPECT_TRUE(a.tell("INBOX.STORE_MESSAGE", "", {{"CALLSIGN", "K2XYZ"}}).isEmpty());
    // A callsign of blanks is empty once trimmed and is treated like a missing one: no reply, not
    // even the -1 of a failed store.
    EXPECT_TRUE(a.tell("INBOX.STORE_MESSAGE", "", {{"CALLSIGN", "   "}, {"TEXT", "HELLO"}}).isEmpty());
}

} // namespace
