// A request of the client to a rig: split is on exactly when a transmit frequency is given.
#pragma once

#include "Transceiver.h"

namespace rigtest {
inline Transceiver::TransceiverState request(Radio::Frequency rx, Radio::Frequency tx = 0,
                                             Transceiver::MODE mode = Transceiver::UNK, bool ptt = false,
                                             bool online = true)
{
    Transceiver::TransceiverState s;
    s.online = online;
    s.rx_frequency = rx;
    s.tx_frequency = tx;
    s.mode = mode;
    s.split = tx ? Transceiver::TransceiverState::on : Transceiver::TransceiverState::off;
    s.ptt = ptt;
    return s;
}
} // namespace rigtest
