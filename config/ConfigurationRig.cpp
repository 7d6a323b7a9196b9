// The rig page of the settings form, and the rig connection on the transceiver thread.
#include "ConfigurationImpl.h"
#include "ZELMessageBox.h"
#include "ui_Configuration.h"

#include <QLineEdit>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {
// Runs the rig page and the connection to a rig object living on the transceiver thread. open_rig
// turns the form into parameters, then builds and connects the rig. Requests change
// cached_rig_state_ and call send_command, which queues a numbered copy for the rig's thread.
// Reports return through handle_transceiver_update, which passes one on only if its number is that
// of the latest command; failures end in close_rig. Frequencies are calibrated on the way to the
// rig and uncalibrated on the way back.
configuration_seams::RigBuilder &rig_builder()
{
    static configuration_seams::RigBuilder builder;
    return builder;
}
configuration_seams::SerialPortLister &serial_port_lister()
{
    static configuration_seams::SerialPortLister lister;
    return lister;
}
} // namespace

namespace configuration_seams {
void set_rig_builder(RigBuilder builder) { rig_builder() = std::move(builder); }

std::unique_ptr<Transceiver> build_rig(TransceiverFactory &factory, TransceiverFactory::ParameterPack const &params,
                                       QThread *thread)
{
    // An empty std::function tests as false, so the factory is used until a builder is set, and
    // setting an empty builder brings the factory back.
    if (rig_builder())
        return rig_builder()(factory, params, thread);
    return factory.create(params, thread);
}

void set_serial_port_lister(SerialPortLister lister) { serial_port_lister() = std::move(lister); }

QList<SerialPort> serial_ports()
{
    if (serial_port_lister())
        return serial_port_lister()();
    QList<SerialPort> ports;
    for (auto const &info : QSerialPortInfo::availablePorts())
        ports << SerialPort{info.portName(), info.systemLocation()};
    return ports;
}
} // namespace configuration_seams

namespace {
QString const none_rig{QStringLiteral("None")};
QString const red_button{QStringLiteral("QPushButton {background-color: red;}")};
QString const green_button{QStringLiteral("QPushButton {background-color: green;}")};
} // namespace

void Configuration::impl::enumerate_rigs()
{
    // "None" first, then each name before the first later entry (position 0 never compared)
    // that is not smaller ignoring case: built in memory, then shown at once
    struct Entry
    {
        QString name;
        QString lower;
        int model;
    };
    std::vector<Entry> entries;
    auto const &rigs = transceiver_factory_.supported_transceivers();
    entries.reserve(std::size_t(rigs.size()));
    for (auto it = rigs.cbegin(); it != rigs.cend(); ++it) {
        Entry entry{it.key(), it.key().toLower(), it->model_number};
        if (entry.name == none_rig) {
            entries.insert(entries.begin(), std::move(entry));
            continue;
        }
        std::size_t position = 1;
        while (position < entries.size() && entries[position].lower < entry.lower)
            ++position;
        // For the first entry the list is still empty, so position 1 is cut to 0; inserting beyond
        // the end would be undefined behaviour.
        entries.insert(entries.begin() + std::ptrdiff_t(std::min(position, entries.size())), std::move(entry));
    }
    auto *box = ui_->rig_combo_box;
    {
        // Clearing and filling the box change its current index, and each change would run
        // set_rig_invariants on a half-filled list. The choice of the stored rig comes after the
        // blocker has gone, so a change of index there does reach it.
        QSignalBlocker blocker{box};
        box->clear();
        for (auto const &entry : entries)
            box->addItem(entry.name, entry.model);
    }
    box->setCurrentText(rig_params_.rig_name);
}

// Refills the port list but keeps the text the operator sees: clearing the box would lose it, so
// it is taken first and put back last, even when no listed port matches it.
void Configuration::impl::fill_port_combo_box(QComboBox *box)
{
    // Matches the Windows device prefix at the start of a location, so \\.\COM3 is listed as COM3,
    // while /dev/ttyUSB0 stays as it is.
    static QRegularExpression const device_prefix{QStringLiteral(R"(^\\\\\.\\)")};
    auto const text = box->currentText();
    box->clear();
    for (auto const &port : configuration_seams::serial_ports()) {
        if (port.port_name.contains(QLatin1String("NULL")))
            continue;
        auto location = port.system_location;
        location.remove(device_prefix);
        box->addItem(location);
    }
    box->addItem(QStringLiteral("USB"));
    box->setEditText(text);
}

// Works out which controls are usable from the rig, ports, handshake and PTT method now on the
// form, so it can run after any change. It also writes to the form: it may change the PTT port and
// refills the CAT port box when the kind of port changes.
void Configuration::impl::set_rig_invariants()
{
    auto &ui = *ui_;
    auto const rig = ui.rig_combo_box->currentText();
    auto const ptt_port = ui.PTT_port_combo_box->currentText();
    auto const ptt_method = ui.PTT_method_button_group->checkedId();
    auto const CAT_PTT = transceiver_factory_.has_CAT_PTT(rig);
    auto const CAT_indirect_serial_PTT = transceiver_factory_.has_CAT_indirect_serial_PTT(rig);
    auto const asynchronous_CAT = transceiver_factory_.has_asynchronous_CAT(rig);
    auto const is_hw_handshake = ui.CAT_handshake_group_box->isEnabled() &&
                                 ui.CAT_handshake_button_group->checkedId() == TransceiverFactory::handshake_hardware;
    auto const port_type = transceiver_factory_.CAT_port_type(rig);
    auto const cat_port = ui.CAT_port_combo_box->currentText();
    bool const same_ports = ptt_port == cat_port;
    bool const is_serial = port_type == TransceiverFactory::serial;
    bool const dtr_or_rts =
        ptt_method == TransceiverFactory::PTT_method_DTR || ptt_method == TransceiverFactory::PTT_method_RTS;

    ui.test_CAT_push_button->setStyleSheet({});
    ui.CAT_poll_interval_label->setEnabled(!asynchronous_CAT);
    ui.CAT_poll_interval_spin_box->setEnabled(!asynchronous_CAT);
    ui.PTT_CAT_radio_button->setEnabled(CAT_PTT);

    ui.PTT_port_combo_box->setEnabled(dtr_or_rts);
    ui.PTT_port_label->setEnabled(dtr_or_rts);
    // These methods key no separate port, so the disabled box just mirrors the CAT port.
    if (ptt_method == TransceiverFactory::PTT_method_VOX || ptt_method == TransceiverFactory::PTT_method_CAT)
        ui.PTT_port_combo_box->lineEdit()->setText(cat_port);

    auto const cat_item = ui.PTT_port_combo_box->findText(QStringLiteral("CAT"), Qt::MatchExactly);
    // findText gives -1 when there is no "CAT" entry, and the cast gives null for another kind of
    // model; in either case there is no item to switch.
    if (auto *model = qobject_cast<QStandardItemModel *>(ui.PTT_port_combo_box->model()); model && cat_item >= 0)
        model->item(cat_item)->setEnabled(CAT_indirect_serial_PTT);
    auto const current = ui.PTT_port_combo_box->currentIndex();
    if (!CAT_indirect_serial_PTT && current > 0 && ui.PTT_port_combo_box->currentText() == QLatin1String("CAT"))
        ui.PTT_port_combo_box->setCurrentIndex(current - 1);

    // Hardware handshake already drives RTS, so on a shared serial port that line cannot key the
    // transmitter too.
    ui.PTT_RTS_radio_button->setEnabled(!(is_serial && same_ports && is_hw_handshake));

    if (rig != none_rig) {
        ui.monitor_last_used_check_box->setEnabled(true);
        ui.catTab->setEnabled(true);
        ui.test_CAT_push_button->setEnabled(true);
        // With a rig chosen, the PTT test stays off until handle_transceiver_update gets an online
        // report while the dialog is visible.
        ui.test_PTT_push_button->setEnabled(false);
        ui.TX_audio_source_group_box->setEnabled(ptt_method == TransceiverFactory::PTT_method_CAT &&
                                                 transceiver_factory_.has_CAT_PTT_mic_data(rig));
        // The box is refilled only when the kind of port changes. Doing it on each call would
        // replace a port just typed or picked with the stored one.
        if (port_type != last_port_type_) {
            last_port_type_ = port_type;
            auto *box = ui.CAT_port_combo_box;
            switch (port_type) {
            case TransceiverFactory::usb:
                box->clear();
                box->setCurrentText(rig_params_.usb_port);
                ui.CAT_port_label->setText(tr("USB Device:"));
                box->setToolTip(tr("Optional device identification.\n"
                                   "Leave blank for a sensible default for the rig.\n"
                                   "Format:\n"
                                   "\t[VID[:PID[:VENDOR[:PRODUCT]]]]"));
                box->setEnabled(true);
                break;
            case TransceiverFactory::network:
                box->clear();
                box->setCurrentText(rig_params_.network_port);
                ui.CAT_port_label->setText(tr("Network Server:"));
                box->setToolTip(tr("Optional hostname and port of network service.\n"
                                   "Leave blank for a sensible default on this machine.\n"
                                   "Formats:\n"
                                   "\thostname:port\n"
                                   "\tIPv4-address:port\n"
                                   "\t[IPv6-address]:port"));
                box->setEnabled(true);
                break;
            case TransceiverFactory::serial:
                fill_port_combo_box(box);
                box->setCurrentText(rig_params_.serial_port);
                // Without a stored serial port the first entry is taken; on a machine that lists
                // no ports this is the "USB" entry.
                if (box->currentText().isEmpty() && box->count() > 0)
                    box->setCurrentText(box->itemText(0));
                ui.CAT_port_label->setText(tr("Serial Port:"));
                box->setToolTip(tr("Serial port used for CAT control"));
                box->setEnabled(true);
                break;
            default:
                box->clear();
                box->setEnabled(false);
                break;
            }
        }
        ui.CAT_serial_port_parameters_group_box->setEnabled(is_serial);
        // A DTR line that keys the transmitter on the CAT port cannot be held at a fixed level as
        // well. RTS below follows the same rule and is also ruled out by hardware handshake.
        ui.force_DTR_combo_box->setEnabled(
            is_serial && !(same_ports && ui.PTT_DTR_radio_button->isEnabled() && ui.PTT_DTR_radio_button->isChecked()));
        ui.force_RTS_combo_box->setEnabled(
            !is_hw_handshake && is_serial &&
            !(same_ports && ui.PTT_RTS_radio_button->isEnabled() && ui.PTT_RTS_radio_button->isChecked()));
    } else {
        ui.monitor_last_used_check_box->setEnabled(false);
        ui.catTab->setEnabled(false);
        ui.test_CAT_push_button->setEnabled(false);
        // Without a rig, only DTR or RTS leaves a line that can be keyed for a test.
        ui.test_PTT_push_button->setEnabled(dtr_or_rts);
        ui.TX_audio_source_group_box->setEnabled(false);
    }
    ui.mode_group_box->setEnabled(rig != none_rig);
    ui.split_operation_group_box->setEnabled(rig != none_rig);
}

// Reads the form into a parameter pack and changes nothing. open_rig and put_rig_back compare the
// result with saved_rig_params_ to tell whether the open rig still matches the form.
Configuration::impl::ParameterPack Configuration::impl::gather_rig_data() const
{
    auto const &ui = *ui_;
    ParameterPack params;
    params.rig_name = ui.rig_combo_box->currentText();
    // One combo box serves all three kinds of port. The kinds not on show keep their values from
    // rig_params_, and only the one the chosen rig uses takes the text of the box.
    params.serial_port = rig_params_.serial_port;
    params.network_port = rig_params_.network_port;
    params.usb_port = rig_params_.usb_port;
    auto const port = ui.CAT_port_combo_box->currentText();
    switch (transceiver_factory_.CAT_port_type(params.rig_name)) {
    case TransceiverFactory::network:
        params.network_port = port;
        break;
    case TransceiverFactory::usb:
        params.usb_port = port;
        break;
    default:
        params.serial_port = port;
        break;
    }
    bool ok{false};
    auto const baud = ui.CAT_serial_baud_combo_box->currentText().toInt(&ok, 10);
    // Text that is not a whole decimal number gives a baud rate of 0.
    params.baud = ok ? baud : 0;
    params.data_bits = static_cast<TransceiverFactory::DataBits>(ui.CAT_data_bits_button_group->checkedId());
    params.stop_bits = static_cast<TransceiverFactory::StopBits>(ui.CAT_stop_bits_button_group->checkedId());
    params.handshake = static_cast<TransceiverFactory::Handshake>(ui.CAT_handshake_button_group->checkedId());
    // A disabled box counts as index 0, whatever it still displays.
    auto const dtr = ui.force_DTR_combo_box->isEnabled() ? ui.force_DTR_combo_box->currentIndex() : 0;
    auto const rts = ui.force_RTS_combo_box->isEnabled() ? ui.force_RTS_combo_box->currentIndex() : 0;
    // Index 0 leaves the line alone, 1 forces it high and 2 forces it low: index 2 gives force_dtr
    // true and dtr_high false.
    params.force_dtr = dtr > 0;
    params.dtr_high = dtr == 1;
    params.force_rts = rts > 0;
    params.rts_high = rts == 1;
    params.poll_interval = ui.CAT_poll_interval_spin_box->value();
    params.ptt_type = static_cast<TransceiverFactory::PTTMethod>(ui.PTT_method_button_group->checkedId());
    // CAT keying needs a rig to send the command to, so without one it becomes VOX.
    if (params.rig_name == none_rig && params.ptt_type == TransceiverFactory::PTT_method_CAT)
        params.ptt_type = TransceiverFactory::PTT_method_VOX;
    params.ptt_port = ui.PTT_port_combo_box->currentText();
    params.audio_source = static_cast<TransceiverFactory::TXAudioSource>(ui.TX_audio_source_button_group->checkedId());
    params.split_mode = static_cast<TransceiverFactory::SplitMode>(ui.split_mode_button_group->checkedId());
    return params;
}

// The commands of one rig not yet taken by its thread, oldest first; each with its number.
struct Configuration::impl::RigCommands
{
    // Guards waiting, which the dialog's thread fills in send_command and the rig's thread empties
    // in take.
    QMutex mutex;
    QList<QPair<Transceiver::TransceiverState, unsigned>> waiting;

    // Returns nothing when the list is empty. The lock ends with the call, so the rig carries out
    // the command without holding up send_command.
    std::optional<QPair<Transceiver::TransceiverState, unsigned>> take()
    {
        QMutexLocker const lock{&mutex};
        if (waiting.isEmpty())
            return std::nullopt;
        return waiting.takeFirst();
    }
};

// Connects the rig described by the form and returns true at once if that rig is already open and
// force is not set. Otherwise the old rig is closed and a new one built; an exception is reported
// through handle_transceiver_failure and gives false.
bool Configuration::impl::open_rig(bool force)
{
    auto const params = gather_rig_data();
    if (!force && rig_active_ && params == saved_rig_params_)
        return true;
    bool result{false};
    std::unique_ptr<Transceiver> rig;
    try {
        // The stop of the old rig and the start of the new one are both queued to the transceiver
        // thread, so the old rig gets its stop before the new one is started.
        close_rig();
        rig = configuration_seams::build_rig(transceiver_factory_, params, transceiver_thread_);
        // A fresh state keeps the frequency, mode and PTT of the former rig from going to the new
        // one.
        cached_rig_state_ = Transceiver::TransceiverState{};
        auto *p = rig.get();
        rig_commands_ = std::make_shared<RigCommands>();
        // With p as the context the lambda runs on the rig's thread. It holds its own reference to
        // the list, so a call still queued when close_rig resets rig_commands_ finds valid memory.
        rig_connections_ << connect(this, &impl::rig_command_waiting, p, [p, commands = rig_commands_] {
            if (auto const command = commands->take())
                p->set(command->first, command->second);
        });
        rig_connections_ << connect(p, &Transceiver::resolution, this, [this](int r) { rig_resolution_ = r; });
        rig_connections_ << connect(p, &Transceiver::update, this, &impl::handle_transceiver_update);
        rig_connections_ << connect(p, &Transceiver::failure, this, &impl::handle_transceiver_failure);
        rig_connections_ << connect(this, &impl::start_transceiver, p, &Transceiver::start);
        rig_connections_ << connect(this, &impl::stop_transceiver, p, &Transceiver::stop);
        // from here on the rig object deletes itself: after stopping, or with its thread
        connect(transceiver_thread_, &QThread::finished, p, &QObject::deleteLater);
        // This connection and the one before it stay out of rig_connections_, because close_rig
        // drops those at once while the deletion has to follow later.
        connect(p, &Transceiver::finished, p, &QObject::deleteLater, Qt::QueuedConnection);
        // Up to here the catch block can still dispose of the rig; from here rig is null and the
        // connections above see to the deletion.
        rig.release();
        ui_->test_CAT_push_button->setStyleSheet({});
        rig_active_ = true;
        Q_EMIT start_transceiver(++transceiver_command_number_);
        result = true;
    } catch (std::exception const &e) {
        for (auto const &connection : rig_connections_)
            disconnect(connection);
        // With the list already empty, the close_rig call inside handle_transceiver_failure
        // returns early and sends no stop.
        rig_connections_.clear();
        rig_commands_.reset();
        rig_active_ = false;
        if (rig)
            rig.release()->deleteLater(); // it lives on the transceiver thread
        handle_transceiver_failure(QString::fromLocal8Bit(e.what()));
    }
    // Kept after a failure as well; rig_active_ is false then, so the next call tries again even
    // with the same parameters.
    saved_rig_params_ = params;
    rig_changed_ = true;
    return result;
}

// Stops the open rig and cuts its connections. With no rig open it still resets the test button
// and releases an outside keyer.
void Configuration::impl::close_rig()
{
    // a closed rig is not keyed: the rig unkeys as it stops
    ui_->test_PTT_push_button->setChecked(false);
    ui_->test_PTT_push_button->setEnabled(false);
    // an outside keyer keyed with the rig gets its "off" as well
    if (cached_rig_state_.ptt) {
        // Cleared before the command runs: if the keyer does not start, run_ptt_command reports a
        // failure, which calls close_rig again, and a flag still set would repeat this without
        // end.
        cached_rig_state_.ptt = false;
        run_ptt_command(false);
    }
    if (rig_connections_.isEmpty())
        return;
    ui_->test_CAT_push_button->setStyleSheet(red_button);
    Q_EMIT stop_transceiver(); // posted before the connections go, so it is delivered
    for (auto const &connection : rig_connections_)
        disconnect(connection);
    rig_connections_.clear();
    rig_commands_.reset();
    rig_active_ = false;
}

// The form must be reloaded before this call, since both the comparison and open_rig read the rig
// from it.
void Configuration::impl::put_rig_back()
{
    // the form holds the committed rig again; when that is the rig open now, nothing changes
    if (rig_was_active_on_open_ && rig_active_ && gather_rig_data() == saved_rig_params_)
        return;
    if (rig_was_active_on_open_)
        open_rig(false);
    else
        close_rig();
    Q_EMIT self_->transceiver_restored(rig_active_);
}

bool Configuration::impl::have_rig()
{
    if (!open_rig(false))
        ZELMessageBox::critical_message(this, tr("Rig control error"), tr("Failed to open connection to rig"));
    return rig_active_;
}

// Sets the mode to ask for from data_mode_. The frequency and PTT requests call it each time
// because handle_transceiver_update overwrites the cached mode with the reported one, which would
// otherwise go back to the rig as a request.
void Configuration::impl::set_cached_mode()
{
    switch (data_mode_) {
    case data_mode_USB:
        cached_rig_state_.mode = Transceiver::USB;
        break;
    case data_mode_data:
        cached_rig_state_.mode = Transceiver::DIG_U;
        break;
    default:
        cached_rig_state_.mode = Transceiver::UNK;
        break;
    }
}

namespace {
// A calibrated frequency as an unsigned 64-bit value: below zero is 0, beyond the range its top.
Radio::Frequency clamped_frequency(double f)
{
    // As a double this rounds up to 2 to the power 64, so the test against it catches each value
    // too large for the result type.
    constexpr double top = 18446744073709551615.;
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(f > 0.))
        return 0;
    if (f >= top)
        return std::numeric_limits<Radio::Frequency>::max();
    // llround returns a signed 64-bit number, which ends near 9.22e18; larger values are rounded
    // as doubles and then converted.
    if (f < 9.2e18)
        return static_cast<Radio::Frequency>(std::llround(f));
    return static_cast<Radio::Frequency>(std::round(f));
}
} // namespace

Radio::Frequency Configuration::impl::apply_calibration(Radio::Frequency f) const
{
    // 0 means "unknown" and stays so
    if (frequency_calibration_disabled_ || f == 0)
        return f;
    // With a slope of 10 ppm and an intercept of 5, 14000000 becomes 14000140 by the slope and
    // 14000145 in all.
    return clamped_frequency(double(f) * (1. + frequency_calibration_slope_ppm_ / 1e6) +
                             frequency_calibration_intercept_);
}

Radio::Frequency Configuration::impl::remove_calibration(Radio::Frequency f) const
{
    if (frequency_calibration_disabled_ || f == 0)
        return f;
    // The reverse order of apply_calibration: the intercept comes off before the slope is divided
    // out, so 14000145 gives 14000000 again.
    return clamped_frequency((double(f) - frequency_calibration_intercept_) /
                             (1. + frequency_calibration_slope_ppm_ / 1e6));
}

void Configuration::impl::send_command()
{
    // The number rises even with no rig open. A report for an earlier command then no longer
    // matches and is not passed on.
    unsigned const number = ++transceiver_command_number_;
    if (!rig_commands_)
        return; // no rig open: nobody to tell
    bool more = false;
    {
        QMutexLocker const lock{&rig_commands_->mutex};
        auto &waiting = rig_commands_->waiting;
        // With four commands waiting, a fifth overwrites the fourth and the first three stay.
        more = waiting.size() < max_waiting_rig_commands;
        if (more)
            waiting.append({cached_rig_state_, number});
        else
            waiting.last() = {cached_rig_state_, number};
    }
    // One signal goes out for each entry added. A replaced entry needs none, because the signal
    // sent for its predecessor will fetch it.
    if (more)
        Q_EMIT rig_command_waiting();
}

void Configuration::impl::transceiver_frequency(Radio::Frequency f)
{
    cached_rig_state_.online = true;
    set_cached_mode();
    cached_rig_state_.rx_frequency = apply_calibration(f);
    send_command();
}

void Configuration::impl::transceiver_tx_frequency(Radio::Frequency f)
{
    // The split mode is taken from rig_params_, not from the form, so an unsaved choice has no
    // effect here.
    if (rig_is_dummy_ || rig_params_.split_mode == TransceiverFactory::split_mode_none)
        return;
    cached_rig_state_.online = true;
    set_cached_mode();
    // A frequency of 0 asks for no separate transmit frequency: split goes off and the transmit
    // frequency is 0.
    cached_rig_state_.split = f ? Transceiver::TransceiverState::on : Transceiver::TransceiverState::off;
    cached_rig_state_.tx_frequency = f ? apply_calibration(f) : 0;
    send_command();
}

void Configuration::impl::transceiver_mode(Transceiver::MODE mode)
{
    cached_rig_state_.online = true;
    cached_rig_state_.mode = mode;
    send_command();
}

void Configuration::impl::transceiver_ptt(bool on)
{
    cached_rig_state_.online = true;
    set_cached_mode();
    cached_rig_state_.ptt = on;
    send_command();
    // The rig's command is queued first, since a keyer that fails to start closes the rig and
    // drops its command list.
    run_ptt_command(on);
}

void Configuration::impl::sync_transceiver(bool) {}

void Configuration::impl::release_test_ptt()
{
    if (!test_ptt_keyed_)
        return;
    // Cleared first, so a second call on closing does nothing.
    test_ptt_keyed_ = false;
    if (rig_active_ && cached_rig_state_.ptt) {
        self_->transceiver_ptt(false);
        return;
    }
    // keyed without a rig: an outside keyer still needs its "off" (closing a rig gave it already)
    if (cached_rig_state_.ptt) {
        cached_rig_state_.ptt = false;
        run_ptt_command(false);
    }
}

void Configuration::impl::recalibrate(double intercept, double slope_ppm)
{
    if (intercept == frequency_calibration_intercept_ && slope_ppm == frequency_calibration_slope_ppm_)
        return;
    // Both dial values must be found before the new calibration is stored, because the cached
    // frequencies were made with the old one. If the intercept goes from 0 to 10 with no slope, a
    // dial of 7078000 stays and the rig moves to 7078010.
    auto const dial = remove_calibration(cached_rig_state_.rx_frequency);
    auto const tx_dial = remove_calibration(cached_rig_state_.tx_frequency);
    frequency_calibration_intercept_ = intercept;
    frequency_calibration_slope_ppm_ = slope_ppm;
    // With no open rig or an unknown frequency, only the new values are kept.
    if (!rig_active_ || !dial)
        return;
    // the rig object stays; it is moved so that the operator's dial stays where it was
    cached_rig_state_.rx_frequency = apply_calibration(dial);
    cached_rig_state_.tx_frequency = apply_calibration(tx_dial);
    send_command();
}

void Configuration::impl::run_ptt_command(bool on)
{
    auto command = ptt_command_.trimmed();
    if (command.isEmpty())
        return;
    // A command without a placeholder gets the state as its last argument: keyer -p 1 becomes
    // keyer -p 1 "on", which splits into the program keyer and the arguments -p, 1 and on.
    if (!command.contains(QLatin1String("%1")))
        command += QStringLiteral(" %1");
    command.replace(QLatin1String("%1"), on ? QStringLiteral("\"on\"") : QStringLiteral("\"off\""));
    auto arguments = QProcess::splitCommand(command);
    if (arguments.isEmpty())
        return;
    auto const program = arguments.takeFirst();
    // started without a shell; an outside keyer that does not start must not go unseen, and it
    // keys nothing that closing the rig for the failure would have to release through it
    if (!QProcess::startDetached(program, arguments, QString{})) {
        cached_rig_state_.ptt = false;
        handle_transceiver_failure(tr("Failed to run the PTT command %1").arg(program));
    }
}

void Configuration::impl::handle_transceiver_update(Transceiver::TransceiverState const &state,
                                                    unsigned sequence_number)
{
    qCDebug(configuration_zel) << "Configuration::handle_transceiver_update: Transceiver State #:" << sequence_number
                               << state;
    // The reported PTT and transmit frequency are not copied, so the cache keeps what was last
    // asked for. close_rig and release_test_ptt use that PTT value to decide whether something
    // must be released.
    cached_rig_state_.online = state.online;
    cached_rig_state_.rx_frequency = state.rx_frequency;
    cached_rig_state_.mode = state.mode;
    cached_rig_state_.split = state.split == Transceiver::TransceiverState::on ? Transceiver::TransceiverState::on
                                                                               : Transceiver::TransceiverState::off;
    if (state.online) {
        // Setting the button from code does not emit clicked, so a report causes no new PTT
        // request.
        ui_->test_PTT_push_button->setChecked(state.ptt);
        if (isVisible()) {
            ui_->test_CAT_push_button->setStyleSheet(green_button);
            auto const method = ui_->PTT_method_button_group->checkedId();
            ui_->test_PTT_push_button->setEnabled(
                method == TransceiverFactory::PTT_method_DTR || method == TransceiverFactory::PTT_method_RTS ||
                (method == TransceiverFactory::PTT_method_CAT &&
                 transceiver_factory_.has_CAT_PTT(ui_->rig_combo_box->currentText())));
        }
    } else {
        close_rig();
    }
    // After commands 7 and 8, a report numbered 7 updates the cache but is not passed on, so
    // listeners do not jump back to an older state. close_rig leaves the number alone, so a
    // matching offline report still goes out.
    if (sequence_number == transceiver_command_number_) {
        auto reported = state;
        reported.rx_frequency = remove_calibration(state.rx_frequency);
        if (reported.tx_frequency)
            reported.tx_frequency = remove_calibration(state.tx_frequency);
        Q_EMIT self_->transceiver_update(reported);
    }
}

void Configuration::impl::handle_transceiver_failure(QString const &reason)
{
    qCDebug(configuration_zel) << "Configuration::handle_transceiver_failure: reason:" << reason;
    // The rig is closed before the message appears, so it is already told to stop while the
    // operator reads the reason.
    close_rig();
    if (isVisible())
        ZELMessageBox::critical_message(this, tr("Rig failure"), reason);
    else
        Q_EMIT self_->transceiver_failure(reason);
}

// This handler and those after it, up to the PTT method, ignore their argument because
// set_rig_invariants reads the whole form. It also clears the colour of the CAT test button, whose
// result belonged to the former settings.
void Configuration::impl::on_rig_combo_box_currentIndexChanged(int) { set_rig_invariants(); }
void Configuration::impl::on_CAT_port_combo_box_activated(int) { set_rig_invariants(); }
void Configuration::impl::on_PTT_port_combo_box_activated(int) { set_rig_invariants(); }
void Configuration::impl::on_CAT_serial_baud_combo_box_currentIndexChanged(int) { set_rig_invariants(); }
void Configuration::impl::on_CAT_data_bits_button_group_buttonClicked(QAbstractButton *) { set_rig_invariants(); }
void Configuration::impl::on_CAT_stop_bits_button_group_buttonClicked(QAbstractButton *) { set_rig_invariants(); }
void Configuration::impl::on_CAT_handshake_button_group_buttonClicked(QAbstractButton *) { set_rig_invariants(); }
void Configuration::impl::on_CAT_poll_interval_spin_box_valueChanged(int) { set_rig_invariants(); }
void Configuration::impl::on_split_mode_button_group_buttonClicked(QAbstractButton *) { set_rig_invariants(); }
void Configuration::impl::on_force_DTR_combo_box_currentIndexChanged(int) { set_rig_invariants(); }
void Configuration::impl::on_force_RTS_combo_box_currentIndexChanged(int) { set_rig_invariants(); }
void Configuration::impl::on_PTT_method_button_group_buttonClicked(QAbstractButton *) { set_rig_invariants(); }
void Configuration::impl::on_test_CAT_push_button_clicked()
{
    if (!validate())
        return;
    ui_->test_CAT_push_button->setStyleSheet({});
    // Forced, so that testing unchanged settings still makes a new connection.
    open_rig(true);
    set_rig_invariants();
}

void Configuration::impl::on_test_PTT_push_button_clicked(bool checked)
{
    ui_->test_PTT_push_button->setChecked(!checked); // the rig's reports set it
    if (!validate() || !rig_active_)
        return;
    // The test uses the mode selected on the form, committed or not; set_cached_mode reads it from
    // data_mode_.
    data_mode_ = static_cast<DataMode>(ui_->TX_mode_button_group->checkedId());
    self_->transceiver_ptt(checked);
    // Remembered so that release_test_ptt can unkey the rig if the dialog closes during the test.
    test_ptt_keyed_ = checked;
}
// The calibration is committed on OK (accept); editing it leaves the rig as it is.
void Configuration::impl::on_calibration_intercept_spin_box_valueChanged(double) {}
void Configuration::impl::on_calibration_slope_ppm_spin_box_valueChanged(double) {}
