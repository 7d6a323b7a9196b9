#ifndef QV_RIG_PTT_ONLY_RIG_H
#define QV_RIG_PTT_ONLY_RIG_H

// The PTT-only rig that a network rig keys for the PTT methods other than CAT. A failure it
// reports comes back as a TransceiverBase::error thrown by the call that caused it, so that
// it takes the owning rig offline with the same reason.

#include "TransceiverBase.h"

#include <QString>

#include <memory>

class PttOnlyRig
{
public:
    // rig may be null (PTT through CAT): then every call does nothing.
    explicit PttOnlyRig(std::unique_ptr<TransceiverBase> rig);
    PttOnlyRig(PttOnlyRig const &) = delete;
    PttOnlyRig &operator=(PttOnlyRig const &) = delete;

    TransceiverBase const *get() const { return rig_.get(); }

    void start();
    void stop();
    void set_ptt(bool on);

private:
    void check();

    QString failure_; // the last failure the rig reported; outlives the rig
    std::unique_ptr<TransceiverBase> rig_;
};

#endif
