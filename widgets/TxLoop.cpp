/*
 * Plans transmissions as absolute instants on the drift-corrected clock and turns each into a
 * relative wait on one single-shot timer. A start, submode change, lead change or large drift goes
 * through restart(), which plans at least a full loop period ahead; after that onTimer() derives
 * each instant from the one before it. Both end in arm(), which must run before the signals go
 * out, so that a slot calling back in finds the new plan in place. The loop period stays positive
 * because it is checked before restart() stores it, and onTimer() divides by it.
 */
#include "TxLoop.h"

#include "DriftingDateTime.h"
#include "ZELSubmode.h"

#include <algorithm>
#include <boost/format.hpp>
#include <stdexcept>

Q_LOGGING_CATEGORY(txloop_zel, "txloop.zel", QtWarningMsg)

namespace {
// The longest single timer wait; longer waits are slept in parts of this size.
constexpr qint64 kLongestTimerWaitMs = 3600 * 1000;

QDateTime instant(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); }

// ms moved up to the next multiple of step (unchanged on a multiple).
qint64 ceilToMultiple(qint64 ms, qint64 step)
{
    // The remainder takes the sign of ms, so a negative ms moves up by dropping it. With a step of
    // 5, 7 gives 7 + (5 - 2) = 10 and -7 gives -7 + 2 = -5.
    qint64 const rem = ms % step;
    if (rem == 0)
        return ms;
    return rem > 0 ? ms + (step - rem) : ms - rem;
}
} // namespace

TxLoop::TxLoop(QString name) : name_(std::move(name)), nextActivity_(DriftingDateTime::currentDateTimeUtc())
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &TxLoop::onTimer);
}

TxLoop::~TxLoop()
{
    // Destroying an active loop still emits canceled(), so listeners do not keep showing a planned
    // transmission.
    onLoopCancel();
    qCDebug(txloop_zel).noquote() << name_ << "Destruction of TX loop";
}

qint64 TxLoop::now() { return DriftingDateTime::currentMSecsSinceEpoch(); }

qint64 TxLoop::modePeriodMs() const { return qint64(ZEL::Submode::period(submode_)) * 1000; }

void TxLoop::arm(qint64 nowMs, qint64 waitMs)
{
    // A lead longer than the time left gives a negative wait; as 0 the timer fires on the next
    // pass of the event loop.
    waitMs = std::max<qint64>(waitMs, 0);
    wakeAtMs_ = nowMs + waitMs;
    // A wait of 5,400,000 ms sleeps 3,600,000 first; onTimer() then finds wakeAtMs_ still ahead
    // and arms the other 1,800,000.
    partialWait_ = waitMs > kLongestTimerWaitMs;
    timer_.start(int(std::min(waitMs, kLongestTimerWaitMs)));
}

void TxLoop::onTxLoopPeriodChangeStart(qint64 loop_period_ms)
{
    if (loop_period_ms <= 0)
        throw std::invalid_argument(
            (boost::format("Tx loop period of %1%ms not acceptable, it must be positive.") % loop_period_ms).str());
    restart(loop_period_ms);
}

void TxLoop::restart(qint64 loop_period_ms)
{
    timer_.stop();
    loopPeriodMs_ = loop_period_ms;
    qint64 const nowMs = now();
    qint64 const mode = modePeriodMs();
    // With a clock at 100,000 ms, a loop period of 60,000 and a mode period of 15,000, 160,000
    // rounds up to 165,000. With a lead of 100 the timer then waits 64,900 ms.
    qint64 const candidate = ceilToMultiple(nowMs + loopPeriodMs_, mode);
    // Must be read before active_ and nextActivity_ are overwritten. Landing on the instant
    // already planned re-arms the timer but tells nobody.
    bool const isNew = !active_ || candidate != nextActivity_.toMSecsSinceEpoch();
    active_ = true;
    nextActivity_ = instant(candidate);
    qint64 const wait = candidate - nowMs - txDelayMs_;
    arm(nowMs, wait);
    qCDebug(txloop_zel).noquote() << name_ << "Active tx loop, transmission to start at" << nextActivity_
                                  << (isNew ? "newly scheduled, so telling all who want to know."
                                            : "but this is nothing new.")
                                  << "Need to become busy in" << wait << "ms for tx_delay_ms" << txDelayMs_
                                  << "loop_period_ms" << loopPeriodMs_ << "mode_period_ms" << mode;
    if (isNew)
        emit nextActivityChanged(nextActivity_);
}

void TxLoop::onTimer()
{
    timer_.stop();
    if (!active_) {
        qCDebug(txloop_zel).noquote() << name_ << "timer triggered, but loop is inactive, so ignoring.";
        return;
    }
    // The end of a partial sleep is no transmission: the clock is read again and the rest is
    // slept, in further parts if needed.
    if (partialWait_) {
        qint64 const nowMs = now();
        if (wakeAtMs_ > nowMs) {
            arm(nowMs, wakeAtMs_ - nowMs);
            return;
        }
    }
    qint64 const mode = modePeriodMs();
    // Counting from the planned instant, not from the time of waking, keeps timer lateness from
    // adding up over the periods.
    qint64 const base = nextActivity_.toMSecsSinceEpoch() + loopPeriodMs_;
    qint64 const rem = base % mode;
    qint64 candidate = base;
    // A loop period need not be a multiple of the mode period. From 165,000 with a loop of 40,000
    // and a mode of 15,000, base is 205,000 and moves back 10,000 to 195,000.
    if (rem != 0) {
        qCWarning(txloop_zel).noquote() << name_ << "in onTimer callback, next activity planned for" << instant(base)
                                        << "did not fit mode_period of" << mode << "ms, so moving" << rem
                                        << "towards the past";
        candidate = base - rem;
    }
    qint64 const nowMs = now();
    // After a long delay, such as a suspended machine, whole loop periods are skipped. A start 250
    // s past with a 60 s loop gives k = 4, so five periods are added and the start lies 50 s
    // ahead. The skipped periods are not made up: this wake triggers once.
    if (candidate - txDelayMs_ < nowMs) {
        qint64 const k = (nowMs - (candidate - txDelayMs_)) / loopPeriodMs_;
        qCWarning(txloop_zel).noquote() << name_ << "next activity planned for" << instant(candidate)
                                        << "minus tx_delay of" << txDelayMs_
                                        << "ms has been found to be in the past, re-scheduling"
                                        << (k + 1) * loopPeriodMs_ << "ms into the future";
        candidate += (k + 1) * loopPeriodMs_;
    }
    nextActivity_ = instant(candidate);
    qint64 const wait = candidate - nowMs - txDelayMs_;
    qCDebug(txloop_zel).noquote() << name_ << "triggers TX, and also plans future signal to happen at" << nextActivity_
                                  << ". Taking into account TX delay" << txDelayMs_ << "ms, the timer is to wake us in"
                                  << wait << "ms";
    arm(nowMs, wait);
    emit nextActivityChanged(nextActivity_);
    emit triggerTxNow();
}

// The argument is unused; the decision rests on the clock as read here. A start still ahead by
// less than one loop period keeps its instant, so only the wait changes and no signal is sent.
void TxLoop::onDriftChange(qint64)
{
    if (!active_)
        return;
    timer_.stop();
    qint64 const nowMs = now();
    qint64 const start = nextActivity_.toMSecsSinceEpoch() - txDelayMs_;
    if (start > nowMs && start < nowMs + loopPeriodMs_) {
        qCDebug(txloop_zel).noquote() << name_ << "Small drift change, pushing PTT in" << start - nowMs << "ms";
        arm(nowMs, start - nowMs);
        return;
    }
    qCDebug(txloop_zel).noquote() << name_
                                  << "After big drift change, need to restart transmission schedule from square one.";
    restart(loopPeriodMs_);
}

void TxLoop::onModeChange(Varicode::SubmodeType new_submode)
{
    if (new_submode == submode_)
        return;
    qint64 const newMode = qint64(ZEL::Submode::period(new_submode)) * 1000;
    qCDebug(txloop_zel).noquote() << name_ << "Submode change from" << ZEL::Submode::name(submode_) << "to"
                                  << ZEL::Submode::name(new_submode)
                                  << ", restarting transmission schedule from square one.";
    // Checked before submode_ is stored, also while idle, so a refusal leaves the running plan
    // alone. Only a loop shorter than the mode period is refused; one that is no multiple passes
    // and is rounded in onTimer().
    if (loopPeriodMs_ < newMode)
        throw std::invalid_argument(
            (boost::format("Submode period of %1%ms does not fit tx schedule period of %2%ms.") % newMode %
             loopPeriodMs_)
                .str());
    // Stored before restart(), which reads the mode period from it.
    submode_ = new_submode;
    if (active_)
        restart(loopPeriodMs_);
}

void TxLoop::onTxDelayChange(qint64 tx_delay_ms)
{
    qCDebug(txloop_zel).noquote() << name_ << "TX delay change from" << txDelayMs_ << "to" << tx_delay_ms;
    if (tx_delay_ms > MAX_TX_DELAY_MS)
        throw std::invalid_argument((boost::format("Unreasonably long tx delay of %1%ms not acceptable, max is %2%.") %
                                     tx_delay_ms % MAX_TX_DELAY_MS)
                                        .str());
    if (tx_delay_ms < 0)
        throw std::invalid_argument((boost::format("Negative tx delay of %1%ms not acceptable.") % tx_delay_ms).str());
    if (tx_delay_ms == txDelayMs_)
        return;
    txDelayMs_ = tx_delay_ms;
    // The restart plans from the present moment, so a pending transmission moves to at least one
    // full loop period from now.
    if (active_)
        restart(loopPeriodMs_);
}

void TxLoop::onLoopCancel()
{
    if (!active_) {
        qCDebug(txloop_zel).noquote() << name_ << "I've been asked to cancel activity, but I was idle anyway.";
        return;
    }
    // Cleared before canceled() goes out, so a slot that asks isActive() gets false. Period,
    // submode and lead are kept for the next start.
    active_ = false;
    timer_.stop();
    qCDebug(txloop_zel).noquote() << name_ << "Canceling scheduled TX activity (and telling all who want to know).";
    emit canceled();
}

// Repeats the current state without changing it, so listeners connected after construction start
// out in step with the loop.
void TxLoop::onPlumbingCompleted() const
{
    if (active_) {
        qCDebug(txloop_zel).noquote() << name_
                                      << "Internal signal plumbing completed. Telling all who want to know that the "
                                         "next transmission has been scheduled to occur at"
                                      << nextActivity_;
        emit nextActivityChanged(nextActivity_);
    } else {
        qCDebug(txloop_zel).noquote()
            << name_
            << "Internal signal plumbing completed.  Telling all who want to know I'm idle with not "
               "transmission planned.";
        emit canceled();
    }
}
