// Prints how long the settings store takes with a full configuration (every key set, 1,000
// working frequencies, 50 band-hopping rows, seven notification groups): building the store,
// reading and writing every setting, opening a file of five such configurations and switching
// between two of them (old store gone, file rearranged, new store built). Each figure is the
// median of several runs, printed beside its target.
#include "Configuration.h"
#include "ConfigurationImpl.h"
#include "FrequencyList.h"
#include "MultiSettings.h"
#include "StationList.h"
#include "TransceiverFactory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The timer covers work only; prepare, if given, runs ahead of it in every round. Sorting and
// taking the middle keeps a single disturbed run from moving the figure. At least one run is
// needed, as the result is read from the list of times.
double median_ms(int runs, std::function<void()> const &work, std::function<void()> const &prepare = {})
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Judges by strict comparison, so a time equal to its target is marked OVER. The mark is text only
// and does not change the exit code.
void report(char const *what, double ms, double target_ms)
{
    std::printf("%-58s %9.3f ms   (target < %5.0f ms) %s\n", what, ms, target_ms, ms < target_ms ? "ok" : "OVER");
}

// Every key of the store with a value of its own, in the group "Configuration".
void write_full_configuration(QSettings &s, QString const &call)
{
    // The group is relative to the one the caller has open. At the top level the keys become
    // "Configuration/MyCall" and so on; inside "MultiSettings/Station1" they become
    // "MultiSettings/Station1/Configuration/MyCall".
    s.beginGroup("Configuration");
    for (auto const *key : {"AutoSwitchBands",
                            "HBRateLimit",
                            "PillsEnabled",
                            "HighContrast",
                            "TransmitDirected",
                            "AutoreplyOnAtStartup",
                            "AutoreplyConfirmation",
                            "BeaconAnywhere",
                            "HeartbeatQSOPause",
                            "HeartbeatAckSNR",
                            "RelayOFF",
                            "MonitorOFF",
                            "DeepDecoding",
                            "CallsignHints",
                            "TransmitOFF",
                            "MonitorLastUsed",
                            "PSKReporter",
                            "SpotToAPRS",
                            "APRSISRelay",
                            "WriteLogs",
                            "ResetActivity",
                            "CheckForUpdates",
                            "TxQSYAllowed",
                            "AutoGrid",
                            "CATForceDTR",
                            "DTR",
                            "CATForceRTS",
                            "RTS",
                            "InsertBlank",
                            "DXCCEntity",
                            "PrincipalPrefix",
                            "Miles",
                            "HoldPTT",
                            "AvoidForcedIdentify",
                            "AvoidAllcall",
                            "Spellcheck",
                            "Tx2QSO",
                            "KIVORProtocolEnabled",
                            "KIVORAcceptRequests",
                            "BroadcastToN3FJP",
                            "BroadcastToN1MM",
                            "AcceptUDPRequests",
                            "AcceptTCPRequests",
                            "UDPEnabled",
                            "TCPEnabled",
                            "pwrBandTxMemory",
                            "pwrBandTuneMemory",
                            "EnableNotifications"})
        s.setValue(key, true);
    // The text names both the callsign and the key, for example "K1ABC value of MyGrid", so that
    // configurations differ from each other. It is filler and not in the form such a setting
    // normally has.
    for (auto const *key : {"MyGrid", "MyInfo", "MyStatus", "HBMessage", "CQMessage", "Reply", "OpCall", "PTTCommand",
                            "aprsServer", "UDPServer", "KIVORServer", "TCPServer", "N3FJPServer", "N1MMServer",
                            "CATNetworkPort", "CATUSBPort", "CATSerialPort", "PTTport"})
        s.setValue(key, QStringLiteral("%1 value of %2").arg(call, QLatin1String(key)));
    // The bare callsign, without the filler text, since main prints it at the end to show which
    // configuration is in use.
    s.setValue("MyCall", call);
    QStringList words;
    // Forty words, from W0ABC to W39ABC, shared by all the list settings below.
    for (int i = 0; i < 40; ++i)
        words << QStringLiteral("W%1ABC").arg(i);
    for (auto const *key :
         {"MyGroups", "AutoWhitelist", "AutoBlacklist", "HBBlacklist", "SpotBlacklist", "RXCallsignBlocklist",
          "PrimaryHighlightWords", "SecondaryHighlightWords", "KIVORInterfaces", "Macros"})
        s.setValue(key, words);
    for (auto const *key : {"CallsignAging", "ActivityAging", "BandActivityFramesShown", "TxBeacon", "TxIdleWatchdog",
                            "Polling", "CATSerialRate", "KIVORTTL", "TCPMaxConnections"})
        s.setValue(key, 17);
    for (auto const *key :
         {"aprsServerPort", "UDPServerPort", "KIVORServerPort", "TCPServerPort", "N3FJPServerPort", "N1MMServerPort"})
        s.setValue(key, 4321);
    for (auto const *key : {"colorCQ",
                            "colorPrimary",
                            "colorSecondary",
                            "colorMyCall",
                            "color_rx_background",
                            "color_rx_foreground",
                            "color_compose_background",
                            "color_compose_foreground",
                            "color_tx_foreground",
                            "colorDXCC",
                            "colorNewCall",
                            "colorTableBackground",
                            "colorTableHighlight",
                            "colorTableForeground",
                            "colorPillRecipientBg",
                            "colorPillRecipientFg",
                            "colorPillCommandBg",
                            "colorPillCommandFg",
                            "colorPillGroupBg",
                            "colorPillGroupFg",
                            "colorPillSenderBg",
                            "colorPillSenderFg"})
        s.setValue(key, QColor{0x12, 0x34, 0x56});
    // Fonts are stored in the text form that QFont::toString gives, not as a QFont inside the
    // variant.
    for (auto const *key : {"Font", "TXTextFont", "RXTextFont", "composeTextFont", "tableFont"})
        s.setValue(key, QFont{"Monospace", 11}.toString());
    s.setValue("TxDelay", 0.3);
    // Contains the callsign, so that each configuration has a folder of its own, such as
    // /tmp/K1ABC-save.
    s.setValue("SaveDir", QStringLiteral("/tmp/%1-save").arg(call));
    s.setValue("Rig", "Dummy");
    // fromValue keeps the enum's own type in the variant; the enum settings below are stored in
    // the same way.
    s.setValue("Region", QVariant::fromValue(IARURegions::R2));
    s.setValue("DataMode", QVariant::fromValue(Configuration::data_mode_data));
    s.setValue("CATDataBits", QVariant::fromValue(TransceiverFactory::eight_data_bits));
    s.setValue("CATStopBits", QVariant::fromValue(TransceiverFactory::two_stop_bits));
    s.setValue("CATHandshake", QVariant::fromValue(TransceiverFactory::handshake_hardware));
    s.setValue("PTTMethod", QVariant::fromValue(TransceiverFactory::PTT_method_RTS));
    s.setValue("TXAudioSource", QVariant::fromValue(TransceiverFactory::TX_audio_source_rear));
    s.setValue("SplitMode", QVariant::fromValue(TransceiverFactory::split_mode_emulate));
    s.setValue("CalibrationIntercept", 12.5);
    s.setValue("CalibrationSlopePPM", -0.75);

    FrequencyList_v3::FrequencyItems items;
    // Entry i lies at 1,800,000 + 17,000 * i Hz, so the frequencies are all different and the last
    // is at 18,783,000 Hz. The region value is i % 4, so neighbouring entries belong to different
    // regions.
    for (int i = 0; i < 1000; ++i)
        items << FrequencyList_v3::Item{Radio::Frequency(1'800'000 + 17'000ull * unsigned(i)), Modes::ZEL,
                                        IARURegions::Region(i % 4), QStringLiteral("entry %1").arg(i)};
    s.setValue("FrequenciesForRegionModes_v3", QVariant::fromValue(items));
    StationList::Stations stations;
    // The start hour wraps after 24 rows while the minute goes on counting, so no two rows start
    // at the same time: row 6 starts at 06:06 and row 30 at 06:30. In rows 23 and 47 the end hour
    // wraps to 0 on the same date.
    for (int i = 0; i < 50; ++i)
        stations << StationList::Station{QStringLiteral("20m"), Radio::Frequency(14'078'000 + i),
                                         QDateTime{QDate{2000, 1, 1}, QTime{i % 24, i % 60}, Qt::UTC},
                                         QDateTime{QDate{2000, 1, 1}, QTime{(i + 1) % 24, i % 60}, Qt::UTC},
                                         QStringLiteral("antenna %1").arg(i)};
    s.setValue("stations", QVariant::fromValue(stations));
    for (auto const *key : {"cq", "hb", "ack", "directed", "inbox", "call_new", "call_old"}) {
        s.setValue(QStringLiteral("Notifications/%1/enabled").arg(QLatin1String(key)), true);
        s.setValue(QStringLiteral("Notifications/%1/path").arg(QLatin1String(key)),
                   QStringLiteral("/sounds/%1.wav").arg(QLatin1String(key)));
    }
    // Closes only the group opened above. The caller's own group stays open, and the caller has to
    // end it.
    s.endGroup();
}

} // namespace

int main(int argc, char **argv)
{
    // Set before the QApplication is constructed, because the platform plugin is chosen there. A
    // value from outside takes precedence.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared first and so destroyed last: the folder is removed only after the stores and
    // settings that use it are gone.
    QTemporaryDir root;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath("config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath("data")));
    QApplication app{argc, argv};
    // Equals the base name of the ini file written below; a change to one needs the same change to
    // the other.
    QApplication::setApplicationName("qv-config-bench");
    QDir const temp{root.path()};
    constexpr int runs = 15;

    // One full configuration at the top level.
    auto const ini = QDir{root.filePath("config")}.absoluteFilePath("qv-config-bench.ini");
    QDir{}.mkpath(root.filePath("config"));
    {
        // Destroyed at the end of the inner block, which writes the values to disk before
        // MultiSettings opens the file.
        QSettings s{ini, QSettings::IniFormat};
        write_full_configuration(s, "K1ABC");
    }
    {
        // The block ends the life of these settings and their stores before the file is cleared
        // and written again further down.
        MultiSettings multi;
        QWidget parent;
        std::unique_ptr<Configuration> config;
        // The old store is destroyed in the prepare step. Otherwise the assignment would build the
        // new store beside the old one and then destroy the old one within the timed part. The
        // store of the last run stays in place for the lines that follow.
        report("store construction (form, folders, every setting)",
               median_ms(
                   runs, [&] { config = std::make_unique<Configuration>(temp, multi.settings(), &parent); },
                   [&] { config.reset(); }),
               50);
        std::printf("    %lld working frequencies, %lld schedule rows read\n",
                    static_cast<long long>(config->frequencies()->frequency_list().size()),
                    static_cast<long long>(config->stations()->station_list().size()));
        // The store's reading and writing alone, on a second store over the same facade.
        Configuration::impl store{config.get(), temp, multi.settings(), &parent};
        report("read_settings", median_ms(runs, [&] { store.read_settings(); }), 20);
        // Without the sync the figure would leave out the file access, since QSettings may put off
        // writing.
        report("write_settings plus sync (an immediate save)",
               median_ms(runs,
                         [&] {
                             store.write_settings();
                             multi.settings()->sync();
                         }),
               30);
        // Flipped on every call, so that two calls in a row never pass the same value.
        bool on = false;
        report("immediate setter (set_avoid_allcall, a change)",
               median_ms(runs, [&] { config->set_avoid_allcall(on = !on); }), 30);
        config.reset();
    }

    // Five full configurations in one file.
    {
        QSettings s{ini, QSettings::IniFormat};
        // Removes what the measurements above have written, so that the file holds exactly the
        // five configurations.
        s.clear();
        write_full_configuration(s, "K1ABC");
        // Four named configurations, Station1 to Station4 with the callsigns K1XYZ to K4XYZ, join
        // the one at the top level to make five.
        for (int i = 1; i < 5; ++i) {
            s.beginGroup(QStringLiteral("MultiSettings/Station%1").arg(i));
            write_full_configuration(s, QStringLiteral("K%1XYZ").arg(i));
            s.endGroup();
        }
        s.setValue("MultiSettings/CurrentName", "Default");
    }
    // The object dies at the end of the lambda, so its destruction is timed along with its
    // construction.
    report("open MultiSettings with five full configurations", median_ms(runs, [] { MultiSettings multi; }), 50);

    // Built only after the file is complete, and kept through all the switches while the window
    // and the store are replaced around it.
    MultiSettings multi;
    auto window = std::make_unique<QMainWindow>();
    auto *menu = window->menuBar()->addMenu("Configurations");
    auto config = std::make_unique<Configuration>(temp, multi.settings(), window.get());
    multi.create_menu_actions(window.get(), menu);
    QStringList const names{"Station1", "Default"};
    // Counts the switches. The file starts at "Default", so the first switch goes to Station1 and
    // each later one goes to the other name; no run selects the configuration already in use.
    int next = 0;
    report("switch (old store gone, file rearranged, new store built)",
           median_ms(runs,
                     [&] {
                         // The order matters: the choice is made while the old store still exists,
                         // then the store goes before the window it was given as parent, and exit
                         // is called only when both are gone. The new store comes after that and
                         // asks for the settings again.
                         multi.select_configuration(names[next++ % 2]);
                         config.reset();
                         window.reset();
                         multi.exit();
                         window = std::make_unique<QMainWindow>();
                         // The old menu was destroyed with its window, so the pointer has to be
                         // taken anew before the actions are created.
                         menu = window->menuBar()->addMenu("Configurations");
                         config = std::make_unique<Configuration>(temp, multi.settings(), window.get());
                         multi.create_menu_actions(window.get(), menu);
                     }),
           150);
    // Shows that the switching took effect. The 15th run uses index 14 % 2 = 0, so the last
    // configuration selected is Station1, which was written with the callsign K1XYZ.
    std::printf("    now at %s (%s)\n", qPrintable(multi.configuration_name()), qPrintable(config->my_callsign()));
    config.reset();
    return 0;
}
