// The logging classes fed from a real settings store: the dialog logs into the store's data
// folder, names the band from its band table, keeps its "LogQSO" group in the real settings
// file, and the fan-out reaches the outside loggers the stored settings name.
#include "MultiSettings.h"
#include "StationConfig.h"
#include "TCPClient.h"
#include "logging_support.h"
#include "modal_helper.h"
#include "qt_print.h"
#include "qt_wait.h"
#include "recording_tcp_server.h"
#include "support/station_dirs.h"
#include "udp_listener.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace qvlogtest;

namespace {

// One contact runs the whole way from stored settings to every outlet. The listeners open first
// because their ports must go into the settings file, and that file must be complete before the
// store reads it. The log dialog's save click then raises acceptQSO, which the lambda hands to the
// fan-out, and the test looks for the contact in the files, at both listeners and in the log book.
TEST(StationConfig, AContactFromTheStoredSettingsToEveryOutlet)
{
    qvtest::StationDirs dirs;
    qvtest::RecordingTcpServer n3fjp;
    qvtest::UdpListener n1mm;
    {
        // The braces matter: destroying this QSettings flushes its values to disk before
        // MultiSettings is built on the same folder.
        QSettings ini{dirs.ini_path(), QSettings::IniFormat};
        ini.beginGroup("Configuration");
        ini.setValue("BroadcastToN3FJP", true);
        ini.setValue("N3FJPServerPort", n3fjp.port());
        ini.setValue("BroadcastToN1MM", true);
        ini.setValue("N1MMServerPort", n1mm.port());
    }
    MultiSettings multi;
    QWidget parent;
    Configuration config{dirs.temp_dir(), multi.settings(), &parent};
    FanOutSettings const settings = StationConfig::fanOutSettings(config);
    EXPECT_TRUE(settings.broadcastToN3fjp && settings.validN3fjpInfo);
    EXPECT_EQ(n3fjp.port(), settings.n3fjpPort);
    // The block above stores ports and switches but no host, so this checks the address that
    // applies without one.
    EXPECT_EQ("127.0.0.1", settings.n1mmHost);
    EXPECT_EQ(n1mm.port(), settings.n1mmPort);
    // The function returns a callable, so the second pair of parentheses asks it for the current
    // value.
    EXPECT_TRUE(StationConfig::writeLogs(&config)());
    EXPECT_EQ(QDir(dirs.data_dir()).absolutePath(), StationConfig::dataDirectory(&config)().absolutePath());

    LogBook book{StationConfig::dataDirectory(&config)};
    book.init();
    TCPClient client;
    // The sender holds client by reference, so client has to be declared before the fan-out and be
    // destroyed after it.
    ContactFanOut fanOut{book, [&client](QString const &h, quint16 p, QByteArray const &m, bool c, int ms) {
                             return client.sendNetworkMessage(h, p, m, c, ms);
                         }};
    FanOutOutlets outlets;
    outlets.bandName = StationConfig::bandName(&config);
    LogQSO dialog{"Quorvex Max", multi.settings(), StationConfig::logQsoInputs(&config)};
    // The braces fill the contact by position, so their order must follow the contact's fields.
    // The settings are read again for each accepted contact, not kept from the start of the test.
    QObject::connect(&dialog, &LogQSO::acceptQSO, &fanOut,
                     [&](QDateTime const &off, QString const &call, QString const &grid, Radio::Frequency dial,
                         QString const &mode, QString const &submode, QString const &sent, QString const &rcvd,
                         QString const &comments, QString const &name, QDateTime const &on, QString const &op,
                         QString const &myCall, QString const &myGrid, QByteArray const &adif,
                         QVariantMap const &extra) {
                         fanOut.accept({off, call, grid, dial, mode, submode, sent, rcvd, comments, name, on, op,
                                        myCall, myGrid, adif, extra},
                                       dial, StationConfig::fanOutSettings(config), outlets);
                     });
    QDateTime const on = QDateTime::fromString("2024-03-05T09:05:07Z", Qt::ISODate);
    // The contact starts at 09:05:07 and ends at 09:15:07, so the check on quorvex.log below also
    // shows that its line opens with the start time.
    dialog.initLogQSO("G4ABC", "IO91", "ZEL", "-10", "", on, on.addSecs(600), 7078000, "W9XY", "EN52", "W9XY", "");
    EXPECT_EQ("40m", dialog.findChild<QLineEdit *>("band")->text());
    QTest::mouseClick(dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Save),
                      Qt::LeftButton);

    EXPECT_TRUE(readFile(QDir(dirs.data_dir()).filePath("quorvex_log.adi")).contains("<call:5>G4ABC"));
    EXPECT_TRUE(readFile(QDir(dirs.data_dir()).filePath("quorvex.log")).startsWith("2024-03-05,09:05:07"));
    // The files are written while the click is handled, but network data arrives later, so it is
    // polled for. TCP is a stream without message borders, hence the search through all bytes.
    ASSERT_TRUE(qvtest::waitFor([&] { return n1mm.count() == 1; }));
    ASSERT_TRUE(qvtest::waitFor([&] { return n3fjp.allBytes().contains("<fldCall>G4ABC</fldCall>"); }));
    EXPECT_TRUE(book.hasWorkedBefore("G4ABC", "40m"));
    multi.settings()->sync();
    QSettings ini{dirs.ini_path(), QSettings::IniFormat};
    // The dialog is still alive here, so its geometry must have been stored before its
    // destruction.
    EXPECT_TRUE(ini.contains("LogQSO/geometry")) << ini.allKeys().join(' ').toStdString();
}
} // namespace
