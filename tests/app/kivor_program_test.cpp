// The KIVORA protocol of the real program, tried as a new user would: switched on in the settings
// file, the program started on an X display, and the independent PyQt6 logger peer on 127.0.0.1
// hears its heartbeats, a Status when the offset changes (asked through the local API) and Close
// when the operator ends it with File, Exit. The logger's FreeText leaves the compose box (read
// through the local API) alone while requests are not accepted; once accept-requests is switched
// on in the settings file and the program started again, it reaches the box.
#include "api_peer.h"
#include "free_port.h"
#include "kivora_peer.h"
#include "x_program.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>
#include <set>

#ifndef QV_PROGRAM_PATH
#error "QV_PROGRAM_PATH names the program under test"
#endif

namespace {

constexpr int kHeartbeat = 0, kStatus = 1, kClose = 6;

QJsonObject fields(QJsonObject const &m) { return m.value("fields").toObject(); }
QJsonObject params(QJsonObject const &m) { return m.value("params").toObject(); }
int typeOf(QJsonObject const &m) { return m.value("type").toInt(-1); }

// Private folders and settings file of one station, and one start of the program at a time with
// its local-API client.
class Station
{
public:
    explicit Station(quint16 loggerPort)
    {
        for (auto const *name : {"home", "config", "data", "tmp"})
            QDir{root_.path()}.mkpath(QString::fromLatin1(name));
        QSettings s{ini(), QSettings::IniFormat};
        s.setValue("Configuration/MyCall", "K1ABC");
        s.setValue("Configuration/MyGrid", "FN42");
        s.setValue("Configuration/CheckForUpdates", false);
        s.setValue("Configuration/KIVORProtocolEnabled", true);
        s.setValue("Configuration/KIVORServer", "127.0.0.1");
        s.setValue("Configuration/KIVORServerPort", loggerPort);
        s.setValue("Configuration/TCPEnabled", true);
        s.setValue("Configuration/AcceptTCPRequests", true);
        s.setValue("Configuration/TCPServerPort", apiPort_);
    }
    ~Station() { stop(); }

    QString ini() const { return root_.filePath("config/" + kApp + ".ini"); }
    // Sets one line of the [Configuration] group in the file the program wrote, as an editor
    // would: every other line stays as the program left it.
    ::testing::AssertionResult edit(QString const &key, QString const &value) const
    {
        QFile file{ini()};
        if (!file.open(QFile::ReadOnly))
            return ::testing::AssertionFailure() << "no settings file";
        auto lines = QString::fromUtf8(file.readAll()).split('\n');
        file.close();
        auto const group = lines.indexOf("[Configuration]");
        if (group < 0)
            return ::testing::AssertionFailure() << "no [Configuration] group";
        auto at = group + 1;
        while (at < lines.size() && !lines[at].startsWith('[') && !lines[at].startsWith(key + '='))
            ++at;
        if (at < lines.size() && lines[at].startsWith(key + '='))
            lines[at] = key + '=' + value;
        else
            lines.insert(group + 1, key + '=' + value);
        if (!file.open(QFile::WriteOnly | QFile::Truncate) || file.write(lines.join('\n').toUtf8()) < 0)
            return ::testing::AssertionFailure() << "settings file not written";
        return ::testing::AssertionSuccess();
    }
    qvtest::LocalApiClient &api() { return *api_; }

    // Starts the program, answers the boxes of its start and connects the API client.
    ::testing::AssertionResult start(QString const &name)
    {
        trace_ = root_.filePath(name + "_trace.txt");
        program_ = std::make_unique<QProcess>();
        auto env = qvtest::programEnvironment(root_.path());
        env.insert("QT_LOGGING_RULES", "kivor.zel.debug=true");
        program_->setProcessEnvironment(env);
        program_->start(QV_PROGRAM_PATH, {"-r", "kivora", "-o", trace_});
        if (!program_->waitForStarted())
            return ::testing::AssertionFailure() << "the program did not start";
        window_ = qvtest::waitForWindow(program_->processId(), "^" + kApp + " .");
        if (window_.isEmpty())
            return ::testing::AssertionFailure() << "no main window\n" << traced();
        qvtest::answerStartBoxes(program_->processId(), "^" + kApp + "$", name + "_start_box");
        api_ = std::make_unique<qvtest::LocalApiClient>();
        if (!api_->peer.started())
            return ::testing::AssertionFailure() << "the API peer did not start";
        if (!qvtest::waitFor([&] { return api_->peer.connectTo("c", apiPort_); }, 60000))
            return ::testing::AssertionFailure() << "the program's API server does not listen";
        return ::testing::AssertionSuccess();
    }

    // File, Exit, as the operator ends it: a normal end with exit code 0.
    ::testing::AssertionResult exitByMenu()
    {
        if (!qvtest::exitThroughFileMenu(*program_, window_, "^" + kApp + "$"))
            return ::testing::AssertionFailure() << "the program did not end\n" << traced();
        auto const err = QString::fromLocal8Bit(program_->readAllStandardError()).toStdString();
        QFile::remove(qvtest::artifactPath("kivor_program_" + QFileInfo{trace_}.fileName()));
        QFile::copy(trace_, qvtest::artifactPath("kivor_program_" + QFileInfo{trace_}.fileName()));
        if (program_->exitStatus() != QProcess::NormalExit || program_->exitCode() != 0)
            return ::testing::AssertionFailure() << "exit code " << program_->exitCode() << "\n" << err;
        if (qvtest::sanitizerSpoke(QString::fromStdString(err)))
            return ::testing::AssertionFailure() << err;
        api_.reset();
        return ::testing::AssertionSuccess();
    }

    std::string traced() const
    {
        QFile file{trace_};
        return file.open(QFile::ReadOnly) ? file.readAll().right(4000).toStdString() : std::string{};
    }

private:
    void stop()
    {
        api_.reset();
        if (program_ && program_->state() != QProcess::NotRunning) {
            program_->kill();
            program_->waitForFinished(30000);
        }
    }

    inline static QString const kApp = QStringLiteral("Quorvex Max - kivora");
    QTemporaryDir root_;
    quint16 const apiPort_ = qvtest::freeTcpPort();
    QString trace_;
    QString window_;
    std::unique_ptr<QProcess> program_;
    std::unique_ptr<qvtest::LocalApiClient> api_;
};

// The datagrams the logger received from one start of the program: those after index `from`.
std::vector<QJsonObject> since(qvtest::KivoraPeer const &logger, std::size_t from)
{
    auto const &all = logger.received();
    return {all.begin() + std::ptrdiff_t(std::min(from, all.size())), all.end()};
}
std::vector<QJsonObject> ofType(std::vector<QJsonObject> const &messages, int type)
{
    std::vector<QJsonObject> out;
    for (auto const &m : messages)
        if (typeOf(m) == type)
            out.push_back(m);
    return out;
}

QString composeBox(qvtest::LocalApiClient &api)
{
    auto const reply = api.ask("TX.GET_TEXT");
    EXPECT_EQ(reply.value("type"), "TX.TEXT");
    return reply.value("value").toString();
}

TEST(KivorProgram, LoggerHearsTheStationAndItsFreeTextActsOnlyWhenAccepted)
{
    if (!qvtest::canDriveX())
        GTEST_SKIP() << "needs an X display (Xvfb) and xdotool";
    qvtest::KivoraPeer logger;
    ASSERT_TRUE(logger.ready()) << logger.errors().toStdString();
    Station station{logger.port()}; // accept-requests left at its default

    // First start: the heartbeat comes from the start on.
    ASSERT_TRUE(station.start("first"));
    auto const heard = [&](std::size_t from, int type, std::size_t count = 1) {
        return qvtest::waitFor([&] { return ofType(since(logger, from), type).size() >= count; }, 60000);
    };
    ASSERT_TRUE(heard(0, kHeartbeat)) << station.traced();
    auto &api = station.api();

    // The logger's FreeText, then its heartbeat at schema 3: the station's next message at
    // schema 3 shows that both were read.
    QString const before = composeBox(api);
    QString const loggerText = QStringLiteral("K9XYZ DE LOGGER");
    ASSERT_NE(before, loggerText);
    ASSERT_TRUE(logger.send({{"cmd", "freetext"}, {"text", loggerText}, {"send", false}}));
    ASSERT_TRUE(logger.send({{"cmd", "heartbeat"}, {"schema", 3}}));
    ASSERT_TRUE(qvtest::waitFor(
        [&] {
            for (auto const &m : since(logger, 0))
                if (m.value("schema").toInt() == 3)
                    return true;
            return false;
        },
        60000))
        << station.traced();
    EXPECT_EQ(composeBox(api), before);
    qvtest::screenshot("kivor_program_free_text_ignored");

    // The operator's offset change, through the local API, is reported as a Status.
    int const offset = params(api.ask("RIG.GET_FREQ")).value("OFFSET").toInt() == 1234 ? 1321 : 1234;
    auto const beforeChange = logger.received().size();
    api.tell("RIG.SET_FREQ", QString{}, {{"OFFSET", offset}});
    QJsonObject status;
    ASSERT_TRUE(qvtest::waitFor(
        [&] {
            for (auto const &m : ofType(since(logger, beforeChange), kStatus))
                if (fields(m).value("rx_df").toInt() == offset)
                    status = m;
            return !status.isEmpty();
        },
        60000))
        << station.traced();
    auto const dial = params(api.ask("RIG.GET_FREQ")).value("DIAL").toInteger();
    EXPECT_EQ(fields(status).value("tx_df").toInt(), offset);
    EXPECT_EQ(fields(status).value("frequency").toInteger(), dial + offset);
    EXPECT_EQ(fields(status).value("de_call"), "K1ABC");
    EXPECT_EQ(fields(status).value("mode"), "ZEL");
    EXPECT_EQ(status.value("schema").toInt(), 3);

    // Heartbeats keep coming while the program runs.
    ASSERT_TRUE(heard(0, kHeartbeat, 2)) << station.traced();

    // File, Exit: Close, the last the logger hears of this start.
    ASSERT_TRUE(station.exitByMenu());
    ASSERT_TRUE(heard(0, kClose));
    auto const first = since(logger, 0);
    auto const heartbeats = ofType(first, kHeartbeat);
    std::cout << "[ figures ] heartbeat interval: "
              << heartbeats[1].value("arrived").toDouble() - heartbeats[0].value("arrived").toDouble() << " s\n";
    EXPECT_EQ(ofType(first, kClose).size(), 1u);
    EXPECT_EQ(typeOf(first.back()), kClose);
    std::set<int> kinds;
    for (auto const &m : first) {
        kinds.insert(typeOf(m));
        EXPECT_TRUE(m.value("struct_ok").toBool() && m.value("status_ok").toBool())
            << m.value("hex").toString().toStdString();
        EXPECT_EQ(m.value("from_port"), first.front().value("from_port")); // one socket
    }
    EXPECT_EQ(kinds, (std::set<int>{kHeartbeat, kStatus, kClose}));

    // Accept-requests switched on in the settings file, the program started again: the logger's
    // FreeText reaches the compose box.
    ASSERT_TRUE(station.edit("KIVORAcceptRequests", "true"));
    std::size_t const secondFrom = logger.received().size();
    ASSERT_TRUE(station.start("second"));
    ASSERT_TRUE(heard(secondFrom, kHeartbeat)) << station.traced(); // the logger answers the new port
    ASSERT_NE(composeBox(station.api()), loggerText);
    ASSERT_TRUE(logger.send({{"cmd", "freetext"}, {"text", loggerText}, {"send", false}}));
    EXPECT_TRUE(qvtest::waitFor([&] { return composeBox(station.api()) == loggerText; }, 60000)) << station.traced();
    qvtest::screenshot("kivor_program_free_text");
    ASSERT_TRUE(station.exitByMenu());
    EXPECT_TRUE(heard(secondFrom, kClose));
}

} // namespace

int main(int argc, char **argv) { return qvtest::XProgramMain(argc, argv); }
