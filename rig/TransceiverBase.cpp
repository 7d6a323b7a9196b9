#include "TransceiverBase.h"

#include <QCoreApplication>
#include <QThread>

#include <exception>

Q_LOGGING_CATEGORY(transceiverbase_zel, "transceiverbase.zel", QtWarningMsg)

namespace {
// Reason text of an exception: its what () as UTF-8; no text counts as an unexpected error.
QString reason_of(std::exception const &e)
{
    auto const text = e.what() ? QString::fromUtf8(e.what()) : QString{};
    return text.isEmpty() ? TransceiverBase::unexpected_error_text() : text;
}

// Runs body and returns the reason of what it threw, or a null text when it threw nothing.
template <typename Body>
QString failure_of(Body &&body)
{
    try {
        body();
    } catch (std::exception const &e) {
        return reason_of(e);
    } catch (...) {
        return TransceiverBase::unexpected_error_text();
    }
    return {};
}
} // namespace

QString TransceiverBase::unexpected_error_text()
{
    static QString const text{QCoreApplication::translate("TransceiverBase", "Unexpected rig error")};
    return text;
}

// Scope guard: emits the update when the scope ends, also while an exception unwinds.
class TransceiverBase::may_update
{
public:
    explicit may_update(TransceiverBase *rig, bool force_signal = false) : rig_{rig}, force_signal_{force_signal} {}

    ~may_update()
    {
        try {
            rig_->update_complete(force_signal_);
        } catch (...) {
            // nothing may escape a destructor, least of all during unwinding
        }
    }

    may_update(may_update const &) = delete;
    may_update &operator=(may_update const &) = delete;

private:
    TransceiverBase *rig_;
    bool force_signal_;
};

void TransceiverBase::start(unsigned sequence_number) noexcept
{
    auto const message = failure_of([&] {
        may_update u{this, true};
        shutdown();
        startup();
        last_sequence_number = sequence_number;
    });
    if (!message.isNull()) {
        offline(message);
    }
}

void TransceiverBase::set(TransceiverState const &s, unsigned sequence_number) noexcept
{
    qCDebug(transceiverbase_zel).noquote()
        << QString{"%1::%2:"}.arg("TransceiverBase").arg("set") << "#:" << sequence_number << s;
    auto const message = failure_of([&] {
        may_update u{this, true};
        bool go_on{true};
        if (requested.online && !s.online) {
            shutdown();
            go_on = false;
        } else if (!requested.online && s.online) {
            shutdown();
            startup();
        } else if (!requested.online && !s.online) {
            go_on = false;
        }

        if (go_on) {
            bool const ptt_off = requested.ptt && !s.ptt;
            bool const ptt_on = s.ptt && !requested.ptt;

            if (ptt_off) {
                do_ptt(false);
                do_post_ptt(false);
                QThread::msleep(100); // let the rig drop out of transmit before retuning
            }

            if (s.rx_frequency &&
                (ptt_off || s.rx_frequency != requested.rx_frequency || (UNK != s.mode && s.mode != requested.mode))) {
                do_frequency(s.rx_frequency, s.mode, ptt_off);
                do_post_frequency(s.rx_frequency, s.mode);
                requested.rx_frequency = actual.rx_frequency;
                requested.mode = actual.mode;
            }

            // Small values are transmit offsets that the client has not resolved into a frequency;
            // they leave the transmit side alone.
            auto const tx_signed = static_cast<qint64>(s.tx_frequency);
            bool const tx_offset = s.tx_frequency && tx_signed >= -10001 && tx_signed <= 10000;
            if (!tx_offset && (s.tx_frequency != requested.tx_frequency || (s.tx_frequency && ptt_on) ||
                               (UNK != s.mode && s.mode != requested.mode))) {
                hamlib_bug_bandaid(s);
                do_tx_frequency(s.tx_frequency, s.mode, ptt_on);
                do_post_tx_frequency(s.tx_frequency, s.mode);
                requested.tx_frequency = actual.tx_frequency;
                requested.split = TransceiverState::on == actual.split ? TransceiverState::on : TransceiverState::off;
            }

            if (ptt_on) {
                do_ptt(true);
                do_post_ptt(true);
                QThread::msleep(100); // let the rig settle into transmit
            }

            requested.ptt = actual.ptt;
        }
        last_sequence_number = sequence_number;
    });
    if (!message.isNull()) {
        offline(message);
    }
}

void TransceiverBase::stop() noexcept
{
    auto const message = failure_of([this] { shutdown(); });
    if (message.isNull()) {
        Q_EMIT finished();
    } else {
        offline(message);
    }
}

void TransceiverBase::startup()
{
    Q_EMIT resolution(do_start());
    do_post_start();
    actual.online = true;
    requested.online = true;
}

void TransceiverBase::shutdown()
{
    may_update u{this};
    if (requested.online) {
        try {
            do_ptt(false);
            do_post_ptt(false);
            if (TransceiverState::on == requested.split) {
                do_tx_frequency(0, UNK, true);
                do_post_tx_frequency(0, UNK);
            }
        } catch (...) {
            // closing goes ahead whatever the rig says to these
        }
    }
    try {
        do_stop();
        do_post_stop();
    } catch (...) {
        // a rig that failed to close is not online any more either
        actual.online = false;
        requested.online = false;
        throw;
    }
    actual.online = false;
    requested.online = false;
}

QString TransceiverBase::with_connection(QString const &reason) const
{
    if (connection_.isEmpty())
        return reason;
    QString text = reason;
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1); // some reasons end with a line break
    return QStringLiteral("%1 (%2)").arg(text, connection_);
}

void TransceiverBase::offline(QString const &reason)
{
    Q_EMIT failure(with_connection(reason));
    try {
        shutdown();
    } catch (...) {
        // already failed; nothing more to report
    }
}

void TransceiverBase::update_complete(bool force_signal)
{
    if (do_pre_update() && actual != last) {
        force_signal = true;
    }
    if (force_signal) {
        Q_EMIT update(actual, last_sequence_number);
        last = actual;
    }
}

void TransceiverBase::update_rx_frequency(Frequency rx)
{
    actual.rx_frequency = rx;
    requested.rx_frequency = rx;
}

void TransceiverBase::update_other_frequency(Frequency tx) { actual.tx_frequency = tx; }

void TransceiverBase::update_split(bool state) { actual.split = state ? TransceiverState::on : TransceiverState::off; }

void TransceiverBase::update_mode(MODE m)
{
    actual.mode = m;
    requested.mode = m;
}

void TransceiverBase::update_PTT(bool state) { actual.ptt = state; }
