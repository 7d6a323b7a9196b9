#ifndef QV_RIG_TRANSCEIVER_BASE_H
#define QV_RIG_TRANSCEIVER_BASE_H

// The rig state machine: turns the three Transceiver slots into an ordered sequence of back-end
// hooks and keeps the requested, actual and last reported states. Back ends implement the do_*
// hooks and record what the rig does through the update_* callbacks; they never override the slots.

#include "Transceiver.h"

#include <QLoggingCategory>
#include <QString>

#include <stdexcept>

Q_DECLARE_LOGGING_CATEGORY(transceiverbase_zel)

class TransceiverBase : public Transceiver
{
    Q_OBJECT

protected:
    explicit TransceiverBase(QObject *parent = nullptr) : Transceiver{parent} {}

public:
    // Rig errors; the message is the UTF-8 form of the (translated) text.
    class error : public std::runtime_error
    {
    public:
        explicit error(QString const &message) : std::runtime_error{message.toStdString()} {}
    };

    // Text of an error that is not a standard exception (or has no text).
    static QString unexpected_error_text();

    // The state the rig is known to be in (what the update_* callbacks recorded).
    TransceiverState const &state() const { return actual; }

    // The reason of a failure with what the rig is reached through named after it, as every
    // failure the rig reports is ("... (rig at 127.0.0.1:4532)").
    QString with_connection(QString const &reason) const;

    void start(unsigned sequence_number) noexcept override final;
    void set(TransceiverState const &, unsigned sequence_number) noexcept override final;
    void stop() noexcept override final;

protected:
    // Opens the rig, records its state and returns the frequency-resolution code.
    virtual int do_start() = 0;
    virtual void do_post_start() {}

    // Closes the rig; must be harmless when nothing is open.
    virtual void do_stop() = 0;
    virtual void do_post_stop() {}

    // Tunes the receive frequency and, unless UNK, sets the mode. no_ignore is true when the same
    // request releases PTT.
    virtual void do_frequency(Frequency, MODE, bool no_ignore) = 0;
    virtual void do_post_frequency(Frequency, MODE) {}

    // Called with the whole request right before each do_tx_frequency of set().
    virtual void hamlib_bug_bandaid(TransceiverState const &) {}

    // 0 turns split off; otherwise split with this transmit frequency (and mode unless UNK).
    // no_ignore is true when the same request keys PTT, and when shutting down.
    virtual void do_tx_frequency(Frequency, MODE, bool no_ignore) = 0;
    virtual void do_post_tx_frequency(Frequency, MODE) {}

    virtual void do_mode(MODE) = 0;
    virtual void do_post_mode(MODE) {}

    virtual void do_ptt(bool = true) = 0;
    virtual void do_post_ptt(bool) {}

    // Re-reads the rig's state and reports it.
    virtual void do_sync(bool force_signal = false, bool no_poll = false) = 0;

    // Called before every emission of update; false holds back an update that is not forced.
    virtual bool do_pre_update() { return true; }

    // Callbacks recording what the rig does; they only store values.
    void update_rx_frequency(Frequency);
    void update_other_frequency(Frequency = 0);
    void update_split(bool);
    void update_mode(MODE);
    void update_PTT(bool = true);

    // Opens the rig: emits resolution (do_start ()), calls do_post_start () and goes online.
    void startup();
    // Releases PTT and split (when online), closes the rig and goes offline.
    void shutdown();
    // What the rig is reached through: "rig at 127.0.0.1:4532", "rig at /dev/ttyUSB0", "no rig
    // connection"; empty (the default) names nothing.
    void set_connection(QString const &text) { connection_ = text; }

    // Reports a failure, with the connection, and shuts down, swallowing any further error.
    void offline(QString const &reason);
    // Emits update (actual, last_sequence_number) when forced, or when do_pre_update () allows it
    // and the actual state differs from the last one reported.
    void update_complete(bool force_signal = false);

private:
    class may_update;

    TransceiverState requested;
    TransceiverState actual;
    TransceiverState last;
    unsigned last_sequence_number{0};
    QString connection_;
};

// Comparing a zero-terminated UTF-8 text with a QString (case-sensitive) is QString's own
// operator == (char const *, QString const&).

#endif
