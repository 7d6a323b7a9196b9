/*
 * Gives the rest of the program its settings and passes rig commands on, with all state held in
 * the private object behind m_. Most getters hand out a field as it is, while some work out an
 * effective value from several, such as a dynamic grid taking the place of the stored one. Setters
 * for lasting choices change the field and then call save_now(); the calibration, dynamic station
 * texts and audio device resets change memory only. Rig commands log the cached rig state before
 * they hand over, so the log shows the state each command started from.
 */
#include "Configuration.h"

#include "ConfigurationImpl.h"
#include "Varicode.h"
#include "ZELMessageBox.h"

#include <QDebug>
#include <QMetaEnum>
#include <QStringListModel>

namespace {
// Repeated entries collapse and the order is lost. The getters built on this make a new set on
// each call, so a caller testing many entries should keep the result.
QSet<QString> as_set(QStringList const &list) { return QSet<QString>{list.cbegin(), list.cend()}; }

// The list with repeated entries dropped, first occurrences kept in order.
QStringList without_repeats(QStringList const &list)
{
    QStringList result;
    // The comparison is exact: entries that differ in case or in surrounding spaces both stay.
    for (auto const &item : list)
        if (!result.contains(item))
            result << item;
    return result;
}
} // namespace

// The private object receives this while m_ is still being initialised, so its constructor must
// not call getters on it: they would go through m_ before it is set.
Configuration::Configuration(QDir const &temp_directory, QSettings *settings, QWidget *parent)
    : m_{this, temp_directory, settings, parent}
{}

// Defaulted here and not in the header, because ConfigurationImpl.h makes the private type
// complete at this point.
Configuration::~Configuration() = default;

QDir Configuration::writeable_data_dir() const { return m_->writeable_data_dir_; }
QDir Configuration::temp_dir() const { return m_->temp_dir_; }
QDir Configuration::save_directory() const { return m_->save_directory_; }

void Configuration::select_tab(int index) { m_->select_tab(index); }
int Configuration::exec() { return m_->exec(); }
bool Configuration::is_active() const { return m_->isVisible(); }

QString Configuration::my_grid() const
{
    // The dynamic grid counts only when it is switched on and has at least four characters: "EM73"
    // replaces the stored grid, while "EM7" or an empty text falls back to it.
    auto const &grid = m_->use_dynamic_grid_ && m_->dynamic_grid_.size() >= 4 ? m_->dynamic_grid_ : m_->my_grid_;
    return grid.trimmed();
}

QString Configuration::my_info() const
{
    // The dynamic grid switch governs the info and status texts as well, but here any non-empty
    // dynamic text is enough to replace the stored one.
    auto const &info = m_->use_dynamic_grid_ && !m_->dynamic_info_.isEmpty() ? m_->dynamic_info_ : m_->my_info_;
    return info.trimmed();
}

QString Configuration::my_status() const
{
    auto const &status = m_->use_dynamic_grid_ && !m_->dynamic_status_.isEmpty() ? m_->dynamic_status_ : m_->my_status_;
    return status.trimmed();
}

QString Configuration::cq_message() const
{
    // The replacement works on the trimmed copy, so the stored message keeps its form. "CQCQCQ
    // EM73" is returned as "CQ CQ CQ EM73"; the match is case-sensitive.
    return m_->cq_message_.trimmed().replace(QLatin1String("CQCQCQ"), QLatin1String("CQ CQ CQ"));
}

bool Configuration::autoreply_on_at_startup() const
{
    // Without a callsign and a grid the stored choice is overruled. The grid tested is the
    // effective one from my_grid(), so a usable dynamic grid satisfies the condition even when no
    // grid is stored.
    if (m_->my_callsign_.isEmpty() || my_grid().isEmpty())
        return false;
    return m_->autoreply_on_at_startup_;
}

QString Configuration::my_callsign() const { return m_->my_callsign_; }
bool Configuration::use_dynamic_grid() const { return m_->use_dynamic_grid_; }
QString Configuration::opCall() const { return m_->op_call_; }
QString Configuration::hb_message() const { return m_->hb_message_.trimmed(); }
QString Configuration::reply_message() const { return m_->reply_message_.trimmed(); }
QString Configuration::eot() const { return m_->eot_; }
QString Configuration::mfi() const { return m_->mfi_; }
bool Configuration::autoreply_confirmation() const { return m_->autoreply_confirmation_; }
bool Configuration::transmit_directed() const { return m_->transmit_directed_; }
bool Configuration::heartbeat_anywhere() const { return m_->heartbeat_anywhere_; }
bool Configuration::heartbeat_qso_pause() const { return m_->heartbeat_qso_pause_; }
// A fixed answer: no stored setting is consulted, and the same holds for callsign_hints().
bool Configuration::heartbeat_ack_snr() const { return true; }
bool Configuration::hb_rate_limit() const { return m_->hb_rate_limit_; }
bool Configuration::relay_off() const { return m_->relay_disabled_; }
bool Configuration::avoid_forced_identify() const { return m_->avoid_forced_identify_; }
bool Configuration::avoid_allcall() const { return m_->avoid_allcall_; }
int Configuration::watchdog() const { return m_->watchdog_; }
bool Configuration::hold_ptt() const { return m_->hold_ptt_; }
double Configuration::txDelay() const { return m_->txDelay_; }
bool Configuration::tx_qsy_allowed() const { return m_->tx_qsy_allowed_; }
bool Configuration::monitor_off_at_startup() const { return m_->monitor_off_at_startup_; }
bool Configuration::transmit_off_at_startup() const { return m_->transmit_off_at_startup_; }
// With the dummy rig this is true whatever the stored choice says.
bool Configuration::monitor_last_used() const { return m_->rig_is_dummy_ || m_->monitor_last_used_; }
bool Configuration::reset_activity() const { return m_->reset_activity_; }
bool Configuration::write_logs() const { return m_->write_logs_; }
bool Configuration::check_for_updates() const { return m_->check_for_updates_; }
bool Configuration::deep_decoding() const { return m_->deep_decoding_; }
bool Configuration::callsign_hints() const { return true; }
bool Configuration::spellcheck() const { return m_->spellcheck_; }
bool Configuration::DXCC() const { return m_->DXCC_; }
bool Configuration::miles() const { return m_->miles_; }
bool Configuration::pwrBandTxMemory() const { return m_->pwrBandTxMemory_; }
bool Configuration::pwrBandTuneMemory() const { return m_->pwrBandTuneMemory_; }
int Configuration::callsign_aging() const { return m_->callsign_aging_; }
int Configuration::activity_aging() const { return m_->activity_aging_; }
int Configuration::band_frames_shown() const { return m_->band_frames_shown_; }
QSet<QString> Configuration::my_groups() const { return as_set(m_->my_groups_); }
QSet<QString> Configuration::auto_whitelist() const { return as_set(m_->auto_whitelist_); }
QSet<QString> Configuration::auto_blacklist() const { return as_set(m_->auto_blacklist_); }
QSet<QString> Configuration::hb_blacklist() const { return as_set(m_->hb_blacklist_); }
QSet<QString> Configuration::spot_blacklist() const { return as_set(m_->spot_blacklist_); }
QSet<QString> Configuration::rx_callsign_blocklist() const { return as_set(m_->rx_callsign_blocklist_); }
QSet<QString> Configuration::primary_highlight_words() const { return as_set(m_->primary_highlight_words_); }
QSet<QString> Configuration::secondary_highlight_words() const { return as_set(m_->secondary_highlight_words_); }
// An effective value: it reads false while the rig is inactive, even when the stored choice is on.
// The two APRS getters below build on it in a chain, so relaying needs the rig active and all
// three choices on.
bool Configuration::spot_to_reporting_networks() const { return m_->rig_active_ && m_->spot_to_reporting_networks_; }
bool Configuration::spot_to_aprs() const { return spot_to_reporting_networks() && m_->spot_to_aprs_; }
bool Configuration::spot_to_aprs_relay() const { return spot_to_aprs() && m_->spot_to_aprs_relay_; }
QString Configuration::aprs_server_name() const { return m_->aprs_server_name_; }
Configuration::port_type Configuration::aprs_server_port() const { return m_->aprs_server_port_; }
bool Configuration::udpEnabled() const { return m_->udpEnabled_; }
QString Configuration::udp_server_name() const { return m_->udp_server_name_; }
Configuration::port_type Configuration::udp_server_port() const { return m_->udp_server_port_; }
bool Configuration::accept_udp_requests() const { return m_->accept_udp_requests_; }
bool Configuration::tcpEnabled() const { return m_->tcpEnabled_; }
QString Configuration::tcp_server_name() const { return m_->tcp_server_name_; }
Configuration::port_type Configuration::tcp_server_port() const { return m_->tcp_server_port_; }
bool Configuration::accept_tcp_requests() const { return m_->accept_tcp_requests_; }
int Configuration::tcp_max_connections() const { return m_->tcp_max_connections_; }
bool Configuration::kivor_protocol_enabled() const { return m_->kivor_protocol_enabled_; }
QString Configuration::kivor_server_name() const { return m_->kivor_server_name_; }
Configuration::port_type Configuration::kivor_server_port() const { return m_->kivor_server_port_; }
int Configuration::kivor_TTL() const { return m_->kivor_TTL_; }
bool Configuration::kivor_accept_requests() const { return m_->kivor_accept_requests_; }
QStringList Configuration::kivor_interface_names() const { return m_->kivor_interface_names_; }
QString Configuration::n3fjp_server_name() const { return m_->n3fjp_server_name_; }
Configuration::port_type Configuration::n3fjp_server_port() const { return m_->n3fjp_server_port_; }
bool Configuration::broadcast_to_n3fjp() const { return m_->broadcast_to_n3fjp_; }
bool Configuration::valid_n3fjp_info() const
{
    // Tests only that a server name other than blanks and a non-zero port are present; it neither
    // resolves the name nor tries a connection.
    return !m_->n3fjp_server_name_.trimmed().isEmpty() && m_->n3fjp_server_port_ != 0;
}
QString Configuration::n1mm_server_name() const { return m_->n1mm_server_name_; }
Configuration::port_type Configuration::n1mm_server_port() const { return m_->n1mm_server_port_; }
bool Configuration::broadcast_to_n1mm() const { return m_->broadcast_to_n1mm_; }
bool Configuration::valid_n1mm_info() const
{
    return !m_->n1mm_server_name_.trimmed().isEmpty() && m_->n1mm_server_port_ != 0;
}
bool Configuration::is_transceiver_online() const { return m_->rig_active_; }
bool Configuration::split_mode() const
{
    // The dummy rig never counts as split, whatever split mode its parameters still hold.
    return !m_->rig_is_dummy_ && m_->rig_params_.split_mode != TransceiverFactory::split_mode_none;
}
QString Configuration::rig_name() const { return m_->rig_params_.rig_name; }
QString Configuration::ptt_command() const { return m_->ptt_command_.trimmed(); }
bool Configuration::is_dummy_rig() const { return m_->rig_is_dummy_; }
int Configuration::transceiver_resolution() const { return m_->rig_resolution_; }
bool Configuration::auto_switch_bands() const { return m_->auto_switch_bands_; }
QFont Configuration::text_font() const { return m_->text_font_; }
QFont Configuration::table_font() const { return m_->table_font_; }
QFont Configuration::rx_text_font() const { return m_->rx_text_font_; }
QFont Configuration::tx_text_font() const { return m_->tx_text_font_; }
QFont Configuration::compose_text_font() const { return m_->compose_text_font_; }
QColor Configuration::color_CQ() const { return m_->color_CQ_; }
QColor Configuration::color_MyCall() const { return m_->color_MyCall_; }
QColor Configuration::color_primary_highlight() const { return m_->color_primary_highlight_; }
QColor Configuration::color_secondary_highlight() const { return m_->color_secondary_highlight_; }
QColor Configuration::color_table_background() const { return m_->color_table_background_; }
QColor Configuration::color_table_highlight() const { return m_->color_table_highlight_; }
QColor Configuration::color_table_foreground() const { return m_->color_table_foreground_; }
QColor Configuration::color_rx_background() const { return m_->color_rx_background_; }
QColor Configuration::color_rx_foreground() const { return m_->color_rx_foreground_; }
QColor Configuration::color_tx_foreground() const { return m_->color_tx_foreground_; }
QColor Configuration::color_compose_background() const { return m_->color_compose_background_; }
QColor Configuration::color_compose_foreground() const { return m_->color_compose_foreground_; }
QColor Configuration::color_DXCC() const { return m_->color_DXCC_; }
QColor Configuration::color_NewCall() const { return m_->color_NewCall_; }
bool Configuration::pills_enabled() const { return m_->pills_enabled_; }
bool Configuration::high_contrast() const { return m_->high_contrast_; }
QColor Configuration::color_pill_recipient_bg() const { return m_->color_pill_recipient_bg_; }
QColor Configuration::color_pill_recipient_fg() const { return m_->color_pill_recipient_fg_; }
QColor Configuration::color_pill_command_bg() const { return m_->color_pill_command_bg_; }
QColor Configuration::color_pill_command_fg() const { return m_->color_pill_command_fg_; }
QColor Configuration::color_pill_group_bg() const { return m_->color_pill_group_bg_; }
QColor Configuration::color_pill_group_fg() const { return m_->color_pill_group_fg_; }
QColor Configuration::color_pill_sender_bg() const { return m_->color_pill_sender_bg_; }
QColor Configuration::color_pill_sender_fg() const { return m_->color_pill_sender_fg_; }
bool Configuration::insert_blank() const { return m_->insert_blank_; }
bool Configuration::ppfx() const { return m_->ppfx_; }
int Configuration::heartbeat() const { return m_->heartbeat_; }
bool Configuration::TX_messages() const { return m_->TX_messages_; }
bool Configuration::notifications_enabled() const { return m_->notifications_enabled_; }
// The audio device getters return references into m_, so a kept reference follows later changes,
// for example to a null device after invalidate_audio_input_device(). Copy the value to hold on to
// a device.
QAudioDevice const &Configuration::audio_input_device() const { return m_->audio_input_device_; }
AudioDevice::Channel Configuration::audio_input_channel() const { return m_->audio_input_channel_; }
QAudioDevice const &Configuration::audio_output_device() const { return m_->audio_output_device_; }
AudioDevice::Channel Configuration::audio_output_channel() const { return m_->audio_output_channel_; }
QAudioDevice const &Configuration::notification_audio_output_device() const
{
    return m_->notification_audio_output_device_;
}
// Reading a restart flag does not clear it, so repeated calls give the same answer until the
// private object changes it.
bool Configuration::restart_audio_input() const { return m_->restart_sound_input_device_; }
bool Configuration::restart_audio_output() const { return m_->restart_sound_output_device_; }
bool Configuration::restart_notification_audio_output() const { return m_->restart_notification_sound_output_device_; }
// Hands out the live model, not a copy. Edits through the pointer reach the settings object
// without a save_now() from here, and the caller must not delete it. The same goes for bands(),
// frequencies() and stations().
QStringListModel *Configuration::macros() { return &m_->macros_; }
QStringListModel const *Configuration::macros() const { return &m_->macros_; }

bool Configuration::transceiver_online()
{
    qCDebug(configuration_zel) << "Configuration::transceiver_online: " << m_->cached_rig_state_;
    // Not interchangeable with is_transceiver_online(), which is const and just reads rig_active_;
    // this one asks have_rig().
    return m_->have_rig();
}

void Configuration::transceiver_offline()
{
    qCDebug(configuration_zel) << "Configuration::transceiver_offline:" << m_->cached_rig_state_;
    m_->close_rig();
}

// Stores the two values and nothing more: no frequency is sent to the rig and save_now() is not
// called.
void Configuration::set_calibration(CalibrationParams params)
{
    m_->frequency_calibration_intercept_ = params.intercept;
    m_->frequency_calibration_slope_ppm_ = params.slope_ppm;
}

void Configuration::enable_calibration(bool on)
{
    // The cached frequency came about under the old flag, so the correction has to be taken out
    // before the flag changes. Swapping these two lines would undo a correction under the wrong
    // setting and shift the frequency.
    auto const frequency = m_->remove_calibration(m_->cached_rig_state_.rx_frequency);
    m_->frequency_calibration_disabled_ = !on;
    // Sends the uncorrected frequency again so that the new setting takes effect at once. This
    // happens even when the flag already had the requested value.
    transceiver_frequency(frequency);
}

Bands *Configuration::bands() { return &m_->bands_; }
Bands const *Configuration::bands() const { return &m_->bands_; }
IARURegions::Region Configuration::region() const { return m_->region_; }
FrequencyList_v3 *Configuration::frequencies() { return &m_->frequencies_; }
FrequencyList_v3 const *Configuration::frequencies() const { return &m_->frequencies_; }
StationList *Configuration::stations() { return &m_->stations_; }
StationList const *Configuration::stations() const { return &m_->stations_; }

QString Configuration::notification_path(QString const &key) const
{
    // The result is empty when notifications are off as a whole, when this key is disabled or
    // absent from the map, or when no path is stored for it, so callers have one case to test for.
    if (!m_->notifications_enabled_ || !m_->notifications_enabled_map_.value(key, false))
        return {};
    return m_->notification_paths_.value(key);
}

// Does not apply the two switches that notification_path() checks, so a sound can be looked up for
// a test while its notification is disabled.
QString Configuration::test_notification_path(QString const &key) const { return m_->test_notification_path(key); }

void Configuration::set_spot_to_reporting_networks(bool on)
{
    // Compares with the stored field and not with the getter of the similar name. With the rig
    // inactive the getter reads false, so a test against it would ignore a request to turn off a
    // stored choice that is on. Saving only on a real change avoids needless writes, as in the two
    // setters below.
    if (on != m_->spot_to_reporting_networks_) {
        m_->spot_to_reporting_networks_ = on;
        m_->save_now();
    }
}

void Configuration::set_autoreply_confirmation(bool on)
{
    if (on != m_->autoreply_confirmation_) {
        m_->autoreply_confirmation_ = on;
        m_->save_now();
    }
}

void Configuration::set_avoid_allcall(bool on)
{
    if (on != m_->avoid_allcall_) {
        m_->avoid_allcall_ = on;
        m_->save_now();
    }
}

void Configuration::addGroup(QString const &group)
{
    // This check comes first so that a barred group gets its own message. Either failure shows a
    // message box over the settings window and returns with the list unchanged and unsaved.
    if (!Varicode::isGroupAllowed(group)) {
        ZELMessageBox::critical_message(m_.get(), QStringLiteral("%1 is a group that cannot be joined").arg(group));
        return;
    }
    // Group names must have the form that Varicode accepts as a compound callsign.
    if (!Varicode::isCompoundCallsign(group)) {
        ZELMessageBox::critical_message(m_.get(), QStringLiteral("%1 is not a valid group").arg(group));
        return;
    }
    // Starts from a list without repeats, since setMyGroups() can store them.
    auto groups = without_repeats(m_->my_groups_);
    auto const joined = group.trimmed();
    if (!groups.contains(joined))
        groups << joined;
    // Runs even when the group was already joined, which also stores the list with its repeats
    // dropped.
    m_->my_groups_ = groups;
    m_->save_now();
}

void Configuration::removeGroup(QString const &group)
{
    auto groups = without_repeats(m_->my_groups_);
    // Takes out exact matches only. Removing a group that is not in the list shows no message, but
    // the list is still stored and saved.
    groups.removeAll(group.trimmed());
    m_->my_groups_ = groups;
    m_->save_now();
}

void Configuration::setMyGroups(QStringList const &groups)
{
    // Taken as given, without the checks, trimming or removal of repeats done in addGroup().
    // Repeats do not show through my_groups(), which returns a set, and the next addGroup() that
    // passes its checks or the next removeGroup() drops them.
    m_->my_groups_ = groups;
    m_->save_now();
}

void Configuration::addToHbBlacklist(QString const &callsign)
{
    // The callsign is compared and stored exactly as passed, so the caller must bring it into its
    // usual form first; a variant in lower case would become a second entry. A known callsign
    // causes no save.
    if (!m_->hb_blacklist_.contains(callsign)) {
        m_->hb_blacklist_ << callsign;
        m_->save_now();
    }
}

void Configuration::add_to_rx_callsign_blocklist(QString const &callsign)
{
    // Same rule as for the heartbeat list: exact comparison, and a save only when an entry was
    // added.
    if (!m_->rx_callsign_blocklist_.contains(callsign)) {
        m_->rx_callsign_blocklist_ << callsign;
        m_->save_now();
    }
}

// Trimming here lets the length test in my_grid() count real characters: "EM7 " would otherwise
// pass as four. For the info and status texts below, it turns blanks into an empty text, so the
// stored one is used. None of the three is saved, and they show only while the dynamic grid is
// switched on.
void Configuration::set_dynamic_location(QString const &location) { m_->dynamic_grid_ = location.trimmed(); }
void Configuration::set_dynamic_station_info(QString const &info) { m_->dynamic_info_ = info.trimmed(); }
void Configuration::set_dynamic_station_status(QString const &status) { m_->dynamic_status_ = status.trimmed(); }

void Configuration::transceiver_frequency(Frequency f)
{
    qCDebug(configuration_zel) << "Configuration::transceiver_frequency:" << f << m_->cached_rig_state_;
    m_->transceiver_frequency(f);
}

void Configuration::transceiver_tx_frequency(Frequency f)
{
    qCDebug(configuration_zel) << "Configuration::transceiver_tx_frequency:" << f << m_->cached_rig_state_;
    m_->transceiver_tx_frequency(f);
}

void Configuration::transceiver_mode(MODE mode)
{
    qCDebug(configuration_zel) << "Configuration::transceiver_mode:" << mode << m_->cached_rig_state_;
    m_->transceiver_mode(mode);
}

void Configuration::transceiver_ptt(bool on)
{
    qCDebug(configuration_zel) << "Configuration::transceiver_ptt:" << (on ? "true" : "false") << m_->cached_rig_state_;
    m_->transceiver_ptt(on);
}

void Configuration::sync_transceiver(bool force_signal, bool enforce_mode_and_split)
{
    qCDebug(configuration_zel) << "Configuration::sync_transceiver: force signal:" << (force_signal ? "true" : "false")
                               << "enforce_mode_and_split:" << (enforce_mode_and_split ? "true" : "false")
                               << m_->cached_rig_state_;
    // The sync goes first and the transmit frequency is reset to 0 after it. With
    // enforce_mode_and_split set, nothing more is done here. The reset calls m_ directly, so it
    // leaves no log line of its own from this class.
    m_->sync_transceiver(force_signal);
    if (!enforce_mode_and_split)
        m_->transceiver_tx_frequency(0);
}

// The name passed in is ignored: whichever device is selected gives way to a default-constructed
// one, which Qt reports as null. The change is not saved here, and the other two functions work
// alike.
void Configuration::invalidate_audio_input_device(QString) { m_->audio_input_device_ = QAudioDevice{}; }
void Configuration::invalidate_audio_output_device(QString) { m_->audio_output_device_ = QAudioDevice{}; }
void Configuration::invalidate_notification_audio_output_device(QString)
{
    m_->notification_audio_output_device_ = QAudioDevice{};
}

QDataStream &operator<<(QDataStream &stream, Configuration::DataMode const &mode)
{
    // Writes the enumerator's name and not its number, so stored settings survive a renumbering of
    // the enum but not a renaming. A value without a name gives a null pointer, which QDataStream
    // writes as length 0.
    return stream << QMetaEnum::fromType<Configuration::DataMode>().valueToKey(mode);
}

QDataStream &operator>>(QDataStream &stream, Configuration::DataMode &mode)
{
    // The stream allocates the text with new[] and leaves the pointer null for an empty or failed
    // read, hence the null test below and the delete[] at the end, which accepts null.
    char *name{nullptr};
    stream >> name;
    bool known{false};
    auto const value = name ? QMetaEnum::fromType<Configuration::DataMode>().keyToValue(name, &known) : 0;
    delete[] name;
    // An unknown name makes keyToValue() return -1, which is no valid mode; the known flag turns
    // that case, and a missing name, into data_mode_none. A stream failure is left for the caller
    // to see in the stream's status.
    mode = known ? static_cast<Configuration::DataMode>(value) : Configuration::data_mode_none;
    return stream;
}

QString enum_to_qstring(Configuration::DataMode const &mode)
{
    // A value that matches no enumerator gives a null key and so a null QString.
    return QString::fromLatin1(QMetaEnum::fromType<Configuration::DataMode>().valueToKey(mode));
}
