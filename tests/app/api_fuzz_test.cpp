// Random local API requests into the real main window's request handler: every type of the
// request set and near misses of them, values and params of every JSON type with extreme numbers,
// read from JSON text as a client's line would be. Nothing may crash or trip a sanitizer; a
// request gets at most one reply, with its own "_ID", for its own asker; a dial set by "DIAL"
// stays within 1 to 2^31-1, the audio offset is never negative and the submode is always one of
// the five.
// Seeded: QV_FUZZ_SEED repeats a run, QV_FUZZ_ROUNDS makes it longer.
#include "TransmitTextEdit.h"
#include "networkRequests.h"
#include "support/window_fixture.h"
#include "ui_mainwindow.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace {

class Requests
{
public:
    explicit Requests(std::uint32_t seed) : rng_{seed}
    {
        qsizetype n = 0;
        auto const *routes = qv::api::routes(&n);
        for (qsizetype i = 0; i < n; ++i)
            types_ << QString::fromLatin1(routes[i].type);
    }

    QStringList const &types() const { return types_; }

    QString type()
    {
        QString t = types_.at(pick(types_.size()));
        switch (pick(10)) {
        case 0:
            return t.toLower();
        case 1:
            return t + QLatin1Char(' ');
        case 2:
            return t.left(pick(t.size()));
        case 3:
            t[pick(t.size())] = QChar(u'A' + pick(26));
            return t;
        case 4:
            return pick(2) ? QStringLiteral("PING") : QString{};
        default:
            return t;
        }
    }

    QJsonValue value(int depth = 0)
    {
        switch (pick(depth > 1 ? 8 : 10)) {
        case 0:
            return QJsonValue{};
        case 1:
            return bool(pick(2));
        case 2:
            return number();
        case 3:
            return QString::number(number().toDouble(), 'g', 17);
        case 4: {
            static char const *const texts[] = {"true",  "FALSE", "no",      "0",  "",    " @ONE ",      "@APRSIS",
                                                "k2xyz", "abc",   "7078000", "-5", "1e9", "@BAD GROUP!", "K1ABC HELLO"};
            return QString::fromLatin1(texts[pick(std::size(texts))]);
        }
        case 5:
            return QString(pick(3000), QChar(u'A' + pick(26)));
        case 6:
        case 7:
            return QString::number(pick(100000) - 50000);
        case 8: {
            QJsonArray list;
            for (int i = pick(5); i > 0; --i)
                list.append(value(depth + 1));
            return list;
        }
        default: {
            QJsonObject map;
            for (int i = pick(3); i > 0; --i)
                map.insert(key(), value(depth + 1));
            return map;
        }
        }
    }

    // Params of any name, and most often those the type reads.
    QJsonObject params(QString const &type)
    {
        static QMap<QString, QStringList> const read{{"RIG.SET_FREQ", {"DIAL", "OFFSET"}},
                                                     {"RX.GET_FREE_OFFSETS", {"SPEED", "LOW", "HIGH"}},
                                                     {"MODE.SET_SPEED", {"SPEED"}},
                                                     {"STATION.SET_HB_INTERVAL", {"INTERVAL"}},
                                                     {"STATION.AUTOREPLY_CONFIRM_RESPONSE", {"CONFIRM_ID"}},
                                                     {"STATION.SET_GROUPS", {"GROUPS"}},
                                                     {"INBOX.GET_MESSAGES", {"CALLSIGN"}},
                                                     {"INBOX.STORE_MESSAGE", {"CALLSIGN", "TEXT"}},
                                                     {"RX.SET_FILTER", {"CENTER", "WIDTH"}}};
        QJsonObject p;
        for (auto const &k : read.value(type))
            if (pick(4) != 0)
                p.insert(k, value());
        for (int i = pick(4); i > 0; --i)
            p.insert(key(), value());
        switch (pick(6)) {
        case 0:
            break; // no "_ID": the reply gets a new one
        case 1:
            p.insert("_ID", value());
            break;
        default:
            p.insert("_ID", qint64(1 + pick(1000000)));
        }
        return p;
    }

private:
    int pick(qsizetype n) { return n <= 1 ? 0 : int(std::uniform_int_distribution<qsizetype>(0, n - 1)(rng_)); }

    QString key()
    {
        static char const *const keys[] = {"DIAL",     "OFFSET",     "SPEED",  "LOW",      "HIGH",
                                           "INTERVAL", "CONFIRM_ID", "GROUPS", "CALLSIGN", "TEXT",
                                           "CENTER",   "WIDTH",      "value",  "FREQ",     "x"};
        return QString::fromLatin1(keys[pick(std::size(keys))]);
    }

    QJsonValue number()
    {
        static double const extremes[] = {0,
                                          1,
                                          -1,
                                          -20,
                                          1500,
                                          2147483647.0,
                                          2147483648.0,
                                          -2147483648.0,
                                          -2147483649.0,
                                          4294967296.0,
                                          9007199254740993.0,
                                          9.2233720368547758e18,
                                          -9.2233720368547758e18,
                                          1.8446744073709552e19,
                                          1e308,
                                          -1e308,
                                          0.5,
                                          7078000.25,
                                          std::numeric_limits<double>::denorm_min()};
        if (pick(3) == 0)
            return qint64(std::uniform_int_distribution<qint64>(std::numeric_limits<qint64>::min(),
                                                                std::numeric_limits<qint64>::max())(rng_));
        if (pick(2))
            return qint64(pick(6000) - 2000);
        return extremes[pick(std::size(extremes))];
    }

    std::mt19937 rng_;
    QStringList types_;
};

bool isSubmode(int s) { return s == 0 || s == 1 || s == 2 || s == 4 || s == 8; }

TEST(ApiFuzz, RandomRequestsIntoTheWindow)
{
    std::uint32_t const seed = qEnvironmentVariableIsSet("QV_FUZZ_SEED") ? qEnvironmentVariableIntValue("QV_FUZZ_SEED")
                                                                         : std::random_device{}();
    int const rounds =
        qEnvironmentVariableIsSet("QV_FUZZ_ROUNDS") ? qEnvironmentVariableIntValue("QV_FUZZ_ROUNDS") : 2500;
    std::cout << "[ seed ] QV_FUZZ_SEED=" << seed << "\n";
    SCOPED_TRACE(seed);

    qvtest::WindowFixture f;
    f.setKey("Configuration/TCPEnabled", true); // replies are emitted for the TCP server
    f.setKey("Configuration/TCPServerPort", 1); // which cannot listen there: nothing leaves
    auto &w = f.start();
    QSignalSpy out{&w, &UI_Constructor::apiSendReply};       // answers to the requests
    QSignalSpy unasked{&w, &UI_Constructor::apiSendMessage}; // status broadcasts and confirmations

    Requests gen{seed};
    EXPECT_EQ(gen.types().size(), 47);
    EXPECT_EQ(QSet<QString>(gen.types().begin(), gen.types().end()).size(), 47);
    QSet<QString> answeredTypes;
    for (int round = 0; round < rounds; ++round) {
        QString const type = gen.type();
        QJsonObject const json{{"type", type}, {"value", gen.value()}, {"params", gen.params(type)}};
        QByteArray const text = QJsonDocument(json).toJson(QJsonDocument::Compact);
        SCOPED_TRACE(text.left(400).toStdString());
        Message const request = Message::fromJson(text);
        qint64 const id = request.id();
        if (round % 16 == 0) // what the requests started runs meanwhile (rig reports too)
            QCoreApplication::processEvents();
        quint64 const dialBefore = w.m_freqNominal;
        bool const monitoringBefore = w.m_monitoring;
        out.clear();
        unasked.clear();
        // Most as a TCP client's, some as if they came by UDP (no asker).
        ApiAsker const asker = round % 5 == 0 ? ApiAsker{} : ApiAsker{7, quint64(round) + 1};
        w.networkMessage(request, asker);

        int replies = 0;
        for (auto const &args : std::as_const(out)) {
            auto const m = args.at(0).value<Message>();
            ++replies;
            EXPECT_EQ(args.at(1).value<ApiAsker>(), asker) << m.toJson().toStdString();
            if (id != 0)
                EXPECT_EQ(m.id(), id) << m.toJson().toStdString();
            else
                EXPECT_GT(m.id(), 0) << m.toJson().toStdString();
            answeredTypes << request.type();
        }
        ASSERT_LE(replies, 1);
        for (auto const &args : std::as_const(unasked))
            EXPECT_LE(args.at(0).value<Message>().id(), 0) << args.at(0).value<Message>().toJson().toStdString();

        if (w.m_freqNominal != dialBefore && !monitoringBefore && w.m_monitoring &&
            w.m_freqNominal == w.m_dialFrequencySetting) {
            // Monitoring switched on returns to the last monitored dial frequency.
            EXPECT_EQ(w.m_freqNominal, w.m_dialFrequencySetting);
        } else if (w.m_freqNominal != dialBefore) {
            EXPECT_EQ(request.type(), "RIG.SET_FREQ");
            EXPECT_GE(w.m_freqNominal, 1u);
            EXPECT_LE(w.m_freqNominal, 2147483647u);
            EXPECT_EQ(w.m_freqNominal, request.params().value("DIAL").toULongLong());
        }
        ASSERT_GE(w.m_freq, 0);
        ASSERT_TRUE(isSubmode(w.m_nSubMode)) << w.m_nSubMode;
        if (round % 200 == 199) { // keep what the requests queue from piling up without end
            w.on_stopTxButton_clicked();
            w.resetQueue();
        }
    }
    // Requests of most types were answered (a few never reply, and some replies need state).
    EXPECT_GE(answeredTypes.size(), 30) << answeredTypes.values().join(' ').toStdString();
}

} // namespace
