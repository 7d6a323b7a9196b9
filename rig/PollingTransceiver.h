#ifndef QV_RIG_POLLING_TRANSCEIVER_H
#define QV_RIG_POLLING_TRANSCEIVER_H

// Base of the rigs that cannot report changes themselves: reads the rig on a fixed interval with
// poll () and reports a reading when it confirms the commands given (or after three polls), or,
// with nothing pending, when it differs from the previous report.

#include "TransceiverBase.h"

class QTimer;

class PollingTransceiver : public TransceiverBase
{
    Q_OBJECT

protected:
    // poll_interval in seconds; 0 never polls.
    explicit PollingTransceiver(int poll_interval, QObject *parent = nullptr);

    void do_post_start() override;
    void do_post_stop() override;
    void do_post_frequency(Frequency, MODE) override;
    void do_post_tx_frequency(Frequency, MODE) override;
    void do_post_mode(MODE) override;
    void do_post_ptt(bool) override;
    void do_sync(bool force_signal = false, bool no_poll = false) override;
    bool do_pre_update() override;

    // Reads the rig's state and records it with the update_* callbacks; throws on failure and
    // emits nothing itself.
    virtual void poll() = 0;

    void start_timer();
    void stop_timer();

private:
    Q_SLOT void handle_timeout();

    // Reports the actual state and takes it as both the expected and the last polled state.
    void report();

    int interval;
    QTimer *poll_timer{nullptr};
    TransceiverState last_polled;
    TransceiverState expected;
    int retries{0};
};

#endif
