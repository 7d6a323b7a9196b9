// Two stations on the air: two instances of the real program on one X display, each with its own
// rig name, settings file, data folder, rig daemon (Hamlib's dummy rig behind rigctld) and pair
// of private sound devices. The air between them is tools/zel_channel: A's transmit sink monitor
// through the channel (noise at a set SNR, an audio-frequency shift, a time offset) into B's
// receive sink, and the same from B to A; each station hears the other, not itself. Both are
// configured only through their settings files and the local API, as an operator or a logging
// program would; B's operator logs the contact in the log dialog with keys. Each step is written
// to a transcript in the test-artifacts folder.
//
// A run is set by its environment: QV_E2E_SNR the channel SNR (default -10 dB), QV_E2E_FAST=turbo
// the long message in Turbo instead of Ultra, QV_E2E_FAULTS=0 without the faults on purpose,
// QV_E2E_RUN the name its artifacts begin with. The second run (-13 dB, Turbo, no faults) is the
// one near the Turbo threshold.
#include "api_peer.h"
#include "audio_test_support.h"
#include "free_port.h"
#include "rig_daemon.h"
#include "x_program.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <memory>
#include <signal.h>
#include <sqlite3.h>

#ifndef QV_PROGRAM_PATH
#error "QV_PROGRAM_PATH names the program under test"
#endif
#ifndef QV_CHANNEL_PATH
#error "QV_CHANNEL_PATH names the channel program"
#endif

namespace {

constexpr int kNormal = 0, kTurbo = 2, kUltra = 8;

QJsonObject params(QJsonObject const &m) { return m.value("params").toObject(); }
QString typeOf(QJsonObject const &m) { return m.value("type").toString(); }

// The name of an artifact of this run: the run's name (QV_E2E_RUN, default "two_stations"), so
// that runs side by side keep their own files, then the file's.
QString artifact(QString const &name)
{
    QString const run = qEnvironmentVariable("QV_E2E_RUN", QStringLiteral("two_stations"));
    return run + "_" + name;
}

// The transcript: each line with the seconds since the test began.
class Transcript
{
public:
    Transcript() : file_(qvtest::artifactPath(artifact("transcript.txt"))) { clock_.start(); }
    void operator()(QString const &line)
    {
        auto const text = QStringLiteral("%1 s  %2").arg(clock_.elapsed() / 1000.0, 7, 'f', 1).arg(line);
        std::cout << "[ e2e ] " << text.toStdString() << std::endl;
        if (!file_.isOpen())
            file_.open(QFile::WriteOnly | QFile::Truncate | QFile::Text);
        file_.write(text.toUtf8() + "\n");
        file_.flush();
    }

private:
    QFile file_;
    QElapsedTimer clock_;
};

// One API client of a station, the Python peer on TCP.
using Client = qvtest::LocalApiClient;

// One station: folders, settings, rig daemon, sound devices, the running program and its client.
class Station
{
public:
    Station(QString name, QString call, QString grid, int offset)
        : name_(std::move(name)), call_(std::move(call)), grid_(std::move(grid)), offset_(offset),
          app_("Quorvex Max - " + name_)
    {
        for (auto const *dir : {"home", "config", "data", "tmp"})
            QDir{root_.path()}.mkpath(QString::fromLatin1(dir));
        apiPort_ = qvtest::freeTcpPort();
    }
    ~Station()
    {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(30000);
        }
        // The station's trace, for the transcript's reader.
        QFile::remove(qvtest::artifactPath(artifact("trace_" + name_ + ".txt")));
        QFile::copy(trace(), qvtest::artifactPath(artifact("trace_" + name_ + ".txt")));
    }

    QString const &name() const { return name_; }
    QString const &call() const { return call_; }
    QString const &grid() const { return grid_; }
    int offset() const { return offset_; }
    qvtest::RigDaemon &rig() { return rig_; }
    audiotest::PrivateSoundDevices const &tx() const { return tx_; }
    audiotest::PrivateSoundDevices const &rx() const { return rx_; }
    Client &api() { return *client_; }
    QProcess &program() { return program_; }
    QString mainWindow() const { return main_; }
    QString const &app() const { return app_; }
    QString dataDir() const { return root_.filePath("data/" + app_); }
    QString ini() const { return root_.filePath("config/" + app_ + ".ini"); }
    QString trace() const { return root_.filePath("trace.txt"); }
    QString tracedText() const
    {
        QFile file{trace()};
        return file.open(QFile::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString{};
    }

    QString devicesError() const
    {
        if (!rig_.listening())
            return "rigctld: " + rig_.log();
        if (tx_.output().isNull() || rx_.input().isNull())
            return tx_.error() + rx_.error();
        return {};
    }

    void writeSettings(int submode) const
    {
        QSettings s{ini(), QSettings::IniFormat};
        s.setValue("Configuration/MyCall", call_);
        s.setValue("Configuration/MyGrid", grid_);
        s.setValue("Configuration/CheckForUpdates", false);
        s.setValue("Configuration/Rig", "Hamlib NET rigctl");
        s.setValue("Configuration/CATNetworkPort", QStringLiteral("127.0.0.1:%1").arg(rig_.port()));
        s.setValue("Configuration/Polling", 1);
        s.setValue("Configuration/TCPEnabled", true);
        s.setValue("Configuration/AcceptTCPRequests", true);
        s.setValue("Configuration/TCPServerPort", apiPort_);
        s.setValue("Configuration/AutoreplyOnAtStartup", true);
        s.setValue("Configuration/AutoreplyConfirmation", false);
        s.setValue("Configuration/SoundInId", QString::fromUtf8(rx_.input().id()));
        s.setValue("Configuration/SoundInName", rx_.input().description());
        s.setValue("Configuration/SoundOutId", QString::fromUtf8(tx_.output().id()));
        s.setValue("Configuration/SoundOutName", tx_.output().description());
        s.setValue("Common/SubMode", submode);
    }

    // Starts the program and connects the client; false (with the reason) when it does not come up.
    bool start(std::string &why)
    {
        auto env = qvtest::programEnvironment(root_.path());
        env.insert("QT_LOGGING_RULES", "*.zel.debug=true");
        program_.setProcessEnvironment(env);
        program_.setProcessChannelMode(QProcess::SeparateChannels);
        program_.start(QV_PROGRAM_PATH, {"-r", name_, "-o", trace()});
        if (!program_.waitForStarted(60000)) {
            why = "the program did not start";
            return false;
        }
        main_ = qvtest::waitForWindow(program_.processId(), "^" + QRegularExpression::escape(app_) + " .");
        if (main_.isEmpty()) {
            why = "no main window: " + program_.readAllStandardError().toStdString();
            return false;
        }
        qvtest::answerStartBoxes(program_.processId(), "^" + QRegularExpression::escape(app_) + "$",
                                 artifact("start_box_" + name_));
        client_ = std::make_unique<Client>();
        if (!client_->peer.started()) {
            why = "the API client did not start";
            return false;
        }
        if (!qvtest::waitFor([&] { return client_->peer.connectTo("c", apiPort_); }, 60000)) {
            why = "the API server does not listen";
            return false;
        }
        return true;
    }

    // File, Exit on the main window; true when the process ended normally.
    bool exitByMenu()
    {
        return qvtest::exitThroughFileMenu(program_, main_, "^" + QRegularExpression::escape(app_) + "$") &&
               program_.exitStatus() == QProcess::NormalExit && program_.exitCode() == 0;
    }

private:
    QString name_, call_, grid_;
    int offset_;
    QString app_;
    QTemporaryDir root_;
    quint16 apiPort_ = 0;
    qvtest::RigDaemon rig_{1};
    audiotest::PrivateSoundDevices const tx_, rx_;
    QProcess program_;
    QString main_;
    std::unique_ptr<Client> client_;
};

// One direction of the air: parec of the sender's transmit monitor, the channel, pacat into the
// hearer's receive sink.
class Path
{
public:
    Path(Station const &from, Station const &to, double snr, double shift, double delay, int seed)
    {
        // The pipes are set before any of the three starts.
        record_.setStandardOutputProcess(&channel_);
        channel_.setStandardOutputProcess(&play_);
        channel_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        play_.start("pacat", {"-d", QString::fromUtf8(to.rx().output().id()), "--raw", "--format=float32le",
                              "--rate=12000", "--channels=1", "--latency-msec=60"});
        channel_.start(QV_CHANNEL_PATH, {"--snr", QString::number(snr), "--shift", QString::number(shift), "--delay",
                                         QString::number(delay), "--seed", QString::number(seed)});
        record_.start("parec", {"-d", QString::fromUtf8(from.tx().output().id()) + ".monitor", "--raw",
                                "--format=float32le", "--rate=12000", "--channels=1", "--latency-msec=20"});
    }
    ~Path()
    {
        for (auto *p : {&record_, &channel_, &play_}) {
            p->kill();
            p->waitForFinished(30000);
        }
    }
    bool running() const
    {
        return record_.state() == QProcess::Running && channel_.state() == QProcess::Running &&
               play_.state() == QProcess::Running;
    }
    bool started()
    {
        return record_.waitForStarted(30000) && channel_.waitForStarted(30000) && play_.waitForStarted(30000);
    }
    // The fade: the signal goes for the channel's drop time, the noise stays.
    void drop() const { ::kill(pid_t(channel_.processId()), SIGUSR1); }

private:
    QProcess record_, channel_, play_;
};

// The rig keyings (RIG.PTT on) a client heard that happened at or after the time (ms since the
// epoch; the messages carry their own time, lines may reach the client late).
int pttOnSince(Client &api, qint64 sinceMs)
{
    int n = 0;
    for (auto const &m : api.all())
        n += typeOf(m) == "RIG.PTT" && params(m).value("PTT").toBool() && params(m).value("UTC").toInteger() >= sinceMs;
    return n;
}

// The state of the last RIG.PTT a client heard: 1 on, 0 off, -1 none yet.
int lastPtt(Client &api)
{
    auto const all = api.all();
    for (auto i = all.size(); i > 0; --i)
        if (typeOf(all[i - 1]) == "RIG.PTT")
            return params(all[i - 1]).value("PTT").toBool() ? 1 : 0;
    return -1;
}

// No message queued, waiting for its period in the compose box, or on the air.
bool idle(Client &api)
{
    return lastPtt(api) != 1 && params(api.ask("TX.GET_QUEUE_DEPTH")).value("DEPTH").toInt(-1) == 0 &&
           api.ask("TX.GET_TEXT").value("value").toString().isEmpty();
}

// The inbox rows of a station's SQLite file whose blob holds the text.
int inboxRowsWith(QString const &path, QString const &text)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    sqlite3_stmt *st = nullptr;
    int count = -1;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM inbox_v1 WHERE instr(blob, ?1) > 0", -1, &st, nullptr) ==
        SQLITE_OK) {
        auto const bytes = text.toUtf8();
        sqlite3_bind_text(st, 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW)
            count = sqlite3_column_int(st, 0);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return count;
}

// A check that asks the programs at most once per interval (each ask is an API round trip and a
// line in the traces); between asks it answers false.
std::function<bool()> everyMs(int intervalMs, std::function<bool()> check)
{
    auto clock = std::make_shared<QElapsedTimer>();
    return [=] {
        if (clock->isValid() && clock->elapsed() < intervalMs)
            return false;
        clock->start();
        return check();
    };
}

// One window as it is painted: raised (there is no window manager), then grabbed until two grabs
// in a row agree, so the exposed parts are painted.
QImage grabWindow(QString const &window)
{
    qvtest::xdotool({"windowraise", window});
    auto *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    QImage last, shot;
    qvtest::waitFor(
        [&] {
            last = shot;
            qvtest::runFor(200);
            shot = screen->grabWindow(window.toULongLong()).toImage();
            return !shot.isNull() && shot == last;
        },
        20000);
    return shot;
}

// A signal report as the operator writes it: sign and two digits.
QString reportText(int snr)
{
    return QStringLiteral("%1%2").arg(snr < 0 ? '-' : '+').arg(std::abs(snr), 2, 10, QLatin1Char('0'));
}

// The newest directed message a client heard from a station whose text holds the given text.
QJsonObject directedWith(Client &api, QString const &from, QString const &text)
{
    QJsonObject found;
    for (auto const &m : api.all())
        if (typeOf(m) == "RX.DIRECTED" && params(m).value("FROM").toString() == from &&
            params(m).value("TEXT").toString().contains(text))
            found = m;
    return found;
}

QString const kLongText = QStringLiteral(
    "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789 PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS "
    "HOW VEXINGLY QUICK DAFT ZEBRAS JUMP SPHINX OF BLACK QUARTZ JUDGE MY VOW THE FIVE BOXING WIZARDS JUMP 73 K");

double envSnr()
{
    bool ok = false;
    double const v = qEnvironmentVariable("QV_E2E_SNR").toDouble(&ok);
    return ok ? v : -10.0;
}

// The submode of the long message: Ultra, or Turbo with QV_E2E_FAST=turbo.
int envFast() { return qEnvironmentVariable("QV_E2E_FAST") == QLatin1String("turbo") ? kTurbo : kUltra; }

// The faults on purpose (the fade of B's audio, A's rig daemon killed); QV_E2E_FAULTS=0 leaves
// them out.
bool envFaults() { return qEnvironmentVariable("QV_E2E_FAULTS") != QLatin1String("0"); }

class TwoStations : public ::testing::Test
{
protected:
    // Sends until check holds, giving each send `periods` periods of the submode (plus decoding
    // time) to show; the Parts' own resends are what a station would do, so a missed decode on a
    // loaded machine is met by sending again. Returns the number of sends, 0 when it never held.
    int sendUntil(int submode, int attempts, std::function<void()> const &send, std::function<bool()> const &check,
                  int periods = 4)
    {
        int const periodMs = submode == kNormal ? 15000 : submode == kTurbo ? 6000 : 4000;
        for (int n = 1; n <= attempts; ++n) {
            send();
            if (qvtest::waitFor(everyMs(500, check), periods * periodMs + 30000))
                return n;
        }
        return 0;
    }

    // Waits until a message sent now opens at the next boundary of the submode's period. Sent
    // early in a period it would start at once, late, with its first symbols cut away, which at
    // this SNR can cost the whole frame: a message's first frame carries its header.
    static void waitForNextPeriodStart(int submode)
    {
        int const periodMs = submode == kNormal ? 15000 : submode == kTurbo ? 6000 : 4000;
        auto const phase = [periodMs] { return QDateTime::currentMSecsSinceEpoch() % periodMs; };
        qvtest::waitFor([&] { return phase() >= 1500 && phase() < periodMs - 1500; }, 2 * periodMs);
    }

    void setSubmode(Station &s, int submode)
    {
        auto const reply = s.api().ask("MODE.SET_SPEED", QString{}, {{"SPEED", submode}});
        EXPECT_EQ(params(reply).value("SPEED").toInt(-1), submode) << s.name().toStdString();
    }

    Transcript log;
};

TEST_F(TwoStations, Conversation)
{
    if (!qvtest::canDriveX())
        GTEST_SKIP() << "needs an X display (Xvfb) and xdotool";
    if (qEnvironmentVariableIsEmpty("QV_PULSE_SINK"))
        GTEST_SKIP() << "no PulseAudio test server (QV_PULSE_SINK unset; test.sh starts one)";
    if (qvtest::RigDaemon::program().isEmpty())
        GTEST_SKIP() << "rigctld is not installed";
    double const snr = envSnr();
    int const fast = envFast();
    bool const faults = envFaults();
    // Shifts and time offsets of the two directions.
    constexpr double kShiftAB = 7, kShiftBA = -5, kDelayAB = 0.2, kDelayBA = 0.1;

    Station a{"a", "K1ABC", "FN42", 1000};
    Station b{"b", "W2XYZ", "EM10", 1500};
    for (auto *s : {&a, &b})
        ASSERT_TRUE(s->devicesError().isEmpty()) << s->devicesError().toStdString();
    Path ab{a, b, snr, kShiftAB, kDelayAB, 11};
    Path ba{b, a, snr, kShiftBA, kDelayBA, 12};
    ASSERT_TRUE(ab.started() && ba.started()) << "parec, the channel or pacat did not start";
    log(QStringLiteral("channel: SNR %1 dB in 2500 Hz; A->B %2 Hz, %3 s; B->A %4 Hz, %5 s; long message in %6; "
                       "faults %7")
            .arg(snr)
            .arg(kShiftAB)
            .arg(kDelayAB)
            .arg(kShiftBA)
            .arg(kDelayBA)
            .arg(fast == kTurbo ? "Turbo" : "Ultra", faults ? "on" : "off"));

    // 1. Both start, show the main window, take the rig online and report their status.
    for (auto *s : {&a, &b}) {
        s->writeSettings(kTurbo);
        std::string why;
        ASSERT_TRUE(s->start(why)) << s->name().toStdString() << ": " << why;
    }
    quint64 const dial = 14078000;
    for (auto *s : {&a, &b}) {
        auto &api = s->api();
        EXPECT_EQ(api.ask("STATION.GET_CALLSIGN").value("value").toString(), s->call());
        // The operator enables transmitting.
        EXPECT_TRUE(params(api.ask("STATION.SET_TX_ENABLED", "true")).value("TX_ENABLED").toBool());
        ASSERT_TRUE(qvtest::waitFor(
            everyMs(500, [&] { return params(api.ask("RIG.GET_FREQ")).value("DIAL").toInteger() != 0; }), 120000))
            << s->name().toStdString() << ": the rig never came online";
        api.tell("RIG.SET_FREQ", QString{}, {{"DIAL", qint64(dial)}, {"OFFSET", s->offset()}});
        auto const status = api.waitFor([&](QJsonObject const &m) {
            return typeOf(m) == "STATION.STATUS" && params(m).value("OFFSET").toInt() == s->offset() &&
                   quint64(params(m).value("DIAL").toInteger()) == dial;
        });
        ASSERT_FALSE(status.isEmpty()) << s->name().toStdString() << ": no status with the new dial and offset";
        EXPECT_EQ(params(status).value("SPEED").toInt(-1), kTurbo) << s->name().toStdString();
        qvtest::DaemonClient rig{s->rig().port()};
        EXPECT_TRUE(qvtest::waitFor(everyMs(500, [&] { return rig.one("f") == QString::number(dial); }), 60000));
        log(QStringLiteral("1. %1 (%2) online: dial %3, offset %4, speed %5")
                .arg(s->name(), s->call())
                .arg(dial)
                .arg(s->offset())
                .arg(params(status).value("SPEED").toInt()));
    }

    // 2. A heartbeat from A: B's call activity lists A with the channel's SNR, and B's band
    // activity shows it at A's offset moved by the channel's shift.
    QJsonObject heard;
    int const hbSends = sendUntil(
        kTurbo, 3, [&] { a.api().ask("STATION.SEND_HB"); },
        [&] {
            heard = params(b.api().ask("RX.GET_CALL_ACTIVITY")).value(a.call()).toObject();
            return !heard.isEmpty();
        });
    ASSERT_GT(hbSends, 0) << "B never heard A's heartbeat\n" << b.tracedText().right(4000).toStdString();
    qint64 const heardAt = heard.value("UTC").toInteger();
    log(QStringLiteral("2. B heard A's heartbeat (sent %1 time(s)): SNR %2 dB, grid %3, at %4")
            .arg(hbSends)
            .arg(heard.value("SNR").toInt())
            .arg(heard.value("GRID").toString(),
                 QDateTime::fromMSecsSinceEpoch(heardAt, Qt::UTC).toString("hh:mm:ss.zzz")));
    EXPECT_NEAR(heard.value("SNR").toDouble(), snr, 2.0);
    EXPECT_LE(std::abs(QDateTime::currentMSecsSinceEpoch() - heardAt), 120000);
    {
        auto const band = params(b.api().ask("RX.GET_BAND_ACTIVITY"));
        int best = -1;
        for (auto it = band.begin(); it != band.end(); ++it) {
            int const offset = it.value().toObject().value("OFFSET").toInt();
            if (it.value().toObject().value("TEXT").toString().contains(a.call()))
                best = offset;
        }
        log(QStringLiteral("2. B's band activity: A at offset %1 Hz (sent at %2 Hz, shifted %3 Hz)")
                .arg(best)
                .arg(a.offset())
                .arg(kShiftAB));
        EXPECT_NEAR(best, a.offset() + kShiftAB, 6.0);
    }

    // 3. B asks A for its SNR report; A, answering automatically, replies on its own; B gets the
    // answer as a directed message from A, in its receive text and on its API.
    auto const directedFrom = [](Client &api, QString const &from, QString const &cmdPart) {
        for (auto const &m : api.all())
            if (typeOf(m) == "RX.DIRECTED" && params(m).value("FROM").toString() == from &&
                params(m).value("CMD").toString().contains(cmdPart))
                return m;
        return QJsonObject{};
    };
    QString reportFromA; // A's report of B, for B's log
    int const queries = sendUntil(
        kTurbo, 3, [&] { b.api().tell("TX.SEND_MESSAGE", a.call() + " SNR?"); },
        [&] { return !directedFrom(b.api(), a.call(), "SNR").isEmpty(); }, 8);
    ASSERT_GT(queries, 0) << "B never received A's SNR answer\nA:\n"
                          << a.tracedText().right(3000).toStdString() << "\nB:\n"
                          << b.tracedText().right(3000).toStdString();
    {
        auto const answer = params(directedFrom(b.api(), a.call(), "SNR"));
        log(QStringLiteral("3. B asked \"%1 SNR?\" (%2 time(s)); A answered \"%3\" (B heard it at SNR %4 dB)")
                .arg(a.call())
                .arg(queries)
                .arg(answer.value("TEXT").toString())
                .arg(answer.value("SNR").toInt()));
        EXPECT_EQ(answer.value("TO").toString(), b.call());
        // A's report is the SNR at which it heard B through the channel.
        bool ok = false;
        double const reported = answer.value("EXTRA").toString().toDouble(&ok);
        EXPECT_TRUE(ok) << answer.value("EXTRA").toString().toStdString();
        EXPECT_NEAR(reported, snr, 3.0);
        reportFromA = answer.value("EXTRA").toString();
        auto const rxText = b.api().ask("RX.GET_TEXT").value("value").toString();
        EXPECT_TRUE(rxText.contains(a.call() + ": " + b.call() + " SNR")) << rxText.toStdString();
    }

    // 4. B sends A a message to store: A's inbox file holds it exactly, A's API lists it.
    QString const stored = QStringLiteral("HELLO FROM %1 TNX FOR THE SNR 73").arg(b.call());
    QString const inboxFile = a.dataDir() + "/inbox.db3";
    int const msgSends = sendUntil(
        kTurbo, 3, [&] { b.api().tell("TX.SEND_MESSAGE", a.call() + " MSG " + stored); },
        [&] { return inboxRowsWith(inboxFile, stored) > 0; }, 10);
    ASSERT_GT(msgSends, 0) << "A never stored B's message\n" << a.tracedText().right(3000).toStdString();
    EXPECT_EQ(inboxRowsWith(inboxFile, stored), 1);
    {
        auto const listed = params(a.api().ask("INBOX.GET_MESSAGES")).value("MESSAGES").toArray();
        QJsonObject found;
        for (auto const &m : listed)
            if (m.toObject().value("params").toObject().value("TEXT").toString() == stored)
                found = m.toObject().value("params").toObject();
        ASSERT_FALSE(found.isEmpty()) << QJsonDocument(listed).toJson().toStdString();
        EXPECT_EQ(found.value("FROM").toString(), b.call());
        log(QStringLiteral("4. B stored \"%1\" at A (sent %2 time(s)); A's inbox lists it from %3")
                .arg(stored)
                .arg(msgSends)
                .arg(found.value("FROM").toString()));
    }

    // 7. A query A is not set to answer (its automatic answers switched off): A hears it and never
    // keys its rig for it.
    {
        // A's acknowledgement of the stored message goes out first.
        ASSERT_TRUE(qvtest::waitFor(everyMs(1000, [&] { return idle(a.api()); }), 120000));
        EXPECT_FALSE(params(a.api().ask("STATION.SET_AUTO_REPLY", "false")).value("AUTO_REPLY").toBool(true));
        qint64 const quietFrom = QDateTime::currentMSecsSinceEpoch();
        auto const heardQuery = [&] {
            for (auto const &m : a.api().all())
                if (typeOf(m) == "RX.DIRECTED" && params(m).value("FROM").toString() == b.call() &&
                    params(m).value("CMD").toString().contains("SNR") &&
                    params(m).value("UTC").toInteger() >= quietFrom)
                    return true;
            return false;
        };
        int const sends = sendUntil(
            kTurbo, 3, [&] { b.api().tell("TX.SEND_MESSAGE", a.call() + " SNR?"); }, heardQuery, 4);
        ASSERT_GT(sends, 0) << "A never heard B's second query";
        // Two periods in which an answer would go out.
        bool const keyed = qvtest::waitFor([&] { return pttOnSince(a.api(), quietFrom) > 0; }, 2 * 6000 + 3000);
        EXPECT_FALSE(keyed) << "A answered with its automatic answers off";
        log(QStringLiteral("7. A heard B's query with automatic answers off (sent %1 time(s)) and did not key: %2")
                .arg(sends)
                .arg(keyed ? "keyed" : "quiet"));
        EXPECT_TRUE(params(a.api().ask("STATION.SET_AUTO_REPLY", "true")).value("AUTO_REPLY").toBool());
        // Without automatic answers the answer waits in the compose box for the operator, who
        // clears it here.
        log(QStringLiteral("7. A's compose box holds \"%1\"; the operator clears it")
                .arg(a.api().ask("TX.GET_TEXT").value("value").toString()));
        EXPECT_EQ(a.api().ask("TX.SET_TEXT", "").value("value").toString(), "");
    }

    // 6. B logs the contact with A as its operator does: A selected in the call activity table
    // (Ctrl+Alt+A, then the arrow keys), the log dialog opened with F5 and prefilled from what B
    // heard, the report A sent in step 3 typed in, "Add to Log" with Return. The ADIF log and the
    // text log on B's disk hold the contact, an independent ADIF reader reads it back, and B's
    // client hears "LOG.QSO".
    auto const logContact = [&] {
        auto const heardA = params(b.api().ask("RX.GET_CALL_ACTIVITY")).value(a.call()).toObject();
        ASSERT_FALSE(heardA.isEmpty());
        QString const sent = reportText(heardA.value("SNR").toInt());
        auto const freq = params(b.api().ask("RIG.GET_FREQ"));
        qint64 const logged = freq.value("DIAL").toInteger() + freq.value("OFFSET").toInteger();
        qvtest::keys(b.mainWindow(), {"ctrl+alt+a"});
        ASSERT_TRUE(qvtest::waitFor(everyMs(1000,
                                            [&] {
                                                if (b.api().ask("RX.GET_CALL_SELECTED").value("value").toString() ==
                                                    a.call())
                                                    return true;
                                                qvtest::keys(b.mainWindow(), {"Down"});
                                                return false;
                                            }),
                                    60000))
            << "B's operator could not select A in the call activity table";
        qvtest::keys(b.mainWindow(), {"F5"});
        QString const dialog = qvtest::waitForWindow(b.program().processId(), "Log QSO$");
        ASSERT_FALSE(dialog.isEmpty()) << "F5 opened no log dialog";
        grabWindow(dialog).save(qvtest::artifactPath(artifact("log_dialog_b.png")));
        // From the callsign to the received report (the two date-time editors take a Tab for each
        // of their six sections), where the operator types the report A sent.
        QStringList toReceived;
        for (int i = 0; i < 18; ++i)
            toReceived << "Tab";
        for (auto const c : reportFromA)
            toReceived << (c == '-' ? QStringLiteral("minus") : c == '+' ? QStringLiteral("plus") : QString(c));
        qvtest::keys(dialog, toReceived);
        grabWindow(dialog).save(qvtest::artifactPath(artifact("log_dialog_b_filled.png")));
        qvtest::keys(dialog, {"Return"});
        auto const qso = params(b.api().waitFor([&](QJsonObject const &m) { return typeOf(m) == "LOG.QSO"; }));
        ASSERT_FALSE(qso.isEmpty()) << "B's client heard no LOG.QSO";
        EXPECT_EQ(qso.value("CALL").toString(), a.call());
        EXPECT_EQ(qso.value("GRID").toString(), a.grid());
        EXPECT_EQ(qso.value("FREQ").toInteger(), logged);
        EXPECT_EQ(qso.value("MODE").toString(), "MFSK");
        EXPECT_EQ(qso.value("SUBMODE").toString(), "ZEL");
        EXPECT_EQ(qso.value("RPT.SENT").toString(), sent);
        EXPECT_EQ(qso.value("RPT.RECV").toString(), reportFromA);
        EXPECT_EQ(qso.value("STATION.CALL").toString(), b.call());
        EXPECT_EQ(qso.value("STATION.GRID").toString(), b.grid());
        log(QStringLiteral("6. B logged A: LOG.QSO %1 %2 at %3 Hz, %4/%5, sent %6, received %7")
                .arg(qso.value("CALL").toString(), qso.value("GRID").toString())
                .arg(qso.value("FREQ").toInteger())
                .arg(qso.value("MODE").toString(), qso.value("SUBMODE").toString(), qso.value("RPT.SENT").toString(),
                     qso.value("RPT.RECV").toString()));
        QString const frequencyText =
            QStringLiteral("%1.%2").arg(logged / 1000000).arg(logged % 1000000, 6, 10, QLatin1Char('0'));
        QFile textLog{b.dataDir() + "/quorvex.log"};
        ASSERT_TRUE(textLog.open(QFile::ReadOnly)) << textLog.fileName().toStdString();
        auto const lines = QString::fromUtf8(textLog.readAll()).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].contains(
            QStringLiteral(",%1,%2,%3,ZEL,%4,%5,").arg(a.call(), a.grid(), frequencyText, sent, reportFromA)))
            << lines[0].toStdString();
        log("6. B's text log: " + lines[0]);
        QString const adif = b.dataDir() + "/quorvex_log.adi";
        ASSERT_TRUE(QFile::exists(adif));
#ifdef QV_ADIF_JS
        QProcess reader;
        reader.start("node", {QV_ADIF_JS, "parse", adif});
        ASSERT_TRUE(reader.waitForFinished(120000) && reader.exitCode() == 0)
            << reader.readAllStandardError().toStdString();
        auto const records =
            QJsonDocument::fromJson(reader.readAllStandardOutput()).object().value("records").toArray();
        ASSERT_EQ(records.size(), 1);
        auto const r = records[0].toObject();
        EXPECT_EQ(r.value("call").toString(), a.call());
        EXPECT_EQ(r.value("gridsquare").toString(), a.grid());
        EXPECT_EQ(r.value("mode").toString(), "MFSK");
        EXPECT_EQ(r.value("submode").toString(), "ZEL");
        EXPECT_EQ(r.value("band").toString(), "20m");
        EXPECT_EQ(r.value("freq").toString(), frequencyText);
        EXPECT_EQ(r.value("rst_sent").toString(), sent);
        EXPECT_EQ(r.value("rst_rcvd").toString(), reportFromA);
        EXPECT_EQ(r.value("station_callsign").toString(), b.call());
        EXPECT_EQ(r.value("my_gridsquare").toString(), b.grid());
        log("6. the ADIF reader reads B's log back: " +
            QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact)));
#else
        log("NOTE: no independent ADIF reader installed (tools/adif-js); the ADIF log is not read back");
#endif
    };

    // A's rig daemon goes away mid-conversation: A reports the failure (after one silent reopen,
    // in its rig error box) and sends nothing while the rig is gone; a message queued in the
    // outage goes out once the daemon is back on its port and the operator answers Retry. B's
    // operator logs the contact (step 6) meanwhile.
    if (!faults) {
        logContact();
        if (HasFatalFailure())
            return;
    } else {
        ASSERT_TRUE(qvtest::waitFor(everyMs(1000, [&] { return idle(a.api()); }), 120000));
        a.rig().stop();
        log("rig: A's rig daemon is killed");
        QString const boxTitle = "^" + QRegularExpression::escape(a.app()) + "$";
        QString const box = qvtest::waitForWindow(a.program().processId(), boxTitle);
        ASSERT_FALSE(box.isEmpty()) << "A did not report its rig failure\n" << a.tracedText().right(3000).toStdString();
        grabWindow(box).save(qvtest::artifactPath(artifact("rig_error_a.png")));
        log("rig: A shows its rig error box");
        QString const queued = QStringLiteral("QUEUED IN THE OUTAGE 73");
        QElapsedTimer outage;
        outage.start();
        qint64 const queuedAt = QDateTime::currentMSecsSinceEpoch();
        a.api().tell("TX.SEND_MESSAGE", b.call() + " " + queued);
        logContact();
        if (HasFatalFailure())
            return;
        // Two periods in which the message would have gone out, and the time to decode it.
        bool const leaked = qvtest::waitFor([&] { return !directedWith(b.api(), a.call(), queued).isEmpty(); },
                                            std::max<int>(0, 2 * 6000 + 3000 - int(outage.elapsed())));
        EXPECT_FALSE(leaked) << "A sent with its rig gone";
        int const depth = params(a.api().ask("TX.GET_QUEUE_DEPTH")).value("DEPTH").toInt(-1);
        EXPECT_EQ(depth, 1) << "the message queued in the outage left the queue";
        log(QStringLiteral("rig: %1 s into the outage A holds \"%2\" (queue depth %3, compose box \"%4\"), "
                           "%5 PTT request(s); B heard %6")
                .arg(outage.elapsed() / 1000)
                .arg(queued)
                .arg(depth)
                .arg(a.api().ask("TX.GET_TEXT").value("value").toString())
                .arg(pttOnSince(a.api(), queuedAt))
                .arg(leaked ? "it" : "nothing"));
        // The rig comes back on its dial (a real rig keeps it; the dummy rig starts afresh).
        ASSERT_TRUE(a.rig().restart()) << a.rig().log().toStdString();
        {
            qvtest::DaemonClient rig{a.rig().port()};
            ASSERT_TRUE(rig.connected);
            EXPECT_EQ(rig.one("F " + QByteArray::number(qulonglong(dial))), "RPRT 0");
        }
        // Retry, the box's second button.
        qvtest::keys(box, {"Tab", "space"});
        ASSERT_TRUE(qvtest::waitFor([&] { return !qvtest::windowsOf(a.program().processId(), boxTitle).contains(box); },
                                    30000));
        log("rig: A's daemon is back on its port; the operator answered Retry");
        bool const arrived = qvtest::waitFor(
            everyMs(500, [&] { return !directedWith(b.api(), a.call(), queued).isEmpty(); }), 8 * 6000 + 30000);
        EXPECT_TRUE(arrived) << "the message queued in the outage was lost\nA:\n"
                             << a.tracedText().right(4000).toStdString();
        log(QStringLiteral("rig: after the outage B received \"%1\" (%2 s after it was queued)")
                .arg(params(directedWith(b.api(), a.call(), queued)).value("TEXT").toString())
                .arg(outage.elapsed() / 1000));
        ASSERT_TRUE(qvtest::waitFor(everyMs(1000, [&] { return idle(a.api()); }), 120000));
    }

    // 5. A long free-text message from A to B in the fast submode (Ultra, or Turbo near its
    // threshold), many frames. With the faults on, the channel drops B's audio for a period while
    // the first send is on the air: B holds a partial message and carries on; after the next full
    // send the message is complete and in order.
    for (auto *s : {&a, &b})
        setSubmode(*s, fast);
    auto const completeAtB = [&] {
        for (auto const &m : b.api().all())
            if (typeOf(m) == "RX.DIRECTED" && params(m).value("FROM").toString() == a.call() &&
                params(m).value("TEXT").toString().contains(kLongText))
                return true;
        return false;
    };
    QElapsedTimer longTimer;
    longTimer.start();
    if (faults) {
        waitForNextPeriodStart(fast);
        qint64 const sentAt = QDateTime::currentMSecsSinceEpoch();
        a.api().tell("TX.SEND_MESSAGE", b.call() + " " + kLongText);
        ASSERT_TRUE(qvtest::waitFor([&] { return pttOnSince(a.api(), sentAt) >= 3; }, 120000))
            << "A did not key its rig for the long message";
        ab.drop();
        log("5. the channel drops B's audio for 5 s while A sends its third frame");
        // The send ends: A's queue is empty and its rig unkeyed.
        ASSERT_TRUE(
            qvtest::waitFor(everyMs(1000,
                                    [&] {
                                        return lastPtt(a.api()) == 0 &&
                                               params(a.api().ask("TX.GET_QUEUE_DEPTH")).value("DEPTH").toInt(-1) == 0;
                                    }),
                            240000));
        // B decodes the last frame of the send (no assertion: on a loaded machine it may miss it).
        qvtest::waitFor(
            everyMs(1000, [&] { return b.api().ask("RX.GET_TEXT").value("value").toString().contains("73 K"); }),
            30000);
        auto const partial = b.api().ask("RX.GET_TEXT").value("value").toString();
        log(QStringLiteral("5. after the faded send B's receive text ends: \"%1\"").arg(partial.right(260)));
        EXPECT_FALSE(completeAtB()) << "the fade lost nothing";
        // What came before the fade is shown. The gap is marked only when B's silence at that
        // offset outlasts the mark's delay, which depends on where the fade fell in the frame.
        EXPECT_TRUE(partial.contains(a.call() + ": " + b.call() + "  THE QUICK")) << partial.toStdString();
        if (!partial.contains(QStringLiteral("\u2026")))
            log(QStringLiteral("NOTE: the gap in B's receive text is not marked"));
        EXPECT_EQ(b.program().state(), QProcess::Running);
    }
    int const longSends = sendUntil(
        fast, faults ? 2 : 3,
        [&] {
            waitForNextPeriodStart(fast);
            a.api().tell("TX.SEND_MESSAGE", b.call() + " " + kLongText);
        },
        completeAtB, 40);
    ASSERT_GT(longSends, 0) << "B never received A's long message\nB:\n" << b.tracedText().right(3000).toStdString();
    log(QStringLiteral("5. A sent %1 characters in %2 to B%3 (%4 time(s), %5 s in all); B received them "
                       "complete: \"%6\"")
            .arg(kLongText.size())
            .arg(fast == kTurbo ? "Turbo" : "Ultra", faults ? " again" : "")
            .arg(longSends)
            .arg(longTimer.elapsed() / 1000)
            .arg(kLongText));

    // Normal, the default submode: a heartbeat from B heard by A.
    for (auto *s : {&a, &b})
        setSubmode(*s, kNormal);
    qint64 const before = QDateTime::currentMSecsSinceEpoch();
    QJsonObject heardB;
    // Three heartbeats: on a loaded machine the decoder may skip the cycles of one period.
    int const normalSends = sendUntil(
        kNormal, 3, [&] { b.api().ask("STATION.SEND_HB"); },
        [&] {
            heardB = params(a.api().ask("RX.GET_CALL_ACTIVITY")).value(b.call()).toObject();
            return heardB.value("UTC").toInteger() >= before;
        },
        3);
    ASSERT_GT(normalSends, 0) << "A never heard B's heartbeat in Normal (air paths running: " << ab.running()
                              << ba.running() << ")";
    log(QStringLiteral("Normal: A heard B's heartbeat (sent %1 time(s)) at SNR %2 dB")
            .arg(normalSends)
            .arg(heardB.value("SNR").toInt()));
    EXPECT_NEAR(heardB.value("SNR").toDouble(), snr, 2.0);

    // Both main windows after the contact is logged.
    for (auto *s : {&a, &b}) {
        // A heartbeat sent outside the heartbeat stretch moves the offset for its send only: it
        // comes back when the send ends, which may be after the other station decoded it.
        ASSERT_TRUE(qvtest::waitFor(everyMs(1000, [&] { return idle(s->api()); }), 120000));
        auto const offset = params(s->api().ask("RIG.GET_FREQ")).value("OFFSET").toInt();
        log(QStringLiteral("%1's offset at the end: %2 Hz").arg(s->name()).arg(offset));
        EXPECT_EQ(offset, s->offset()) << s->name().toStdString();
        auto const shot = grabWindow(s->mainWindow());
        ASSERT_FALSE(shot.isNull());
        shot.save(qvtest::artifactPath(artifact("main_" + s->name() + ".png")));
    }

    // 8. Both close with File, Exit: their clients hear it, activity and settings are saved.
    for (auto *s : {&a, &b}) {
        ASSERT_TRUE(s->exitByMenu()) << s->name().toStdString() << " did not end normally";
        auto const closing =
            s->api().waitFor([](QJsonObject const &m) { return typeOf(m) == "STATION.CLOSING"; }, 10000);
        EXPECT_FALSE(closing.isEmpty()) << s->name().toStdString();
        EXPECT_TRUE(QFile::exists(s->dataDir() + "/activity-state.json"));
        EXPECT_TRUE(QSettings(s->ini(), QSettings::IniFormat).contains("UI_Constructor/geometry"));
    }
    log("8. both closed; their clients heard STATION.CLOSING");

    // A starts again: the same inbox and call activity.
    {
        std::string why;
        ASSERT_TRUE(a.start(why)) << why;
        auto const listed = params(a.api().ask("INBOX.GET_MESSAGES")).value("MESSAGES").toArray();
        bool found = false;
        for (auto const &m : listed)
            found = found || m.toObject().value("params").toObject().value("TEXT").toString() == stored;
        EXPECT_TRUE(found) << QJsonDocument(listed).toJson().toStdString();
        // The rig kept its dial, so its first report is the only one that need come: the band,
        // with its saved call activity, is taken up by it, not by a later report.
        ASSERT_TRUE(qvtest::waitFor(
            everyMs(200, [&] { return params(a.api().ask("RIG.GET_FREQ")).value("DIAL").toInteger() != 0; }), 120000))
            << "A's rig never came online after the restart";
        auto calls = params(a.api().ask("RX.GET_CALL_ACTIVITY"));
        calls.remove("_ID");
        EXPECT_TRUE(calls.contains(b.call())) << QJsonDocument(calls).toJson().toStdString();
        log(QStringLiteral("8. A restarted: its inbox still holds B's message, its call activity lists %1")
                .arg(QStringList(calls.keys()).join(' ')));
        EXPECT_TRUE(a.exitByMenu());
    }
}

} // namespace

int main(int argc, char **argv) { return qvtest::XProgramMain(argc, argv); }
