// Opening, accepting, cancelling and closing the settings dialog, and validating its form.
#include "CheckableItemComboBox.h"
#include "ConfigurationImpl.h"
#include "Varicode.h"
#include "ZELMessageBox.h"
#include "qt_helpers.h"
#include "ui_Configuration.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>

// Takes the settings dialog through one opening: exec() records the current state, fills the form
// and fits the window to the screen, and accept() or reject() ends it. accept() changes no
// committed setting until validate() has passed and a changed rig has opened; then it copies
// widgets and pending next_ values into the live members, signals the changes and saves. reject()
// runs the form setup again and undoes what was tried out on the rig. Both end in done(), which
// releases the test transmission and stores the window geometry. The two list splitters serve
// validate() as well as accept(), so checked and stored text are cut up the same way.
QStringList splitGroups(QString const &text, bool only_groups)
{
    QStringList result;
    // Splitting an empty text would give one empty entry, so an empty field is answered here with
    // an empty list.
    if (text.isEmpty())
        return result;
    for (auto const &part : text.split(QLatin1Char(','))) {
        auto const item = part.trimmed();
        // For " @abc, xyz" the result is @ABC alone when only_groups is set, and @ABC, XYZ when it
        // is not. validate() passes false so that it sees the entries accept() would silently
        // drop.
        if (only_groups && !item.startsWith(QLatin1Char('@')))
            continue;
        result << item.toUpper();
    }
    return result;
}

// Trims and upper-cases each part without filtering any: "ab, cd" gives AB and CD, and nothing
// between two commas gives an empty entry.
QStringList splitWords(QString const &text)
{
    QStringList result;
    if (text.isEmpty())
        return result;
    for (auto const &part : text.split(QLatin1Char(',')))
        result << part.trimmed().toUpper();
    return result;
}

namespace {
// A box without a selected row yields a null device.
QAudioDevice device_of(QComboBox const *box)
{
    return box->currentIndex() < 0 ? QAudioDevice{} : box->currentData().value<QAudioDevice>();
}

// Null devices share the empty text, so two of them compare as equal by id.
QString id_text(QAudioDevice const &device) { return device.isNull() ? QString{} : QString::fromUtf8(device.id()); }

QString yes_no(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }
} // namespace

// Records everything a cancel may have to restore before the dialog's own event loop starts,
// because the rig and the data mode can change while it runs. Returns the dialog's result code
// once done() has been called.
int Configuration::impl::exec()
{
    // The macros are edited in a copy, and accept() writes the copy back only if it differs.
    next_macros_.setStringList(macros_.stringList());
    rig_was_active_on_open_ = rig_active_;
    saved_rig_params_ = rig_params_;
    rig_changed_ = false;
    test_ptt_keyed_ = false;
    data_mode_on_open_ = data_mode_; // "Test PTT" changes it while the dialog runs
    initialize_models();
    // Comes before QDialog::exec() shows the window, so that size and place are settled by the
    // time showEvent() runs.
    fit_to_screen();
    return QDialog::exec();
}

// Limits the dialog to the free area of the parent window's screen, or of its own screen when it
// has no parent. Without a screen nothing is changed.
void Configuration::impl::fit_to_screen()
{
    QWidget const *over = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen const *s = over ? over->screen() : screen();
    if (!s)
        return;
    QRect const room = s->availableGeometry();
    // The frame is taken off because widget sizes do not include it: a free area of 1366x728 with
    // margins of 8 left, right and below and 31 above leaves 1350x689.
    QSize const fits = room.size().shrunkBy(frameMarginsOrGuess(this));
    // The minimum has to shrink with the screen. With only 760x560 left it becomes 760x400, as a
    // fixed 800 would force the dialog past the edge.
    setMinimumSize(QSize{800, 400}.boundedTo(fits));
    // Cut to the screen first, then raised to the minimum. The minimum was itself bounded by the
    // same room, so raising cannot push the size out again.
    QSize const size = this->size().boundedTo(fits).expandedTo(minimumSize());
    if (size != this->size())
        resize(size);
    // A dialog that was neither restored nor moved is left alone here, since QDialog places it
    // itself when it is shown.
    if (geometry_restored_ || testAttribute(Qt::WA_Moved)) {
        // A stored place off the screen (another screen, another scale) comes back inside.
        QPoint const inside = keptInside(QRect{pos(), size.grownBy(frameMarginsOrGuess(this))}, room).topLeft();
        // pos() is the corner of the frame while size() leaves the frame out, which is why the
        // rectangle tested above was grown by the margins.
        if (inside != pos())
            move(inside);
    }
}

// Measures the pages at most once for this object. Spontaneous events, such as the window coming
// back from being minimised, do not count as an opening.
void Configuration::impl::showEvent(QShowEvent *event)
{
    // The first opening without a stored size: shown but not yet on the screen, every page is
    // laid out in turn to see what it needs.
    if (!event->spontaneous() && !geometry_restored_ && !sized_for_pages_) {
        // Stays set for later openings, so a size the user has chosen since is not enlarged again.
        sized_for_pages_ = true;
        grow_for_pages();
    }
    QDialog::showEvent(event); // centres the dialog at its final size
}

// Turns to every page, and to every page of nested tab widgets, and notes by how much the scroll
// areas there fall short in height. The dialog then grows once by the largest accepted shortfall,
// and the tabs return to where they were.
void Configuration::impl::grow_for_pages()
{
    auto *tabs = ui_->configuration_tabs;
    // At a height of 600 the limit is 150: a page lacking 120 makes the dialog grow by 120, while
    // one lacking 200 is ignored and keeps its scroll bar.
    int const limit = height() / 4; // a page that needs more scrolls
    int const shown = tabs->currentIndex();
    int extra = 0;
    // The layouts are activated first, since sizes read from a page that was only just turned to
    // could be out of date. Scroll areas that would stay hidden inside the dialog are skipped.
    auto measure = [&](QWidget *page) {
        for (auto *l : page->findChildren<QLayout *>())
            l->activate();
        for (auto const *area : page->findChildren<QScrollArea *>())
            if (area->isVisibleTo(this) && area->widget()) {
                // Negative when the content already fits; extra starts at 0, so such a page has no
                // effect.
                int const need = area->widget()->minimumSizeHint().height() - area->viewport()->height();
                if (need <= limit)
                    extra = std::max(extra, need);
            }
    };
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        // Applies the outer layout for the page just selected, so that the viewport heights
        // measured next are current.
        layout()->activate();
        // A page with nested tabs is measured once for each inner page instead of as a whole,
        // because only the current inner page is laid out for display.
        auto const inner = tabs->widget(i)->findChildren<QTabWidget *>();
        if (inner.isEmpty())
            measure(tabs->widget(i));
        for (auto *t : inner) {
            int const was = t->currentIndex();
            for (int j = 0; j < t->count(); ++j) {
                t->setCurrentIndex(j);
                layout()->activate();
                measure(t->widget(j));
            }
            // Each nested widget gets its own tab back before the next one is looked at.
            t->setCurrentIndex(was);
        }
    }
    tabs->setCurrentIndex(shown);
    if (extra > 0) {
        QWidget const *over = parentWidget() ? parentWidget()->window() : nullptr;
        QScreen const *s = over ? over->screen() : screen();
        // The height left for the contents once the frame is taken off. Without a screen the value
        // equals the wished height, so the growth is not capped.
        int const room =
            s ? s->availableGeometry().height() - frameMarginsOrGuess(this).top() - frameMarginsOrGuess(this).bottom()
              : height() + extra;
        // With a height of 600, an extra of 120 and room for 689, the result is 689 and not 720.
        // The inner maximum keeps the cap from falling below the minimum height.
        resize(width(), std::min(height() + extra, std::max(room, minimumHeight())));
    }
}

void Configuration::impl::done(int result)
{
    // every way of closing ends here: a transmitter keyed for the test must not stay on the air
    release_test_ptt();
    settings_->beginGroup(QStringLiteral("Configuration"));
    // Saved on cancel as well as on accept, and before the base class hides the window.
    settings_->setValue(QStringLiteral("WindowGeometry"), saveGeometry());
    settings_->endGroup();
    QDialog::done(result);
}

// Returning early leaves the dialog open with the user's entries intact. The order matters:
// validation, then the rig, then closing, and only then the copying of values.
void Configuration::impl::accept()
{
    auto &ui = *ui_;
    if (!validate())
        return;
    auto const rig_params = gather_rig_data();
    // An unchanged rig is not opened again. The comparison needs the old rig_params_, which is
    // therefore replaced further down only.
    if (rig_params != rig_params_ && !open_rig(false))
        return;
    QDialog::accept(); // hides the dialog; the rest happens before exec returns

    // Stores the font before sending the signal, so a receiver that asks for the current font gets
    // the new one. An unchanged font sends nothing.
    auto commit_font = [this](QFont &font, QFont const &next, void (Configuration::*changed)(QFont)) {
        if (next != font) {
            font = next;
            std::invoke(changed, self_, font);
        }
    };
    commit_font(text_font_, next_text_font, &Configuration::gui_text_font_changed);
    commit_font(tx_text_font_, next_tx_text_font, &Configuration::tx_text_font_changed);
    commit_font(rx_text_font_, next_rx_text_font, &Configuration::rx_text_font_changed);
    commit_font(compose_text_font_, next_compose_text_font, &Configuration::compose_text_font_changed);
    commit_font(table_font_, next_table_font, &Configuration::table_font_changed);

    // The colours are copied without comparing them. One signal follows after the last, so
    // receivers never see a half-updated set.
    color_primary_highlight_ = next_color_primary_highlight;
    color_secondary_highlight_ = next_color_secondary_highlight;
    color_CQ_ = next_color_CQ;
    color_MyCall_ = next_color_MyCall;
    color_rx_background_ = next_color_rx_background;
    color_rx_foreground_ = next_color_rx_foreground;
    color_compose_background_ = next_color_compose_background;
    color_compose_foreground_ = next_color_compose_foreground;
    color_tx_foreground_ = next_color_tx_foreground;
    color_DXCC_ = next_color_DXCC;
    color_NewCall_ = next_color_NewCall;
    color_table_background_ = next_color_table_background;
    color_table_highlight_ = next_color_table_highlight;
    color_table_foreground_ = next_color_table_foreground;
    pills_enabled_ = ui.pills_enabled_check_box->isChecked();
    high_contrast_ = ui.high_contrast_check_box->isChecked();
    color_pill_recipient_bg_ = next_color_pill_recipient_bg;
    color_pill_recipient_fg_ = next_color_pill_recipient_fg;
    color_pill_command_bg_ = next_color_pill_command_bg;
    color_pill_command_fg_ = next_color_pill_command_fg;
    color_pill_group_bg_ = next_color_pill_group_bg;
    color_pill_group_fg_ = next_color_pill_group_fg;
    color_pill_sender_bg_ = next_color_pill_sender_bg;
    color_pill_sender_fg_ = next_color_pill_sender_fg;
    Q_EMIT self_->colors_changed();

    // Uses the values gathered before the rig was opened, so what is stored is exactly what was
    // compared and tried.
    rig_params_ = rig_params;
    rig_is_dummy_ = rig_params_.rig_name == QLatin1String("None");

    // Audio devices: what the boxes show becomes the pending choice, and differing pending
    // choices are committed with their streams marked for a restart.
    for (auto [box, pending] :
         {std::pair{ui.sound_input_combo_box, &next_audio_input_device_},
          std::pair{ui.sound_output_combo_box, &next_audio_output_device_},
          std::pair{ui.notification_sound_output_combo_box, &next_notification_audio_output_device_}}) {
        // Compared by id, so a pending device that the box already shows is left untouched.
        auto const shown = device_of(box);
        if (id_text(shown) != id_text(*pending))
            *pending = shown;
    }
    // The row number is cast straight to the enumerator, so the rows of both channel boxes must
    // keep the order of AudioDevice::Channel.
    next_audio_input_channel_ = static_cast<AudioDevice::Channel>(ui.sound_input_channel_combo_box->currentIndex());
    next_audio_output_channel_ = static_cast<AudioDevice::Channel>(ui.sound_output_channel_combo_box->currentIndex());
    // A null device counts as changed every time, so accepting without an input device always asks
    // for a restart. The flags are only raised here; an unchanged device leaves its flag as it
    // was.
    if (audio_input_device_ != next_audio_input_device_ || next_audio_input_device_.isNull()) {
        audio_input_device_ = next_audio_input_device_;
        restart_sound_input_device_ = true;
    }
    // A new channel on the same device needs a restart too.
    if (audio_input_channel_ != next_audio_input_channel_) {
        audio_input_channel_ = next_audio_input_channel_;
        restart_sound_input_device_ = true;
    }
    if (audio_output_device_ != next_audio_output_device_ || next_audio_output_device_.isNull()) {
        audio_output_device_ = next_audio_output_device_;
        restart_sound_output_device_ = true;
    }
    if (audio_output_channel_ != next_audio_output_channel_) {
        audio_output_channel_ = next_audio_output_channel_;
        restart_sound_output_device_ = true;
    }
    // Follows the same rule as the other two devices, but there is no channel to compare.
    if (notification_audio_output_device_ != next_notification_audio_output_device_ ||
        next_notification_audio_output_device_.isNull()) {
        notification_audio_output_device_ = next_notification_audio_output_device_;
        restart_notification_sound_output_device_ = true;
    }
    qCDebug(configuration_zel) << "Configure::accept: audio i/p:" << audio_input_device_.description()
                               << "chan:" << audio_input_channel_ << "o/p:" << audio_output_device_.description()
                               << "chan:" << audio_output_channel_
                               << "n:" << notification_audio_output_device_.description()
                               << "reset i/p:" << yes_no(restart_sound_input_device_)
                               << "reset o/p:" << yes_no(restart_sound_output_device_)
                               << "reset n:" << yes_no(restart_notification_sound_output_device_);

    // Normalised just as validate() does it, so the stored callsign is the one that was checked.
    my_callsign_ = ui.callsign_line_edit->text().toUpper().trimmed();
    my_grid_ = ui.grid_line_edit->text().toUpper().trimmed();
    // Keeps only entries beginning with @.
    my_groups_ = splitGroups(ui.groups_line_edit->text().toUpper().trimmed(), true);
    auto words = [](QLineEdit const *edit) { return splitWords(edit->text().toUpper().trimmed()); };
    auto_whitelist_ = words(ui.auto_whitelist_line_edit);
    auto_blacklist_ = words(ui.auto_blacklist_line_edit);
    hb_blacklist_ = words(ui.hb_blacklist_line_edit);
    spot_blacklist_ = words(ui.spot_blacklist_line_edit);
    rx_callsign_blocklist_ = words(ui.rx_blocklist_line_edit);
    primary_highlight_words_ = words(ui.primaryHighlightLineEdit);
    secondary_highlight_words_ = words(ui.secondaryHighlightLineEdit);
    cq_message_ = ui.cq_message_line_edit->text().toUpper();
    hb_message_ = ui.hb_message_line_edit->text().toUpper();
    reply_message_ = ui.reply_message_line_edit->text().toUpper();
    // This and the next field keep the case as typed, unlike the messages around them.
    eot_ = ui.eot_line_edit->text();
    mfi_ = ui.mfi_line_edit->text();
    my_info_ = ui.info_message_line_edit->text().toUpper();
    my_status_ = ui.status_message_line_edit->text().toUpper();
    callsign_aging_ = ui.callsign_aging_spin_box->value();
    activity_aging_ = ui.activity_aging_spin_box->value();
    band_frames_shown_ = ui.band_frames_spin_box->value();
    spot_to_reporting_networks_ = ui.psk_reporter_check_box->isChecked();
    spot_to_aprs_ = ui.enable_aprs_spotting_check_box->isChecked();
    txDelay_ = ui.sbTxDelay->value();
    write_logs_ = ui.write_logs_check_box->isChecked();
    reset_activity_ = ui.reset_activity_check_box->isChecked();
    check_for_updates_ = ui.checkForUpdates_checkBox->isChecked();
    tx_qsy_allowed_ = ui.tx_qsy_check_box->isChecked();
    transmit_directed_ = ui.transmit_directed_check_box->isChecked();
    autoreply_on_at_startup_ = ui.autoreply_on_check_box->isChecked();
    autoreply_confirmation_ = ui.autoreply_confirmation_check_box->isChecked();
    heartbeat_anywhere_ = ui.heartbeat_anywhere_check_box->isChecked();
    heartbeat_qso_pause_ = ui.heartbeat_qso_pause_check_box->isChecked();
    heartbeat_ack_snr_ = ui.heartbeat_ack_snr_check_box->isChecked();
    hb_rate_limit_ = ui.hb_rate_limit_check_box->isChecked();
    relay_disabled_ = ui.relay_disabled_check_box->isChecked();
    monitor_off_at_startup_ = ui.monitor_off_check_box->isChecked();
    deep_decoding_ = ui.deep_decoding_check_box->isChecked();
    callsign_hints_ = ui.callsign_hints_check_box->isChecked();
    transmit_off_at_startup_ = ui.transmit_off_check_box->isChecked();
    monitor_last_used_ = ui.monitor_last_used_check_box->isChecked();
    miles_ = ui.miles_check_box->isChecked();
    hold_ptt_ = ui.hold_ptt_check_box->isChecked();
    avoid_forced_identify_ = ui.avoid_forced_identify_check_box->isChecked();
    avoid_allcall_ = ui.avoid_allcall_check_box->isChecked();
    spellcheck_ = ui.spellcheck_check_box->isChecked();
    heartbeat_ = ui.heartbeat_spin_box->value();
    watchdog_ = ui.tx_watchdog_spin_box->value();
    // The button ids are used as enumerator values, so the ids in the group have to match
    // DataMode. This also replaces any mode left over from "Test PTT".
    data_mode_ = static_cast<DataMode>(ui.TX_mode_button_group->checkedId());
    save_directory_.setPath(ui.save_path_display_label->text());
    recalibrate(ui.calibration_intercept_spin_box->value(), ui.calibration_slope_ppm_spin_box->value());
    pwrBandTxMemory_ = ui.checkBoxPwrBandTxMemory->isChecked();
    pwrBandTuneMemory_ = ui.checkBoxPwrBandTuneMemory->isChecked();
    op_call_ = ui.opCallEntry->text();
    ptt_command_ = ui.ptt_command_line_edit->text();
    aprs_server_name_ = ui.aprs_server_line_edit->text();
    aprs_server_port_ = static_cast<port_type>(ui.aprs_server_port_spin_box->value());

    auto_switch_bands_ = ui.auto_switch_bands_check_box->isChecked();
    // Sent on every accept, whether or not the value changed.
    Q_EMIT self_->auto_switch_bands_changed(auto_switch_bands_);

    // Local API over UDP and TCP.
    auto const udp_enabled = ui.udpEnable->isChecked();
    auto const udp_server = ui.udp_server_line_edit->text();
    // Switching the interface on or off counts as a change of server: disabling announces an empty
    // name, while the typed name stays stored for the next time it is enabled.
    if (udp_server != udp_server_name_ || udp_enabled != udpEnabled_) {
        udpEnabled_ = udp_enabled;
        udp_server_name_ = udp_server;
        Q_EMIT self_->udp_server_name_changed(udp_enabled ? udp_server : QString{});
    }
    auto const udp_port = static_cast<port_type>(ui.udp_server_port_spin_box->value());
    // The port has its own signal, sent only on a change and even while the interface is disabled.
    if (udp_port != udp_server_port_) {
        udp_server_port_ = udp_port;
        Q_EMIT self_->udp_server_port_changed(udp_port);
    }
    auto const tcp_enabled = ui.tcpEnable->isChecked();
    auto const tcp_server = ui.tcp_server_line_edit->text();
    // Same scheme as for UDP: an empty name tells receivers that the interface is off.
    if (tcp_server != tcp_server_name_ || tcp_enabled != tcpEnabled_) {
        tcpEnabled_ = tcp_enabled;
        tcp_server_name_ = tcp_server;
        Q_EMIT self_->tcp_server_changed(tcp_enabled ? tcp_server : QString{});
    }
    auto const tcp_port = static_cast<port_type>(ui.tcp_server_port_spin_box->value());
    if (tcp_port != tcp_server_port_) {
        tcp_server_port_ = tcp_port;
        Q_EMIT self_->tcp_server_port_changed(tcp_port);
    }
    auto const tcp_max = ui.tcp_max_connections_spin_box->value();
    if (tcp_max != tcp_max_connections_) {
        tcp_max_connections_ = tcp_max;
        Q_EMIT self_->tcp_max_connections_changed(tcp_max);
    }
    accept_udp_requests_ = ui.accept_udp_requests_check_box->isChecked();
    accept_tcp_requests_ = ui.accept_tcp_requests_check_box->isChecked();
    n3fjp_server_name_ = ui.n3fjp_server_name_line_edit->text();
    n3fjp_server_port_ = static_cast<port_type>(ui.n3fjp_server_port_spin_box->value());
    broadcast_to_n3fjp_ = ui.enable_n3fjp_broadcast_check_box->isChecked();
    n1mm_server_name_ = ui.n1mm_server_name_line_edit->text();
    n1mm_server_port_ = static_cast<port_type>(ui.n1mm_server_port_spin_box->value());
    broadcast_to_n1mm_ = ui.enable_n1mm_broadcast_check_box->isChecked();

    // KIVORA protocol.
    auto const kivor_enabled = ui.kivor_enable_check_box->isChecked();
    auto const kivor_server = ui.kivor_server_line_edit->text();
    auto const kivor_port = static_cast<port_type>(ui.kivor_server_port_spin_box->value());
    auto const kivor_ttl = ui.kivor_TTL_spin_box->value();
    auto const kivor_interfaces = get_selected_network_interfaces(ui.kivor_interfaces_combo_box);
    // Must come before the server name, because the signal below reads the flag just stored here.
    // Toggling has its own signal in this block, so it does not resend the name.
    if (kivor_enabled != kivor_protocol_enabled_) {
        kivor_protocol_enabled_ = kivor_enabled;
        Q_EMIT self_->kivor_protocol_enabled_changed(kivor_enabled);
    }
    if (kivor_server != kivor_server_name_) {
        kivor_server_name_ = kivor_server;
        Q_EMIT self_->kivor_server_changed(kivor_protocol_enabled_ ? kivor_server : QString{});
    }
    if (kivor_port != kivor_server_port_) {
        kivor_server_port_ = kivor_port;
        Q_EMIT self_->kivor_server_port_changed(kivor_port);
    }
    if (kivor_ttl != kivor_TTL_) {
        kivor_TTL_ = kivor_ttl;
        Q_EMIT self_->kivor_TTL_changed(kivor_ttl);
    }
    kivor_accept_requests_ = ui.kivor_accept_requests_check_box->isChecked();
    if (kivor_interfaces != kivor_interface_names_) {
        kivor_interface_names_ = kivor_interfaces;
        Q_EMIT self_->kivor_interfaces_changed(kivor_interfaces);
    }

    // Setting a string list resets the model and with it the state of attached views, so an equal
    // list is not written.
    if (next_macros_.stringList() != macros_.stringList())
        macros_.setStringList(next_macros_.stringList());
    region_ = IARURegions::value(ui.region_combo_box->currentText());
    // The edited list may be in any order, so it is sorted again after being taken over.
    if (next_frequencies_.frequency_list() != frequencies_.frequency_list()) {
        frequencies_.frequency_list(next_frequencies_.frequency_list());
        frequencies_.sort(2, Qt::AscendingOrder);
    }
    if (next_stations_.station_list() != stations_.station_list()) {
        stations_.station_list(next_stations_.station_list());
        stations_.sort(2, Qt::AscendingOrder);
        // Sent after sorting, so receivers get the stations in their final order.
        Q_EMIT self_->band_schedule_changed(stations_);
    }

    // Turning the dynamic grid on drops a grid left from earlier use; if it was on already, the
    // current one is kept. The test needs the old flag, so it has to precede the assignment below.
    if (ui.use_dynamic_grid->isChecked() && !use_dynamic_grid_ && !dynamic_grid_.isEmpty())
        dynamic_grid_.clear();
    use_dynamic_grid_ = ui.use_dynamic_grid->isChecked();

    notifications_enabled_ = ui.notifications_check_box->isChecked();
    auto *table = ui.notifications_table_widget;
    for (int row = 0; row < table->rowCount(); ++row) {
        auto const *item = table->item(row, 0);
        // The first column carries the notification's key as user data. A row without one cannot
        // be matched to a setting and is skipped.
        auto const key = item ? item->data(Qt::UserRole).toString() : QString{};
        if (key.isEmpty())
            continue;
        // The check box sits inside a container widget and is found by object name. If that name
        // changes where the table is built, the state is no longer picked up here.
        if (auto *cell = table->cellWidget(row, 1))
            if (auto *box = cell->findChild<QCheckBox *>(QStringLiteral("enabledCheckbox")))
                notifications_enabled_map_[key] = box->isChecked();
        if (auto *label = qobject_cast<QLabel *>(table->cellWidget(row, 2)))
            notification_paths_[key] = label->text();
    }

    // Comes last, when the members above already hold their new values.
    save_now();
}

// Sets the form up again from the start, so that edits do not linger until the next opening, then
// restores the data mode and, only if the rig was changed meanwhile, the rig.
void Configuration::impl::reject()
{
    initialize_models();
    data_mode_ = data_mode_on_open_;
    if (rig_changed_)
        put_rig_back();
    QDialog::reject();
}

// Checks in a fixed order and stops at the first error, so the user sees one message at a time.
// Missing output devices are merely reported and do not keep the dialog open.
bool Configuration::impl::validate()
{
    auto &ui = *ui_;
    // Always returns false, so a check can show its message and fail in one statement.
    auto critical = [this](QString const &text) {
        ZELMessageBox::critical_message(this, text);
        return false;
    };
    // Blanks alone count as empty.
    if (ui.eot_line_edit->text().trimmed().isEmpty())
        return critical(tr("Please enter an end of transmission character"));
    auto const callsign = ui.callsign_line_edit->text().toUpper().trimmed();
    if (callsign.isEmpty())
        return critical(tr("Please enter your callsign")); // missing, not of an unsupported format
    // A leading @ marks a group in this form, so it is refused for the station's own callsign.
    if (!Varicode::isValidCallsign(callsign, nullptr) || callsign.startsWith(QLatin1Char('@')))
        return critical(tr("The callsign format you provided is not supported"));
    if (!ui.grid_line_edit->hasAcceptableInput())
        return critical(tr("The grid you provided is not valid"));
    // Asks for all entries, including those without @, so that a mistyped group is checked rather
    // than skipped.
    for (auto const &group : splitGroups(ui.groups_line_edit->text().toUpper().trimmed(), false)) {
        if (!Varicode::isGroupAllowed(group))
            return critical(QStringLiteral("%1 is a group that cannot be joined").arg(group));
        if (!Varicode::isCompoundCallsign(group))
            return critical(QStringLiteral("%1 is not a valid group").arg(group));
    }
    for (auto const &call : splitWords(ui.auto_whitelist_line_edit->text().toUpper().trimmed()))
        if (!Varicode::isValidCallsign(call, nullptr))
            return critical(QStringLiteral("%1 is not a valid callsign to whitelist").arg(call));
    // An empty message is allowed. Both sides are upper-cased, so "hb hello" passes by its prefix,
    // and a text with another beginning passes if it contains the callsign.
    auto const hb = ui.hb_message_line_edit->text().toUpper().trimmed();
    if (!hb.isEmpty() && !hb.startsWith(QLatin1String("HB")) && !hb.contains(callsign))
        return critical(QStringLiteral(
            "The HB message format is invalid. It must either start with \"HB\" or contain your callsign."));
    auto const cq = ui.cq_message_line_edit->text().toUpper().trimmed();
    if (!cq.isEmpty() && !cq.startsWith(QLatin1String("CQ")) && !cq.contains(callsign))
        return critical(QStringLiteral(
            "The CQ message format is invalid. It must either start with \"CQ\" or contain your callsign."));
    // Fails only if nothing is selected and no device is pending either. The tab is switched
    // before the message, so the box in question is visible behind it.
    if ((ui.sound_input_combo_box->currentIndex() < 0 && next_audio_input_device_.isNull()) ||
        (ui.sound_input_channel_combo_box->currentIndex() < 0 && next_audio_input_device_.isNull())) {
        find_tab(ui.sound_input_combo_box);
        return critical(tr("Invalid audio input device"));
    }
    // No return here: the dialog can be accepted without an output device.
    if (ui.sound_output_combo_box->currentIndex() < 0 && next_audio_output_device_.isNull()) {
        find_tab(ui.sound_output_combo_box);
        ZELMessageBox::information_message(this, tr("Invalid audio output device"));
    }
    if (ui.notification_sound_output_combo_box->currentIndex() < 0 && next_notification_audio_output_device_.isNull()) {
        find_tab(ui.notification_sound_output_combo_box);
        ZELMessageBox::information_message(this, tr("Invalid notification audio output device"));
    }
    // no method chosen at all counts as an unusable one
    auto const *ptt_button = ui.PTT_method_button_group->checkedButton();
    if (!ptt_button || !ptt_button->isEnabled())
        return critical(tr("Invalid PTT method"));
    // Only DTR and RTS key through a serial port, so the port is ignored for the other methods.
    auto const method = ui.PTT_method_button_group->checkedId();
    if (method == TransceiverFactory::PTT_method_DTR || method == TransceiverFactory::PTT_method_RTS) {
        auto const port = ui.PTT_port_combo_box->currentText();
        // The text has to equal an entry of the list. Empty text is turned into -1 directly and so
        // counts as not found.
        auto const index = port.isEmpty() ? -1 : ui.PTT_port_combo_box->findText(port, Qt::MatchExactly);
        auto const *model = qobject_cast<QStandardItemModel const *>(ui.PTT_port_combo_box->model());
        // A listed port can still be disabled in the model, and then it is refused like an unknown
        // one.
        if (index < 0 || (model && model->item(index) && !model->item(index)->isEnabled()))
            return critical(tr("Invalid PTT port"));
    }
    return true;
}

// Climbs from the widget through its parents until one of them is a page of the main tabs, selects
// that page and then gives the widget the focus.
void Configuration::impl::find_tab(QWidget *target)
{
    for (auto *parent = target->parentWidget(); parent; parent = parent->parentWidget()) {
        auto const index = ui_->configuration_tabs->indexOf(parent);
        if (index >= 0) {
            ui_->configuration_tabs->setCurrentIndex(index);
            break;
        }
    }
    target->setFocus(Qt::OtherFocusReason);
}

// The APRS server fields need both boxes ticked. With this one on and APRS spotting off, only the
// spotting box becomes available.
void Configuration::impl::on_psk_reporter_check_box_toggled(bool checked)
{
    ui_->enable_aprs_spotting_check_box->setEnabled(checked);
    auto const aprs = checked && ui_->enable_aprs_spotting_check_box->isChecked();
    ui_->aprs_server_line_edit->setEnabled(aprs);
    ui_->aprs_server_port_spin_box->setEnabled(aprs);
}

// Can look at its own state alone, since the user cannot reach this box while the PSK Reporter box
// is off.
void Configuration::impl::on_enable_aprs_spotting_check_box_toggled(bool checked)
{
    ui_->aprs_server_line_edit->setEnabled(checked);
    ui_->aprs_server_port_spin_box->setEnabled(checked);
}

// Takes effect immediately and is announced right away, without waiting for accept().
void Configuration::impl::on_enable_aprs_relay_check_box_toggled(bool checked)
{
    spot_to_aprs_relay_ = checked;
    Q_EMIT self_->spot_to_aprs_relay_changed(checked);
}

void Configuration::impl::on_notifications_check_box_toggled(bool checked)
{
    ui_->notifications_table_widget->setEnabled(checked);
}

// Nothing to do while typing: this text and those of the next three slots are read when the dialog
// is accepted.
void Configuration::impl::on_groups_line_edit_textChanged(QString const &) {}
void Configuration::impl::on_info_message_line_edit_textChanged(QString const &) {}
void Configuration::impl::on_cq_message_line_edit_textChanged(QString const &) {}
void Configuration::impl::on_reply_message_line_edit_textChanged(QString const &) {}

void Configuration::impl::on_save_path_select_push_button_clicked(bool)
{
    // Starts in the directory now shown. Only the label changes here; accept() later takes the
    // save directory from it, so cancelling the dialog leaves the stored path alone.
    QFileDialog chooser{this, tr("Save Directory"), ui_->save_path_display_label->text()};
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    // The list is checked before first(), which must not be called on an empty one.
    if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty())
        ui_->save_path_display_label->setText(chooser.selectedFiles().first());
}
