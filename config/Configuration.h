#pragma once
// The settings of the whole program: one facade over the settings store, which is at the same
// time the settings dialog and the owner of the rig connection. Accessors return committed values
// (what the last accepted dialog or immediate setter left); the dialog edits copies of its own.
// Every rig command of the program enters here as a complete desired state with a fresh command
// number; only the report answering the latest command comes back through transceiver_update.

#include "AudioDevice.h"
#include "IARURegions.h"
#include "Radio.h"
#include "StationList.h"
#include "Transceiver.h"
#include "pimpl.h"

#include <QAudioDevice>
#include <QColor>
#include <QDataStream>
#include <QDir>
#include <QFont>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QSettings;
class QStringListModel;
class QWidget;
class Bands;
class FrequencyList_v3;

class Configuration final : public QObject
{
    Q_OBJECT

public:
    using port_type = quint16;
    using Frequency = Radio::Frequency;
    using MODE = Transceiver::MODE;

    // The mode the rig is set to with every frequency and PTT command.
    enum DataMode { data_mode_none, data_mode_USB, data_mode_data };
    Q_ENUM(DataMode)

    // Frequency calibration: rig frequency = f * (1 + slope / 1e6) + intercept.
    struct CalibrationParams
    {
        double intercept{0.}; // Hz
        double slope_ppm{0.}; // parts per million
    };

    // Reads every setting from settings (top level, no group open), prepares the data folders and
    // starts the (empty) transceiver thread. Throws std::runtime_error when a data folder cannot
    // be created. The dialog is parented to parent.
    explicit Configuration(QDir const &temp_directory, QSettings *settings, QWidget *parent = nullptr);
    // Closes a connected rig, stops the transceiver thread and writes the settings.
    ~Configuration() override;

    QDir writeable_data_dir() const;
    QDir temp_dir() const;
    QDir save_directory() const;

    // The settings dialog.
    void select_tab(int index);
    int exec();
    bool is_active() const;

    // Station identity.
    QString my_callsign() const;
    QString my_grid() const;
    QString my_info() const;
    QString my_status() const;
    bool use_dynamic_grid() const;
    QString opCall() const;
    QSet<QString> my_groups() const;

    // Messages.
    QString cq_message() const;
    QString hb_message() const;
    QString reply_message() const;
    QString eot() const;
    QString mfi() const;

    // Automatic replies, heartbeats and transmission.
    bool autoreply_on_at_startup() const;
    bool autoreply_confirmation() const;
    bool transmit_directed() const;
    bool heartbeat_anywhere() const;
    bool heartbeat_qso_pause() const;
    bool heartbeat_ack_snr() const;
    bool hb_rate_limit() const;
    bool relay_off() const;
    bool avoid_forced_identify() const;
    bool avoid_allcall() const;
    int watchdog() const;
    bool hold_ptt() const;
    double txDelay() const; // seconds, within 0 to 1
    bool tx_qsy_allowed() const;
    bool monitor_off_at_startup() const;
    bool transmit_off_at_startup() const;
    bool monitor_last_used() const;
    bool reset_activity() const;
    bool write_logs() const;
    bool check_for_updates() const;
    bool deep_decoding() const;
    bool callsign_hints() const;
    bool spellcheck() const;
    bool DXCC() const;
    bool miles() const;
    bool pwrBandTxMemory() const;
    bool pwrBandTuneMemory() const;

    // Activity views.
    int callsign_aging() const;
    int activity_aging() const;
    int band_frames_shown() const;

    // Word and callsign lists.
    QSet<QString> auto_whitelist() const;
    QSet<QString> auto_blacklist() const;
    QSet<QString> hb_blacklist() const;
    QSet<QString> spot_blacklist() const;
    QSet<QString> rx_callsign_blocklist() const;
    QSet<QString> primary_highlight_words() const;
    QSet<QString> secondary_highlight_words() const;

    // Spotting.
    bool spot_to_reporting_networks() const;
    bool spot_to_aprs() const;
    bool spot_to_aprs_relay() const;
    QString aprs_server_name() const;
    port_type aprs_server_port() const;

    // Local API, KIVORA protocol and outside loggers.
    bool udpEnabled() const;
    QString udp_server_name() const;
    port_type udp_server_port() const;
    bool accept_udp_requests() const;
    bool tcpEnabled() const;
    QString tcp_server_name() const;
    port_type tcp_server_port() const;
    bool accept_tcp_requests() const;
    int tcp_max_connections() const;
    bool kivor_protocol_enabled() const;
    QString kivor_server_name() const;
    port_type kivor_server_port() const;
    int kivor_TTL() const;
    bool kivor_accept_requests() const;
    QStringList kivor_interface_names() const;
    QString n3fjp_server_name() const;
    port_type n3fjp_server_port() const;
    bool broadcast_to_n3fjp() const;
    bool valid_n3fjp_info() const;
    QString n1mm_server_name() const;
    port_type n1mm_server_port() const;
    bool broadcast_to_n1mm() const;
    bool valid_n1mm_info() const;

    // Rig.
    bool is_transceiver_online() const;
    bool split_mode() const;
    QString rig_name() const;
    QString ptt_command() const;
    bool is_dummy_rig() const;
    int transceiver_resolution() const;
    // Opens the rig with the committed parameters unless it is open with them already; shows
    // "Rig control error" when it cannot. Returns whether the rig is online.
    bool transceiver_online();
    void transceiver_offline();
    void set_calibration(CalibrationParams);
    void enable_calibration(bool);

    // Models.
    Bands *bands();
    Bands const *bands() const;
    IARURegions::Region region() const;
    FrequencyList_v3 *frequencies();
    FrequencyList_v3 const *frequencies() const;
    StationList *stations();
    StationList const *stations() const;
    bool auto_switch_bands() const;
    QStringListModel *macros();
    QStringListModel const *macros() const;

    // Appearance.
    QFont text_font() const;
    QFont table_font() const;
    QFont rx_text_font() const;
    QFont tx_text_font() const;
    QFont compose_text_font() const;
    QColor color_CQ() const;
    QColor color_MyCall() const;
    QColor color_primary_highlight() const;
    QColor color_secondary_highlight() const;
    QColor color_table_background() const;
    QColor color_table_highlight() const;
    QColor color_table_foreground() const;
    QColor color_rx_background() const;
    QColor color_rx_foreground() const;
    QColor color_tx_foreground() const;
    QColor color_compose_background() const;
    QColor color_compose_foreground() const;
    QColor color_DXCC() const;
    QColor color_NewCall() const;
    bool pills_enabled() const;
    bool high_contrast() const;
    QColor color_pill_recipient_bg() const;
    QColor color_pill_recipient_fg() const;
    QColor color_pill_command_bg() const;
    QColor color_pill_command_fg() const;
    QColor color_pill_group_bg() const;
    QColor color_pill_group_fg() const;
    QColor color_pill_sender_bg() const;
    QColor color_pill_sender_fg() const;

    // Stored and written back; nothing else reads them.
    bool insert_blank() const;
    bool ppfx() const;
    int heartbeat() const;
    bool TX_messages() const;
    bool notifications_enabled() const;

    // Audio devices (null when none) and the restart flags of the last accepted dialog.
    QAudioDevice const &audio_input_device() const;
    AudioDevice::Channel audio_input_channel() const;
    QAudioDevice const &audio_output_device() const;
    AudioDevice::Channel audio_output_channel() const;
    QAudioDevice const &notification_audio_output_device() const;
    bool restart_audio_input() const;
    bool restart_audio_output() const;
    bool restart_notification_audio_output() const;

    // Notification sounds: the file to play for an event key as in force, and as the open
    // dialog shows it (to try unsaved choices); empty for none.
    QString notification_path(QString const &key) const;
    QString test_notification_path(QString const &key) const;

    // Setters; those that save write every setting at once.
    void set_spot_to_reporting_networks(bool);
    void set_autoreply_confirmation(bool);
    void set_avoid_allcall(bool);
    void addGroup(QString const &);
    void removeGroup(QString const &);
    void setMyGroups(QStringList const &);
    void addToHbBlacklist(QString const &);
    void add_to_rx_callsign_blocklist(QString const &);
    void set_dynamic_location(QString const &);
    void set_dynamic_station_info(QString const &);
    void set_dynamic_station_status(QString const &);

    // Rig commands, each a complete desired state sent to the rig object.
    Q_SLOT void transceiver_frequency(Frequency);
    Q_SLOT void transceiver_tx_frequency(Frequency);
    Q_SLOT void transceiver_mode(MODE);
    Q_SLOT void transceiver_ptt(bool);
    Q_SLOT void sync_transceiver(bool force_signal = false, bool enforce_mode_and_split = false);

    // A sound stream failed: forget the committed device (the settings keep it).
    Q_SLOT void invalidate_audio_input_device(QString error = QString());
    Q_SLOT void invalidate_audio_output_device(QString error = QString());
    Q_SLOT void invalidate_notification_audio_output_device(QString error = QString());

    Q_SIGNAL void test_notify(QString const &key);
    Q_SIGNAL void gui_text_font_changed(QFont);
    Q_SIGNAL void tx_text_font_changed(QFont);
    Q_SIGNAL void rx_text_font_changed(QFont);
    Q_SIGNAL void compose_text_font_changed(QFont);
    Q_SIGNAL void table_font_changed(QFont);
    Q_SIGNAL void colors_changed();
    Q_SIGNAL void udp_server_name_changed(QString const &name);
    Q_SIGNAL void udp_server_port_changed(port_type port);
    Q_SIGNAL void tcp_server_changed(QString const &host);
    Q_SIGNAL void tcp_server_port_changed(port_type port);
    Q_SIGNAL void tcp_max_connections_changed(int n);
    Q_SIGNAL void spot_to_aprs_relay_changed(bool enabled);
    Q_SIGNAL void kivor_protocol_enabled_changed(bool) const;
    Q_SIGNAL void kivor_server_changed(QString const &) const;
    Q_SIGNAL void kivor_server_port_changed(port_type) const;
    Q_SIGNAL void kivor_TTL_changed(int) const;
    Q_SIGNAL void kivor_interfaces_changed(QStringList const &) const;
    Q_SIGNAL void band_schedule_changed(StationList &stations);
    Q_SIGNAL void auto_switch_bands_changed(bool auto_switch_bands);
    Q_SIGNAL void manual_band_hop_requested(StationList::Station station);
    Q_SIGNAL void transceiver_update(Transceiver::TransceiverState const &) const;
    Q_SIGNAL void transceiver_failure(QString const &reason) const;
    // Cancelling the settings dialog put the committed rig back in place of one tried there, whose
    // reports came through transceiver_update: `opening` while the committed rig is being opened
    // again (its reports or its failure follow), else no rig is open.
    Q_SIGNAL void transceiver_restored(bool opening) const;
    Q_SIGNAL void enumerating_audio_devices();

    class impl;

private:
    pimpl<impl> m_;
};

// Stored form: the enumerator's name as a zero-terminated byte string; an unknown or missing
// name reads as data_mode_none.
QDataStream &operator<<(QDataStream &, Configuration::DataMode const &);
QDataStream &operator>>(QDataStream &, Configuration::DataMode &);
// The enumerator's name, empty for a value without one.
QString enum_to_qstring(Configuration::DataMode const &);
