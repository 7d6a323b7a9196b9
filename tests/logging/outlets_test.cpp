// The outside-logger outlets and the fan-out of a logged contact, against loopback fakes: a
// recording TCP server as the N3FJP logger (with the real TCPClient), a UDP listener as N1MM
// Logger, recording functions for the API output, KIVORA and the warning boxes.
#include "ADIF.h"
#include "Bands.h"
#include "ContactFanOut.h"
#include "LogBook.h"
#include "Outlets.h"
#include "TCPClient.h"
#include "logging_support.h"
#include "qt_print.h"
#include "qt_wait.h"
#include "recording_tcp_server.h"
#include "udp_listener.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace qvlogtest;
using qvtest::waitFor;

namespace {

// Sends one made-up contact through each outlet and compares what arrives with text spelled out by
// hand. The N3FJP tests share expectedCommand(), the wanted string, and command(), the produced
// one, with matching defaults. RecordingSender sits between an outlet and the real client, so both
// the calls and the bytes at the fake server can be checked. FanOutTest has its recording
// functions append to one events list, which makes the order across them testable. Log checks go
// out after send() has returned, so tests wait with waitFor() before they read a fake's bytes.
QDateTime utc(char const *s) { return QDateTime::fromString(QString::fromLatin1(s), Qt::ISODate).toUTC(); }

QString const kHead = "<CMD><ADDDIRECT><EXCLUDEDUPES>TRUE</EXCLUDEDUPES><STAYOPEN>FALSE</STAYOPEN>";

// The default band is "20" here but "20m" in command(), so each comparison also covers the dropped
// m. The time is 9:05 for an input of 09:05:07: no leading zero, no seconds. Extras belong after
// fldRstR and directly before the closing CMD.
QString expectedCommand(QString const &extras, QString const &call = "K1ABC", QString const &band = "20",
                        QString const &comments = "hi")
{
    return kHead + "<fldDateStr>2024/03/05</fldDateStr><fldTimeOnStr>9:05</fldTimeOnStr><fldCall>" + call +
           "</fldCall><fldGridR>FN42</fldGridR><fldBand>" + band +
           "</fldBand><fldFrequency>14.078000</fldFrequency><fldMode>ZEL</fldMode><fldOperator>W9XY</fldOperator>"
           "<fldNameR>Ann</fldNameR><fldComments>" +
           comments + "</fldComments><fldRstS>-10</fldRstS><fldRstR>+05</fldRstR>" + extras + "</CMD>";
}

// Must keep the same defaults as expectedCommand(). A value changed on one side only makes every
// row of the table fail.
QString command(QVariantMap const &extras, QString const &call = "K1ABC", QString const &band = "20m",
                QString const &comments = "hi", QString const &name = "Ann")
{
    return N3FJP::command(utc("2024-03-05T09:05:07Z"), call, "FN42", band, "14.078000", "W9XY", name, comments, "-10",
                          "+05", extras);
}

TEST(N3FJP, MapHasItsSixtyKeys)
{
    // The count catches an entry lost or added by accident; the lookups then sample the kinds of
    // key, including "*8" for a numbered slot. COMMENT_INTL shares fldComments with the contact's
    // own comment, which is why that extra gives a second element below.
    EXPECT_EQ(60, N3FJP_ADIF_MAP.size());
    EXPECT_EQ("fldModeContest", N3FJP_ADIF_MAP.value("CONTEST_ID"));
    EXPECT_EQ("fldSPCNum", N3FJP_ADIF_MAP.value("SRX"));
    EXPECT_EQ("fldOther8", N3FJP_ADIF_MAP.value("*8"));
    EXPECT_EQ("fldComments", N3FJP_ADIF_MAP.value("COMMENT_INTL"));
}

TEST(N3FJP, Commands)
{
    struct Case
    {
        char const *what;
        QString command, expected;
    };
    // QVariantMap iterates in key order whatever the order of insertion, so the command sees AGE,
    // B1 to B9, then STATE. B1 to B8 fill fldOther1 to fldOther8, B9 finds no slot and ends the
    // list, and STATE is never reached.
    QVariantMap nine;
    for (int i = 1; i <= 9; ++i)
        nine.insert(QStringLiteral("B%1").arg(i), i);
    nine.insert("STATE", "MA"); // named, but after the ninth unnamed one
    nine.insert("AGE", "33");   // named and before them: kept
    // Extras follow the sorted keys: aaa, bbb and call land in fldOther1, 2 and 3 although bbb was
    // given first. In text values the angle brackets, CR, LF and form feed are dropped while the
    // slash stays, so "<b>x</b>" becomes "bx/b".
    Case const cases[] = {
        {"no extra fields", command({}), expectedCommand("")},
        {"named extras in key order, a second comments element",
         command({{"SRX", "007"}, {"CONTEST_ID", "TEST"}, {"COMMENT_INTL", "intl"}}),
         expectedCommand("<fldComments>intl</fldComments><fldModeContest>TEST</fldModeContest>"
                         "<fldSPCNum>007</fldSPCNum>")},
        {"unnamed extras take the other slots; lower case is not a name",
         command({{"bbb", "2"}, {"aaa", "1"}, {"call", "X"}}),
         expectedCommand("<fldOther1>1</fldOther1><fldOther2>2</fldOther2><fldOther3>X</fldOther3>")},
        {"the ninth unnamed field ends the list, named ones after it too", command(nine),
         expectedCommand("<fldAge>33</fldAge><fldOther1>1</fldOther1><fldOther2>2</fldOther2><fldOther3>3</fldOther3>"
                         "<fldOther4>4</fldOther4><fldOther5>5</fldOther5><fldOther6>6</fldOther6>"
                         "<fldOther7>7</fldOther7><fldOther8>8</fldOther8>")},
        {"band names lose their lower-case m", command({}, "K1ABC", "70cm"), expectedCommand("", "K1ABC", "70c")},
        {"outside every band", command({}, "K1ABC", ""), expectedCommand("", "K1ABC", "")},
        {"received text cannot close an element or add a command",
         command({{"NOTES", "<b>x</b>"}}, "K1ABC</fldCall><fldCall>EVIL", "20m",
                 "ok</fldComments></CMD>\r\n<CMD><ADDDIRECT><fldCall>X\f"),
         expectedCommand("<fldOther1>bx/b</fldOther1>", "K1ABC/fldCallfldCallEVIL", "20",
                         "ok/fldComments/CMDCMDADDDIRECTfldCallX")},
    };
    // EXPECT rather than ASSERT, so one bad row does not hide the others; the what text tells
    // which row failed.
    for (auto const &c : cases)
        EXPECT_EQ(c.expected, c.command) << c.what;
}

// The logger TCP client, with every call it is asked to make recorded with its time.
struct RecordingSender
{
    struct Call
    {
        qint64 atMs;
        quint16 port;
        QByteArray message;
        int msecs;
        bool ok;
    };
    TCPClient client;
    QElapsedTimer clock;
    QList<Call> calls;
    // The clock has to run before the first call, since elapsed() means nothing on a timer that
    // was not started.
    RecordingSender() { clock.start(); }
    // The returned function holds a pointer to this object, so the recorder must outlive the
    // outlet that uses it. The tests declare it first for that reason.
    N3FJP::Outlet::Sender sender()
    {
        return [this](QString const &host, quint16 port, QByteArray const &message, bool crlf, int msecs) {
            // The entry is added after the client returns, so atMs is the time the call finished,
            // and failed sends are recorded as well.
            bool const ok = client.sendNetworkMessage(host, port, message, crlf, msecs);
            calls.append({clock.elapsed(), port, message, msecs, ok});
            return ok;
        };
    }
};

TEST(N3FJP, OutletSendsTheCommandThenTheLogCheck)
{
    qvtest::RecordingTcpServer logger;
    RecordingSender rec;
    N3FJP::Outlet outlet(rec.sender());
    QString const first = command({}), second = command({}, "G4ABC");
    ASSERT_TRUE(outlet.send("127.0.0.1", logger.port(), first));
    ASSERT_TRUE(outlet.send("127.0.0.1", logger.port(), second));
    QByteArray const check = "<CMD><CHECKLOG></CMD>\r\f";
    // Both contacts come before either check, because the checks are delayed and the second
    // contact is sent at once. Each check is the CHECKLOG command followed by CR LF CR FF.
    QByteArray const wire = first.toLatin1() + "\r\f" + second.toLatin1() + "\r\f" + check +
                            QByteArray::fromHex("0d0a0d0c") + check + QByteArray::fromHex("0d0a0d0c");
    ASSERT_TRUE(waitFor([&] { return logger.allBytes().size() >= wire.size(); }));
    EXPECT_EQ(wire, logger.allBytes());
    EXPECT_EQ(1, logger.count()); // one connection for both contacts

    // Calls 0 and 1 are the contacts, 2 and 3 the first check, 4 and 5 the second: a check takes
    // two calls. Contacts get a 500 ms timeout, checks 100 ms.
    ASSERT_EQ(6, rec.calls.size());
    EXPECT_EQ(500, rec.calls[0].msecs);
    EXPECT_EQ(100, rec.calls[2].msecs);
    EXPECT_EQ(100, rec.calls[3].msecs);
    // Each check is timed from its own contact, 2 against 0 and 4 against 1. Only a lower bound is
    // tested, so a slow machine cannot fail it.
    EXPECT_GE(rec.calls[2].atMs - rec.calls[0].atMs, 300);
    EXPECT_GE(rec.calls[4].atMs - rec.calls[1].atMs, 300);
}

TEST(N3FJP, InjectedTextArrivesAsPlainText)
{
    qvtest::RecordingTcpServer logger;
    RecordingSender rec;
    N3FJP::Outlet outlet(rec.sender());
    ASSERT_TRUE(outlet.send("127.0.0.1", logger.port(),
                            command({{"NOTES", "</fldOther1></CMD><CMD><ADDDIRECT>"}}, "K1ABC</fldCall><fldCall>EVIL",
                                    "20m", "x</CMD>\r\n<CMD><CHECKLOG></CMD>")));
    // With a single contact there is a single check, so its closing bytes mean that everything has
    // arrived.
    ASSERT_TRUE(waitFor([&] { return logger.allBytes().endsWith(QByteArray::fromHex("0d0a0d0c")); }));
    QByteArray const bytes = logger.allBytes();
    // Cut at the first terminator, because the check that follows holds a CMD element of its own
    // and would spoil the counts.
    QByteArray const first = bytes.left(bytes.indexOf("\r\f"));
    EXPECT_EQ(1, first.count("<CMD>"));
    EXPECT_EQ(1, first.count("<fldCall>"));
    EXPECT_TRUE(first.contains("<fldCall>K1ABC/fldCallfldCallEVIL</fldCall>"));
    EXPECT_TRUE(first.contains("<fldComments>x/CMDCMDCHECKLOG/CMD</fldComments>"));
    EXPECT_TRUE(first.contains("<fldOther1>/fldOther1/CMDCMDADDDIRECT</fldOther1></CMD>"));
}

TEST(N3FJP, NoLogCheckAfterAFailedSend)
{
    RecordingSender rec;
    N3FJP::Outlet outlet(rec.sender());
    quint16 const closed = qvtest::unusedTcpPort();
    EXPECT_FALSE(outlet.send("127.0.0.1", closed, command({})));
    // A later send that works: once its check has gone out, a check of the failed one would have too.
    qvtest::RecordingTcpServer logger;
    ASSERT_TRUE(outlet.send("127.0.0.1", logger.port(), command({})));
    // Four calls are due: the failed contact, the good contact and the two calls of the good one's
    // check.
    ASSERT_TRUE(waitFor([&] { return rec.calls.size() >= 4; }));
    // Running into the timeout is the wanted outcome here, so the result is ignored; the wait only
    // gives a fifth call time to show up.
    waitFor([&] { return rec.calls.size() > 4; }, 100);
    ASSERT_EQ(4, rec.calls.size());
    EXPECT_EQ(closed, rec.calls[0].port);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(logger.port(), rec.calls[i].port);
}

TEST(N1MM, OneDatagramWithTheRecordOrMinusOneForAName)
{
    qvtest::UdpListener n1mm;
    // The comment literal is split before its last "e" because a hex escape takes in every hex
    // digit after it: \x9fe would be read as one escape.
    QByteArray const record = ADIF::QSOToADIF("K1ABC", "FN42", "MFSK", "ZEL", "-10", "+05", utc("2024-03-05T09:05:07Z"),
                                              utc("2024-03-05T09:15:00Z"), "20m",
                                              QString::fromUtf8("gr\xc3\xbc\xc3\x9f"
                                                                "e"),
                                              QString::fromUtf8("\xc5\x81ukasz"), "14.078000", "W9XY", "EN52", "", {});
    // The return value is the number of bytes sent: the record plus the six of " <eor>", the space
    // included.
    EXPECT_EQ(record.size() + 6, N1MM::send("127.0.0.1", n1mm.port(), record));
    ASSERT_TRUE(waitFor([&] { return n1mm.count() == 1; }));
    EXPECT_EQ(record + " <eor>", n1mm.datagrams()[0].data());
#ifdef QV_ADIF_JS
    QTemporaryDir dir;
    // The datagram as received is parsed, not the record it was made from, so the appended end
    // marker is part of what is tested.
    writeFile(dir.filePath("n1mm.adi"), n1mm.datagrams()[0].data());
    QJsonArray const records = peerParse(dir.filePath("n1mm.adi")).value("records").toArray();
    ASSERT_EQ(1, records.size());
    QJsonObject const r = records[0].toObject();
    EXPECT_EQ("MFSK", r.value("mode").toString());
    EXPECT_EQ("ZEL", r.value("submode").toString());
    EXPECT_EQ("14.078000", r.value("freq").toString());
    EXPECT_EQ(QString::fromUtf8("\xc5\x81ukasz"), r.value("name").toString());
    EXPECT_EQ(QString::fromUtf8("gr\xc3\xbc\xc3\x9f"
                                "e"),
              r.value("comment").toString());
#endif
    // A host name gives -1 and sends nothing. The count of 1 below is still the datagram from the
    // first send.
    EXPECT_EQ(-1, N1MM::send("n1mm-host", n1mm.port(), record));
    waitFor([&] { return n1mm.count() > 1; }, 200);
    EXPECT_EQ(1, n1mm.count());
}

// Gives each test a filled contact, settings aimed at the loopback fakes and a visible dialog. A
// test changes only what it needs before calling accept().
class FanOutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Pins the default locale so that text formatted with it does not depend on the machine.
        // It is process-wide, hence the reset in TearDown().
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        contact.dateTimeOn = utc("2024-03-05T09:05:07Z");
        contact.dateTimeOff = utc("2024-03-05T09:15:59Z");
        contact.call = "K1ABC";
        contact.grid = "FN42";
        contact.dialFrequency = 14078000;
        contact.mode = "MFSK";
        contact.submode = "ZEL";
        contact.rptSent = "-10";
        contact.rptReceived = "+05";
        contact.comments = "hi";
        contact.name = QString::fromUtf8("\xc5\x81ukasz"); // a letter outside Latin-1
        contact.operatorCall = "W9XY";
        contact.myCall = "W9XY";
        contact.myGrid = "EN52";
        contact.additionalFields = {{"SRX", "7"}};
        // Built last, from the fields set above. It is a snapshot: a test that changes a field of
        // contact must rebuild it. The band and frequency text are written by hand and must agree
        // with dialFrequency, 14078000 Hz being 14.078000 MHz on 20m.
        contact.adif = ADIF::QSOToADIF(contact.call, contact.grid, contact.mode, contact.submode, contact.rptSent,
                                       contact.rptReceived, contact.dateTimeOn, contact.dateTimeOff, "20m",
                                       contact.comments, contact.name, "14.078000", contact.myCall, contact.myGrid,
                                       contact.operatorCall, contact.additionalFields);
        // Filled by position, so the values must follow the member order of FanOutSettings; two
        // swapped flags would still compile.
        settings = {true, false, true, true, "127.0.0.1", n1mm.port(), true, true, "127.0.0.1", logger.port(), true};
        outlets.bandName = [this](Radio::Frequency f) { return bands.find(f); };
        outlets.sendNetworkMessage = [this](QString const &type, QString const &value, QVariantMap const &params) {
            events << "api " + type;
            apiValue = value;
            apiParams = params;
        };
        outlets.kivoraQSOLogged = [this](LoggedContact const &c) { events << "kivora QSOLogged " + c.call; };
        outlets.kivoraLoggedADIF = [this](QByteArray const &adif) {
            events << "kivora LoggedADIF " + QString::number(adif.size());
        };
        // The suffix records whether the dialog was visible at the moment of the warning. Expected
        // strings without it therefore prove that it was hidden by then.
        outlets.warning = [this](QString const &text, QString const &informative) {
            events << "warning " + text + " / " + informative + (dialog.isVisible() ? " (dialog shown)" : "");
        };
        dialog.show();
        fanOut.setLogDialog(&dialog);
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // Declaration order matters. The book's function reads dir, and fanOut is built from book and
    // rec, so these must be constructed earlier and destroyed later.
    QTemporaryDir dir;
    Bands bands;
    LogBook book{[this] { return QDir(dir.path()); }};
    RecordingSender rec;
    ContactFanOut fanOut{book, rec.sender()};
    qvtest::RecordingTcpServer logger;
    qvtest::UdpListener n1mm;
    QWidget dialog;
    LoggedContact contact;
    FanOutSettings settings;
    FanOutOutlets outlets;
    QStringList events;
    QString apiValue;
    QVariantMap apiParams;
};

TEST_F(FanOutTest, EveryOutletInOrder)
{
    writeFile(dir.filePath("quorvex_log.adi"), ADIF::fileBytes({contact.adif}, true)); // as the dialog appended it
    // The frequency passed here lies on 40m while the contact's is on 20m. FREQ and fldBand below
    // must come from the contact, not from this argument.
    fanOut.accept(contact, 7078000, settings, outlets);
    EXPECT_EQ(QStringList({"api LOG.QSO", "kivora QSOLogged K1ABC",
                           "kivora LoggedADIF " + QString::number(contact.adif.size())}),
              events);
    // The record arrives whole: its UTF-8 bytes read as UTF-8, the length counting bytes.
    EXPECT_EQ(QString::fromUtf8(contact.adif), apiValue);
    // The name has six letters but a length of 7, because its first letter takes two bytes in
    // UTF-8.
    EXPECT_TRUE(apiValue.contains(QString::fromUtf8("<name:7>\xc5\x81ukasz")));
    QVariantMap const expected{
        {"_ID", -1},
        {"UTC.ON", contact.dateTimeOn.toMSecsSinceEpoch()},
        {"UTC.OFF", contact.dateTimeOff.toMSecsSinceEpoch()},
        {"CALL", "K1ABC"},
        {"GRID", "FN42"},
        {"FREQ", QVariant::fromValue<quint64>(14078000)},
        {"MODE", "MFSK"},
        {"SUBMODE", "ZEL"},
        {"RPT.SENT", "-10"},
        {"RPT.RECV", "+05"},
        {"NAME", contact.name},
        {"COMMENTS", "hi"},
        {"STATION.OP", "W9XY"},
        {"STATION.CALL", "W9XY"},
        {"STATION.GRID", "EN52"},
        {"EXTRA", QVariantMap{{"SRX", "7"}}},
    };
    EXPECT_EQ(expected, apiParams);
    // QVariant compares numbers by value across integer types, so the map comparison would accept
    // a plain int. The types are checked separately for that reason.
    EXPECT_EQ(QMetaType::fromType<quint64>(), apiParams.value("FREQ").metaType());
    EXPECT_EQ(QMetaType::fromType<qint64>(), apiParams.value("UTC.ON").metaType());

    ASSERT_TRUE(waitFor([&] { return n1mm.count() == 1; }));
    EXPECT_EQ(contact.adif + " <eor>", n1mm.datagrams()[0].data());
    ASSERT_TRUE(waitFor([&] { return logger.allBytes().endsWith(QByteArray::fromHex("0d0a0d0c")); }));
    // The compared prefix stops before the name, which holds a letter that toLatin1() cannot
    // represent.
    EXPECT_TRUE(logger.allBytes().startsWith(
        (kHead + "<fldDateStr>2024/03/05</fldDateStr><fldTimeOnStr>9:05</fldTimeOnStr><fldCall>K1ABC</fldCall>"
                 "<fldGridR>FN42</fldGridR><fldBand>20</fldBand><fldFrequency>14.078000</fldFrequency>")
            .toLatin1()));
    EXPECT_TRUE(logger.allBytes().contains("<fldSPCNum>7</fldSPCNum></CMD>\r\f"));

    // Worked before from the reloaded file; the country too.
    EXPECT_TRUE(book.hasWorkedBefore("K1ABC", "20m"));
    QString country;
    bool callWorked = false, countryWorked = false;
    // W1AW was never logged, but it shares its country with K1ABC, so only the country has to
    // count as worked.
    book.match("W1AW", country, callWorked, countryWorked);
    EXPECT_TRUE(countryWorked);
}

TEST_F(FanOutTest, FailedOutletsWarnAndTheRestFollows)
{
    settings.udpEnabled = settings.tcpEnabled = false;
    settings.n1mmHost = "n1mm-host"; // a name, not an address
    settings.n3fjpPort = qvtest::unusedTcpPort();
    fanOut.accept(contact, 14078000, settings, outlets);
    // The warnings come in outlet order, N1MM before N3FJP, and neither failure keeps the KIVORA
    // calls from following. No API event appears, since both of its switches are off.
    EXPECT_EQ(QStringList({"warning Error sending log to N1MM / Write returned \"-1\"",
                           "warning Error sending log to N3FJP / Write failed for \"127.0.0.1:" +
                               QString::number(settings.n3fjpPort) + "\"",
                           "kivora QSOLogged K1ABC", "kivora LoggedADIF " + QString::number(contact.adif.size())}),
              events);
    EXPECT_TRUE(dialog.isVisible()); // hidden while the boxes were up, shown again
    // Not in the file: the reload forgets the contact added as worked.
    EXPECT_FALSE(book.hasWorkedBefore("K1ABC", ""));
    EXPECT_EQ(1, rec.calls.size()); // and no log check
}

TEST_F(FanOutTest, SwitchedOffOutletsAreLeftAlone)
{
    // Clears everything, then sets one half of each logger's pair of conditions. Neither half
    // alone may cause a send.
    settings = {};
    settings.broadcastToN1mm = true; // without valid info
    settings.validN3fjpInfo = true;  // without the switch
    dialog.hide();
    fanOut.accept(contact, 14078000, settings, outlets);
    EXPECT_TRUE(events.isEmpty()) << events.join(", ").toStdString();
    EXPECT_TRUE(rec.calls.isEmpty());
    // Another wait that is expected to time out, giving a stray datagram the chance to arrive
    // before the count is read.
    waitFor([&] { return n1mm.count() > 0; }, 100);
    EXPECT_EQ(0, n1mm.count());
    // No KIVORA mapper: nothing for KIVORA even with the protocol on.
    settings.kivoraEnabled = true;
    outlets.kivoraQSOLogged = {};
    fanOut.accept(contact, 14078000, settings, outlets);
    EXPECT_TRUE(events.isEmpty());
    // The dialog was hidden before accept(), so it must stay hidden: it may be shown again only if
    // it was visible to begin with.
    EXPECT_FALSE(dialog.isVisible());
}
} // namespace
