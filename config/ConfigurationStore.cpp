// The settings store's construction and teardown, and reading and writing every setting.
#include "ConfigurationImpl.h"
#include "LayoutState.h"
#include "SettingsFile.h"
#include "ZELMessageBox.h"
#include "ui_Configuration.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <stdexcept>

Q_LOGGING_CATEGORY(configuration_zel, "configuration.zel", QtWarningMsg)

namespace {
QString const basic_transceiver_name{QStringLiteral("None")};

#ifndef QV_DEFAULT_APRS_SERVER
#define QV_DEFAULT_APRS_SERVER "rotate.aprs2.net"
#endif
QString const default_aprs_server{QStringLiteral(QV_DEFAULT_APRS_SERVER)};

// A stored enumeration: its own variant type is used directly, another type goes through the
// variant conversion, and what does not convert is 0.
template <typename E>
E read_enum(QSettings const &settings, QString const &key, E default_value)
{
    QVariant const value = settings.value(key, QVariant::fromValue(default_value));
    auto const target = QMetaType::fromType<E>();
    if (value.metaType() == target)
        return value.value<E>();
    E result{};
    if (value.isValid() && QMetaType::convert(value.metaType(), value.constData(), target, &result))
        return result;
    return static_cast<E>(0);
}

Configuration::port_type read_port(QSettings const &settings, QString const &key, Configuration::port_type def)
{
    return static_cast<Configuration::port_type>(settings.value(key, def).toUInt() & 0xffffu);
}
} // namespace

Configuration::impl::impl(Configuration *self, QDir const &temp_directory, QSettings *settings, QWidget *parent)
    : QDialog{parent}, self_{self}, ui_{new Ui::configuration_dialog}, settings_{settings}, temp_dir_{temp_directory},
      writeable_data_dir_{QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)},
      default_save_directory_{QString{}}, save_directory_{QString{}}
{
    qRegisterMetaType<Configuration::DataMode>();
    qRegisterMetaType<Transceiver::TransceiverState>();
    qRegisterMetaType<AudioDevice::Channel>();
    qRegisterMetaType<IARURegions::Region>();
    qRegisterMetaType<FrequencyList_v2::Item>();
    qRegisterMetaType<FrequencyList_v2::FrequencyItems>();
    qRegisterMetaType<FrequencyList_v3::Item>();
    qRegisterMetaType<FrequencyList_v3::FrequencyItems>();
    qRegisterMetaType<StationList::Station>();
    qRegisterMetaType<StationList::Stations>();

    ui_->setupUi(this);
    create_data_folders();
    copy_samples();
    read_settings();
    wire_form();
    enumerate_rigs();
    initialize_models();
    commit_pending_audio();

    transceiver_thread_ = new QThread{this};
    transceiver_thread_->setObjectName(QStringLiteral("transceiver"));
    transceiver_thread_->start(QThread::InheritPriority);
}

Configuration::impl::~impl()
{
    // A rig still connected is stopped (its shutdown unkeys it and clears split), and every rig
    // call already queued runs before the thread ends: a blocking no-op queued behind them.
    close_rig();
    if (transceiver_thread_) {
        auto *flush = new QObject;
        flush->moveToThread(transceiver_thread_);
        QMetaObject::invokeMethod(
            flush, [] {}, Qt::BlockingQueuedConnection);
        transceiver_thread_->quit();
        transceiver_thread_->wait();
        delete flush;
    }
    // No box here: the window that owns the store is being destroyed, and a box's event loop would
    // hand it queued events. A failure is logged; the settings file's own last write logs it too.
    write_settings();
    settings_file::sync_and_check(*settings_, nullptr, false);
}

void Configuration::impl::select_tab(int index) { ui_->configuration_tabs->setCurrentIndex(index); }

void Configuration::impl::create_data_folders()
{
    auto fail = [this](QString const &message, QString const &path, char const *what) {
        ZELMessageBox::critical_message(this, message, tr("path: \"%1\"").arg(path));
        throw std::runtime_error{what};
    };
    if (!writeable_data_dir_.mkpath(QStringLiteral(".")))
        fail(tr("Failed to create data directory"), writeable_data_dir_.absolutePath(),
             "Failed to create data directory");
    default_save_directory_ = writeable_data_dir_;
    if (!default_save_directory_.mkpath(QStringLiteral("save")) || !default_save_directory_.cd(QStringLiteral("save")))
        fail(tr("Failed to create save directory"), writeable_data_dir_.absoluteFilePath(QStringLiteral("save")),
             "Failed to create save directory");
    if (!default_save_directory_.mkpath(QStringLiteral("samples")))
        fail(tr("Failed to create samples directory"),
             default_save_directory_.absoluteFilePath(QStringLiteral("samples")), "Failed to create samples directory");
    if (!default_save_directory_.mkpath(QStringLiteral("messages")))
        fail(tr("Failed to create messages directory"),
             default_save_directory_.absoluteFilePath(QStringLiteral("messages")),
             "Failed to create messages directory");
}

void Configuration::impl::copy_samples()
{
    QDir const destination{default_save_directory_.absoluteFilePath(QStringLiteral("samples"))};
    QDir source{QStringLiteral(":/samples")};
    source.cd(QStringLiteral("save"));
    source.cd(QStringLiteral("samples"));
    for (auto const &file : source.entryInfoList({QStringLiteral("*.wav")}, QDir::Files | QDir::Readable)) {
        auto const target = destination.absoluteFilePath(file.fileName());
        if (!QFileInfo::exists(target))
            QFile::copy(file.absoluteFilePath(), target);
    }
}

void Configuration::impl::note_unusable(QString const &key, QString const &what)
{
    settings_file::keep_start_copy(settings_->fileName(), QStringLiteral("\"%1\": %2").arg(key, what));
}

void Configuration::impl::read_font(char const *key, QFont &font, QFont &next, void (Configuration::*changed)(QFont),
                                    QAbstractButton *button, QString const &label)
{
    auto const text = settings_->value(QLatin1String(key), QGuiApplication::font().toString()).toString();
    if (next.fromString(text)) {
        if (next != font) {
            font = next;
            std::invoke(changed, self_, font);
        }
    } else {
        next = font;
    }
    if (button)
        button->setText(label.arg(next.family()).arg(next.pointSize()));
}

void Configuration::impl::read_settings()
{
    settings_->beginGroup(QStringLiteral("Configuration"));
    auto &s = *settings_;
    auto text = [&s](char const *key, QString const &def = QString{}) {
        return s.value(QLatin1String(key), def).toString();
    };
    auto flag = [&s](char const *key, bool def) { return s.value(QLatin1String(key), def).toBool(); };
    auto number = [&s](char const *key, int def) { return s.value(QLatin1String(key), def).toInt(); };
    auto list = [&s](char const *key) { return s.value(QLatin1String(key), QStringList{}).toStringList(); };
    auto colour = [this, &s](char const *key, char const *def, QColor &committed, QColor &next) {
        auto const stored = s.value(QLatin1String(key), QString::fromLatin1(def));
        auto c = QColor::fromString(stored.toString());
        if (!c.isValid()) {
            note_unusable(QLatin1String(key), QStringLiteral("\"%1\" names no colour; the default %2 is used instead")
                                                  .arg(stored.toString(), QLatin1String(def)));
            c = QColor::fromString(QLatin1String(def));
        }
        committed = next = c;
    };

    setMinimumSize(800, 400);
    geometry_restored_ =
        LayoutState::restoreGeometry(this, s.value(QStringLiteral("WindowGeometry")).toByteArray(), configuration_zel(),
                                     QStringLiteral("Configuration/WindowGeometry"));
    setMinimumSize(800, 400);

    auto_switch_bands_ = flag("AutoSwitchBands", false);
    my_callsign_ = text("MyCall");
    my_grid_ = text("MyGrid");
    my_groups_ = list("MyGroups");
    auto_whitelist_ = list("AutoWhitelist");
    auto_blacklist_ = list("AutoBlacklist");
    hb_blacklist_ = list("HBBlacklist");
    hb_rate_limit_ = flag("HBRateLimit", false);
    spot_blacklist_ = list("SpotBlacklist");
    rx_callsign_blocklist_ = list("RXCallsignBlocklist");
    primary_highlight_words_ = list("PrimaryHighlightWords");
    secondary_highlight_words_ = list("SecondaryHighlightWords");
    callsign_aging_ = number("CallsignAging", 0);
    activity_aging_ = number("ActivityAging", 0);
    band_frames_shown_ = std::min(200, number("BandActivityFramesShown", 10));
    if (band_frames_shown_ < 2)
        band_frames_shown_ = 1;
    eot_ = text("EOTCharacter", QStringLiteral("\u2662"));
    mfi_ = text("MFICharacter", QStringLiteral("\u2026\u2026"));
    my_info_ = text("MyInfo");
    my_status_ = text("MyStatus", QStringLiteral("IDLE <MYIDLE> VERSION <MYVERSION>"));
    hb_message_ = text("HBMessage", QStringLiteral("HB <MYGRID4>"));
    cq_message_ = text("CQMessage", QStringLiteral("CQ CQ CQ <MYGRID4>"));
    reply_message_ = text("Reply", QStringLiteral("HW CPY?"));

    // clang-format off
    colour("colorCQ", "#66ff66", color_CQ_, next_color_CQ);
    colour("colorPrimary", "#f1c40f", color_primary_highlight_, next_color_primary_highlight);
    colour("colorSecondary", "#ffff66", color_secondary_highlight_, next_color_secondary_highlight);
    colour("colorMyCall", "#ff6666", color_MyCall_, next_color_MyCall);
    colour("color_rx_background", "#ffeaa7", color_rx_background_, next_color_rx_background);
    colour("color_rx_foreground", "#000000", color_rx_foreground_, next_color_rx_foreground);
    colour("color_compose_background", "#ffffff", color_compose_background_, next_color_compose_background);
    colour("color_compose_foreground", "#000000", color_compose_foreground_, next_color_compose_foreground);
    colour("color_tx_foreground", "#ff0000", color_tx_foreground_, next_color_tx_foreground);
    colour("colorDXCC", "#ff00ff", color_DXCC_, next_color_DXCC);
    colour("colorNewCall", "#ffaaff", color_NewCall_, next_color_NewCall);
    colour("colorTableBackground", "#ffffff", color_table_background_, next_color_table_background);
    colour("colorTableHighlight", "#3498db", color_table_highlight_, next_color_table_highlight);
    colour("colorTableForeground", "#000000", color_table_foreground_, next_color_table_foreground);
    pills_enabled_ = flag("PillsEnabled", true);
    high_contrast_ = flag("HighContrast", false);
    colour("colorPillRecipientBg", "#2980b9", color_pill_recipient_bg_, next_color_pill_recipient_bg);
    colour("colorPillRecipientFg", "#ffffff", color_pill_recipient_fg_, next_color_pill_recipient_fg);
    colour("colorPillCommandBg", "#e67e22", color_pill_command_bg_, next_color_pill_command_bg);
    colour("colorPillCommandFg", "#ffffff", color_pill_command_fg_, next_color_pill_command_fg);
    colour("colorPillGroupBg", "#16a085", color_pill_group_bg_, next_color_pill_group_bg);
    colour("colorPillGroupFg", "#ffffff", color_pill_group_fg_, next_color_pill_group_fg);
    colour("colorPillSenderBg", "#7f8c8d", color_pill_sender_bg_, next_color_pill_sender_bg);
    colour("colorPillSenderFg", "#ffffff", color_pill_sender_fg_, next_color_pill_sender_fg);

    read_font("Font", text_font_, next_text_font, &Configuration::gui_text_font_changed, ui_->font_push_button, QStringLiteral("Application Font (%1 %2)"));
    read_font("TXTextFont", tx_text_font_, next_tx_text_font, &Configuration::tx_text_font_changed, ui_->txFontButton, QStringLiteral("Font (%1 %2)"));
    read_font("RXTextFont", rx_text_font_, next_rx_text_font, &Configuration::rx_text_font_changed, ui_->rxFontButton, QStringLiteral("Font (%1 %2)"));
    read_font("composeTextFont", compose_text_font_, next_compose_text_font, &Configuration::compose_text_font_changed, ui_->composeFontButton, QStringLiteral("Font (%1 %2)"));
    read_font("tableFont", table_font_, next_table_font, &Configuration::table_font_changed, ui_->tableFontButton, QStringLiteral("Font (%1 %2)"));
    // clang-format on

    // A lead outside 0 to 1 s would make the transmit loops refuse to start.
    auto const stored_delay = s.value(QStringLiteral("TxDelay"), 0.2);
    txDelay_ = stored_delay.toDouble();
    if (!std::isfinite(txDelay_)) {
        note_unusable(QStringLiteral("TxDelay"),
                      QStringLiteral("\"%1\" is no time; 0.2 s is used").arg(stored_delay.toString()));
        txDelay_ = 0.2;
    } else if (txDelay_ < 0. || txDelay_ > 1.) {
        auto const clamped = std::clamp(txDelay_, 0., 1.);
        note_unusable(QStringLiteral("TxDelay"),
                      QStringLiteral("%1 s lies outside 0 to 1 s; %2 s is used").arg(txDelay_).arg(clamped));
        txDelay_ = clamped;
    }
    save_directory_.setPath(text("SaveDir", default_save_directory_.absolutePath()));
    audio_input_channel_ = AudioDevice::fromString(text("AudioInputChannel", QStringLiteral("Mono")));
    audio_output_channel_ = AudioDevice::fromString(text("AudioOutputChannel", QStringLiteral("Mono")));
    transmit_directed_ = flag("TransmitDirected", true);
    autoreply_on_at_startup_ = flag("AutoreplyOnAtStartup", true);
    autoreply_confirmation_ = flag("AutoreplyConfirmation", false);
    heartbeat_anywhere_ = flag("BeaconAnywhere", false);
    heartbeat_qso_pause_ = flag("HeartbeatQSOPause", true);
    heartbeat_ack_snr_ = flag("HeartbeatAckSNR", false);
    relay_disabled_ = flag("RelayOFF", false);
    monitor_off_at_startup_ = flag("MonitorOFF", false);
    deep_decoding_ = flag("DeepDecoding", false);
    callsign_hints_ = flag("CallsignHints", false);
    transmit_off_at_startup_ = flag("TransmitOFF", false);
    monitor_last_used_ = flag("MonitorLastUsed", false);
    spot_to_reporting_networks_ = flag("PSKReporter", true);
    spot_to_aprs_ = flag("SpotToAPRS", true);
    spot_to_aprs_relay_ = flag("APRSISRelay", false);
    write_logs_ = flag("WriteLogs", true);
    reset_activity_ = flag("ResetActivity", false);
    check_for_updates_ = flag("CheckForUpdates", true);
    tx_qsy_allowed_ = flag("TxQSYAllowed", false);
    use_dynamic_grid_ = flag("AutoGrid", false);
    macros_.setStringList(s.value(QStringLiteral("Macros"), QStringList{QStringLiteral("TNX 73 GL")}).toStringList());
    region_ = read_enum(s, QStringLiteral("Region"), IARURegions::ALL);
    read_frequencies();
    read_stations();

    rig_params_.rig_name = text("Rig", basic_transceiver_name);
    rig_is_dummy_ = rig_params_.rig_name == basic_transceiver_name;
    rig_params_.network_port = text("CATNetworkPort");
    rig_params_.usb_port = text("CATUSBPort");
    rig_params_.serial_port = text("CATSerialPort");
    rig_params_.baud = number("CATSerialRate", 4800);
    rig_params_.data_bits = read_enum(s, QStringLiteral("CATDataBits"), TransceiverFactory::default_data_bits);
    rig_params_.stop_bits = read_enum(s, QStringLiteral("CATStopBits"), TransceiverFactory::default_stop_bits);
    rig_params_.handshake = read_enum(s, QStringLiteral("CATHandshake"), TransceiverFactory::handshake_default);
    rig_params_.force_dtr = flag("CATForceDTR", false);
    rig_params_.dtr_high = flag("DTR", false);
    rig_params_.force_rts = flag("CATForceRTS", false);
    rig_params_.rts_high = flag("RTS", false);
    rig_params_.ptt_type = read_enum(s, QStringLiteral("PTTMethod"), TransceiverFactory::PTT_method_VOX);
    rig_params_.audio_source = read_enum(s, QStringLiteral("TXAudioSource"), TransceiverFactory::TX_audio_source_front);
    rig_params_.ptt_port = text("PTTport");
    data_mode_ = read_enum(s, QStringLiteral("DataMode"), Configuration::data_mode_none);
    insert_blank_ = flag("InsertBlank", false);
    DXCC_ = flag("DXCCEntity", false);
    ppfx_ = flag("PrincipalPrefix", false);
    miles_ = flag("Miles", false);
    hold_ptt_ = flag("HoldPTT", false);
    avoid_forced_identify_ = flag("AvoidForcedIdentify", false);
    avoid_allcall_ = flag("AvoidAllcall", false);
    spellcheck_ = flag("Spellcheck", true);
    heartbeat_ = number("TxBeacon", 30);
    watchdog_ = number("TxIdleWatchdog", 0);
    if (watchdog_ != 0 && watchdog_ < 5)
        watchdog_ = 5;
    TX_messages_ = flag("Tx2QSO", true);
    rig_params_.poll_interval = number("Polling", 0);
    rig_params_.split_mode = read_enum(s, QStringLiteral("SplitMode"), TransceiverFactory::split_mode_none);
    op_call_ = text("OpCall");
    ptt_command_ = text("PTTCommand");
    aprs_server_name_ = text("aprsServer", default_aprs_server);
    aprs_server_port_ = read_port(s, QStringLiteral("aprsServerPort"), 14580);
    udp_server_name_ = text("UDPServer", QStringLiteral("127.0.0.1"));
    udp_server_port_ = read_port(s, QStringLiteral("UDPServerPort"), 2242);
    kivor_protocol_enabled_ = flag("KIVORProtocolEnabled", false);
    kivor_server_name_ = text("KIVORServer", QStringLiteral("127.0.0.1"));
    kivor_server_port_ = read_port(s, QStringLiteral("KIVORServerPort"), 2237);
    kivor_TTL_ = number("KIVORTTL", 1);
    kivor_accept_requests_ = flag("KIVORAcceptRequests", false);
    kivor_interface_names_ = list("KIVORInterfaces");
    tcp_server_name_ = text("TCPServer", QStringLiteral("127.0.0.1"));
    tcp_server_port_ = read_port(s, QStringLiteral("TCPServerPort"), 2442);
    n3fjp_server_name_ = text("N3FJPServer", QStringLiteral("127.0.0.1"));
    n3fjp_server_port_ = read_port(s, QStringLiteral("N3FJPServerPort"), 1100);
    broadcast_to_n3fjp_ = flag("BroadcastToN3FJP", false);
    n1mm_server_name_ = text("N1MMServer", QStringLiteral("127.0.0.1"));
    n1mm_server_port_ = read_port(s, QStringLiteral("N1MMServerPort"), 2333);
    broadcast_to_n1mm_ = flag("BroadcastToN1MM", false);
    accept_udp_requests_ = flag("AcceptUDPRequests", false);
    accept_tcp_requests_ = flag("AcceptTCPRequests", false);
    udpEnabled_ = flag("UDPEnabled", false);
    tcpEnabled_ = flag("TCPEnabled", false);
    tcp_max_connections_ = number("TCPMaxConnections", 1);
    frequency_calibration_intercept_ = s.value(QStringLiteral("CalibrationIntercept"), 0.).toDouble();
    frequency_calibration_slope_ppm_ = s.value(QStringLiteral("CalibrationSlopePPM"), 0.).toDouble();
    pwrBandTxMemory_ = flag("pwrBandTxMemory", false);
    pwrBandTuneMemory_ = flag("pwrBandTuneMemory", false);
    notifications_enabled_ = flag("EnableNotifications", false);

    notifications_enabled_map_.clear();
    notification_paths_.clear();
    s.beginGroup(QStringLiteral("Notifications"));
    for (auto const &key : s.childGroups()) {
        s.beginGroup(key);
        notifications_enabled_map_[key] = s.value(QStringLiteral("enabled"), false).toBool();
        notification_paths_[key] = s.value(QStringLiteral("path"), QString{}).toString();
        s.endGroup();
    }
    s.endGroup();

    settings_->endGroup();
}

void Configuration::impl::read_frequencies()
{
    auto &s = *settings_;
    QString const v3_key{QStringLiteral("FrequenciesForRegionModes_v3")};
    QString const v2_key{QStringLiteral("FrequenciesForRegionModes_01")};
    if (s.contains(v3_key)) {
        auto const value = s.value(v3_key);
        if (value.metaType() == QMetaType::fromType<FrequencyList_v3::FrequencyItems>()) {
            frequencies_.frequency_list(value.value<FrequencyList_v3::FrequencyItems>());
            return;
        }
        note_unusable(v3_key, QStringLiteral("no list of working frequencies; the built-in list is used"));
        frequencies_.reset_to_defaults();
        return;
    }
    if (s.contains(v2_key)) {
        auto const value = s.value(v2_key);
        if (value.metaType() == QMetaType::fromType<FrequencyList_v2::FrequencyItems>()) {
            FrequencyList_v3::FrequencyItems items;
            for (auto const &old : value.value<FrequencyList_v2::FrequencyItems>())
                items << FrequencyList_v3::Item{old.frequency_, old.mode_, old.region_, QStringLiteral("")};
            frequencies_.frequency_list(items);
            s.setValue(v3_key, QVariant::fromValue(items));
            return;
        }
        note_unusable(v2_key, QStringLiteral("no list of working frequencies; the built-in list is used"));
    }
    frequencies_.reset_to_defaults();
}

void Configuration::impl::read_stations()
{
    auto &s = *settings_;
    QString const key{QStringLiteral("stations")};
    if (!s.contains(key)) {
        stations_.station_list({});
        return;
    }
    auto const value = s.value(key);
    if (value.metaType() == QMetaType::fromType<StationList::Stations>()) {
        stations_.station_list(value.value<StationList::Stations>());
        return;
    }
    note_unusable(key, QStringLiteral("no band-hopping schedule; an empty schedule is used"));
    stations_.station_list({});
}

void Configuration::impl::write_settings()
{
    auto &s = *settings_;
    s.beginGroup(QStringLiteral("Configuration"));
    auto put = [&s](char const *key, QVariant const &value) { s.setValue(QLatin1String(key), value); };
    auto put_port = [&s](char const *key, port_type port) { s.setValue(QLatin1String(key), int{port}); };

    put("MyCall", my_callsign_);
    put("MyGrid", my_grid_);
    put("MyGroups", my_groups_);
    put("MyInfo", my_info_);
    put("MyStatus", my_status_);
    put("HBMessage", hb_message_);
    put("CQMessage", cq_message_);
    put("Reply", reply_message_);
    put("EOTCharacter", eot_);
    put("MFICharacter", mfi_);
    put("AutoGrid", use_dynamic_grid_);
    put("OpCall", op_call_);
    put("Macros", macros_.stringList());
    put("AutoWhitelist", auto_whitelist_);
    put("AutoBlacklist", auto_blacklist_);
    put("HBBlacklist", hb_blacklist_);
    put("RXCallsignBlocklist", rx_callsign_blocklist_);
    put("PrimaryHighlightWords", primary_highlight_words_);
    put("SecondaryHighlightWords", secondary_highlight_words_);
    put("CallsignAging", callsign_aging_);
    put("ActivityAging", activity_aging_);
    put("HBRateLimit", hb_rate_limit_);
    put("TransmitDirected", transmit_directed_);
    put("AutoreplyOnAtStartup", autoreply_on_at_startup_);
    put("AutoreplyConfirmation", autoreply_confirmation_);
    put("BeaconAnywhere", heartbeat_anywhere_);
    put("HeartbeatQSOPause", heartbeat_qso_pause_);
    put("HeartbeatAckSNR", heartbeat_ack_snr_);
    put("RelayOFF", relay_disabled_);
    put("MonitorOFF", monitor_off_at_startup_);
    put("DeepDecoding", deep_decoding_);
    put("CallsignHints", callsign_hints_);
    put("TransmitOFF", transmit_off_at_startup_);
    put("WriteLogs", write_logs_);
    put("ResetActivity", reset_activity_);
    put("CheckForUpdates", check_for_updates_);
    put("InsertBlank", insert_blank_);
    put("DXCCEntity", DXCC_);
    put("PrincipalPrefix", ppfx_);
    put("Miles", miles_);
    put("AvoidForcedIdentify", avoid_forced_identify_);
    put("AvoidAllcall", avoid_allcall_);
    put("Spellcheck", spellcheck_);
    put("TxBeacon", heartbeat_);
    put("TxIdleWatchdog", watchdog_);
    put("Tx2QSO", TX_messages_);
    put("SaveDir", save_directory_.absolutePath());

    put("AutoSwitchBands", auto_switch_bands_);
    put("Region", QVariant::fromValue(region_));
    put("FrequenciesForRegionModes_v3", QVariant::fromValue(frequencies_.frequency_list()));
    put("stations", QVariant::fromValue(stations_.station_list()));
    put("TxDelay", txDelay_);
    put("MonitorLastUsed", monitor_last_used_);
    put("TxQSYAllowed", tx_qsy_allowed_);
    put("Rig", rig_params_.rig_name);
    put("CATNetworkPort", rig_params_.network_port);
    put("CATUSBPort", rig_params_.usb_port);
    put("CATSerialPort", rig_params_.serial_port);
    put("CATSerialRate", rig_params_.baud);
    put("CATDataBits", QVariant::fromValue(rig_params_.data_bits));
    put("CATStopBits", QVariant::fromValue(rig_params_.stop_bits));
    put("CATHandshake", QVariant::fromValue(rig_params_.handshake));
    put("CATForceDTR", rig_params_.force_dtr);
    put("DTR", rig_params_.dtr_high);
    put("CATForceRTS", rig_params_.force_rts);
    put("RTS", rig_params_.rts_high);
    put("PTTMethod", QVariant::fromValue(rig_params_.ptt_type));
    put("TXAudioSource", QVariant::fromValue(rig_params_.audio_source));
    put("PTTport", rig_params_.ptt_port);
    put("DataMode", QVariant::fromValue(data_mode_));
    put("HoldPTT", hold_ptt_);
    put("Polling", rig_params_.poll_interval);
    put("SplitMode", QVariant::fromValue(rig_params_.split_mode));
    put("PTTCommand", ptt_command_);
    put("CalibrationIntercept", frequency_calibration_intercept_);
    put("CalibrationSlopePPM", frequency_calibration_slope_ppm_);
    put("pwrBandTxMemory", pwrBandTxMemory_);
    put("pwrBandTuneMemory", pwrBandTuneMemory_);

    if (!audio_input_device_.isNull()) {
        put("SoundInId", audio_input_device_.id());
        put("SoundInName", audio_input_device_.description());
        put("AudioInputChannel", AudioDevice::toString(audio_input_channel_));
    }
    if (!audio_output_device_.isNull()) {
        put("SoundOutId", audio_output_device_.id());
        put("SoundOutName", audio_output_device_.description());
        put("AudioOutputChannel", AudioDevice::toString(audio_output_channel_));
    }
    if (!notification_audio_output_device_.isNull()) {
        put("NotificationSoundOutId", notification_audio_output_device_.id());
        put("NotificationSoundOutName", notification_audio_output_device_.description());
    }

    put("UDPEnabled", udpEnabled_);
    put("UDPServer", udp_server_name_);
    put_port("UDPServerPort", udp_server_port_);
    put("AcceptUDPRequests", accept_udp_requests_);
    put("TCPEnabled", tcpEnabled_);
    put("TCPServer", tcp_server_name_);
    put_port("TCPServerPort", tcp_server_port_);
    put("AcceptTCPRequests", accept_tcp_requests_);
    put("TCPMaxConnections", tcp_max_connections_);
    put("KIVORProtocolEnabled", kivor_protocol_enabled_);
    put("KIVORServer", kivor_server_name_);
    put_port("KIVORServerPort", kivor_server_port_);
    put("KIVORTTL", kivor_TTL_);
    put("KIVORAcceptRequests", kivor_accept_requests_);
    put("KIVORInterfaces", kivor_interface_names_);
    put("N3FJPServer", n3fjp_server_name_);
    put_port("N3FJPServerPort", n3fjp_server_port_);
    put("BroadcastToN3FJP", broadcast_to_n3fjp_);
    put("N1MMServer", n1mm_server_name_);
    put_port("N1MMServerPort", n1mm_server_port_);
    put("BroadcastToN1MM", broadcast_to_n1mm_);
    put("PSKReporter", spot_to_reporting_networks_);
    put("SpotToAPRS", spot_to_aprs_);
    put("APRSISRelay", spot_to_aprs_relay_);
    put("aprsServer", aprs_server_name_);
    put_port("aprsServerPort", aprs_server_port_);
    put("APRSSpotting", spot_to_aprs_);
    put("SpotBlacklist", spot_blacklist_);

    put("colorCQ", color_CQ_);
    put("colorPrimary", color_primary_highlight_);
    put("colorSecondary", color_secondary_highlight_);
    put("colorMyCall", color_MyCall_);
    put("color_rx_background", color_rx_background_);
    put("color_rx_foreground", color_rx_foreground_);
    put("color_compose_background", color_compose_background_);
    put("color_compose_foreground", color_compose_foreground_);
    put("color_tx_foreground", color_tx_foreground_);
    put("colorDXCC", color_DXCC_);
    put("colorNewCall", color_NewCall_);
    put("colorTableBackground", color_table_background_);
    put("colorTableHighlight", color_table_highlight_);
    put("colorTableForeground", color_table_foreground_);
    put("PillsEnabled", pills_enabled_);
    put("HighContrast", high_contrast_);
    put("colorPillRecipientBg", color_pill_recipient_bg_);
    put("colorPillRecipientFg", color_pill_recipient_fg_);
    put("colorPillCommandBg", color_pill_command_bg_);
    put("colorPillCommandFg", color_pill_command_fg_);
    put("colorPillGroupBg", color_pill_group_bg_);
    put("colorPillGroupFg", color_pill_group_fg_);
    put("colorPillSenderBg", color_pill_sender_bg_);
    put("colorPillSenderFg", color_pill_sender_fg_);
    put("Font", text_font_.toString());
    put("TXTextFont", tx_text_font_.toString());
    put("RXTextFont", rx_text_font_.toString());
    put("composeTextFont", compose_text_font_.toString());
    put("tableFont", table_font_.toString());
    put("BandActivityFramesShown", band_frames_shown_);

    put("EnableNotifications", notifications_enabled_);
    s.beginGroup(QStringLiteral("Notifications"));
    for (auto it = notifications_enabled_map_.cbegin(); it != notifications_enabled_map_.cend(); ++it) {
        s.beginGroup(it.key());
        s.setValue(QStringLiteral("enabled"), it.value());
        s.setValue(QStringLiteral("path"), notification_paths_.value(it.key(), QString{}));
        s.endGroup();
    }
    s.endGroup();

    s.endGroup();
}

void Configuration::impl::save_now()
{
    write_settings();
    settings_file::sync_and_check(*settings_, isVisible() ? this : nullptr);
}
