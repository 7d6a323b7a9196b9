// The settings store on real INI files: defaults, read rules, writing, the facade's derived
// answers and immediate setters, the mended read faults, and the data folders.
#include "Configuration.h"
#include "FrequencyList.h"
#include "MultiSettings.h"
#include "StationList.h"
#include "TransceiverFactory.h"
#include "file_size_limit.h"
#include "log_capture.h"
#include "modal_helper.h"
#include "support/station_dirs.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStringListModel>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

using Keys = QMap<QString, QVariant>;

// A store built the way the program builds it: MultiSettings, then the facade on its settings.
struct Station
{
    // Only keeps the reference, so a test can still write the INI file between making a Station
    // and calling start().
    explicit Station(qvtest::StationDirs &dirs) : dirs{dirs} {}
    // Builds the settings owner first, because the Configuration is constructed on the pointer
    // that multi->settings() returns. Before a second start() on the same Station call stop(),
    // otherwise the assignment to multi destroys the old settings while the old Configuration
    // still uses them.
    void start()
    {
        multi = std::make_unique<MultiSettings>();
        config = std::make_unique<Configuration>(dirs.temp_dir(), multi->settings(), &parent);
    }
    // Tears down in the reverse order of start(): destroying the Configuration runs its last save,
    // which needs the MultiSettings still alive. Tests that look at the file afterwards call this
    // first. Leaving scope has the same effect, since config is declared after multi and so is
    // destroyed before it.
    void stop()
    {
        config.reset();
        multi.reset();
    }
    // The Configuration is given parent as its parent widget, so its dialog is found by object
    // name below that widget. The result is null when no such child exists, for example before
    // start().
    QDialog *dialog() const { return parent.findChild<QDialog *>(QStringLiteral("configuration_dialog")); }

    // Held by reference, so the StationDirs must be declared before the Station in a test and
    // outlive it.
    qvtest::StationDirs &dirs;
    // Declared ahead of config so that it is destroyed after it and the Configuration never
    // outlives its parent widget.
    QWidget parent;
    std::unique_ptr<MultiSettings> multi;
    std::unique_ptr<Configuration> config;
};

// Writes a file of the given top-level "Configuration" keys (through QSettings, so that typed
// values take their stored form).
void write_configuration(qvtest::StationDirs const &dirs, Keys const &keys)
{
    // A local object on purpose: its destructor writes the file, so the values are on disk when
    // the function returns and a Station can be started at once. A key may contain slashes, such
    // as "Notifications/cq/enabled", and then lands in a subgroup.
    QSettings settings{dirs.ini_path(), QSettings::IniFormat};
    settings.beginGroup("Configuration");
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        settings.setValue(it.key(), it.value());
}

// Lists the backups found beside the settings file. The tests use an empty list as the sign that
// the store found nothing in the file that it had to replace.
QStringList kept_copies(qvtest::StationDirs const &dirs)
{
    return QDir{dirs.config_dir()}.entryList({QStringLiteral("*.ini.bak-*")}, QDir::Files);
}

TEST(ConfigurationStore, EmptyFileGivesEveryDefault)
{
    qvtest::StationDirs dirs;
    Station station{dirs};
    station.start();
    auto const &c = *station.config;
    struct Check
    {
        char const *what;
        QVariant actual;
        QVariant expected;
    };
    // The five font answers are compared with whatever font the application has, so the test does
    // not depend on the fonts installed on the machine.
    QFont const app_font = QGuiApplication::font();
    // clang-format off
    Check const checks[] = {
        {"my_callsign", c.my_callsign(), QString{}}, {"my_grid", c.my_grid(), QString{}},
        {"my_status", c.my_status(), "IDLE <MYIDLE> VERSION <MYVERSION>"},
        {"hb_message", c.hb_message(), "HB <MYGRID4>"}, {"cq_message", c.cq_message(), "CQ CQ CQ <MYGRID4>"},
        {"reply_message", c.reply_message(), "HW CPY?"}, {"eot", c.eot(), QString{QChar{0x2662}}},
        {"mfi", c.mfi(), QString{2, QChar{0x2026}}}, {"use_dynamic_grid", c.use_dynamic_grid(), false},
        {"macros", c.macros()->stringList(), QStringList{"TNX 73 GL"}},
        {"transmit_directed", c.transmit_directed(), true}, {"autoreply_confirmation", c.autoreply_confirmation(), false},
        {"heartbeat_qso_pause", c.heartbeat_qso_pause(), true}, {"write_logs", c.write_logs(), true},
        {"check_for_updates", c.check_for_updates(), true}, {"spellcheck", c.spellcheck(), true},
        {"heartbeat", c.heartbeat(), 30}, {"watchdog", c.watchdog(), 0}, {"TX_messages", c.TX_messages(), true},
        {"txDelay", c.txDelay(), 0.2}, {"auto_switch_bands", c.auto_switch_bands(), false},
        {"rig_name", c.rig_name(), "None"}, {"is_dummy_rig", c.is_dummy_rig(), true},
        {"monitor_last_used", c.monitor_last_used(), true}, {"split_mode", c.split_mode(), false},
        {"udpEnabled", c.udpEnabled(), false}, {"udp_server_name", c.udp_server_name(), "127.0.0.1"},
        {"udp_server_port", c.udp_server_port(), 2242}, {"accept_udp_requests", c.accept_udp_requests(), false},
        {"tcpEnabled", c.tcpEnabled(), false}, {"tcp_server_name", c.tcp_server_name(), "127.0.0.1"},
        {"tcp_server_port", c.tcp_server_port(), 2442}, {"tcp_max_connections", c.tcp_max_connections(), 1},
        {"kivor_protocol_enabled", c.kivor_protocol_enabled(), false}, {"kivor_server_name", c.kivor_server_name(), "127.0.0.1"},
        {"kivor_server_port", c.kivor_server_port(), 2237}, {"kivor_TTL", c.kivor_TTL(), 1},
        {"kivor_interface_names", c.kivor_interface_names(), QStringList{}},
        {"n3fjp", c.n3fjp_server_name() + ":" + QString::number(c.n3fjp_server_port()), "127.0.0.1:1100"},
        {"n1mm", c.n1mm_server_name() + ":" + QString::number(c.n1mm_server_port()), "127.0.0.1:2333"},
        {"broadcast_to_n3fjp", c.broadcast_to_n3fjp(), false}, {"broadcast_to_n1mm", c.broadcast_to_n1mm(), false},
        {"aprs_server_port", c.aprs_server_port(), 14580}, {"aprs_server_name", c.aprs_server_name(), "rotate.aprs2.net"},
        {"spot_to_reporting_networks (rig offline)", c.spot_to_reporting_networks(), false},
        {"color_CQ", c.color_CQ(), QColor{"#66ff66"}}, {"color_primary_highlight", c.color_primary_highlight(), QColor{"#f1c40f"}},
        {"color_rx_background", c.color_rx_background(), QColor{"#ffeaa7"}}, {"color_tx_foreground", c.color_tx_foreground(), QColor{"#ff0000"}},
        {"color_table_highlight", c.color_table_highlight(), QColor{"#3498db"}}, {"color_NewCall", c.color_NewCall(), QColor{"#ffaaff"}},
        {"color_pill_command_bg", c.color_pill_command_bg(), QColor{"#e67e22"}}, {"color_pill_sender_bg", c.color_pill_sender_bg(), QColor{"#7f8c8d"}},
        {"pills_enabled", c.pills_enabled(), true}, {"high_contrast", c.high_contrast(), false},
        {"band_frames_shown", c.band_frames_shown(), 10},
        {"text_font", c.text_font(), app_font}, {"tx_text_font", c.tx_text_font(), app_font},
        {"rx_text_font", c.rx_text_font(), app_font}, {"compose_text_font", c.compose_text_font(), app_font},
        {"table_font", c.table_font(), app_font},
        {"notifications_enabled", c.notifications_enabled(), false},
        {"save_directory", c.save_directory().absolutePath(), QDir{dirs.data_dir()}.absoluteFilePath("save")},
        {"audio_input_device null", c.audio_input_device().isNull(), true},
    };
    // clang-format on
    for (auto const &check : checks)
        EXPECT_EQ(check.actual, check.expected) << check.what;
    // The expected list is built from the same bands and reset to its defaults, so the entries
    // need not be repeated here. The size check below keeps two empty lists from passing as equal.
    FrequencyList_v3 built_in{c.bands()};
    built_in.reset_to_defaults();
    EXPECT_EQ(c.frequencies()->frequency_list(), built_in.frequency_list());
    EXPECT_EQ(c.frequencies()->frequency_list().size(), 12);
    EXPECT_TRUE(c.stations()->station_list().isEmpty());
    EXPECT_EQ(c.region(), IARURegions::ALL);
    EXPECT_EQ(c.notification_path("cq"), QString{});
    auto *font_button = station.dialog()->findChild<QPushButton *>("font_push_button");
    // An assertion rather than an expectation, because the next check dereferences the pointer.
    ASSERT_NE(font_button, nullptr);
    EXPECT_EQ(font_button->text(),
              QString{"Application Font (%1 %2)"}.arg(app_font.family()).arg(app_font.pointSize()));
}

// Each row makes a full round trip: one key is written, the store is started on it, the answer is
// read through the facade, the store is stopped, and the value it wrote back is read from the
// file.
TEST(ConfigurationStore, ReadRulesAndTheValueWrittenBack)
{
    struct Case
    {
        char const *key;
        QVariant stored;
        std::function<QVariant(Configuration const &)> read;
        QVariant expected;
        // The rows for the audio channel and the empty macro list leave this invalid and so test
        // only the reading side.
        QVariant written; // invalid: not checked
    };
    // Zero is kept as it is, while other values below 5 are raised to 5: 3 and -2 both read as 5,
    // and 12 stays 12.
    auto watchdog = [](Configuration const &c) { return QVariant{c.watchdog()}; };
    // Values are held within 1 to 200, so 0 and -7 give 1 and 250 gives 200.
    auto frames = [](Configuration const &c) { return QVariant{c.band_frames_shown()}; };
    // Names match regardless of case and surrounding blanks, so " LEFT " gives 1. A name that is
    // not known, or an empty one, gives 0 instead of an error.
    auto channel = [](Configuration const &c) { return QVariant{int{c.audio_input_channel()}}; };
    // A port is cut to 16 bits, not clamped: 70000 - 65536 = 4464, and 4464 is also what goes back
    // to the file. Text such as "2243" is converted to a number.
    auto udp_port = [](Configuration const &c) { return QVariant{c.udp_server_port()}; };
    // The rig name is compared with case: "None" is the dummy rig, "none" is not, and either
    // spelling is written back unchanged.
    auto dummy = [](Configuration const &c) { return QVariant{c.is_dummy_rig()}; };
    // A stored empty list stays empty. Only a missing key brings in the default macro, which the
    // defaults test covers.
    auto macros = [](Configuration const &c) { return QVariant{c.macros()->stringList()}; };
    // clang-format off
    Case const cases[] = {
        {"TxIdleWatchdog", 3, watchdog, 5, 5}, {"TxIdleWatchdog", -2, watchdog, 5, 5},
        {"TxIdleWatchdog", 0, watchdog, 0, 0}, {"TxIdleWatchdog", 5, watchdog, 5, 5},
        {"TxIdleWatchdog", 12, watchdog, 12, 12},
        {"BandActivityFramesShown", 0, frames, 1, 1}, {"BandActivityFramesShown", 1, frames, 1, 1},
        {"BandActivityFramesShown", 2, frames, 2, 2}, {"BandActivityFramesShown", 250, frames, 200, 200},
        {"BandActivityFramesShown", -7, frames, 1, 1},
        {"AudioInputChannel", " LEFT ", channel, 1, {}}, {"AudioInputChannel", "Both", channel, 3, {}},
        {"AudioInputChannel", "stereo", channel, 0, {}}, {"AudioInputChannel", "", channel, 0, {}},
        {"UDPServerPort", 70000, udp_port, 70000 & 0xffff, 70000 & 0xffff},
        {"UDPServerPort", "2243", udp_port, 2243, 2243},
        {"Rig", "none", dummy, false, "none"}, {"Rig", "None", dummy, true, "None"},
        {"Font", "Arial,10,1,2,3", [](Configuration const &c) { return QVariant{c.text_font()}; },
         QGuiApplication::font(), QGuiApplication::font().toString()},
        {"Macros", QStringList{}, macros, QStringList{}, {}},
        {"Macros", QStringList{"CQ DX", "73"}, macros, QStringList({"CQ DX", "73"}), QStringList({"CQ DX", "73"})},
    };
    // clang-format on
    for (auto const &c : cases) {
        SCOPED_TRACE(QString{"%1 = %2"}.arg(c.key, c.stored.toString()).toStdString());
        // New folders for each row, so that a value saved by one row cannot reach the next.
        qvtest::StationDirs dirs;
        write_configuration(dirs, {{c.key, c.stored}});
        Station station{dirs};
        station.start();
        EXPECT_EQ(c.read(*station.config), c.expected);
        // The file is compared only after the store is gone, because the last save happens during
        // its destruction.
        station.stop();
        if (c.written.isValid()) {
            // Compared as text because an INI file holds plain text: the number 5 comes back as
            // the string "5".
            EXPECT_EQ(dirs.keys().value(QString{"Configuration/"} + c.key).toString(), c.written.toString());
        }
    }
}

TEST(ConfigurationStore, SaveDirAndAprsSpottingAreWrittenFromTheStore)
{
    qvtest::StationDirs dirs;
    // The two keys disagree on purpose. The store answers from SpotToAPRS, and the save must
    // overwrite the stale APRSSpotting value with it, so true becomes false.
    write_configuration(dirs, {{"SpotToAPRS", false}, {"APRSSpotting", true}});
    Station station{dirs};
    station.start();
    // Starting and stopping without any change is enough to write both keys.
    station.stop();
    auto const keys = dirs.keys();
    EXPECT_EQ(keys.value("Configuration/APRSSpotting").toBool(), false);
    auto const save_dir = keys.value("Configuration/SaveDir").toString();
    EXPECT_TRUE(QDir::isAbsolutePath(save_dir));
    EXPECT_EQ(save_dir, QDir{dirs.data_dir()}.absoluteFilePath("save"));
}

TEST(ConfigurationStore, UnknownDataModeNameReadsAsNone)
{
    qvtest::StationDirs dirs;
    // A custom enumeration goes into the file as a serialized variant that carries the
    // enumerator's name as text, which is what makes the edit below possible.
    write_configuration(dirs, {{"DataMode", QVariant::fromValue(Configuration::data_mode_USB)}});
    // the same stored variant with a name the enumeration does not have (same length keeps it
    // whole); the added line changes the file's size, so the settings cache sees a new file
    auto text = dirs.read_ini();
    // Only the tail of the name is searched for, since QSettings can write leading hex digits such
    // as "d" and "a" as escapes when they follow another escape. The assertion stops the test if
    // the text is absent, as the replacement would then change nothing.
    ASSERT_TRUE(text.contains("ta_mode_USB")) << text.toStdString();
    dirs.write_ini(text.replace("ta_mode_USB", "ta_mode_ZZZ") + "\n");
    QSettings settings{dirs.ini_path(), QSettings::IniFormat};
    // Read through a bare QSettings with no Configuration involved, so this tests the conversion
    // of the type itself.
    EXPECT_EQ(settings.value("Configuration/DataMode").value<Configuration::DataMode>(), Configuration::data_mode_none);

    // The counterpart with a known name: it shows that the result above comes from the unknown
    // name and not from variants being unreadable in general.
    qvtest::StationDirs good;
    write_configuration(good, {{"DataMode", QVariant::fromValue(Configuration::data_mode_data)}});
    QSettings good_settings{good.ini_path(), QSettings::IniFormat};
    EXPECT_EQ(good_settings.value("Configuration/DataMode").value<Configuration::DataMode>(),
              Configuration::data_mode_data);
}

TEST(ConfigurationStore, OlderWorkingFrequencyListIsMigratedAtOnce)
{
    // Variants of custom types are stored under their type name, and reading one back needs that
    // type registered. This test handles such values before any Configuration exists, so it
    // registers both list types itself.
    qRegisterMetaType<FrequencyList_v2::FrequencyItems>();
    qRegisterMetaType<FrequencyList_v3::FrequencyItems>();
    // The older item has three fields. Migration keeps them and adds a description that is empty.
    FrequencyList_v2::FrequencyItems const old{{7078000, Modes::ZEL, IARURegions::R1},
                                               {14078000, Modes::ALL, IARURegions::R2}};
    qvtest::StationDirs dirs;
    write_configuration(dirs, {{"FrequenciesForRegionModes_01", QVariant::fromValue(old)}, {"MyCall", "K1ABC"}});
    {
        // Adds a key outside the "Configuration" group, so that the comparison further down also
        // covers the rest of the file. The block ends the object's life and thereby writes the
        // key.
        QSettings other{dirs.ini_path(), QSettings::IniFormat};
        other.setValue("Common/X", 1);
    }
    // Built by hand instead of through Station, because the snapshot has to be taken after
    // MultiSettings exists but before the Configuration does.
    MultiSettings multi;
    // Flushes whatever MultiSettings has pending, so that it counts as part of the earlier state
    // and not as a change made by the migration.
    multi.settings()->sync();
    auto const before = dirs.stored_forms();
    QWidget parent;
    Configuration config{dirs.temp_dir(), multi.settings(), &parent};
    FrequencyList_v3::FrequencyItems const expected{{7078000, Modes::ZEL, IARURegions::R1, ""},
                                                    {14078000, Modes::ALL, IARURegions::R2, ""}};
    EXPECT_EQ(config.frequencies()->frequency_list(), expected);
    // QString treats a null and an empty string as equal, so the comparison above cannot tell them
    // apart. The migrated description has to be empty but not null.
    EXPECT_FALSE(config.frequencies()->frequency_list().first().description_.isNull());
    // The Configuration is still alive here, so the new key found in the file was written during
    // construction and not by the last save.
    multi.settings()->sync();
    EXPECT_EQ(dirs.keys().value("Configuration/FrequenciesForRegionModes_v3").value<FrequencyList_v3::FrequencyItems>(),
              expected);
    // With the one new key taken out, the stored forms must equal the earlier snapshot, which
    // shows that nothing else was added, dropped or rewritten.
    auto after = dirs.stored_forms();
    after.remove("Configuration/FrequenciesForRegionModes_v3");
    EXPECT_EQ(after, before); // "_01" and everything else as it was
    // An older list is valid input, so migrating it must not leave a backup behind.
    EXPECT_TRUE(kept_copies(dirs).isEmpty());

    // with both keys only the newer one counts
    qvtest::StationDirs both;
    // Differs from the old list in every field and in length, so a mix of the two lists would
    // show.
    FrequencyList_v3::FrequencyItems const newer{{21078000, Modes::ZEL, IARURegions::R3, "ten"}};
    write_configuration(both, {{"FrequenciesForRegionModes_01", QVariant::fromValue(old)},
                               {"FrequenciesForRegionModes_v3", QVariant::fromValue(newer)}});
    Station station{both};
    station.start();
    EXPECT_EQ(station.config->frequencies()->frequency_list(), newer);
}

TEST(ConfigurationStoreFaults, UnusableListsGiveTheBuiltInListOrAnEmptySchedule)
{
    struct Case
    {
        char const *line;
        bool built_in_list;
    };
    for (auto const &c : {Case{"FrequenciesForRegionModes_v3=garbage", true},
                          Case{"FrequenciesForRegionModes_01=garbage", true}, Case{"stations=garbage", false}}) {
        SCOPED_TRACE(c.line);
        qvtest::StationDirs dirs;
        // Written as raw bytes because the values have to be text that does not decode to a list,
        // and because the kept copy is compared with exactly these bytes.
        QByteArray const fixture = QByteArray{"[Configuration]\n"} + c.line + "\n";
        dirs.write_ini(fixture);
        Station station{dirs};
        station.start();
        // Holds for the stations row too: its file has no frequency key, so the built-in 12
        // entries apply there as well.
        EXPECT_EQ(station.config->frequencies()->frequency_list().size(), 12);
        EXPECT_TRUE(station.config->stations()->station_list().isEmpty());
        station.stop();
        auto const kept = kept_copies(dirs);
        // Exactly one backup is expected, although the store both started and stopped on this
        // file. The assertion also protects first(), which must not be called on an empty list.
        ASSERT_EQ(kept.size(), 1);
        QFile copy{QDir{dirs.config_dir()}.absoluteFilePath(kept.first())};
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        // The copy must match byte for byte, so it has to be taken before the store writes its
        // replacement values.
        EXPECT_EQ(copy.readAll(), fixture);
    }
}

TEST(ConfigurationStore, WritingLeavesDeviceKeysAndUnknownNotificationsAlone)
{
    qvtest::StationDirs dirs;
    // In an INI file a backslash separates groups, so Notifications\cq\enabled is the key
    // "Notifications/cq/enabled" in code. The @ByteArray form is how QSettings marks a byte array,
    // so the device ids read back with their type.
    dirs.write_ini("[Configuration]\nSoundInId=@ByteArray(in.id)\nSoundInName=Card In\nSoundOutId=@ByteArray(out.id)\n"
                   "SoundOutName=Card Out\nNotificationSoundOutId=@ByteArray(n.id)\nNotificationSoundOutName=Card N\n"
                   "AudioInputChannel=Right\nAudioOutputChannel=Both\nEnableNotifications=true\n"
                   "Notifications\\cq\\enabled=true\nNotifications\\cq\\path=/sounds/cq.wav\n"
                   "Notifications\\inbox\\enabled=false\nNotifications\\inbox\\path=\n"
                   "Notifications\\gong\\enabled=true\nNotifications\\gong\\path=/sounds/gong.wav\n");
    auto const before = dirs.keys();
    Station station{dirs};
    station.start();
    EXPECT_EQ(station.config->notification_path("cq"), "/sounds/cq.wav");
    EXPECT_EQ(station.config->notification_path("inbox"), "");
    // The store looks up a path by the event name found in the file, so an event it does not know
    // still gets an answer.
    EXPECT_EQ(station.config->notification_path("gong"), "/sounds/gong.wav");
    station.stop();
    // Taken after stop(), so a complete save lies between the two snapshots.
    auto const after = dirs.keys();
    for (auto const *key : {"SoundInId", "SoundInName", "SoundOutId", "SoundOutName", "NotificationSoundOutId",
                            "NotificationSoundOutName", "AudioInputChannel", "AudioOutputChannel"})
        EXPECT_EQ(after.value(QString{"Configuration/"} + key), before.value(QString{"Configuration/"} + key)) << key;
    // The loop walks only the keys present after the save and so cannot notice one that vanished.
    // The count closes that gap: three events with two keys each make 6, and an added key would
    // show as well.
    QStringList notification_keys;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (it.key().startsWith("Configuration/Notifications/")) {
            notification_keys << it.key();
            EXPECT_EQ(it.value().toString(), before.value(it.key()).toString()) << it.key().toStdString();
        }
    EXPECT_EQ(notification_keys.size(), 6);
}

TEST(ConfigurationStore, NotificationNeedsMasterAndEventSwitch)
{
    struct Case
    {
        bool master;
        bool event;
        char const *expected;
    };
    // The path is returned only when both switches are on; turning either one off gives an empty
    // string although a path is stored.
    for (auto const &c : {Case{true, true, "/s/cq.wav"}, Case{false, true, ""}, Case{true, false, ""}}) {
        qvtest::StationDirs dirs;
        write_configuration(dirs, {{"EnableNotifications", c.master},
                                   {"Notifications/cq/enabled", c.event},
                                   {"Notifications/cq/path", "/s/cq.wav"},
                                   {"Notifications/call_new/enabled", true}});
        Station station{dirs};
        station.start();
        EXPECT_EQ(station.config->notification_path("cq"), c.expected) << c.master << c.event;
        EXPECT_EQ(station.config->notification_path("call_new"), ""); // on, but without a file
        // This event has no keys in the file at all and must be answered like one that is switched
        // off.
        EXPECT_EQ(station.config->notification_path("directed"), "");
    }
}

TEST(ConfigurationFacade, DerivedAnswers)
{
    qvtest::StationDirs dirs;
    // Many values carry surrounding blanks, or switches set against the expected answer, so that
    // the checks can tell what the facade derives from what it merely passes on.
    write_configuration(dirs, {{"MyCall", "k1abc "},
                               {"MyGrid", " FN42 "},
                               {"MyInfo", "RIG 100W"},
                               {"MyStatus", "ON AIR"},
                               {"AutoGrid", true},
                               {"CQMessage", "  CQCQCQ cqcqcq DE K1ABC  "},
                               {"HBMessage", " HB "},
                               {"HeartbeatAckSNR", false},
                               {"CallsignHints", false},
                               {"MonitorLastUsed", false},
                               {"SplitMode", QVariant::fromValue(TransceiverFactory::split_mode_rig)},
                               {"N3FJPServer", "   "},
                               {"N1MMServer", "host"},
                               {"N1MMServerPort", 0},
                               {"PSKReporter", true},
                               {"SpotToAPRS", true},
                               {"APRSISRelay", true}});
    Station station{dirs};
    station.start();
    auto &c = *station.config;
    EXPECT_EQ(c.my_callsign(), "k1abc "); // as stored
    EXPECT_EQ(c.my_grid(), "FN42");
    // The text is trimmed before its length is judged: " FN4 " leaves three characters and is
    // ignored, so the stored grid stays in force. The six characters of "FN31pr" are accepted and,
    // with AutoGrid on, replace it.
    c.set_dynamic_location(" FN4 ");
    EXPECT_EQ(c.my_grid(), "FN42"); // three characters are not enough
    c.set_dynamic_location("FN31pr");
    EXPECT_EQ(c.my_grid(), "FN31pr");
    // A dynamic status is trimmed and takes precedence over the stored "ON AIR". No dynamic info
    // is set, so the stored info is still returned below.
    c.set_dynamic_station_status(" QRV ");
    EXPECT_EQ(c.my_status(), "QRV");
    EXPECT_EQ(c.my_info(), "RIG 100W");
    // The message is trimmed and the run "CQCQCQ" is spread out into "CQ CQ CQ". The match is
    // case-sensitive, so the lowercase run stays as it was typed.
    EXPECT_EQ(c.cq_message(), "CQ CQ CQ cqcqcq DE K1ABC");
    EXPECT_EQ(c.hb_message(), "HB");
    // Stored as false, yet the facade answers true for this and for the callsign hints. The checks
    // after stop() make sure that the derived answer does not leak into the file, where both keys
    // remain false.
    EXPECT_TRUE(c.heartbeat_ack_snr());
    EXPECT_TRUE(c.callsign_hints());
    EXPECT_TRUE(c.monitor_last_used()); // rig "None"
    EXPECT_FALSE(c.split_mode());       // rig "None"
    // A name of blanks alone counts as no server. The other logger has a usable name but port 0,
    // so name and port both have to be usable.
    EXPECT_FALSE(c.valid_n3fjp_info());
    EXPECT_FALSE(c.valid_n1mm_info());
    // All three spotting switches are on in the file, but none of them takes effect while the rig
    // is offline.
    EXPECT_FALSE(c.spot_to_reporting_networks()); // the rig is offline
    EXPECT_FALSE(c.spot_to_aprs());
    EXPECT_FALSE(c.spot_to_aprs_relay());
    EXPECT_TRUE(c.autoreply_on_at_startup());
    station.stop();
    auto const keys = dirs.keys();
    EXPECT_EQ(keys.value("Configuration/HeartbeatAckSNR").toBool(), false);
    EXPECT_EQ(keys.value("Configuration/CallsignHints").toBool(), false);
    EXPECT_EQ(keys.value("Configuration/MyCall").toString(), "k1abc ");
}

TEST(ConfigurationFacade, AutoreplyAtStartupNeedsCallsignAndGrid)
{
    struct Case
    {
        char const *call;
        char const *grid;
        bool auto_grid;
        char const *dynamic;
        bool expected;
    };
    // The last row has no stored grid and passes only because AutoGrid lets the dynamic location
    // "FN42" stand in for it.
    for (auto const &c : {Case{"K1ABC", "FN42", false, "", true}, Case{"", "FN42", false, "", false},
                          Case{"K1ABC", "", false, "", false}, Case{"K1ABC", "", true, "FN42", true}}) {
        qvtest::StationDirs dirs;
        write_configuration(
            dirs, {{"MyCall", c.call}, {"MyGrid", c.grid}, {"AutoGrid", c.auto_grid}, {"AutoreplyOnAtStartup", true}});
        Station station{dirs};
        station.start();
        // Has to follow start(), as the dynamic location belongs to the running Configuration and
        // is not read from the file. The empty text in the first three rows leaves the stored grid
        // in use.
        station.config->set_dynamic_location(c.dynamic);
        EXPECT_EQ(station.config->autoreply_on_at_startup(), c.expected) << c.call << "/" << c.grid;
    }
}

// Whether a setter wrote the settings: an outside edit of a key the store holds survives only
// when the store does not write.
bool setter_writes(qvtest::StationDirs &dirs, Station &station, std::function<void(Configuration &)> const &setter)
{
    // Gets earlier pending changes onto the disk first, so that a later flush of them is not
    // mistaken for a write by the setter.
    station.multi->settings()->sync();
    {
        // The block destroys this object and so puts the marker into the file before the setter
        // runs. Each call plants the marker anew, which keeps the calls independent of each other.
        QSettings outside{dirs.ini_path(), QSettings::IniFormat};
        outside.setValue("Configuration/OpCall", "OUTSIDE");
    }
    station.multi->settings()->sync();
    setter(*station.config);
    QSettings check{dirs.ini_path(), QSettings::IniFormat};
    // The store read OpCall at start and still holds that value, so any save puts it back over the
    // marker. A setter under test must therefore not change OpCall itself.
    return check.value("Configuration/OpCall").toString() != "OUTSIDE";
}

TEST(ConfigurationFacade, ImmediateSettersSaveOnlyWhenTheyChangeSomething)
{
    qvtest::StationDirs dirs;
    // The groups are deliberately not in alphabetical order, so that sorting on save would be
    // noticed.
    write_configuration(dirs, {{"MyGroups", QStringList{"@ZZZ", "@AAA"}}, {"AvoidAllcall", true}});
    Station station{dirs};
    station.start();
    auto &c = *station.config;
    // Has to exist before the first refused group, since it records the message boxes that are
    // counted below.
    qvtest::ModalGuard boxes;
    // Opens the file anew on each call, so the result is what was saved and not what the
    // Configuration holds in memory.
    auto groups_in_file = [&dirs] {
        QSettings file{dirs.ini_path(), QSettings::IniFormat};
        return file.value("Configuration/MyGroups").toStringList();
    };

    EXPECT_FALSE(setter_writes(dirs, station, [](Configuration &c) { c.set_avoid_allcall(true); }));
    EXPECT_TRUE(setter_writes(dirs, station, [](Configuration &c) { c.set_avoid_allcall(false); }));
    EXPECT_FALSE(c.avoid_allcall());
    // False is already the default for this switch, so a value that is missing from the file also
    // counts as unchanged.
    EXPECT_FALSE(setter_writes(dirs, station, [](Configuration &c) { c.set_autoreply_confirmation(false); }));
    // With the rig offline the getter already answers false, yet the setter saves. It therefore
    // does not decide by the derived answer.
    EXPECT_TRUE(setter_writes(dirs, station, [](Configuration &c) { c.set_spot_to_reporting_networks(false); }));

    EXPECT_TRUE(setter_writes(dirs, station, [](Configuration &c) { c.addToHbBlacklist("K1ABC"); }));
    EXPECT_FALSE(setter_writes(dirs, station, [](Configuration &c) { c.addToHbBlacklist("K1ABC"); }));
    // Entries are compared with case, so the lowercase call is a second entry and causes a save.
    EXPECT_TRUE(setter_writes(dirs, station, [](Configuration &c) { c.addToHbBlacklist("k1abc"); }));
    EXPECT_EQ(c.hb_blacklist(), (QSet<QString>{"K1ABC", "k1abc"}));
    EXPECT_TRUE(setter_writes(dirs, station, [](Configuration &c) { c.add_to_rx_callsign_blocklist("W1XYZ"); }));
    EXPECT_FALSE(setter_writes(dirs, station, [](Configuration &c) { c.add_to_rx_callsign_blocklist("W1XYZ"); }));

    // A refused group shows a box and leaves both the list and the file alone. The counts are
    // asserted before last() is used.
    EXPECT_FALSE(setter_writes(dirs, station, [](Configuration &c) { c.addGroup("@APRSIS"); }));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, "@APRSIS is a group that cannot be joined");
    EXPECT_EQ(boxes.last().buttons, QStringList{"OK"});
    EXPECT_FALSE(setter_writes(dirs, station, [](Configuration &c) { c.addGroup("@"); }));
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.last().text, "@ is not a valid group");
    EXPECT_TRUE(setter_writes(dirs, station, [](Configuration &c) { c.addGroup("@MMM"); }));
    EXPECT_EQ(groups_in_file(), (QStringList{"@ZZZ", "@AAA", "@MMM"})); // stored order kept, new one appended
    // Joining a group twice saves again but adds no second entry, unlike the blocklists, which
    // skip the save for a duplicate.
    EXPECT_TRUE(setter_writes(dirs, station, [](Configuration &c) { c.addGroup("@AAA"); }));
    EXPECT_EQ(groups_in_file(), (QStringList{"@ZZZ", "@AAA", "@MMM"}));
    // The name is trimmed before the search, so " @ZZZ" removes "@ZZZ". Removing a group that was
    // never joined changes nothing in the list but still saves.
    EXPECT_TRUE(setter_writes(dirs, station, [](Configuration &c) { c.removeGroup(" @ZZZ"); }));
    EXPECT_TRUE(setter_writes(dirs, station, [](Configuration &c) { c.removeGroup("@NOTJOINED"); }));
    EXPECT_EQ(groups_in_file(), (QStringList{"@AAA", "@MMM"}));
    // The whole list is stored as given, without trimming or dropping duplicates. Only my_groups()
    // merges the two equal entries, because it returns a set.
    EXPECT_TRUE(setter_writes(dirs, station, [](Configuration &c) { c.setMyGroups({" @x", " @x"}); }));
    EXPECT_EQ(groups_in_file(), (QStringList{" @x", " @x"}));
    EXPECT_EQ(c.my_groups(), QSet<QString>{" @x"});

    // the dynamic values live in memory only
    EXPECT_FALSE(setter_writes(dirs, station, [](Configuration &c) { c.set_dynamic_station_info("X"); }));
    // Still the two boxes from the refused groups, so none of the later calls opened one.
    EXPECT_EQ(boxes.count(), 2);
}

TEST(ConfigurationStoreFaults, UnusableValuesAreReplacedWithTheStartCopyKept)
{
    struct Case
    {
        char const *key;
        char const *ini_value;
        std::function<QVariant(Configuration const &)> read;
        QVariant expected;
    };
    // A delay outside 0 to 1 moves to the nearer end: 5 gives 1.0 and -0.5 gives 0.0. "nan" has no
    // nearer end and falls back to the default 0.2, just as an unreadable colour falls back to its
    // default.
    auto delay = [](Configuration const &c) { return QVariant{c.txDelay()}; };
    Case const cases[] = {
        {"TxDelay", "5", delay, 1.0},
        {"TxDelay", "-0.5", delay, 0.0},
        {"TxDelay", "nan", delay, 0.2},
        {"colorCQ", "notacolour", [](Configuration const &c) { return QVariant{c.color_CQ()}; }, QColor{"#66ff66"}},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(QString{"%1=%2"}.arg(c.key, c.ini_value).toStdString());
        qvtest::StationDirs dirs;
        // The valid MyCall line shows that the backup holds the whole file and not only the value
        // that was replaced.
        QByteArray const fixture = QByteArray{"[Configuration]\nMyCall=K1ABC\n"} + c.key + "=" + c.ini_value + "\n";
        dirs.write_ini(fixture);
        Station station{dirs};
        station.start();
        EXPECT_EQ(c.read(*station.config), c.expected);
        station.stop();
        auto const kept = kept_copies(dirs);
        ASSERT_EQ(kept.size(), 1);
        QFile copy{QDir{dirs.config_dir()}.absoluteFilePath(kept.first())};
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        // By now the settings file has been rewritten with the replacement, so the original bytes
        // are found only in the copy.
        EXPECT_EQ(copy.readAll(), fixture);
        // the file now holds a usable value
        Station again{dirs};
        again.start();
        // The replacement has to survive a second start: the 1.0 written for a delay of 5 is read
        // as 1.0 again.
        EXPECT_EQ(c.read(*again.config), c.expected);
    }
    // a usable file keeps no copy
    qvtest::StationDirs dirs;
    dirs.write_ini("[Configuration]\nTxDelay=0.5\ncolorCQ=#123456\n");
    Station station{dirs};
    station.start();
    EXPECT_EQ(station.config->txDelay(), 0.5);
    EXPECT_EQ(station.config->color_CQ(), QColor{"#123456"});
    EXPECT_TRUE(kept_copies(dirs).isEmpty());
}

// The store's last save runs while the window that owns it is being destroyed: a failure there
// is logged and shown in no box, whose event loop would hand queued events to that window.
TEST(ConfigurationStoreFaults, ALastSaveThatFailsIsLoggedWithoutABox)
{
    qvtest::StationDirs dirs;
    dirs.write_ini("[Configuration]\nMyCall=K1ABC\n");
    Station station{dirs};
    station.start();
    // Everything left over from the start is written while there is still room, so the only write
    // that can fail is the one provoked below.
    station.multi->settings()->sync();
    // The guard and the log capture begin after the start, so that only what happens from here on
    // is counted.
    qvtest::ModalGuard guard;
    qvtest::LogCapture log;
    {
        // The fixture alone is 29 bytes long, so a file with these settings cannot be written
        // within a limit of 16. The limit ends with the block.
        qvtest::FileSizeLimit const full{16};
        // A pending change makes sure that the last save has something to write.
        station.multi->settings()->setValue("Configuration/Unsaved", 1);
        // Destroys only the Configuration, as this is the step that saves. The MultiSettings stays
        // alive until the limit has been lifted.
        station.config.reset();
    }
    // The message part is evaluated only if the check fails, so last() is not called when there
    // was no box.
    EXPECT_EQ(guard.count(), 0) << guard.last().text.toStdString();
    bool warned = false;
    for (auto const &line : log.lines())
        warned |= line.type == QtWarningMsg && line.text.contains("cannot write the settings file");
    EXPECT_TRUE(warned);
    // The Configuration is already gone, so this only releases the MultiSettings, now with room to
    // write again.
    station.stop();
}

TEST(ConfigurationStoreConstruction, DataFolders)
{
    qvtest::StationDirs dirs;
    {
        qvtest::ModalGuard guard;
        Station station{dirs};
        station.start();
        station.stop();
        station.start(); // folders that exist already are accepted silently
        EXPECT_EQ(guard.count(), 0);
    }
    for (auto const *folder : {"save", "save/samples", "save/messages"})
        EXPECT_TRUE(QFileInfo{QDir{dirs.data_dir()}.absoluteFilePath(folder)}.isDir()) << folder;
}

TEST(ConfigurationStoreConstruction, SaveFolderBlockedByAFile)
{
    qvtest::StationDirs dirs;
    // The data folder itself has to exist so that a plain file can take the place of its "save"
    // folder.
    QDir{}.mkpath(dirs.data_dir());
    auto const blocker = QDir{dirs.data_dir()}.absoluteFilePath("save");
    QFile file{blocker};
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // No Station is used, because the constructor is expected to throw and the test needs to catch
    // that directly.
    MultiSettings multi;
    qvtest::ModalGuard guard;
    try {
        Configuration config{dirs.temp_dir(), multi.settings()};
        FAIL() << "constructed";
    } catch (std::runtime_error const &e) {
        EXPECT_STREQ(e.what(), "Failed to create save directory");
    }
    // The user sees the failure in one box, and the same text travels on in the exception. The
    // full path is given only in the box's informative text.
    ASSERT_EQ(guard.count(), 1);
    EXPECT_EQ(guard.last().text, "Failed to create save directory");
    EXPECT_EQ(guard.last().informativeText, QString{"path: \"%1\""}.arg(blocker));
    EXPECT_EQ(guard.last().buttons, QStringList{"OK"});
}

TEST(ConfigurationStoreConstruction, SampleSoundsAreCopiedButNeverOverwritten)
{
    qvtest::StationDirs dirs;
    auto const samples = QDir{dirs.data_dir()}.absoluteFilePath("save/samples");
    // The sample folder is made before the first start, so that a file named like one of the
    // samples is already there when the copying runs.
    QDir{}.mkpath(samples);
    QFile mine{QDir{samples}.absoluteFilePath("a.wav")};
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("mine");
    // Flushes the content before the store looks at the folder, and lets the same QFile be opened
    // again for reading below.
    mine.close();
    Station station{dirs};
    station.start();
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), "mine");
    QFile copied{QDir{samples}.absoluteFilePath("b.wav")};
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "RIFF-b\n");
    // Only the sound files are copied; a text file is left out.
    EXPECT_FALSE(QFileInfo::exists(QDir{samples}.absoluteFilePath("notes.txt")));
}

// Runs in a second process of this test program (see below): reads what the first one wrote,
// with the first run's folders given in the environment.
TEST(ConfigurationStoreSecondRun, ReadsWhatTheFirstRunWrote)
{
    if (qEnvironmentVariable("QV_CONFIG_SECOND_RUN").isEmpty())
        GTEST_SKIP() << "only as the second run";
    // Must match the name given to StationDirs in the first run and must be set before
    // MultiSettings is built, since the settings and data paths depend on the application name.
    QCoreApplication::setApplicationName("qv-second-run");
    MultiSettings multi;
    QWidget parent;
    Configuration c{QDir::temp(), multi.settings(), &parent};
    EXPECT_EQ(c.rig_name(), "Dummy");
    // The stored split mode counts here because the rig is "Dummy"; with the rig "None" the facade
    // answers false.
    EXPECT_TRUE(c.split_mode());
    EXPECT_EQ(c.color_MyCall(), QColor{"#010203"});
    // The first run was given 2, raised it to 5 and saved that.
    EXPECT_EQ(c.watchdog(), 5);
    EXPECT_EQ(c.macros()->stringList(), (QStringList{"A B", "C"}));
    EXPECT_EQ(c.tx_text_font().family(), "Courier");
}

TEST(ConfigurationStore, SecondRunOfTheProgramReadsWhatTheFirstWrote)
{
    // The reverse of the guard above: a process started as the second run must not start yet
    // another one.
    if (!qEnvironmentVariable("QV_CONFIG_SECOND_RUN").isEmpty())
        GTEST_SKIP();
    qvtest::StationDirs dirs{"qv-second-run"};
    QFont courier{"Courier", 11};
    write_configuration(dirs, {{"Rig", "Dummy"},
                               {"SplitMode", QVariant::fromValue(TransceiverFactory::split_mode_emulate)},
                               {"colorMyCall", QColor{"#010203"}},
                               {"TxIdleWatchdog", 2},
                               {"Macros", QStringList{"A B", "C"}},
                               {"TXTextFont", courier.toString()}});
    {
        // No stop() is needed, as the end of the block destroys the Station and thereby saves.
        // This has to happen before the second process opens the file.
        Station station{dirs};
        station.start();
    }
    // the file as written by the first run, read by a new process
    QProcess second;
    // Starts from the full environment, so that the child still finds its libraries, and then
    // replaces only the entries that matter here.
    auto env = QProcessEnvironment::systemEnvironment();
    // Has to be the very name that the second-run test looks up, because a skipped test also ends
    // with exit code 0.
    env.insert("QV_CONFIG_SECOND_RUN", "1");
    // On Linux Qt takes its settings and data locations from the XDG variables, so these two point
    // the child at the folders of this run.
    env.insert("XDG_CONFIG_HOME", dirs.config_dir());
    env.insert("XDG_DATA_HOME", dirs.root() + "/data");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(env);
    // Starts this same test binary again, with a filter that lets only the reading test run.
    second.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ConfigurationStoreSecondRun.*"});
    // Waits for up to two minutes. The exit code has a meaning only once the process has finished,
    // hence the assertion.
    ASSERT_TRUE(second.waitForFinished(120000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardOutput().toStdString();
}

} // namespace
