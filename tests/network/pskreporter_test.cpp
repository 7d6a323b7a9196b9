// PSK Reporter client: IPFIX messages caught by a loopback collector and decoded by tshark;
// de-duplication, the eclipse rule, holding small reports and splitting large ones.
#include "PSKReporter.h"
#include "log_capture.h"
#include "qt_wait.h"
#include "tshark_ipfix.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QUdpSocket>

#include <gtest/gtest.h>
#include <memory>

using qvtest::waitFor;

namespace {
// Band lookup handed to the reporter, which treats the same call on two bands as two spots. Both
// limits of a band are included, and a frequency outside the two bands gives a null string.
QString band_of(quint64 f)
{
    if (f >= 14000000 && f <= 14350000)
        return QStringLiteral("20m");
    if (f >= 7000000 && f <= 7300000)
        return QStringLiteral("40m");
    return {};
}

// Fields requested from tshark; each row maps a name to the list of values found in one datagram.
// The enterprise_private_entry values are hex text, six to a spot record, and the tests index into
// that list by position.
QStringList const kFields = {
    QStringLiteral("cflow.version"),
    QStringLiteral("cflow.len"),
    QStringLiteral("cflow.sequence"),
    QStringLiteral("cflow.od_id"),
    QStringLiteral("cflow.flowset_id"),
    QStringLiteral("cflow.template_id"),
    QStringLiteral("cflow.template_ipfix_field_type_enterprise"),
    QStringLiteral("cflow.template_ipfix_field_pen"),
    QStringLiteral("cflow.template_field_length"),
    QStringLiteral("cflow.template_ipfix_scope_field_count"),
    QStringLiteral("cflow.enterprise_private_entry"),
    QStringLiteral("cflow.abstimestart"),
};

struct Set
{
    quint16 id;
    QByteArray body; // after the 4-byte set header, padding included
};

// Reads a big-endian number. The casts to quint8 stop bytes above 0x7f from being sign-extended
// where char is signed. The caller must make sure that at + 1 lies inside the array.
quint16 be16(QByteArray const &b, qsizetype at) { return quint16((quint8(b[at]) << 8) | quint8(b[at + 1])); }

// Walks the sets that follow the 16-byte IPFIX message header. A set's length counts its own
// 4-byte header, so a length of 60 gives a body of 56 bytes. A length below 4 or one that runs
// past the end stops the walk, which also rules out an endless loop on zero; the sets found so far
// are returned.
std::vector<Set> sets_of(QByteArray const &message)
{
    std::vector<Set> out;
    for (qsizetype at = 16; at + 4 <= message.size();) {
        quint16 const id = be16(message, at);
        quint16 const len = be16(message, at + 2);
        if (len < 4 || at + len > message.size())
            break;
        out.push_back({id, message.mid(at + 4, len - 4)});
        at += len;
    }
    return out;
}

// The strings of the receiver information record (raw bytes: tshark leaves this set undecoded).
QStringList receiver_strings(QByteArray const &message)
{
    // Each string follows a single length byte: "K1ABC" takes 6 bytes, so the next length is at
    // offset 6. Reading stops after four strings, so that the padding is not taken for empty ones.
    // The template describing this record sits in a set with id 3 and is skipped. Without a 20706
    // set the result is empty.
    for (auto const &s : sets_of(message)) {
        if (s.id != 20706)
            continue;
        QStringList out;
        qsizetype at = 0;
        for (int i = 0; i < 4 && at < s.body.size(); ++i) {
            int const n = quint8(s.body[at]);
            out << QString::fromUtf8(s.body.mid(at + 1, n));
            at += 1 + n;
        }
        return out;
    }
    return {};
}

class Collector
{
public:
    Collector()
    {
        // Port 0 lets the system pick a free port, which the fixture then passes to the reporter.
        socket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            // Takes everything that is waiting, because one readyRead signal can stand for several
            // datagrams and is not repeated while some remain unread.
            while (socket.hasPendingDatagrams())
                datagrams.push_back(socket.receiveDatagram().data());
        });
    }
    // n is the total since construction, not the number of new arrivals. Returns false if the time
    // runs out first.
    bool waitForCount(std::size_t n, int timeoutMs = 20000)
    {
        return waitFor([&] { return datagrams.size() >= n; }, timeoutMs);
    }
    QUdpSocket socket;
    std::vector<QByteArray> datagrams;
};

class PskReporter : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_NE(collector.socket.localPort(), 0);
        reporter = std::make_unique<PSKReporter>(band_of, QStringLiteral("QuorvexMax 0.1"), QStringLiteral("127.0.0.1"),
                                                 collector.socket.localPort());
        // Intervals this long keep the timers from firing during a test, so reports leave only
        // when flush() asks for them or a test shortens the intervals. Timing and clock are set
        // before start().
        reporter->setTimingForTesting(3600000, 3600000);
        // The lambda reads the member on each call, so a test moves de-duplication time forward
        // simply by adding seconds to clock.
        reporter->setDedupeClockForTesting([this] { return clock; });
        reporter->start();
        reporter->setLocalStation(QStringLiteral("K1ABC"), QStringLiteral("FN42"), QStringLiteral("dipole"));
    }
    // Destroys the reporter while the clock and the collector it uses still exist. Those two are
    // not reset, which matters to tests that call TearDown() and SetUp() themselves.
    void TearDown() override { reporter.reset(); }
    void add(QString const &call, quint64 f, int snr = -10, QString const &grid = QStringLiteral("EM10"),
             QDateTime const &time = QDateTime{QDate{2024, 5, 6}, QTime{7, 8, 9}, Qt::UTC})
    {
        reporter->addRemoteStation(call, grid, f, QStringLiteral("ZEL"), snr, time);
    }
    // Forced report cycle; returns the datagrams it sent.
    std::vector<QByteArray> flush()
    {
        // The collector keeps datagrams for the whole test, so the earlier count marks where this
        // cycle's begin. If nothing arrives in time the result is empty, which the callers notice
        // by its size or by a missing row.
        std::size_t const before = collector.datagrams.size();
        reporter->sendReport(false);
        collector.waitForCount(before + 1);
        // every datagram of the cycle was written before sendReport returned; let them all in
        waitFor([&] { return !collector.socket.hasPendingDatagrams(); });
        QCoreApplication::processEvents();
        return {collector.datagrams.begin() + qsizetype(before), collector.datagrams.end()};
    }

    Collector collector;
    std::unique_ptr<PSKReporter> reporter;
    qint64 clock = 1715000000;
};
} // namespace

TEST_F(PskReporter, FirstThreeMessagesCarryTheTemplatesAndSequenceCountsMessages)
{
    std::vector<QByteArray> sent;
    // No spots are queued, yet each forced cycle still sends a message with the receiver record.
    // The sequence number therefore goes up by one per message, from 1 to 4, and not per spot.
    for (int i = 0; i < 4; ++i)
        for (auto const &d : flush())
            sent.push_back(d);
    ASSERT_EQ(sent.size(), 4u);
    QString errors;
    auto const rows = qvtest::tsharkFields(sent, kFields, &errors);
    ASSERT_EQ(rows.size(), 4u) << errors.toStdString();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i]["cflow.version"], QStringList{"10"});
        EXPECT_EQ(rows[i]["cflow.sequence"], QStringList{QString::number(i + 1)});
        EXPECT_EQ(rows[i]["cflow.od_id"], QStringList{QString::number(reporter->observationDomain())});
        EXPECT_EQ(rows[i]["cflow.len"], QStringList{QString::number(sent[i].size())});
        EXPECT_EQ(sent[i].size() % 4, 0);
        QStringList const sets = i < 3 ? QStringList{"2", "3", "20706"} : QStringList{"20706"};
        EXPECT_EQ(rows[i]["cflow.flowset_id"], sets);
        EXPECT_EQ(receiver_strings(sent[i]), (QStringList{"K1ABC", "FN42", "QuorvexMax 0.1", "dipole"}));
    }
    // The templates as tshark reads them: spot template 20707 and options template 20706 (scope 0).
    EXPECT_EQ(rows[0]["cflow.template_id"], (QStringList{"20707", "20706"}));
    EXPECT_EQ(rows[0]["cflow.template_ipfix_field_type_enterprise"], (QStringList{"1", "5", "6", "10", "3", "11"}));
    EXPECT_EQ(rows[0]["cflow.template_ipfix_field_pen"], QStringList(6, QStringLiteral("30351")));
    // Seven lengths against six enterprise types: the last field, the 4-byte time, is a standard
    // element without an enterprise number. 65535 is the IPFIX mark for variable length.
    EXPECT_EQ(rows[0]["cflow.template_field_length"], (QStringList{"65535", "5", "1", "65535", "65535", "1", "4"}));
    // tshark flags the options template's scope count 0 and reads none of its fields: raw bytes.
    EXPECT_EQ(rows[0]["cflow.template_ipfix_scope_field_count"], QStringList{"0"});
    // Byte layout of the template sets: 60 and 44 bytes, the options set ending in two zero bytes.
    auto const s = sets_of(sent[0]);
    ASSERT_GE(s.size(), 3u);
    // 4 bytes of set header, 4 of template header, six enterprise fields of 8 and one standard
    // field of 4 make 60. The options set has 4, then 6 of header with the scope count, four
    // fields of 8 and 2 of padding, which makes 44.
    EXPECT_EQ(s[0].body.size() + 4, 60);
    EXPECT_EQ(s[1].body.size() + 4, 44);
    EXPECT_EQ(s[1].body.right(2), QByteArray(2, '\0'));
    // 50e2 is 20706, followed by four fields and scope count 0. Each field has the enterprise bit
    // set on its type (8002 is type 2), the variable length ffff and the enterprise number
    // 0000768f, which is 30351.
    EXPECT_EQ(s[1].body.toHex(), QByteArray{"50e200040000"
                                            "8002ffff0000768f8004ffff0000768f8008ffff0000768f8009ffff0000768f0000"});
}

TEST_F(PskReporter, SpotRecordsDecodeAsSentWithStringsCutOnCharacterBoundaries)
{
    QDateTime const heard{QDate{2024, 5, 6}, QTime{7, 8, 9}, Qt::UTC};
    add(QStringLiteral("K2XYZ"), 14078500, -12, QStringLiteral("EM10"), heard);
    // Both strings exceed the 254 bytes that are kept. The call is cut to 254 letters; the
    // locator, 400 bytes in UTF-8, to 127 whole characters of 2 bytes.
    add(QString(300, QLatin1Char('A')), 14078600, 5, QString(200, QChar{0xe9}), heard); // 2-byte characters
    auto const sent = flush();
    ASSERT_EQ(sent.size(), 1u);
    auto const rows = qvtest::tsharkFields(sent, kFields);
    ASSERT_EQ(rows.size(), 1u);
    QStringList const e = rows[0]["cflow.enterprise_private_entry"];
    // Two records of six enterprise fields. The time is not among them, as tshark reports it under
    // abstimestart. Entries 6 to 11 belong to the second record, so its locator is entry 10.
    ASSERT_EQ(e.size(), 12) << e.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(e[0], QStringLiteral("4b3258595a"));
    EXPECT_EQ(e[1], QStringLiteral("0000d6d224")); // 14,078,500 Hz in five bytes
    EXPECT_EQ(e[2], QStringLiteral("f4"));         // -12 dB
    EXPECT_EQ(e[3], QStringLiteral("5a454c"));
    EXPECT_EQ(e[4], QStringLiteral("454d3130"));
    EXPECT_EQ(e[5], QStringLiteral("01"));
    EXPECT_EQ(QByteArray::fromHex(e[6].toLatin1()), QByteArray(254, 'A'));
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromHex(e[10].toLatin1())), QString(127, QChar{0xe9}));
    EXPECT_EQ(rows[0]["cflow.abstimestart"].size(), 2);
    // Only this part of the text is compared, so the rest of tshark's date format does not matter.
    EXPECT_TRUE(rows[0]["cflow.abstimestart"][0].contains(QStringLiteral("2024 07:08:09")))
        << rows[0]["cflow.abstimestart"][0].toStdString();
}

TEST_F(PskReporter, RepeatsOfACallOnABandWithinAnHour)
{
    struct Case
    {
        char const *name;
        std::function<void(PskReporter &)> steps;
        int spots;       // records in the final forced report
        QString lastSnr; // SNR byte of the last record, hex
    };
    // The cases place spots around this moment: 21600 seconds is exactly six hours, tested on both
    // sides and still inside the window, while 25200 is seven hours and outside it.
    QDateTime const eclipse{QDate{2026, 8, 12}, QTime{17, 47, 5}, Qt::UTC};
    Case const cases[] = {
        {"second report replaces the queued first",
         [](PskReporter &t) {
             t.add(QStringLiteral("K2XYZ"), 14078500, -20);
             t.add(QStringLiteral("K2XYZ"), 14079000, -3, QStringLiteral("EM11"));
         },
         1, QStringLiteral("fd")},
        {"20 m and 40 m are two",
         [](PskReporter &t) {
             t.add(QStringLiteral("K2XYZ"), 14078500, -20);
             t.add(QStringLiteral("K2XYZ"), 7078500, -3);
         },
         2, QStringLiteral("fd")},
        {"within six hours of an eclipse every report counts",
         [eclipse](PskReporter &t) {
             t.add(QStringLiteral("K2XYZ"), 14078500, -20, QStringLiteral("EM10"), eclipse.addSecs(-21600));
             t.add(QStringLiteral("K2XYZ"), 14078500, -3, QStringLiteral("EM10"), eclipse.addSecs(21600));
         },
         2, QStringLiteral("fd")},
        {"seven hours away it does not",
         [eclipse](PskReporter &t) {
             t.add(QStringLiteral("K2XYZ"), 14078500, -20, QStringLiteral("EM10"), eclipse.addSecs(25200));
             t.add(QStringLiteral("K2XYZ"), 14078500, -3, QStringLiteral("EM10"), eclipse.addSecs(25200));
         },
         1, QStringLiteral("fd")},
        {"an hour later it is new again",
         [](PskReporter &t) {
             t.add(QStringLiteral("K2XYZ"), 14078500, -20);
             // Moves only the de-duplication clock, to just past the hour. The reception time
             // passed to add() stays the same, so the spot counts as new because of the clock
             // alone.
             t.clock += 3601;
             t.add(QStringLiteral("K2XYZ"), 14078500, -3);
         },
         2, QStringLiteral("fd")},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.name);
        // A new reporter for each case, so that no call is remembered from the case before. The
        // collector keeps its old datagrams, and flush() returns just the new ones.
        TearDown();
        SetUp();
        c.steps(*this);
        auto const sent = flush();
        ASSERT_EQ(sent.size(), 1u);
        auto const rows = qvtest::tsharkFields(sent, kFields);
        QStringList const e = rows.at(0)["cflow.enterprise_private_entry"];
        ASSERT_EQ(e.size(), 6 * c.spots) << e.join(QLatin1Char(' ')).toStdString();
        // The SNR is the third of six fields, hence fourth from the end. As a signed byte, -3 is
        // 256 - 3 = 253, or fd, which shows that the later report is the last one sent.
        EXPECT_EQ(e[e.size() - 4], c.lastSnr);
    }

    // Once sent, a repeat within the hour is dropped.
    TearDown();
    SetUp();
    add(QStringLiteral("K2XYZ"), 14078500);
    // Sends the first spot, so the next one meets a call that has been reported and not one still
    // in the queue, which it would replace. The later frequency differs by 400 Hz but lies in the
    // same band.
    flush();
    add(QStringLiteral("K2XYZ"), 14078900);
    auto const sent = flush();
    auto const rows = qvtest::tsharkFields(sent, kFields);
    EXPECT_TRUE(rows.at(0)["cflow.enterprise_private_entry"].isEmpty());
}

TEST_F(PskReporter, SmallReportsWaitForTheForcedCycle)
{
    qvtest::LogCapture log{QStringLiteral("pskreporter.zel.debug=true")};
    add(QStringLiteral("K2XYZ"), 14078500);
    add(QStringLiteral("K3DEF"), 14078600);
    add(QStringLiteral("K4GHI"), 14078700);
    // Shortened only after all three spots are queued, so that the first cycle finds them
    // together.
    reporter->setTimingForTesting(20, 3600000); // unforced cycles now; every fourth is forced
    ASSERT_TRUE(collector.waitForCount(1));
    // Stops the fast cycles before the checks, or further messages could arrive while the
    // datagrams are being counted.
    reporter->setTimingForTesting(3600000, 3600000);
    // The first cycle packed them and held the message back; the fourth, forced, sent it.
    EXPECT_EQ(collector.datagrams.size(), 1u);
    EXPECT_EQ(log.count(QStringLiteral("[PSK]pending spots: 3")), 1) << log.all().toStdString();
    EXPECT_EQ(log.count(QStringLiteral("[PSK]sent spots")), 1);
    EXPECT_LE(collector.datagrams.front().size(), 508);
    auto const rows = qvtest::tsharkFields(collector.datagrams, kFields);
    EXPECT_EQ(rows.at(0)["cflow.enterprise_private_entry"].size(), 18);
    // The cycles that held the message back used up no sequence number.
    EXPECT_EQ(rows.at(0)["cflow.sequence"], QStringList{"1"});
}

TEST_F(PskReporter, LargeReportsSplitAtTenThousandBytes)
{
    // A record takes 52 bytes: 32 for the call with its length byte, 5 for the frequency, 1 for
    // the SNR, 4 for the mode, 5 for the locator, 1 more byte and 4 for the time. 400 of them make
    // 20800 bytes, too many for one datagram.
    int const n = 400;
    for (int i = 0; i < n; ++i)
        add(QStringLiteral("K%1ABCDEFGHIJKLMNOPQRSTUVWXYZ").arg(i, 4, 10, QLatin1Char('0')), 14078500 + quint64(i));
    auto const sent = flush();
    ASSERT_GE(sent.size(), 2u);
    auto const rows = qvtest::tsharkFields(sent, kFields);
    ASSERT_EQ(rows.size(), sent.size());
    // Runs on across the datagrams, so a record lost, repeated or moved at a split shows up as a
    // wrong call.
    int next = 0;
    for (std::size_t d = 0; d < sent.size(); ++d) {
        EXPECT_LE(sent[d].size(), 10000);
        QStringList const e = rows[d]["cflow.enterprise_private_entry"];
        ASSERT_EQ(e.size() % 6, 0);
        for (int r = 0; r < e.size(); r += 6, ++next)
            EXPECT_EQ(QString::fromLatin1(QByteArray::fromHex(e[r].toLatin1())),
                      QStringLiteral("K%1ABCDEFGHIJKLMNOPQRSTUVWXYZ").arg(next, 4, 10, QLatin1Char('0')));
    }
    EXPECT_EQ(next, n); // none lost, in order: the overflowing record opened the next datagram
    // The first datagram must be nearly full. Another record needs 52 bytes and padding at most 3,
    // so less than 60 bytes may remain unused when the split comes.
    EXPECT_GT(sent[0].size(), 10000 - 60);
}
