#pragma once
// The settings store behind the Configuration facade. It is at the same time the hidden settings
// dialog (a QDialog with the generated form), the holder of every committed setting and its edit
// copy, and the owner of the transceiver thread on which the rig object runs. Internal to
// config/ and its tests.

#include "AudioDevice.h"
#include "Bands.h"
#include "Configuration.h"
#include "FrequencyList.h"
#include "IARURegions.h"
#include "MacrosModel.h"
#include "Modes.h"
#include "StationList.h"
#include "Transceiver.h"
#include "TransceiverFactory.h"

#include <QAudioDevice>
#include <QColor>
#include <QDialog>
#include <QDir>
#include <QFont>
#include <QList>
#include <QLoggingCategory>
#include <QMap>
#include <QMetaObject>
#include <QModelIndexList>
#include <QString>
#include <QStringList>
#include <QStringListModel>

#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QSettings;
class QTextStream;
class QThread;
class CheckableItemComboBox;
class FrequencyDialog;
class StationDialog;

namespace Ui {
class configuration_dialog;
}

Q_DECLARE_LOGGING_CATEGORY(configuration_zel)

namespace configuration_seams {
// Builds the rig object for a parameter pack, already moved to the given thread; throws a
// standard exception when it cannot. The default is TransceiverFactory::create.
using RigBuilder = std::function<std::unique_ptr<Transceiver>(TransceiverFactory &,
                                                              TransceiverFactory::ParameterPack const &, QThread *)>;
void set_rig_builder(RigBuilder);
std::unique_ptr<Transceiver> build_rig(TransceiverFactory &, TransceiverFactory::ParameterPack const &, QThread *);

// The serial ports offered in the port lists: pairs of port name and system location. The
// default asks QSerialPortInfo::availablePorts.
struct SerialPort
{
    QString port_name;
    QString system_location;
};
using SerialPortLister = std::function<QList<SerialPort>()>;
void set_serial_port_lister(SerialPortLister);
QList<SerialPort> serial_ports();
} // namespace configuration_seams

// Splits a comma-separated list (empty parts kept); splitGroups trims, upper-cases and, with
// only_groups, keeps only items beginning with "@"; splitWords trims and upper-cases every part.
QStringList splitGroups(QString const &text, bool only_groups);
QStringList splitWords(QString const &text);

class Configuration::impl final : public QDialog
{
    Q_OBJECT

public:
    using ParameterPack = TransceiverFactory::ParameterPack;

    impl(Configuration *self, QDir const &temp_directory, QSettings *settings, QWidget *parent);
    ~impl() override;

    int exec() override;
    Q_SLOT void done(int) override;
    Q_SLOT void accept() override;
    Q_SLOT void reject() override;

    void select_tab(int index);

    // Settings file.
    void read_settings();
    void write_settings();
    // write_settings, then the file is written at once and the result checked.
    void save_now();

    // Form: wiring once, loading from the store, committing audio choices, validating.
    void wire_form();
    void initialize_models();
    void commit_pending_audio();
    bool validate();
    void find_tab(QWidget *);
    static QAction *attachRequiredIndicator(QLineEdit *, QString const &tool_tip);
    void updatePillPreview(QLabel *, QColor const &background, QColor const &text);
    void load_network_interfaces(CheckableItemComboBox *, QList<QString> const &saved_names);
    QStringList get_selected_network_interfaces(CheckableItemComboBox *);
    void build_notifications_table();
    QString test_notification_path(QString const &key) const;

    // Rig form.
    void enumerate_rigs();
    void fill_port_combo_box(QComboBox *);
    void set_rig_invariants();

    // Rig connection.
    bool open_rig(bool force = false);
    void close_rig();
    // On Cancel, after a rig was opened in the dialog: the rig open before it, or none.
    void put_rig_back();
    bool have_rig();
    ParameterPack gather_rig_data() const;
    void set_cached_mode();
    Radio::Frequency apply_calibration(Radio::Frequency) const;
    Radio::Frequency remove_calibration(Radio::Frequency) const;
    void transceiver_frequency(Radio::Frequency);
    void transceiver_tx_frequency(Radio::Frequency);
    void transceiver_mode(Transceiver::MODE);
    void transceiver_ptt(bool);
    void sync_transceiver(bool force_signal);
    void run_ptt_command(bool on);
    // Stamps a new number and hands the cached state to the rig. Commands wait for the rig's
    // thread in a short list of their own, at most max_waiting_rig_commands: a rig slower than the
    // commands (dial changes pipelined by a local API client) would otherwise have every one of
    // them queued to it, and work through them long after. Beyond that the newest waiting command
    // gives way to the next; each carries the whole state asked for, so the rig ends on the latest.
    void send_command();
    static constexpr int max_waiting_rig_commands = 4;
    struct RigCommands;
    // Releases a PTT that "Test PTT" keyed; run whenever the dialog closes.
    void release_test_ptt();
    // Takes a new frequency calibration; a connected rig is retuned to the dial it was on.
    void recalibrate(double intercept, double slope_ppm);
    Q_SLOT void handle_transceiver_update(Transceiver::TransceiverState const &, unsigned sequence_number);
    Q_SLOT void handle_transceiver_failure(QString const &reason);
    Q_SIGNAL void start_transceiver(unsigned sequence_number);
    // One more command waits for the rig: its thread takes the oldest (Transceiver::set).
    Q_SIGNAL void rig_command_waiting();
    Q_SIGNAL void stop_transceiver();

    // Audio devices.
    struct AudioBinding
    {
        QAudioDevice::Mode mode;
        QComboBox *device_box;
        QComboBox *channel_box; // null for the notification output
        bool allow_both;
        QString id_key;
        QString name_key;
        QString channel_key; // empty for the notification output
    };
    void find_audio_devices();
    void resolve_audio_binding(AudioBinding const &, QAudioDevice &device, AudioDevice::Channel *channel);
    QAudioDevice find_audio_device(QAudioDevice::Mode, QComboBox *, QString const &id, QString const &name);
    void load_audio_devices(QAudioDevice::Mode, QComboBox *, QAudioDevice const *current);
    void update_audio_channels(QComboBox const *source, QComboBox const *channels, int index, bool allow_both);
    static QString make_label(QString const &description, QAudioDevice const &, int count);
    static QString id_tail(QAudioDevice const &);

    // Diagnostics.
    void run_diagnostics();
    QString build_diagnostics_text() const;
    static void append_env(QTextStream &, char const *name);
    static QString dump_devices(QString const &title, QList<QAudioDevice> const &);
    // start_ms bounds the wait for the program to start.
    static QString run_cmd(QString const &program, QStringList const &arguments, int timeout_ms, int start_ms = 200);

    // Editors of the form's tables and lists: the working frequencies and their files.
    Q_SLOT void delete_frequencies();
    Q_SLOT void insert_frequency();
    Q_SLOT void load_frequencies();
    Q_SLOT void save_frequencies();
    Q_SLOT void merge_frequencies();
    Q_SLOT void reset_frequencies();
    // Reads a working-frequency file, showing each failure in a box; empty when nothing usable
    // was read.
    QList<FrequencyList_v3::Item> read_frequencies_file(QString const &file_name);
    // The band-hopping schedule.
    Q_SLOT void hop_to_station();
    Q_SLOT void delete_stations();
    Q_SLOT void insert_station();
    // The saved messages.
    Q_SLOT void delete_macro();
    void delete_selected_macros(QModelIndexList rows);
    Q_SLOT void on_add_macro_push_button_clicked(bool);
    Q_SLOT void on_delete_macro_push_button_clicked(bool);
    Q_SLOT void on_add_macro_line_edit_editingFinished();

    // Appearance: colours, fonts and the style sheet. Each button's slot hands its entry of a
    // table to one editor; the pickers change only the pending copies and their previews.
    enum class ColourButton {
        table_foreground,
        table_background,
        table_selected_row,
        cq,
        my_call,
        primary_highlight,
        secondary_highlight,
        rx_background,
        rx_foreground,
        tx_foreground,
        compose_background,
        compose_foreground,
    };
    enum class PillButton {
        recipient_bg,
        recipient_fg,
        command_bg,
        command_fg,
        group_bg,
        group_fg,
        sender_bg,
        sender_fg,
    };
    enum class FontButton {
        application,
        table,
        rx,
        tx,
        compose,
    };
    // The colour the operator chose in a fresh colour dialog whose first four custom colours are
    // the program's, or initial when the dialog is not accepted.
    static QColor getColor(QColor const &initial, QWidget *parent, QString const &title);
    void pick_colour(ColourButton);
    void pick_pill_colour(PillButton);
    void pick_font(FontButton);
    void choosePillPreviewColor(QColor &target, QLabel *, QColor const &background, QColor const &text,
                                QString const &title);
    // Every colour preview from the pending colours.
    void paint_previews();
    Q_SLOT void on_tableForegroundButton_clicked() { pick_colour(ColourButton::table_foreground); }
    Q_SLOT void on_tableBackgroundButton_clicked() { pick_colour(ColourButton::table_background); }
    Q_SLOT void on_tableSelectedRowBackgroundButton_clicked() { pick_colour(ColourButton::table_selected_row); }
    Q_SLOT void on_cqMessagesButton_clicked() { pick_colour(ColourButton::cq); }
    Q_SLOT void on_pbMyCall_clicked() { pick_colour(ColourButton::my_call); }
    Q_SLOT void on_primaryHighlightButton_clicked() { pick_colour(ColourButton::primary_highlight); }
    Q_SLOT void on_secondaryHighlightButton_clicked() { pick_colour(ColourButton::secondary_highlight); }
    Q_SLOT void on_rxBackgroundButton_clicked() { pick_colour(ColourButton::rx_background); }
    Q_SLOT void on_rxForegroundButton_clicked() { pick_colour(ColourButton::rx_foreground); }
    Q_SLOT void on_txForegroundButton_clicked() { pick_colour(ColourButton::tx_foreground); }
    Q_SLOT void on_composeBackgroundButton_clicked() { pick_colour(ColourButton::compose_background); }
    Q_SLOT void on_composeForegroundButton_clicked() { pick_colour(ColourButton::compose_foreground); }
    Q_SLOT void on_pillRecipientBgButton_clicked() { pick_pill_colour(PillButton::recipient_bg); }
    Q_SLOT void on_pillRecipientFgButton_clicked() { pick_pill_colour(PillButton::recipient_fg); }
    Q_SLOT void on_pillCommandBgButton_clicked() { pick_pill_colour(PillButton::command_bg); }
    Q_SLOT void on_pillCommandFgButton_clicked() { pick_pill_colour(PillButton::command_fg); }
    Q_SLOT void on_pillGroupBgButton_clicked() { pick_pill_colour(PillButton::group_bg); }
    Q_SLOT void on_pillGroupFgButton_clicked() { pick_pill_colour(PillButton::group_fg); }
    Q_SLOT void on_pillSenderBgButton_clicked() { pick_pill_colour(PillButton::sender_bg); }
    Q_SLOT void on_pillSenderFgButton_clicked() { pick_pill_colour(PillButton::sender_fg); }
    Q_SLOT void on_font_push_button_clicked() { pick_font(FontButton::application); }
    Q_SLOT void on_tableFontButton_clicked() { pick_font(FontButton::table); }
    Q_SLOT void on_rxFontButton_clicked() { pick_font(FontButton::rx); }
    Q_SLOT void on_txFontButton_clicked() { pick_font(FontButton::tx); }
    Q_SLOT void on_composeFontButton_clicked() { pick_font(FontButton::compose); }
    Q_SLOT void on_style_push_button_clicked();

    // Form handlers of the store, connected by object name.
    Q_SLOT void on_psk_reporter_check_box_toggled(bool);
    Q_SLOT void on_enable_aprs_spotting_check_box_toggled(bool);
    Q_SLOT void on_enable_aprs_relay_check_box_toggled(bool);
    Q_SLOT void on_notifications_check_box_toggled(bool);
    Q_SLOT void on_groups_line_edit_textChanged(QString const &);
    Q_SLOT void on_info_message_line_edit_textChanged(QString const &);
    Q_SLOT void on_cq_message_line_edit_textChanged(QString const &);
    Q_SLOT void on_reply_message_line_edit_textChanged(QString const &);
    Q_SLOT void on_save_path_select_push_button_clicked(bool);
    Q_SLOT void on_rig_combo_box_currentIndexChanged(int);
    Q_SLOT void on_CAT_port_combo_box_activated(int);
    Q_SLOT void on_PTT_port_combo_box_activated(int);
    Q_SLOT void on_CAT_serial_baud_combo_box_currentIndexChanged(int);
    Q_SLOT void on_CAT_data_bits_button_group_buttonClicked(QAbstractButton *);
    Q_SLOT void on_CAT_stop_bits_button_group_buttonClicked(QAbstractButton *);
    Q_SLOT void on_CAT_handshake_button_group_buttonClicked(QAbstractButton *);
    Q_SLOT void on_CAT_poll_interval_spin_box_valueChanged(int);
    Q_SLOT void on_split_mode_button_group_buttonClicked(QAbstractButton *);
    Q_SLOT void on_force_DTR_combo_box_currentIndexChanged(int);
    Q_SLOT void on_force_RTS_combo_box_currentIndexChanged(int);
    Q_SLOT void on_PTT_method_button_group_buttonClicked(QAbstractButton *);
    Q_SLOT void on_test_CAT_push_button_clicked();
    Q_SLOT void on_test_PTT_push_button_clicked(bool checked);
    Q_SLOT void on_calibration_intercept_spin_box_valueChanged(double);
    Q_SLOT void on_calibration_slope_ppm_spin_box_valueChanged(double);

    // Members, in the order the store builds them.
    Configuration *const self_;
    QThread *transceiver_thread_{nullptr};
    TransceiverFactory transceiver_factory_;
    QList<QMetaObject::Connection> rig_connections_;
    std::shared_ptr<RigCommands> rig_commands_; // those of the open rig; shared with its thread
    std::unique_ptr<Ui::configuration_dialog> ui_;
    QSettings *settings_;
    QDir temp_dir_;
    QDir writeable_data_dir_;
    QDir default_save_directory_;
    QDir save_directory_;

    QFont text_font_;
    QFont next_text_font;
    QFont table_font_;
    QFont next_table_font;
    QFont rx_text_font_;
    QFont next_rx_text_font;
    QFont tx_text_font_;
    QFont next_tx_text_font;
    QFont compose_text_font_;
    QFont next_compose_text_font;

    bool restart_sound_input_device_{false};
    bool restart_sound_output_device_{false};
    bool restart_notification_sound_output_device_{false};

    bool notifications_enabled_{false};
    QMap<QString, bool> notifications_enabled_map_;
    QMap<QString, QString> notification_paths_;

    QStringListModel macros_;
    RearrangableMacrosModel next_macros_;
    QAction *macro_delete_action_{nullptr};

    Bands bands_;
    IARURegions regions_;
    IARURegions::Region region_{IARURegions::ALL};
    Modes modes_;
    FrequencyList_v3 frequencies_{&bands_};
    FrequencyList_v3 next_frequencies_{&bands_};
    StationList stations_{&bands_};
    StationList next_stations_{&bands_};
    QAction *frequency_delete_action_{nullptr};
    QAction *frequency_insert_action_{nullptr};
    QAction *load_frequencies_action_{nullptr};
    QAction *save_frequencies_action_{nullptr};
    QAction *merge_frequencies_action_{nullptr};
    QAction *reset_frequencies_action_{nullptr};
    FrequencyDialog *frequency_dialog_{nullptr};
    QAction *station_switch_action_{nullptr};
    QAction *station_delete_action_{nullptr};
    QAction *station_insert_action_{nullptr};
    StationDialog *station_dialog_{nullptr};

    ParameterPack rig_params_;
    ParameterPack saved_rig_params_;
    int last_port_type_{0};
    bool rig_is_dummy_{true};
    bool rig_active_{false};
    bool rig_was_active_on_open_{false};
    bool geometry_restored_{false}; // "WindowGeometry" was read and used
    bool sized_for_pages_{false};   // the first opening's size for its pages was found
    // Before it runs: the dialog fits the screen it opens on, its place too.
    void fit_to_screen();
    // The first opening without a stored size: as much taller as a page needs to show whole in
    // its scroll area (a page that would need more than a quarter of the height scrolls), within
    // the screen.
    void showEvent(QShowEvent *event) override;
    void grow_for_pages();
    Configuration::DataMode data_mode_on_open_{Configuration::data_mode_none};
    bool rig_changed_{false};
    bool test_ptt_keyed_{false}; // "Test PTT" keyed the rig and has not released it
    Transceiver::TransceiverState cached_rig_state_;
    int rig_resolution_{0};
    double frequency_calibration_intercept_{0.};
    double frequency_calibration_slope_ppm_{0.};
    bool frequency_calibration_disabled_{false};
    unsigned transceiver_command_number_{0};

    QString dynamic_grid_;
    QString dynamic_info_;
    QString dynamic_status_;

    // Station, messages and behaviour.
    QString my_callsign_;
    QString my_grid_;
    QStringList my_groups_;
    QString my_info_;
    QString my_status_;
    QString hb_message_;
    QString cq_message_;
    QString reply_message_;
    QString eot_;
    QString mfi_;
    bool use_dynamic_grid_{false};
    QString op_call_;
    QStringList auto_whitelist_;
    QStringList auto_blacklist_;
    QStringList hb_blacklist_;
    QStringList rx_callsign_blocklist_;
    QStringList primary_highlight_words_;
    QStringList secondary_highlight_words_;
    int callsign_aging_{0};
    int activity_aging_{0};
    bool hb_rate_limit_{false};
    bool transmit_directed_{true};
    bool autoreply_on_at_startup_{true};
    bool autoreply_confirmation_{false};
    bool heartbeat_anywhere_{false};
    bool heartbeat_qso_pause_{true};
    bool heartbeat_ack_snr_{false};
    bool relay_disabled_{false};
    bool monitor_off_at_startup_{false};
    bool deep_decoding_{false};
    bool callsign_hints_{false};
    bool transmit_off_at_startup_{false};
    bool write_logs_{true};
    bool reset_activity_{false};
    bool check_for_updates_{true};
    bool insert_blank_{false};
    bool DXCC_{false};
    bool ppfx_{false};
    bool miles_{false};
    bool avoid_forced_identify_{false};
    bool avoid_allcall_{false};
    bool spellcheck_{true};
    int heartbeat_{30};
    int watchdog_{0};
    bool TX_messages_{true};

    // Radio.
    bool auto_switch_bands_{false};
    double txDelay_{0.2};
    bool monitor_last_used_{false};
    bool tx_qsy_allowed_{false};
    Configuration::DataMode data_mode_{Configuration::data_mode_none};
    bool hold_ptt_{false};
    QString ptt_command_;
    bool pwrBandTxMemory_{false};
    bool pwrBandTuneMemory_{false};

    // Network, local API and reporting.
    bool udpEnabled_{false};
    QString udp_server_name_;
    port_type udp_server_port_{2242};
    bool accept_udp_requests_{false};
    bool tcpEnabled_{false};
    QString tcp_server_name_;
    port_type tcp_server_port_{2442};
    bool accept_tcp_requests_{false};
    int tcp_max_connections_{1};
    bool kivor_protocol_enabled_{false};
    QString kivor_server_name_;
    port_type kivor_server_port_{2237};
    int kivor_TTL_{1};
    bool kivor_accept_requests_{false};
    QStringList kivor_interface_names_;
    QString n3fjp_server_name_;
    port_type n3fjp_server_port_{1100};
    bool broadcast_to_n3fjp_{false};
    QString n1mm_server_name_;
    port_type n1mm_server_port_{2333};
    bool broadcast_to_n1mm_{false};
    bool spot_to_reporting_networks_{true};
    bool spot_to_aprs_{true};
    bool spot_to_aprs_relay_{false};
    QString aprs_server_name_;
    port_type aprs_server_port_{14580};
    QStringList spot_blacklist_;

    // Appearance: committed colours and their edit copies.
    QColor color_CQ_, next_color_CQ;
    QColor color_primary_highlight_, next_color_primary_highlight;
    QColor color_secondary_highlight_, next_color_secondary_highlight;
    QColor color_MyCall_, next_color_MyCall;
    QColor color_rx_background_, next_color_rx_background;
    QColor color_rx_foreground_, next_color_rx_foreground;
    QColor color_compose_background_, next_color_compose_background;
    QColor color_compose_foreground_, next_color_compose_foreground;
    QColor color_tx_foreground_, next_color_tx_foreground;
    QColor color_DXCC_, next_color_DXCC;
    QColor color_NewCall_, next_color_NewCall;
    QColor color_table_background_, next_color_table_background;
    QColor color_table_highlight_, next_color_table_highlight;
    QColor color_table_foreground_, next_color_table_foreground;
    bool pills_enabled_{true};
    bool high_contrast_{false};
    QColor color_pill_recipient_bg_, next_color_pill_recipient_bg;
    QColor color_pill_recipient_fg_, next_color_pill_recipient_fg;
    QColor color_pill_command_bg_, next_color_pill_command_bg;
    QColor color_pill_command_fg_, next_color_pill_command_fg;
    QColor color_pill_group_bg_, next_color_pill_group_bg;
    QColor color_pill_group_fg_, next_color_pill_group_fg;
    QColor color_pill_sender_bg_, next_color_pill_sender_bg;
    QColor color_pill_sender_fg_, next_color_pill_sender_fg;
    int band_frames_shown_{10};

    // Audio devices: committed and pending.
    QAudioDevice audio_input_device_;
    QAudioDevice next_audio_input_device_;
    AudioDevice::Channel audio_input_channel_{AudioDevice::Mono};
    AudioDevice::Channel next_audio_input_channel_{AudioDevice::Mono};
    QAudioDevice audio_output_device_;
    QAudioDevice next_audio_output_device_;
    AudioDevice::Channel audio_output_channel_{AudioDevice::Mono};
    AudioDevice::Channel next_audio_output_channel_{AudioDevice::Mono};
    QAudioDevice notification_audio_output_device_;
    QAudioDevice next_notification_audio_output_device_;

private:
    void create_data_folders();
    void copy_samples();
    void read_font(char const *key, QFont &font, QFont &next, void (Configuration::*changed)(QFont),
                   QAbstractButton *button, QString const &label);
    // The value is unusable and will be replaced: warn naming the key and keep the start copy.
    void note_unusable(QString const &key, QString const &what);
    void read_frequencies();
    void read_stations();
};
