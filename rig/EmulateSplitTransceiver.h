#ifndef QV_RIG_EMULATE_SPLIT_TRANSCEIVER_H
#define QV_RIG_EMULATE_SPLIT_TRANSCEIVER_H

// Split operation for a rig run in simplex: the wrapped rig is only ever asked for one frequency,
// which is the transmit frequency while the transmitter is keyed; the client sees the split
// state it asked for.

#include "Transceiver.h"

#include <QLoggingCategory>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(emulatesplittransceiver_zel)

class EmulateSplitTransceiver final : public Transceiver
{
public:
    // Takes ownership of the wrapped rig, which must live on the same thread.
    explicit EmulateSplitTransceiver(std::unique_ptr<Transceiver> wrapped, QObject *parent = nullptr);
    ~EmulateSplitTransceiver() override;

    void set(TransceiverState const &, unsigned sequence_number) override;
    void start(unsigned sequence_number) override;
    void stop() override;

    Transceiver *wrapped_transceiver() const { return wrapped.get(); }

private:
    void handle_update(TransceiverState const &, unsigned sequence_number);

    std::unique_ptr<Transceiver> wrapped;
    Frequency rx_frequency{0};
    Frequency tx_frequency{0};
    bool split{false};
};

#endif
