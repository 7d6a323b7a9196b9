// The rig page of the settings form, and the rig connection on the transceiver thread.
#include "ConfigurationImpl.h"
#include "ui_Configuration.h"

#include <QSerialPortInfo>

namespace {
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

void Configuration::impl::enumerate_rigs() {}
void Configuration::impl::fill_port_combo_box(QComboBox *) {}
void Configuration::impl::set_rig_invariants() {}

bool Configuration::impl::open_rig(bool) { return false; }
void Configuration::impl::close_rig() {}
bool Configuration::impl::have_rig() { return open_rig(false) && rig_active_; }
Configuration::impl::ParameterPack Configuration::impl::gather_rig_data() const { return rig_params_; }
void Configuration::impl::set_cached_mode() {}
Radio::Frequency Configuration::impl::apply_calibration(Radio::Frequency f) const { return f; }
Radio::Frequency Configuration::impl::remove_calibration(Radio::Frequency f) const { return f; }
void Configuration::impl::transceiver_frequency(Radio::Frequency) {}
void Configuration::impl::transceiver_tx_frequency(Radio::Frequency) {}
void Configuration::impl::transceiver_mode(Transceiver::MODE) {}
void Configuration::impl::transceiver_ptt(bool) {}
void Configuration::impl::sync_transceiver(bool) {}
void Configuration::impl::run_ptt_command(bool) {}
void Configuration::impl::send_command() {}
void Configuration::impl::handle_transceiver_update(Transceiver::TransceiverState const &, unsigned) {}
void Configuration::impl::handle_transceiver_failure(QString const &) {}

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
void Configuration::impl::on_test_CAT_push_button_clicked() {}
void Configuration::impl::on_test_PTT_push_button_clicked(bool) {}
void Configuration::impl::on_calibration_intercept_spin_box_valueChanged(double) { rig_active_ = false; }
void Configuration::impl::on_calibration_slope_ppm_spin_box_valueChanged(double) { rig_active_ = false; }
