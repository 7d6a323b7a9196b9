/*
 * Wraps an optional rig whose failures arrive by signal: start() and set_ptt() empty failure_,
 * make the call, and let check() throw what the direct connection stored meanwhile.
 */
#include "PttOnlyRig.h"

PttOnlyRig::PttOnlyRig(std::unique_ptr<TransceiverBase> rig) : rig_{std::move(rig)}
{
    if (rig_) {
        // Both rigs live on the same thread; the reason is looked at right after each call.
        QObject::connect(
            rig_.get(), &Transceiver::failure, rig_.get(), [this](QString const &reason) { failure_ = reason; },
            Qt::DirectConnection);
    }
}

void PttOnlyRig::check()
{
    if (!failure_.isEmpty()) {
        // Copied and cleared before the throw, so one failure is thrown once.
        auto const reason = failure_;
        failure_.clear();
        throw TransceiverBase::error{reason};
    }
}

void PttOnlyRig::start()
{
    if (rig_) {
        failure_.clear();
        rig_->start(0);
        check();
    }
}

void PttOnlyRig::stop()
{
    if (rig_) {
        rig_->stop();
    }
}

void PttOnlyRig::set_ptt(bool on)
{
    if (rig_) {
        // Starting from the rig's present state makes PTT the only requested change.
        auto s = rig_->state();
        s.ptt = on;
        failure_.clear();
        rig_->set(s, 0);
        check();
    }
}
