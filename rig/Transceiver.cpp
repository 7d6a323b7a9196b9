/*
 * Supplies what the interface's value types need around them: meta-type registration at load time,
 * comparison, debug output and streaming of modes by name. The comparison carries the most weight,
 * since the rig classes use it to decide whether a state is worth reporting.
 */
#include "Transceiver.h"

#include <QCoreApplication>

namespace {
void register_transceiver_types()
{
    qRegisterMetaType<Transceiver::TransceiverState>("Transceiver::TransceiverState");
    qRegisterMetaType<Transceiver::MODE>();
}
} // namespace
Q_CONSTRUCTOR_FUNCTION(register_transceiver_types)

bool operator==(Transceiver::TransceiverState const &lhs, Transceiver::TransceiverState const &rhs)
{
    // Compares every field of the state; a field added to the struct but not here could change
    // without an update being emitted.
    return lhs.online == rhs.online && lhs.rx_frequency == rhs.rx_frequency && lhs.tx_frequency == rhs.tx_frequency &&
           lhs.mode == rhs.mode && lhs.split == rhs.split && lhs.ptt == rhs.ptt;
}

bool operator!=(Transceiver::TransceiverState const &lhs, Transceiver::TransceiverState const &rhs)
{
    return !(lhs == rhs);
}

QDebug operator<<(QDebug d, Transceiver::MODE const &mode)
{
    // Restores the caller's spacing, so printing a mode inside a state does not disturb the
    // state's own nospace().
    QDebugStateSaver saver{d};
    auto const meta = QMetaEnum::fromType<Transceiver::MODE>();
    d.nospace() << "Transceiver::";
    // valueToKey() gives null for a number without an enumerator, which is then printed as
    // MODE(number).
    if (auto const key = meta.valueToKey(mode))
        d << key;
    else
        d << meta.enumName() << '(' << static_cast<int>(mode) << ')';
    return d;
}

QDebug operator<<(QDebug d, Transceiver::TransceiverState const &s)
{
    d.nospace() << "Transceiver::TransceiverState(online: " << (s.online ? "yes" : "no") << " Frequency {"
                << s.rx_frequency << "Hz, " << s.tx_frequency << "Hz} " << s.mode << "; SPLIT: "
                << (Transceiver::TransceiverState::on == s.split    ? "on"
                    : Transceiver::TransceiverState::off == s.split ? "off"
                                                                    : "unknown")
                << "; PTT: " << (s.ptt ? "on" : "off") << ')';
    return d.space();
}

QDataStream &operator<<(QDataStream &stream, Transceiver::MODE const &mode)
{
    return rig_detail::write_enum_name(stream, mode);
}

QDataStream &operator>>(QDataStream &stream, Transceiver::MODE &mode)
{
    return rig_detail::read_enum_name(stream, mode);
}
