// Contact logging in the real main window: F5 and "Add to Log" through every outlet on loopback
// (the local API's Python client, a UDP listener for N1MM, a recording TCP server for N3FJP, the
// PyQt6 KIVORA peer), outlet failures, the never-lost log on a full disk through the window and
// at close, the text-log writers and erase actions, and a receive-text double click.
#include "ADIF.h"
#include "LogBook.h"
#include "LogQSO.h"
#include "TextLogs.h"
#include "kivora_peer.h"
#include "qt_print.h"
#include "recording_tcp_server.h"
#include "support/api_window.h"
#include "udp_listener.h"
#include "ui_mainwindow.h"

#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>
#include <unistd.h>

using qvtest::waitFor;

namespace {

constexpr Radio::Frequency kDial = 14078000;

QString readFile(QString const &path)
{
    QFile f{path};
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString{};
}

void writeFile(QString const &path, QByteArray const &bytes)
{
    QDir{}.mkpath(QFileInfo{path}.absolutePath());
    QFile f{path};
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The log file of an earlier session with one contact.
QByteArray earlierLog()
{
    return "Quorvex ADIF Export<eoh>\n<call:5>K3OLD <gridsquare:4>FM19 <mode:4>MFSK <submode:3>ZEL "
           "<qso_date:8>20240101 "
           "<band:3>20m <eor>\n";
}

// The sound devices of the test machine may refuse the window's formats; their boxes come from
// the audio thread at their own time and are not the ones under test.
void passOverSoundErrors(qvtest::WindowFixture &f)
{
    f.guard().passOver([](qvtest::ModalRecord const &r) { return r.text.startsWith("Error in Sound"); });
}

// The dialog's parts by their form names.
template <typename T>
T *field(UI_Constructor &w, char const *name)
{
    auto *child = w.m_logQSO->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

QPushButton *addToLog(UI_Constructor &w)
{
    return field<QDialogButtonBox>(w, "buttonBox")->button(QDialogButtonBox::Save);
}

// A station the receive road has heard, selected in the past.
void hearStation(UI_Constructor &w, QString const &call, QString const &grid, int snr, QDateTime const &selectedAt)
{
    UI_Constructor::CallDetail d;
    d.call = call;
    d.grid = grid;
    d.snr = snr;
    d.offset = 1500;
    d.utcTimestamp = selectedAt;
    w.m_callActivity.insert(call, d);
    w.m_callsignSelectedTime.insert(call, selectedAt);
    w.m_selectedCallsign = call;
}

// F5 on the shown window: its menu shortcut takes the key while the window is active, the
// window's own key handling otherwise; true when the dialog came up.
bool pressF5(UI_Constructor &w)
{
    if (!w.isVisible()) {
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            return false;
    }
    w.activateWindow();
    QTest::keyClick(&w, Qt::Key_F5);
    return waitFor([&] { return w.m_logQSO->isVisible(); }, 10000);
}

// The dialog filled as an operator would for a contact with call.
void fillContact(UI_Constructor &w, QString const &call)
{
    field<QLineEdit>(w, "call")->setText(call.toLower());
    field<QLineEdit>(w, "grid")->setText(QStringLiteral("fn31"));
    field<QLineEdit>(w, "rcvd")->setText(QStringLiteral("-12"));
    field<QLineEdit>(w, "name")->setText(QStringLiteral("Bob"));
}

void logContact(UI_Constructor &w, QString const &call)
{
    ASSERT_TRUE(pressF5(w));
    fillContact(w, call);
    QTest::mouseClick(addToLog(w), Qt::LeftButton);
}

QString adifPath(qvtest::WindowFixture &f) { return QDir{f.dataDir()}.absoluteFilePath("quorvex_log.adi"); }
QString textLogPath(qvtest::WindowFixture &f) { return QDir{f.dataDir()}.absoluteFilePath("quorvex.log"); }

// N1MM, N3FJP and the KIVORA listener on loopback at these ports, each told of every contact.
void aimOutletsAt(qvtest::WindowFixture &f, quint16 n1mm, quint16 n3fjp, quint16 kivora)
{
    f.setKey("Configuration/BroadcastToN1MM", true);
    f.setKey("Configuration/N1MMServer", "127.0.0.1");
    f.setKey("Configuration/N1MMServerPort", n1mm);
    f.setKey("Configuration/BroadcastToN3FJP", true);
    f.setKey("Configuration/N3FJPServer", "127.0.0.1");
    f.setKey("Configuration/N3FJPServerPort", n3fjp);
    f.setKey("Configuration/KIVORProtocolEnabled", true);
    f.setKey("Configuration/KIVORServer", "127.0.0.1");
    f.setKey("Configuration/KIVORServerPort", kivora);
}

} // namespace

// The whole road: a log from an earlier session is known at start; F5 opens the dialog with the
// station's start time and report; "Add to Log" writes both logs and reaches the API client,
// N1MM, N3FJP (with its log check) and the KIVORA listener; the log book follows the file; the
// per-contact state is reset.
TEST(ContactLogging, F5AndAddToLogReachEveryOutlet)
{
    qvtest::RecordingTcpServer n3fjp;
    ASSERT_TRUE(n3fjp.listening());
    qvtest::UdpListener n1mm;
    qvtest::KivoraPeer kivora;
    ASSERT_TRUE(kivora.ready()) << kivora.errors().toStdString();

    qvtest::ApiWindow a{{.tcp = true, .acceptTcp = true}};
    passOverSoundErrors(a.f);
    writeFile(adifPath(a.f), earlierLog());
    aimOutletsAt(a.f, n1mm.port(), n3fjp.port(), kivora.port());
    auto &w = a.start();
    ASSERT_NE(w.m_kivorMapper, nullptr);
    EXPECT_TRUE(w.m_logBook->hasWorkedBefore("K3OLD", "")) << "the log book is read at start";
    EXPECT_FALSE(w.m_logBook->hasWorkedBefore("K2XYZ", ""));

    w.m_rigState.rx_frequency = kDial;
    QDateTime const selectedAt = DriftingDateTime::currentDateTimeUtc().addSecs(-120);
    hearStation(w, "K2XYZ", "FN31", -7, selectedAt);
    w.displayCallActivity();
    int row = -1;
    for (int r = 0; r < w.ui->tableWidgetCalls->rowCount(); ++r)
        if (auto const *item = w.ui->tableWidgetCalls->item(r, 1); item && item->text() == "K2XYZ")
            row = r;
    ASSERT_GE(row, 0);
    w.ui->tableWidgetCalls->selectRow(row);
    ASSERT_EQ("K2XYZ", w.callsignSelected());
    quint64 const logLoads = w.m_logBook->logFileLoads();
    ASSERT_TRUE(pressF5(w));
    // Prefilled from the selected station: call, grid, the report from its SNR, its start time.
    EXPECT_EQ("K2XYZ", field<QLineEdit>(w, "call")->text());
    EXPECT_EQ("FN31", field<QLineEdit>(w, "grid")->text());
    EXPECT_EQ("-07", field<QLineEdit>(w, "sent")->text());
    EXPECT_EQ(selectedAt.toSecsSinceEpoch(), field<QDateTimeEdit>(w, "start_date_time")->dateTime().toSecsSinceEpoch());
    field<QLineEdit>(w, "rcvd")->setText(QStringLiteral("-12"));
    field<QLineEdit>(w, "name")->setText(QStringLiteral("Bob"));
    EXPECT_EQ("ZEL", field<QLineEdit>(w, "mode")->text());
    EXPECT_EQ("20m", field<QLineEdit>(w, "band")->text());
    EXPECT_EQ("K1ABC", field<QLineEdit>(w, "loggedOperator")->text());
    QTest::mouseClick(addToLog(w), Qt::LeftButton);
    EXPECT_FALSE(w.m_logQSO->isVisible());

    // Both logs on disk.
    Radio::Frequency const logged = kDial + Radio::Frequency(w.m_freq);
    QString const adif = readFile(adifPath(a.f));
    EXPECT_TRUE(adif.startsWith(QString::fromLatin1(earlierLog()))) << adif.toStdString();
    EXPECT_TRUE(adif.contains("<call:5>K2XYZ")) << adif.toStdString();
    EXPECT_TRUE(adif.contains("<gridsquare:4>FN31")) << adif.toStdString();
    QString const textLog = readFile(textLogPath(a.f));
    EXPECT_TRUE(textLog.contains(QStringLiteral(",K2XYZ,FN31,%1,ZEL,").arg(LogQSO::frequencyText(logged))))
        << textLog.toStdString();

    // The local API client.
    ASSERT_TRUE(waitFor([&] { return !a.linesOfType("LOG.QSO").isEmpty(); }));
    QJsonObject const logQso = a.linesOfType("LOG.QSO").first();
    EXPECT_EQ("K2XYZ", a.params(logQso).value("CALL").toString());
    EXPECT_EQ("FN31", a.params(logQso).value("GRID").toString());
    EXPECT_EQ("MFSK", a.params(logQso).value("MODE").toString());
    EXPECT_EQ("ZEL", a.params(logQso).value("SUBMODE").toString());
    EXPECT_TRUE(logQso.value("value").toString().contains("<call:5>K2XYZ"));

    // N1MM: one datagram, the record and its end marker.
    ASSERT_TRUE(waitFor([&] { return n1mm.count() == 1; }));
    QByteArray const datagram = n1mm.datagrams().first().data();
    EXPECT_TRUE(datagram.contains("<call:5>K2XYZ")) << datagram.toStdString();
    EXPECT_TRUE(datagram.endsWith(" <eor>")) << datagram.toStdString();

    // N3FJP: the command, then the log check on the same connection.
    QByteArray const check = "<CMD><CHECKLOG></CMD>\r\f\r\n\r\f";
    ASSERT_TRUE(waitFor([&] { return n3fjp.allBytes().endsWith(check); })) << n3fjp.allBytes().toStdString();
    EXPECT_EQ(1, n3fjp.count());
    QByteArray const command = n3fjp.allBytes();
    EXPECT_TRUE(command.startsWith("<CMD><ADDDIRECT>")) << command.toStdString();
    for (char const *element : {"<fldCall>K2XYZ</fldCall>", "<fldGridR>FN31</fldGridR>", "<fldBand>20</fldBand>",
                                "<fldMode>ZEL</fldMode>", "<fldNameR>Bob</fldNameR>", "<fldRstR>-12</fldRstR>"})
        EXPECT_TRUE(command.contains(element)) << element;

    // KIVORA: QSOLogged, then LoggedADIF.
    ASSERT_TRUE(kivora.waitForType(5));
    QJsonObject const qsoLogged = kivora.ofType(5).front().value("fields").toObject();
    EXPECT_EQ("K2XYZ", qsoLogged.value("dx_call").toString());
    EXPECT_EQ("FN31", qsoLogged.value("dx_grid").toString());
    EXPECT_EQ("K1ABC", qsoLogged.value("my_call").toString());
    ASSERT_TRUE(kivora.waitForType(12));
    EXPECT_TRUE(
        kivora.ofType(12).front().value("fields").toObject().value("adif").toString().contains("<call:5>K2XYZ"));

    // The log book follows the file, from the appended record alone; the contact's state is reset.
    EXPECT_TRUE(w.m_logBook->hasWorkedBefore("K2XYZ", "20m"));
    EXPECT_EQ(2, w.m_logBook->contactCount());
    EXPECT_EQ(logLoads, w.m_logBook->logFileLoads());
    EXPECT_FALSE(w.m_qsoStartTime.isValid());
    EXPECT_FALSE(w.m_callsignSelectedTime.contains("K2XYZ"));
    EXPECT_TRUE(w.callsignSelected().isEmpty()) << "both selections are cleared";
    EXPECT_EQ(0, a.f.guard().count()) << a.f.guard().last().text.toStdString();
}

// With no station selected the dialog opens without a callsign: "Add to Log" is refused with a
// box, the dialog stays open, and no log file, API client, N1MM, N3FJP or KIVORA listener gets an
// empty contact. The callsign typed in then is logged, and it is the only contact each outlet sees.
TEST(ContactLogging, NoContactWithoutACallsign)
{
    qvtest::RecordingTcpServer n3fjp;
    ASSERT_TRUE(n3fjp.listening());
    qvtest::UdpListener n1mm;
    qvtest::KivoraPeer kivora;
    ASSERT_TRUE(kivora.ready()) << kivora.errors().toStdString();

    qvtest::ApiWindow a{{.tcp = true, .acceptTcp = true}};
    passOverSoundErrors(a.f);
    aimOutletsAt(a.f, n1mm.port(), n3fjp.port(), kivora.port());
    auto &w = a.start();
    w.m_rigState.rx_frequency = kDial;
    ASSERT_TRUE(w.callsignSelected().isEmpty());

    ASSERT_TRUE(pressF5(w));
    ASSERT_EQ("", field<QLineEdit>(w, "call")->text());
    field<QLineEdit>(w, "rcvd")->setText(QStringLiteral("-12"));
    a.f.guard().answer("OK");
    QTest::mouseClick(addToLog(w), Qt::LeftButton);
    EXPECT_EQ(1, a.f.guard().count());
    EXPECT_EQ("No callsign", a.f.guard().last().text);
    EXPECT_TRUE(w.m_logQSO->isVisible());
    EXPECT_FALSE(QFile::exists(adifPath(a.f)));
    EXPECT_FALSE(QFile::exists(textLogPath(a.f)));
    EXPECT_EQ(0, w.m_logBook->contactCount());

    field<QLineEdit>(w, "call")->setText(QStringLiteral("k2xyz"));
    QTest::mouseClick(addToLog(w), Qt::LeftButton);
    EXPECT_FALSE(w.m_logQSO->isVisible());
    EXPECT_EQ(1, a.f.guard().count());
    QString const adif = readFile(adifPath(a.f));
    EXPECT_EQ(1, adif.count("<call:")) << adif.toStdString();
    EXPECT_TRUE(adif.contains("<call:5>K2XYZ")) << adif.toStdString();
    EXPECT_EQ(1, readFile(textLogPath(a.f)).count('\n'));
    // Each outlet delivers in order: had the empty contact gone out, it would have come first.
    ASSERT_TRUE(waitFor([&] { return n3fjp.allBytes().endsWith("<CMD><CHECKLOG></CMD>\r\f\r\n\r\f"); }));
    EXPECT_EQ(1, n3fjp.allBytes().count("<CMD><ADDDIRECT>")) << n3fjp.allBytes().toStdString();
    EXPECT_TRUE(n3fjp.allBytes().contains("<fldCall>K2XYZ</fldCall>")) << n3fjp.allBytes().toStdString();
    ASSERT_TRUE(waitFor([&] { return !a.linesOfType("LOG.QSO").isEmpty(); }));
    EXPECT_EQ("K2XYZ", a.params(a.linesOfType("LOG.QSO").first()).value("CALL").toString());
    ASSERT_TRUE(waitFor([&] { return n1mm.count() >= 1; }));
    EXPECT_TRUE(n1mm.datagrams().first().data().startsWith("<call:5>K2XYZ"))
        << n1mm.datagrams().first().data().toStdString();
    ASSERT_TRUE(kivora.waitForType(12));
    EXPECT_EQ("K2XYZ", kivora.ofType(5).front().value("fields").toObject().value("dx_call").toString());
    EXPECT_TRUE(
        kivora.ofType(12).front().value("fields").toObject().value("adif").toString().contains("<call:5>K2XYZ"));
    EXPECT_EQ(1, w.m_logBook->contactCount());
}

// The menu action and the LOG button open the same dialog; a second opening for another station
// while it shows changes nothing; after Cancel the same station gets its old contents back.
TEST(ContactLogging, MenuAndButtonOpenTheDialog)
{
    qvtest::WindowFixture f;
    passOverSoundErrors(f);
    auto &w = f.start();
    w.m_rigState.rx_frequency = kDial;
    struct Case
    {
        char const *how;
        std::function<void()> open;
    };
    Case const cases[] = {
        {"button", [&] { QTest::mouseClick(w.ui->logQSOButton, Qt::LeftButton); }},
        {"menu", [&] { w.ui->actionAdd_Log_Entry->trigger(); }},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.how);
        c.open();
        ASSERT_TRUE(waitFor([&] { return w.m_logQSO->isVisible(); }, 10000));
        field<QLineEdit>(w, "call")->setText("K2XYZ");
        field<QLineEdit>(w, "name")->setText("Bob");
        c.open(); // while shown: nothing changes
        EXPECT_EQ("Bob", field<QLineEdit>(w, "name")->text());
        w.m_logQSO->reject();
        EXPECT_FALSE(w.m_logQSO->isVisible());
        c.open(); // nothing selected: an empty callsign is never the same one, so it refills
        ASSERT_TRUE(w.m_logQSO->isVisible());
        EXPECT_EQ("", field<QLineEdit>(w, "call")->text());
        EXPECT_EQ("", field<QLineEdit>(w, "name")->text());
        w.m_logQSO->reject();
    }
}

// A failed outlet shows its box with the dialog hidden meanwhile, and the outlets after it and the
// reset still follow: N1MM set to a host name (no look-up, -1) and N3FJP on a port where nothing
// listens.
TEST(ContactLogging, OutletFailuresWarnAndTheRestFollows)
{
    qvtest::WindowFixture f;
    passOverSoundErrors(f);
    quint16 const closed = qvtest::unusedTcpPort();
    f.setKey("Configuration/BroadcastToN1MM", true);
    f.setKey("Configuration/N1MMServer", "localhost");
    f.setKey("Configuration/N1MMServerPort", 2333);
    f.setKey("Configuration/BroadcastToN3FJP", true);
    f.setKey("Configuration/N3FJPServer", "127.0.0.1");
    f.setKey("Configuration/N3FJPServerPort", closed);
    auto &w = f.start();
    w.m_rigState.rx_frequency = kDial;
    QList<bool> dialogShownDuringBox;
    for (int i = 0; i < 2; ++i)
        f.guard().answerWith([&](QWidget *box) {
            dialogShownDuringBox << w.m_logQSO->isVisible();
            qvtest::clickButton(box, "OK");
        });
    w.m_qsoStartTime = DriftingDateTime::currentDateTimeUtc().addSecs(-60);
    logContact(w, "K2XYZ");

    ASSERT_EQ(2, f.guard().count());
    EXPECT_EQ("Error sending log to N1MM", f.guard().seen()[0].text);
    EXPECT_EQ("Write returned \"-1\"", f.guard().seen()[0].informativeText);
    EXPECT_EQ("Error sending log to N3FJP", f.guard().seen()[1].text);
    EXPECT_EQ(QStringLiteral("Write failed for \"127.0.0.1:%1\"").arg(closed), f.guard().seen()[1].informativeText);
    EXPECT_EQ((QList<bool>{false, false}), dialogShownDuringBox);
    EXPECT_FALSE(w.m_logQSO->isVisible());
    EXPECT_TRUE(w.m_logBook->hasWorkedBefore("K2XYZ", ""));
    EXPECT_FALSE(w.m_qsoStartTime.isValid());
}

// Never lost through the window: with the ADIF log on a full disk the box tells, the contact is
// kept and, once the disk is back, written before the next one; a contact still unwritten at close
// is listed by the close.
TEST(ContactLogging, NeverLostOnAFullDisk)
{
    qvtest::WindowFixture f;
    passOverSoundErrors(f);
    auto &w = f.start();
    w.m_rigState.rx_frequency = kDial;
    QDir{}.mkpath(f.dataDir());
    ASSERT_EQ(0, ::symlink("/dev/full", QFile::encodeName(adifPath(f)).constData()));

    f.guard().answer("OK");
    logContact(w, "K2AAA");
    ASSERT_EQ(1, f.guard().count());
    EXPECT_EQ("Log file error", f.guard().last().text);
    EXPECT_TRUE(f.guard().last().informativeText.contains(adifPath(f)))
        << f.guard().last().informativeText.toStdString();
    EXPECT_FALSE(w.m_logQSO->isVisible());
    EXPECT_TRUE(readFile(textLogPath(f)).contains(",K2AAA,")) << "the text log is another file";

    // The disk is back: the kept contact goes first.
    ASSERT_TRUE(QFile::remove(adifPath(f)));
    logContact(w, "K2BBB");
    EXPECT_EQ(1, f.guard().count());
    QString const adif = readFile(adifPath(f));
    qsizetype const first = adif.indexOf("<call:5>K2AAA");
    qsizetype const second = adif.indexOf("<call:5>K2BBB");
    ASSERT_GE(first, 0) << adif.toStdString();
    EXPECT_GT(second, first) << adif.toStdString();
    EXPECT_EQ(1, adif.count("<call:5>K2AAA"));
    EXPECT_TRUE(w.m_logBook->hasWorkedBefore("K2AAA", ""));

    // Full again, and the program closes with the contact unwritten: the close lists it.
    ASSERT_TRUE(QFile::remove(adifPath(f)));
    ASSERT_EQ(0, ::symlink("/dev/full", QFile::encodeName(adifPath(f)).constData()));
    f.guard().answer("OK");
    logContact(w, "K2CCC");
    ASSERT_EQ(2, f.guard().count());
    f.guard().answer("OK");
    w.show();
    w.close();
    ASSERT_TRUE(f.guard().waitForCount(3));
    EXPECT_EQ("Log file error", f.guard().last().text);
    EXPECT_TRUE(f.guard().last().detailedText.contains("K2CCC")) << f.guard().last().detailedText.toStdString();
}

// The four thin writers land in their files with the window's dial frequency, period and frame;
// the decode scheduler's header flag heads the next receive-log line.
TEST(ContactLogging, TextLogWritersUseTheWindowsState)
{
    qvtest::WindowFixture f;
    passOverSoundErrors(f);
    auto &w = f.start();
    w.m_rigState.rx_frequency = 7078500;
    QDir const data{f.dataDir()};
    QFile::remove(data.absoluteFilePath("ALL.TXT")); // the frequency entry of the rig's first report
    w.m_textLogs->setHeaderDue(true);
    w.writeAllTxt(u"2024-03-01 120000 -10 0.2 1500 ~ K1ABC: HELLO");
    w.writeAllTxt(u"second line");
    w.writeMsgTxt(u"K2XYZ: K1ABC HELLO", -12, 1500);
    w.write_frequency_entry("ALL.TXT");
    QStringList const all = readFile(data.absoluteFilePath("ALL.TXT")).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(4, all.size()) << all.join('\n').toStdString();
    EXPECT_TRUE(all[0].endsWith("  7.0785 MHz  ZEL")) << all[0].toStdString();
    EXPECT_EQ("2024-03-01 120000 -10 0.2 1500 ~ K1ABC: HELLO", all[1]);
    EXPECT_EQ("second line", all[2]);
    EXPECT_TRUE(all[3].endsWith("  7.0785 MHz  ZEL")) << all[3].toStdString();
    QStringList const directed = readFile(data.absoluteFilePath("DIRECTED.TXT")).trimmed().split('\t');
    ASSERT_EQ(5, directed.size());
    EXPECT_EQ(Radio::frequency_MHz_string(Radio::Frequency{7078500}, QLocale()), directed[1]);
    EXPECT_EQ("1500", directed[2]);
    EXPECT_EQ("-12", directed[3]);
    EXPECT_EQ("K2XYZ: K1ABC HELLO", directed[4]);

    // With "WriteLogs" off nothing is written.
    f.stop();
    f.setKey("Configuration/WriteLogs", false);
    ASSERT_TRUE(QFile::remove(data.absoluteFilePath("ALL.TXT")));
    ASSERT_TRUE(QFile::remove(data.absoluteFilePath("DIRECTED.TXT")));
    auto &off = f.start();
    off.writeAllTxt(u"not written");
    off.writeMsgTxt(u"not written", 0, 0);
    off.write_frequency_entry("ALL.TXT");
    EXPECT_FALSE(QFile::exists(data.absoluteFilePath("ALL.TXT")));
    EXPECT_FALSE(QFile::exists(data.absoluteFilePath("DIRECTED.TXT")));
}

// The erase actions ask first; Yes erases, No keeps; erasing the ADIF log reloads the log book and
// leaves the text log alone, erasing ALL.TXT makes a header due.
TEST(ContactLogging, EraseActionsConfirmFirst)
{
    struct Case
    {
        bool adif;
        char const *answer;
        bool erased;
    };
    Case const cases[] = {{false, "No", false}, {false, "Yes", true}, {true, "No", false}, {true, "Yes", true}};
    for (auto const &c : cases) {
        SCOPED_TRACE(std::string(c.adif ? "ADIF " : "ALL.TXT ") + c.answer);
        qvtest::WindowFixture f;
        passOverSoundErrors(f);
        QDir const data{f.dataDir()};
        writeFile(adifPath(f), earlierLog());
        writeFile(data.absoluteFilePath("ALL.TXT"), "line\n");
        writeFile(textLogPath(f), "text log\n");
        auto &w = f.start();
        ASSERT_EQ(1, w.m_logBook->contactCount());
        w.m_textLogs->setHeaderDue(false);
        f.guard().answer(c.answer);
        (c.adif ? w.ui->actionErase_quorvex_log_adi : w.ui->actionErase_ALL_TXT)->trigger();
        ASSERT_EQ(1, f.guard().count());
        EXPECT_EQ("Confirm Erase", f.guard().last().text);
        EXPECT_EQ(QStringLiteral("Are you sure you want to erase file %1?").arg(c.adif ? "quorvex_log.adi" : "ALL.TXT"),
                  f.guard().last().informativeText);
        EXPECT_EQ(c.erased, !QFile::exists(c.adif ? adifPath(f) : data.absoluteFilePath("ALL.TXT")));
        EXPECT_TRUE(QFile::exists(c.adif ? data.absoluteFilePath("ALL.TXT") : adifPath(f)));
        EXPECT_TRUE(QFile::exists(textLogPath(f)));
        EXPECT_EQ(c.adif && c.erased ? 0 : 1, w.m_logBook->contactCount());
        EXPECT_EQ(!c.adif && c.erased, w.m_textLogs->headerDue());
    }
}

// A double click on a report in the receive text puts it, with its sign, into the dialog's
// focused line edit.
TEST(ContactLogging, ReceiveTextDoubleClickFillsTheFocusedField)
{
    qvtest::WindowFixture f;
    passOverSoundErrors(f);
    auto &w = f.start();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.ui->textEditRX->setPlainText("K2XYZ: K1ABC SNR -12 BOB");
    w.on_logQSOButton_clicked();
    ASSERT_TRUE(w.m_logQSO->isVisible());
    QLineEdit *rcvd = field<QLineEdit>(w, "rcvd");
    rcvd->setFocus();
    ASSERT_TRUE(waitFor([&] { return w.m_logQSO->focusWidget() == rcvd; }, 10000));

    QTextCursor c = w.ui->textEditRX->textCursor();
    c.setPosition(int(w.ui->textEditRX->toPlainText().indexOf("12")) + 1);
    QPoint const at = w.ui->textEditRX->cursorRect(c).center();
    QTest::mouseDClick(w.ui->textEditRX->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(waitFor([&] { return !rcvd->text().isEmpty(); }, 10000));
    EXPECT_EQ("-12", rcvd->text());
    EXPECT_EQ("-12", w.ui->textEditRX->textCursor().selectedText());
}
