// Wiring the settings form once, and loading it from the store.
#include "CheckableItemComboBox.h"
#include "ConfigurationImpl.h"
#include "ForeignKeyDelegate.h"
#include "FrequencyDialog.h"
#include "LazyFillComboBox.h"
#include "StationDialog.h"
#include "item_editor_factory.h"
#include "ui_Configuration.h"
#include "validators.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {
// Text without control characters: no tabs, no line breaks.
QRegularExpression const message_alphabet{QStringLiteral("[^\\x00-\\x1F]*")};

// button() gives null for an id that no button of the group carries, and the current choice then
// stays as it was. The ids are the enumeration values given out in wire_form, so that has to run
// before initialize_models relies on this lookup.
void select_button(QButtonGroup *group, int id)
{
    if (auto *button = group->button(id))
        button->setChecked(true);
}

// A list of A and B becomes "A, B"; an empty list gives an empty text, which clears the field.
QString joined(QStringList const &list) { return list.join(QStringLiteral(", ")); }

// The index of the forced-line box: 0 not forced, 1 forced high, 2 forced low.
int forced_line_index(bool forced, bool high) { return forced ? (high ? 1 : 2) : 0; }

// Runs work with the wait cursor showing.
template <typename F>
void with_wait_cursor(F &&work)
{
    // Qt keeps override cursors on a stack, so each set needs its own restore. One left over would
    // keep the wait cursor showing over the whole application.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    work();
    QApplication::restoreOverrideCursor();
}
} // namespace

// Must run just once per form: a second run would repeat the connections, so that one click on a
// table action or button was handled twice. It sets up models, delegates, identifiers and actions
// but loads no committed values into the fields; initialize_models does that and depends on the
// button ids and the port entries made here.
void Configuration::impl::wire_form()
{
    auto &ui = *ui_;

    // 1. The device lists are filled only when they open.
    connect(ui.sound_input_combo_box, &LazyFillComboBox::about_to_show_popup, this, [this] {
        // The three steps depend on each other: the devices come first, the channels belong to the
        // device that is then current, and the channel choice needs the finished channel list.
        with_wait_cursor([this] {
            load_audio_devices(QAudioDevice::Input, ui_->sound_input_combo_box, &next_audio_input_device_);
            // Called directly although step 10 ties the same update to currentIndexChanged. That
            // signal comes only when the index changes, so a refill that ends on the same index
            // would otherwise leave the channels as they were.
            update_audio_channels(ui_->sound_input_combo_box, ui_->sound_input_channel_combo_box,
                                  ui_->sound_input_combo_box->currentIndex(), false);
            // Last, so that the pending channel is put back over whatever choice the refilled
            // channel list was left with.
            ui_->sound_input_channel_combo_box->setCurrentIndex(next_audio_input_channel_);
        });
    });
    connect(ui.sound_output_combo_box, &LazyFillComboBox::about_to_show_popup, this, [this] {
        // Same order as for the input: devices, then channels, then the pending channel.
        with_wait_cursor([this] {
            load_audio_devices(QAudioDevice::Output, ui_->sound_output_combo_box, &next_audio_output_device_);
            update_audio_channels(ui_->sound_output_combo_box, ui_->sound_output_channel_combo_box,
                                  ui_->sound_output_combo_box->currentIndex(), true);
            ui_->sound_output_channel_combo_box->setCurrentIndex(next_audio_output_channel_);
        });
    });
    connect(ui.notification_sound_output_combo_box, &LazyFillComboBox::about_to_show_popup, this, [this] {
        // Notifications have a pending device but no pending channel, so loading the devices is
        // enough here.
        with_wait_cursor([this] {
            load_audio_devices(QAudioDevice::Output, ui_->notification_sound_output_combo_box,
                               &next_notification_audio_output_device_);
        });
    });

    // 2. Diagnostics.
    connect(ui.run_diagnostics_button, &QPushButton::clicked, this, &impl::run_diagnostics);
    // The text is taken from the document at the moment of the click, as plain text, so no fonts
    // or other formatting reach the clipboard.
    connect(ui.copy_diagnostics_button, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(ui_->diagnostics_text->document()->toPlainText()); });
    auto fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Slightly smaller than the system's fixed font: 10 points become 9.5. The floating-point
    // setter is needed, since the integer one could not hold the half point.
    fixed.setPointSizeF(fixed.pointSizeF() * 0.95);
    ui.diagnostics_text->setFont(fixed);

    // 3, 4. Validators and required-field markers.
    ui.callsign_line_edit->setValidator(new CallsignValidator{this, true});
    // The line edits do not take ownership of their validators; the parent passed here is what
    // deletes them.
    ui.grid_line_edit->setValidator(new Maidenhead::Validator<2, 6>{this});
    attachRequiredIndicator(ui.callsign_line_edit, tr("Callsign Required"));
    attachRequiredIndicator(ui.grid_line_edit, tr("Grid Required"));

    // 5. Message texts take no control characters.
    for (auto *edit :
         {ui.add_macro_line_edit, ui.info_message_line_edit, ui.reply_message_line_edit, ui.cq_message_line_edit,
          ui.hb_message_line_edit, ui.status_message_line_edit, ui.groups_line_edit})
        edit->setValidator(new QRegularExpressionValidator{message_alphabet, this});

    // 6. Shown in capitals; the text keeps the case typed.
    for (auto *edit : {ui.callsign_line_edit, ui.grid_line_edit, ui.add_macro_line_edit, ui.info_message_line_edit,
                       ui.status_message_line_edit, ui.reply_message_line_edit, ui.cq_message_line_edit,
                       ui.hb_message_line_edit, ui.groups_line_edit, ui.auto_whitelist_line_edit}) {
        // The widget's font cannot be changed in place, so a copy is altered and set again. The
        // setting affects drawing only: a typed "cq" is drawn as CQ while text() still returns
        // "cq", so code that needs capitals has to convert the text itself.
        auto font = edit->font();
        font.setCapitalization(QFont::AllUppercase);
        edit->setFont(font);
    }

    // 7. Port ranges.
    for (auto *spin : {ui.udp_server_port_spin_box, ui.n3fjp_server_port_spin_box, ui.n1mm_server_port_spin_box})
        spin->setRange(0, 65535);

    // 8. Button identifiers are the enumeration values.
    // clang-format off
    ui.CAT_data_bits_button_group->setId(ui.CAT_default_bit_radio_button, TransceiverFactory::default_data_bits);
    // A button without an explicit id gets a negative one from QButtonGroup, counting down from
    // -2. Each choice therefore needs its line here: for one left out, select_button would find
    // nothing and checkedId() would return a number outside the enumeration. A new enumeration
    // value needs both a button and a line in this table.
    ui.CAT_data_bits_button_group->setId(ui.CAT_7_bit_radio_button, TransceiverFactory::seven_data_bits);
    ui.CAT_data_bits_button_group->setId(ui.CAT_8_bit_radio_button, TransceiverFactory::eight_data_bits);
    ui.CAT_stop_bits_button_group->setId(ui.CAT_default_stop_bit_radio_button, TransceiverFactory::default_stop_bits);
    ui.CAT_stop_bits_button_group->setId(ui.CAT_one_stop_bit_radio_button, TransceiverFactory::one_stop_bit);
    ui.CAT_stop_bits_button_group->setId(ui.CAT_two_stop_bit_radio_button, TransceiverFactory::two_stop_bits);
    ui.CAT_handshake_button_group->setId(ui.CAT_handshake_default_radio_button, TransceiverFactory::handshake_default);
    ui.CAT_handshake_button_group->setId(ui.CAT_handshake_none_radio_button, TransceiverFactory::handshake_none);
    ui.CAT_handshake_button_group->setId(ui.CAT_handshake_xon_radio_button, TransceiverFactory::handshake_XonXoff);
    ui.CAT_handshake_button_group->setId(ui.CAT_handshake_hardware_radio_button, TransceiverFactory::handshake_hardware);
    ui.PTT_method_button_group->setId(ui.PTT_VOX_radio_button, TransceiverFactory::PTT_method_VOX);
    ui.PTT_method_button_group->setId(ui.PTT_CAT_radio_button, TransceiverFactory::PTT_method_CAT);
    ui.PTT_method_button_group->setId(ui.PTT_DTR_radio_button, TransceiverFactory::PTT_method_DTR);
    ui.PTT_method_button_group->setId(ui.PTT_RTS_radio_button, TransceiverFactory::PTT_method_RTS);
    ui.TX_audio_source_button_group->setId(ui.TX_source_mic_radio_button, TransceiverFactory::TX_audio_source_front);
    ui.TX_audio_source_button_group->setId(ui.TX_source_data_radio_button, TransceiverFactory::TX_audio_source_rear);
    ui.TX_mode_button_group->setId(ui.mode_none_radio_button, data_mode_none);
    ui.TX_mode_button_group->setId(ui.mode_USB_radio_button, data_mode_USB);
    ui.TX_mode_button_group->setId(ui.mode_data_radio_button, data_mode_data);
    ui.split_mode_button_group->setId(ui.split_none_radio_button, TransceiverFactory::split_mode_none);
    ui.split_mode_button_group->setId(ui.split_rig_radio_button, TransceiverFactory::split_mode_rig);
    ui.split_mode_button_group->setId(ui.split_emulate_radio_button, TransceiverFactory::split_mode_emulate);
    // clang-format on

    // 9. PTT ports: the serial ports and the rig's own lines.
    fill_port_combo_box(ui.PTT_port_combo_box);
    // Appended behind the serial ports, so it is the first entry only when there are none.
    // initialize_models falls back on the first entry when no PTT port is stored.
    ui.PTT_port_combo_box->addItem(QStringLiteral("CAT"));

    // 10. The channel lists follow the chosen device.
    connect(ui.sound_input_combo_box, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Qt also sends this signal with index -1 when the box becomes empty, so
        // update_audio_channels has to cope with an index that names no device.
        update_audio_channels(ui_->sound_input_combo_box, ui_->sound_input_channel_combo_box, index, false);
    });
    connect(ui.sound_output_combo_box, &QComboBox::currentIndexChanged, this, [this](int index) {
        update_audio_channels(ui_->sound_output_combo_box, ui_->sound_output_channel_combo_box, index, true);
    });

    // 11. Saved messages.
    ui.macros_list_view->setModel(&next_macros_);
    // The delegate gets the same alphabet as add_macro_line_edit, so that editing a saved message
    // in the list follows the same rule as typing a new one. The view does not own its delegate;
    // the parent does.
    ui.macros_list_view->setItemDelegate(new MessageItemDelegate{message_alphabet, this});
    macro_delete_action_ = new QAction{tr("&Delete"), ui.macros_list_view};
    ui.macros_list_view->addAction(macro_delete_action_);
    connect(macro_delete_action_, &QAction::triggered, this, &impl::delete_macro);

    // 12. Regions.
    ui.region_combo_box->setModel(&regions_);

    // 13. Working frequencies.
    frequencies_.sort(2, Qt::AscendingOrder);
    // The view works on next_frequencies_, not on the committed frequencies_ sorted just above.
    // Edits in the table therefore stay pending until they are committed.
    ui.frequencies_table_view->setModel(&next_frequencies_);
    ui.frequencies_table_view->sortByColumn(2, Qt::AscendingOrder); // the header shows the order too
    // Hiding affects the display only. Column 3 remains part of the model, and so still counts
    // when Qt decides whether a row is selected as a whole.
    ui.frequencies_table_view->setColumnHidden(3, true);
    auto *frequencies_delegate = new QStyledItemDelegate{this};
    // The factory picks the editor widget by the type of the value in the cell, so one delegate
    // can serve columns holding different types.
    frequencies_delegate->setItemEditorFactory(item_editor_factory());
    ui.frequencies_table_view->setItemDelegate(frequencies_delegate);
    // A delegate set for a column takes precedence over the one set for the whole view. Columns 0
    // and 1 are thus edited through the regions and modes models, and the remaining columns keep
    // the general delegate.
    ui.frequencies_table_view->setItemDelegateForColumn(0, new ForeignKeyDelegate{&regions_, 0, this});
    ui.frequencies_table_view->setItemDelegateForColumn(1, new ForeignKeyDelegate{&modes_, 0, this});
    // Creates an action owned by the view and registers it there, as the parent alone would not
    // make it one of the view's actions. Both tables use it, and only their delete actions ask for
    // the Delete key.
    auto add_action = [](QAbstractItemView *view, QString const &text, bool delete_key = false) {
        auto *action = new QAction{text, view};
        if (delete_key) {
            action->setShortcut(QKeySequence::Delete);
            // Limits the key to the view that has the focus, itself or through a child. With the
            // default window-wide context the two tables would both claim Delete in the same
            // window, and Qt would treat the key as ambiguous and trigger neither action.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        view->addAction(action);
        return action;
    };
    frequency_delete_action_ = add_action(ui.frequencies_table_view, tr("&Delete"), true);
    connect(frequency_delete_action_, &QAction::triggered, this, &impl::delete_frequencies);
    frequency_insert_action_ = add_action(ui.frequencies_table_view, tr("&Insert ..."));
    connect(frequency_insert_action_, &QAction::triggered, this, &impl::insert_frequency);
    load_frequencies_action_ = add_action(ui.frequencies_table_view, tr("&Load ..."));
    connect(load_frequencies_action_, &QAction::triggered, this, &impl::load_frequencies);
    save_frequencies_action_ = add_action(ui.frequencies_table_view, tr("&Save as ..."));
    connect(save_frequencies_action_, &QAction::triggered, this, &impl::save_frequencies);
    merge_frequencies_action_ = add_action(ui.frequencies_table_view, tr("&Merge ..."));
    connect(merge_frequencies_action_, &QAction::triggered, this, &impl::merge_frequencies);
    reset_frequencies_action_ = add_action(ui.frequencies_table_view, tr("&Reset"));
    connect(reset_frequencies_action_, &QAction::triggered, this, &impl::reset_frequencies);

    // 14. Band-hopping schedule.
    stations_.sort(2, Qt::AscendingOrder);
    // As with the frequencies, the view edits the pending list, while the committed one has been
    // sorted separately.
    ui.stations_table_view->setModel(&next_stations_);
    ui.stations_table_view->sortByColumn(2, Qt::AscendingOrder);
    // clicked comes from the user only; setChecked does not emit it. Loading the form thus
    // announces no band switching change, but it also does not enable or disable the table, which
    // is why initialize_models does that itself.
    connect(ui.auto_switch_bands_check_box, &QCheckBox::clicked, this, [this](bool checked) {
        ui_->stations_table_view->setEnabled(checked);
        Q_EMIT self_->auto_switch_bands_changed(checked);
    });
    auto *stations_delegate = new QStyledItemDelegate{this};
    stations_delegate->setItemEditorFactory(item_editor_factory());
    ui.stations_table_view->setItemDelegate(stations_delegate);
    for (int column = 0; column < 4; ++column)
        ui.stations_table_view->resizeColumnToContents(column);
    // From here on the header fits the columns to their contents whenever these change, and
    // neither the user nor a resize call can set a width.
    ui.stations_table_view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    station_switch_action_ = add_action(ui.stations_table_view, tr("&Switch to Frequency Now"));
    connect(station_switch_action_, &QAction::triggered, this, &impl::hop_to_station);
    station_delete_action_ = add_action(ui.stations_table_view, tr("&Delete"), true);
    connect(station_delete_action_, &QAction::triggered, this, &impl::delete_stations);
    station_insert_action_ = add_action(ui.stations_table_view, tr("&Insert ..."));
    connect(station_insert_action_, &QAction::triggered, this, &impl::insert_station);
    // Nothing is selected yet, and the handler below runs only on a change of selection, so the
    // starting state has to be set by hand.
    station_switch_action_->setVisible(false);
    station_delete_action_->setVisible(false);
    // Has to follow setModel, which gives the view a new selection model. Setting another model
    // later would leave this connection on the old selection model, and the two actions would no
    // longer follow the selection.
    connect(ui.stations_table_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // selectedRows counts only rows selected across all columns. With none, both actions are
        // hidden; with one, both show; with three, only Delete shows, since hop_to_station acts on
        // exactly one row.
        auto const rows = ui_->stations_table_view->selectionModel()->selectedRows().size();
        station_delete_action_->setVisible(rows >= 1);
        station_switch_action_->setVisible(rows == 1);
    });

    // 15. The add dialogs of the two tables, kept for the dialog's life.
    frequency_dialog_ = new FrequencyDialog{&regions_, &modes_, this};
    station_dialog_ = new StationDialog{&bands_, this};
}

// Puts a warning icon inside the field that shows as long as the field holds nothing but white
// space, so "   " counts as empty. The icon is only a hint: it blocks neither typing nor accepting
// the dialog. The action belongs to the line edit, and the returned pointer may be ignored, as
// wire_form does.
QAction *Configuration::impl::attachRequiredIndicator(QLineEdit *edit, QString const &tool_tip)
{
    auto *action =
        edit->addAction(edit->style()->standardIcon(QStyle::SP_MessageBoxWarning), QLineEdit::TrailingPosition);
    action->setToolTip(tool_tip);
    action->setVisible(false);
    auto update = [edit, action] { action->setVisible(edit->text().trimmed().isEmpty()); };
    // textChanged is also emitted for setText, so the icon follows when initialize_models loads
    // the field. The action serves as context object, which ends the connection if the action is
    // deleted.
    connect(edit, &QLineEdit::textChanged, action, update);
    connect(edit, &QLineEdit::editingFinished, action, update);
    // Sets the first state, because a field that is still empty has emitted no signal so far.
    update();
    return action;
}

// Brings the form back to the committed settings and drops what an earlier, cancelled session left
// pending. The next_ values are copied first because labels, previews and device matching further
// down work from them. It can run repeatedly: widgets and edit lists are overwritten, not added
// to.
void Configuration::impl::initialize_models()
{
    auto &ui = *ui_;

    // The pickers of fonts and colours edit copies; loading the form starts them from the
    // committed values again, so a cancelled choice leaves no trace.
    next_text_font = text_font_;
    next_table_font = table_font_;
    next_rx_text_font = rx_text_font_;
    next_tx_text_font = tx_text_font_;
    next_compose_text_font = compose_text_font_;
    // Fills the family into %1 and the size into %2, so a 10 point Sans gives "Font (Sans 10)".
    auto const label = [](QFont const &font, QString const &pattern) {
        return pattern.arg(font.family()).arg(font.pointSize());
    };
    // The labels read the next_ fonts, so these lines have to stay below the copies.
    ui.font_push_button->setText(label(next_text_font, QStringLiteral("Application Font (%1 %2)")));
    ui.txFontButton->setText(label(next_tx_text_font, QStringLiteral("Font (%1 %2)")));
    ui.rxFontButton->setText(label(next_rx_text_font, QStringLiteral("Font (%1 %2)")));
    ui.composeFontButton->setText(label(next_compose_text_font, QStringLiteral("Font (%1 %2)")));
    ui.tableFontButton->setText(label(next_table_font, QStringLiteral("Font (%1 %2)")));
    // These copies have to come before the previews of step 4, which paint the pending colours and
    // not the committed ones.
    next_color_CQ = color_CQ_;
    next_color_primary_highlight = color_primary_highlight_;
    next_color_secondary_highlight = color_secondary_highlight_;
    next_color_MyCall = color_MyCall_;
    next_color_rx_background = color_rx_background_;
    next_color_rx_foreground = color_rx_foreground_;
    next_color_compose_background = color_compose_background_;
    next_color_compose_foreground = color_compose_foreground_;
    next_color_tx_foreground = color_tx_foreground_;
    next_color_DXCC = color_DXCC_;
    next_color_NewCall = color_NewCall_;
    next_color_table_background = color_table_background_;
    next_color_table_highlight = color_table_highlight_;
    next_color_table_foreground = color_table_foreground_;
    next_color_pill_recipient_bg = color_pill_recipient_bg_;
    next_color_pill_recipient_fg = color_pill_recipient_fg_;
    next_color_pill_command_bg = color_pill_command_bg_;
    next_color_pill_command_fg = color_pill_command_fg_;
    next_color_pill_group_bg = color_pill_group_bg_;
    next_color_pill_group_fg = color_pill_group_fg_;
    next_color_pill_sender_bg = color_pill_sender_bg_;
    next_color_pill_sender_fg = color_pill_sender_fg_;

    // 1. Pending audio choices from the committed ones.
    next_audio_input_device_ = audio_input_device_;
    next_audio_input_channel_ = audio_input_channel_;
    next_audio_output_device_ = audio_output_device_;
    next_audio_output_channel_ = audio_output_channel_;
    next_notification_audio_output_device_ = notification_audio_output_device_;
    // The pending devices equal the committed ones again, so a restart requested by an earlier,
    // abandoned change no longer applies.
    restart_sound_input_device_ = false;
    restart_sound_output_device_ = false;
    restart_notification_sound_output_device_ = false;

    // 2. The stored devices, matched against those present.
    settings_->beginGroup(QStringLiteral("Configuration"));
    // Settings are looked up relative to the open group. The group has to be closed again, or
    // later keys would be sought below "Configuration" too.
    find_audio_devices();
    settings_->endGroup();

    // 3. The widgets, from the committed values.
    ui.auto_switch_bands_check_box->setChecked(auto_switch_bands_);
    // Setting the text also updates the "required" icon through textChanged.
    ui.callsign_line_edit->setText(my_callsign_);
    ui.grid_line_edit->setText(my_grid_.toUpper());
    // A spin box limits what it is given to its own range, here and below: a committed value
    // outside the range shows as the nearest limit, and reading the box back yields that limit.
    ui.callsign_aging_spin_box->setValue(callsign_aging_);
    ui.activity_aging_spin_box->setValue(activity_aging_);
    ui.band_frames_spin_box->setValue(band_frames_shown_);
    // The list fields are plain text with ", " between the entries, so whatever reads them back
    // has to split and trim them again.
    ui.groups_line_edit->setText(joined(my_groups_));
    ui.auto_whitelist_line_edit->setText(joined(auto_whitelist_));
    ui.auto_blacklist_line_edit->setText(joined(auto_blacklist_));
    ui.hb_blacklist_line_edit->setText(joined(hb_blacklist_));
    ui.hb_rate_limit_check_box->setChecked(hb_rate_limit_);
    ui.spot_blacklist_line_edit->setText(joined(spot_blacklist_));
    ui.rx_blocklist_line_edit->setText(joined(rx_callsign_blocklist_));
    ui.primaryHighlightLineEdit->setText(joined(primary_highlight_words_));
    ui.secondaryHighlightLineEdit->setText(joined(secondary_highlight_words_));
    ui.eot_line_edit->setText(eot_);
    ui.mfi_line_edit->setText(mfi_);
    ui.info_message_line_edit->setText(my_info_.toUpper());
    ui.status_message_line_edit->setText(my_status_.toUpper());
    // Capitals come first, because the replacement is case-sensitive: "cqcqcq test" becomes
    // "CQCQCQ TEST" and then "CQ CQ CQ TEST". A text that already has the spaces contains no match
    // and stays as it is.
    ui.cq_message_line_edit->setText(cq_message_.toUpper().replace(QLatin1String("CQCQCQ"), QLatin1String("CQ CQ CQ")));
    ui.hb_message_line_edit->setText(hb_message_.toUpper());
    ui.reply_message_line_edit->setText(reply_message_.toUpper());
    ui.use_dynamic_grid->setChecked(use_dynamic_grid_);

    // 4. Colour and pill previews.
    paint_previews();
    ui.pills_enabled_check_box->setChecked(pills_enabled_);
    ui.high_contrast_check_box->setChecked(high_contrast_);
    // Painted from the pending colours, so the labels show what accepting the dialog would commit.
    updatePillPreview(ui.pillRecipientLabel, next_color_pill_recipient_bg, next_color_pill_recipient_fg);
    updatePillPreview(ui.pillCommandLabel, next_color_pill_command_bg, next_color_pill_command_fg);
    updatePillPreview(ui.pillGroupLabel, next_color_pill_group_bg, next_color_pill_group_fg);
    updatePillPreview(ui.pillSenderLabel, next_color_pill_sender_bg, next_color_pill_sender_fg);

    ui.sbTxDelay->setValue(txDelay_);
    // The stored value doubles as the button id given in wire_form, as it does for the other
    // groups below.
    select_button(ui.PTT_method_button_group, rig_params_.ptt_type);
    ui.save_path_display_label->setText(save_directory_.absolutePath());
    ui.write_logs_check_box->setChecked(write_logs_);
    ui.reset_activity_check_box->setChecked(reset_activity_);
    ui.checkForUpdates_checkBox->setChecked(check_for_updates_);
    ui.tx_qsy_check_box->setChecked(tx_qsy_allowed_);
    ui.psk_reporter_check_box->setChecked(spot_to_reporting_networks_);
    ui.enable_aprs_spotting_check_box->setChecked(spot_to_aprs_);
    ui.enable_aprs_relay_check_box->setChecked(spot_to_aprs_relay_);
    ui.transmit_directed_check_box->setChecked(transmit_directed_);
    ui.autoreply_on_check_box->setChecked(autoreply_on_at_startup_);
    ui.autoreply_confirmation_check_box->setChecked(autoreply_confirmation_);
    ui.heartbeat_anywhere_check_box->setChecked(heartbeat_anywhere_);
    ui.heartbeat_qso_pause_check_box->setChecked(heartbeat_qso_pause_);
    ui.heartbeat_ack_snr_check_box->setChecked(heartbeat_ack_snr_);
    ui.relay_disabled_check_box->setChecked(relay_disabled_);
    ui.monitor_off_check_box->setChecked(monitor_off_at_startup_);
    ui.deep_decoding_check_box->setChecked(deep_decoding_);
    ui.callsign_hints_check_box->setChecked(callsign_hints_);
    // The option is loaded but hidden, so its box keeps the committed value and the user cannot
    // change it.
    ui.callsign_hints_check_box->setVisible(false);
    ui.transmit_off_check_box->setChecked(transmit_off_at_startup_);
    ui.monitor_last_used_check_box->setChecked(monitor_last_used_);
    // Needed because setChecked above did not trigger the clicked handler that otherwise enables
    // the table.
    ui.stations_table_view->setEnabled(ui.auto_switch_bands_check_box->isChecked());
    ui.miles_check_box->setChecked(miles_);
    ui.hold_ptt_check_box->setChecked(hold_ptt_);
    ui.avoid_forced_identify_check_box->setChecked(avoid_forced_identify_);
    ui.avoid_allcall_check_box->setChecked(avoid_allcall_);
    ui.spellcheck_check_box->setChecked(spellcheck_);
    ui.heartbeat_spin_box->setValue(heartbeat_);
    ui.tx_watchdog_spin_box->setValue(watchdog_);
    // In a box that is not editable, setCurrentText selects the entry with this text and does
    // nothing if there is none; in an editable one it sets the text itself.
    ui.rig_combo_box->setCurrentText(rig_params_.rig_name);
    select_button(ui.TX_mode_button_group, data_mode_);
    select_button(ui.split_mode_button_group, rig_params_.split_mode);
    // The entries are texts, so the number is converted to find its match: 9600 looks for "9600".
    ui.CAT_serial_baud_combo_box->setCurrentText(QString::number(rig_params_.baud));
    select_button(ui.CAT_data_bits_button_group, rig_params_.data_bits);
    select_button(ui.CAT_stop_bits_button_group, rig_params_.stop_bits);
    select_button(ui.CAT_handshake_button_group, rig_params_.handshake);
    ui.checkBoxPwrBandTxMemory->setChecked(pwrBandTxMemory_);
    ui.checkBoxPwrBandTuneMemory->setChecked(pwrBandTuneMemory_);
    // Two flags become one index. Forced and high gives 1, forced and low gives 2; without forcing
    // the result is 0 whatever the level flag says.
    ui.force_DTR_combo_box->setCurrentIndex(forced_line_index(rig_params_.force_dtr, rig_params_.dtr_high));
    ui.force_RTS_combo_box->setCurrentIndex(forced_line_index(rig_params_.force_rts, rig_params_.rts_high));
    select_button(ui.TX_audio_source_button_group, rig_params_.audio_source);
    ui.CAT_poll_interval_spin_box->setValue(rig_params_.poll_interval);
    ui.opCallEntry->setText(op_call_);
    ui.ptt_command_line_edit->setText(ptt_command_);
    ui.aprs_server_line_edit->setText(aprs_server_name_);
    ui.aprs_server_port_spin_box->setValue(aprs_server_port_);
    ui.udp_server_line_edit->setText(udp_server_name_);
    ui.udp_server_port_spin_box->setValue(udp_server_port_);
    ui.tcp_server_line_edit->setText(tcp_server_name_);
    ui.tcp_server_port_spin_box->setValue(tcp_server_port_);
    ui.accept_udp_requests_check_box->setChecked(accept_udp_requests_);
    ui.accept_tcp_requests_check_box->setChecked(accept_tcp_requests_);
    ui.n3fjp_server_name_line_edit->setText(n3fjp_server_name_);
    ui.n3fjp_server_port_spin_box->setValue(n3fjp_server_port_);
    ui.enable_n3fjp_broadcast_check_box->setChecked(broadcast_to_n3fjp_);
    ui.n1mm_server_name_line_edit->setText(n1mm_server_name_);
    ui.n1mm_server_port_spin_box->setValue(n1mm_server_port_);
    ui.enable_n1mm_broadcast_check_box->setChecked(broadcast_to_n1mm_);
    ui.tcpEnable->setChecked(tcpEnabled_);
    ui.udpEnable->setChecked(udpEnabled_);
    ui.tcp_max_connections_spin_box->setValue(tcp_max_connections_);
    ui.kivor_enable_check_box->setChecked(kivor_protocol_enabled_);
    ui.kivor_server_line_edit->setText(kivor_server_name_);
    ui.kivor_server_port_spin_box->setValue(kivor_server_port_);
    ui.kivor_TTL_spin_box->setValue(kivor_TTL_);
    ui.kivor_accept_requests_check_box->setChecked(kivor_accept_requests_);

    // 5. Network interfaces of the KIVORA client.
    load_network_interfaces(ui.kivor_interfaces_combo_box, kivor_interface_names_);

    ui.calibration_intercept_spin_box->setValue(frequency_calibration_intercept_);
    ui.calibration_slope_ppm_spin_box->setValue(frequency_calibration_slope_ppm_);
    // Without a stored port the first entry is chosen, which is a serial port if there is one and
    // otherwise "CAT". The count guards against reading an entry from an empty box.
    if (!rig_params_.ptt_port.isEmpty())
        ui.PTT_port_combo_box->setCurrentText(rig_params_.ptt_port);
    else if (ui.PTT_port_combo_box->count() > 0)
        ui.PTT_port_combo_box->setCurrentText(ui.PTT_port_combo_box->itemText(0));
    // The region's numeric value is used as a row, so the rows of regions_ have to stand in the
    // order of those values.
    ui.region_combo_box->setCurrentIndex(region_);

    // 6. The edit lists from the committed ones.
    next_macros_.setStringList(macros_.stringList());
    next_frequencies_.frequency_list(frequencies_.frequency_list());
    ui.frequencies_table_view->resizeColumnToContents(2); // frequencies on one line
    next_stations_.station_list(stations_.station_list());

    ui.notifications_check_box->setChecked(notifications_enabled_);
    // Follows the committed flag directly, so the table is usable only while notifications are on.
    ui.notifications_table_widget->setEnabled(notifications_enabled_);

    // 7, 8. The CAT port field is refitted only when the rig's port type changes: shown from the
    // committed parameters here too, so that a cancelled edit (or test) of it does not stay.
    build_notifications_table();
    // If the committed rig and the form both use a serial port, for example, the field gets the
    // committed serial port back. If the types differ, the field still belongs to another type of
    // port, and this block leaves it to the refit.
    if (transceiver_factory_.CAT_port_type(rig_params_.rig_name) == last_port_type_) {
        switch (last_port_type_) {
        case TransceiverFactory::network:
            ui.CAT_port_combo_box->setCurrentText(rig_params_.network_port);
            break;
        case TransceiverFactory::usb:
            ui.CAT_port_combo_box->setCurrentText(rig_params_.usb_port);
            break;
        case TransceiverFactory::serial:
            ui.CAT_port_combo_box->setCurrentText(rig_params_.serial_port);
            break;
        // Other port types have no port name to restore here, so the field is left alone.
        default:
            break;
        }
    }
    // Comes last, when the rig widgets already hold the committed values.
    set_rig_invariants();
}

// Makes the pending audio choices the committed ones, the reverse of step 1 in initialize_models.
// It copies values only: no device is opened here, and the restart flags stay as they are for the
// code that acts on them.
void Configuration::impl::commit_pending_audio()
{
    audio_input_device_ = next_audio_input_device_;
    audio_input_channel_ = next_audio_input_channel_;
    audio_output_device_ = next_audio_output_device_;
    audio_output_channel_ = next_audio_output_channel_;
    notification_audio_output_device_ = next_notification_audio_output_device_;
}

void Configuration::impl::updatePillPreview(QLabel *label, QColor const &background, QColor const &text)
{
    // name() gives the form #rrggbb, so pure red on white text yields "background: #ff0000; color:
    // #ffffff". Transparency is not part of that form and does not show in the preview.
    label->setStyleSheet(QStringLiteral("background: %1; color: %2").arg(background.name(), text.name()));
}

// Fills the box afresh with the interfaces usable for multicast at this moment. Names are compared
// with net.name(), the system's identifier, and not with the readable name shown to the user. A
// saved interface that is absent or down gets no row.
void Configuration::impl::load_network_interfaces(CheckableItemComboBox *box, QList<QString> const &saved_names)
{
    box->clear();
    box->model_data_changed();
    for (auto const &net : QNetworkInterface::allInterfaces()) {
        auto const flags = net.flags();
        // Both flags are required: an interface that is up but cannot multicast is skipped, and so
        // is one that could but is down.
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::CanMulticast))
            continue;
        // Loopback is the default only while nothing is saved. With no saved names it alone is
        // ticked; with "eth0" saved, eth0 is ticked and loopback is not, unless it was saved as
        // well.
        bool const ticked =
            saved_names.contains(net.name()) || ((flags & QNetworkInterface::IsLoopBack) && saved_names.isEmpty());
        // Shows the readable name but carries the system name as its value, which is what
        // saved_names holds and what get_selected_network_interfaces is meant to return.
        auto *item = box->addCheckItem(net.humanReadableName(), net.name(), ticked ? Qt::Checked : Qt::Unchecked);
        auto tip = QStringLiteral("name(index): %1(%2) - %3")
                       .arg(net.name())
                       .arg(net.index())
                       .arg((flags & QNetworkInterface::IsUp) ? QStringLiteral("Up") : QStringLiteral("Down"));
        // Interfaces without a hardware address leave the line out instead of showing an empty
        // one.
        if (!net.hardwareAddress().isEmpty())
            tip += QStringLiteral("\nhw: %1").arg(net.hardwareAddress());
        auto const entries = net.addressEntries();
        if (!entries.isEmpty()) {
            tip += QStringLiteral("\naddresses:");
            for (auto const &entry : entries)
                tip += QStringLiteral("\n  ip: %1/%2").arg(entry.ip().toString()).arg(entry.prefixLength());
        }
        item->setToolTip(tip);
    }
}

// Collects the values of the ticked rows in the order of the list. The result suits
// load_network_interfaces as its saved names, with one effect to know: if nothing is ticked the
// list is empty, and loading with an empty list ticks loopback.
QStringList Configuration::impl::get_selected_network_interfaces(CheckableItemComboBox *box)
{
    QStringList names;
    auto const *model = box->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        auto const index = model->index(row, 0);
        // Only a full tick counts. A row without a check state gives 0, which is Qt::Unchecked,
        // and is passed over.
        if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked)
            names << index.data(CheckableItemComboBox::value_role).toString();
    }
    return names;
}
