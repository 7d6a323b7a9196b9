// The settings dialog with its skeleton form: every widget the store touches exists on its page;
// accepting commits in order with the facade's signals; cancelling throws edits away; validation
// stops at the first failure with its exact text; loading the form; the notification table; the
// interface picker; the diagnostics report.
#include "CheckableItemComboBox.h"
#include "LazyFillComboBox.h"
#include "artifacts.h"
#include "support/settings_dialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QNetworkInterface>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QValidator>

#include <gtest/gtest.h>

namespace {

using qvtest::SettingsDialog;

// Puts the keys under the "Configuration" group, so callers pass bare names; a key with a slash,
// such as "Notifications/cq/path", lands in a nested group. The QSettings object writes the file
// when it is destroyed at the end of this function. Call it before start(), as the tests here do,
// so that the store finds the values when it loads.
void write_configuration(qvtest::StationDirs const &dirs, QMap<QString, QVariant> const &keys)
{
    QSettings settings{dirs.ini_path(), QSettings::IniFormat};
    settings.beginGroup("Configuration");
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        settings.setValue(it.key(), it.value());
}

// A usable station: what validation asks for before the audio checks.
QMap<QString, QVariant> const usable_station{
    {"MyCall", "K1ABC"}, {"MyGrid", "FN42"}, {"HBMessage", "HB <MYGRID4>"}, {"CQMessage", "CQ CQ CQ <MYGRID4>"}};

// Gives the input device box an item, so the audio checks pass without sound devices.
void fake_input_device(SettingsDialog &d)
{
    // addItem appends, so if the box already lists real devices, index 0 below selects the first
    // of those and not "test input". Either way the box ends with a valid selection. Channel index
    // 0 is "Mono".
    d.w<QComboBox>("sound_input_combo_box")->addItem("test input");
    d.w<QComboBox>("sound_input_combo_box")->setCurrentIndex(0);
    d.w<QComboBox>("sound_input_channel_combo_box")->setCurrentIndex(0);
}

// The page of configuration_tabs that holds a widget (nested tab pages passed over).
QString page_of(QWidget *widget, QTabWidget *tabs)
{
    // Climbs the parent chain until it meets a widget that tabs knows as a page. indexOf gives -1
    // for a page of an inner tab widget, so the climb goes on past it: for catTab it passes
    // tabWidget_3 and ends at radio_tab.
    for (auto *p = widget->parentWidget(); p; p = p->parentWidget())
        if (tabs->indexOf(p) >= 0)
            return p->objectName();
    // Reached when no ancestor is a page of tabs. The empty name matches no page in the table
    // below, so a widget placed outside the tabs fails the comparison instead of passing
    // unnoticed.
    return {};
}

// Checks the form against a table of page, class and object names. Because widgets are found by
// object name at run time, a renamed or moved widget still compiles; this test is where it shows
// up. A new form widget needs its name added to the table to be covered.
TEST(SettingsForm, EveryWidgetTheStoreTouchesIsOnItsPage)
{
    SettingsDialog d;
    d.start();
    auto *tabs = d.w<QTabWidget>("configuration_tabs");
    QStringList pages;
    for (int i = 0; i < tabs->count(); ++i)
        pages << tabs->widget(i)->objectName();
    // The order counts as well as the names, since other tests address pages by number: 2 is
    // audio_tab, 3 is reporting_tab and 6 is notifications_tab. Inserting a page in front of these
    // means changing those numbers too.
    EXPECT_EQ(pages, (QStringList{"general_tab", "radio_tab", "audio_tab", "reporting_tab", "frequencies_tab",
                                  "tx_macros_tab", "notifications_tab", "colors_tab", "diagnostics_tab"}));
    struct Widget
    {
        char const *page;
        // Compared through QObject::inherits, which also accepts a base class. An entry saying
        // "QComboBox" would therefore pass for a LazyFillComboBox; where the derived class
        // matters, the entry has to name it, as the sound device boxes do.
        char const *cls;
        QStringList names;
    };
    // clang-format off
    Widget const widgets[] = {
        {"general_tab", "QLineEdit", {"callsign_line_edit", "grid_line_edit", "groups_line_edit", "hb_message_line_edit",
            "cq_message_line_edit", "reply_message_line_edit", "info_message_line_edit", "status_message_line_edit",
            "eot_line_edit", "mfi_line_edit", "hb_blacklist_line_edit", "auto_whitelist_line_edit", "auto_blacklist_line_edit",
            "rx_blocklist_line_edit"}},
        {"general_tab", "QCheckBox", {"avoid_allcall_check_box", "heartbeat_anywhere_check_box", "heartbeat_qso_pause_check_box",
            "heartbeat_ack_snr_check_box", "hb_rate_limit_check_box", "autoreply_on_check_box", "autoreply_confirmation_check_box",
            "relay_disabled_check_box", "miles_check_box", "monitor_off_check_box", "monitor_last_used_check_box",
            "tx_qsy_check_box", "avoid_forced_identify_check_box", "transmit_directed_check_box", "spellcheck_check_box",
            "reset_activity_check_box", "checkForUpdates_checkBox", "write_logs_check_box", "deep_decoding_check_box",
            "callsign_hints_check_box", "transmit_off_check_box"}},
        {"general_tab", "QSpinBox", {"callsign_aging_spin_box", "activity_aging_spin_box", "band_frames_spin_box",
            "heartbeat_spin_box", "tx_watchdog_spin_box"}},
        {"general_tab", "QComboBox", {"region_combo_box"}},
        {"radio_tab", "QComboBox", {"rig_combo_box", "CAT_port_combo_box", "CAT_serial_baud_combo_box", "force_DTR_combo_box",
            "force_RTS_combo_box", "PTT_port_combo_box"}},
        {"radio_tab", "QLabel", {"CAT_poll_interval_label", "CAT_port_label", "PTT_port_label"}},
        {"radio_tab", "QSpinBox", {"CAT_poll_interval_spin_box"}},
        {"radio_tab", "QDoubleSpinBox", {"sbTxDelay"}},
        {"radio_tab", "QPushButton", {"test_CAT_push_button", "test_PTT_push_button"}},
        {"radio_tab", "QWidget", {"catTab"}},
        {"radio_tab", "QGroupBox", {"CAT_serial_port_parameters_group_box", "CAT_data_bits_group_box", "CAT_stop_bits_group_box",
            "CAT_handshake_group_box", "PTT_method_group_box", "mode_group_box", "TX_audio_source_group_box",
            "split_operation_group_box"}},
        {"radio_tab", "QRadioButton", {"CAT_default_bit_radio_button", "CAT_7_bit_radio_button", "CAT_8_bit_radio_button",
            "CAT_default_stop_bit_radio_button", "CAT_one_stop_bit_radio_button", "CAT_two_stop_bit_radio_button",
            "CAT_handshake_default_radio_button", "CAT_handshake_none_radio_button", "CAT_handshake_xon_radio_button",
            "CAT_handshake_hardware_radio_button", "PTT_VOX_radio_button", "PTT_CAT_radio_button", "PTT_DTR_radio_button",
            "PTT_RTS_radio_button", "mode_none_radio_button", "mode_USB_radio_button", "mode_data_radio_button",
            "TX_source_mic_radio_button", "TX_source_data_radio_button", "split_none_radio_button", "split_rig_radio_button",
            "split_emulate_radio_button"}},
        {"radio_tab", "QLineEdit", {"ptt_command_line_edit"}},
        {"radio_tab", "QCheckBox", {"hold_ptt_check_box"}},
        {"audio_tab", "LazyFillComboBox", {"sound_input_combo_box", "sound_output_combo_box", "notification_sound_output_combo_box"}},
        {"audio_tab", "QComboBox", {"sound_input_channel_combo_box", "sound_output_channel_combo_box"}},
        {"audio_tab", "QLabel", {"save_path_display_label"}},
        {"audio_tab", "QPushButton", {"save_path_select_push_button"}},
        {"audio_tab", "QCheckBox", {"checkBoxPwrBandTxMemory", "checkBoxPwrBandTuneMemory"}},
        {"reporting_tab", "QLineEdit", {"opCallEntry", "aprs_server_line_edit", "spot_blacklist_line_edit", "udp_server_line_edit",
            "tcp_server_line_edit", "kivor_server_line_edit", "n3fjp_server_name_line_edit", "n1mm_server_name_line_edit"}},
        {"reporting_tab", "QCheckBox", {"psk_reporter_check_box", "enable_aprs_spotting_check_box", "enable_aprs_relay_check_box",
            "use_dynamic_grid", "udpEnable", "accept_udp_requests_check_box", "tcpEnable", "accept_tcp_requests_check_box",
            "kivor_enable_check_box", "kivor_accept_requests_check_box", "enable_n3fjp_broadcast_check_box",
            "enable_n1mm_broadcast_check_box"}},
        {"reporting_tab", "QSpinBox", {"aprs_server_port_spin_box", "udp_server_port_spin_box", "tcp_server_port_spin_box",
            "tcp_max_connections_spin_box", "kivor_server_port_spin_box", "kivor_TTL_spin_box", "n3fjp_server_port_spin_box",
            "n1mm_server_port_spin_box"}},
        {"reporting_tab", "CheckableItemComboBox", {"kivor_interfaces_combo_box"}},
        {"frequencies_tab", "QDoubleSpinBox", {"calibration_intercept_spin_box", "calibration_slope_ppm_spin_box"}},
        {"frequencies_tab", "QTableView", {"frequencies_table_view", "stations_table_view"}},
        {"frequencies_tab", "QCheckBox", {"auto_switch_bands_check_box"}},
        {"tx_macros_tab", "QLineEdit", {"add_macro_line_edit"}},
        {"tx_macros_tab", "QListView", {"macros_list_view"}},
        {"notifications_tab", "QCheckBox", {"notifications_check_box"}},
        {"notifications_tab", "QTableWidget", {"notifications_table_widget"}},
        {"colors_tab", "QPushButton", {"font_push_button", "tableFontButton", "rxFontButton", "txFontButton", "composeFontButton"}},
        {"colors_tab", "QCheckBox", {"high_contrast_check_box", "pills_enabled_check_box"}},
        {"colors_tab", "QLineEdit", {"primaryHighlightLineEdit", "secondaryHighlightLineEdit"}},
        {"colors_tab", "QLabel", {"tableForegroundLabel", "tableBackgroundLabel", "tableSelectionBackgroundLabel",
            "primaryHighlightLabel", "secondaryHighlightLabel", "cqMessagesLabel", "labMyCall", "rxLabel", "rxForegroundLabel",
            "txForegroundLabel", "composeLabel", "pillRecipientLabel", "pillCommandLabel", "pillGroupLabel", "pillSenderLabel"}},
        {"diagnostics_tab", "QPushButton", {"run_diagnostics_button", "copy_diagnostics_button"}},
        {"diagnostics_tab", "QPlainTextEdit", {"diagnostics_text"}},
    };
    // clang-format on
    for (auto const &entry : widgets)
        for (auto const &name : entry.names) {
            // Looked up as a plain QWidget, so a widget of the wrong class is still found and then
            // reported by the inherits check with its name, rather than looking as if it were
            // absent.
            auto *widget = d.store().findChild<QWidget *>(name);
            // ASSERT and not EXPECT, because the following lines dereference the pointer. The test
            // ends at the first name that is not found.
            ASSERT_NE(widget, nullptr) << name.toStdString();
            EXPECT_TRUE(widget->inherits(entry.cls)) << name.toStdString() << " is no " << entry.cls;
            EXPECT_EQ(page_of(widget, tabs), QString::fromLatin1(entry.page)) << name.toStdString();
        }
    // A QTabWidget keeps its pages in an internal stacked widget. The first parentWidget() yields
    // that stack and the second the tab widget itself, hence the two steps.
    EXPECT_EQ(d.w<QWidget>("catTab")->parentWidget()->parentWidget()->objectName(), "tabWidget_3");
    // Button groups are QObjects without a place in the widget tree, so the page table above
    // cannot cover them and they are looked up separately.
    for (auto const *name :
         {"CAT_data_bits_button_group", "CAT_stop_bits_button_group", "CAT_handshake_button_group",
          "PTT_method_button_group", "TX_audio_source_button_group", "TX_mode_button_group", "split_mode_button_group"})
        EXPECT_NE(d.group(name), nullptr);

    auto items = [](QComboBox *box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    };
    // The order is part of the check, as the boxes are also driven by index: fake_input_device
    // selects index 0 and relies on that being an ordinary channel, "Mono".
    QStringList const channels{"Mono", "Left", "Right", "Both"};
    EXPECT_EQ(items(d.w<QComboBox>("sound_input_channel_combo_box")), channels);
    EXPECT_EQ(items(d.w<QComboBox>("sound_output_channel_combo_box")), channels);
    // QStandardItemModel gives access to single items and their flags, which allows one entry to
    // be enabled or disabled. The cast yields null if the box has been given another kind of
    // model.
    EXPECT_NE(qobject_cast<QStandardItemModel *>(d.w<QComboBox>("sound_input_channel_combo_box")->model()), nullptr);
    // The blank first item stands for a line that is not forced. The loading cases further down
    // depend on it: an unforced DTR is expected at index 0, a forced one at "High" or "Low".
    EXPECT_EQ(items(d.w<QComboBox>("force_DTR_combo_box")), (QStringList{"", "High", "Low"}));
    EXPECT_EQ(items(d.w<QComboBox>("force_RTS_combo_box")), (QStringList{"", "High", "Low"}));
    EXPECT_EQ(items(d.w<QComboBox>("CAT_serial_baud_combo_box")),
              (QStringList{"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
    auto *table = d.w<QTableWidget>("notifications_table_widget");
    // Guards the loop below, which dereferences the header items. Three titles are compared
    // although there are four columns; the last column holds the row's buttons and its title is
    // left unchecked.
    ASSERT_EQ(table->columnCount(), 4);
    QStringList titles;
    for (int c = 0; c < 3; ++c)
        titles << table->horizontalHeaderItem(c)->text();
    EXPECT_EQ(titles, (QStringList{"Event", "Enabled", "Sound File"}));
    EXPECT_FALSE(table->verticalHeader()->isVisible());
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::NoSelection);
    // With this policy Qt builds the context menu from the view's own actions(). That is why the
    // later tests can find "&Delete" and its neighbours by walking through actions() without
    // opening a menu.
    for (auto const *view : {"frequencies_table_view", "stations_table_view", "macros_list_view"})
        EXPECT_EQ(d.w<QWidget>(view)->contextMenuPolicy(), Qt::ActionsContextMenu) << view;
    EXPECT_TRUE(d.w<QPushButton>("test_PTT_push_button")->isCheckable());
    EXPECT_TRUE(d.w<QPlainTextEdit>("diagnostics_text")->isReadOnly());
    EXPECT_TRUE(d.w<QComboBox>("CAT_port_combo_box")->isEditable());
    EXPECT_TRUE(d.w<QComboBox>("PTT_port_combo_box")->isEditable());
}

// Pins down the least that an accepted dialog does: two signals are sent though nothing was
// edited, and the settings are written back in full from the store's values.
TEST(SettingsDialog, AcceptWithoutChangeSendsOnlyColoursAndAutoSwitch)
{
    SettingsDialog d;
    write_configuration(d.dirs, usable_station);
    d.start();
    // Flushes what start() left pending before the file is edited from outside, so that the
    // outside value is the later one and is not overwritten by this flush.
    d.settings().sync();
    // The temporary QSettings is destroyed at the end of the statement, which writes "OUTSIDE" to
    // the file. If accepting skipped the write because nothing was edited, this value would
    // survive and the check for an empty OpCall below would fail.
    QSettings{d.dirs.ini_path(), QSettings::IniFormat}.setValue("Configuration/OpCall", "OUTSIDE");
    d.settings().sync();
    EXPECT_EQ(d.run([&] { fake_input_device(d); }), QDialog::Accepted);
    // The whole list is compared, so an extra signal or a different order fails too. The 0 is the
    // state of automatic band switching, for which no key was stored here.
    EXPECT_EQ(d.log->without_enumerating(), (QStringList{"colors_changed()", "auto_switch_bands_changed(0)"}));
    // the settings were written (the outside edit is replaced by the store's value) ...
    QSettings file{d.dirs.ini_path(), QSettings::IniFormat};
    EXPECT_EQ(file.value("Configuration/OpCall").toString(), "");
    EXPECT_TRUE(file.contains("Configuration/WindowGeometry"));
    EXPECT_FALSE(d.config->is_active());
}

// Runs one edit per case in a dialog of its own and compares the complete signal log. It shows
// that a signal is sent for what differs from the committed values and that its argument can
// depend on whether the service is switched on.
TEST(SettingsDialog, NetworkSignalsCarryWhatChanged)
{
    struct Case
    {
        char const *what;
        std::function<void(SettingsDialog &)> edit;
        // Listed in the order the signals are sent, because the comparison with the log is between
        // ordered lists. A case with several edits therefore also fixes the order among its
        // signals.
        QStringList expected; // besides colors_changed and auto_switch_bands_changed
    };
    Case const cases[] = {
        {"TCP enabled alone",
         [](SettingsDialog &d) { d.w<QCheckBox>("tcpEnable")->setChecked(true); },
         {"tcp_server_changed(127.0.0.1)"}},
        {"KIVORA enabled alone",
         [](SettingsDialog &d) { d.w<QCheckBox>("kivor_enable_check_box")->setChecked(true); },
         {"kivor_protocol_enabled_changed(1)"}},
        {"UDP off, new host",
         [](SettingsDialog &d) { d.w<QLineEdit>("udp_server_line_edit")->setText("10.0.0.9"); },
         {"udp_server_name_changed()"}},
        {"ports and limits",
         [](SettingsDialog &d) {
             d.w<QSpinBox>("udp_server_port_spin_box")->setValue(2300);
             d.w<QSpinBox>("tcp_server_port_spin_box")->setValue(2400);
             d.w<QSpinBox>("tcp_max_connections_spin_box")->setValue(3);
             d.w<QLineEdit>("kivor_server_line_edit")->setText("239.1.2.3");
             d.w<QSpinBox>("kivor_server_port_spin_box")->setValue(2238);
             d.w<QSpinBox>("kivor_TTL_spin_box")->setValue(4);
         },
         {"udp_server_port_changed(2300)", "tcp_server_port_changed(2400)", "tcp_max_connections_changed(3)",
          "kivor_server_changed()", "kivor_server_port_changed(2238)", "kivor_TTL_changed(4)"}},
        {"KIVORA on with a new server",
         [](SettingsDialog &d) {
             d.w<QCheckBox>("kivor_enable_check_box")->setChecked(true);
             d.w<QLineEdit>("kivor_server_line_edit")->setText("239.1.2.3");
         },
         {"kivor_protocol_enabled_changed(1)", "kivor_server_changed(239.1.2.3)"}},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each case, because changes are judged against the committed values.
        // With a shared one, the TCP box ticked in the first case would already be committed when
        // the next case ran.
        SettingsDialog d;
        write_configuration(d.dirs, usable_station);
        d.start();
        d.run([&] {
            // Needed in each accepted run: without a selected input device validation fails with
            // "Invalid audio input device" and nothing would be committed.
            fake_input_device(d);
            c.edit(d);
        });
        // These two come first in each case, then the case's own signals, so the network signals
        // are sent after the colours and the band switching.
        QStringList expected{"colors_changed()", "auto_switch_bands_changed(0)"};
        expected << c.expected;
        EXPECT_EQ(d.log->without_enumerating(), expected);
    }
}

// Types untidy text, accepts, and compares what the facade answers with what lies in the file. The
// two can differ, as the CQ message shows, so both are checked.
TEST(SettingsDialog, CommittedFieldsAndWhatTheFacadeAnswers)
{
    SettingsDialog d;
    write_configuration(d.dirs, usable_station);
    d.start();
    d.run([&] {
        fake_input_device(d);
        d.w<QLineEdit>("callsign_line_edit")->setText(" k1abc ");
        // Splits at the commas, trims and upper-cases to "@ABC", "VE3/K1XYZ" and "@DEF". The
        // middle item raises no validation error but is left out when the list is committed, so
        // two groups remain.
        d.w<QLineEdit>("groups_line_edit")->setText("@abc, ve3/k1xyz, @def");
        d.w<QLineEdit>("cq_message_line_edit")->setText("  cq cq k1abc  ");
        d.w<QLineEdit>("auto_blacklist_line_edit")->setText(" w1aw , n0call");
        d.w<QCheckBox>("use_dynamic_grid")->setChecked(true);
        d.w<QDoubleSpinBox>("sbTxDelay")->setValue(0.4);
    });
    auto const &c = *d.config;
    EXPECT_EQ(c.my_callsign(), "K1ABC");
    EXPECT_EQ(c.my_groups(), (QSet<QString>{"@ABC", "@DEF"})); // the item without "@" is dropped
    // The getter trims the message, while the stored text keeps its two blanks at each end, as the
    // file check below shows. Upper-casing is already done in the stored text.
    EXPECT_EQ(c.cq_message(), "CQ CQ K1ABC");
    EXPECT_EQ(c.auto_blacklist(), (QSet<QString>{"W1AW", "N0CALL"}));
    EXPECT_TRUE(c.use_dynamic_grid());
    EXPECT_DOUBLE_EQ(c.txDelay(), 0.4);
    QSettings file{d.dirs.ini_path(), QSettings::IniFormat};
    EXPECT_EQ(file.value("Configuration/CQMessage").toString(), "  CQ CQ K1ABC  "); // blanks kept
    EXPECT_EQ(file.value("Configuration/MyGroups").toStringList(), (QStringList{"@ABC", "@DEF"}));
}

// Sets a dynamic location and a dynamic info text before the dialog opens, then ticks the
// automatic grid box. Accepting has to drop the location and leave the info text alone.
TEST(SettingsDialog, DynamicLocationIsClearedWhenAutoGridIsSwitchedOn)
{
    SettingsDialog d;
    write_configuration(d.dirs, usable_station);
    d.start();
    // Differs from the stored grid FN42 on purpose: if the location outlived the accept, my_grid()
    // could answer JO01AB and the check below would notice.
    d.config->set_dynamic_location("JO01AB");
    d.config->set_dynamic_station_info("QRV");
    d.run([&] {
        fake_input_device(d);
        d.w<QCheckBox>("use_dynamic_grid")->setChecked(true);
    });
    EXPECT_EQ(d.config->my_grid(), "FN42"); // the dynamic location went
    EXPECT_EQ(d.config->my_info(), "QRV");  // the others stay
}

// Separates two kinds of setting. Most edits here are held in the form or in the store's next_
// members until accept, and cancel discards them; the relay switch acts the moment it is toggled
// and cancel does not take it back.
TEST(SettingsDialog, CancelThrowsEditsAwayButNotTheRelaySwitch)
{
    SettingsDialog d;
    write_configuration(d.dirs, usable_station);
    d.start();
    // Kept before the dialog opens, to be compared after the second, accepted run. A pending
    // colour or font that cancel failed to reset would be committed by that later accept.
    auto const committed_cq = d.config->color_CQ();
    auto const committed_font = d.config->text_font();
    // The false passed as run()'s last argument closes the dialog by cancelling, hence Rejected.
    // Without that argument the dialog is accepted.
    EXPECT_EQ(d.run(
                  [&] {
                      d.w<QLineEdit>("callsign_line_edit")->setText("W9XYZ");
                      // Three real changes, off to on, back to off and on again, so that three log
                      // entries are expected. Setting the box to the state it already has would
                      // emit no toggle.
                      d.w<QCheckBox>("enable_aprs_relay_check_box")->setChecked(true);
                      d.w<QCheckBox>("enable_aprs_relay_check_box")->setChecked(false);
                      d.w<QCheckBox>("enable_aprs_relay_check_box")->setChecked(true);
                      // what the pickers would do
                      d.store().next_color_CQ = QColor{"#123456"};
                      // Written straight into the pending members, because the pickers are dialogs
                      // of their own. Courier 31 is an unlikely default, so a leak into the
                      // committed font would show.
                      d.store().next_text_font = QFont{"Courier", 31};
                      // Empties the pending frequency list alone. The next opening has to refill
                      // it from the committed list, which is checked there by its 12 rows.
                      d.store().next_frequencies_.frequency_list({});
                  },
                  false),
              QDialog::Rejected);
    EXPECT_EQ(d.config->my_callsign(), "K1ABC");
    EXPECT_EQ(d.log->without_enumerating(),
              (QStringList{"spot_to_aprs_relay_changed(1)", "spot_to_aprs_relay_changed(0)",
                           "spot_to_aprs_relay_changed(1)"}));
    // Flushes the settings before a second QSettings reads the file. The window geometry is
    // expected there even though the dialog was cancelled.
    d.settings().sync();
    EXPECT_TRUE(QSettings(d.dirs.ini_path(), QSettings::IniFormat).contains("Configuration/WindowGeometry"));

    // the next opening shows the committed values again, and accepting it commits nothing of
    // the cancelled picks
    d.log->entries.clear();
    // This run is accepted, which is the harder test: values still held from the cancelled run
    // would now be committed. The relay box is expected to be ticked, since its last toggle took
    // effect during the cancelled run.
    d.run([&] {
        EXPECT_EQ(d.w<QLineEdit>("callsign_line_edit")->text(), "K1ABC");
        EXPECT_EQ(d.store().next_frequencies_.frequency_list().size(), 12); // the rows are back
        EXPECT_TRUE(d.w<QCheckBox>("enable_aprs_relay_check_box")->isChecked());
        fake_input_device(d);
    });
    EXPECT_EQ(d.config->color_CQ(), committed_cq);
    EXPECT_EQ(d.config->text_font(), committed_font);
    // No relay signal appears here. The box still shows the state that was announced when it was
    // toggled, so accepting finds nothing new to report.
    EXPECT_EQ(d.log->without_enumerating(), (QStringList{"colors_changed()", "auto_switch_bands_changed(0)"}));
    d.stop();
    EXPECT_TRUE(QSettings(d.dirs.ini_path(), QSettings::IniFormat).value("Configuration/APRSISRelay").toBool());
}

// Changes one colour and two fonts as the pickers would, then accepts. Each changed font has a
// signal of its own that carries the family; the colour is covered by the general
// colors_changed().
TEST(SettingsDialog, FontsAndColoursPickedAndAcceptedAreCommittedWithTheirSignals)
{
    SettingsDialog d;
    write_configuration(d.dirs, usable_station);
    d.start();
    d.run([&] {
        fake_input_device(d);
        d.store().next_color_MyCall = QColor{"#010203"};
        d.store().next_tx_text_font = QFont{"Courier", 13};
        d.store().next_table_font = QFont{"Serif", 9};
    });
    // The order is that of the commit, not of the assignments above: fonts before colours,
    // although the colour was set first. Fonts that were not touched send nothing.
    EXPECT_EQ(d.log->without_enumerating(), (QStringList{"tx_text_font_changed(Courier)", "table_font_changed(Serif)",
                                                         "colors_changed()", "auto_switch_bands_changed(0)"}));
    EXPECT_EQ(d.config->color_MyCall(), QColor{"#010203"});
    // Opens the dialog again to see that the caption on the button is built from the committed
    // font, family and point size: "Font (Courier 13)".
    d.run([&] {
        EXPECT_EQ(d.w<QPushButton>("txFontButton")->text(), "Font (Courier 13)");
        fake_input_device(d);
    });
}

// Drives the folder chooser twice, once rejected and once accepted, by calling the button's slot
// directly. The label alone shows the outcome, as the settings dialog itself is not accepted here.
TEST(SettingsDialog, SaveFolderChooserCancelledLeavesTheLabel)
{
    SettingsDialog d;
    d.start();
    auto *label = d.w<QLabel>("save_path_display_label");
    auto const before = label->text();
    // The answer has to be in place before the slot is called, since the chooser is opened and
    // answered inside that call. The same goes for the second answer below.
    d.guard.answerWith([](QWidget *chooser) { qobject_cast<QDialog *>(chooser)->reject(); });
    d.store().on_save_path_select_push_button_clicked(false);
    // Ensures that a box was recorded before last() is read.
    ASSERT_EQ(d.guard.count(), 1);
    EXPECT_EQ(d.guard.last().title, "Save Directory");
    EXPECT_EQ(label->text(), before);

    auto const chosen = QDir{d.dirs.root()}.absoluteFilePath("elsewhere");
    // The folder is created first so that the chooser has an existing directory to accept.
    QDir{}.mkpath(chosen);
    d.guard.answerWith([chosen](QWidget *w) {
        auto *chooser = qobject_cast<QFileDialog *>(w);
        chooser->setDirectory(chosen);
        // QFileDialog declares accept() as protected, so it cannot be called directly from here.
        // Going through the meta object reaches it by name.
        QMetaObject::invokeMethod(chooser, "accept");
    });
    d.store().on_save_path_select_push_button_clicked(false);
    EXPECT_EQ(label->text(), chosen);
}

// Each case makes one edit in an otherwise valid form and calls validate() directly, then compares
// the message boxes, the result and the page left in front.
TEST(SettingsValidation, FirstFailureAndItsText)
{
    struct Case
    {
        char const *what;
        std::function<void(SettingsDialog &)> edit;
        QStringList boxes; // texts of the boxes shown, in order
        // Kept apart from the list of boxes because a message does not imply failure: with no
        // output devices two boxes appear and validate() still returns true.
        bool result;
    };
    // The returned function keeps the two raw pointers and runs later, when the case is tried.
    // That holds for string literals, which live as long as the program; do not pass the data of a
    // temporary string.
    auto text = [](char const *name, char const *value) {
        return [name, value](SettingsDialog &d) { d.w<QLineEdit>(name)->setText(value); };
    };
    auto no_outputs = [](SettingsDialog &d) {
        d.w<QComboBox>("sound_output_combo_box")->clear();
        d.w<QComboBox>("notification_sound_output_combo_box")->clear();
    };
    // The ids are those of the button group: 0 is VOX, 1 CAT, 2 DTR and 3 RTS. The port box is
    // editable, so setCurrentText also takes a text that is not in its list, such as
    // "/dev/ttyNONE".
    auto ptt = [](int id, char const *port) {
        return [id, port](SettingsDialog &d) {
            d.group("PTT_method_button_group")->button(id)->setChecked(true);
            d.w<QComboBox>("PTT_port_combo_box")->setCurrentText(port);
        };
    };
    // A message can start with a blank because the offending item is put in front of it: "@abc,"
    // splits into "@ABC" and "", and the empty part gives " is not a valid group". The port cases
    // show that an empty PTT port is refused for DTR but accepted for VOX. Lower-case input such
    // as "hb fn42" passes, so letter case does not matter to the message checks.
    Case const cases[] = {
        {"all well", [](SettingsDialog &) {}, {}, true},
        {"blank EOT", text("eot_line_edit", "   "), {"Please enter an end of transmission character"}, false},
        {"blank callsign", text("callsign_line_edit", "   "), {"Please enter your callsign"}, false},
        {"callsign with @",
         text("callsign_line_edit", "@k1abc"),
         {"The callsign format you provided is not supported"},
         false},
        {"bad callsign",
         text("callsign_line_edit", "XX"),
         {"The callsign format you provided is not supported"},
         false},
        {"short grid", text("grid_line_edit", "FN4"), {"The grid you provided is not valid"}, false},
        {"trailing comma", text("groups_line_edit", "@abc,"), {" is not a valid group"}, false},
        {"reserved group",
         text("groups_line_edit", "@abc, @aprsis"),
         {"@APRSIS is a group that cannot be joined"},
         false},
        {"group without @", text("groups_line_edit", "ve3/k1xyz"), {}, true},
        {"empty whitelist item",
         text("auto_whitelist_line_edit", "K1ABC,,W1AW"),
         {" is not a valid callsign to whitelist"},
         false},
        {"bad whitelist call",
         text("auto_whitelist_line_edit", "nonsense"),
         {"NONSENSE is not a valid callsign to whitelist"},
         false},
        {"lower-case hb", text("hb_message_line_edit", "hb fn42"), {}, true},
        {"HB with own call", text("hb_message_line_edit", "test de k1abc"), {}, true},
        {"bad HB",
         text("hb_message_line_edit", "TEST"),
         {"The HB message format is invalid. It must either start with \"HB\" or contain your callsign."},
         false},
        {"bad CQ",
         text("cq_message_line_edit", "QRZ?"),
         {"The CQ message format is invalid. It must either start with \"CQ\" or contain your callsign."},
         false},
        {"empty HB and CQ",
         [](SettingsDialog &d) {
             d.w<QLineEdit>("hb_message_line_edit")->clear();
             d.w<QLineEdit>("cq_message_line_edit")->clear();
         },
         {},
         true},
        {"no input device",
         [](SettingsDialog &d) { d.w<QComboBox>("sound_input_combo_box")->clear(); },
         {"Invalid audio input device"},
         false},
        {"no outputs", no_outputs, {"Invalid audio output device", "Invalid notification audio output device"}, true},
        {"DTR, empty port", ptt(2, ""), {"Invalid PTT port"}, false},
        {"RTS, unknown port", ptt(3, "/dev/ttyNONE"), {"Invalid PTT port"}, false},
        {"RTS, CAT without indirect PTT", ptt(3, "CAT"), {"Invalid PTT port"}, false},
        {"DTR, USB", ptt(2, "USB"), {}, true},
        {"VOX, empty port", ptt(0, ""), {}, true},
        {"CAT on rig None",
         [](SettingsDialog &d) { d.group("PTT_method_button_group")->button(1)->setChecked(true); },
         {"Invalid PTT method"},
         false},
        {"no PTT method",
         [](SettingsDialog &d) {
             auto *g = d.group("PTT_method_button_group");
             // An exclusive group does not let its checked button be unchecked without another
             // taking over. Exclusivity has to go first, or one method would stay selected and the
             // case would test nothing.
             g->setExclusive(false);
             for (auto *b : g->buttons())
                 b->setChecked(false);
         },
         {"Invalid PTT method"},
         false},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.what);
        SettingsDialog d;
        auto keys = usable_station;
        // Gives the whitelist a valid entry, so cases that do not edit that field pass its check
        // with a list that is not empty.
        keys["AutoWhitelist"] = QStringList{"K1ABC"};
        write_configuration(d.dirs, keys);
        d.start();
        // Called directly here, without run(): the form is filled and validated without opening
        // the dialog.
        fake_input_device(d);
        // output devices present (placeholders) unless a case removes them
        d.w<QComboBox>("sound_output_combo_box")->addItem("test output");
        d.w<QComboBox>("notification_sound_output_combo_box")->addItem("test notification");
        // The edit comes after the placeholder devices; the other way round, the cases that clear
        // a device box would find it filled again.
        c.edit(d);
        // Remembered after the edit and just before validate(), so that a change of page can be
        // put down to the validation.
        auto const on_page = d.w<QTabWidget>("configuration_tabs")->currentIndex();
        EXPECT_EQ(d.store().validate(), c.result);
        QStringList shown;
        for (auto const &box : d.guard.seen())
            shown << box.text;
        EXPECT_EQ(shown, c.boxes);
        // Takes the kind of case from its label: "no input device" and "no outputs" count as audio
        // cases, "no PTT method" is excluded by name. A new case whose label starts with "no " is
        // treated as an audio one, so choose labels with that in mind.
        auto const audio = QString{c.what}.startsWith("no ") && QString{c.what} != "no PTT method";
        // Audio problems bring page 2, audio_tab, to the front, even in the outputs case that
        // passes. The other failures leave the page as it was.
        EXPECT_EQ(d.w<QTabWidget>("configuration_tabs")->currentIndex(), audio ? 2 : on_page);
    }
}

// The empty parts matter to validation: they are what makes a trailing or doubled comma show up as
// an invalid item instead of vanishing.
TEST(SettingsValidation, SplittersKeepEmptyPartsAndOrder)
{
    // Empty text gives an empty list, not a list with one empty part. An empty groups field is
    // therefore valid, while "@abc," is not.
    EXPECT_EQ(splitGroups("", false), QStringList{});
    EXPECT_EQ(splitGroups(" @a , k1abc,, @b ", false), (QStringList{"@A", "K1ABC", "", "@B"}));
    // The same input as above with the filter on: "K1ABC" and the empty part do not start with "@"
    // and are dropped, leaving "@A" and "@B" in their order.
    EXPECT_EQ(splitGroups(" @a , k1abc,, @b ", true), (QStringList{"@A", "@B"}));
    // A part made of blanks is trimmed to "" and kept, and a repeated word stays in twice.
    EXPECT_EQ(splitWords("w1aw, ,w1aw"), (QStringList{"W1AW", "", "W1AW"}));
}

// Stores raw values, starts the dialog and looks at the widgets. Nothing is accepted here, so the
// stored sets need no valid callsign or grid.
TEST(SettingsFormLoading, StoredValuesAsTheFormShowsThem)
{
    struct Case
    {
        char const *what;
        QMap<QString, QVariant> stored;
        std::function<void(SettingsDialog &)> check;
    };
    Case const cases[] = {
        {"CQ upper-cased, run of CQ spaced",
         {{"CQMessage", "cqcqcq de k1abc"}},
         [](SettingsDialog &d) { EXPECT_EQ(d.w<QLineEdit>("cq_message_line_edit")->text(), "CQ CQ CQ DE K1ABC"); }},
        {"lists joined",
         {{"AutoWhitelist", QStringList{"A1A", "B2B"}}, {"MyGroups", QStringList{}}},
         [](SettingsDialog &d) {
             EXPECT_EQ(d.w<QLineEdit>("auto_whitelist_line_edit")->text(), "A1A, B2B");
             EXPECT_EQ(d.w<QLineEdit>("groups_line_edit")->text(), "");
         }},
        {"empty PTT port takes the first item",
         {{"PTTport", ""}, {"PTTMethod", QVariant::fromValue(TransceiverFactory::PTT_method_DTR)}},
         [](SettingsDialog &d) {
             auto *box = d.w<QComboBox>("PTT_port_combo_box");
             // The stored port is empty, which matches no device, yet the form must not be left
             // without a selection. The text is compared too, because an editable box can show
             // text that differs from its current item.
             EXPECT_EQ(box->currentIndex(), 0);
             EXPECT_EQ(box->currentText(), box->itemText(0));
         }},
        {"forced DTR low",
         {{"CATForceDTR", true}, {"DTR", false}, {"CATForceRTS", true}, {"RTS", true}},
         [](SettingsDialog &d) {
             // Two keys make up one choice: CATForceDTR says whether the line is forced and DTR
             // gives its level. Forced with false reads "Low", forced with true reads "High"; the
             // next case shows that the level is ignored when the line is not forced.
             EXPECT_EQ(d.w<QComboBox>("force_DTR_combo_box")->currentText(), "Low");
             EXPECT_EQ(d.w<QComboBox>("force_RTS_combo_box")->currentText(), "High");
         }},
        {"not forced",
         {{"CATForceDTR", false}, {"DTR", true}},
         [](SettingsDialog &d) { EXPECT_EQ(d.w<QComboBox>("force_DTR_combo_box")->currentIndex(), 0); }},
        {"hints box hidden",
         {{"CallsignHints", true}},
         [](SettingsDialog &d) {
             EXPECT_TRUE(d.w<QCheckBox>("callsign_hints_check_box")->isChecked());
             // isHidden() tells that the box itself was hidden. isVisible() would prove nothing,
             // as it is also false while the surrounding dialog is not shown.
             EXPECT_TRUE(d.w<QCheckBox>("callsign_hints_check_box")->isHidden());
         }},
        {"previews",
         {{"colorCQ", QColor{"#102030"}}, {"colorTableForeground", QColor{"#aabbcc"}}},
         [](SettingsDialog &d) {
             // The preview combines two settings: the CQ colour as background and the table
             // foreground as text colour. The pill label below has no stored colours in this case
             // and shows the defaults.
             EXPECT_EQ(d.w<QLabel>("cqMessagesLabel")->styleSheet(), "background: #102030; color: #aabbcc");
             EXPECT_EQ(d.w<QLabel>("pillCommandLabel")->styleSheet(), "background: #e67e22; color: #ffffff");
         }},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.what);
        SettingsDialog d;
        write_configuration(d.dirs, c.stored);
        d.start();
        c.check(d);
    }
}

// Follows three serial settings from the file to the button groups and, through an accepted
// dialog, back to the file. The stop bits and the handshake stay the same while the data bits
// vary.
TEST(SettingsFormLoading, DataBitsStopBitsAndHandshakeRoundTrip)
{
    for (auto bits : {TransceiverFactory::seven_data_bits, TransceiverFactory::eight_data_bits,
                      TransceiverFactory::default_data_bits}) {
        SettingsDialog d;
        auto keys = usable_station;
        // Wrapped with fromValue so that the enum type itself is stored. It is read back at the
        // end through value<> with the same type.
        keys["CATDataBits"] = QVariant::fromValue(bits);
        keys["CATStopBits"] = QVariant::fromValue(TransceiverFactory::two_stop_bits);
        keys["CATHandshake"] = QVariant::fromValue(TransceiverFactory::handshake_XonXoff);
        write_configuration(d.dirs, keys);
        d.start();
        // The ids of the buttons have to equal the enum values, since the checked id is compared
        // with the enum directly. Renumbering either side alone breaks the mapping.
        EXPECT_EQ(d.group("CAT_data_bits_button_group")->checkedId(), int(bits));
        EXPECT_EQ(d.group("CAT_stop_bits_button_group")->checkedId(), 2);
        d.run([&] { fake_input_device(d); });
        // The dialog is stopped before the file is opened, so the checks read what is left on disk
        // at the end.
        d.stop();
        QSettings file{d.dirs.ini_path(), QSettings::IniFormat};
        EXPECT_EQ(file.value("Configuration/CATDataBits").value<TransceiverFactory::DataBits>(), bits);
        EXPECT_EQ(file.value("Configuration/CATStopBits").value<TransceiverFactory::StopBits>(),
                  TransceiverFactory::two_stop_bits);
        EXPECT_EQ(file.value("Configuration/CATHandshake").value<TransceiverFactory::Handshake>(),
                  TransceiverFactory::handshake_XonXoff);
    }
}

TEST(SettingsFormWiring, RequiredMarkersAndMessageAlphabet)
{
    SettingsDialog d;
    d.start();
    auto *call = d.w<QLineEdit>("callsign_line_edit");
    // The marker is an action inside the line edit, recognised by its tooltip. Null is returned if
    // there is none, which is why both edits are asserted before the marker is used.
    auto marker = [](QLineEdit *edit) {
        for (auto *action : edit->actions())
            if (action->toolTip() == "Callsign Required" || action->toolTip() == "Grid Required")
                return action;
        return static_cast<QAction *>(nullptr);
    };
    ASSERT_NE(marker(call), nullptr);
    ASSERT_NE(marker(d.w<QLineEdit>("grid_line_edit")), nullptr);
    EXPECT_TRUE(marker(call)->isVisible()); // empty at start
    // Blanks alone count as empty, so the marker stays. A single "K" is enough to remove it,
    // though it is no valid callsign: the marker reports an empty field, not a wrong one.
    call->setText("   ");
    EXPECT_TRUE(marker(call)->isVisible());
    call->setText("K");
    EXPECT_FALSE(marker(call)->isVisible());
    call->clear();
    EXPECT_TRUE(marker(call)->isVisible());

    for (auto const *name :
         {"info_message_line_edit", "reply_message_line_edit", "cq_message_line_edit", "hb_message_line_edit",
          "status_message_line_edit", "groups_line_edit", "add_macro_line_edit"}) {
        auto const *validator = d.w<QLineEdit>(name)->validator();
        ASSERT_NE(validator, nullptr) << name;
        // A tab, a line feed and the control character 0x1F, the last one below the blank. Invalid
        // is demanded rather than Intermediate, because a line edit refuses typed input only when
        // the validator answers Invalid.
        for (auto const *refused : {"a\tb", "a\nb", "\x1f"}) {
            // validate() takes the text and the position by reference and may change them, so each
            // attempt gets fresh variables.
            QString input = QString::fromLatin1(refused);
            int pos = 0;
            EXPECT_EQ(validator->validate(input, pos), QValidator::Invalid) << name;
        }
        // The suit sign lies outside Latin-1, so the alphabet must not be narrowed to that range.
        // The angle brackets are needed for macros such as <MYGRID4>.
        QString fine = QStringLiteral("CQ DX \u2662 <MYGRID4>");
        int pos = 0;
        EXPECT_EQ(validator->validate(fine, pos), QValidator::Acceptable) << name;
    }
    // This capitalization changes how the text is drawn, not what text() returns; lower-case input
    // still has to be upper-cased when it is committed.
    EXPECT_EQ(d.w<QLineEdit>("cq_message_line_edit")->font().capitalization(), QFont::AllUppercase);
    // The highest port number there is. A QSpinBox left at its default stops at 99, so the form
    // has to set the range.
    EXPECT_EQ(d.w<QSpinBox>("udp_server_port_spin_box")->maximum(), 65535);
}

// Looks at the context actions of the station schedule for one, several and no selected rows, then
// triggers the switch and toggles the automatic box. The dialog is not opened with run(), so what
// is logged comes from the actions themselves.
TEST(SettingsFormWiring, ScheduleActionsFollowTheSelection)
{
    SettingsDialog d;
    StationList::Stations stations;
    // Three stations in neighbouring one-hour slots, told apart by their frequency: 14078000,
    // 14078001 and 14078002. The frequency in the log therefore identifies the row that was used.
    for (int i = 0; i < 3; ++i)
        stations << StationList::Station{"20m", Radio::Frequency(14078000 + i),
                                         QDateTime{QDate{2000, 1, 1}, QTime{i, 0}, Qt::UTC},
                                         QDateTime{QDate{2000, 1, 1}, QTime{i + 1, 0}, Qt::UTC}, "dipole"};
    // The list is stored as a custom type inside a QVariant. QSettings can restore such a value
    // only if the type is registered, so this comes before the file is written and read.
    qRegisterMetaType<StationList::Stations>();
    // Automatic switching starts on, so the schedule table is enabled at first and the click near
    // the end switches it off.
    write_configuration(d.dirs, {{"stations", QVariant::fromValue(stations)}, {"AutoSwitchBands", true}});
    d.start();
    auto *view = d.w<QTableView>("stations_table_view");
    // Matches the full text including the ampersand, so changing a shortcut letter breaks the
    // lookup. It returns null when nothing matches; the assertions below rule that out before the
    // actions are used.
    auto action = [view](char const *text) {
        for (auto *a : view->actions())
            if (a->text() == QLatin1String(text))
                return a;
        return static_cast<QAction *>(nullptr);
    };
    ASSERT_NE(action("&Delete"), nullptr);
    ASSERT_NE(action("&Switch to Frequency Now"), nullptr);
    ASSERT_NE(action("&Insert ..."), nullptr);
    struct Case
    {
        QList<int> rows;
        bool delete_visible;
        bool switch_visible;
    };
    // Deleting makes sense for one or more rows, switching to a frequency for exactly one. The
    // empty case comes last, so the actions have to be hidden again after having been visible.
    for (auto const &c : {Case{{0}, true, true}, Case{{0, 2}, true, false}, Case{{}, false, false}}) {
        // The selections below add to what is selected, so the rows of the previous case must be
        // cleared first.
        view->clearSelection();
        for (int row : c.rows)
            view->selectionModel()->select(view->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        EXPECT_EQ(action("&Delete")->isVisible(), c.delete_visible) << c.rows.size();
        EXPECT_EQ(action("&Switch to Frequency Now")->isVisible(), c.switch_visible) << c.rows.size();
    }
    // ClearAndSelect replaces the selection, leaving row 1 alone. Its frequency is 14078000 + 1,
    // the value expected in the signal.
    view->selectionModel()->select(view->model()->index(1, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    action("&Switch to Frequency Now")->trigger();
    // Compares the whole log, so this also shows that neither loading nor selecting rows has sent
    // a signal before.
    EXPECT_EQ(d.log->entries, QStringList{"manual_band_hop_requested(14078001)"});

    // the automatic-switching box switches the table and tells the program at once
    auto *box = d.w<QCheckBox>("auto_switch_bands_check_box");
    EXPECT_TRUE(view->isEnabled());
    box->click();
    EXPECT_FALSE(view->isEnabled());
    EXPECT_EQ(d.log->entries.last(), "auto_switch_bands_changed(0)");
}

// Deletes through the table's own action instead of touching the pending list, then cancels. The
// rows must disappear from the open dialog while the facade keeps its list.
TEST(SettingsFormWiring, FrequencyRowsDeletedThenCancelledComeBack)
{
    SettingsDialog d;
    write_configuration(d.dirs, usable_station);
    d.start();
    d.run(
        [&] {
            auto *view = d.w<QTableView>("frequencies_table_view");
            EXPECT_TRUE(view->isColumnHidden(3));
            view->selectionModel()->select(view->model()->index(0, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
            // Select without Clear adds row 1 to row 0, so a single Delete takes both rows out: 12
            // less 2 leaves the 10 checked below.
            view->selectionModel()->select(view->model()->index(1, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
            for (auto *a : view->actions())
                if (a->text() == "&Delete")
                    a->trigger();
            EXPECT_EQ(view->model()->rowCount(), 10);
        },
        false);
    // Checked between the two runs: the committed list was never shortened. The second run then
    // shows that the dialog's copy has been filled from it again.
    EXPECT_EQ(d.config->frequencies()->frequency_list().size(), 12);
    d.run([&] { EXPECT_EQ(d.w<QTableView>("frequencies_table_view")->model()->rowCount(), 12); }, false);
}

// Covers the notification table in three stages: loading with the master switch off, a cancelled
// session with test, layout and clear, and an accepted session whose result is read back from the
// file.
TEST(SettingsNotifications, TableTestAndClear)
{
    SettingsDialog d;
    auto keys = usable_station;
    keys["EnableNotifications"] = false;
    keys["Notifications/cq/enabled"] = false;
    keys["Notifications/cq/path"] = "/sounds/cq.wav";
    keys["Notifications/inbox/enabled"] = true;
    keys["Notifications/inbox/path"] = "/sounds/inbox.wav";
    // No table row exists for "gong". Its stored entry must neither show up in the table nor be
    // lost when the dialog is accepted.
    keys["Notifications/gong/enabled"] = true;
    keys["Notifications/gong/path"] = "/sounds/gong.wav";
    write_configuration(d.dirs, keys);
    d.start();
    auto *table = d.w<QTableWidget>("notifications_table_widget");
    ASSERT_EQ(table->rowCount(), 7);
    QStringList labels, row_keys;
    for (int row = 0; row < table->rowCount(); ++row) {
        labels << table->item(row, 0)->text();
        // The key is kept in the user data of the first column, apart from the label that is
        // shown. The order of rows matters below: 0 is cq and 4 is inbox.
        row_keys << table->item(row, 0)->data(Qt::UserRole).toString();
    }
    EXPECT_EQ(row_keys, (QStringList{"cq", "hb", "ack", "directed", "inbox", "call_new", "call_old"}));
    EXPECT_EQ(labels.first(), "CQ Message Received");
    EXPECT_EQ(labels.last(), "Worked Callsign Heard");
    EXPECT_FALSE(table->isEnabled()); // master switch off
    // The inbox entry is enabled and has a file, yet the path is empty because the master switch
    // is off.
    EXPECT_EQ(d.config->notification_path("inbox"), "");

    // The buttons sit inside a container that is the cell widget of column 3, so they are searched
    // among its children by their text.
    auto button = [table](int row, char const *text) {
        for (auto *b : table->cellWidget(row, 3)->findChildren<QPushButton *>())
            if (b->text() == QLatin1String(text))
                return b;
        return static_cast<QPushButton *>(nullptr);
    };
    // In this column the cell widget is the label itself, whereas the check box in column 1 is a
    // child of its cell widget. Both lambdas look the widget up at each call and so do not hold
    // pointers from one opening to the next.
    auto path = [table](int row) { return qobject_cast<QLabel *>(table->cellWidget(row, 2))->text(); };
    auto enabled = [table](int row) { return table->cellWidget(row, 1)->findChild<QCheckBox *>("enabledCheckbox"); };
    ASSERT_NE(enabled(0), nullptr);
    EXPECT_GE(table->cellWidget(0, 1)->minimumWidth(), 100);

    d.run(
        [&] {
            // master on, the row's own box off: Test still plays the row's file
            d.w<QCheckBox>("notifications_check_box")->setChecked(true);
            EXPECT_TRUE(table->isEnabled());
            EXPECT_FALSE(enabled(0)->isChecked());
            // Emits pressed() directly, without a mouse event or a full click.
            Q_EMIT button(0, "Test")->pressed();
            EXPECT_EQ(d.log->entries.last(), "test_notify(cq)");
            // Asked while the dialog is open and not yet accepted: the answer follows the ticked
            // but uncommitted master switch and ignores the row's own box.
            EXPECT_EQ(d.config->test_notification_path("cq"), "/sounds/cq.wav");
            EXPECT_EQ(d.config->test_notification_path("gong"), ""); // no row for it
            // Page 6 has to be in front before the geometry is measured, as a page that has never
            // been shown need not be laid out.
            d.w<QTabWidget>("configuration_tabs")->setCurrentIndex(6);
            // the page's scroll bars are shown or hidden by a queued call after it is laid out
            auto *area = d.w<QScrollArea>("scrollArea_12");
            // The layout has settled once each scroll bar is visible exactly when the content is
            // larger than the viewport in that direction. Measuring earlier could use a viewport
            // size that still changes when a bar appears.
            auto settled = [area] {
                auto const content = area->widget()->size(), room = area->viewport()->size();
                return area->verticalScrollBar()->isVisible() == (content.height() > room.height()) &&
                       area->horizontalScrollBar()->isVisible() == (content.width() > room.width());
            };
            ASSERT_TRUE(qvtest::waitFor(settled));
            qvtest::saveScreenshot(&d.store(), "settings_notifications" + qvtest::scaleSuffix());
            // every Clear button whole: within the table's cells and not under the page's scroll bar
            auto inside = [](QPushButton *b, QWidget *view) {
                // Translates the button's rectangle into the coordinates of the view, so that it
                // can be compared with the view's own area. contains() demands the whole
                // rectangle, so a button cut off at an edge fails.
                QRect const r{b->mapTo(view, QPoint{}), b->size()};
                return view->rect().contains(r) ? ::testing::AssertionSuccess()
                                                : ::testing::AssertionFailure()
                                                      << r.x() << "," << r.y() << " " << r.width() << "x" << r.height()
                                                      << " outside " << view->width() << "x" << view->height();
            };
            for (int row = 0; row < table->rowCount(); ++row) {
                // Two checks because there are two scrolling areas, one inside the other: a button
                // may fit its table cell and still lie beyond the visible part of the page.
                EXPECT_TRUE(inside(button(row, "Clear"), area->viewport())) << row;
                EXPECT_TRUE(inside(button(row, "Clear"), table->viewport())) << row;
            }
            d.w<QCheckBox>("notifications_check_box")->setChecked(false);
            EXPECT_EQ(d.config->test_notification_path("cq"), "");
            // Clear, then cancel: all back at the next opening
            Q_EMIT button(4, "Clear")->pressed();
            // Clear empties the path and also unticks the row, so a row without a file is not left
            // enabled.
            EXPECT_EQ(path(4), "");
            EXPECT_FALSE(enabled(4)->isChecked());
        },
        false);
    d.run(
        [&] {
            // Read after the cancelled session: path and tick come from the stored values again.
            EXPECT_EQ(path(4), "/sounds/inbox.wav");
            EXPECT_TRUE(enabled(4)->isChecked());
            d.w<QCheckBox>("notifications_check_box")->setChecked(true);
            enabled(0)->setChecked(true);
            fake_input_device(d);
        },
        true);
    // Now both switches are on and accepted, so the regular path is given out, not just the one
    // for testing.
    EXPECT_EQ(d.config->notification_path("cq"), "/sounds/cq.wav");
    EXPECT_EQ(d.config->notification_path("gong"), "/sounds/gong.wav"); // kept though not shown
    d.stop();
    QSettings file{d.dirs.ini_path(), QSettings::IniFormat};
    EXPECT_EQ(file.value("Configuration/Notifications/gong/path").toString(), "/sounds/gong.wav");
    EXPECT_TRUE(file.value("Configuration/Notifications/cq/enabled").toBool());
}

// Compares the picker with the interfaces of the machine it runs on, so the expected lists are
// worked out first and may be empty. Nothing here assumes that loopback or another interface is
// present.
TEST(SettingsInterfacePicker, FirstUseTicksLoopbackAndStoredNamesSurviveOnlyWhenPresent)
{
    QStringList usable, loopback;
    for (auto const &net : QNetworkInterface::allInterfaces()) {
        auto const flags = net.flags();
        // An interface counts if it is up and can multicast. Loopback has to pass this test as
        // well, so on a system whose loopback lacks multicast nothing is expected to be ticked.
        if ((flags & QNetworkInterface::IsUp) && (flags & QNetworkInterface::CanMulticast)) {
            usable << net.name();
            if (flags & QNetworkInterface::IsLoopBack)
                loopback << net.name();
        }
    }
    {
        // No interfaces are stored here, which makes it a first use. The inner scope ends this
        // dialog before the second one is created.
        SettingsDialog d;
        d.start();
        auto *box = d.w<CheckableItemComboBox>("kivor_interfaces_combo_box");
        EXPECT_EQ(box->count(), usable.size());
        EXPECT_EQ(d.store().get_selected_network_interfaces(box), loopback);
        EXPECT_EQ(box->lineEdit()->text(), loopback.join(", "));
    }
    SettingsDialog d;
    auto keys = usable_station;
    // One invented name and the first real one. mid(0, 1) gives an empty list when there are no
    // interfaces, so the expression holds in that case too. The invented name must be dropped on
    // loading.
    keys["KIVORInterfaces"] = QStringList{"qvgone0"} + usable.mid(0, 1);
    write_configuration(d.dirs, keys);
    d.start();
    auto *box = d.w<CheckableItemComboBox>("kivor_interfaces_combo_box");
    EXPECT_EQ(d.store().get_selected_network_interfaces(box), usable.mid(0, 1));
    d.run([&] {
        fake_input_device(d);
        d.w<QTabWidget>("configuration_tabs")->setCurrentIndex(3);
        qvtest::saveScreenshot(box, "settings_interface_picker_closed");
        box->showPopup();
        EXPECT_TRUE(qvtest::waitFor([box] { return box->view()->isVisible(); }));
        qvtest::saveScreenshot(box->view()->window(), "settings_interface_picker_open");
        // With no usable interface there is no item to press. Otherwise item 0 is the one ticked
        // from the stored list, and pressing it removes the tick.
        if (box->count() > 0)
            box->item_pressed(box->model()->index(0, 0)); // untick the one there is
        box->hidePopup();
    });
    // Empty in both situations: the one ticked interface was unticked, or there was none and the
    // unknown name had been dropped.
    EXPECT_EQ(d.config->kivor_interface_names(), QStringList{});
    // The signal is demanded only where an interface was there to be unticked. last() also fixes
    // its place after the colour and band signals.
    if (!usable.isEmpty()) {
        EXPECT_EQ(d.log->without_enumerating().last(), "kivor_interfaces_changed()");
    }
}

TEST(SettingsDiagnostics, ReportSectionsAndCommandOutcomes)
{
    // One variable is removed and one is set, so that the report shows both forms, "<unset>" and
    // the value. Both are arranged before the report is built.
    qunsetenv("QT_DEBUG_PLUGINS");
    qputenv("QT_LOGGING_RULES", "qv.test=true");
    SettingsDialog d;
    d.start();
    // A known text on the clipboard, so that the click on the disabled button can be shown to have
    // copied nothing.
    QGuiApplication::clipboard()->setText("before");
    // nothing run yet: the copy button cannot be pressed
    EXPECT_FALSE(d.w<QPushButton>("copy_diagnostics_button")->isEnabled());
    d.w<QPushButton>("copy_diagnostics_button")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");

    auto const report = d.store().build_diagnostics_text();
    EXPECT_TRUE(report.startsWith("Quorvex Max Diagnostics\nTimestamp: "));
    // Most of these pieces carry a line feed at both ends, which makes them match whole lines:
    // "Org name" has to be followed by nothing but its padding. Changing the column widths of the
    // report breaks them.
    for (auto const *line : {"\n  App name:     qv-config-test\n", "\n  Org name:     \n", "\n  Org domain:   \n",
                             "\n     QT_DEBUG_PLUGINS=<unset>\n", "\n     QT_LOGGING_RULES=qv.test=true\n",
                             "\n  System\n     PATH=", "\nSystem Audio (best effort)\n\n", "\nPulseAudio sinks:\n",
                             "\nPulseAudio sources:\n", "\nHints\n", "\n  Input:        <none>\n"})
        EXPECT_TRUE(report.contains(QLatin1String(line))) << line;
    EXPECT_TRUE(report.contains("\n  Config file:  " + d.dirs.ini_path() + "\n"));

    // An empty device list still prints its heading with the count 0 and a blank line.
    EXPECT_EQ(Configuration::impl::dump_devices("QMediaDevices::audioInputs()", {}),
              "QMediaDevices::audioInputs() (0)\n\n");
    // The outcomes of run_cmd come back as text in brackets instead of as an error code, so a
    // failing command can stand in the report like the others.
    EXPECT_EQ(Configuration::impl::run_cmd("qv-no-such-program", {}, 2500), "[failed to start: qv-no-such-program]\n");
    // The command would run for 30 seconds but is given 100 milliseconds, and that limit is the
    // one named in the message. The next two calls allow 30000, so a slow machine does not turn
    // them into timeouts.
    EXPECT_EQ(Configuration::impl::run_cmd("sleep", {"30"}, 100, 30000), "[timeout after 100ms: sleep]\n");
    EXPECT_EQ(Configuration::impl::run_cmd("true", {}, 30000, 30000), "[no output: true]\n");
    EXPECT_EQ(Configuration::impl::run_cmd("echo", {"two words"}, 30000, 30000), "two words\n");

    d.w<QPushButton>("run_diagnostics_button")->click();
    // Checked straight after click(), so the whole run has to be finished by the time the click
    // returns, with the run button usable again and the copy button released.
    EXPECT_TRUE(d.w<QPushButton>("run_diagnostics_button")->isEnabled());
    EXPECT_TRUE(d.w<QPushButton>("copy_diagnostics_button")->isEnabled());
    auto *view = d.w<QPlainTextEdit>("diagnostics_text");
    EXPECT_TRUE(view->toPlainText().startsWith("Quorvex Max Diagnostics"));
    // The cursor is back at the start, so a long report is shown from its heading and not from its
    // end.
    EXPECT_EQ(view->textCursor().position(), 0);
    d.w<QPushButton>("copy_diagnostics_button")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), view->toPlainText());
}

} // namespace
