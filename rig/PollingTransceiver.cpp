/*
 * Two remembered states steer the reporting: expected, which the do_post_ hooks fill from the
 * commands given, and last_polled, the state last sent by report(). A hook that changes expected
 * also sets retries, and do_pre_update() then holds back states that do not match yet. The timer
 * drives handle_timeout(), which has do_sync() poll, count down and report, and takes the rig
 * offline when that throws.
 */
#include "PollingTransceiver.h"

#include <QCoreApplication>
#include <QTimer>

#include <exception>

namespace {
int const polls_to_settle{3};
}

// QTimer counts in milliseconds, so 5 seconds become 5000; 0 stays 0, which start_timer() takes as
// no polling.
PollingTransceiver::PollingTransceiver(int poll_interval, QObject *parent)
    : TransceiverBase{parent}, interval{poll_interval * 1000}
{}

void PollingTransceiver::start_timer()
{
    if (interval) {
        if (!poll_timer) {
            poll_timer = new QTimer{this};
            connect(poll_timer, &QTimer::timeout, this, &PollingTransceiver::handle_timeout);
        }
        poll_timer->start(interval);
    } else {
        stop_timer();
    }
}

void PollingTransceiver::stop_timer()
{
    if (poll_timer) {
        poll_timer->stop();
    }
}

void PollingTransceiver::do_post_start()
{
    start_timer();
    if (!expected.online) {
        expected.online = true;
        retries = polls_to_settle;
    }
}

void PollingTransceiver::do_post_stop() { stop_timer(); }

void PollingTransceiver::do_post_frequency(Frequency f, MODE m)
{
    if (f != expected.rx_frequency || (UNK != m && m != expected.mode)) {
        expected.rx_frequency = f;
        if (UNK != m) {
            expected.mode = m;
        }
        retries = polls_to_settle;
    }
}

void PollingTransceiver::do_post_tx_frequency(Frequency f, MODE)
{
    if (f != expected.tx_frequency) {
        expected.tx_frequency = f;
        // A transmit frequency of 0 means no split, so the expected split follows from the
        // frequency alone.
        expected.split = f ? TransceiverState::on : TransceiverState::off;
        retries = polls_to_settle;
    }
}

void PollingTransceiver::do_post_mode(MODE m)
{
    if (UNK != m && m != expected.mode) {
        expected.mode = m;
        retries = polls_to_settle;
    }
}

void PollingTransceiver::do_post_ptt(bool on)
{
    if (on != expected.ptt) {
        expected.ptt = on;
        retries = polls_to_settle;
    }
}

// False only while a command is unconfirmed; update_complete() then emits nothing unless it is
// forced.
bool PollingTransceiver::do_pre_update() { return !(retries && state() != expected); }

void PollingTransceiver::report()
{
    retries = 0;
    expected = state();
    last_polled = state();
    update_complete(true);
}

void PollingTransceiver::do_sync(bool force_signal, bool no_poll)
{
    if (!no_poll) {
        poll();
    }
    // After a command retries is 3: polls that do not match leave 2, then 1, and the third leaves
    // 0 and reports whatever the rig says. A match reports at once.
    if (retries) {
        --retries;
        if (force_signal || state() == expected || !retries) {
            report();
        }
    } else if (force_signal || state() != last_polled) {
        report();
    }
}

void PollingTransceiver::handle_timeout()
{
    QString message;
    try {
        do_sync();
    } catch (std::exception const &e) {
        message = e.what() ? QString::fromUtf8(e.what()) : QString{};
        if (message.isEmpty()) {
            // an error without a text is still an error
            message = QCoreApplication::translate("PollingTransceiver", "Unexpected rig error");
        }
    } catch (...) {
        message = QCoreApplication::translate("PollingTransceiver", "Unexpected rig error");
    }
    if (!message.isEmpty()) {
        offline(message);
    }
}
