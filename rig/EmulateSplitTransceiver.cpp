/*
 * Lets a client work split while the wrapped rig stays in simplex. A request goes down through
 * set, which remembers the two frequencies and the split flag and passes on a single frequency.
 * Reports come up through handle_update, which puts the remembered values back into the state
 * before signalling it. Start, stop and the other signals pass straight through.
 */
#include "EmulateSplitTransceiver.h"

#include "TransceiverBase.h"

#include <QCoreApplication>

Q_LOGGING_CATEGORY(emulatesplittransceiver_zel, "emulatesplittransceiver.zel", QtWarningMsg)

EmulateSplitTransceiver::EmulateSplitTransceiver(std::unique_ptr<Transceiver> wrapped_rig, QObject *parent)
    : Transceiver{parent}, wrapped{std::move(wrapped_rig)}
{
    connect(wrapped.get(), &Transceiver::update, this, &EmulateSplitTransceiver::handle_update);
    connect(wrapped.get(), &Transceiver::resolution, this, &Transceiver::resolution);
    connect(wrapped.get(), &Transceiver::finished, this, &Transceiver::finished);
    connect(wrapped.get(), &Transceiver::failure, this, &Transceiver::failure);
}

EmulateSplitTransceiver::~EmulateSplitTransceiver() = default;

void EmulateSplitTransceiver::start(unsigned sequence_number) { wrapped->start(sequence_number); }

void EmulateSplitTransceiver::stop() { wrapped->stop(); }

void EmulateSplitTransceiver::set(TransceiverState const &state, unsigned sequence_number)
{
    qCDebug(emulatesplittransceiver_zel) << "EmulateSplitTransceiver::set: state:" << state << "#:" << sequence_number;
    rx_frequency = state.rx_frequency;
    tx_frequency = state.tx_frequency;
    split = TransceiverState::on == state.split;

    auto request = state;
    // With split on, 14074000 receive and 14076000 transmit go down as 14074000 while receiving
    // and as 14076000 once ptt is set.
    request.rx_frequency = state.ptt && TransceiverState::on == state.split ? state.tx_frequency : state.rx_frequency;
    request.tx_frequency = 0;
    request.split = TransceiverState::off;
    wrapped->set(request, sequence_number);
}

void EmulateSplitTransceiver::handle_update(TransceiverState const &state, unsigned sequence_number)
{
    qCDebug(emulatesplittransceiver_zel) << "EmulateSplitTransceiver::handle_update: from wrapped:" << state;
    // A rig that is itself in split would transmit on a frequency not chosen here, so its report
    // ends in failure and no update is sent.
    if (TransceiverState::on == state.split) {
        QString reason =
            QCoreApplication::translate("Transceiver", "Emulated split mode requires rig to be in simplex mode");
        if (auto const *rig = qobject_cast<TransceiverBase const *>(wrapped.get()))
            reason = rig->with_connection(reason);
        Q_EMIT failure(reason);
        return;
    }
    // Without ptt the rig's own receive frequency is kept, so tuning done at the rig still reaches
    // the client.
    auto view = state;
    if (state.ptt) {
        view.rx_frequency = rx_frequency; // the rig itself is on the transmit frequency
    }
    view.tx_frequency = tx_frequency;
    view.split = split ? TransceiverState::on : TransceiverState::off;
    qCDebug(emulatesplittransceiver_zel) << "EmulateSplitTransceiver::handle_update: signalling:" << view;
    Q_EMIT update(view, sequence_number);
}
